/*
 * Tests TGeoDB's files on disk. A database named by a base path is seven files: a data file that
 * starts with a header, a file of fixed-size item records, and five index files. The tests read
 * those files byte by byte through the testsupport helpers to check what opening, closing, the
 * header setters, adding towns, name cutting and lazy index writing leave there. They also check
 * that reopening gives back the same records, that each kind of damaged file makes opening fail
 * without creating files, and that a failed open keeps the database already open. The fixture
 * gives every test a fresh temporary folder.
 */
#include "geo/geodb.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytefile.h"
#include "platform/datetime.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

using testsupport::Bytes;
using testsupport::F32At;
using testsupport::F64At;
using testsupport::I32At;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The order is the data file, the item file, then indexes 0 to 4. Index 0 holds item identifiers;
// indexes 1 to 4 hold coordinate keys. The loops below rely on this order: the indexes occupy
// kExts[2] to kExts[6].
const char* const kExts[] = {".vrkgdd", ".vrkgds", ".vrkgi0", ".vrkgi1",
                             ".vrkgi2", ".vrkgi3", ".vrkgi4"};

// A fresh folder per test; base is the database name without extension.
class GeoDBFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() /
          ("vrk_geodb_files_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // base carries no extension; File appends one.
    base = (dir / "atlas").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string File(const char* ext) const { return base + ext; }

  // Three towns, the second with a polygon-free record; enough to fill every index.
  void FillTowns(TGeoDB& db)
  {
    const TSCoords places[] = {{48.2f, 16.4f}, {-33.9f, 151.2f}, {40.7f, -74.0f}};
    const char* names[] = {"Vienna", "Sydney", "New York"};
    for (int i = 0; i < 3; ++i) {
      TgdbName n = names[i];
      // Each town gets its own date, attributes and place, so records and index keys all differ.
      // The identifiers come out as 1, 2 and 3.
      db.AddTown(n, 40000.5 + i, i, places[i], 1.5f * i, static_cast<std::uint8_t>(i), -i);
    }
  }

  fs::path dir;
  std::string base;
};

TEST_F(GeoDBFiles, OpeningANewNameCreatesAllSevenFiles)
{
  TGeoDB db(nullptr);
  // Whatever extension is given is dropped, so DBName is the bare base.
  db.SetGDBName(base + ".anything");
  EXPECT_EQ(db.DBName(), base);
  EXPECT_EQ(db.NumEntries(), 0);
  for (const char* ext : kExts)
    EXPECT_TRUE(fs::exists(File(ext))) << ext;
  // On a new database every file except the data file is empty. The data file holds only its
  // header.
  for (int i = 1; i < 7; ++i)
    EXPECT_EQ(fs::file_size(File(kExts[i])), 0u) << kExts[i];

  // A new header is all zeros except byte 4, which holds 4; the header test later reads the same
  // value as an int at offset 4.
  Bytes expected(kGdbHeaderSize, 0);
  expected[4] = 4;
  EXPECT_EQ(ReadBytes(File(".vrkgdd")), expected);
}

TEST_F(GeoDBFiles, EmptyNameClosesAndForgetsEverything)
{
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  FillTowns(db);
  db.SetDescription("towns");
  db.SetLazyWrite(true);
  // An empty name closes the database and resets every property. Readers on a closed database give
  // zeroed records.
  db.SetGDBName("");
  EXPECT_EQ(db.DBName(), "");
  EXPECT_EQ(db.NumEntries(), 0);
  EXPECT_FALSE(db.LazyWrite());
  EXPECT_EQ(db.Description(), "");
  EXPECT_EQ(db.Revision(), 0);
  EXPECT_EQ(db.GetSumdata(1).ItemID, 0);
  EXPECT_EQ(db.GetIxLatLow(1).Entry, 0);
}

