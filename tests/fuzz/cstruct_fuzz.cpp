// Structure files (TCTab): the molfile and connection-table block readers,
// from a file and from a stream, SD records with their data items, and the
// "CONTAB" and "CTABG" clear-text records. Every input goes to every reader.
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

// The same atoms and bonds; a neighbour list may come back in another order.
bool SameTable(const TCTab& p, const TCTab& q)
{
  if ((p.CompareWith(q) & ~(4096 | 8192)) != 0)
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

// What a reader took, written and read again, is the same table and writes
// the same text.
void RequireMolRoundTrip(const TCTab& t)
{
  const std::string first = MolText(t);
  vrk::TMemoryStream in;
  in.WriteBuffer(first.data(), static_cast<std::int64_t>(first.size()));
  in.SetPosition(0);
  TCTab back(nullptr);
  vrk::fuzz::Require(back.ReadFromMDLMolStream(in));
  vrk::fuzz::Require(SameTable(t, back));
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
  ReadAll(name, size, [](TCTab& t, TextFile& f) { return t.ReadFromMDLMolFile(f); });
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
        RequireMolRoundTrip(t);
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
  // The CTABG reader has no writer in the suite: the record as it is documented.
  vrk::fuzz::WriteSeed(dir, "ethanol-ctabg.txt",
                       "x /CTABG 4 3\n ethanol\n"
                       "6 12 0 0 0.0 0.0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
                       "6 12 0 0 1.5 0.0 1 3 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n"
                       "8 16 0 -1 2.0 1.0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n");
}
