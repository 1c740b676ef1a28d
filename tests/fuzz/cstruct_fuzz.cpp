// Structure files (TCTab): the molfile and connection-table block readers
// (V2000 with its properties block, and V3000), from a file and from a
// stream, SD records with their data items, and the "CONTAB" and "CTABG"
// clear-text records. Every input goes to every reader.
#include "fuzz.h"

#include "chem/cstruct.h"
#include "platform/textfile.h"

#include <functional>

namespace {

using vrk::TCTab;
using vrk::TextFile;

// Records in a row: a reader that returns true has consumed its record, so
// the number of records is bounded by the lines of the input.
void ReadAll(const std::string& name, std::size_t size, const std::function<bool(TCTab&, TextFile&)>& read)
{
  TextFile f(name);
  f.Reset();
  TCTab t(nullptr);
  for (std::size_t i = 0; i <= size && read(t, f); ++i) {
  }
}

std::string MolText(const TCTab& t)
{
  vrk::TMemoryStream out;
  std::string header = "fuzz";
  t.WriteToMDLMolStream(out, header, "", 1, "");
  return {static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

// The same atoms and bonds; a neighbour list may come back in another order,
// a control byte of the name as a blank.
bool SameTable(const TCTab& p, const TCTab& q, int ignored)
{
  if ((p.CompareWith(q) & ~(2 | 4096 | 8192 | ignored)) != 0)
    return false;
  std::string name = p.StrucName();
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = ' ';
  if (name != q.StrucName())
    return false;
  for (int a = 1; a <= p.NAtoms(); ++a) {
    if (p.GetNBonds(a) != q.GetNBonds(a))
      return false;
    for (int k = 1; k <= vrk::kMaxConn; ++k)
      if (const int b = p.GetConnTo(a, k); b != 0 && q.CheckConnect(a, b) != p.GetTypConn(a, k))
        return false;
  }
  return true;
}

// What a reader took, written and read again, is the same table (but for
// the ignored bits of CompareWith) and writes the same text.
void RequireMolRoundTrip(const TCTab& t, int ignored = 0)
{
  const std::string first = MolText(t);
  vrk::TMemoryStream in;
  in.WriteBuffer(first.data(), static_cast<std::int64_t>(first.size()));
  in.SetPosition(0);
  TCTab back(nullptr);
  vrk::fuzz::Require(back.ReadFromMDLMolStream(in));
  vrk::fuzz::Require(SameTable(t, back, ignored));
  vrk::fuzz::Require(MolText(back) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string name = vrk::fuzz::ScratchFile(data, size, ".mol");
  {
    vrk::TMemoryStream stream;
    vrk::fuzz::MemoryStreamOf(stream, data, size);
    TCTab t(nullptr);
    if (t.ReadFromMDLMolStream(stream))
      RequireMolRoundTrip(t);
    vrk::fuzz::MemoryStreamOf(stream, data, size);
    t.ReadFromMDLCTabStream(stream);
  }
  // The file reader keeps bytes the stream reader may not: what it took
  // must still write and read back the same.
  ReadAll(name, size, [](TCTab& t, TextFile& f) {
    const bool read = t.ReadFromMDLMolFile(f);
    if (read)
      RequireMolRoundTrip(t);
    return read;
  });
  ReadAll(name, size, [](TCTab& t, TextFile& f) { return t.ReadFromMDLCTabFile(f); });
  ReadAll(name, size, [](TCTab& t, TextFile& f) { return t.ReadFromClearTextFile(f); });
  ReadAll(name, size, [](TCTab& t, TextFile& f) { return t.ReadFromClearTextFileCTABG(f); });
  ReadAll(name, size, [](TCTab& t, TextFile& f) { return t.ReadConnTabBody(f); });
  {
    // A bad SD record is skipped; the reader moves on until the file ends.
    TextFile f(name);
    f.Reset();
    TCTab t(nullptr);
    for (std::size_t i = 0; i <= size && !f.Eof(); ++i) {
      vrk::TPropRec props;
      const TCTab::TSDResult result = t.ReadFromMDLSDFile(f, props);
      if (result == TCTab::TSDResult::End)
        break;
      if (result == TCTab::TSDResult::Read)
        RequireMolRoundTrip(t, 8);  // a molfile holds no CAS number
    }
  }
  return 0;
}

namespace {

TCTab& Ethanol(TCTab& t)
{
  t.Clear();
  t.SetStrucName("ethanol");
  vrk::CTElem c;
  c.AtNum = 6;
  t.AddAtom(c);
  t.AddAtom(c);
  vrk::CTElem o;
  o.AtNum = 8;
  t.AddAtom(o);
  t.MakeConnection(1, 2, 1);
  t.MakeConnection(2, 3, 1);
  t.SetCoords(2, 1, 1.5f);
  t.SetCoords(3, 1, 2.0f);
  t.SetCoords(3, 2, 1.0f);
  t.SetCharge(3, -1);
  t.SetCASNr("64-17-5");
  return t;
}

std::string Written(const std::function<void(TextFile&)>& write)
{
  const std::string name = vrk::fuzz::ScratchName(".txt");
  {
    TextFile f(name);
    f.Rewrite();
    write(f);
    f.Close();
  }
  const auto bytes = vrk::fuzz::FileBytes(name);
  std::remove(name.c_str());
  return {bytes.begin(), bytes.end()};
}

}  // namespace

void VrkFuzzWriteSeeds(const std::string& dir)
{
  TCTab t(nullptr);
  Ethanol(t);
  std::string s1 = "fuzz";
  vrk::fuzz::WriteSeed(dir, "ethanol.mol", Written([&](TextFile& f) { t.WriteToMDLMolFile(f, s1, "seed", 1, ""); }));
  vrk::fuzz::WriteSeed(dir, "ethanol-block.ctab", Written([&](TextFile& f) { t.WriteToMDLCTabFile(f); }));
  vrk::fuzz::WriteSeed(dir, "ethanol-contab.txt", Written([&](TextFile& f) { t.WriteToClearTextFile(f); }));
  // An SD record: the molfile, its data items and the record end.
  vrk::fuzz::WriteSeed(dir, "ethanol.sdf",
                       Written([&](TextFile& f) { t.WriteToMDLMolFile(f, s1, "seed", 1, ""); }) +
                           "> <MELTP>\n-114.1\n\n> <CASREGNR>\n64-17-5\n\n$$$$\n");
  // Charge, isotope and radical lines of the properties block.
  TCTab ions(nullptr);
  Ethanol(ions);
  ions.SetCharge(1, 5);
  ions.SetAtWeight(2, 13);
  ions.SetRadical(3, 2);
  vrk::fuzz::WriteSeed(dir, "ions-properties.mol",
                       Written([&](TextFile& f) { ions.WriteToMDLMolFile(f, s1, "seed", 1, ""); }));
  // Hydrogen isotopes named "D" and "T", and a label of carbon's nominal mass.
  TCTab isotopes(nullptr);
  Ethanol(isotopes);
  isotopes.SetAtWeight(1, 12);
  isotopes.SetIsoFlag(1, vrk::kIsoLabelled);
  vrk::CTElem h;
  h.AtNum = 1;
  h.AtWeight = 2;
  h.IsoFlag = vrk::kIsoSymbol;
  isotopes.AddAtom(h);
  h.AtWeight = 3;
  isotopes.AddAtom(h);
  isotopes.MakeConnection(1, 4, 1);
  isotopes.MakeConnection(1, 5, 1);
  vrk::fuzz::WriteSeed(dir, "hydrogen-isotopes.mol",
                       Written([&](TextFile& f) { isotopes.WriteToMDLMolFile(f, s1, "seed", 1, ""); }));
  // The writers write V3000 past 999 atoms only: a small block as other tools write it.
  vrk::fuzz::WriteSeed(dir, "salt-v3000.mol",
                       "salt\n  seed\n\n  0  0  0     0  0            999 V3000\n"
                       "M  V30 BEGIN CTAB\nM  V30 COUNTS 4 2 0 0 0\nM  V30 BEGIN ATOM\n"
                       "M  V30 1 C 0 0 0 0\nM  V30 2 O 1.2 0.5 0 0 CHG=-1\n"
                       "M  V30 3 O -1.2 0.5 0 0 MASS=18 -\nM  V30 RAD=2\nM  V30 4 Na 3 0 0 0 CHG=1\n"
                       "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 2 3 1\nM  V30 END BOND\n"
                       "M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STEABS ATOMS=(1 1)\nM  V30 END COLLECTION\n"
                       "M  V30 END CTAB\nM  END\n$$$$\n");
  // The CTABG reader has no writer in the suite: the record as it is documented.
  vrk::fuzz::WriteSeed(dir, "ethanol-ctabg.txt",
                       "x /CTABG 4 3\n ethanol\n"
                       "6 12 0 0 0.0 0.0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
                       "6 12 0 0 1.5 0.0 1 3 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n"
                       "8 16 0 -1 2.0 1.0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n");
}
