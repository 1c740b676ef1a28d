// Writers of structure files, each read back by the matching reader.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

namespace {

std::string Fixed(double v, int decimals)
{
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

std::string PadLeft(std::string s, std::size_t width)
{
  if (s.size() < width)
    s.insert(0, width - s.size(), ' ');
  return s;
}

std::string PadRight(std::string s, std::size_t width)
{
  if (s.size() < width)
    s.append(width - s.size(), ' ');
  return s;
}

std::string Int3(int v) { return PadLeft(std::to_string(v), 3); }

// The code of the atom line's charge columns that the block readers turn back
// into this charge: 1..7 for +3..-3, and any other code stands for itself.
// Charges 4..7 have none; they are written 0 and the "M  CHG" line holds them.
int ChargeCode(int charge)
{
  if (charge >= -3 && charge <= 3)
    return charge == 0 ? 0 : 4 - charge;
  if (charge >= 4 && charge <= 7)
    return 0;
  return charge;
}

// A hydrogen isotope its file named "D" or "T" is written so, its mass in the symbol.
bool SymbolNamesMass(const CTElem& e)
{
  return e.AtNum == 1 && (e.IsoFlag & kIsoSymbol) != 0 && (e.AtWeight == 2 || e.AtWeight == 3);
}

// An isotope mass of 0 is one never given: the element's nominal mass.
bool Labelled(const CTElem& e)
{
  return !SymbolNamesMass(e) && e.AtWeight != 0 &&
         ((e.IsoFlag & kIsoLabelled) != 0 || e.AtWeight != IntAtWeight(e.AtNum));
}

// A difference the atom line's two columns do not hold is left to "M  ISO".
int MassDifference(const CTElem& e)
{
  const int diff = e.AtWeight == 0 || !Labelled(e) ? 0 : e.AtWeight - IntAtWeight(e.AtNum);
  return diff >= -9 && diff <= 99 ? diff : 0;
}

std::string Shortest(float v)
{
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

constexpr int kCoordColumns = 10;

bool FitsCoordColumns(float v) { return std::isfinite(v) && Fixed(v, 4).size() <= kCoordColumns; }

// A header line as every reader reads it back: line breaks would end it
// early, and the stream reader drops other control bytes that the file
// reader keeps.
std::string OneLine(std::string s)
{
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  return s;
}

// Query atoms (atomic number 0) are written as the format's "any atom".
std::string ElementSymbol(int z) { return z == 0 ? "*" : CElemSymb(z); }

std::string Symbol(const CTElem& e)
{
  if (SymbolNamesMass(e))
    return e.AtWeight == 2 ? "D" : "T";
  return ElementSymbol(e.AtNum);
}

void WriteLines(TextFile& f, const std::string& text)
{
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    f.WriteLn(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
}

void WriteText(TStream& stream, const std::string& text) { stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size())); }

std::string MolHeader(const std::string& name, std::string& s1, const std::string& s2, int n, const std::string& s3)
{
  std::string second = s1;
  if (!s2.empty())
    second += (second.empty() ? "" : " ") + s2;
  second += (second.empty() ? "" : " ") + std::to_string(n);
  second = OneLine(second);
  if (second.size() > 80) {
    // 80 columns, without cutting a character of several bytes in two.
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(second[cut]) & 0xC0) == 0x80)
      --cut;
    second.resize(cut);
  }
  s1 = second;
  return OneLine(name) + "\n" + second + "\n" + OneLine(s3) + "\n";
}

int BondCount(const TCTab& t)
{
  int bonds = 0;
  for (int a = 1; a <= t.NAtoms(); ++a)
    for (int k = 1; k <= kMaxConn; ++k)
      bonds += t.GetConnTo(a, k) > a;
  return bonds;
}

// Past V2000's three-digit counts the block is written as V3000.
bool NeedsV3000(const TCTab& t) { return t.NAtoms() > 999 || BondCount(t) > 999; }

// What a molfile atom or charge line cannot hold, as the text of the error
// raised in place of writing; empty when every value fits its columns.
std::string MolfileProblem(const TCTab& t)
{
  if (NeedsV3000(t))
    return {};  // free-format lines hold every value the table holds
  static constexpr const char* kAxis[] = {"", "x", "y", "z"};
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const CTElem e = t.GetAtomEntries(a);
    const std::string atom = "Component \"" + t.Name() + "\": atom " + std::to_string(a) + ": ";
    for (int k = 1; k <= 3; ++k)
      if (!FitsCoordColumns(e.Coords[k]))
        return atom + "the " + kAxis[k] + " coordinate " + Shortest(e.Coords[k]) +
               " does not fit the 10 columns of a molfile atom line";
    if (e.AtWeight > 999)
      return atom + "the isotope mass " + std::to_string(e.AtWeight) + " does not fit the 3 columns of an \"M  ISO\" line";
    if (e.Charge < -99)
      return atom + "the charge " + std::to_string(e.Charge) + " does not fit the 3 columns of a molfile charge field";
  }
  return {};
}

