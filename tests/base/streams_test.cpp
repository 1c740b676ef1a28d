/*
 * Tests the stream helpers: byte and line writers, fixed-size integer and extended records, line
 * readers with several line-end modes, whole-stream readers, number scanners over strings and
 * streams, XML tag readers over streams and text files, a script-driven extractor and a
 * callback-driven search and replace. Most tests run table-driven cases through a TStringStream
 * built from a literal, so stream positions are 0-based offsets, while the string scanners take
 * and update 1-based positions. XmlFile gives each test its own temporary file and removes it in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/streams.h"
#include "base/univconst.h"

namespace vrk {
namespace {

// The scanners clamp overflowing input to this value instead of returning infinity.
constexpr double kMax = static_cast<double>(uc_MaxDouble);

std::string StreamBytes(TStringStream& s) { return s.DataString(); }

TEST(StreamHelpers, WritesBytesAndLines) {
  TStringStream s;
  const std::string big(5000, 'x');  // more than one buffer
  WriteStringStream(s, big);
  WriteStringStream(s, "");
  WriteLnStream(s, "ab");
  // The empty string writes nothing, and WriteLnStream follows its text with CR LF.
  EXPECT_EQ(StreamBytes(s), big + "ab\r\n");
}

TEST(StreamHelpers, LongintIsLittleEndian) {
  TStringStream s;
  WriteLongintToStream(s, 0x12345678);
  // -2 is stored as four bytes in two's complement, lowest byte first.
  WriteLongintToStream(s, -2);
  EXPECT_EQ(StreamBytes(s), std::string("\x78\x56\x34\x12\xFE\xFF\xFF\xFF", 8));
  s.SetPosition(0);
  // error starts out true so the EXPECT_FALSE checks show that a successful read clears it.
  bool error = true;
  EXPECT_EQ(ReadLongintFromStream(s, error), 0x12345678);
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadLongintFromStream(s, error), -2);
  EXPECT_FALSE(error);
  // A third read finds no bytes left after the eight written, so it returns 0 and sets error.
  EXPECT_EQ(ReadLongintFromStream(s, error), 0);
  EXPECT_TRUE(error);

  // Three bytes, one short of a longint.
  TStringStream truncated(std::string("\x01\x02\x03", 3));
  EXPECT_EQ(ReadLongintFromStream(truncated, error), 0);
  EXPECT_TRUE(error);
}

TEST(StreamHelpers, ExtendedIsTheTenByteFormat) {
  TStringStream s;
  WriteExtendedToStream(s, 1.0L);
  EXPECT_EQ(StreamBytes(s), std::string("\0\0\0\0\0\0\0\x80\xFF\x3F", 10));
  const long double third = 1.0L / 3.0L;  // needs all 64 mantissa bits
  WriteExtendedToStream(s, third);
  WriteExtendedToStream(s, -uc_MaxExtended);
  // Three records of ten bytes each.
  EXPECT_EQ(s.Size(), 30);
  s.SetPosition(0);
  bool error = true;
  // Each value comes back exactly, the full-precision third and the most negative extended
  // included.
  EXPECT_EQ(ReadExtendedFromStream(s, error), 1.0L);
  EXPECT_EQ(ReadExtendedFromStream(s, error), third);
  EXPECT_EQ(ReadExtendedFromStream(s, error), -uc_MaxExtended);
  EXPECT_FALSE(error);

  // Nine bytes, one short of a record.
  TStringStream truncated(std::string(9, '\x11'));
  EXPECT_EQ(ReadExtendedFromStream(truncated, error), 0.0L);
  EXPECT_TRUE(error);
}

// Collects lines until ReadLnStream signals the end of the stream, so a trailing line end adds a
// final empty line and empty input gives one empty line.
std::vector<std::string> ReadStreamLines(const std::string& data, int mode) {
  TStringStream s(data);
  std::vector<std::string> lines;
  bool eos = false;
  while (!eos) lines.push_back(ReadLnStream(s, eos, mode));
  return lines;
}

TEST(StreamHelpers, ReadLnStreamLineEndModes) {
  using Lines = std::vector<std::string>;
  // Modes 0 and 4 end a line at CR LF; mode 2 ends one at each CR and at each LF, so CR LF yields
  // an extra empty line; mode 1 ends only at CR and drops LF; mode 3 ends at LF CR and drops a CR
  // LF pair found inside a line.
  struct Case {
    std::string data;
    int mode;
    Lines want;
  } cases[] = {
      {"a\r\nb", 4, {"a", "b"}},
      {"a\r\nb", 0, {"a", "b"}},
      {"a\r\nb", 2, {"a", "", "b"}},
      {"a\nb\rc", 1, {"ab", "c"}},
      {"a\n\rb\r\nc", 3, {"a", "bc"}},
      {"a\tb\x01", 0, {"a\tb"}},  // the tab stays, other control bytes go
      {"a\n", 0, {"a", ""}},
      {"", 2, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadStreamLines(c.data, c.mode), c.want) << "mode " << c.mode;
}

TEST(StreamHelpers, WholeStreamReaders) {
  TStringStream s("one\ntwo\nthree");
  s.SetPosition(4);
  // Reads from the current offset 4 to the end and leaves the position there, so the next call has
  // nothing left to return.
  EXPECT_EQ(StreamAsString(s), "two\nthree");
  EXPECT_EQ(StreamAsString(s), "");

  s.SetPosition(0);
  // Counts the two LF bytes; the unterminated last line adds none, and the whole stream is read.
  EXPECT_EQ(CountLinesInStream(s), 2);
  EXPECT_EQ(s.Position(), s.Size());

  s.SetPosition(0);
  EXPECT_TRUE(FindInStream(s, 'w'));
  // 'w' sits at offset 5, and the position ends one byte past the match.
  EXPECT_EQ(s.Position(), 6);
  // The search goes on from offset 6, where no 'w' follows, and a failed search runs to the end.
  EXPECT_FALSE(FindInStream(s, 'w'));
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(StreamHelpers, ReadStreamUntil) {
  // The delimiter straddles the first 256-byte chunk.
  const std::string head(250, 'a');
  // The 250 'a' bytes plus the six-byte delimiter end at offset 256, where the read stops; the
  // delimiter is matched ignoring case.
  TStringStream s(head + "</END>tail");
  int err = 5;
  EXPECT_EQ(ReadStreamUntil(s, "</end>", err), head + "</END>");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(s.Position(), 256);
  EXPECT_EQ(StreamAsString(s), "tail");

  TStringStream missing("no delimiter here");
  // Without the delimiter the whole rest is returned, err becomes -1 and the stream is consumed.
  EXPECT_EQ(ReadStreamUntil(missing, "#", err), "no delimiter here");
  EXPECT_EQ(err, -1);
  EXPECT_EQ(missing.Position(), missing.Size());

  TStringStream empty("abc");
  // An empty delimiter fails at once and leaves the stream where it was.
  EXPECT_EQ(ReadStreamUntil(empty, "", err), "");
  EXPECT_EQ(err, -1);
  EXPECT_EQ(empty.Position(), 0);
}

// A failed scan leaves pos where it was, and a start below 1 acts as 1, so "12" from -3 ends at 3;
// results saturate at the int limits instead of wrapping.
TEST(Scanners, ScanDecimal) {
  struct Case {
    std::string s;
    int pos, want, wantPos;
  } cases[] = {
      {" +42abc", 1, 42, 5},
      {"-7", 1, -7, 3},
      {"x5", 1, 0, 1},
      {"", 1, 0, 1},
      {"  ", 1, 0, 2},  // blanks are skipped up to the last character only
      {"12", 9, 0, 9},
      {"12", -3, 12, 3},
      {"99999999999", 1, INT_MAX, 12},  // saturates
      {"-99999999999", 1, INT_MIN, 13},
      {"2147483647", 1, INT_MAX, 11},
      {"-2147483648", 1, INT_MIN, 12},
  };
  for (const auto& c : cases) {
    int pos = c.pos;
    EXPECT_EQ(ScanDecimal(c.s, pos), c.want) << c.s;
    EXPECT_EQ(pos, c.wantPos) << c.s;
  }
}

// decPSep 1 takes only '.', 2 only ',', 3 either, and 0 neither in these cases ("3,25" stops at
// position 2 with 0 and 1). With 3 a second separator just ends the number, while with 1 it is an
// error giving 0. Blanks are skipped but a tab is not, a blank after the sign fails, and with
// allowExponent false the 'E' ends the number.
TEST(Scanners, ScanFPNum) {
  struct Case {
    std::string s;
    bool allowExponent;
    int decPSep;
    int pos;
    double want;
    int wantPos;
  } cases[] = {
      {"  -12.5e3xyz", true, 3, 1, -12500, 10},
      {"3,25", true, 1, 1, 3, 2},
      {"3,25", true, 2, 1, 3.25, 5},
      {"3,25", true, 0, 1, 3, 2},
      {"1.2.3", true, 3, 1, 1.2, 4},
      {"1.2.3", true, 1, 1, 0, 4},  // error: left on the offending character
      {"7.", true, 1, 1, 7, 3},
      {".5", true, 1, 1, 0.5, 3},
      {"+3 4", true, 1, 1, 3, 3},
      {"2.5E3", false, 1, 1, 2.5, 4},
      {"1e+05x", true, 1, 1, 1e5, 6},
      {"1e", true, 1, 1, 0, 3},
      {"1e-x", true, 1, 1, 0, 4},
      {"- 5", true, 1, 1, 0, 2},
      {"\t5", true, 1, 1, 0, 1},
      {"", true, 1, 1, 0, 1},
      {"abc", true, 1, 7, 0, 7},
      {"x 9", true, 1, 2, 9, 4},
      {"1E9999", true, 1, 1, kMax, 7},  // clamped, not overflowed
      {"-1E99999999999", true, 1, 1, -kMax, 15},
      {"1.8e308", true, 1, 1, kMax, 8},
      {"1E-9999", true, 1, 1, 0, 8},
      {"1" + std::string(400, '0'), true, 1, 1, kMax, 402},
      {"0." + std::string(400, '0') + "1", true, 1, 1, 0, 404},
  };
  // substr keeps the 400-digit inputs short in failure messages.
  for (const auto& c : cases) {
    int pos = c.pos;
    EXPECT_EQ(ScanFPNum(c.s, c.allowExponent, c.decPSep, pos), c.want) << c.s.substr(0, 20);
    EXPECT_EQ(pos, c.wantPos) << c.s.substr(0, 20);
  }
}

// Unlike ScanStreamDecimal below, the floating-point scanner leaves the byte that ends the number
// unread, so "1E9999 " stops at 6 before the blank and "1.2.3" stops at offset 3 on the second
// '.'.
TEST(Scanners, StreamScanners) {
  struct Case {
    std::string data;
    int decPSep;
    double want;
    std::int64_t wantPos;
  } cases[] = {
      {"\r\n\t 4.5;", 1, 4.5, 7},  // line ends and tabs lead in; ";" is read again
      {"42", 1, 42, 2},
      {"1.2.3", 3, 0, 3},  // a second separator is always an error here
      {"1E9999 ", 1, kMax, 6},
      {"-", 1, 0, 1},
      {"", 1, 0, 0},
  };
  for (const auto& c : cases) {
    TStringStream s(c.data);
    EXPECT_EQ(ScanStreamFPNum(s, true, c.decPSep), c.want) << c.data;
    EXPECT_EQ(s.Position(), c.wantPos) << c.data;
  }

  struct IntCase {
    std::string data;
    int want;
    std::int64_t wantPos;
  } ints[] = {
      {"  -17x9", -17, 6},  // the byte that ends the number is consumed
      {"+5", 5, 2},
      {"99999999999", INT_MAX, 11},
      {"", 0, 0},
      {"z", 0, 1},
  };
  for (const auto& c : ints) {
    TStringStream s(c.data);
    EXPECT_EQ(ScanStreamDecimal(s), c.want) << c.data;
    EXPECT_EQ(s.Position(), c.wantPos) << c.data;
  }
}

// Names match ignoring case; a quoted value may hold blanks and '=', blanks around '=' are
// allowed, an unclosed quote runs to the end, and a name without '=' gives an empty value.
TEST(XmlReading, ScanForXMLAttrib) {
  struct Case {
    std::string attributes, name, want;
  } cases[] = {
      {"x= 1.5E+02 y=2", "X", "1.5E+02"},
      {"name=\"a b=c\" z=1", "name", "a b=c"},
      {"name=\"a b=c\" z=1", "z", "1"},
      {"a=1 b\"=2", "b", ""},  // malformed pair ends the search
      {"a=1 b=2", "c", ""},
      {"a = 1", "a", "1"},
      {"A=\"X y\"", "a", "X y"},
      {"a==1 b=2", "b", ""},
      {"a=\"open", "a", "open"},
      {"flag", "flag", ""},
      {"", "a", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScanForXMLAttrib(c.attributes, c.name), c.want) << c.attributes << " / " << c.name;
}

// The readers return the last index, 3, for any tag not listed before it, for the end of input and
// for unterminated markup.
constexpr std::string_view kTags[] = {"cell", "visible", "/kohonen", "dummy"};

TEST(XmlReading, ReadNextTagInStream) {
  struct Case {
    std::string data;
    int want;
    std::string attributes, contents;
  } cases[] = {
      {"<cell ix=1 iy=2>multi\r\nline</CELL>", 0, "ix=1 iy=2", "multi\r\nline"},
      {"  junk <visible val=1 />", 1, "val=1", ""},
      {"<visible/>", 1, "", ""},
      {"</kohonen>", 2, "", ""},
      {"<other a=1>x</other>", 3, "a=1", "x"},
      {"", 3, "", ""},
      {"<cell ix=1", 3, "", ""},  // unterminated tag
  };
  // Both outputs start as "old" to show that every outcome, failure included, overwrites them; an
  // unlisted tag still has its attributes and contents read.
  for (const auto& c : cases) {
    TStringStream s(c.data);
    std::string attributes = "old", contents = "old";
    EXPECT_EQ(ReadNextTagInStream(s, kTags, attributes, contents), c.want) << c.data;
    EXPECT_EQ(attributes, c.attributes) << c.data;
    EXPECT_EQ(contents, c.contents) << c.data;
  }
  // An element whose end tag never comes is reported like the end of the input.
  TStringStream open("<cell>abc");
  std::string attributes, contents;
  EXPECT_EQ(ReadNextTagInStream(open, kTags, attributes, contents), 3);
}

TEST(XmlReading, ScanAndSplitStreamsAtTags) {
  // The b nested inside a is found, its contents are the raw text up to its end tag including the
  // inner c, and the second search resumes after that end tag.
  TStringStream s("<a><b x=1>in<c/></b></a><b y=2/>");
  std::string attributes, contents;
  EXPECT_TRUE(ScanStreamForXMLTag(s, "B", attributes, contents));
  EXPECT_EQ(attributes, "x=1");
  EXPECT_EQ(contents, "in<c/>");
  EXPECT_TRUE(ScanStreamForXMLTag(s, "b", attributes, contents));
  EXPECT_EQ(attributes, "y=2");
  EXPECT_FALSE(ScanStreamForXMLTag(s, "b", attributes, contents));

  TStringStream t("text <i>x</i> more <cell a=1>");
  int index = -1;
  // Unlisted tags such as i pass through as text; reading stops before the first listed tag and
  // index names it.
  EXPECT_EQ(ReadStreamUntilTagList(t, kTags, index), "text <i>x</i> more ");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ReadNextTagInStream(t, kTags, attributes, contents), 3);  // left on the tag
  TStringStream u("no tags");
  // With no listed tag the whole rest is returned and index is the last entry's.
  EXPECT_EQ(ReadStreamUntilTagList(u, kTags, index), "no tags");
  EXPECT_EQ(index, 3);
}

class XmlFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The random seed and the test name make each test's file name distinct.
    path_ = (std::filesystem::temp_directory_path() /
             ("vrk_streams_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  // Opens the file anew, so it sees everything written before it.
  std::string ReadAll() {
    TFileStream f(path_, fmOpenRead);
    return StreamAsString(f);
  }
  std::string path_;
};

TEST_F(XmlFile, TagsInATextFile) {
  {
    // The inner block ends this writer before TextFile opens the same file.
    TFileStream f(path_, fmCreate);
    WriteStringStream(f, "<cell ix=1 iy=2>multi\r\nline</CELL>\r\n<visible val=1 />\r\n</kohonen>");
  }
  TextFile f(path_);
  f.Reset();
  std::string attributes, contents;
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attributes, contents), 0);
  EXPECT_EQ(attributes, "ix=1 iy=2");
  EXPECT_EQ(contents, "multi\r\nline");
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attributes, contents), 1);
  EXPECT_EQ(attributes, "val=1");
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attributes, contents), 2);
  EXPECT_EQ(contents, "");
  // After the root's end tag only the end of the file is left.
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attributes, contents), 3);  // end of the file
}

TEST_F(XmlFile, CommonLayoutWrittenAndReadBack) {
  {
    TextFile f(path_);
    f.Rewrite();
    WriteXMLStateHeader(f, true, "  ", "TCustomTextLabel", "custtextlbl", "1.0", "First");
    f.WriteLn("  <layer val=3 />");
    f.WriteLn("  </custtextlbl>");
    WriteXMLStateHeader(f, false, "", "TCustomTextLabel", "custtextlbl", "1.0", "Second");
    f.WriteLn("<layer val=\"7\" />");
    f.WriteLn("<caption>two words</caption>");
    f.WriteLn("</custtextlbl>");
    f.Close();
  }
  const std::string head =
      "  <?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "  <!-- TCustomTextLabel / VRK Component Suite -->\r\n"
      "  <custtextlbl sig=\"DARAVoriz\" vers=\"1.0\" id=\"First\">\r\n";
  // Only the leading bytes are compared, so the lines that follow the first header do not matter
  // here.
  EXPECT_EQ(ReadAll().substr(0, head.size()), head);

  static constexpr std::string_view tags[] = {"layer", "caption", "/custtextlbl", "invalidtag"};
  struct Case {
    std::string id;
    std::string layer, caption;
  } cases[] = {{"second", "7", "two words"}, {"", "3", ""}, {" FIRST ", "3", ""}};
  // Ids match ignoring case after trimming, and an empty id finds the first root, whose layer is 3
  // and which has no caption.
  for (const auto& c : cases) {
    TextFile f(path_);
    f.Reset();
    ASSERT_TRUE(FindXMLStateRoot(f, "custtextlbl", StripLTBlanks(c.id))) << c.id;
    std::string attributes, contents, layer, caption;
    int index;
    // Reads until the end tag (2) or the last entry (3); expecting 2 shows the element ended
    // normally.
    while ((index = ReadNextTagInTextFile(f, tags, attributes, contents)) < 2) {
      // ScanForXMLAttrib drops the quotes around "7".
      if (index == 0) layer = ScanForXMLAttrib(attributes, "val");
      if (index == 1) caption = contents;
    }
    EXPECT_EQ(index, 2) << c.id;
    EXPECT_EQ(layer, c.layer) << c.id;
    EXPECT_EQ(caption, c.caption) << c.id;
  }

  TextFile f(path_);
  f.Reset();
  // Reset rewinds before each search; neither an unknown id nor an unknown root name is found.
  EXPECT_FALSE(FindXMLStateRoot(f, "custtextlbl", "third"));
  f.Reset();
  EXPECT_FALSE(FindXMLStateRoot(f, "kohonen", ""));
}

// ExtractFromStream's result, 0 on success or the number of the failing script line, goes to
// failedLine, and the output is returned either way.
std::string Extract(const std::string& input, const std::string& script, int& failedLine) {
  TStringStream in(input);
  TMemoryStream out;
  TStringList lines;
  lines.SetText(script);
  failedLine = ExtractFromStream(in, out, lines);
  out.SetPosition(0);
  return StreamAsString(out);
}

TEST(StreamEditing, ExtractFromStream) {
  struct Case {
    std::string input, script, want;
    int failedLine;
  } cases[] = {
      {"Name: Alpha;Name: Beta;x",
       "# names, one per line\nmakeupper\nlabel next\nfind Name:\\#20\nifnotfound endpos\nsetmark\n"
       "find ;\niffound copyrel\niffound dellast 1\niffound insert \\#0D\\#0A\nloop next",
       "ALPHA\r\nBETA\r\n", 0},
      {"ABA", "convertbyte 65 66\ncopyall", "BBB", 0},
      {"abcdef", "copyabs 1 3\ninsertbyte 33\nincpos 4\ncopyrel 5", "bc!ef", 0},
      {"abcdef", "findwithin 3 d\nifnotfound insert no\nfindwithin 4 d\niffound copyall", "noef", 0},
      {"abc", "copyall\ndellast 2\nresetpos\nmakelower\ncopyrel 1", "aa", 0},
      {"abc", "label a\nloop a\ninsert done", "done", 0},  // a loop that consumes nothing ends
      {"abc", "insert x\nincpos many", "x", 2},
      {"abc", "frobnicate", "", 1},
      {"abc", "loop nowhere", "", 1},
  };
  for (const auto& c : cases) {
    int failed = -1;
    EXPECT_EQ(Extract(c.input, c.script, failed), c.want) << c.script;
    EXPECT_EQ(failed, c.failedLine) << c.script;
  }
}

TEST(StreamEditing, SearchAndReplace) {
  auto run = [](const std::string& text, const std::string& search, const std::string& replace,
                bool ignoreCase, int startPos, int maxCount, const std::string& stop, int& count) {
    TMemoryStream source, target;
    WriteStringStream(source, text);
    int n = 0;
    // The callback appends a running count to each replacement, so the output shows which matches
    // were replaced.
    count = SearchAndReplace(source, target, search, replace, ignoreCase, startPos, maxCount, stop,
                             [&n](std::string_view, std::string& r) { r += std::to_string(++n); });
    return StreamAsString(target);
  };
  struct Case {
    std::string text, search, replace;
    bool ignoreCase;
    int startPos, maxCount;
    std::string stop, want;
    int count;
  } cases[] = {
      {"a-b-c-d", "-", "+", false, 0, 0, "", "a+1b+2c+3d", 3},
      {"a-b-c-d", "-", "+", false, 0, 2, "", "a+1b+2c-d", 2},
      {"a-b-c-d", "-", "+", false, 2, 0, "", "a-b+1c+2d", 2},
      {"a-b-c-d", "-", "+", false, 0, 0, "c", "a+1b+2c-d", 2},
      {"xAyaz", "a", "_", true, 0, 0, "", "x_1y_2z", 2},
      {"abc", "", "_", false, 0, 0, "", "abc", 0},
      {"abc", "b", "_", false, 99, 0, "", "abc", 0},
  };
  // startPos is a 0-based offset (2 skips the '-' at offset 1 but still copies it), maxCount 0
  // sets no limit, replacing stops at the stop text, and an empty search or a start past the end
  // copies the text unchanged with count 0.
  for (const auto& c : cases) {
    int count = -1;
    EXPECT_EQ(run(c.text, c.search, c.replace, c.ignoreCase, c.startPos, c.maxCount, c.stop, count), c.want);
    EXPECT_EQ(count, c.count) << c.text;
  }
}

}  // namespace
}  // namespace vrk
