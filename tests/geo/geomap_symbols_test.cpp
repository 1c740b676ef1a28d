/*
 * Tests the symbol repository: entry counts, default records, how indices and names out of range
 * are handled, backup and restore, assignment, and the XML file round trip, including files that
 * are malformed. A fixture gives each test its own temporary directory named after the test,
 * emptied before and removed after it. Symbol(i) builds a record whose every field comes from one
 * number, so any field lost or swapped on the way shows as a mismatch.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vrk {
namespace {

namespace fs = std::filesystem;

class SymbolRepository : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The test's own name keeps tests from sharing or overwriting one another's files.
    dir = fs::temp_directory_path() /
          ("vrk_geomap_sym_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removing first clears whatever a run that stopped early left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  static TSymbol Symbol(int i)
  {
    TSymbol s;
    // Modulo 9 keeps the element among nine element values, so each index gives a valid element.
    s.Element = static_cast<TLandMarkElement>(i % 9);
    s.Size = i;
    s.ColorFg = static_cast<TColor>(0x102030 * i);
    s.ColorBg = static_cast<TColor>(0xFFFFFF - i);
    s.Transp = i % 2 == 1;
    s.Dir = 10 * i;
    s.Leng = 3 * i;
    // The name holds <, >, & and quotes, so a file round trip only matches if these are escaped
    // and read back.
    s.Name = "Symbol <" + std::to_string(i) + "> & \"Co\"";
    s.Category = -i;
    return s;
  }

  fs::path dir;
};

TEST_F(SymbolRepository, EntriesDefaultsAndRanges)
{
  TSymbolRepository r(nullptr);
  EXPECT_EQ(r.NumEntries(), 0);
  const TSymbol d = DefaultSymbolRecord();
  EXPECT_EQ(d.Element, lmCross);
  EXPECT_EQ(d.Size, 8);
  EXPECT_EQ(d.ColorFg, clBlack);
  EXPECT_EQ(d.ColorBg, static_cast<TColor>(0x0000FF));
  EXPECT_EQ(d.Dir, 90);
  EXPECT_EQ(d.Leng, 40);

  r.SetNEntries(3);
  // Indices 0 and 4 lie outside 1..3, yet they too read as the default record.
  for (int i = 0; i <= 4; ++i)
    EXPECT_EQ(r.GetValues(i), d) << i;  // new entries are defined: the default style
  r.SetValues(2, Symbol(5));
  r.SetValues(4, Symbol(6));  // beyond the count: nothing
  // A negative count is ignored: the repository keeps its 3 entries.
  r.SetNEntries(-1);
  EXPECT_EQ(r.NumEntries(), 3);
  EXPECT_EQ(r.GetValues(2), Symbol(5));
  TSymbol longName = Symbol(1);
  longName.Name = std::string(45, 'n');
  // A 45-character name is kept to its first 40 characters.
  r.SetValues(1, longName);
  EXPECT_EQ(r.GetValues(1).Name, std::string(40, 'n'));
  // Clear resets every entry to the default but keeps the count.
  r.Clear();
  EXPECT_EQ(r.NumEntries(), 3);
  EXPECT_EQ(r.GetValues(2), d);
}

TEST_F(SymbolRepository, BackupRestoreAndAssign)
{
  TSymbolRepository r(nullptr);
  r.SetNEntries(2);
  r.SetValues(1, Symbol(1));
  r.SetValues(2, Symbol(2));
  // The backup holds 2 entries; Restore brings back both the count and the values, undoing the
  // later resize and edit.
  r.Backup();
  r.SetNEntries(3);
  r.SetValues(1, Symbol(7));
  r.Restore();
  EXPECT_EQ(r.NumEntries(), 2);
  EXPECT_EQ(r.GetValues(1), Symbol(1));

  TSymbolRepository copy(nullptr);
  r.SetNEntries(1);
  // Assign also copies the backup: the copy holds 1 entry, yet its backup still has 2, from which
  // Restore recovers entry 2.
  copy.Assign(&r);
  EXPECT_EQ(copy.NumEntries(), 1);
  EXPECT_EQ(copy.BackupCount(), 2);
  copy.Restore();
  EXPECT_EQ(copy.GetValues(2), Symbol(2));
}

TEST_F(SymbolRepository, FileRoundTripKeepsEveryField)
{
  TSymbolRepository r(nullptr);
  r.SetNEntries(9);
  for (int i = 1; i <= 9; ++i)
    r.SetValues(i, Symbol(i));
  r.StoreOnFile(Path("sym.xml"), "Town");
  // The file was stored with id "Town": "town" matches regardless of case, and an empty id accepts
  // any file.
  for (const char* id : {"town", ""}) {
    TSymbolRepository back(nullptr);
    // Two preset entries are replaced by the file's 9, not merged with them.
    back.SetNEntries(2);
    ASSERT_TRUE(back.LoadFromFile(Path("sym.xml"), id));
    ASSERT_EQ(back.NumEntries(), 9);
    for (int i = 1; i <= 9; ++i)
      EXPECT_EQ(back.GetValues(i), Symbol(i)) << i;
  }
  TSymbolRepository other(nullptr);
  EXPECT_FALSE(other.LoadFromFile(Path("sym.xml"), "village"));
  EXPECT_FALSE(other.LoadFromFile(Path("missing.xml"), ""));
}

TEST_F(SymbolRepository, MalformedFilesChangeNothing)
{
  TSymbolRepository r(nullptr);
  r.SetNEntries(1);
  r.SetValues(1, Symbol(3));
  const std::string root = "<lmsymbols sig=\"DARAVoriz\" id=\"a\">\n";
  // A size that is no number, a colour that is no hex, and a root never closed: each fails the
  // whole load, keeping the earlier entry.
  for (const std::string& text : {root + "<symbol size=\"big\" />\n</lmsymbols>\n",
                                   root + "<symbol colorfg=\"GG\" />\n</lmsymbols>\n",
                                   root + "<symbol size=\"3\" />\n"}) {
    std::ofstream(Path("bad.xml"), std::ios::binary) << text;
    EXPECT_FALSE(r.LoadFromFile(Path("bad.xml"), ""));
    EXPECT_EQ(r.NumEntries(), 1);
    EXPECT_EQ(r.GetValues(1), Symbol(3));
  }
  // The unknown landmark element is skipped; the symbol takes size 3 and otherwise equals the
  // default record, and id "A" matches root id "a".
  std::ofstream(Path("ok.xml"), std::ios::binary)
      << root << "<landmark lat=\"1\" />\n<symbol element=\"STAR\" size=\"3\" />\n</lmsymbols>\n";
  ASSERT_TRUE(r.LoadFromFile(Path("ok.xml"), "A"));
  ASSERT_EQ(r.NumEntries(), 1);
  TSymbol expected = DefaultSymbolRecord();
  expected.Size = 3;
  EXPECT_EQ(r.GetValues(1), expected);
}

TEST_F(SymbolRepository, RootAfterBytesThatAreNoUTF8)
{
  // Lower-casing such bytes changes their length; the root's attributes must still be found.
  std::ofstream(Path("in.xml"), std::ios::binary)
      << "\xff\xff\xff\xff<lmsymbols sig=\"DARAVoriz\" id=\"a\">\n<symbol size=\"4\" />\n</lmsymbols>\n";
  TSymbolRepository r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(Path("in.xml"), "a"));
  ASSERT_EQ(r.NumEntries(), 1);
  EXPECT_EQ(r.GetValues(1).Size, 4);
}

TEST_F(SymbolRepository, MalformedNameIsCutByBytes)
{
  // A letter and 60 stray continuation bytes: each such byte counts as a character.
  const std::string name = "A" + std::string(60, '\x80');
  std::ofstream(Path("in.xml"), std::ios::binary)
      << "<lmsymbols sig=\"DARAVoriz\" id=\"a\">\n<symbol name=\"" << name << "\" />\n</lmsymbols>\n";
  TSymbolRepository r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(Path("in.xml"), "a"));
  ASSERT_EQ(r.NumEntries(), 1);
  // Names read from the file are cut by bytes, and SetValues cuts an over-long name the same way.
  EXPECT_EQ(r.GetValues(1).Name, name.substr(0, kMaxSymbolNameLength));
  TSymbol s = r.GetValues(1);
  s.Name = name;
  r.SetValues(1, s);
  EXPECT_EQ(r.GetValues(1).Name.size(), std::size_t{kMaxSymbolNameLength});
}

}  // namespace
}  // namespace vrk