template <class TError>
void RequireMolfileValues(const TCTab& t)
{
  if (std::string problem = MolfileProblem(t); !problem.empty())
    throw TError(std::move(problem));
}

}  // namespace

// The block readers scale what they read so that x spans 800 or y 600,
// unless a coordinate would pass 32767. When that limit set the scale and an
// axis came out flat, the coordinates read would be scaled once more: a
// spread of 0.0001 on the flat axis, which rounds away, keeps them as they are.
std::vector<std::array<std::string, 4>> TCTab::CoordinateTexts() const
{
  std::vector<std::array<std::string, 4>> texts(static_cast<std::size_t>(nAtoms_) + 1);
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= 3; ++k)
      texts[a][k] = Fixed(atoms_[a].Coords[k], 4);
  const auto readsBack = [this](const std::vector<std::array<std::string, 4>>& t) {
    TAtomCoords read(static_cast<std::size_t>(nAtoms_) + 1);
    for (int a = 1; a <= nAtoms_; ++a)
      for (int k = 1; k <= 3; ++k)
        std::from_chars(t[a][k].data(), t[a][k].data() + t[a][k].size(), read[a][k]);
    const TAtomCoords normal = NormalisedCoordinates(nAtoms_, read);
    for (int a = 1; a <= nAtoms_; ++a)
      for (int k = 1; k <= 3; ++k)
        if (normal[a][k] != atoms_[a].Coords[k])
          return false;
    return true;
  };
  if (nAtoms_ < 2 || readsBack(texts))
    return texts;
  for (int k = 1; k <= 2; ++k) {
    bool flat = true;
    for (int a = 2; a <= nAtoms_; ++a)
      flat = flat && atoms_[a].Coords[k] == atoms_[1].Coords[k];
    if (!flat)
      continue;
    auto spread = texts;
    spread[1][k] = Fixed(static_cast<double>(atoms_[1].Coords[k]) + 0.0001, 4);
    if (spread[1][k].size() <= kCoordColumns && readsBack(spread))
      return spread;
  }
  return texts;
}

// Counts line, atom lines with the charge codes the readers take, each bond
// once, the properties block, "M  END"; V3000 past 999 atoms or bonds.
std::string TCTab::MDLBlock() const
{
  if (NeedsV3000(*this))
    return V3000Block();
  const int bonds = BondCount(*this);
  const auto coords = CoordinateTexts();
  std::string text = Int3(nAtoms_) + Int3(bonds) + "  0  0  0  0  0  0  0  0999 V2000\n";
  for (int a = 1; a <= nAtoms_; ++a) {
    const CTElem& e = atoms_[a];
    const int code = ChargeCode(e.Charge);
    const int massDiff = MassDifference(e);
    for (int k = 1; k <= 3; ++k)
      text += PadLeft(coords[a][k], 10);
    text += " " + PadRight(Symbol(e), 3) + PadLeft(std::to_string(massDiff), 2) + Int3(code) +
            "  0  0  0  0  0  0  0  0  0  0\n";
  }
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= kMaxConn; ++k) {
      const int b = atoms_[a].ConnTo[k];
      if (b > a && b <= nAtoms_)
        text += Int3(a) + Int3(b) + Int3(atoms_[a].TypConn[k]) + "  0\n";
    }
  // Readers take no charge or radical from the atom lines once an "M  CHG"
  // or "M  RAD" line is there, and no mass difference once an "M  ISO" line
  // is: each line, once needed, lists every atom of its kind, eight to a line.
  std::vector<std::pair<int, int>> charged, radicals, isotopes;
  bool beyondCodes = false;
  for (int a = 1; a <= nAtoms_; ++a) {
    const CTElem& e = atoms_[a];
    if (e.Charge != 0)
      charged.push_back({a, e.Charge});
    if (e.Radical != 0)
      radicals.push_back({a, e.Radical});
    if (Labelled(e))
      isotopes.push_back({a, e.AtWeight});
    beyondCodes = beyondCodes || e.Charge < -3 || e.Charge > 3;
  }
  const auto lines = [&text](const char* head, const std::vector<std::pair<int, int>>& list) {
    for (std::size_t i = 0; i < list.size(); i += 8) {
      const std::size_t n = std::min<std::size_t>(8, list.size() - i);
      text += head + Int3(static_cast<int>(n));
      for (std::size_t j = i; j < i + n; ++j)
        text += " " + Int3(list[j].first) + " " + Int3(list[j].second);
      text += "\n";
    }
  };
  if (beyondCodes || !radicals.empty())
    lines("M  CHG", charged);
  lines("M  RAD", radicals);
  lines("M  ISO", isotopes);
  return text + "M  END\n";
}

