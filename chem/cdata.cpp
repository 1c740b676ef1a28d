/*
 * Answers per-element questions by atomic number from constant tables: the element table in
 * cdata_p.h for names, weights and configurations, plus local tables for van der Waals radii,
 * periodic-table positions and noble-gas cores. It also checks, formats and parses CAS registry
 * numbers, and packs chemical names by swapping fixed lower-case fragments for single bytes. The
 * layout grid is built at compile time, and no routine keeps state between calls.
 */
#include "chem/cdata.h"
#include "chem/cdata_p.h"

#include <array>
#include <charconv>

namespace vrk {

namespace {

using detail::kElements;

struct TRadius {
  int z;
  int hundredths;
};
// Only the listed elements have a radius. VDWRadius scans the pairs, so their order does not
// matter; {6, 180} gives 1.80 for carbon.
constexpr TRadius kRadii[] = {{1, 120},  {5, 98},   {6, 180},  {7, 150},  {8, 140},  {9, 135},
                              {14, 138}, {15, 190}, {16, 185}, {17, 180}, {33, 200}, {34, 200},
                              {35, 195}, {51, 220}, {52, 220}, {53, 215}};

constexpr int kLayoutRows = 9;
constexpr int kLayoutColumns = 18;
using TLayout = std::array<std::uint8_t, kLayoutRows * kLayoutColumns>;

// Flat row-major grid where cell row * 18 + column holds Z, and cells that no run touches stay 0.
// Row 5 stops at 57 and resumes with 72 at column 3, and the lifted series 58..71 and 90..103 fill
// rows 7 and 8 from column 4.
constexpr TLayout MakeLayout()
{
  TLayout cells{};
  auto run = [&cells](int row, int column, int firstZ, int lastZ) {
    for (int z = firstZ; z <= lastZ; ++z)
      cells[row * kLayoutColumns + column + z - firstZ] = static_cast<std::uint8_t>(z);
  };
  run(0, 0, 1, 1);
  run(0, 17, 2, 2);
  run(1, 0, 3, 4);
  run(1, 12, 5, 10);
  run(2, 0, 11, 12);
  run(2, 12, 13, 18);
  run(3, 0, 19, 36);
  run(4, 0, 37, 54);
  run(5, 0, 55, 57);
  run(5, 3, 72, 86);
  run(6, 0, 87, 89);
  run(7, 4, 58, 71);
  run(8, 4, 90, 103);
  return cells;
}
constexpr TLayout kLayout = MakeLayout();

struct TCore {
  std::string_view prefix;
  std::string_view full;
};
constexpr TCore kCores[] = {
    {"[He]", "1s2"},
    {"[Ne]", "1s2 2s2 2p6"},
    {"[Ar]", "1s2 2s2 2p6 3s2 3p6"},
    {"[Kr]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6"},
    {"[Xe]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6"},
    {"[Rn]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6"},
};

// The name fragments; entry k (0-based) is packed as the byte 128 + k.
constexpr std::string_view kFragments[128] = {
    "benzoyl", "deutero", "methoxy", "hydroxy", "bicyclo", "aldehyd", "phospho", "carboxy",
    "mercapt", "salicyl", "benzyl", "methyl", "propyl", "naphth", "ethoxy", "sulfid",
    "phenyl", "acetyl", "formyl", "anthra", "chinon", "pentyl", "heptyl", "saeure",
    "nitril", "nitrid", "phosph", "sulfon", "pyrrol", "phthal", "styrol", "erythr",
    "butyl", "ethyl", "indol", "nitro", "amino", "chlor", "ether", "fluor",
    "allyl", "tetra", "penta", "hepta", "furan", "hydro", "cyano", "hexyl",
    "octyl", "epoxy", "cyclo", "ester", "inden", "pyren", "lacto", "menth",
    "silic", "quino", "piper", "malon", "stear", "xanth", "xylol", "vinyl",
    "ortho", "ammon", "thren", "alpha", "gamma", "gluc", "brom", "imid",
    "mono", "hexa", "octa", "nona", "deca", "glyc", "thio", "carb",
    "oxim", "dien", "semi", "acid", "tolu", "tert", "anil", "para",
    "meta", "acet", "pyri", "oxid", "amid", "amin", "phen", "benz",
    "oxal", "keto", "prop", "tere", "prog", "terp", "quin", "meth",
    "imin", "fruc", "ilid", "hydr", "beta", "oxy", "per", "ose",
    "oyl", "iod", "lin", "sil", "tri", "iso", "oxo", "bis",
    "azo", "yl", "on", "en", "an", "ol", "di", "in",
};

bool InTable(int z) { return z >= 1 && z <= kMaxElement; }

}  // namespace

std::string CElemSymb(int z) { return InTable(z) ? kElements[z].symbol : ""; }
std::string CElemName(int z) { return InTable(z) ? kElements[z].name : ""; }

// The scan starts at 1, so the blank entry 0 never matches, and the lowest Z with an equal symbol
// is returned.
int AtomicNumber(std::string_view symbol)
{
  for (int z = 1; z <= kMaxElement; ++z)
    if (symbol == kElements[z].symbol)
      return z;
  return 0;
}

int IntAtWeight(int z) { return InTable(z) ? kElements[z].nominal : 0; }
double ExactAtWeight(int z) { return InTable(z) ? kElements[z].exact : 0; }
double ChemAtWeight(int z) { return InTable(z) ? kElements[z].chemical : 0; }

double VDWRadius(int z)
{
  for (const TRadius& r : kRadii)
    if (r.z == z)
      return r.hundredths * 0.01;
  return 0;
}

int NumOuterElectrons(int z) { return InTable(z) ? kElements[z].outer : 0; }
std::string ShortElectronConfig(int z) { return InTable(z) ? kElements[z].config : ""; }

// Sodium's "[Ne] 3s1" becomes "1s2 2s2 2p6" followed by " 3s1", because the kept tail starts with
// the blank after the core. A configuration without a core, such as hydrogen's "1s1" or the empty
// string, comes back unchanged.
std::string FullElectronConfig(int z)
{
  std::string config = ShortElectronConfig(z);
  for (const TCore& core : kCores)
    if (config.starts_with(core.prefix))
      return std::string(core.full) + config.substr(core.prefix.size());
  return config;
}

void PerSysCoord(int z, int& column, int& row)
{
  column = 0;
  row = 0;
  if (!InTable(z))
    return;
  // The runs cover every Z from 1 to 103, so an in-table Z is always found. For example, 58 sits
  // in cell 130, which is column 4, row 7. Hydrogen also yields (0, 0).
  for (std::size_t k = 0; k < kLayout.size(); ++k)
    if (kLayout[k] == z) {
      column = static_cast<int>(k % kLayoutColumns);
      row = static_cast<int>(k / kLayoutColumns);
      return;
    }
}

// ---- CAS registry numbers ---------------------------------------------------------------

bool CheckCASNr(TCASNr number)
{
  if (number < 0)
    return false;
  const TCASNr check = number % 10;
  TCASNr sum = 0;
  int weight = 1;
  // Weights 1, 2, 3 and so on run leftwards from the digit before the check digit. For 7732185 the
  // sum is 8*1 + 1*2 + 2*3 + 3*4 + 7*5 + 7*6 = 105, whose last digit 5 equals the check digit.
  for (TCASNr rest = number / 10; rest > 0; rest /= 10)
    sum += rest % 10 * weight++;
  return sum % 10 == check;
}

std::string FormatCASNr(TCASNr number)
{
  if (number < 0)
    return {};
  std::string text = std::to_string(number);
  // Padding to four digits keeps at least one digit before the first dash. The two inserts then
  // split off the check digit and the two-digit middle group.
  if (text.size() < 4)
    text.insert(0, 4 - text.size(), '0');
  text.insert(text.size() - 3, 1, '-');
  text.insert(text.size() - 1, 1, '-');
  return text;
}

bool ConvertStrToCASNr(std::string_view text, TCASNr& number)
{
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);