TEST_F(GeoDBFiles, ItemRecordIsWrittenFieldByField)
{
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  TgdbName name = "Graz";
  db.AddTown(name, 45000.25, -7, {47.07f, 15.44f}, 2.5f, 200, 123456);

  // One item record is 120 bytes; the damage cases locate the fourth record at 3 * 120. Offset 0
  // holds the identifier, 4 the name length, and 5..63 the name padded with spaces to 59 bytes. 64
  // holds the float attribute and 68 the byte attribute. 76 holds -1, the data offset of an item
  // with no data block. 80 holds the date, 92..107 the latitude and longitude bounds, 108 the
  // kind, 112 the point count and 116 the closed flag. The gaps stay zero.
  const Bytes rec = ReadBytes(File(".vrkgds"));
  ASSERT_EQ(rec.size(), static_cast<std::size_t>(kGdbDataSize));
  EXPECT_EQ(I32At(rec, 0), 1);
  EXPECT_EQ(rec[4], 4);
  EXPECT_EQ(std::string(rec.begin() + 5, rec.begin() + 9), "Graz");
  EXPECT_EQ(std::string(rec.begin() + 9, rec.begin() + 64), std::string(55, ' '));
  EXPECT_EQ(F32At(rec, 64), 2.5f);
  EXPECT_EQ(rec[68], 200);
  EXPECT_EQ(I32At(rec, 72), 123456);
  EXPECT_EQ(I32At(rec, 76), -1);
  EXPECT_EQ(F64At(rec, 80), 45000.25);
  EXPECT_EQ(I32At(rec, 88), -7);
  EXPECT_EQ(F32At(rec, 92), 47.07f);
  EXPECT_EQ(F32At(rec, 96), 47.07f);
  EXPECT_EQ(F32At(rec, 100), 15.44f);
  EXPECT_EQ(F32At(rec, 104), 15.44f);
  EXPECT_EQ(rec[108], gitTown);
  EXPECT_EQ(I32At(rec, 112), 0);
  EXPECT_EQ(rec[116], 0);
  for (std::size_t pad : {69u, 70u, 71u, 109u, 110u, 111u, 117u, 118u, 119u})
    EXPECT_EQ(rec[pad], 0) << pad;

  // Index files: identifier index (1, entry 0), coordinate keys with entry 0.
  const Bytes ix0 = ReadBytes(File(".vrkgi0"));
  ASSERT_EQ(ix0.size(), 8u);
  EXPECT_EQ(I32At(ix0, 0), 1);
  EXPECT_EQ(I32At(ix0, 4), 0);
  const Bytes ix3 = ReadBytes(File(".vrkgi3"));
  ASSERT_EQ(ix3.size(), 8u);
  EXPECT_EQ(F32At(ix3, 0), 15.44f);
  EXPECT_EQ(I32At(ix3, 4), 0);
  // The header counts the identifier.
  EXPECT_EQ(I32At(ReadBytes(File(".vrkgdd")), 0), 1);
}

TEST_F(GeoDBFiles, NamesAreCutTo59CharactersWithoutSplittingOne)
{
  struct Case {
    const char* what;
    std::string name;
    std::string stored;
  };
  const std::string a59(59, 'a');
  const Case cases[] = {
      {"ascii", std::string(70, 'a'), a59},
      {"exactly 59", a59, a59},
      // 58 ASCII characters leave one byte, too few for the two-byte umlaut.
      {"multibyte at the edge", std::string(58, 'a') + "\xC3\xA4" + "b", std::string(58, 'a')},
      {"short umlaut", "K\xC3\xB6ln", "K\xC3\xB6ln"},
  };
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  for (const Case& c : cases) {
    TgdbName n = c.name;
    const int item = db.AddTown(n, 0, 0, {1, 2}, 0, 0, 0);
    EXPECT_EQ(n, c.stored) << c.what;
    EXPECT_EQ(db.GetSumdata(item).Name, c.stored) << c.what;
  }
  // Closing and reopening shows that the cut names are what was written to disk.
  db.SetGDBName("");
  db.SetGDBName(base);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    EXPECT_EQ(db.GetSumdata(i + 1).Name, cases[i].stored) << cases[i].what;
}

