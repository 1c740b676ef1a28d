// Readers of structure files. Each parses into a table of its own and takes
// it only when the record was whole and sound, so a failed read leaves the
// structure as it was; every count is checked against the table's bounds and
// against what the file actually holds.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/streams.h"
#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/textfile.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr int kMaxBonds = kMaxAtoms * kMaxConn / 2;
// What the table's charge and a V2000 properties line both hold.
constexpr int kMinCharge = -99, kMaxCharge = 127, kMaxMass = 999;

using TLineSource = std::function<bool(std::string& line)>;

TLineSource LinesOf(TextFile& f)
{
  return [&f](std::string& line) {
    if (f.Eof())
      return false;
    line = f.ReadLn();
    return true;
  };
}

TLineSource LinesOf(TStream& stream)
{
  return [&stream](std::string& line) {
    if (stream.Position() >= stream.Size())
      return false;
    bool end = false;
    line = ReadLnStream(stream, end, 0);
    return true;
  };
}

std::string_view TrimBlanks(std::string_view s)
{
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Columns from..to (1-based, inclusive) of a line; what lies beyond its end is empty.
std::string_view Columns(std::string_view line, std::size_t from, std::size_t to)
{
  if (line.size() < from)
    return {};
  return line.substr(from - 1, to - from + 1);
}

bool ParseInt(std::string_view text, int& value)
{
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// A blank field reads as 0.
bool ParseOptionalInt(std::string_view text, int& value)
{
  value = 0;
  return TrimBlanks(text).empty() || ParseInt(text, value);
}

bool ParseReal(std::string_view text, double& value)
{
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(value);
}

// The next blank-separated word of line from pos.
std::string_view Word(std::string_view line, std::size_t& pos)
{
  pos = std::min(pos, line.size());  // a fixed-width field may have stepped past the end
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
    ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r')
    ++pos;
  return line.substr(start, pos - start);
}

// Characters and words over lines, for the free-format clear-text records; a
// line end reads as '\n'.
class TTextCursor {
public:
  explicit TTextCursor(TLineSource source) : source_(std::move(source)) {}

  bool GetChar(char& c)
  {
    if (!haveLine_) {
      if (!source_(line_))
        return false;
      haveLine_ = true;
      pos_ = 0;
    }
    if (pos_ < line_.size()) {
      c = line_[pos_++];
      return true;
    }
    haveLine_ = false;
    c = '\n';
    return true;
  }

  bool Token(std::string& token)
  {
    token.clear();
    char c = 0;
    do {
      if (!GetChar(c))
        return false;
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    token += c;
    while (GetChar(c) && c != ' ' && c != '\t' && c != '\n' && c != '\r')
      token += c;
    return true;
  }

  bool Int(int& value)
  {
    std::string token;
    return Token(token) && ParseInt(token, value);
  }

  bool Real(double& value)
  {
    std::string token;
    return Token(token) && ParseReal(token, value);
  }

  // The rest of the current line; nothing when the cursor stands at a line start.
  void SkipRestOfLine() { haveLine_ = false; }

  bool Line(std::string& line)
  {
    if (haveLine_) {
      line = line_.substr(std::min(pos_, line_.size()));
      haveLine_ = false;
      return true;
    }
    return source_(line);
  }

private:
  TLineSource source_;
  std::string line_;
  std::size_t pos_ = 0;
  bool haveLine_ = false;
};

struct TAtomText {
  double x = 0, y = 0, z = 0;
  std::string_view symbol;
  int massDiff = 0;
  int chargeCode = 0;
};

// An element symbol, or a symbol the element table does not know (the query
// atoms "A", "Q", "*", "R#" and the like), which reads as atomic number 0.
// "D" and "T" are hydrogen of mass 2 and 3: mass is the isotope a symbol
// names, else the element's nominal mass.
bool AtomSymbol(std::string_view symbol, int& z, int& mass)
{
  if (symbol.empty() || symbol.size() > 3)
    return false;
  for (char c : symbol)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
      return false;
  if (symbol == "D" || symbol == "T") {
    z = 1;
    mass = symbol == "D" ? 2 : 3;
    return true;
  }
  z = AtomicNumber(symbol);
  mass = z == 0 ? 0 : IntAtWeight(z);
  return true;
}

// The mass an atom has where no "M  ISO" line names it: a hydrogen isotope's by its symbol, else the nominal one.
int UnlabelledMass(const CTElem& e)
{
  return (e.IsoFlag & kIsoSymbol) != 0 ? e.AtWeight : IntAtWeight(e.AtNum);
}

// Element, isotope mass and charge of a V2000 atom line; false for a symbol
// or values that do not fit the record.
bool TakeAtom(const TAtomText& text, CTElem& e)
{
  int z = 0, symbolMass = 0;
  if (!AtomSymbol(text.symbol, z, symbolMass))
    return false;
  // A free-format field may hold any int: add in a wider type.
  const std::int64_t mass = z == 0 ? 0 : std::int64_t{symbolMass} + text.massDiff;
  if (z != 0 && (mass < 1 || mass > 0xFFFF))
    return false;
  // "D" with a mass difference of 1 is tritium; written back as "T".
  e.IsoFlag = z == 1 && symbolMass != 1 && (mass == 2 || mass == 3) ? kIsoSymbol : 0;
  const int charge = text.chargeCode >= 1 && text.chargeCode <= 7 ? 4 - text.chargeCode : text.chargeCode;
  if (charge < -128 || charge > 127)
    return false;
  e.AtNum = static_cast<std::uint8_t>(z);
  e.AtWeight = static_cast<std::uint16_t>(mass);
  e.Charge = static_cast<std::int8_t>(charge);
  e.Radical = text.chargeCode == 4 ? 2 : 0;  // the atom block's code 4 is a doublet radical
  return true;
}

bool StartsWith(std::string_view line, std::string_view head) { return line.substr(0, head.size()) == head; }

// A whole line counts as its own number: a refused record names the line.
TLineSource Counted(const TLineSource& next, int& lineNumber)
{
  return [&next, &lineNumber](std::string& line) {
    if (!next(line))
      return false;
    ++lineNumber;
    return true;
  };
}

}  // namespace

// Access to the table's insides for the readers.
struct TCTabReader {
  TCTab& table;
  TCTab::TAtomCoords coords;
  std::string error;
  int lineNumber = 0;  // of the last line read, within the record

  bool Fail(const std::string& why)
  {
    if (error.empty())
      error = (lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " : std::string()) + why;
    return false;
  }

  void SetAtomCount(int atoms)
  {
    table.nAtoms_ = atoms;
    table.atoms_.assign(static_cast<std::size_t>(atoms) + 1, CTElem{});
    coords.assign(static_cast<std::size_t>(atoms) + 1, {});
  }

  // A bond from a to b, refused when either atom is not in the table, when it
  // bonds an atom to itself, or when either list is full.
  bool Bond(int a, int b, int type)
  {
    if (a < 1 || a > table.nAtoms_ || b < 1 || b > table.nAtoms_)
      return Fail("a bond names an atom outside 1.." + std::to_string(table.nAtoms_));
    if (a == b)
      return Fail("a bond from an atom to itself");
    if (type < 1 || type > 4)
      return Fail("the bond type " + std::to_string(type) + " is none of 1..4");
    for (int atom : {a, b}) {
      const int other = atom == a ? b : a;
      if (table.CheckConnect(atom, other) == 0 && table.GetNBonds(atom) >= kMaxConn)
        return Fail("atom " + std::to_string(atom) + " has more than " + std::to_string(kMaxConn) + " bonds");
    }
    table.EnterConn(a, b, type);
    return true;
  }

  bool Counts(std::string_view line, int& atoms, int& bonds)
  {
    if (!ParseInt(Columns(line, 1, 3), atoms) || !ParseInt(Columns(line, 4, 6), bonds))
      return Fail("the counts line does not begin with the atom and bond counts");
    if (atoms < 1 || atoms > kMaxAtoms || bonds < 0 || bonds > kMaxBonds)
      return Fail("the counts " + std::to_string(atoms) + " atoms, " + std::to_string(bonds) +
                  " bonds are outside 1.." + std::to_string(kMaxAtoms) + ", 0.." + std::to_string(kMaxBonds));
    return true;
  }

  // An atom line in its columns, as the format has it.
  static bool AtomColumns(std::string_view line, TAtomText& t)
  {
    if (!ParseReal(Columns(line, 1, 10), t.x) || !ParseReal(Columns(line, 11, 20), t.y) ||
        !ParseReal(Columns(line, 21, 30), t.z) || Columns(line, 31, 31) != " " ||
        !ParseOptionalInt(Columns(line, 35, 36), t.massDiff) || !ParseOptionalInt(Columns(line, 37, 39), t.chargeCode))
      return false;
    t.symbol = TrimBlanks(Columns(line, 32, 34));
    return true;
  }

  static bool IsV3000(std::string_view countsLine) { return countsLine.find("V3000") != std::string_view::npos; }

  bool Atom(int a, const TAtomText& text)
  {
    coords[a] = {0, text.x, text.y, text.z};
    if (!TakeAtom(text, table.atoms_[a]))
      return Fail("atom " + std::to_string(a) + ": the symbol \"" + std::string(text.symbol) +
                  "\", mass difference or charge code does not read");
    return true;
  }

  // Bonds entered from one side get their other side here; an atom named in
  // more bonds than its list holds would keep one of them one-sided, which no
  // writer can write: such a table is refused.
  bool Finish()
  {
    table.MakeSymmetricConnections();
    for (int a = 1; a <= table.nAtoms_; ++a)
      for (int k = 1; k <= kMaxConn; ++k)
        if (const int b = table.atoms_[a].ConnTo[k]; b != 0 && table.CheckConnect(b, a) == 0)
          return Fail("atom " + std::to_string(b) + " has more than " + std::to_string(kMaxConn) + " bonds");
    table.NormaliseCoordinates(coords);
    return true;
  }

  // The properties block up to "M  END": "M  CHG", "M  RAD" and "M  ISO"
  // replace the atom block's charges, radicals and isotopes, as the format
  // has it (one "M  CHG" or "M  RAD" line clears every charge and radical of
  // the atom lines, one "M  ISO" line every mass difference); other lines
  // are skipped, with the text line that follows "A  " and "G  ". In an SD
  // record a data header line ends the block too and is left in pending.
  bool Properties(const TLineSource& next, std::string* pending)
  {
    struct TValue {
      int atom, value;
    };
    std::vector<TValue> charges, radicals, masses;
    bool chargeLines = false, isotopeLines = false;
    std::string line;
    while (next(line)) {
      if (StartsWith(line, "M  END") || line == "$$$$")
        break;  // a block without its end line stops at the record's end
      if (pending && StartsWith(line, ">")) {
        *pending = line;
        break;
      }
      if (StartsWith(line, "A  ") || StartsWith(line, "G  ")) {
        next(line);
        continue;
      }
      const bool chg = StartsWith(line, "M  CHG"), rad = StartsWith(line, "M  RAD"), iso = StartsWith(line, "M  ISO");
      if (!chg && !rad && !iso)
        continue;
      const std::string what(line.substr(0, 6));
      int n = 0;
      if (!ParseInt(Columns(line, 7, 9), n) || n < 1 || n > 8)
        return Fail("the " + what + " line's count is none of 1..8");
      std::size_t pos = 9;
      for (int i = 0; i < n; ++i) {
        int atom = 0, value = 0;
        if (!ParseInt(Word(line, pos), atom) || !ParseInt(Word(line, pos), value))
          return Fail("the " + what + " line holds fewer than " + std::to_string(n) + " atom-value pairs");
        if (atom < 1 || atom > table.nAtoms_)
          return Fail("the " + what + " line names atom " + std::to_string(atom) + ", outside 1.." +
                      std::to_string(table.nAtoms_));
        if ((chg && (value < kMinCharge || value > kMaxCharge)) || (rad && (value < 0 || value > 3)) ||
            (iso && (value < 1 || value > kMaxMass)))
          return Fail("the " + what + " line gives atom " + std::to_string(atom) + " the value " +
                      std::to_string(value) + ", which the format does not allow");
        (chg ? charges : rad ? radicals : masses).push_back({atom, value});
      }
      if (!TrimBlanks(std::string_view(line).substr(std::min(pos, line.size()))).empty())
        return Fail("the " + what + " line holds more than " + std::to_string(n) + " atom-value pairs");
      chargeLines = chargeLines || chg || rad;
      isotopeLines = isotopeLines || iso;
    }
    std::vector<CTElem>& atoms = table.atoms_;
    if (chargeLines)
      for (int a = 1; a <= table.nAtoms_; ++a)
        atoms[a].Charge = atoms[a].Radical = 0;
    if (isotopeLines)
      for (int a = 1; a <= table.nAtoms_; ++a) {
        atoms[a].AtWeight = static_cast<std::uint16_t>(UnlabelledMass(atoms[a]));
        atoms[a].IsoFlag &= kIsoSymbol;
      }
    for (const TValue& v : charges)
      atoms[v.atom].Charge = static_cast<std::int8_t>(v.value);
    for (const TValue& v : radicals)
      atoms[v.atom].Radical = static_cast<std::uint8_t>(v.value);
    for (const TValue& v : masses) {
      // "M  ISO" names a mass of its own, whatever the symbol; of the nominal mass, a label still.
      atoms[v.atom].AtWeight = static_cast<std::uint16_t>(v.value);
      atoms[v.atom].IsoFlag = v.value == IntAtWeight(atoms[v.atom].AtNum) ? kIsoLabelled : 0;
    }
    return true;
  }

  // The next logical "M  V30" line: continuation lines ("-" at the end)
  // joined, the prefix removed.
  bool V30Line(const TLineSource& next, std::string& text)
  {
    text.clear();
    std::string line;
    for (;;) {
      if (!next(line))
        return Fail("the V3000 block ends before \"M  V30 END CTAB\"");
      if (!StartsWith(line, "M  V30 "))
        return Fail("a line of the V3000 block does not begin with \"M  V30 \"");
      std::string_view body = std::string_view(line).substr(7);
      while (!body.empty() && (body.back() == '\r' || body.back() == ' '))
        body.remove_suffix(1);
      if (body.empty() || body.back() != '-') {
        text += body;
        return true;
      }
      body.remove_suffix(1);
      text += body;
    }
  }

  // One "KEY=value" field of a V3000 atom or bond line; false when absent.
  static bool V30Field(std::string_view line, std::size_t pos, std::string_view key, std::string_view& value)
  {
    for (std::string_view word = Word(line, pos); !word.empty(); word = Word(line, pos))
      if (word.size() > key.size() && StartsWith(word, key) && word[key.size()] == '=') {
        value = word.substr(key.size() + 1);
        return true;
      }
    return false;
  }

  // The V3000 connection table from "M  V30 BEGIN CTAB" to "M  END":
  // counts, atoms (with CHG=, MASS=, RAD=), bonds; other blocks are skipped.
  bool V3000Block(const TLineSource& next, std::string* pending)
  {
    std::string text;
    if (!V30Line(next, text) || text != "BEGIN CTAB")
      return Fail("the V3000 block does not begin with \"M  V30 BEGIN CTAB\"");
    int atoms = 0, bonds = 0;
    if (!V30Line(next, text) || !StartsWith(text, "COUNTS "))
      return Fail("the V3000 block has no COUNTS line after BEGIN CTAB");
    std::size_t pos = 7;
    if (!ParseInt(Word(text, pos), atoms) || !ParseInt(Word(text, pos), bonds))
      return Fail("the V3000 COUNTS line does not begin with the atom and bond counts");
    if (atoms < 1 || atoms > kMaxAtoms || bonds < 0 || bonds > kMaxBonds)
      return Fail("the counts " + std::to_string(atoms) + " atoms, " + std::to_string(bonds) +
                  " bonds are outside 1.." + std::to_string(kMaxAtoms) + ", 0.." + std::to_string(kMaxBonds));
    SetAtomCount(atoms);
    std::vector<std::pair<int, int>> ids;  // an atom line's own number -> table atom
    bool haveAtoms = false, haveBonds = bonds == 0;
    for (;;) {
      if (!V30Line(next, text))
        return false;
      if (text == "END CTAB")
        break;
      if (text == "BEGIN ATOM" && !haveAtoms) {
        if (!V3000Atoms(next, atoms, ids))
          return false;
        haveAtoms = true;
      } else if (text == "BEGIN BOND" && haveAtoms && !haveBonds) {
        if (!V3000Bonds(next, bonds, ids))
          return false;
        haveBonds = true;
      } else if (StartsWith(text, "BEGIN ")) {
        const std::string end = "END " + text.substr(6);
        do {
          if (!V30Line(next, text))
            return false;
        } while (text != end);
      }
    }
    if (!haveAtoms || !haveBonds)
      return Fail("the V3000 block lacks its atom or bond block");
    std::string line;
    while (next(line) && !StartsWith(line, "M  END") && line != "$$$$") {
      if (pending && StartsWith(line, ">")) {
        *pending = line;
        break;
      }
    }
    return Finish();
  }

  bool V3000Atoms(const TLineSource& next, int atoms, std::vector<std::pair<int, int>>& ids)
  {
    std::string text;
    for (int a = 1; a <= atoms; ++a) {
      if (!V30Line(next, text))
        return false;
      std::size_t pos = 0;
      int id = 0, z = 0;
      double xyz[3] = {};
      std::string_view symbol;
      if (!ParseInt(Word(text, pos), id) || (symbol = Word(text, pos)).empty() || !ParseReal(Word(text, pos), xyz[0]) ||
          !ParseReal(Word(text, pos), xyz[1]) || !ParseReal(Word(text, pos), xyz[2]))
        return Fail("the V3000 atom line " + std::to_string(a) + " does not begin with index, type and x y z");
      Word(text, pos);  // the atom-atom mapping number
      if (symbol.front() == '"' || symbol.front() == '[' || StartsWith(symbol, "NOT"))
        symbol = "*";  // a list of elements, a query atom
      int mass = 0;
      if (!AtomSymbol(symbol, z, mass))
        return Fail("the V3000 atom line " + std::to_string(a) + " has the type \"" + std::string(symbol) + "\"");
      CTElem& e = table.atoms_[a];
      e.AtNum = static_cast<std::uint8_t>(z);
      e.AtWeight = static_cast<std::uint16_t>(mass);
      e.IsoFlag = z != 0 && mass != IntAtWeight(z) ? kIsoSymbol : 0;
      int value = 0;
      std::string_view field;
      if (V30Field(text, pos, "CHG", field)) {
        if (!ParseInt(field, value) || value < kMinCharge || value > kMaxCharge)
          return Fail("atom " + std::to_string(a) + ": the charge \"" + std::string(field) + "\" is outside " +
                      std::to_string(kMinCharge) + ".." + std::to_string(kMaxCharge));
        e.Charge = static_cast<std::int8_t>(value);
      }
      if (V30Field(text, pos, "RAD", field)) {
        if (!ParseInt(field, value) || value < 0 || value > 3)
          return Fail("atom " + std::to_string(a) + ": the radical \"" + std::string(field) + "\" is none of 0..3");
        e.Radical = static_cast<std::uint8_t>(value);
      }
      if (V30Field(text, pos, "MASS", field)) {
        if (!ParseInt(field, value) || value < 1 || value > kMaxMass)
          return Fail("atom " + std::to_string(a) + ": the mass \"" + std::string(field) + "\" is no isotope mass");
        e.AtWeight = static_cast<std::uint16_t>(value);
        e.IsoFlag = value == IntAtWeight(z) ? kIsoLabelled : 0;
      }
      coords[a] = {0, xyz[0], xyz[1], xyz[2]};
      ids.push_back({id, a});
    }
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 1; i < ids.size(); ++i)
      if (ids[i].first == ids[i - 1].first)
        return Fail("two V3000 atom lines have the index " + std::to_string(ids[i].first));
    if (!V30Line(next, text) || text != "END ATOM")
      return Fail("the V3000 atom block holds more atoms than its COUNTS line says");
    return true;
  }

  bool V3000Bonds(const TLineSource& next, int bonds, const std::vector<std::pair<int, int>>& ids)
  {
    auto atomOf = [&ids](int id) {
      const auto it = std::lower_bound(ids.begin(), ids.end(), std::pair{id, 0});
      return it != ids.end() && it->first == id ? it->second : 0;
    };
    std::string text;
    for (int i = 1; i <= bonds; ++i) {
      if (!V30Line(next, text))
        return false;
      std::size_t pos = 0;
      int id = 0, type = 0, a = 0, b = 0;
      if (!ParseInt(Word(text, pos), id) || !ParseInt(Word(text, pos), type) || !ParseInt(Word(text, pos), a) ||
          !ParseInt(Word(text, pos), b))
        return Fail("the V3000 bond line " + std::to_string(i) + " does not hold index, type and two atoms");
      if (!Bond(atomOf(a), atomOf(b), type))
        return false;
    }
    if (!V30Line(next, text) || text != "END BOND")
      return Fail("the V3000 bond block holds more bonds than its COUNTS line says");
    return true;
  }

  // The block from its counts line: V2000 atom and bond lines in columns
  // (free format in SD records, as their writers vary), then the properties
  // block; or the V3000 block.
  bool MDLBlock(const TLineSource& next, std::string_view countsLine, bool freeFormat, std::string* pending)
  {
    if (IsV3000(countsLine))
      return V3000Block(next, pending);
    int atoms = 0, bonds = 0;
    if (!Counts(countsLine, atoms, bonds))
      return false;
    if (atoms > 999 || bonds > 999)
      return Fail("a V2000 counts line holds at most 999 atoms and bonds");
    SetAtomCount(atoms);
    std::string line;
    for (int a = 1; a <= atoms; ++a) {
      if (!next(line))
        return Fail("the block ends before atom line " + std::to_string(a));
      TAtomText t;
      // Columns where they read; free format (as some SD writers have it) otherwise.
      if (freeFormat && !AtomColumns(line, t)) {
        std::size_t pos = 0;
        if (!ParseReal(Word(line, pos), t.x) || !ParseReal(Word(line, pos), t.y) || !ParseReal(Word(line, pos), t.z))
          return Fail("atom " + std::to_string(a) + ": the coordinates do not read");
        t.symbol = TrimBlanks(std::string_view(line).substr(std::min(pos, line.size()), 3));
        pos += 3;
        if (!ParseOptionalInt(Word(line, pos), t.massDiff) || !ParseOptionalInt(Word(line, pos), t.chargeCode))
          return Fail("atom " + std::to_string(a) + ": the mass difference or charge code does not read");
      } else if (!freeFormat) {
        if (!ParseReal(Columns(line, 1, 10), t.x) || !ParseReal(Columns(line, 11, 20), t.y) ||
            !ParseReal(Columns(line, 21, 30), t.z))
          return Fail("atom " + std::to_string(a) + ": the coordinates do not read");
        if (!ParseOptionalInt(Columns(line, 35, 36), t.massDiff) || !ParseOptionalInt(Columns(line, 37, 39), t.chargeCode))
          return Fail("atom " + std::to_string(a) + ": the mass difference or charge code does not read");
        t.symbol = TrimBlanks(Columns(line, 32, 34));
      }
      if (!Atom(a, t))
        return false;
    }
    for (int i = 1; i <= bonds; ++i) {
      if (!next(line))
        return Fail("the block ends before bond line " + std::to_string(i));
      int a = 0, b = 0, type = 0;
      // Atom numbers past 99 fill their three columns: "  1100  1" is 1-100.
      bool read = ParseInt(Columns(line, 1, 3), a) && ParseInt(Columns(line, 4, 6), b) &&
                  ParseInt(Columns(line, 7, 9), type);
      if (!read && freeFormat) {
        std::size_t pos = 0;
        read = ParseInt(Word(line, pos), a) && ParseInt(Word(line, pos), b) && ParseInt(Word(line, pos), type);
      }
      if (!read)
        return Fail("bond " + std::to_string(i) + ": the atoms and type do not read");
      if (!Bond(a, b, type))
        return false;
    }
    return Properties(next, pending) && Finish();
  }

  // One clear-text record after its keyword: "CONTAB" (n neighbours and
  // their types, three coordinates) or "CTABG" (eight neighbour slots, two
  // coordinates).
  bool ClearTextBody(TTextCursor& in, bool ctabg)
  {
    int lines = 0, atoms = 0;
    if (!in.Int(lines) || !in.Int(atoms))
      return false;
    in.SkipRestOfLine();
    if (lines <= 0 || atoms < 0 || atoms > kMaxAtoms)
      return false;
    const int nameLines = lines - (ctabg ? 1 : 2) * atoms;
    if (nameLines < 0)
      return false;
    std::string line;
    for (int i = 0; i < nameLines; ++i) {
      if (!in.Line(line))
        return false;
      if (!line.empty())
        table.strucName_ += line.substr(1);
    }
    for (int a = 1; a <= atoms; ++a) {
      CTElem e;
      int ignored = 0, z = 0, mass = 0, attrib = 0, charge = 0;
      double xyz[3] = {};
      if ((!ctabg && !in.Int(ignored)) || !in.Int(z) || !in.Int(mass) || !in.Int(attrib) || !in.Int(charge))
        return false;
      for (int k = 0; k < (ctabg ? 2 : 3); ++k)
        if (!in.Real(xyz[k]))
          return false;
      if (z < 1 || z > kMaxElement || mass < 0 || mass > 0xFFFF || attrib < 0 || attrib > 255 || charge < -128 ||
          charge > 127)
        return false;
      int n = 8;
      if (!ctabg && (!in.Int(n) || n < 0 || n > kMaxConn))
        return false;  // more neighbours than a record holds
      int slot = 0;
      std::array<int, 8 + kMaxConn> neighbours{};
      for (int k = 0; k < n; ++k)
        if (!in.Int(neighbours[k]) || neighbours[k] < (ctabg ? 0 : 1) || neighbours[k] > atoms ||
            neighbours[k] == a)
          return false;
      for (int k = 0; k < n; ++k) {
        int type = 0;
        if (!in.Int(type) || (neighbours[k] != 0 && (type < 1 || type > 4)) || (neighbours[k] == 0 && type != 0))
          return false;
        if (neighbours[k] != 0) {
          ++slot;
          e.ConnTo[slot] = static_cast<std::uint16_t>(neighbours[k]);
          e.TypConn[slot] = static_cast<std::uint8_t>(type);
        }
      }
      e.AtNum = static_cast<std::uint8_t>(z);
      e.AtWeight = static_cast<std::uint16_t>(mass);
      e.Attrib = static_cast<std::uint8_t>(attrib);
      e.Charge = static_cast<std::int8_t>(charge);
      for (int k = 0; k < 3; ++k)
        e.Coords[k + 1] = static_cast<float>(xyz[k]);
      if (!table.AddAtom(e))
        return false;
    }
    in.SkipRestOfLine();
    return true;
  }
};

namespace {

// Reads on to "/" and a word of at most 8 characters holding keyword.
bool FindKeyword(TTextCursor& in, std::string_view keyword)
{
  char c = 0;
  for (;;) {
    while (in.GetChar(c) && c != '/') {
    }
    if (c != '/')
      return false;
    std::string token;
    while (token.size() < 8 && in.GetChar(c)) {
      token += c;
      if (c == ' ' || c == '\n')
        break;
    }
    if (token.find(keyword) != std::string::npos)
      return true;
    if (token.empty())
      return false;
    c = 0;
  }
}

// The field name of an SD data header line: ">", then the name in angle
// brackets, with blanks and further fields (a number, "(1)") around it as
// writers put them; empty for any other line. The name is kept as written.
std::string DataFieldName(std::string_view line)
{
  if (line.empty() || line[0] != '>')
    return {};
  const std::size_t open = line.find('<');
  if (open == std::string_view::npos)
    return {};
  const std::size_t close = line.find('>', open + 1);
  if (close == std::string_view::npos)
    return {};
  return std::string(line.substr(open + 1, close - open - 1));
}

}  // namespace

TCTab::TAtomCoords TCTab::NormalisedCoordinates(int n, const TAtomCoords& coords)
{
  // From the coordinates themselves: a fixed start would clip those beyond it.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double lo[4] = {0, kInf, kInf, kInf}, hi[4] = {0, -kInf, -kInf, -kInf};
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) {
      lo[k] = std::min(lo[k], coords[a][k]);
      hi[k] = std::max(hi[k], coords[a][k]);
    }
  const double sx = hi[1] - lo[1] > 1e-6 ? 800 / (hi[1] - lo[1]) : 0;
  const double sy = hi[2] - lo[2] > 1e-6 ? 600 / (hi[2] - lo[2]) : 0;
  double scale = std::max(sx, sy);
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k)
      if ((coords[a][k] - lo[k]) * scale > 32767)
        scale = 32767 / (coords[a][k] - lo[k]);
  TAtomCoords normal(static_cast<std::size_t>(n) + 1);
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k)
      normal[a][k] = static_cast<double>(static_cast<float>(Round((coords[a][k] - lo[k]) * scale)));
  return normal;
}

