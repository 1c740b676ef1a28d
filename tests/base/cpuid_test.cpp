/*
 * Tests the CPUID helpers in two ways. The pure decoders in detail (signature fields, brand and
 * vendor text from register values, serial-number formatting, level range checks) and the
 * feature-name table run on fixed inputs. The live queries then run on the current processor and
 * take one of two paths, depending on whether CPUID is supported.
 */
#include "base/cpuid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace vrk {
namespace {

// Registers holding text, lowest byte first, as CPUID returns it.
std::array<TCPUIDResult, 3> BrandRegisters(const std::string& text)
{
  // Pads or cuts the text to the 48 bytes of three brand levels. Each 16-byte slice is copied as
  // four 32-bit registers in memory order.
  std::string padded = text;
  padded.resize(48, '\0');
  std::array<TCPUIDResult, 3> levels{};
  for (int level = 0; level < 3; ++level) {
    std::uint32_t r[4];
    std::memcpy(r, padded.data() + 16 * level, 16);
    levels[level] = {r[0], r[1], r[2], r[3]};
  }
  return levels;
}

TEST(CpuId, SignatureFields)
{
  struct Case {
    std::uint32_t signature;
    int family, model, stepping, type, exFamily, exModel;
  };
  // The fields come back raw and separate: 0x00A50F11 gives family 15 beside extended family 10,
  // and model 1 beside extended model 5, with nothing combined.
  const Case cases[] = {
      {0x000006F6, 6, 15, 6, 0, 0, 0},
      {0x00000000, 0, 0, 0, 0, 0, 0},
      {0x00A50F11, 15, 1, 1, 0, 10, 5},
      {0x00001632, 6, 3, 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    const detail::TCPUSignatureFields f = detail::DecodeSignature(c.signature);
    EXPECT_EQ(f.Family, c.family);
    EXPECT_EQ(f.Model, c.model);
    EXPECT_EQ(f.Stepping, c.stepping);
    EXPECT_EQ(f.Type, c.type);
    EXPECT_EQ(f.ExFamily, c.exFamily);
    EXPECT_EQ(f.ExModel, c.exModel);
  }
}

TEST(CpuId, BrandString)
{
  struct Case {
    const char* name;
    std::string registers;
    const char* expected;
  };
  // An empty string pads to 48 zero bytes and must yield an empty name, not "unknown"; a single
  // control byte inside turns the whole name into "unknown".
  const Case cases[] = {
      {"leading blanks removed", "      Some CPU @ 2.0GHz", "Some CPU @ 2.0GHz"},
      {"trailing zero bytes removed", "Plain", "Plain"},
      {"control character inside", std::string("Bad\x07Name"), "unknown"},
      {"all padding", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::MarketNameFromRegisters(BrandRegisters(c.registers)), c.expected);
  }
}

TEST(CpuId, VendorAndSerialNumber)
{
  TCPUIDResult level0;
  // The vendor text is read from EBX, EDX and ECX in that order, four bytes each.
  std::memcpy(&level0.EBX, "Genu", 4);
  std::memcpy(&level0.EDX, "ineI", 4);
  std::memcpy(&level0.ECX, "ntel", 4);
  EXPECT_EQ(detail::VendorFromRegisters(level0), "GenuineIntel");
  level0.ECX = 0x006C6574;  // "tel" and a zero byte
  EXPECT_EQ(detail::VendorFromRegisters(level0), "Unknown");
  EXPECT_EQ(detail::VendorFromRegisters(TCPUIDResult{}), "Unknown");
  // Each of the three values becomes eight uppercase hex digits, joined into 24 characters.
  EXPECT_EQ(detail::SerialNumberFromRegisters(0x000006F6, 0xABCDEF01, 0x1), "000006F6ABCDEF0100000001");
}

TEST(CpuId, LevelChecks)
{
  struct Case {
    const char* name;
    std::uint32_t level;
    bool supported;
  };
  const Case cases[] = {
      {"highest basic level", 0x16, true},
      {"basic level above the basic range", 0x20, true},  // below the highest extended level
      {"highest extended level", 0x80000008, true},
      {"above the extended range", 0x80000009, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A level above the highest basic one still passes while it lies below the highest extended
    // level; with an extended maximum of zero, the next check fails it.
    EXPECT_EQ(detail::LevelSupported(c.level, 0x16, 0x80000008), c.supported);
  }
  EXPECT_FALSE(detail::LevelSupported(0x20, 0x16, 0));
}

TEST(CpuId, FeatureNames)
{
  EXPECT_EQ(CPUFeatureNames[cpuft_mmx], "MultiMedia Extensions");
  // Feature constants are bit positions in CPU_FeatureSet, as the shift in ThisProcessor uses, and
  // also index the name table.
  EXPECT_EQ(cpuft_mmx, 23);
  EXPECT_EQ(CPUFeatureNames[cpuft_fpu], "Floating Point Unit");
  EXPECT_EQ(CPUFeatureNames[cpuft_3dnow], "3DNow! instructions available");
  EXPECT_EQ(cpuft_3dnow, 31);
}

TEST(CpuId, ThisProcessor)
{
  EXPECT_FALSE(CPU_FDIVBugPresent());
  EXPECT_GE(CPU_Count(), 1);
  // Without CPUID, the signature query throws and CPU_Speed returns zero, so the test ends on this
  // branch.
  if (!CPU_IDSupport()) {
    try {
      CPU_Signature();
      FAIL() << "no exception";
    } catch (const EVRKCpuIdError& e) {
      EXPECT_EQ(e.Message(), "Cannot acquire CPU information (CPUID not supported)");
    }
    EXPECT_EQ(CPU_Speed(10), 0.0f);
    return;
  }
  EXPECT_EQ(CPU_VendorString().size(), 12u);
  EXPECT_EQ(CPU_Family(), detail::DecodeSignature(CPU_Signature()).Family);
  EXPECT_NE(CPU_Signature(), 0u);
  EXPECT_TRUE((CPU_FeatureSet() >> cpuft_tsc) & 1);  // every x86-64 processor counts
  EXPECT_EQ(CPU_SerialNumber().size(), 24u);
  const std::string name = CPU_MarketName();
  EXPECT_FALSE(name.empty());
  EXPECT_NE(name.front(), ' ');
  // Every x86-64 processor has the extended level $80000001.
  EXPECT_NO_THROW(CPU_ExtendedFeatureSet());
  const float mhz = CPU_Speed(20);
  EXPECT_GT(mhz, 100.0f);
  EXPECT_LT(mhz, 20000.0f);
  // An argument of zero must still yield a positive speed.
  EXPECT_GT(CPU_Speed(0), 0.0f);
}

}  // namespace
}  // namespace vrk
