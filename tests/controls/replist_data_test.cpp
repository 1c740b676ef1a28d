/*
 * Tests for TRLData, the table model behind a report list. Each test builds a list through its
 * setters and reads it back either raw through Cells() or through GetElem, covering sorting,
 * check-box columns, clipboard and HTML export, and the XML save and load paths. Most round-trip
 * tests fill a list with FillSample and compare Snapshot strings of two lists, so a reload counts
 * as correct only when every column setting and every raw cell matches. TempDir gives the test
 * process its own scratch directory for the files these tests write. The damaged-input tests
 * require that a failed load leaves the list and its id untouched and records a line and a reason.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/replist.h"
#include "platform/clipbrd.h"
#include "platform/sysutils.h"

using namespace vrk;

namespace {

namespace fs = std::filesystem;

// Scratch directory named after the process id, emptied on construction and deleted with its
// contents on destruction; two instances alive at once in one process would share and delete the
// same directory.
class TempDir {
public:
  TempDir() : path_(fs::temp_directory_path() / ("vrk_replist_" + std::to_string(::getpid())))
  {
    // Clears anything left under the same name by an earlier process with the same id, so a test
    // never reads stale files.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  // Only joins the name to the directory; the file is created by whoever writes to it.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
  fs::path path_;
};

std::string ReadAll(const std::string& file)
{
  // Binary mode keeps CR LF pairs as written, which FileLayout checks byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& file, const std::string& text)
{
  // Binary mode stops "\n" from being translated, so line counts in the written text are exactly
  // those in the string.
  std::ofstream(file, std::ios::binary) << text;
}

// A small list: 3 columns, 4 rows, column 2 with check boxes.
void FillSample(TRLData& d)
{
  d.SetNrCols(3);
  d.SetNrRows(4);
  d.SetColName(1, "Name");
  d.SetColName(2, "Done");
  d.SetColName(3, "Value");
  d.SetCheckedCol(2, true);
  // Names are out of alphabetical order so that sorting visibly moves rows; column 3 holds 10, 20,
  // 30, 40, tying each row to its original position.
  const char* names[] = {"delta", "alpha", "charlie", "bravo"};
  for (int r = 1; r <= 4; ++r) {
    d.SetElem(1, r, names[r - 1]);
    d.SetElem(2, r, "t" + IntToStr(r));
    d.SetElem(3, r, IntToStr(r * 10));
  }
  d.SetElemChecked(2, 2, true);
  d.SetColumnFormat(3, "[i][60]rix3");
}

// Every cell and setting that a reload must restore.
std::string Snapshot(const TRLData& d)
{
  // For the sample this first line is "3x4|VRK Report Listview|" plus a newline, since no comment
  // is set.
  std::string s = IntToStr(d.NrOfColumns()) + "x" + IntToStr(d.NrOfRows()) + "|" + d.CommonHeader() + "|" +
                  d.Comment() + "\n";
  for (int c = 1; c <= d.NrOfColumns(); ++c)
    s += d.GetColName(c) + "/" + d.GetColumnFormat(c) + "/" + (d.GetCheckedCol(c) ? "cb" : "") + "\n";
  for (int r = 1; r <= d.NrOfRows(); ++r) {
    for (int c = 1; c <= d.NrOfColumns(); ++c)
      s += "[" + d.Cells()->GetString(c, r) + "]";
    s += "\n";
  }
  return s;
}

// A new list has one column named C-1, no rows, and sort column -1 for unsorted; asking for a
// column past the last gives an empty name.
TEST(RLData, NewObjectHasOneColumnAndNoRows)
{
  TRLData d(nullptr);
  EXPECT_EQ(d.NrOfColumns(), 1);
  EXPECT_EQ(d.NrOfRows(), 0);
  EXPECT_EQ(d.GetColName(1), "C-1");
  EXPECT_EQ(d.GetColName(2), "");
  EXPECT_EQ(d.CommonHeader(), "VRK Report Listview");
  EXPECT_EQ(d.SortColumn(), -1);
  EXPECT_EQ(d.Cells()->AllocRowsBy(), 10);
  EXPECT_EQ(d.ProgressTotal(), 1);
}

TEST(RLData, ResizingKeepsNamesAndNamesNewColumns)
{
  TRLData d(nullptr);
  d.SetNrCols(2);
  // The 60 and 90 character inputs read back as 50 and 80 characters, so names and formats are
  // truncated to those lengths and kept when the column count grows.
  d.SetColName(2, std::string(60, 'n'));
  d.SetColumnFormat(2, std::string(90, 'f'));
  d.SetNrCols(4);
  EXPECT_EQ(d.GetColName(2), std::string(50, 'n'));
  EXPECT_EQ(d.GetColumnFormat(2), std::string(80, 'f'));
  EXPECT_EQ(d.GetColName(4), "C-4");
  // Zero columns is raised to one and a negative row count becomes zero.
  d.SetNrCols(0);
  EXPECT_EQ(d.NrOfColumns(), 1);
  d.SetNrRows(-5);
  EXPECT_EQ(d.NrOfRows(), 0);
  d.SetNrRows(10);
  EXPECT_EQ(d.ProgressTotal(), 10 * 2);
  EXPECT_EQ(d.ProgressStep(), 1);
  // Rows added one by one keep their cells; the table's allocation step stays as set.
  for (int r = 11; r <= 1000; ++r) {
    // Growing one row at a time repeatedly passes the allocation step of 10, and every earlier
    // cell must survive each reallocation.
    d.SetNrRows(r);
    d.SetElem(1, r, IntToStr(r));
  }
  EXPECT_EQ(d.GetElem(1, 11), "11");
  EXPECT_EQ(d.GetElem(1, 1000), "1000");
  EXPECT_EQ(d.Cells()->AllocRowsBy(), 10);
  // Column 9 lies beyond the four columns, so the name is dropped rather than widening the list.
  d.SetColName(9, "x");  // outside: ignored
  EXPECT_EQ(d.GetColName(9), "");
}

// Defaults are computed for row 7: the rix forms yield the row number, as "007" with three digits,
// "7.00" with two decimals and "0007" as four hex digits. A [c] or [l] list yields its first item,
// a second bracket such as [120] is skipped, and an unknown kind or a text without a bracket
// yields nothing.
TEST(RLData, DefaultValueByColumnFormat)
{
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"[c]red|green|blue", "red"}, {"[l]one", "one"},        {"[i]rix3", "007"},      {"[f]rix2", "7.00"},
      {"[h]rix4", "0007"},          {"[e]1.5e3", "1.5e3"},    {"[d]2004-01-01", "2004-01-01"},
      {"[x]abc", ""},               {"[C]abc", ""},           {"[s]plain", "plain"},
      {"[s][120]second", "second"}, {"[c]", ""},              {"no bracket", ""},
  };
  TRLData d(nullptr);
  d.SetNrRows(10);
  for (const Case& c : cases) {
    d.SetColumnFormat(1, c.format);
    EXPECT_EQ(d.GetCellDefaultValue(1, 7), c.expected) << c.format;
  }
  d.SetColumnFormat(1, "[s]$pwd$8");
  // Only the length of the $pwd$8 default is checked, since its content is not fixed.
  EXPECT_EQ(d.GetCellDefaultValue(1, 7).size(), 8u);
}

TEST(RLData, DecStrPadsAndDrops)
{
  // Zeros pad to the width, extra leading digits are dropped (1234 at width 2 gives "34"), width 0
  // adds nothing, and the sign goes before the padding.
  EXPECT_EQ(DecStr(7, 3), "007");
  EXPECT_EQ(DecStr(1234, 2), "34");
  EXPECT_EQ(DecStr(5, 0), "5");
  EXPECT_EQ(DecStr(-42, 4), "-0042");
}

TEST(RLData, CheckBoxColumnsKeepTextsAndMarks)
{
  TRLData d(nullptr);
  d.SetNrCols(2);
  d.SetNrRows(3);
  d.SetElem(1, 1, "one");
  d.SetElem(1, 3, "3.5");
  d.SetCheckedCol(1, true);
  // In a check-box column the first stored character is the mark, a space when unchecked and "X"
  // when checked, followed by the text; turning the column on puts a space before existing texts.
  EXPECT_EQ(d.Cells()->GetString(1, 1), " one");
  EXPECT_EQ(d.Cells()->GetString(1, 2), "");  // empty cells stay empty
  EXPECT_EQ(d.GetElem(1, 1), "one");
  EXPECT_FALSE(d.GetElemChecked(1, 1));
  d.SetElemChecked(1, 1, true);
  // Checking an empty cell stores just the mark "X".
  d.SetElemChecked(1, 2, true);
  // Column 2 is not a check-box column, so the call leaves the cell empty.
  d.SetElemChecked(2, 1, true);  // no check-box column: nothing
  EXPECT_TRUE(d.GetElemChecked(1, 1));
  EXPECT_EQ(d.Cells()->GetString(1, 2), "X");
  EXPECT_EQ(d.Cells()->GetString(2, 1), "");
  d.SetElem(1, 1, "uno");
  EXPECT_EQ(d.Cells()->GetString(1, 1), "Xuno");
  // Column 1 has rows 1 and 2 checked, which gives 2.
  EXPECT_EQ(d.CountCheckedElemsInCol(1), 2);
  EXPECT_EQ(d.CountCheckedElemsInCol(2), 0);
  EXPECT_EQ(d.CountCheckedElemsInRow(1), 1);
  // The number is read without the mark, checked or not.
  d.SetElemChecked(1, 3, true);
  // The number is parsed from the text after the mark, so the mark's state never changes the
  // value.
  EXPECT_DOUBLE_EQ(d.GetAsNumber(1, 3), 3.5);
  d.SetElemChecked(1, 3, false);
  EXPECT_DOUBLE_EQ(d.GetAsNumber(1, 3), 3.5);
  // Switching the column off strips the marks and leaves the plain texts.
  d.SetCheckedCol(1, false);
  EXPECT_EQ(d.GetElem(1, 1), "uno");
  EXPECT_EQ(d.GetElem(1, 3), "3.5");
  // Out-of-range column numbers report no check-box column.
  EXPECT_FALSE(d.GetCheckedCol(0));
  EXPECT_FALSE(d.GetCheckedCol(5));
}

TEST(RLData, FillKeepsCheckStatesAndClearResetsColumns)
{
  TRLData d(nullptr);
  FillSample(d);
  // Fill overwrites every text but keeps each cell's mark, so row 2 of column 2 stays checked.
  d.Fill("z");
  EXPECT_EQ(d.GetElem(1, 3), "z");
  EXPECT_TRUE(d.GetElemChecked(2, 2));
  EXPECT_FALSE(d.GetElemChecked(2, 1));
  EXPECT_EQ(d.GetElem(2, 1), "z");
  // Clear keeps the four rows but resets names to C-n, drops formats and check-box columns, and
  // empties the cells.
  d.Clear();
  EXPECT_EQ(d.NrOfRows(), 4);
  EXPECT_EQ(d.GetColName(1), "C-1");
  EXPECT_EQ(d.GetColumnFormat(3), "");
  EXPECT_FALSE(d.GetCheckedCol(2));
  EXPECT_EQ(d.GetElem(1, 1), "");
}

TEST(RLData, ColumnIndexFindsTheLastMatch)
{
  TRLData d(nullptr);
  d.SetNrCols(4);
  d.SetColName(1, "First Name");
  d.SetColName(2, "Last Name");
  d.SetColName(3, "City");
  d.SetColName(4, "name");
  // With partial matching allowed, "NAME" matches columns 1, 2 and 4 regardless of case, and the
  // last match wins. "st na" also occurs in both "First Name" and "Last Name", giving 2.
  EXPECT_EQ(d.ColumnIndex("NAME", true), 4);
  EXPECT_EQ(d.ColumnIndex("st na", true), 2);
  EXPECT_EQ(d.ColumnIndex("city", false), 3);
  // Without partial matching the whole name must match, so "cit" finds nothing and gives -1.
  EXPECT_EQ(d.ColumnIndex("cit", false), -1);
}

TEST(RLData, SortAndUnsort)
{
  TRLData d(nullptr);
  FillSample(d);
  // Sort takes the column, a tie column (0 here) and ascending order; alpha came from row 2, so
  // its value 20 arrives in row 1 with it.
  d.Sort(1, 0, true);
  EXPECT_EQ(d.SortColumn(), 1);
  EXPECT_EQ(d.GetElem(1, 1), "alpha");
  EXPECT_EQ(d.GetElem(1, 4), "delta");
  EXPECT_EQ(d.GetElem(3, 1), "20");  // rows move whole
  d.Sort(1, 0, false);
  EXPECT_EQ(d.GetElem(1, 1), "delta");
  // UnSort restores the order in which rows were filled and sets the sort column back to -1.
  d.UnSort();
  EXPECT_EQ(d.SortColumn(), -1);
  EXPECT_EQ(d.GetElem(1, 1), "delta");
  EXPECT_EQ(d.GetElem(1, 2), "alpha");
}

TEST(RLData, SortKeepsTheTablesOrderOfEqualKeys)
{
  // Many equal keys with a tie column and a mapping hook: the result must be
  // the string table's own order, key for key.
  TRLData d(nullptr);
  d.SetNrCols(2);
  d.SetNrRows(500);
  TStringArray ref(nullptr);
  ref.Resize(2, 500);
  for (int r = 1; r <= 500; ++r) {
    // Because 37 mod 7 is 2, key numbers repeat every 7 rows and each appears about 71 times; row
    // 1 gets "K2" and tie "t1".
    const std::string a = "K" + IntToStr((r * 37) % 7), b = "t" + IntToStr((r * 11) % 5);
    d.SetElem(1, r, a);
    d.SetElem(2, r, b);
    ref.SetString(1, r, a);
    ref.SetString(2, r, b);
  }
  // The hook replaces the sort key K3 by "A", so those rows sort ahead of every K key when
  // ascending.
  auto hook = [](TObject*, const std::string& in, std::string& out) { out = in == "K3" ? "A" : in; };
  d.OnBeforeSortExchange = hook;
  ref.OnBeforeSortExchange = hook;
  for (int tie : {0, 2})
    for (bool asc : {true, false}) {
      d.Sort(1, tie, asc);
      ref.Sort(1, tie, asc);
      for (int r = 1; r <= 500; ++r)
        ASSERT_EQ(d.Cells()->GetSortOrder(r), ref.GetSortOrder(r)) << "row " << r;
    }
}

TEST(RLData, ClipboardTexts)
{
  TRLData d(nullptr);
  d.SetNrCols(2);
  d.SetNrRows(2);
  d.SetElem(1, 1, "ab");
  d.SetElem(2, 1, "x");
  d.SetElem(1, 2, "abcd");
  d.SetElem(2, 2, "yy");
  d.CopyToClipBoard(1, 1, 2, 2, true, false);
  // Each fixed-width column is as wide as its longest text plus one space: 4 plus 1 for column 1
  // ("abcd") and 3 plus 1 for column 2 ("C-2"). A blank line follows the header.
  EXPECT_EQ(Clipboard().AsText(), "C-1  C-2 \n\nab   x   \nabcd yy  \n");
  d.CopyToClipBoard(1, 1, 2, 2, true, true);
  EXPECT_EQ(Clipboard().AsText(), "C-1\tC-2\n\nab\tx\nabcd\tyy\n");
  // A string as the last argument becomes the separator, and false leaves out the header.
  d.CopyToClipBoard(1, 2, 2, 2, false, std::string(";"));
  EXPECT_EQ(Clipboard().AsText(), "abcd;yy\n");
  // Check marks are not copied; fixed width counts the stored text.
  d.SetCheckedCol(1, true);
  d.CopyToClipBoard(1, 1, 1, 2, false, false);
  // The stored texts " ab" and " abcd" carry the blank mark, so the width is 5 plus 1, giving 6
  // characters per field although the mark itself is not copied.
  EXPECT_EQ(Clipboard().AsText(), "ab    \nabcd  \n");
}

TEST(RLData, SavedListReloadsIdenticalForAwkwardTexts)
{
  TempDir dir;
  TRLData d(nullptr);
  FillSample(d);
  const std::vector<std::string> awkward = {
      "a & b",        "<cell>",         "say \"hi\"",     "&amp; stays literal", "&#65;",
      "</replist>",   "tab\there",      "line\nbreak",    "caf\xC3\xA9 \xE2\x82\xAC", " lead",
      "trail ",       "x=\"1\" iy=\"2\"", "']]>'",          "&",                   "<!-- c -->"};
  d.SetNrRows(static_cast<int>(awkward.size()));
  for (int r = 1; r <= static_cast<int>(awkward.size()); ++r) {
    d.SetElem(1, r, awkward[r - 1]);
    d.SetElem(2, r, awkward[awkward.size() - r]);
    // Every even row of column 2 is checked, so both mark states go through the file.
    d.SetElemChecked(2, r, r % 2 == 0);
  }
  d.SetColName(1, "A&B <x>");
  d.SetColumnFormat(1, "[c]a&b|<c>|\"d\"");
  d.SetCommonHeader("Head & <shoulders>");
  d.SetComment("comment with \"quotes\" & </comment>");
  const std::string file = dir.File("awk.xml");
  d.SaveAsXMLFile(file, "MyID");

  TRLData back(nullptr);
  // The id saved as "MyID" is found with "myid", and DataID then reads back as the spelling passed
  // to the load.
  ASSERT_TRUE(back.LoadFromXMLFile(file, "myid"));
  EXPECT_EQ(Snapshot(back), Snapshot(d));
  EXPECT_EQ(back.DataID(), "myid");

  // The same through a stream and a string.
  TMemoryStream stream;
  d.WriteToXMLStream(stream, true, "");
  // The stream is rewound because writing leaves its position at the end, where the reader would
  // find nothing.
  stream.SetPosition(0);
  TRLData viaStream(nullptr);
  ASSERT_TRUE(viaStream.ReadFromXMLStream(stream, ""));
  EXPECT_EQ(Snapshot(viaStream), Snapshot(d));
}

TEST(RLData, FileLayout)
{
  TempDir dir;
  TRLData d(nullptr);
  FillSample(d);
  // Row 3 of column 2 becomes an unchecked box without text.
  d.SetElem(2, 3, "");  // a lone blank mark: an unchecked box without text
  const std::string file = dir.File("l.xml");
  d.SaveAsXMLFile(file, "Ident");
  const std::string text = ReadAll(file);
  // The first 65 bytes are the XML declaration, a blank line and the comment line, all ending in
  // CR LF.
  EXPECT_EQ(text.substr(0, 65), "<?xml version=\"1.0\"?>\r\n\r\n<!-- TRLData / VRK Component Suite -->\r\n");
  EXPECT_NE(text.find("<replist sig=\"DARAVoriz\" vers=\"950\" id=\"Ident\">\r\n"), std::string::npos);
  EXPECT_NE(text.find("<columnformat ix=\"3\">[i][60]rix3</columnformat>"), std::string::npos);
  EXPECT_NE(text.find("<checkedcolumn ix=\"2\" />"), std::string::npos);
  // A checked cell carries an empty checked attribute, while the lone blank mark of row 3 is
  // written as an empty cell element without one.
  EXPECT_NE(text.find("<cell ix=\"2\" iy=\"2\" checked=\"\">t2</cell>"), std::string::npos);
  EXPECT_EQ(text.find("iy=\"3\" checked"), std::string::npos);
  EXPECT_NE(text.find("<cell ix=\"2\" iy=\"3\"></cell>"), std::string::npos);
  EXPECT_TRUE(text.ends_with("</replist>\r\n"));
}

// An unchecked box without text (a lone blank mark) shows where empty cells
// show none; a save and a load must keep it, also when the file that made it
// came in an odd order and held bytes that are not UTF-8.
TEST(RLData, UncheckedEmptyBoxesSurviveSaveAndLoad)
{
  TempDir dir;
  TRLData made(nullptr);
  made.SetNrCols(2);
  made.SetNrRows(3);
  made.SetCheckedCol(2, true);
  // Unchecking an empty cell stores a single space, the lone blank mark, which the assertion below
  // confirms.
  made.SetElemChecked(2, 1, false);
  made.SetElemChecked(2, 2, true);
  made.SetElem(2, 3, "");
  ASSERT_EQ(made.Cells()->GetString(2, 1), " ");

  TRLData read(nullptr);
  // Cell 2,1 appears twice, first checked and holding stray bytes before the column is declared a
  // check-box column, then as an empty self-closing element; matching made means the later element
  // decides.
  ASSERT_TRUE(read.ReadFromXMLString("<replist sig=\"DARAVoriz\" vers=\"950\" id=\"\">\n"
                                     "<numcols>2</numcols>\n<numrows>3</numrows>\n"
                                     "<cell ix=\"2\" iy=\"1\" checked=\"\">&\xFF\xFE&#0;</cell>\n"
                                     "<checkedcolumn ix=\"2\" />\n<cell ix=\"2\" iy=\"1\" />\n"
                                     "<cell ix=\"2\" iy=\"2\" checked=\"\"></cell>\n"
                                     "<cell ix=\"2\" iy=\"3\"></cell>\n</replist>\n",
                                     ""));
  EXPECT_EQ(Snapshot(read), Snapshot(made));

  // Both the built list and the parsed one go through the same file, which each pass overwrites.
  for (TRLData* d : {&made, &read}) {
    const std::string file = dir.File("boxes.xml");
    d->SaveAsXMLFile(file, "");
    TRLData back(nullptr);
    ASSERT_TRUE(back.LoadFromXMLFile(file, ""));
    EXPECT_EQ(Snapshot(back), Snapshot(*d));
    EXPECT_FALSE(back.GetElemChecked(2, 1));
    EXPECT_TRUE(back.GetElemChecked(2, 2));
  }
}

TEST(RLData, CheckIfValidReplistTellsListsFromOtherFiles)
{
  TempDir dir;
  TRLData d(nullptr);
  FillSample(d);
  d.SaveAsXMLFile(dir.File("a.xml"), "TestRepList");
  TStringArray other(nullptr);
  other.SaveAsXMLFile(dir.File("b.xml"), "TestRepList");
  // An empty id accepts any list and a given id matches regardless of case; another id, a
  // string-array file or a missing file gives false, and the stream overload behaves the same.
  EXPECT_TRUE(CheckIfValidReplist(dir.File("a.xml"), ""));
  EXPECT_TRUE(CheckIfValidReplist(dir.File("a.xml"), "testreplist"));
  EXPECT_FALSE(CheckIfValidReplist(dir.File("a.xml"), "other"));
  EXPECT_FALSE(CheckIfValidReplist(dir.File("b.xml"), ""));
  EXPECT_FALSE(CheckIfValidReplist(dir.File("missing.xml"), ""));
  TStringStream s(ReadAll(dir.File("a.xml")));
  EXPECT_TRUE(CheckIfValidReplist(s, "TESTREPLIST"));
  TStringStream o(ReadAll(dir.File("b.xml")));
  EXPECT_FALSE(CheckIfValidReplist(o, ""));
}

TEST(RLData, LoadReplacesTheWholeContent)
{
  TempDir dir;
  TRLData small(nullptr);
  small.SetNrCols(2);
  small.SetNrRows(2);
  small.SetElem(1, 1, "new");
  small.SaveAsXMLFile(dir.File("s.xml"), "");

  TRLData d(nullptr);
  FillSample(d);
  d.Sort(1, 0, true);
  // The loaded file has two columns, so the sort state and the format of column 3 must both be
  // dropped rather than kept from before.
  ASSERT_TRUE(d.LoadFromXMLFile(dir.File("s.xml"), ""));
  EXPECT_EQ(Snapshot(d), Snapshot(small));
  EXPECT_EQ(d.SortColumn(), -1);
  EXPECT_EQ(d.GetColumnFormat(3), "");
}

TEST(RLData, NumRowsZeroLeavesTheRowCount)
{
  TRLData d(nullptr);
  d.SetNrRows(6);
  // A declared row count of 0 keeps the current 6 rows, and a cell inside them still loads.
  ASSERT_TRUE(d.ReadFromXMLString("<replist sig=\"DARAVoriz\" vers=\"950\" id=\"\">\n<numcols>2</numcols>\n"
                                  "<numrows>0</numrows>\n<cell ix=\"1\" iy=\"5\">v</cell>\n</replist>\n",
                                  ""));
  EXPECT_EQ(d.NrOfRows(), 6);
  EXPECT_EQ(d.NrOfColumns(), 2);
  EXPECT_EQ(d.GetElem(1, 5), "v");
}

// A damaged element set: the list stays, and the reader tells the line (0
// when none applies) and the element that was wrong.
struct TDamagedListCase {
  const char* name;
  std::string text;
  // Expected LoadErrorLine, 0 when the failure belongs to no line.
  int line;
  std::string reason;
};

TEST(RLData, FailedOrMalformedLoadLeavesTheListAsItWasAndSaysWhere)
{
  const std::string head = "<replist sig=\"DARAVoriz\" vers=\"950\" id=\"x\">\n";
  const std::string crlfHead = "<?xml version=\"1.0\"?>\r\n\r\n<replist sig=\"DARAVoriz\" vers=\"950\" id=\"x\">\r\n";
  const std::vector<TDamagedListCase> cases = {
      {"no root", "<strarray sig=\"DARAVoriz\">\n</strarray>\n", 0, "it holds no report list (<replist>)"},
      {"other id", head + "</replist>\n", 0, "it holds no report list (<replist>) with the id \"y\""},
      {"unknown element", head + "<numcols>2</numcols>\n<bogus>1</bogus>\n</replist>\n", 3,
       "<bogus> is not an element of a report list"},
      {"unknown element, CR LF lines", crlfHead + "<numcols>2</numcols>\r\n\r\n<bogus>1</bogus>\r\n</replist>\r\n", 6,
       "<bogus> is not an element of a report list"},
      {"cut short", head + "<numcols>2</numcols>\n<cell ix=\"1\" iy=\"1\">a</cell>\n", 3,
       "the list ends before its end tag </replist>"},
      {"element never closed", head + "<cell ix=\"1\" iy=\"1\">a\n", 2, "<cell> is not closed"},
      {"huge column count", head + "<numcols>2000000000</numcols>\n</replist>\n", 2,
       "<numcols> \"2000000000\" is not a number of columns from 0 to 4096"},
      {"rows promised, none given", head + "<numrows>2000000000</numrows>\n</replist>\n", 2,
       "<numrows> declares 2000000000 rows, far more than hold cells"},
      {"negative rows", head + "<numrows>-4</numrows>\n</replist>\n", 2, "<numrows> \"-4\" is not a number of rows"},
      // A few hundred bytes naming a distant row would otherwise allocate gigabytes.
      {"distant row", head + "<numrows>2000000000</numrows>\n<cell ix=\"1\" iy=\"555555555\">a</cell>\n</replist>\n",
       3, "<cell> of row 555555555 lies past the cells a list can hold"},
      {"distant row of a wide list",
       head + "<numcols>4096</numcols>\n<numrows>200000</numrows>\n<cell ix=\"1\" iy=\"65536\">a</cell>\n"
              "<cell ix=\"1\" iy=\"131072\">b</cell>\n</replist>\n",
       4, "<cell> of row 65536 lies past the cells a list can hold"},
      {"columns widened under many rows",
       head + "<numrows>70000</numrows>\n<cell ix=\"1\" iy=\"65536\">a</cell>\n<numcols>4096</numcols>\n</replist>\n",
       4, "<numcols> asks for more cells than a list can hold"},
  };
  TempDir dir;
  for (const TDamagedListCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the "other id" case asks for a specific id; the rest accept any.
    const std::string wanted = std::string(c.name) == "other id" ? "y" : "";
    // The stream and the file reader count the same lines.
    std::ofstream(dir.File("damaged.xml"), std::ios::binary) << c.text;
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "stream");
      TRLData d(nullptr);
      // Each run starts from the sample and the id "keep" so any partial change by the failed load
      // would show.
      FillSample(d);
      d.SetDataID("keep");
      const std::string before = Snapshot(d);
      EXPECT_FALSE(fromFile ? d.LoadFromXMLFile(dir.File("damaged.xml"), wanted) : d.ReadFromXMLString(c.text, wanted));
      EXPECT_EQ(Snapshot(d), before);
      EXPECT_EQ(d.DataID(), "keep");
      EXPECT_EQ(d.LoadErrorLine(), c.line);
      EXPECT_EQ(d.LoadErrorReason(), c.reason);
    }
  }
  TRLData d(nullptr);
  FillSample(d);
  const std::string before = Snapshot(d);
  // A file that cannot be opened has no line, so the line is 0 while a reason is still set.
  EXPECT_FALSE(d.LoadFromXMLFile("/nonexistent/dir/file.xml", ""));
  EXPECT_EQ(Snapshot(d), before);
  EXPECT_EQ(d.LoadErrorLine(), 0);
  EXPECT_FALSE(d.LoadErrorReason().empty());
  // A good read leaves no error behind.
  d.SaveAsXMLFile(dir.File("good.xml"), "");
  // A successful load must clear the line and reason left by the failed one just before.
  ASSERT_TRUE(d.LoadFromXMLFile(dir.File("good.xml"), ""));
  EXPECT_EQ(d.LoadErrorLine(), 0);
  EXPECT_EQ(d.LoadErrorReason(), "");
}

TEST(RLData, RowsGrowAsTheCellsArrive)
{
  TRLData d(nullptr);
  std::string text = "<replist sig=\"DARAVoriz\" vers=\"950\" id=\"\">\n<numcols>1</numcols>\n<numrows>300000</numrows>\n";
  text += "<cell ix=\"1\" iy=\"250000\">far</cell>\n</replist>\n";
  // The declared 300000 rows are kept although the only cell is at row 250000.
  ASSERT_TRUE(d.ReadFromXMLString(text, ""));
  EXPECT_EQ(d.NrOfRows(), 300000);
  EXPECT_EQ(d.GetElem(1, 250000), "far");
}

TEST(RLData, LongRunsOfEmptyRowsReload)
{
  // The reader takes at most 65536 rows beyond the last cell; the writer marks
  // longer runs of empty rows so that its own files always read back.
  TRLData d(nullptr);
  d.SetNrCols(2);
  d.SetNrRows(300000);
  d.SetElem(1, 1, "first");
  d.SetElem(2, 150000, "middle");
  TRLData back(nullptr);
  ASSERT_TRUE(back.ReadFromXMLString(d.XMLText(true, ""), ""));
  EXPECT_EQ(back.NrOfRows(), 300000);
  EXPECT_EQ(back.GetElem(1, 1), "first");
  EXPECT_EQ(back.GetElem(2, 150000), "middle");
  // Row 215536 is 150000 plus 65536, the first row past the reader's reach from the middle cell,
  // so it only exists if the writer marked the run; column 0 is read there as well.
  EXPECT_EQ(back.GetElem(0, 215536), "");
  // Writing the reloaded list must give the identical text, so the run markers reproduce
  // themselves.
  EXPECT_EQ(back.XMLText(true, ""), d.XMLText(true, ""));
}

// 64-bit FNV-1a: a fingerprint of a saved list too long to spell out.
std::uint64_t Fingerprint(std::string_view s)
{
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : s)
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The save sizes its text before writing it; the bytes must stay those the
// writer has always produced, whatever the cells hold.
TEST(RLData, SaveWritesTheSameBytesAsBefore)
{
  struct Case {
    const char* name;
    std::function<void(TRLData&)> fill;
    std::size_t length;
    std::uint64_t fingerprint;
  };
  const Case cases[] = {
      {"a new list", [](TRLData&) {}, 272, 0xd6920f464349221full},
      {"the sample with a lone blank mark", [](TRLData& d) {
         FillSample(d);
         d.SetElem(2, 3, "");
       }, 808, 0x01503db0baa3a285ull},
      {"markup, quotes, control characters and UTF-8 everywhere", [](TRLData& d) {
         FillSample(d);
         const std::vector<std::string> texts = {"a & b", "<cell>", "say \"hi\"", "tab\there\r\n", "caf\xC3\xA9 \xE2\x82\xAC",
                                                 " lead", "&#65;", std::string("nul\0byte", 8), "\x01\x1F", ""};
         d.SetNrRows(static_cast<int>(texts.size()));
         for (int r = 1; r <= static_cast<int>(texts.size()); ++r) {
           // Column 0 receives a text for each row as well, so it is written alongside the cells.
           d.SetElem(0, r, "row " + texts[r - 1]);
           d.SetElem(1, r, texts[r - 1]);
           d.SetElem(2, r, texts[texts.size() - r]);
           d.SetElemChecked(2, r, r % 3 == 0);
         }
         d.SetColName(1, "A&B <x>");
         d.SetColumnFormat(1, "[c]a&b|<c>|\"d\"");
         d.SetCommonHeader("Head & <shoulders>");
         d.SetComment("comment with \"quotes\" & </comment>");
       }, 1911, 0x2b6f5865e61a791full},
      {"long runs of empty rows", [](TRLData& d) {
         d.SetNrCols(2);
         d.SetNrRows(300000);
         d.SetElem(1, 1, "first");
         d.SetElem(2, 150000, "middle");
         d.SetElem(0, 299999, "late row name");
       }, 564, 0x069e02be70d18c34ull},
      {"cells of 255 characters, sorted", [](TRLData& d) {
         d.SetNrCols(3);
         d.SetNrRows(400);
         for (int r = 1; r <= 400; ++r)
           for (int c = 1; c <= 3; ++c)
             d.SetElem(c, r, std::string(static_cast<std::size_t>(200 + (r * 7 + c) % 56), static_cast<char>('a' + (r * c) % 26)) + "<&>");
         d.Sort(2, 0, true);
       }, 324612, 0xce38f8248944874full},
      {"many rows of mixed short cells", [](TRLData& d) {
         d.SetNrCols(8);
         d.SetNrRows(20000);
         for (int r = 1; r <= 20000; ++r)
           for (int c = 1; c <= 8; ++c)
             if ((r + c) % 11 != 0)
               d.SetElem(c, r, IntToStr((r * 2654435761u) % 1000003u) + (c == 3 ? " & co" : ""));
       }, 5739890, 0xe29c63c3a8eed5d9ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRLData d(nullptr);
    c.fill(d);
    const std::string xml = d.XMLText(true, "bytes");
    EXPECT_EQ(xml.size(), c.length);
    // On a mismatch the actual fingerprint is printed in hex for comparison.
    EXPECT_EQ(Fingerprint(xml), c.fingerprint) << "0x" << std::hex << Fingerprint(xml);
  }
}

TEST(RLData, ProgressIsReportedAlsoForAnEmptyList)
{
  TempDir dir;
  TRLData empty(nullptr);
  empty.SaveAsXMLFile(dir.File("e.xml"), "");
  TRLData d(nullptr);
  std::vector<int> seen;
  // Saving reports through the same handler, so after the clear the second half checks the save's
  // progress.
  d.OnPercentDone = [&](TObject*, int p) { seen.push_back(p); };
  ASSERT_TRUE(d.LoadFromXMLFile(dir.File("e.xml"), ""));
  // Even with no cells, a load must report both the start at 0 and the end at 100.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  seen.clear();
  FillSample(d);
  d.SaveAsXMLFile(dir.File("f.xml"), "");
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  for (int p : seen) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 100);
  }
}

TEST(RLData, AssignCopiesContentAndOrder)
{
  TRLData d(nullptr);
  FillSample(d);
  d.SetComment("c");
  d.Sort(1, 0, true);
  // A row attribute is set to show that Assign copies per-row state as well as cells.
  d.Cells()->SetRowAttrib(1, 0x80);
  TRLData copy(nullptr);
  copy.Assign(&d);
  EXPECT_EQ(Snapshot(copy), Snapshot(d));
  EXPECT_EQ(copy.SortColumn(), 1);
  EXPECT_EQ(copy.Cells()->GetRowAttrib(1), 0x80);
  // The copy keeps the original fill order, so unsorting it brings "delta" back to row 1.
  copy.UnSort();
  EXPECT_EQ(copy.GetElem(1, 1), "delta");
  TRLData viaAssignTo(nullptr);
  d.AssignTo(&viaAssignTo);
  EXPECT_EQ(Snapshot(viaAssignTo), Snapshot(d));
}

TEST(RLData, LinesAndHTML)
{
  TempDir dir;
  WriteAll(dir.File("t.txt"), "skip\na\tb\tc\nd\te\n");
  TRLData d(nullptr);
  // With 2 as the first argument the load starts at the second line, dropping "skip";
  // tab-separated fields give 3 columns from the widest line.
  ASSERT_TRUE(d.LoadLinesFromFile(2, 0, dir.File("t.txt")));
  EXPECT_EQ(d.NrOfRows(), 2);
  EXPECT_EQ(d.NrOfColumns(), 3);
  EXPECT_EQ(d.GetElem(3, 1), "c");
  EXPECT_EQ(d.GetElem(2, 2), "e");
  EXPECT_FALSE(d.LoadLinesFromFile(1, 0, dir.File("none.txt")));

  d.SetElem(1, 1, "a<b>&");
  int calls = 0;
  d.OnBeforeHTMLExport = [&](TObject*, std::string& text, int c, int r) {
    ++calls;
    if (c == 2 && r == 2)
      text = "changed";
  };
  d.ExportHTMLTable(dir.File("t.html"), 0, 0, 0, 0, {40}, 1, 2, 0, 0, true, "T", "#ccc", "");
  const std::string html = ReadAll(dir.File("t.html"));
  // Six calls match two rows times three columns, one per exported cell.
  EXPECT_EQ(calls, 6);
  // The width 40 applies to column 1, and its text is escaped for HTML as it is written.
  EXPECT_NE(html.find("<td width=\"40\">a&lt;b&gt;&amp;</td>"), std::string::npos);
  EXPECT_NE(html.find(">changed<"), std::string::npos);
  // The header cell gets the background colour passed to the export.
  EXPECT_NE(html.find("<th width=\"40\" bgcolor=\"#ccc\">C-1</th>"), std::string::npos);
}

}  // namespace