  const std::size_t dash1 = text.find('-');
  const std::size_t dash2 = dash1 == std::string_view::npos ? dash1 : text.find('-', dash1 + 1);
  if (dash2 == std::string_view::npos || text.find('-', dash2 + 1) != std::string_view::npos)
    return false;
  // There must be exactly two characters between the dashes and one after the second; the length
  // of the first group is not tested.
  if (dash2 != dash1 + 3 || dash2 + 2 != text.size())
    return false;

  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != '-')
      digits += c;
  TCASNr value = 0;
  // from_chars reports overflow of the 64-bit value and stops at any non-digit, so either case
  // fails before number is written.
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || digits.empty() || digits[0] == '-')
    return false;
  number = value;
  return CheckCASNr(number);
}

// ---- Name packing ---------------------------------------------------------------------

std::string CompressChemName(std::string_view name)
{
  std::string text(name);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  // The table runs from seven-letter fragments down to two-letter ones, so a longer fragment is
  // replaced before a shorter one inside it can break it up. Code bytes are not letters, so no
  // later match can span one: "methylphenol" becomes the bytes 139, 222 and 253.
  for (std::size_t k = 0; k < std::size(kFragments); ++k) {
    const std::string_view fragment = kFragments[k];
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at))
      text.replace(at, fragment.size(), 1, static_cast<char>(128 + k));
  }
  return text;
}

std::string DeCompressChemName(std::string_view packed)
{
  std::string text;
  text.reserve(packed.size() * 4);
  for (char c : packed) {
    // The cast goes through unsigned char because plain char may be signed, which would make bytes
    // 128..255 negative.
    const auto code = static_cast<unsigned char>(c);
    if (code >= 128)
      text += kFragments[code - 128];
    else
      text += c;
  }
  return text;
}

}  // namespace vrk
