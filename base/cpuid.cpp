/*
 * Reads processor identification through the CPUID instruction, turns the raw registers into
 * vendor, signature fields, feature masks, brand and serial strings, and measures the time-stamp
 * counter rate. Each public CPUID query goes through Query, which first checks that CPUID exists
 * and that the level is within the reported maxima, and raises EVRKCpuIdError otherwise. The
 * detail functions decode registers without executing CPUID. Without x86 CPUID every Query raises
 * and CPU_Speed returns 0, while CPU_Count and CPU_FDIVBugPresent need no CPUID.
 */
#include "base/cpuid.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/sysutils.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Selects the CPUID and RDTSC code paths; 0 compiles them out.
#define VRK_HAS_CPUID 1
#else
#define VRK_HAS_CPUID 0
#endif

namespace vrk {

// Indexed by bit number of the level 1 EDX mask that CPU_FeatureSet returns, in the order of
// TCPUFeatures, one entry per bit.
const std::string_view CPUFeatureNames[32] = {
    "Floating Point Unit",
    "V86 Mode Extensions",
    "Debug Extensions - I/O breakpoints supported",
    "Page Size Extensions (4 MB pages supported)",
    "Time Stamp Counter and RDTSC instruction are available",
    "Model Specific Registers",
    "Physical Address Extensions (36-bit address, 2MB pages)",
    "Machine Check Exception supported",
    "Compare Exchange Eight Byte instruction available",
    "Local APIC present (multiprocessor operation support)",
    "Fast system calls (AMD only)",
    "Fast system calls",
    "Memory Type Range Registers",
    "Page Global Enable",
    "Machine Check Architecture",
    "Conditional MOVe instructions",
    "Page Attribute Table",
    "36 bit Page Size Extensions",
    "Processor Serial Number",
    "Cache Flush",
    "reserved",
    "Debug Trace Store",
    "ACPI support",
    "MultiMedia Extensions",
    "FXSAVE and FXRSTOR instructions",
    "SSE instructions",
    "SSE2 (WNI) instructions",
    "self snoop",
    "reserved",
    "Automatic clock control",
    "IA64 instructions",
    "3DNow! instructions available",
};

namespace {

constexpr std::uint32_t kExtendedBase = 0x80000000u;

// Appends the register's four bytes lowest first, so r = 0x64636261 appends "abcd".
void AppendRegister(std::string& s, std::uint32_t r) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((r >> (8 * i)) & 0xFF);
}

TCPUIDResult Execute(std::uint32_t level) {
  TCPUIDResult r;
#if VRK_HAS_CPUID
  // Sub-leaf 0 is always passed; without CPUID the result stays all zero.
  __cpuid_count(level, 0, r.EAX, r.EBX, r.ECX, r.EDX);
#else
  (void)level;
#endif
  return r;
}

TCPUIDResult Query(std::uint32_t level) {
  // Every query executes CPUID twice more before the real call, reading the highest basic level
  // from level 0 and the highest extended level from kExtendedBase.
  if (!CPU_IDSupport()) throw EVRKCpuIdError("Cannot acquire CPU information (CPUID not supported)");
  if (!detail::LevelSupported(level, Execute(0).EAX, Execute(kExtendedBase).EAX))
    throw EVRKCpuIdError("CPUID: execution level not supported");
  return Execute(level);
}

// Goes through CPU_Signature, so each signature accessor runs Query(1) again and may raise.
detail::TCPUSignatureFields Fields() { return detail::DecodeSignature(CPU_Signature()); }

}  // namespace

