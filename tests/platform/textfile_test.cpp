/*
 * Checks TextFile, a line-oriented text file: Reset opens for reading, Rewrite and Append open for
 * writing, and Close finishes. TextFileTest gives each test a fresh temporary folder; Put writes
 * raw bytes to a file there, Bytes reads a file back raw, and Path only builds a name. The later
 * tests pin down the error codes and messages raised. They also pin down that a rewritten or
 * appended file replaces the old content only when closed normally.
 */
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include "common/filelimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vrk {
namespace {

class TextFileTest : public testing::Test {
protected:
  TextFileTest()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrk-text-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~TextFileTest() override { std::filesystem::remove_all(dir_); }

  std::string Put(const std::string& bytes, const std::string& name = "t.txt")
  {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Bytes(const std::string& name = "t.txt")
  {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
  std::string dir_;
};

TEST_F(TextFileTest, ReadLnAcceptsEveryLineEnd)
{
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"missing last line end", "a\r\nlast", {"a", "last"}},
      {"empty lines", "\r\n\n\rx", {"", "", "", "x"}},
      {"empty file", "", {}},
      {"tabs and bytes stay", "\tä\x01\r\n", {"\tä\x01"}},
  };
  for (const auto& c : cases) {
    TextFile f(Put(c.bytes));
    f.Reset();
    std::vector<std::string> lines;
    // Eof turns true right after the last line is consumed, so an empty file gives no lines and a
    // final line without an end is still returned.
    while (!f.Eof())
      lines.push_back(f.ReadLn());
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(f.ReadLn(), "") << c.name;  // reading at the end gives nothing
    f.Close();
  }
}

TEST_F(TextFileTest, CharactersAndLineEnds)
{
  TextFile f(Put("ab\r\nc"));
  f.Reset();
  EXPECT_FALSE(f.Eoln());
  EXPECT_EQ(f.ReadChar(), 'a');
  EXPECT_EQ(f.ReadChar(), 'b');
  // Eoln is true when the next character is a CR, and ReadChar returns the CR and LF as ordinary
  // characters. Past the last byte, both Eof and Eoln hold and ReadChar yields '\x1a'.
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadChar(), '\r');
  EXPECT_EQ(f.ReadChar(), '\n');
  f.SkipLn();  // to the end: there is no further line end
  EXPECT_TRUE(f.Eof());
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadChar(), '\x1a');
}

TEST_F(TextFileTest, WritingEndsLinesInCrLf)
{
  TextFile f(Path("w.txt"));
  f.Rewrite();
  f.WriteLn("first");
  f.Write("sec");
  f.WriteLn("ond");
  f.WriteLn();
  f.Write("no end");
  f.Close();
  // WriteLn with no argument writes just CR LF, while Write leaves the line open, so the last text
  // has no end.
  EXPECT_EQ(Bytes("w.txt"), "first\r\nsecond\r\n\r\nno end");

  // Append keeps everything and continues right after "no end", so the next WriteLn finishes that
  // line.
  f.Append();
  f.WriteLn("!");
  f.Close();
  EXPECT_EQ(Bytes("w.txt"), "first\r\nsecond\r\n\r\nno end!\r\n");

  f.Rewrite();  // empties the file
  f.Close();
  EXPECT_EQ(Bytes("w.txt"), "");
}

TEST_F(TextFileTest, FreeFormatNumbers)
{
  TextFile f(Put("  12\t-7\r\n\r\n 3.5e2 $1F\n-0.25"));
  f.Reset();
  // Number reads skip blanks, tabs and line ends, including the empty line, before each number.
  // $1F reads as hexadecimal 31. Once the last number is consumed Eof is true, and a further read
  // raises.
  EXPECT_EQ(f.ReadInteger(), 12);
  EXPECT_EQ(f.ReadInteger(), -7);
  EXPECT_DOUBLE_EQ(f.ReadReal(), 350.0);
  EXPECT_EQ(f.ReadInteger(), 31);
  EXPECT_DOUBLE_EQ(f.ReadReal(), -0.25);
  EXPECT_TRUE(f.Eof());
  EXPECT_THROW(f.ReadInteger(), EInOutError);  // nothing left
}

TEST_F(TextFileTest, NumberFollowedByCommentOnItsLine)
{
  TextFile f(Put("3\t;nr. of columns\r\n5\r\n"));
  f.Reset();
  // ReadInteger stops at the tab after 3, so SkipLn is needed to drop the comment and the line end
  // before the next number.
  EXPECT_EQ(f.ReadInteger(), 3);
  f.SkipLn();
  EXPECT_EQ(f.ReadInteger(), 5);
}

TEST_F(TextFileTest, MalformedNumbersRaise)
{
  struct Case {
    const char* text;
    bool integer;
  };
  const Case cases[] = {{"12a", true}, {"1.5", true}, {"x", true}, {"1,5", false}, {"--1", false}};
  for (const auto& c : cases) {
    TextFile f(Put(c.text));
    f.Reset();
    try {
      if (c.integer)
        f.ReadInteger();
      else
        f.ReadReal();
      ADD_FAILURE() << c.text << " was read";
    } catch (const EInOutError& e) {
      // Malformed input raises error code 106, with the offending text in the message.
      EXPECT_EQ(e.ErrorCode(), 106) << c.text;
      EXPECT_NE(e.Message().find(c.text), std::string::npos) << e.Message();
    }
  }
}