TEST_F(GeoDBFiles, DescriptionAndRevisionGoIntoTheHeader)
{
  TGeoDB db(nullptr);
  // Setters on a closed database are ignored, so the getters still report the empty defaults.
  db.SetDescription("ignored while closed");
  db.SetRevision(9);
  EXPECT_EQ(db.Description(), "");
  EXPECT_EQ(db.Revision(), 0);

  // Reserved bytes of an existing header survive every rewrite.
  Bytes header(kGdbHeaderSize, 0);
  header[4] = 4;
  header[100] = 0xAB;
  header[259] = 0xCD;
  WriteBytes(File(".vrkgdd"), header);
  db.SetGDBName(base);

  const std::string longText(75, 'x');
  // The description keeps at most 60 characters: the 75 given are stored as 60. Byte 8 holds the
  // length, bytes 9..68 the text, and offset 72 the revision.
  db.SetDescription(longText);
  db.SetRevision(42);
  EXPECT_EQ(db.Description(), std::string(60, 'x'));
  EXPECT_EQ(db.Revision(), 42);

  const Bytes h = ReadBytes(File(".vrkgdd"));
  ASSERT_EQ(h.size(), static_cast<std::size_t>(kGdbHeaderSize));
  EXPECT_EQ(h[8], 60);
  EXPECT_EQ(std::string(h.begin() + 9, h.begin() + 69), std::string(60, 'x'));
  EXPECT_EQ(I32At(h, 72), 42);
  EXPECT_EQ(I32At(h, 4), 4);
  EXPECT_EQ(h[100], 0xAB);
  EXPECT_EQ(h[259], 0xCD);
}

