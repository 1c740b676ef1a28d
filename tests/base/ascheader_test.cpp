/*
 * Tests ReadHeaderOfASC, which reads a four-line header (a comment, a column count, a row count
 * and a line of TRUE/FALSE flags) and returns a result code. Every case runs through both the
 * stream and the file overload, once with LF and once with CR LF line ends. The expected outputs
 * include the sentinel values of Header, so each case also pins which outputs the reader leaves
 * untouched when it stops early. A separate test checks that a missing file raises EInOutError
 * instead of returning a code.
 */
#include "base/filesys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sysutils.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// The defaults are sentinels that no valid header produces. A field still at -7, "unset" or true
// after a failing case shows that the reader stopped before reaching it; for example, non-numeric
// rows leave rows at -7 and all four flags true.
struct Header {
  std::uint8_t result = 0;
  std::string comment = "unset";
  int columns = -7;
  int rows = -7;
  bool rowAttributes = true;
  bool columnNames = true;
  bool rowNames = true;
  bool varTypes = true;
};

// When positionAfter is given, it receives the stream position after the header, which is where
// the data body starts.
Header FromStream(const std::string& text, std::int64_t* positionAfter = nullptr)
{
  TStringStream stream(text);
  Header h;
  h.result = ReadHeaderOfASC(stream, h.comment, h.columns, h.rows, h.rowAttributes,
                             h.columnNames, h.rowNames, h.varTypes);
  if (positionAfter)
    *positionAfter = stream.Position();
  return h;
}

Header FromFile(const std::string& text)
{
  // Every call reuses one fixed temporary name and removes the file afterwards, so two calls must
  // not run at the same time.
  const std::string name = (fs::temp_directory_path() / "vrk_ascheader_test.asc").string();
  // Binary mode writes CR LF and lone CR bytes exactly as given, so the file reader sees the same
  // bytes as the stream reader.
  std::ofstream(name, std::ios::binary) << text;
  Header h;
  h.result = ReadHeaderOfASC(name, h.comment, h.columns, h.rows, h.rowAttributes, h.columnNames,
                             h.rowNames, h.varTypes);
  fs::remove(name);
  return h;
}

// Replaces each LF by lineEnd; a lone CR already in the text stays as it is, so the lone-CR case
// keeps it in both runs.
std::string WithLineEnds(const std::string& lfText, const std::string& lineEnd)
{
  std::string out;
  for (char c : lfText)
    out += c == '\n' ? lineEnd : std::string(1, c);
  return out;
}