namespace detail {

// Example: 0x000306C3 gives Stepping 3, Model 12, Family 6, Type 0, ExModel 3, ExFamily 0.
TCPUSignatureFields DecodeSignature(std::uint32_t signature) {
  auto bits = [signature](int first, int count) {
    return static_cast<int>((signature >> first) & ((1u << count) - 1));
  };
  TCPUSignatureFields f;
  f.Stepping = bits(0, 4);
  f.Model = bits(4, 4);
  f.Family = bits(8, 4);
  f.Type = bits(12, 2);
  f.ExModel = bits(16, 4);
  f.ExFamily = bits(20, 8);
  return f;
}

std::string VendorFromRegisters(const TCPUIDResult& level0) {
  std::string vendor;
  AppendRegister(vendor, level0.EBX);
  AppendRegister(vendor, level0.EDX);
  AppendRegister(vendor, level0.ECX);
  // Cuts at the first NUL; find gives npos when there is none, and min then keeps the whole
  // string.
  vendor.resize(std::min(vendor.find('\0'), vendor.size()));
  return vendor.size() < 12 ? "Unknown" : vendor;
}

std::string MarketNameFromRegisters(std::span<const TCPUIDResult, 3> levels) {
  std::string name;
  for (const TCPUIDResult& r : levels) {
    AppendRegister(name, r.EAX);
    AppendRegister(name, r.EBX);
    AppendRegister(name, r.ECX);
    AppendRegister(name, r.EDX);
  }
  // Bytes up to 32 cover the space and every control byte, NUL padding included, and are trimmed
  // from both ends; an all-blank name ends up empty rather than "unknown".
  auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!name.empty() && blankOrControl(name.back())) name.pop_back();
  std::size_t first = 0;
  while (first < name.size() && blankOrControl(name[first])) ++first;
  name.erase(0, first);
  // A control byte still inside the trimmed name rejects it.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 32) return "unknown";
  return name;
}

std::string SerialNumberFromRegisters(std::uint32_t eax1, std::uint32_t edx3, std::uint32_t ecx3) {
  // Eight hex digits per register, in the order level 1 EAX, level 3 EDX, level 3 ECX.
  return IntToHex(eax1, 8) + IntToHex(edx3, 8) + IntToHex(ecx3, 8);
}

bool LevelSupported(std::uint32_t level, std::uint32_t maxBasic, std::uint32_t maxExtended) {
  return level <= maxBasic || level <= maxExtended;
}

}  // namespace detail

bool CPU_IDSupport() {
#if VRK_HAS_CPUID
  // __get_cpuid_max returns 0 when CPUID is unavailable, else the highest basic level.
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

std::string CPU_VendorString() { return detail::VendorFromRegisters(Query(0)); }
std::uint32_t CPU_Signature() { return Query(1).EAX; }
std::uint32_t CPU_FeatureSet() { return Query(1).EDX; }
std::uint32_t CPU_ExtendedFeatureSet() { return Query(kExtendedBase + 1).EDX; }
std::uint8_t CPU_BrandID() { return static_cast<std::uint8_t>(Query(1).EBX & 0xFF); }
int CPU_Type() { return Fields().Type; }
bool CPU_OverDrive() { return CPU_Type() == 1; }
int CPU_Family() { return Fields().Family; }
int CPU_ExFamily() { return Fields().ExFamily; }
int CPU_Model() { return Fields().Model; }
int CPU_ExModel() { return Fields().ExModel; }
int CPU_Stepping() { return Fields().Stepping; }

std::string CPU_SerialNumber() {
  const TCPUIDResult level3 = Query(3);
  return detail::SerialNumberFromRegisters(Query(1).EAX, level3.EDX, level3.ECX);
}

std::string CPU_MarketName() {
  // Three extended levels of 16 bytes each give the 48-byte brand string.
  const TCPUIDResult levels[3] = {Query(kExtendedBase + 2), Query(kExtendedBase + 3), Query(kExtendedBase + 4)};
  return detail::MarketNameFromRegisters(levels);
}

bool CPU_FDIVBugPresent() {
  // volatile keeps the compiler from folding the test into a constant.
  volatile long double x = 4195835.0L;
  volatile long double y = 3145727.0L;
  const long double quotient = x / y;
  const long double rest = x - quotient * y;
  return rest != 0;
}

int CPU_Count() {
  // hardware_concurrency may report 0 when it cannot tell; 1 is returned then.
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

float CPU_Speed(std::uint32_t milliSecs) {
#if VRK_HAS_CPUID
  using Clock = std::chrono::steady_clock;
  // A zero interval would divide by zero.
  const auto interval = std::chrono::milliseconds(std::max<std::uint32_t>(milliSecs, 1));
  const Clock::time_point start = Clock::now();
  const std::uint64_t first = __rdtsc();
  Clock::time_point now;
  // Busy-waits instead of sleeping, so the measured span is at least the interval and ends as soon
  // as the loop sees it passed.
  do now = Clock::now();
  while (now - start < interval);
  const std::uint64_t second = __rdtsc();
  const double micros = std::chrono::duration<double, std::micro>(now - start).count();
  // Ticks per microsecond equal MHz: 3,000,000 ticks over 1,000 microseconds give 3000.
  return static_cast<float>(static_cast<double>(second - first) / micros);
#else
  (void)milliSecs;
  return 0;
#endif
}

}  // namespace vrk
