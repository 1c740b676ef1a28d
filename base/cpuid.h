#pragma once

// Identification of the x86 processor through the CPUID instruction: vendor,
// signature, feature flags, brand string, the old division-flaw test, the
// processor count and the clock rate by the time-stamp counter. On other
// processors CPU_IDSupport is false and every query raises.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/vrkbase.h"

namespace vrk {

class EVRKCpuIdError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// The feature flags of CPUID level 1, register EDX, by bit number.
enum TCPUFeatures : std::uint8_t {
  cpuft_fpu, cpuft_vme, cpuft_de, cpuft_pse, cpuft_tsc, cpuft_msr, cpuft_pae, cpuft_mce,
  cpuft_cx8, cpuft_apic, cpuft_sepamd, cpuft_sep, cpuft_mtrr, cpuft_pge, cpuft_mca, cpuft_cmov,
  cpuft_pat, cpuft_pse36, cpuft_serial, cpuft_clflush, cpuft_reserved1, cpuft_dts, cpuft_acpi,
  cpuft_mmx, cpuft_xsr, cpuft_simd, cpuft_simd2, cpuft_ss, cpuft_reserved2, cpuft_tm, cpuft_ia64,
  cpuft_3dnow
};
// Names of the feature bits, indexed by TCPUFeatures.
extern const std::string_view CPUFeatureNames[32];

// The registers CPUID returns for one level.
struct TCPUIDResult {
  // The four registers.
  std::uint32_t EAX = 0;
  std::uint32_t EBX = 0;
  std::uint32_t ECX = 0;
  std::uint32_t EDX = 0;
};

// Whether the processor answers CPUID.
bool CPU_IDSupport();
// The vendor's name; "Unknown" when it has fewer than 12 characters.
std::string CPU_VendorString();  // "Unknown" when it has fewer than 12 characters
// The processor signature (family, model, stepping).
std::uint32_t CPU_Signature();
std::uint32_t CPU_FeatureSet();  // the bits of TCPUFeatures
// The extended feature bits.
std::uint32_t CPU_ExtendedFeatureSet();
// The brand index.
std::uint8_t CPU_BrandID();
// Parts of the signature: type, overdrive flag, family, extended family, model, extended model, stepping.
int CPU_Type();
bool CPU_OverDrive();
int CPU_Family();
int CPU_ExFamily();
int CPU_Model();
int CPU_ExModel();
int CPU_Stepping();
std::string CPU_SerialNumber();  // 24 upper-case hexadecimal digits
// The brand string; "unknown" when it holds control characters.
std::string CPU_MarketName();    // the brand string; "unknown" when it holds control characters
// Whether the processor has the old division fault.
bool CPU_FDIVBugPresent();
// Number of processors.
int CPU_Count();
// The time-stamp counter's rate in MHz, counted over milliSecs of the steady
// clock while the thread runs at its normal priority (raising it would need
// privileges). 0 without a time-stamp counter.
float CPU_Speed(std::uint32_t milliSecs);

namespace detail {
// The pieces of the routines above that do not execute CPUID.
struct TCPUSignatureFields {
  int Type = 0;
  int Family = 0;
  int ExFamily = 0;
  int Model = 0;
  int ExModel = 0;
  int Stepping = 0;
};
TCPUSignatureFields DecodeSignature(std::uint32_t signature);
std::string VendorFromRegisters(const TCPUIDResult& level0);
std::string MarketNameFromRegisters(std::span<const TCPUIDResult, 3> levels);
std::string SerialNumberFromRegisters(std::uint32_t eax1, std::uint32_t edx3, std::uint32_t ecx3);
// Whether CPUID may be executed with level, given the highest basic and
// extended levels.
bool LevelSupported(std::uint32_t level, std::uint32_t maxBasic, std::uint32_t maxExtended);
}  // namespace detail

}  // namespace vrk
