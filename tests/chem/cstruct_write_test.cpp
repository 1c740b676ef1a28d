/*
 * Checks the MDL molfile, CTab block and clear-text writers of TCTab. Each case builds a one-atom
 * table with a chosen mass, charge and coordinates, writes it to a memory stream, and compares the
 * atom line and the line after it with fixed text. The output is then read back to confirm that
 * the mass and charge survive. Values that do not fit must raise EWriteError naming the component,
 * the atom and the value, with nothing written. A second test expects a failed write into a file
 * to leave the file's earlier content in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "chem_fixtures.h"
#include "platform/classes.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

using namespace vrk;
using namespace chemtest;

namespace {

// std::getline splits on '\n' only, so a final line without a newline is still returned, and an
// empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string FileContent(const std::string& path)
{
  // Binary mode keeps "\r\n" as two bytes, so the file can be compared byte for byte with the
  // previous content. A missing file reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies Size() bytes from the start of the buffer, whatever the stream's current position.
std::string StreamText(TMemoryStream& s) { return {static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size())}; }

bool ReadMolFromText(TCTab& t, const std::string& text)
{
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  // Rewinds, so the reader starts at the first byte rather than where the write stopped.
  stream.SetPosition(0);
  return t.ReadFromMDLMolStream(stream);
}

// NaN and the infinities stand for coordinates that no fixed-width column can hold.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct TAtomCase {
  const char* what;
  int atNum;
  int weight;  // 0: none given
  int charge;
  float x, y, z;
  // The atom line written, or empty when the write fails.
  const char* atomLine;
  // The charge line written, or the text the error holds.
  const char* chargeLineOrError;
};

// Every value either goes into its columns as the readers take it, or the
// write fails naming the value, with nothing written.
TEST(StructureWriters, ValuesTheColumnsHoldOrAClearError)
{
  // The coordinate field is 10 characters with four decimals: "99999.5000" and "-9999.5000" fill
  // it, while -10000 needs "-10000.0000", 11 characters. The atom line's mass difference is
  // counted from the element's mass. For carbon, 13 gives 1, 3 gives -9 and 111 gives 99. Masses 2
  // and 112 (differences -10 and 100) leave 0 there, and only "M  ISO" holds them. Charge +3 is
  // coded 1 and -3 is coded 7.
  const TAtomCase cases[] = {
      {"plain carbon", 6, 12, 0, 1.5f, -2.25f, 0, "    1.5000   -2.2500    0.0000 C   0  0", ""},
      {"x wide positive", 6, 12, 0, 99999.5f, 0, 0, "99999.5000    0.0000    0.0000 C   0  0", ""},
      {"x wide negative", 6, 12, 0, -9999.5f, 0, 0, "-9999.5000    0.0000    0.0000 C   0  0", ""},
      {"x too negative", 6, 12, 0, -10000, 0, 0, "", "the x coordinate -10000 does not fit"},
      {"y too large", 6, 12, 0, 0, 100000, 0, "", "the y coordinate 1e+05 does not fit"},
      {"y huge", 6, 12, 0, 0, 1e30f, 0, "", "the y coordinate 1e+30 does not fit"},
      {"z not a number", 6, 12, 0, 0, 0, kNaN, "", "the z coordinate nan does not fit"},
      {"x infinite", 6, 12, 0, -kInf, 0, 0, "", "the x coordinate -inf does not fit"},
      // Other tools take an isotope from "M  ISO" only (their atom-line
      // difference counts from another mass): both are written.
      {"isotope 13C", 6, 13, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 C   1  0", "M  ISO  1   1  13"},
      {"mass difference -9", 6, 3, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 C  -9  0", "M  ISO  1   1   3"},
      {"mass difference 99", 6, 111, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 C  99  0", "M  ISO  1   1 111"},
      {"no mass given, carbon", 6, 0, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 C   0  0", ""},
      // Written -1 before, which reads as a mass of 0 that the reader refuses.
      {"no mass given, hydrogen", 1, 0, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 H   0  0", ""},
      // Beyond the atom line's two columns the "M  ISO" line alone holds the mass.
      {"mass difference -10", 6, 2, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 C   0  0", "M  ISO  1   1   2"},
      {"mass difference 100", 6, 112, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 C   0  0", "M  ISO  1   1 112"},
      {"uranium 100", 92, 100, 0, 0, 0, 0, "    0.0000    0.0000    0.0000 U   0  0", "M  ISO  1   1 100"},
      {"mass 1000", 6, 1000, 0, 0, 0, 0, "", "the isotope mass 1000 does not fit the 3 columns"},
      {"charge +3", 7, 14, 3, 0, 0, 0, "    0.0000    0.0000    0.0000 N   0  1", ""},
      {"charge -3", 7, 14, -3, 0, 0, 0, "    0.0000    0.0000    0.0000 N   0  7", ""},
      // No code stands for 4..7: the charge line holds it.
      {"charge +5", 7, 14, 5, 0, 0, 0, "    0.0000    0.0000    0.0000 N   0  0", "M  CHG  1   1   5"},
      {"charge +8", 7, 14, 8, 0, 0, 0, "    0.0000    0.0000    0.0000 N   0  8", "M  CHG  1   1   8"},
      {"charge 127", 7, 14, 127, 0, 0, 0, "    0.0000    0.0000    0.0000 N   0127", "M  CHG  1   1 127"},
      {"charge -99", 7, 14, -99, 0, 0, 0, "    0.0000    0.0000    0.0000 N   0-99", "M  CHG  1   1 -99"},
      {"charge -100", 7, 14, -100, 0, 0, 0, "", "the charge -100 does not fit the 3 columns"},
      {"charge -128", 7, 14, -128, 0, 0, 0, "", "the charge -128 does not fit"},
  };
  // Each case gets a fresh table named "ion", the component name that every error message must
  // begin with.
  for (const TAtomCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCTab t(nullptr);
    t.SetName("ion");
    CTElem e;
    // -128 and 127 are the ends of std::int8_t and 1000 fits std::uint16_t, so these cases reach
    // the writer unchanged.
    e.AtNum = static_cast<std::uint8_t>(c.atNum);
    e.AtWeight = static_cast<std::uint16_t>(c.weight);
    e.Charge = static_cast<std::int8_t>(c.charge);
    e.Coords = {0, c.x, c.y, c.z};
    ASSERT_TRUE(t.AddAtom(e));

    TMemoryStream out;
    // On success the writer extends s1 to "vrk more 2", and on failure it must leave s1 as it was.
    std::string s1 = "vrk";
    // An empty atom line marks a case whose write must fail.
    if (*c.atomLine == '\0') {
      try {
        t.WriteToMDLMolStream(out, s1, "more", 2, "");
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "written: " << StreamText(out);
      } catch (const EWriteError& error) {
        // rfind with position 0 succeeds only at index 0, so this checks that the message starts
        // with the prefix.
        EXPECT_EQ(error.Message().rfind("Component \"ion\": atom 1: the ", 0), 0u) << error.Message();
        EXPECT_NE(error.Message().find(c.chargeLineOrError), std::string::npos) << error.Message();
      }
      EXPECT_EQ(out.Size(), 0);
      EXPECT_EQ(s1, "vrk");
      // The CTab block writer must refuse the same atom, again without writing anything.
      TMemoryStream block;
      EXPECT_THROW(t.WriteToMDLCTabStream(block), EWriteError);
      EXPECT_EQ(block.Size(), 0);
      continue;
    }
    t.WriteToMDLMolStream(out, s1, "more", 2, "");
    EXPECT_EQ(s1, "vrk more 2");
    const std::string written = StreamText(out);
    const auto lines = SplitLines(written);
    // Without at least six lines, lines[4] and lines[5] do not exist, so the case is reported and
    // skipped rather than indexing past the end.
    if (lines.size() < 6) {
      ADD_FAILURE() << written;
      continue;
    }
    // After the three header lines and the counts line, index 4 is the atom line. Its ten trailing
    // zero fields are the same in every case.
    EXPECT_EQ(lines[4], std::string(c.atomLine) + "  0  0  0  0  0  0  0  0  0  0");
    // With no "M  ISO" or "M  CHG" line, "M  END" follows the single atom directly.
    EXPECT_EQ(lines[5], *c.chargeLineOrError ? c.chargeLineOrError : "M  END");

    TCTab back(nullptr);
    if (!ReadMolFromText(back, written)) {
      ADD_FAILURE() << "not read back: " << written;
      continue;
    }
    // A weight of 0 means none was given, so the reader is expected to supply the element's
    // default mass.
    EXPECT_EQ(back.GetAtWeight(1), c.weight != 0 ? c.weight : IntAtWeight(c.atNum));
    EXPECT_EQ(back.GetCharge(1), c.charge);
  }
}

// Atom 2 gets a coordinate of -12345.5, which needs 11 characters where 10 are available. The
// clear-text copy gets a NaN coordinate instead.
TEST(StructureWriters, AFailedWriteLeavesThePreviousFile)
{
  TCTab t(nullptr);
  CTElem e;
  e.AtNum = 6;
  t.AddAtom(e);
  t.AddAtom(e);
  t.MakeConnection(1, 2, 1);
  t.SetCoords(2, 1, -12345.5f);
  TCTab clear(nullptr);
  clear.CopyFrom(t);
  clear.SetCoords(2, 2, kNaN);

  // The "\r\n" is part of the content that must survive byte for byte.
  const std::string previous = "previous record\r\n";
  const struct {
    const char* what;
    bool append;
    std::function<void(TextFile&)> write;
  } cases[] = {
      {"molfile", false, [&](TextFile& f) { std::string s1; t.WriteToMDLMolFile(f, s1, "", 1, ""); }},
      {"molfile appended", true, [&](TextFile& f) { std::string s1; t.WriteToMDLMolFile(f, s1, "", 1, ""); }},
      {"block", false, [&](TextFile& f) { t.WriteToMDLCTabFile(f); }},
      {"clear text", false, [&](TextFile& f) { clear.WriteToClearTextFile(f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile file(previous);
    try {
      TextFile f(file.Path());
      // Even the line written next must not reach the file, because the whole new content is
      // expected to be discarded.
      c.append ? f.Append() : f.Rewrite();
      f.WriteLn("first line of the new content");
      c.write(f);
      f.Close();
      // Reached only if the write and Close succeeded.
      ADD_FAILURE() << "written";
    } catch (const EInOutError& error) {
      EXPECT_NE(error.Message().find("atom 2: the "), std::string::npos) << error.Message();
    }
    // Checked after the TextFile has gone out of scope at the end of the try block.
    EXPECT_EQ(FileContent(file.Path()), previous);
  }
}

}  // namespace