std::string TCTab::V3000Block() const
{
  const auto coords = CoordinateTexts();
  std::string text = "  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n";
  text += "M  V30 COUNTS " + std::to_string(nAtoms_) + " " + std::to_string(BondCount(*this)) + " 0 0 0\n";
  text += "M  V30 BEGIN ATOM\n";
  for (int a = 1; a <= nAtoms_; ++a) {
    const CTElem& e = atoms_[a];
    text += "M  V30 " + std::to_string(a) + " " + Symbol(e) + " " + coords[a][1] + " " + coords[a][2] + " " +
            coords[a][3] + " 0";
    if (e.Charge != 0)
      text += " CHG=" + std::to_string(e.Charge);
    if (e.Radical != 0)
      text += " RAD=" + std::to_string(e.Radical);
    if (Labelled(e))
      text += " MASS=" + std::to_string(e.AtWeight);
    text += "\n";
  }
  text += "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
  int n = 0;
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= kMaxConn; ++k)
      if (const int b = atoms_[a].ConnTo[k]; b > a && b <= nAtoms_)
        text += "M  V30 " + std::to_string(++n) + " " + std::to_string(atoms_[a].TypConn[k]) + " " +
                std::to_string(a) + " " + std::to_string(b) + "\n";
  return text + "M  V30 END BOND\nM  V30 END CTAB\nM  END\n";
}

// A value the columns cannot hold raises before anything is written: a text
// file rewritten for the table is then dropped, the previous file kept.
void TCTab::WriteToMDLCTabFile(TextFile& f) const
{
  RequireMolfileValues<EInOutError>(*this);
  WriteLines(f, MDLBlock());
}

void TCTab::WriteToMDLCTabStream(TStream& stream) const
{
  RequireMolfileValues<EWriteError>(*this);
  WriteText(stream, MDLBlock());
}

void TCTab::WriteToMDLMolFile(TextFile& f, std::string& s1, const std::string& s2, int n, const std::string& s3) const
{
  RequireMolfileValues<EInOutError>(*this);
  const std::string block = MDLBlock();
  WriteLines(f, MolHeader(strucName_, s1, s2, n, s3) + block);
}

void TCTab::WriteToMDLMolStream(TStream& stream, std::string& s1, const std::string& s2, int n,
                                const std::string& s3) const
{
  RequireMolfileValues<EWriteError>(*this);
  const std::string block = MDLBlock();
  WriteText(stream, MolHeader(strucName_, s1, s2, n, s3) + block);
}

void TCTab::WriteToClearTextFile(TextFile& f) const
{
  // The reader takes finite numbers only.
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= 3; ++k)
      if (!std::isfinite(atoms_[a].Coords[k]))
        throw EInOutError("Component \"" + Name() + "\": atom " + std::to_string(a) + ": the coordinate " +
                          Shortest(atoms_[a].Coords[k]) + " is no number that a clear-text record can hold");
  const std::string name = OneLine(strucName_);
  // The reader takes a record of at least one line: an empty table keeps its (empty) name line.
  const int nameLines = name.empty() && nAtoms_ > 0 ? 0 : 1;
  std::string text = "/CONTAB \n" + std::to_string(nameLines + 2 * nAtoms_) + " " + std::to_string(nAtoms_) + "\n";
  if (nameLines)
    text += " " + name + "\n";
  for (int a = 1; a <= nAtoms_; ++a) {
    const CTElem& e = atoms_[a];
    text += std::to_string(a) + " " + std::to_string(e.AtNum) + " " + std::to_string(e.AtWeight) + " " +
            std::to_string(e.Attrib) + " " + std::to_string(e.Charge);
    for (int k = 1; k <= 3; ++k) {
      char buf[64];
      const auto res = std::to_chars(buf, buf + sizeof buf, e.Coords[k]);  // shortest text that reads back exactly
      text += " " + std::string(buf, res.ptr);
    }
    std::string neighbours, types;
    int n = 0;
    for (int k = 1; k <= kMaxConn; ++k)
      if (e.ConnTo[k] != 0) {
        ++n;
        neighbours += " " + std::to_string(e.ConnTo[k]);
        types += " " + std::to_string(e.TypConn[k]);
      }
    text += "\n" + std::to_string(n) + neighbours + types + "\n";
  }
  WriteLines(f, text);
}

void TCTab::WriteToMolConnXFile(int n, TextFile& f) const
{
  std::string text = std::to_string(n) + " " + std::to_string(nAtoms_) + "\n";
  for (int a = 1; a <= nAtoms_; ++a) {
    text += std::to_string(a) + " " + ElementSymbol(atoms_[a].AtNum) + " " + std::to_string(GetNBonds(a));
    for (int k = 1; k <= kMaxConn; ++k)
      if (atoms_[a].ConnTo[k] != 0)
        text += " " + std::to_string(atoms_[a].ConnTo[k]);
    text += "\n";
  }
  WriteLines(f, text);
}

}  // namespace vrk
