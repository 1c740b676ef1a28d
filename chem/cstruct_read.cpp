// Readers of structure files. Each parses into a table of its own and takes
// it only when the record was whole and sound, so a failed read leaves the
// structure as it was; every count is checked against the table's bounds and
// against what the file actually holds.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "base/streams.h"
#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/textfile.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr int kMaxBonds = kMaxAtoms * kMaxConn / 2;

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

// Element, isotope mass and charge of an atom line; false for an unknown
// symbol or values that do not fit the record.
bool TakeAtom(const TAtomText& text, CTElem& e)
{
  const int z = AtomicNumber(text.symbol);
  if (z == 0)
    return false;
  // A free-format field may hold any int: add in a wider type.
  const std::int64_t mass = std::int64_t{IntAtWeight(z)} + text.massDiff;
  if (mass < 1 || mass > 0xFFFF)
    return false;
  const int charge = text.chargeCode >= 1 && text.chargeCode <= 7 ? 4 - text.chargeCode : text.chargeCode;
  if (charge < -128 || charge > 127)
    return false;
  e.AtNum = static_cast<std::uint8_t>(z);
  e.AtWeight = static_cast<std::uint16_t>(mass);
  e.Charge = static_cast<std::int8_t>(charge);
  return true;
}

}  // namespace

// Access to the table's insides for the readers.
struct TCTabReader {
  TCTab& table;
  std::array<std::array<double, 4>, kMaxAtoms + 1> coords{};

  // A bond from a to b, refused when either atom is not in the table, when it
  // bonds an atom to itself, or when either list is full.
  bool Bond(int a, int b, int type)
  {
    if (a < 1 || a > table.nAtoms_ || b < 1 || b > table.nAtoms_ || a == b || type < 1 || type > 4)
      return false;
    for (int atom : {a, b}) {
      const int other = atom == a ? b : a;
      if (table.CheckConnect(atom, other) == 0 && table.GetNBonds(atom) >= kMaxConn)
        return false;
    }
    table.EnterConn(a, b, type);
    return true;
  }

  bool Counts(std::string_view line, int& atoms, int& bonds)
  {
    return ParseInt(Columns(line, 1, 3), atoms) && ParseInt(Columns(line, 4, 6), bonds) && atoms >= 1 &&
           atoms <= kMaxAtoms && bonds >= 0 && bonds <= kMaxBonds;
  }

  bool Atom(int a, const TAtomText& text)
  {
    coords[a] = {0, text.x, text.y, text.z};
    return TakeAtom(text, table.atoms_[a]);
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
          return false;
    table.NormaliseCoordinates(coords);
    return true;
  }

  // The block from its counts line, read in columns.
  bool MDLBlock(const TLineSource& next)
  {
    std::string line;
    int atoms = 0, bonds = 0;
    if (!next(line) || !Counts(line, atoms, bonds))
      return false;
    table.nAtoms_ = atoms;
    for (int a = 1; a <= atoms; ++a) {
      TAtomText t;
      if (!next(line) || !ParseReal(Columns(line, 1, 10), t.x) || !ParseReal(Columns(line, 11, 20), t.y) ||
          !ParseReal(Columns(line, 21, 30), t.z) || !ParseOptionalInt(Columns(line, 35, 36), t.massDiff) ||
          !ParseOptionalInt(Columns(line, 37, 39), t.chargeCode))
        return false;
      const std::string_view symbolColumns = Columns(line, 32, 34);
      t.symbol = symbolColumns.substr(0, symbolColumns.find_last_not_of(' ') + 1);
      t.symbol.remove_prefix(std::min(t.symbol.find_first_not_of(' '), t.symbol.size()));
      if (!Atom(a, t))
        return false;
    }
    for (int i = 1; i <= bonds; ++i) {
      int a = 0, b = 0, type = 0;
      if (!next(line) || !ParseInt(Columns(line, 1, 3), a) || !ParseInt(Columns(line, 4, 6), b) ||
          !ParseInt(Columns(line, 7, 9), type) || !Bond(a, b, type))
        return false;
    }
    return Finish();
  }