TEST_F(TextFileTest, FailuresRaise)
{
  TextFile missing(Path("missing.txt"));
  try {
    missing.Reset();
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    // Opening a missing file reports the system errno ENOENT and names the file.
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_NE(e.Message().find("missing.txt"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(missing.Append(), EInOutError);  // appending never creates
  EXPECT_FALSE(std::filesystem::exists(Path("missing.txt")));
  EXPECT_THROW(TextFile(Path("no/dir/x.txt")).Rewrite(), EInOutError);
  // An empty name resolves to the test folder itself, which cannot be read as a file.
  EXPECT_THROW(TextFile(Path("")).Reset(), EInOutError);  // the folder itself

  TextFile closed(Put("x"));
  // A file that was never opened refuses reads, writes and Close.
  EXPECT_THROW(closed.ReadLn(), EInOutError);
  EXPECT_THROW(closed.WriteLn("x"), EInOutError);
  EXPECT_THROW(closed.Close(), EInOutError);

  TextFile reading(Put("x"));
  reading.Reset();
  // A file open for reading refuses writes, and one open for writing refuses reads and Eof.
  EXPECT_THROW(reading.WriteLn("y"), EInOutError);
  TextFile writing(Path("out.txt"));
  writing.Rewrite();
  EXPECT_THROW(writing.ReadLn(), EInOutError);
  EXPECT_THROW(writing.Eof(), EInOutError);
}

TEST_F(TextFileTest, AssignAndBackslashNames)
{
  Put("one\r\n", "a.txt");
  Put("two\r\n", "b.txt");
  TextFile f(Path("a.txt"));
  f.Reset();
  // Assign closes the open file before taking the new name.
  f.Assign(Path("b.txt"));  // closes a.txt
  EXPECT_FALSE(f.IsOpen());
  f.Reset();
  EXPECT_EQ(f.ReadLn(), "two");
  std::string backslashed = Path("a.txt");
  // The last slash is swapped for a backslash. Opening still reaches a.txt, while FileName reports
  // the name exactly as assigned.
  backslashed[backslashed.rfind('/')] = '\\';
  f.Assign(backslashed);
  f.Reset();
  EXPECT_EQ(f.ReadLn(), "one");
  EXPECT_EQ(f.FileName(), backslashed);
}

TEST_F(TextFileTest, RewrittenFileReplacesThePreviousOneOnlyWhenWhole)
{
  const std::string previous = "previous\r\n";
  Put(previous, "w.txt");
  // Counts the entries in the test folder; a count of one means the rewrite left no extra file
  // next to w.txt.
  auto files = [&] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Path("w.txt")).parent_path()))
      ++n;
    return n;
  };

  // Until Close the previous file stays, flushed or not.
  TextFile f(Path("w.txt"));
  f.Rewrite();
  f.WriteLn("new");
  f.Flush();
  // Even after Flush the old bytes are still there; the new content replaces them only at Close.
  EXPECT_EQ(Bytes("w.txt"), previous);
  f.Close();
  EXPECT_EQ(Bytes("w.txt"), "new\r\n");

  // An exception that destroys the file on the way drops the new content.
  Put(previous, "w.txt");
  try {
    TextFile g(Path("w.txt"));
    g.Rewrite();
    g.WriteLn("half");
    // Destroying g while this exception unwinds must discard "half" and keep the previous file.
    throw EConvertError("a writer's failure");
  } catch (const EConvertError&) {
  }
  EXPECT_EQ(Bytes("w.txt"), previous);
  EXPECT_EQ(files(), 1);

  // A file destroyed in the ordinary way without Close is written, as before.
  {
    TextFile g(Path("w.txt"));
    g.Rewrite();
    // Leaving the scope normally without Close still writes the content.
    g.Write("unclosed");
  }
  EXPECT_EQ(Bytes("w.txt"), "unclosed");

  // A write that fails part of the way through (here a file-size limit),
  // rewriting or appending.
  for (const bool append : {false, true}) {
    Put(previous, "w.txt");
    // The 4096-byte limit is well below what 5000 lines need, so a write fails with EFBIG part
    // way. Afterwards the file must be closed, the previous content kept even when appending, and
    // no extra file left behind.
    const testsupport::FileSizeLimit limit(4096);
    TextFile g(Path("w.txt"));
    append ? g.Append() : g.Rewrite();
    try {
      for (int i = 0; i < 5000; ++i)
        g.WriteLn("a line that takes some room");
      g.Close();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), EFBIG);
    }
    EXPECT_FALSE(g.IsOpen());
    EXPECT_EQ(Bytes("w.txt"), previous) << append;
    EXPECT_EQ(files(), 1);
  }
}

}  // namespace
}  // namespace vrk