TEST_F(GeoDBFiles, HeaderThatCannotBeWrittenRaisesAndKeepsTheValue)
{
  TGeoDB db(nullptr);
  db.SetName("Gazetteer");
  db.SetGDBName(base);
  // A folder in place of the data file cannot be opened for writing, even by root.
  fs::remove(File(".vrkgdd"));
  fs::create_directory(File(".vrkgdd"));

  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {[&] { db.SetDescription("lakes"); },
       "Component \"Gazetteer\": SetDescription: cannot open database."},
      {[&] { db.SetRevision(3); }, "Component \"Gazetteer\": SetRevision: cannot open database."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EVRKGeoDBError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // The setters throw, yet the new values stay in memory.
  EXPECT_EQ(db.Description(), "lakes");
  EXPECT_EQ(db.Revision(), 3);
}

TEST_F(GeoDBFiles, LazyWriteHoldsIndexFilesBack)
{
  struct Case {
    const char* what;
    // The database pointer is passed by reference so the destroying case can null it; the later
    // delete then does nothing.
    std::function<void(TGeoDB*&)> flush;
  };
  const Case cases[] = {
      {"switched off", [](TGeoDB*& db) { db->SetLazyWrite(false); }},
      {"closed", [](TGeoDB*& db) { db->SetGDBName(""); }},
      {"destroyed",
       [](TGeoDB*& db) {
         delete db;
         db = nullptr;
       }},
  };
  for (const Case& c : cases) {
    for (const char* ext : kExts)
      fs::remove(File(ext));
    auto* db = new TGeoDB(nullptr);
    db->SetGDBName(base);
    db->SetLazyWrite(true);
    FillTowns(*db);
    // While the writes are held back, all five index files stay empty but the item records are
    // written at once.
    for (int i = 2; i < 7; ++i)
      EXPECT_EQ(fs::file_size(File(kExts[i])), 0u) << c.what << kExts[i];
    EXPECT_EQ(fs::file_size(File(".vrkgds")), 3u * kGdbDataSize) << c.what;
    // Each way of ending lazy mode must bring all five index files up to three records.
    c.flush(db);
    for (int i = 2; i < 7; ++i)
      EXPECT_EQ(fs::file_size(File(kExts[i])), 3u * kGdbIndexRecSize) << c.what << kExts[i];
    delete db;

    TGeoDB check(nullptr);
    check.SetGDBName(base);  // opens only when all five indexes agree with the items
    EXPECT_EQ(check.NumEntries(), 3) << c.what;
  }
}

TEST_F(GeoDBFiles, OpeningAnotherDatabaseWritesHeldBackIndexesFirst)
{
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  db.SetLazyWrite(true);
  FillTowns(db);
  // Opening another name first writes the held-back indexes of the database being left.
  db.SetGDBName((dir / "other").string());
  EXPECT_EQ(fs::file_size(File(".vrkgi0")), 3u * kGdbIndexRecSize);
  EXPECT_EQ(db.NumEntries(), 0);
  EXPECT_EQ(db.DBName(), (dir / "other").string());
}

TEST_F(GeoDBFiles, ReopeningGivesBackTheSameDatabase)
{
  // Turns every item field and every index record into strings, so the databases before and after
  // reopening compare as one vector.
  auto snapshot = [](TGeoDB& db) {
    std::vector<std::string> s;
    for (int i = 1; i <= db.NumEntries(); ++i) {
      const TgdbData d = db.GetSumdata(i);
      s.push_back(std::to_string(d.ItemID) + d.Name + std::to_string(d.ItemDate) +
                  std::to_string(d.LatLow) + std::to_string(d.LongHigh) +
                  std::to_string(d.AttribSingle) + std::to_string(d.AttribByte) +
                  std::to_string(d.AttribInt1) + std::to_string(d.AttribInt2));
      s.push_back(std::to_string(db.GetIxItemID(i).ItemID) + ":" +
                  std::to_string(db.GetIxItemID(i).Entry));
      for (const TIxLLRec& r :
           {db.GetIxLatLow(i), db.GetIxLatHigh(i), db.GetIxLongLow(i), db.GetIxLongHigh(i)})
        s.push_back(std::to_string(r.Key) + ":" + std::to_string(r.Entry));
    }
    s.push_back(db.Description());
    s.push_back(std::to_string(db.Revision()));
    return s;
  };
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  FillTowns(db);
  db.SetDescription("three towns");
  db.SetRevision(7);
  const auto before = snapshot(db);
  db.SetGDBName("");
  db.SetGDBName(base);
  EXPECT_EQ(db.NumEntries(), 3);
  EXPECT_EQ(snapshot(db), before);
}

// Each case damages one file of a good three-item database; opening it must
// fail with the input/output error and load nothing.
TEST_F(GeoDBFiles, DamagedFilesMakeOpeningFail)
{
  struct Case {
    const char* what;
    std::function<void(const std::string& base)> damage;
  };
  // Reads a whole file, lets the change edit its bytes, and writes the result back in place.
  auto edit = [](const std::string& name, const std::function<void(Bytes&)>& change) {
    Bytes b = ReadBytes(name);
    change(b);
    WriteBytes(name, b);
  };
  const Case cases[] = {
      {"item file cut inside a record",
       [&](const std::string& b) { edit(b + ".vrkgds", [](Bytes& x) { x.pop_back(); }); }},
      {"unknown item kind",
       [&](const std::string& b) { edit(b + ".vrkgds", [](Bytes& x) { x[108] = 9; }); }},
      {"index one record short",
       [&](const std::string& b) {
         edit(b + ".vrkgi2", [](Bytes& x) { x.erase(x.end() - 8, x.end()); });
       }},
      {"index one record long",
       [&](const std::string& b) {
         // The last record is appended again, making the index one record too long.
         edit(b + ".vrkgi0", [](Bytes& x) { x.insert(x.end(), x.end() - 8, x.end()); });
       }},
      {"index cut inside a record",
       [&](const std::string& b) { edit(b + ".vrkgi4", [](Bytes& x) { x.pop_back(); }); }},
      {"index out of order",
       [&](const std::string& b) {
         // Swapping the first and third 8-byte records of the latitude index puts its keys out of
         // order.
         edit(b + ".vrkgi1",
              [](Bytes& x) { std::swap_ranges(x.begin(), x.begin() + 8, x.begin() + 16); });
       }},
      {"index entry beyond the items",
       [&](const std::string& b) { edit(b + ".vrkgi3", [](Bytes& x) { x[4] = 77; }); }},
      {"identifier index names another item",
       [&](const std::string& b) { edit(b + ".vrkgi0", [](Bytes& x) { x[0] = 99; }); }},
      {"missing index beside items", [&](const std::string& b) { fs::remove(b + ".vrkgi2"); }},
      {"missing item file beside indexes",
       [&](const std::string& b) { fs::remove(b + ".vrkgds"); }},
      {"missing data file beside items", [&](const std::string& b) { fs::remove(b + ".vrkgdd"); }},
      {"data file shorter than its header",
       [&](const std::string& b) {
         edit(b + ".vrkgdd", [](Bytes& x) { x.erase(x.begin() + 100, x.end()); });
       }},
      {"data file shorter than a block",
       [&](const std::string& b) { edit(b + ".vrkgdd", [](Bytes& x) { x.pop_back(); }); }},
      // The lake is the fourth record; its point count sits at offset 112.
      {"point count far beyond the data file",
       [&](const std::string& b) {
         // Three of the four bytes of the lake's point count are set to 0xFF.
         edit(b + ".vrkgds", [](Bytes& x) { std::fill_n(x.begin() + 3 * 120 + 112, 3, 0xFF); });
       }},
      {"negative point count",
       [&](const std::string& b) {
         // Byte 115 is the last byte of the lake's count; its top bit makes the count negative.
         edit(b + ".vrkgds", [](Bytes& x) { x[3 * 120 + 115] = 0x80; });
       }},
      {"last identifier below an item's",
       [&](const std::string& b) { edit(b + ".vrkgdd", [](Bytes& x) { x[0] = 2; }); }},
      {"index that cannot be read",
       [&](const std::string& b) {
         fs::remove(b + ".vrkgi1");
         fs::create_directory(b + ".vrkgi1");
       }},
  };
  for (const Case& c : cases) {
    for (const char* ext : kExts)
      fs::remove_all(File(ext));
    {
      TGeoDB db(nullptr);
      db.SetGDBName(base);
      FillTowns(db);
      TgdbName lake = "Pond";
      db.AddLake(lake, {{1, 2}, {3, 4}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    c.damage(base);
    // The existing files are recorded so the failed open can be shown to have created none.
    std::vector<bool> existed;
    for (const char* ext : kExts)
      existed.push_back(fs::exists(File(ext)));

    TGeoDB db(nullptr);
    EXPECT_THROW(db.SetGDBName(base), EInOutError) << c.what;
    EXPECT_EQ(db.DBName(), "") << c.what;
    EXPECT_EQ(db.NumEntries(), 0) << c.what;
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(fs::exists(File(kExts[i])), existed[i]) << c.what << ": no file created";
  }
}

TEST_F(GeoDBFiles, FailedOpeningKeepsTheOpenDatabase)
{
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  FillTowns(db);
  const std::string other = (dir / "broken").string();
  // Fifty bytes are not a whole number of records, so opening this name fails.
  WriteBytes(other + ".vrkgds", Bytes(50, 0));
  EXPECT_THROW(db.SetGDBName(other), EInOutError);
  EXPECT_EQ(db.DBName(), base);
  EXPECT_EQ(db.NumEntries(), 3);
}

TEST(GeoDBRecords, ClearAndExtract)
{
  TgdbData d;
  d.ItemID = 5;
  d.Name = "x";
  d.DataOffset = 300;
  d.DataCount = 17;
  d.ItemKind = gitLake;
  d.Closed = 1;
  d.LatLow = 3;
  d.AttribSingle = 2;
  const TDateTime before = Now();
  // Clearing zeroes the fields but leaves DataCount alone, sets DataOffset to -1 and stamps
  // ItemDate with the current time.
  ClearGdbData(d);
  EXPECT_EQ(d.ItemID, 0);
  EXPECT_EQ(d.Name, "");
  EXPECT_EQ(d.DataOffset, -1);
  EXPECT_EQ(d.DataCount, 17);
  EXPECT_EQ(d.ItemKind, gitUndefined);
  EXPECT_EQ(d.Closed, 0);
  EXPECT_EQ(d.LatLow, 0);
  EXPECT_EQ(d.AttribSingle, 0);
  EXPECT_GE(d.ItemDate, before);

  d.LatLow = 12.5f;
  d.LatHigh = 14;
  d.LongLow = -3.25f;
  // The location is taken from LatLow and LongLow; LatHigh plays no part.
  const TSCoords c = ExtractLocation(d);
  EXPECT_EQ(c.Lat, 12.5f);
  EXPECT_EQ(c.Long, -3.25f);

  TMetaInfo m{"k", "c", "f", "d", "r"};
  ClearMetaInfo(m);
  EXPECT_EQ(m.Kwd + m.Caption + m.FilePath + m.Descriptor + m.Reserved, "");

  EXPECT_EQ(GDB_ITEMNAMES[gitBorder], "Border");
  EXPECT_EQ(GDB_ITEMNAMES[gitBLOB], "BLOB");
  EXPECT_EQ(GDB_ITEMNAMES[gitUndefined], "Undefined");
}

TEST_F(GeoDBFiles, SystemInformationReadsTheHeader)
{
  {
    TGeoDB db(nullptr);
    db.SetGDBName(base);
    FillTowns(db);
    db.SetDescription("towns");
    db.SetRevision(2);
  }
  // DataSize=260 is the bare header: towns add no data block.
  EXPECT_EQ(ReadSystemInformation(base + ".vrkgds"),
            "Description=towns\r\nRevision=2\r\nLastItemID=3\r\nNumEntries=3\r\nDataSize=260\r\n");
  EXPECT_EQ(ReadSystemInformation((dir / "none").string()), "");
}

}  // namespace
}  // namespace vrk