  // The connection table of an SD record after its counts line, read in free
  // format; sawEnd tells when the record's "$$$$" came too early.
  bool SDBlock(const TLineSource& next, int atoms, int bonds, bool& sawEnd)
  {
    table.nAtoms_ = atoms;
    std::string line;
    auto nextLine = [&]() {
      if (!next(line))
        return false;
      sawEnd = line == "$$$$";
      return !sawEnd;
    };
    for (int a = 1; a <= atoms; ++a) {
      if (!nextLine())
        return false;
      TAtomText t;
      std::size_t pos = 0;
      if (!ParseReal(Word(line, pos), t.x) || !ParseReal(Word(line, pos), t.y) || !ParseReal(Word(line, pos), t.z))
        return false;
      t.symbol = TrimBlanks(std::string_view(line).substr(std::min(pos, line.size()), 3));
      pos += 3;
      if (!ParseOptionalInt(Word(line, pos), t.massDiff) || !ParseOptionalInt(Word(line, pos), t.chargeCode) ||
          !Atom(a, t))
        return false;
    }
    for (int i = 1; i <= bonds; ++i) {
      if (!nextLine())
        return false;
      std::size_t pos = 0;
      int a = 0, b = 0, type = 0;
      if (!ParseInt(Word(line, pos), a) || !ParseInt(Word(line, pos), b) || !ParseInt(Word(line, pos), type) ||
          !Bond(a, b, type))
        return false;
    }
    return Finish();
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
          e.ConnTo[slot] = static_cast<std::uint8_t>(neighbours[k]);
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
  double lo[4] = {0, 1e10, 1e10, 1e10}, hi[4] = {0, -1e10, -1e10, -1e10};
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
  TAtomCoords normal{};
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

bool ReadMDL(const TLineSource& next, bool withHeader, const std::function<void(TCTab&)>& take)
{
  TCTab parsed(nullptr);
  std::string name, skipped;
  if (withHeader && !(next(name) && next(skipped) && next(skipped)))
    return false;
  TCTabReader reader{parsed};
  if (!reader.MDLBlock(next))
    return false;
  parsed.SetStrucName(withHeader ? name : std::string());
  take(parsed);
  return true;
}

}  // namespace

bool TCTab::ReadFromMDLCTabFile(TextFile& f)
{
  return ReadMDL(LinesOf(f), false, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLCTabStream(TStream& stream)
{
  return ReadMDL(LinesOf(stream), false, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLMolFile(TextFile& f)
{
  return ReadMDL(LinesOf(f), true, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLMolStream(TStream& stream)
{
  return ReadMDL(LinesOf(stream), true, [this](TCTab& p) { Replace(p); });
}

bool TCTab::ReadFromMDLSDFile(TextFile& f, TPropRec& props)
{
  static constexpr std::string_view kItems[kMaxProps] = {
      "MELTP", "BOILP", "DENSI", "REFRX", "LGKOC", "ACCOF", "WAALA", "WAALB", "WSOLU", "DHF0",
      "DFF0",  "LOGKF", "ENTR0", "LOGHY", "DIPOL", "HEATV", "MOLVL", "RETIX", "CRITT", "POLAR"};
  const TLineSource next = LinesOf(f);
  std::string name, line;
  if (!next(name))
    return false;
  bool sawEnd = name == "$$$$";
  bool ok = !sawEnd;
  TCTab parsed(nullptr);
  TCTabReader reader{parsed};
  for (int i = 0; ok && i < 3; ++i) {
    ok = next(line) && line != "$$$$";
    sawEnd = ok ? false : line == "$$$$";
  }
  int atoms = 0, bonds = 0;
  ok = ok && reader.Counts(line, atoms, bonds) && reader.SDBlock(next, atoms, bonds, sawEnd);

  TPropRec items;
  bool more = !sawEnd;
  while (more && next(line)) {
    if (line == "$$$$")
      break;
    const std::string field = DataFieldName(line);
    if (field.empty())
      continue;
    const bool cas = field == "CAS_RN" || field == "CASREGNR";
    const bool known = std::find(std::begin(kItems), std::end(kItems), field) != std::end(kItems);
    if (!cas && !known)
      continue;
    if (!next(line) || line == "$$$$")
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
  if (!ok)
    return false;
  parsed.strucName_ = name;
  props = items;
  Replace(parsed);
  return true;
}

bool TCTab::ReadConnTabBody(TextFile& f)
{
  TTextCursor in(LinesOf(f));
  TCTab parsed(nullptr);
  TCTabReader reader{parsed};
  if (!reader.ClearTextBody(in, false))
    return false;
  Replace(parsed);
  return true;
}

bool TCTab::ReadFromClearTextFile(TextFile& f)
{
  TTextCursor in(LinesOf(f));
  TCTab parsed(nullptr);
  TCTabReader reader{parsed};
  if (!FindKeyword(in, "CONTAB") || !reader.ClearTextBody(in, false))
    return false;
  Replace(parsed);
  return true;
}

bool TCTab::ReadFromClearTextFileCTABG(TextFile& f)
{
  TTextCursor in(LinesOf(f));
  TCTab parsed(nullptr);
  TCTabReader reader{parsed};
  if (!FindKeyword(in, "CTABG") || !reader.ClearTextBody(in, true))
    return false;
  Replace(parsed);
  return true;
}

}  // namespace vrk
