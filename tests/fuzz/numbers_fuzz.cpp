// The number grammar of the numeric inputs and the suite's number scanners,
// on strings and on streams: every scanner ends inside the text.
#include "fuzz.h"

#include "base/stringl.h"
#include "base/streams.h"
#include "base/vrkbase.h"
#include "controls/numio.h"
#include "platform/sysutils.h"

namespace {

// Runs the scanner from each 1-based start from 1 to size + 1, and requires it to leave pos inside
// that range; for the text "12" the starts are 1, 2 and 3.
template <class Scanner>
void ScanAll(std::string_view text, Scanner scan)
{
  // From every start, as the scanners are called over a line of numbers.
  for (int start = 1; start <= static_cast<int>(text.size()) + 1; ++start) {
    int pos = start;
    scan(text, pos);
    vrk::fuzz::Require(pos >= 1 && pos <= static_cast<int>(text.size()) + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 512)
    return 0;  // every scanner from every start is quadratic
  const std::string_view text = vrk::fuzz::Text(data, size);
  // Every input format with every decimal-separator setting. The results are not checked: these
  // calls only have to finish without a crash.
  for (int format = vrk::itExp; format <= vrk::itDynamic; ++format)
    for (int sep = vrk::dsSystem; sep <= vrk::dsBoth; ++sep) {
      double value = 0;
      vrk::ConvertNumString(text, static_cast<vrk::TInFormat>(format), static_cast<vrk::TDecPSep>(sep), value);
      vrk::IsValidFloat(text, true, static_cast<vrk::TDecPSep>(sep));
      vrk::IsValidFloat(text, false, static_cast<vrk::TDecPSep>(sep));
      vrk::IsValidFixPoint(text, static_cast<vrk::TDecPSep>(sep));
    }
  vrk::IsValidBinary(text);
  vrk::IsValidOctal(text);
  vrk::IsValidHex(text);
  vrk::IsValidInteger(text);
  ScanAll(text, [](std::string_view s, int& pos) { vrk::ScanBinary(s, pos); });
  ScanAll(text, [](std::string_view s, int& pos) { vrk::ScanOctal(s, pos); });
  ScanAll(text, [](std::string_view s, int& pos) { vrk::ScanHex(s, pos); });
  ScanAll(text, [](std::string_view s, int& pos) { vrk::ScanDecimal(s, pos); });
  // Separator codes 0 to 3, passed to the scanners as plain integers.
  for (int sep = 0; sep <= 3; ++sep) {
    ScanAll(text, [sep](std::string_view s, int& pos) { vrk::ScanFPNum(s, true, sep, pos); });
    ScanAll(text, [sep](std::string_view s, int& pos) { vrk::ScanFPNum(s, false, sep, pos); });
  }
  double real = 0;
  int integer = 0;
  vrk::TryStrToFloat(text, real);
  vrk::TryStrToInt(text, integer);

  vrk::TMemoryStream stream;
  for (int sep = 0; sep <= 3; ++sep) {
    // The stream is refilled from the input for each separator. If a scan does not move the
    // position, the loop steps one byte, so each pass ends after at most size scans.
    vrk::fuzz::MemoryStreamOf(stream, data, size);
    while (stream.Position() < stream.Size()) {
      const std::int64_t before = stream.Position();
      vrk::ScanStreamFPNum(stream, sep != 1, sep);
      if (stream.Position() == before)
        stream.SetPosition(before + 1);
    }
    vrk::fuzz::MemoryStreamOf(stream, data, size);
    while (stream.Position() < stream.Size()) {
      const std::int64_t before = stream.Position();
      vrk::ScanStreamDecimal(stream);
      if (stream.Position() == before)
        stream.SetPosition(before + 1);
    }
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  // Signs, both decimal marks, the prefixes $, % and & as well as 0x, an incomplete exponent,
  // values at the double and int limits, and an exponent beyond them.
  const char* const seeds[] = {"-1.25e-3", "12,5", "  +7", "$FF", "%1011", "&777", "1.5e", "0x1A",
                               "1.7976931348623157e308", "4e4201", "-2147483648", "FFFFFFFF"};
  int i = 0;
  for (const char* s : seeds)
    vrk::fuzz::WriteSeed(dir, "number-" + std::to_string(++i), std::string_view(s));
  // A seed made by the suite's own formatters.
  vrk::fuzz::WriteSeed(dir, "written", vrk::strff(-12345.678, 12, -2) + " " + vrk::strff(0.5, 1, 8) + " " +
                                           vrk::OctStr(4095, 8) + " " + vrk::BinStr(-1, 32));
}