void TCTab::NormaliseCoordinates(const TAtomCoords& coords)
{
  const TAtomCoords normal = NormalisedCoordinates(nAtoms_, coords);
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= 3; ++k)
      atoms_[a].Coords[k] = static_cast<float>(normal[a][k]);
}

namespace {

// A molfile (three header lines first) or a bare block; the reason of a
// refusal goes to error.
bool ReadMDL(const TLineSource& source, bool withHeader, std::string& error, const std::function<void(TCTab&)>& take)
{
  TCTab parsed(nullptr);
  TCTabReader reader{parsed, {}, {}, 0};
  const TLineSource next = Counted(source, reader.lineNumber);
  std::string name, line;
  bool read = (!withHeader || (next(name) && next(line) && next(line))) && next(line);
  if (!read)
    reader.Fail("the file ends before the counts line");
  else
    read = reader.MDLBlock(next, line, false, nullptr);
  error = reader.error;
  if (!read)
    return false;
  parsed.SetStrucName(withHeader ? name : std::string());
  take(parsed);
  return true;
}

}  // namespace

bool TCTab::ReadFromMDLCTabFile(TextFile& f)
{
  return ReadMDL(LinesOf(f), false, readError_, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLCTabStream(TStream& stream)
{
  return ReadMDL(LinesOf(stream), false, readError_, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLMolFile(TextFile& f)
{
  return ReadMDL(LinesOf(f), true, readError_, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLMolStream(TStream& stream)
{
  return ReadMDL(LinesOf(stream), true, readError_, [this](TCTab& p) { Replace(p); });
}

TCTab::TSDResult TCTab::ReadFromMDLSDFile(TextFile& f, TPropRec& props)
{
  static constexpr std::string_view kItems[kMaxProps] = {
      "MELTP", "BOILP", "DENSI", "REFRX", "LGKOC", "ACCOF", "WAALA", "WAALB", "WSOLU", "DHF0",
      "DFF0",  "LOGKF", "ENTR0", "LOGHY", "DIPOL", "HEATV", "MOLVL", "RETIX", "CRITT", "POLAR"};
  props = TPropRec{};
  if (&f != sdFile_ || f.FileName() != sdFileName_) {
    sdFile_ = &f;
    sdFileName_ = f.FileName();
    sdRecord_ = 0;
  }
  TCTab parsed(nullptr);
  TCTabReader reader{parsed, {}, {}, 0};
  // The record's lines, up to its "$$$$"; blank lines before the end of the
  // file are no record, but a blank line may be a record's name.
  const TLineSource file = LinesOf(f);
  std::vector<std::string> head;
  std::string line;
  while (file(line)) {
    head.push_back(line);
    if (!TrimBlanks(line).empty())
      break;
  }
  if (head.empty() || TrimBlanks(head.back()).empty()) {
    readError_.clear();
    return TSDResult::End;
  }
  ++sdRecord_;
  bool sawEnd = false;
  std::size_t replayed = 0;
  const TLineSource inRecord = [&](std::string& text) {
    if (sawEnd)
      return false;
    if (replayed < head.size())
      text = head[replayed++];
    else if (!file(text))
      return false;
    sawEnd = text == "$$$$";
    return !sawEnd;
  };
  const TLineSource next = Counted(inRecord, reader.lineNumber);
  std::string name, pending;
  bool ok = next(name) && next(line) && next(line) && next(line);
  if (!ok)
    reader.Fail(sawEnd ? "the record ends before its counts line" : "the file ends before the record's counts line");
  else
    ok = reader.MDLBlock(next, line, true, &pending);
  if (!ok && reader.error.empty())
    reader.Fail("the record ends early");

  TPropRec items;
  while (!pending.empty() || next(line)) {
    if (!pending.empty())
      line = std::exchange(pending, std::string());
    const std::string field = DataFieldName(line);
    if (field.empty())
      continue;
    const bool cas = field == "CAS_RN" || field == "CASREGNR";
    const bool known = std::find(std::begin(kItems), std::end(kItems), field) != std::end(kItems);
    if (!cas && !known)
      continue;
    if (!next(line))
      break;
    if (cas) {
      TCASNr number = 0;
      if (ConvertStrToCASNr(line, number))
        parsed.casNr_ = number;
      continue;
    }
    std::size_t pos = 0;
    double value = 0;
    if (!ParseReal(Word(line, pos), value))
      continue;
    for (int k = 1; k <= kMaxProps; ++k)
      if (items.Entries[k].Name.empty()) {
        items.Entries[k].Name = field;
        items.Entries[k].Value = value;
        break;
      }
  }
  while (next(line)) {
  }  // what a failed block left of its record
  readError_ = reader.error;
  if (!ok)
    return TSDResult::Refused;
  parsed.strucName_ = name;
  props = items;
  Replace(parsed);
  return TSDResult::Read;
}

bool TCTab::ReadConnTabBody(TextFile& f)
{
  TTextCursor in(LinesOf(f));
  TCTab parsed(nullptr);
  TCTabReader reader{parsed, {}, {}, 0};
  if (!reader.ClearTextBody(in, false))
    return false;
  Replace(parsed);
  return true;
}

bool TCTab::ReadFromClearTextFile(TextFile& f)
{
  TTextCursor in(LinesOf(f));
  TCTab parsed(nullptr);
  TCTabReader reader{parsed, {}, {}, 0};
  if (!FindKeyword(in, "CONTAB") || !reader.ClearTextBody(in, false))
    return false;
  Replace(parsed);
  return true;
}

bool TCTab::ReadFromClearTextFileCTABG(TextFile& f)
{
  TTextCursor in(LinesOf(f));
  TCTab parsed(nullptr);
  TCTabReader reader{parsed, {}, {}, 0};
  if (!FindKeyword(in, "CTABG") || !reader.ClearTextBody(in, true))
    return false;
  Replace(parsed);
  return true;
}

}  // namespace vrk