TEST(AscHeader, EveryResultInBothFormsAndLineEnds)
{
  struct Case {
    const char* name;
    std::string text;  // LF line ends; also run with CR LF
    std::uint8_t result;
    int columns;
    int rows;
    // Expected flags in the order rowAttributes, columnNames, rowNames, varTypes, as compared
    // below.
    bool flags[4];
  };
  const Case cases[] = {
      {"writer's own header", "Exported\n2\t;nr. of columns\n17\t;nr. of rows\n"
                              "FALSE TRUE FALSE\t;row attributes, column names, row names\nx   y\n",
       0, 2, 17, {false, true, false, false}},
      {"mixed case, two blanks", "c\n3\n4\ntrue  false TRUE\n", 0, 3, 4, {true, false, true, false}},
      {"flags without blanks", "c\n3\n4\nTRUEFALSETRUETRUE\n", 0, 3, 4, {true, false, true, true}},
      {"tabs count as blanks", "c\n3\n4\n\tFALSE\tFALSE\tFALSE\tTRUE ;x\n", 0, 3, 4,
       {false, false, false, true}},
      {"fourth word not TRUE", "c\n3\n4\nFALSE FALSE FALSE nope\n", 0, 3, 4,
       {false, false, false, false}},
      {"zero counts", "\n0\n0\nFALSE FALSE FALSE", 0, 0, 0, {false, false, false, false}},
      {"blanks before a count", "c\n  12  \n 5\t;x\nFALSE FALSE FALSE\n", 0, 12, 5,
       {false, false, false, false}},
      {"unknown flag", "c\n3\n4\nTRUE FALSE MAYBE\n", 253, 3, 4, {true, false, false, false}},
      {"yes", "c\n3\n4\nyes\n", 253, 3, 4, {false, false, false, false}},
      {"missing flag line", "c\n3\n4\n", 253, 3, 4, {false, false, false, false}},
      {"rows not a number", "c\n3\nx\nTRUE TRUE TRUE\n", 254, 3, -7, {true, true, true, true}},
      {"negative rows", "c\n3\n-4\nTRUE TRUE TRUE\n", 254, 3, -7, {true, true, true, true}},
      {"rows beyond 32 bits", "c\n3\n99999999999\nFALSE FALSE FALSE\n", 254, 3, -7,
       {true, true, true, true}},
      {"empty rows line", "c\n3\n\n4\nFALSE FALSE FALSE\n", 254, 3, -7, {true, true, true, true}},
      {"columns not a number", "c\nabc\n4\nTRUE TRUE TRUE\n", 255, -7, -7, {true, true, true, true}},
      {"negative columns", "c\n-1\n4\nTRUE TRUE TRUE\n", 255, -7, -7, {true, true, true, true}},
      {"columns glued to text", "c\n3;nr\n4\nTRUE TRUE TRUE\n", 255, -7, -7,
       {true, true, true, true}},
      {"empty file", "", 255, -7, -7, {true, true, true, true}},
      {"comment broken by a lone CR", "first\rsecond\n3\n4\nFALSE FALSE FALSE\n", 252, 3, -7,
       {true, true, true, true}},
  };
  for (const auto& c : cases) {
    for (const char* lineEnd : {"\n", "\r\n"}) {
      const std::string text = WithLineEnds(c.text, lineEnd);
      // Both readers must agree case by case; the initializer list builds both headers before any
      // comparison runs.
      for (const Header& h : {FromStream(text), FromFile(text)}) {
        SCOPED_TRACE(std::string(c.name) + (lineEnd[0] == '\r' ? " CR LF" : " LF"));
        EXPECT_EQ(h.result, c.result);
        EXPECT_EQ(h.columns, c.columns);
        EXPECT_EQ(h.rows, c.rows);
        EXPECT_EQ(h.rowAttributes, c.flags[0]);
        EXPECT_EQ(h.columnNames, c.flags[1]);
        EXPECT_EQ(h.rowNames, c.flags[2]);
        EXPECT_EQ(h.varTypes, c.flags[3]);
      }
    }
  }
}

TEST(AscHeader, CommentAndStreamPosition)
{
  const std::string body = "1 2\r\n";
  const std::string text = "A table, \"quoted\"\t\xC3\xA9\r\n1\r\n1\r\nFALSE FALSE FALSE\r\n" + body;
  std::int64_t after = 0;
  // The six bytes of "prefix" become part of the first line, so they appear in the comment and
  // count in the position: the reader must stop right after the flag line's CR LF, at the first
  // byte of body.
  const Header h = FromStream("prefix" + text, &after);
  EXPECT_EQ(h.result, 0);
  EXPECT_EQ(h.comment, "prefixA table, \"quoted\"\t\xC3\xA9");
  EXPECT_EQ(after, static_cast<std::int64_t>(6 + text.size() - body.size()));
  // Through the file reader and without the prefix, the comment keeps its quotes, tab and high
  // bytes unchanged and loses only the CR LF.
  EXPECT_EQ(FromFile(text).comment, "A table, \"quoted\"\t\xC3\xA9");
}

TEST(AscHeader, MissingFileRaises)
{
  std::string comment;
  int columns = 0, rows = 0;
  bool a = false, b = false, c = false, d = false;
  EXPECT_THROW(ReadHeaderOfASC("/nonexistent/dir/x.asc", comment, columns, rows, a, b, c, d),
               EInOutError);
}

}  // namespace
}  // namespace vrk
