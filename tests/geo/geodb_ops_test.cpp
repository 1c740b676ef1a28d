/*
 * Tests what an open TGeoDB does. It adds every kind of item: polygons, towns, and BLOBs from
 * memory, from a stream and from a file. It reads them back, searches by identifier, by name and
 * by latitude, deletes and replaces items, reports progress through OnPercentDone, and handles bad
 * input, failed writes and the 2 GB limit. It also covers maintenance: garbage collection, index
 * rebuilding and basic-data updates. The fixture opens a fresh database named "Gazetteer" in a
 * temporary folder for each test and closes it in TearDown. ExpectConsistent cross-checks the
 * readers against the files after a change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/bytefile.h"
#include "common/filelimit.h"
#include "geo/geodb.h"
#include "platform/datetime.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

using testsupport::Bytes;
using testsupport::I32At;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Fills bytes that follow a pattern and differ by seed; the i / 251 term stops the pattern from
// repeating every 256 bytes. For example, size 3 with seed 1 gives 7, 38 and 69.
Bytes Pattern(int size, int seed)
{
  Bytes b(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    b[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + i / 251) & 0xFF);
  return b;
}

// Two polygons match only when they have the same length and exactly equal coordinates.
bool SamePolygon(const TgdbPolygon& a, const TgdbPolygon& b)
{
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const TSCoords& p, const TSCoords& q) { return p.Lat == q.Lat && p.Long == q.Long; });
}

// which is the index number minus one: 0 LatLow, 1 LatHigh, 2 LongLow, 3 LongHigh.
float KeyOfItem(const TgdbData& d, int which)
{
  const float keys[] = {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh};
  return keys[which];
}

// Every index holds each item once, in ascending key order, with the item's
// own key; the five index files hold the same records as memory.
void ExpectConsistent(TGeoDB& db, const std::string& base, const std::string& where)
{
  const int n = db.NumEntries();
  const Bytes itemFile = ReadBytes(base + ".vrkgds");
  EXPECT_EQ(itemFile.size(), static_cast<std::size_t>(n) * kGdbDataSize) << where;

  std::set<int> entries;
  const Bytes ix0 = ReadBytes(base + ".vrkgi0");
  // Every record in the identifier index file must belong to one item.
  ASSERT_EQ(ix0.size(), static_cast<std::size_t>(n) * 8) << where;
  for (int i = 1; i <= n; ++i) {
    const TIxItemIDRec r = db.GetIxItemID(i);
    entries.insert(r.Entry);
    EXPECT_EQ(db.GetSumdata(r.Entry).ItemID, r.ItemID) << where;
    if (i > 1) {
      EXPECT_LT(db.GetIxItemID(i - 1).ItemID, r.ItemID) << where;
    }
    EXPECT_EQ(I32At(ix0, (i - 1) * 8), r.ItemID) << where;
    // Entries on disk count from 0, the readers from 1.
    EXPECT_EQ(I32At(ix0, (i - 1) * 8 + 4), r.Entry - 1) << where;
  }
  // A set of n entries running from 1 to n means the identifier index names each item exactly
  // once.
  EXPECT_EQ(static_cast<int>(entries.size()), n) << where;
  if (n > 0) {
    EXPECT_EQ(*entries.begin(), 1) << where;
    EXPECT_EQ(*entries.rbegin(), n) << where;
  }

  const std::function<TIxLLRec(int)> readers[] = {
      [&](int i) { return db.GetIxLatLow(i); }, [&](int i) { return db.GetIxLatHigh(i); },
      [&](int i) { return db.GetIxLongLow(i); }, [&](int i) { return db.GetIxLongHigh(i); }};
  for (int k = 0; k < 4; ++k) {
    const Bytes file = ReadBytes(base + ".vrkgi" + std::to_string(k + 1));
    ASSERT_EQ(file.size(), static_cast<std::size_t>(n) * 8) << where << " index " << k + 1;
    std::set<int> seen;
    for (int i = 1; i <= n; ++i) {
      const TIxLLRec r = readers[k](i);
      seen.insert(r.Entry);
      EXPECT_EQ(r.Key, KeyOfItem(db.GetSumdata(r.Entry), k)) << where << " index " << k + 1;
      if (i > 1) {
        EXPECT_LE(readers[k](i - 1).Key, r.Key) << where << " index " << k + 1;
      }
      // Keys are stored as raw float bits, so they are read as an int and reinterpreted.
      EXPECT_EQ(std::bit_cast<float>(I32At(file, (i - 1) * 8)), r.Key) << where;
      EXPECT_EQ(I32At(file, (i - 1) * 8 + 4), r.Entry - 1) << where;
    }
    EXPECT_EQ(static_cast<int>(seen.size()), n) << where << " index " << k + 1;
  }
}

// Items whose southern bound lies in lo..hi, found through the latitude-low
// index the way a caller searches an area.
std::set<int> ItemsWithLatLowIn(TGeoDB& db, double lo, double hi)
{
  std::set<int> found;
  // The position returned may lie among several equal keys, so the loop steps back over earlier
  // records whose keys still reach lo.
  int pos = db.GetClosestLatLowIx(lo);
  while (pos > 1 && db.GetIxLatLow(pos - 1).Key >= lo)
    --pos;
  for (; pos <= db.NumEntries(); ++pos) {
    const TIxLLRec r = db.GetIxLatLow(pos);
    // The index is sorted, so the first key above hi ends the search.
    if (r.Key > hi)
      break;
    if (r.Key >= lo)
      found.insert(r.Entry);
  }
  return found;
}

class GeoDBOps : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() /
          ("vrk_geodb_ops_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    base = (dir / "world").string();
    // The component name appears in every EVRKGeoDBError message that the tests compare.
    db.SetName("Gazetteer");
    db.SetGDBName(base);
  }
  void TearDown() override
  {
    db.SetGDBName("");
    fs::remove_all(dir);
  }

  std::int64_t DataSize() const
  {
    return static_cast<std::int64_t>(fs::file_size(base + ".vrkgdd"));
  }

  int AddTown(const std::string& name, float lat, float lon)
  {
    TgdbName n = name;
    return db.AddTown(n, 0, 0, {lat, lon}, 0, 0, 0);
  }

  int AddLake(const std::string& name, const TgdbPolygon& p)
  {
    TgdbName n = name;
    return db.AddLake(n, p, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }

  // Clears the recorded percentages and installs a handler that checks the sender and records each
  // value. The returned vector is empty and is not used.
  std::vector<int> RecordPercent()
  {
    percents.clear();
    db.OnPercentDone = [this](TObject* sender, int p) {
      EXPECT_EQ(sender, &db);
      percents.push_back(p);
    };
    return {};
  }

  fs::path dir;
  std::string base;
  TGeoDB db{nullptr};
  std::vector<int> percents;
};

// One item of every kind, written, closed, reopened and found again by
// identifier, by name and by area, with its data given back exactly.
TEST_F(GeoDBOps, EveryKindSurvivesReopening)
{
  // Source picks the overload that stores the item: AddData for no source, and the AddBLOB
  // overloads taking memory, a stream or a file path.
  enum class Source { None, Memory, Stream, File };
  struct Item {
    TgdbItem kind;
    std::string name;
    TgdbPolygon polygon;
    bool closed;
    Source source;
    int blobSize;
    // An empty initializer leaves all four bounds at zero.
    float bounds[4];  // LatLow, LatHigh, LongLow, LongHigh as passed
  };
  const Item items[] = {
      {gitBorder, "Frontier", {{47, 9}, {48.5f, 13}, {46.4f, 16.9f}}, true, Source::None, 0, {}},
      {gitTown, "Linz", {}, false, Source::None, 0, {48.3f, 48.3f, 14.3f, 14.3f}},
      {gitCity, "Old Town", {{48.2f, 16.3f}, {48.21f, 16.38f}}, false, Source::None, 0, {}},
      {gitLake,
       "Attersee",
       {{47.8f, 13.5f}, {47.9f, 13.6f}, {47.85f, 13.55f}},
       true,
       Source::None,
       0,
       {}},
      {gitRiver,
       "Danube",
       {{48.6f, 9.9f}, {48.2f, 16.4f}, {45.2f, 29.7f}},
       false,
       Source::None,
       0,
       {}},
      {gitRoad, "A1", {{48.2f, 16.3f}, {47.8f, 13.0f}}, false, Source::None, 0, {}},
      {gitRoute, "Pilgrim path", {}, false, Source::None, 0, {}},  // no points at all
      {gitBLOB, "photo.jpg", {}, false, Source::Memory, 40000, {47, 47.5f, 12, 12.5f}},
      {gitBLOB, "notes", {}, false, Source::Stream, 10, {-10, -9, -50, -49}},
      {gitBLOB, "empty", {}, false, Source::Memory, 0, {0, 0, 0, 0}},
      {gitBLOB, "survey.dat", {}, false, Source::File, 20000, {30, 31, 40, 41}},
      {gitUndefined, "Somewhere", {}, false, Source::None, 0, {-5, 5, -6, 6}},
  };
  std::vector<Bytes> blobs;
  std::vector<TMetaInfo> metas;
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const Item& it = items[i];
    blobs.push_back(Pattern(it.blobSize, static_cast<int>(i)));
    metas.push_back(
        {"kw" + std::to_string(i), "caption " + std::to_string(i), "", "descriptor", ""});
    TgdbName name = it.name;
    const float* b = it.bounds;
    const TDateTime date = 44000.5 + static_cast<double>(i);
    int n = 0;
    switch (it.source) {
    case Source::None:
      n = db.AddData(name, it.polygon, it.closed, it.kind, static_cast<std::uint8_t>(i), date,
                     static_cast<int>(i) * 10, b[0], b[1], b[2], b[3], 0.5f * i,
                     -static_cast<int>(i), metas[i], nullptr, 0, false);
      break;
    case Source::Memory:
      n = db.AddBLOB(it.name, date, static_cast<int>(i) * 10, b[0], b[1], b[2], b[3], 0.5f * i,
                     static_cast<std::uint8_t>(i), -static_cast<int>(i), metas[i], blobs[i].data(),
                     it.blobSize);
      break;
    case Source::Stream: {
      TMemoryStream s;
      s.WriteBuffer(blobs[i].data(), it.blobSize);
      s.SetPosition(3);  // the whole stream counts, wherever its position
      n = db.AddBLOB(it.name, date, static_cast<int>(i) * 10, b[0], b[1], b[2], b[3], 0.5f * i,
                     static_cast<std::uint8_t>(i), -static_cast<int>(i), metas[i], s);
      break;
    }
    case Source::File: {
      const std::string path = (dir / it.name).string();
      WriteBytes(path, blobs[i]);
      n = db.AddBLOB(path, date, static_cast<int>(i) * 10, b[0], b[1], b[2], b[3], 0.5f * i,
                     static_cast<std::uint8_t>(i), -static_cast<int>(i), metas[i]);
      // A BLOB read from a file is expected to have its source path stored as FilePath.
      metas[i].FilePath = path;
      break;
    }
    }
    // Items are numbered 1 to 12 in the order they were added.
    EXPECT_EQ(n, static_cast<int>(i) + 1) << it.name;
  }
  ExpectConsistent(db, base, "after adding");
  db.SetGDBName("");
  db.SetGDBName(base);
  ASSERT_EQ(db.NumEntries(), static_cast<int>(std::size(items)));
  ExpectConsistent(db, base, "after reopening");

  for (std::size_t i = 0; i < std::size(items); ++i) {
    const Item& it = items[i];
    const int number = static_cast<int>(i) + 1;
    const TgdbData d = db.GetSumdata(number);
    SCOPED_TRACE(it.name);
    EXPECT_EQ(d.ItemID, number);
    EXPECT_EQ(d.Name, it.name);
    EXPECT_EQ(d.ItemKind, it.kind);
    EXPECT_EQ(d.AttribByte, i);
    EXPECT_EQ(d.AttribInt1, static_cast<int>(i) * 10);
    EXPECT_EQ(d.AttribInt2, -static_cast<int>(i));
    EXPECT_EQ(d.AttribSingle, 0.5f * i);
    // A BLOB read from a file takes the file's own date, so the date passed is not checked.
    if (it.source != Source::File) {
      EXPECT_EQ(d.ItemDate, 44000.5 + static_cast<double>(i));
    }

    EXPECT_EQ(db.SearchForItemID(d.ItemID), number);
    TgdbName name = it.name;
    EXPECT_EQ(db.SearchData(name), number);
    EXPECT_TRUE(ItemsWithLatLowIn(db, d.LatLow, d.LatLow).count(number));

    TgdbPolygon polygon;
    // A route without points still counts as a polygon and comes back empty. Towns, BLOBs and
    // undefined items have no polygon.
    const bool isPolygon = !it.polygon.empty() || it.kind == gitRoute;
    EXPECT_EQ(db.RetrievePolygon(number, polygon), isPolygon);
    if (isPolygon) {
      EXPECT_TRUE(SamePolygon(polygon, it.polygon));
      EXPECT_EQ(d.DataCount, static_cast<int>(it.polygon.size()));
      EXPECT_EQ(d.Closed, it.closed ? 1 : 0);
    }
    if (it.kind != gitBLOB) {
      TMetaInfo m;
      Bytes buffer(1);
      // RetrieveBLOB refuses any item that is not a BLOB.
      EXPECT_FALSE(db.RetrieveBLOB(number, m, buffer.data(), 1));
      continue;
    }
    EXPECT_EQ(d.DataCount, it.blobSize);
    EXPECT_EQ(d.LatLow, it.bounds[0]);
    EXPECT_EQ(d.LongHigh, it.bounds[3]);
    TMetaInfo m;
    // The buffer is 5 bytes larger and prefilled with 0xEE. An unchanged last byte shows nothing
    // was written past the BLOB.
    Bytes buffer(static_cast<std::size_t>(it.blobSize) + 5, 0xEE);
    EXPECT_TRUE(db.RetrieveBLOB(number, m, buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + it.blobSize), blobs[i]);
    EXPECT_EQ(buffer.back(), 0xEE);
    EXPECT_EQ(m.Kwd, metas[i].Kwd);
    EXPECT_EQ(m.Caption, metas[i].Caption);
    EXPECT_EQ(m.FilePath, metas[i].FilePath);
    EXPECT_EQ(m.Descriptor, metas[i].Descriptor);

    TMemoryStream s;
    EXPECT_TRUE(db.RetrieveBLOB(number, m, s));
    ASSERT_EQ(s.Size(), it.blobSize);
    EXPECT_TRUE(
        std::equal(blobs[i].begin(), blobs[i].end(), static_cast<const std::uint8_t*>(s.Memory())));

    const std::string out = (dir / ("out" + std::to_string(i))).string();
    EXPECT_TRUE(db.RetrieveBLOB(number, out, m));
    EXPECT_EQ(ReadBytes(out), blobs[i]);
  }

  // An area search through the index finds exactly the items a full scan finds.
  const double areas[][2] = {{47, 48.3}, {-90, 0}, {45.2, 45.2}, {49, 89}, {-90, 90}};
  for (const auto& a : areas) {
    std::set<int> expected;
    for (int i = 1; i <= db.NumEntries(); ++i)
      if (db.GetSumdata(i).LatLow >= a[0] && db.GetSumdata(i).LatLow <= a[1])
        expected.insert(i);
    EXPECT_EQ(ItemsWithLatLowIn(db, a[0], a[1]), expected) << a[0] << ".." << a[1];
  }
}

TEST_F(GeoDBOps, PolygonBoundsComeFromThePoints)
{
  const std::int64_t end = DataSize();
  TgdbName name = "Lake";
  // For a polygon the -1 bounds are ignored and taken from the points: latitude 10..12 and
  // longitude 18..25. Lakes come out closed.
  const int n = db.AddLake(name, {{10, 20}, {12, 25}, {11, 18}}, 0, 0, -1, -1, -1, -1, 0, 0, 0);
  const TgdbData d = db.GetSumdata(n);
  EXPECT_EQ(d.LatLow, 10);
  EXPECT_EQ(d.LatHigh, 12);
  EXPECT_EQ(d.LongLow, 18);
  EXPECT_EQ(d.LongHigh, 25);
  EXPECT_EQ(d.Closed, 1);
  EXPECT_EQ(d.DataCount, 3);
  EXPECT_EQ(d.DataOffset, end);
  // Three points take 3 × 8 = 24 bytes, added at the old end of the data file.
  EXPECT_EQ(DataSize(), end + 24);

  // No points: the bounds keep their starting values.
  TgdbName empty = "Dry";
  const TgdbData e = db.GetSumdata(db.AddRiver(empty, {}, 0, 0, 1, 2, 3, 4, 0, 0, 0));
  // The bounds stay at the inverted starting extremes, and the 1, 2, 3 and 4 passed are ignored.
  EXPECT_EQ(e.LatLow, 90);
  EXPECT_EQ(e.LatHigh, -90);
  EXPECT_EQ(e.LongLow, 180);
  EXPECT_EQ(e.LongHigh, -180);
  EXPECT_EQ(e.Closed, 0);
}

TEST_F(GeoDBOps, TownHoldsItsPositionAndNoBlock)
{
  const std::int64_t end = DataSize();
  const TgdbData d = db.GetSumdata(AddTown("Salzburg", 47.8f, 13.04f));
  EXPECT_EQ(d.LatLow, 47.8f);
  EXPECT_EQ(d.LatHigh, 47.8f);
  EXPECT_EQ(d.LongLow, 13.04f);
  EXPECT_EQ(d.LongHigh, 13.04f);
  // A town has no data block: its offset is -1 and the data file does not grow.
  EXPECT_EQ(d.DataOffset, -1);
  EXPECT_EQ(DataSize(), end);
  TgdbPolygon p;
  EXPECT_FALSE(db.RetrievePolygon(1, p));
  const TSCoords c = ExtractLocation(d);
  EXPECT_EQ(c.Lat, 47.8f);
  EXPECT_EQ(c.Long, 13.04f);
}

TEST_F(GeoDBOps, DeletingMovesTheLastItemIntoTheGap)
{
  struct Case {
    int remove;
    std::vector<std::string> left;  // names in item order afterwards
  };
  // Deleting item 1 moves the last item, C, into slot 1. Deleting the last item just drops it, and
  // numbers 0 and 4 are out of range.
  const Case cases[] = {
      {1, {"C", "B"}},      {2, {"A", "C"}},
      {3, {"A", "B"}},      {0, {"A", "B", "C"}},  // out of range: nothing happens
      {4, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    // Each case starts from empty files: the database is closed, then all seven files are removed.
    db.SetGDBName("");
    for (const char* ext :
         {".vrkgdd", ".vrkgds", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"})
      fs::remove(base + ext);
    db.SetGDBName(base);
    AddTown("A", 30, 5);
    AddLake("B", {{10, 1}, {20, 2}});
    AddTown("C", 10, 7);
    db.DeleteData(c.remove);
    const std::string where = "deleting " + std::to_string(c.remove);
    ASSERT_EQ(db.NumEntries(), static_cast<int>(c.left.size())) << where;
    for (std::size_t i = 0; i < c.left.size(); ++i)
      EXPECT_EQ(db.GetSumdata(static_cast<int>(i) + 1).Name, c.left[i]) << where;
    ExpectConsistent(db, base, where);
    db.SetGDBName("");
    db.SetGDBName(base);  // the files agree with one another
    EXPECT_EQ(db.NumEntries(), static_cast<int>(c.left.size())) << where;
  }
}

TEST_F(GeoDBOps, ReplacingKeepsTheIdentifierAndResortsTheIndexes)
{
  AddTown("A", 10, 10);
  AddLake("B", {{20, 20}, {21, 21}});
  AddTown("C", 30, 30);
  const int idB = db.GetSumdata(2).ItemID;
  const std::int64_t end = DataSize();
  RecordPercent();

  TgdbName name = "B moved south";
  // The replacement block is appended: three points make 24 bytes at the old end, and the old
  // block stays in the file. The identifier and the item number are kept.
  db.ReplaceLake(2, name, {{-40, 5}, {-41, 6}, {-42, 7}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(db.NumEntries(), 3);
  EXPECT_EQ(db.GetSumdata(2).ItemID, idB);
  EXPECT_EQ(db.GetSumdata(2).LatLow, -42);
  EXPECT_EQ(db.SearchForItemID(idB), 2);
  EXPECT_EQ(DataSize(), end + 24);
  EXPECT_EQ(db.GetSumdata(2).DataOffset, end);
  // With a latitude of -42 the item now sorts first in the latitude-low index.
  EXPECT_EQ(db.GetIxLatLow(1).Entry, 2);  // now the southernmost
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  ExpectConsistent(db, base, "after replacing");

  // A town may replace a polygon and the other way round.
  TgdbName town = "Town now";
  db.ReplaceTown(2, town, 0, 0, {5, 5}, 0, 0, 0);
  EXPECT_EQ(db.GetSumdata(2).ItemKind, gitTown);
  EXPECT_EQ(db.GetSumdata(2).DataOffset, -1);
  ExpectConsistent(db, base, "after replacing by a town");

  const std::int64_t size = DataSize();
  TgdbName ignored = "none";
  // Indexes 0, 4 and -1 lie outside the three items, so nothing is written.
  for (int index : {0, 4, -1})
    db.ReplaceTown(index, ignored, 0, 0, {1, 1}, 0, 0, 0);
  EXPECT_EQ(DataSize(), size);
  EXPECT_EQ(db.GetSumdata(3).Name, "C");
}

TEST_F(GeoDBOps, ClosestIndexPositions)
{
  // An empty index answers position 1.
  EXPECT_EQ(db.GetClosestLatLowIx(5), 1);  // empty index
  EXPECT_EQ(db.GetClosestItemIDIx(5), 1);
  EXPECT_EQ(db.SearchForItemID(1), 0);
  AddTown("a", 20, 0);
  AddTown("b", 10, 0);
  AddTown("c", 30, 0);
  const struct {
    double value;
    int position;
  } cases[] = {{5, 1}, {15, 2}, {35, 4}, {20, 2}, {10, 1}, {30, 3}, {25, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(db.GetClosestLatLowIx(c.value), c.position) << c.value;
  EXPECT_EQ(db.GetClosestItemIDIx(0), 1);
  EXPECT_EQ(db.GetClosestItemIDIx(2), 2);
  EXPECT_EQ(db.GetClosestItemIDIx(4), 4);
  EXPECT_EQ(db.SearchForItemID(3), 3);
  EXPECT_EQ(db.SearchForItemID(4), 0);
  // Readers clamp their position.
  EXPECT_EQ(db.GetIxLatLow(0).Key, 10);
  EXPECT_EQ(db.GetIxLatLow(9).Key, 30);
  EXPECT_EQ(db.GetSumdata(-3).Name, "a");
}

TEST(GeoDBIndex, SortIntoPlacesEqualKeysBeforeTheOneMet)
{
  struct Case {
    std::vector<float> keys;  // existing keys, the spare entry comes on top
    float key;
    std::vector<int> entries;  // entries in order afterwards; the new one is 99
  };
  // The array ends with a spare record that the insert fills. Among equal keys the new record
  // lands before whichever key the search meets, not always the first: with keys 1, 1, 1 it goes
  // second.
  const Case cases[] = {
      {{}, 5, {99}},
      {{1, 2, 3}, 0, {99, 0, 1, 2}},
      {{1, 2, 3}, 4, {0, 1, 2, 99}},
      {{1, 2, 3}, 2.5f, {0, 1, 99, 2}},
      {{1, 2, 3}, 2, {0, 99, 1, 2}},
      {{1, 1, 1}, 1, {0, 99, 1, 2}},
  };
  for (const Case& c : cases) {
    TIxLLRecArray ix;
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      ix.push_back({c.keys[i], static_cast<int>(i)});
    ix.emplace_back();
    TGeoDB::SortIxInto(ix, {c.key, 99});
    std::vector<int> entries;
    for (const TIxLLRec& r : ix)
      entries.push_back(r.Entry);
    EXPECT_EQ(entries, c.entries) << c.key;
  }
  // The identifier version works the same way: 5 goes between 3 and 8, and 8 moves into the spare
  // slot.
  TIxItemIDRecArray ids = {{3, 0}, {8, 1}, {}};
  TGeoDB::SortIxItemIDInto(ids, {5, 2});
  EXPECT_EQ(ids[1].ItemID, 5);
  EXPECT_EQ(ids[2].ItemID, 8);
  TIxLLRecArray none;
  TGeoDB::SortIxInto(none, {1, 0});  // no spare entry: nothing to fill
  EXPECT_TRUE(none.empty());
}

TEST_F(GeoDBOps, ProgressReports)
{
  RecordPercent();
  Bytes data = Pattern(40000, 1);
  const std::int64_t end = DataSize();
  db.AddBLOB("big", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, data.data(), 40000);
  // The steps match 16384-byte chunks: 16384 / 40000 rounds to 41 % and 32768 / 40000 to 82 %. The
  // data file grows by a 1024-byte meta block plus the 40000 bytes.
  EXPECT_EQ(percents, (std::vector<int>{0, 41, 82, 100}));
  EXPECT_EQ(DataSize(), end + 1024 + 40000);

  RecordPercent();
  TMetaInfo m;
  Bytes back(40000);
  EXPECT_TRUE(db.RetrieveBLOB(1, m, back.data(), 40000));
  // Reading the BLOB back reports the same steps, with 100 reported twice at the end.
  EXPECT_EQ(percents, (std::vector<int>{0, 41, 82, 100, 100}));
  EXPECT_EQ(back, data);

  RecordPercent();
  AddLake("four", {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  // Adding four points reports 0 twice, then 25 % after each point.
  EXPECT_EQ(percents, (std::vector<int>{0, 0, 25, 50, 75, 100}));

  RecordPercent();
  TgdbPolygon p;
  EXPECT_TRUE(db.RetrievePolygon(2, p));
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100, 100}));

  // 250 points: a report after every third point.
  TgdbPolygon many(250, TSCoords{1, 1});
  AddLake("many", many);
  RecordPercent();
  EXPECT_TRUE(db.RetrievePolygon(3, p));
  // 250 / 3 gives 83 reports, plus two more. The first of those after the start is 3 / 250 = 1.2
  // %, shown as 1.
  EXPECT_EQ(percents.size(), 2u + 250 / 3);
  EXPECT_EQ(percents[1], 1);  // 3 of 250, rounded
}

TEST_F(GeoDBOps, NothingHappensWithoutADatabase)
{
  db.SetGDBName("");
  RecordPercent();
  TgdbName name = "x";
  // With no database open, adds return -1 and retrievals return false. Deleting and saving do
  // nothing, and no progress is reported.
  EXPECT_EQ(AddTown("x", 1, 1), -1);
  EXPECT_EQ(db.AddLake(name, {{1, 1}}, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
  TgdbPolygon p;
  TMetaInfo m;
  TMemoryStream s;
  Bytes buffer(10);
  EXPECT_FALSE(db.RetrievePolygon(1, p));
  EXPECT_FALSE(db.RetrieveBLOB(1, m, buffer.data(), 10));
  EXPECT_FALSE(db.RetrieveBLOB(1, m, s));
  EXPECT_FALSE(db.RetrieveBLOB(1, (dir / "x").string(), m));
  db.DeleteData(1);
  db.SaveIndex(0);
  EXPECT_TRUE(percents.empty());
  EXPECT_EQ(db.NumEntries(), 0);
}

TEST_F(GeoDBOps, RetrievalErrors)
{
  Bytes data = Pattern(100, 2);
  db.AddBLOB("", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{"k", "", "", "", ""}, data.data(), 100);
  TMetaInfo m;
  Bytes small(99, 0xAA);
  try {
    db.RetrieveBLOB(1, m, small.data(), 99);
    ADD_FAILURE() << "a small buffer was accepted";
  } catch (const EVRKGeoDBError& e) {
    EXPECT_EQ(e.Message(),
              "Component \"Gazetteer\": RetrieveBLOB: BLOB to be retrieved is larger than "
              "SizeOfBlobData.");
  }
  // The too-small buffer is left untouched when the error is thrown.
  EXPECT_EQ(small, Bytes(99, 0xAA));

  // An item without a name cannot name the target file.
  try {
    // A target ending in a slash names a folder. The item's empty name then gives no file name.
    db.RetrieveBLOB(1, (dir / "").string() + "/", m);
    ADD_FAILURE() << "no file name";
  } catch (const EVRKGeoDBError& e) {
    EXPECT_EQ(e.Message(), "Component \"Gazetteer\": RetrieveBLOB: invalid filename.");
  }

  // A folder target takes the item's name, reduced to safe characters.
  db.AddBLOB("map of Linz?", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, data.data(), 100);
  EXPECT_TRUE(db.RetrieveBLOB(2, dir.string() + "/", m));
  // Spaces and the question mark in the item's name each become an underscore.
  EXPECT_EQ(ReadBytes((dir / "map_of_Linz_").string()), data);
}

TEST_F(GeoDBOps, TruncatedDataFileIsNoSuccess)
{
  Bytes data = Pattern(5000, 3);
  db.AddBLOB("blob", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, data.data(), 5000);
  AddLake("lake", {{1, 1}, {2, 2}});
  // Cut the data file behind the component's back, inside the lake's block.
  fs::resize_file(base + ".vrkgdd", DataSize() - 4);
  TgdbPolygon p;
  EXPECT_FALSE(db.RetrievePolygon(2, p));
  // 260 header bytes + 1024 meta bytes + 100 leave the 5000-byte BLOB cut short.
  fs::resize_file(base + ".vrkgdd", 260 + 1024 + 100);
  TMetaInfo m;
  Bytes buffer(5000);
  TMemoryStream s;
  EXPECT_FALSE(db.RetrieveBLOB(1, m, buffer.data(), 5000));
  EXPECT_FALSE(db.RetrieveBLOB(1, m, s));
  const std::string out = (dir / "out").string();
  EXPECT_FALSE(db.RetrieveBLOB(1, out, m));
  // A failed retrieval to a file creates no output file.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(GeoDBOps, FailedAddsLeaveTheDatabaseAsItWas)
{
  AddTown("A", 1, 1);
  const Bytes items = ReadBytes(base + ".vrkgds");
  const std::int64_t size = DataSize();

  // A missing source file: no stray meta block is left behind.
  EXPECT_THROW(db.AddBLOB((dir / "missing.bin").string(), 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}),
               EInOutError);
  EXPECT_EQ(DataSize(), size);
  EXPECT_EQ(db.NumEntries(), 1);

  // An index file that cannot be rewritten takes the new item back out.
  fs::remove(base + ".vrkgi3");
  fs::create_directory(base + ".vrkgi3");
  EXPECT_THROW(AddLake("B", {{5, 5}, {6, 6}}), EInOutError);
  EXPECT_EQ(db.NumEntries(), 1);
  EXPECT_EQ(ReadBytes(base + ".vrkgds"), items);
  EXPECT_EQ(DataSize(), size);
  // Position 2 is clamped to the only record, which still names item 1, so the longitude-low index
  // in memory was rolled back as well.
  EXPECT_EQ(db.GetIxLongLow(2).Entry, 1);
  fs::remove(base + ".vrkgi3");
  // Once the folder is gone, SaveIndex(3) rewrites that index file so the files agree again.
  db.SaveIndex(3);
  ExpectConsistent(db, base, "after the failed add");

  // Negative sizes are refused before anything is written.
  EXPECT_THROW(db.AddBLOB("neg", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, items.data(), -5),
               EVRKGeoDBError);
  EXPECT_EQ(db.NumEntries(), 1);

  // The header cannot be written: the add fails with its message.
  fs::remove(base + ".vrkgdd");
  fs::create_directory(base + ".vrkgdd");
  try {
    AddTown("C", 2, 2);
    ADD_FAILURE() << "header write failure unnoticed";
  } catch (const EVRKGeoDBError& e) {
    EXPECT_EQ(e.Message(), "Component \"Gazetteer\": AddData: cannot open database.");
  }
  EXPECT_EQ(db.NumEntries(), 1);
  fs::remove(base + ".vrkgdd");
  db.SetGDBName("");
}

// Offsets and counts are 32-bit: a block that would end beyond 2 GB is refused
// instead of being stored with an offset that wraps.
TEST_F(GeoDBOps, DataFileBeyondTwoGigabytesIsRefused)
{
  AddTown("A", 1, 1);
  // Lake B needs 2 × 8 = 16 bytes, which would end 6 bytes past 0x7FFFFFFF. The tiny lake needs 8
  // bytes and ends 2 bytes short of it.
  const std::uintmax_t nearLimit = 0x7FFFFFFFu - 10;
  fs::resize_file(base + ".vrkgdd", nearLimit);  // sparse, costs no disk space
  try {
    AddLake("B", {{1, 1}, {2, 2}});
    ADD_FAILURE() << "an offset beyond 32 bits was accepted";
  } catch (const EVRKGeoDBError& e) {
    EXPECT_EQ(e.Message(),
              "Component \"Gazetteer\": AddData: the data file cannot hold more than 2 GB.");
  }
  EXPECT_EQ(db.NumEntries(), 1);
  EXPECT_EQ(fs::file_size(base + ".vrkgdd"), nearLimit);
  EXPECT_EQ(AddLake("tiny", {{3, 3}}), 2);  // 8 bytes still fit
  EXPECT_EQ(db.GetSumdata(2).DataOffset, static_cast<std::int32_t>(nearLimit));
  // The data file is shrunk back to its 260-byte header.
  fs::resize_file(base + ".vrkgdd", 260);
}

TEST_F(GeoDBOps, BlobFromFileTakesTheFilesDateAndStoredPath)
{
  const Bytes data = Pattern(3000, 4);
  // A path longer than the 127 characters the meta block keeps is still read in full.
  const fs::path deep = dir / std::string(120, 'd');
  fs::create_directories(deep);
  const std::string source = (deep / "scan.tif").string();
  WriteBytes(source, data);
  const TDateTime age = FileAge(source);

  // This overload stores the BLOB under a name and a file path that differ from the source path it
  // reads.
  const int n = db.AddBLOB(source, "renamed.tif", "archive/scan.tif", 0, 0, 1, 2, 3, 4, 0, 0, 0,
                           TMetaInfo{"kw", "cap", "", "desc", ""});
  const TgdbData d = db.GetSumdata(n);
  EXPECT_EQ(d.Name, "renamed.tif");
  EXPECT_EQ(d.DataCount, 3000);
  EXPECT_NEAR(d.ItemDate, age, 1e-9);
  TMetaInfo m;
  ASSERT_TRUE(db.GetMetaInfo(n, m));
  EXPECT_EQ(m.FilePath, "archive/scan.tif");
  EXPECT_EQ(m.Kwd, "kw");

  const int n2 = db.AddBLOB(source, 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{});
  ASSERT_TRUE(db.GetMetaInfo(n2, m));
  // Without an explicit path, the source path is stored cut to 127 characters, and the item name
  // is the source's file name.
  EXPECT_EQ(m.FilePath, source.substr(0, 127));
  EXPECT_EQ(db.GetSumdata(n2).Name, "scan.tif");
  Bytes back(3000);
  EXPECT_TRUE(db.RetrieveBLOB(n2, m, back.data(), 3000));
  EXPECT_EQ(back, data);

  m.Caption = "new caption";
  EXPECT_TRUE(db.UpdateMetaInfo(n2, m));
  TMetaInfo again;
  ASSERT_TRUE(db.GetMetaInfo(n2, again));
  EXPECT_EQ(again.Caption, "new caption");
  AddTown("T", 0, 0);
  // The last item is a town, which has no meta block, so reading or updating one fails.
  EXPECT_FALSE(db.GetMetaInfo(db.NumEntries(), again));
  EXPECT_FALSE(db.UpdateMetaInfo(db.NumEntries(), again));
}

TEST_F(GeoDBOps, SearchByName)
{
  AddTown("Vienna", 48, 16);
  AddLake("Lake Vienna", {{1, 1}});
  AddTown("VIENNA", 1, 1);
  AddTown("Venice", 45, 12);
  struct Case {
    std::string name;
    TgdbItem kind;
    int start;
    std::uint8_t flags;
    int found;
    std::string fullName;
  };
  // Exact search from item 2 finds nothing: VIENNA differs in case and Lake Vienna is longer.
  // Start 0 and a kind filter both still work, as the lake case shows.
  const Case cases[] = {
      {"Vienna", gitUndefined, 1, 0, 1, "Vienna"},
      {"Vienna", gitUndefined, 2, 0, 0, ""},
      {"vienna", gitUndefined, 2, sdfIgnoreCase, 3, "VIENNA"},
      {"Ve", gitUndefined, 1, sdfPrefix, 4, "Venice"},
      {"lake", gitLake, 0, sdfPrefix | sdfIgnoreCase, 2, "Lake Vienna"},
      {"Vienna", gitLake, 1, 0, 0, ""},
      {"Nowhere", gitUndefined, 1, sdfPrefix, 0, ""},
  };
  for (const Case& c : cases) {
    TgdbName name = c.name;
    EXPECT_EQ(db.SearchData(name, c.kind, c.start, c.flags), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(name, c.fullName);
    }
  }
}

TEST_F(GeoDBOps, MaintenanceKeepsItemsAndIndexes)
{
  AddTown("A", 3, 3);
  AddLake("B", {{1, 1}, {2, 2}});
  AddLake("C", {{5, 5}, {6, 6}, {7, 7}});
  TgdbName b = "B";
  // Replacing B with one point leaves its old block as garbage. Deleting A then moves C into slot
  // 1.
  db.ReplaceLake(2, b, {{8, 8}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  db.DeleteData(1);
  const std::int64_t before = DataSize();

  RecordPercent();
  db.GarbageCollection();
  // After compaction the file holds the 260-byte header, C's 3 points × 8 bytes and B's 1 point ×
  // 8 bytes.
  EXPECT_EQ(DataSize(), 260 + 3 * 8 + 1 * 8);
  EXPECT_LT(DataSize(), before);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  TgdbPolygon p;
  ASSERT_TRUE(db.RetrievePolygon(1, p));
  EXPECT_TRUE(SamePolygon(p, {{5, 5}, {6, 6}, {7, 7}}));
  ASSERT_TRUE(db.RetrievePolygon(2, p));
  EXPECT_TRUE(SamePolygon(p, {{8, 8}}));
  db.SetGDBName("");
  db.SetGDBName(base);
  ASSERT_TRUE(db.RetrievePolygon(2, p));
  EXPECT_TRUE(SamePolygon(p, {{8, 8}}));

  db.RecalcIndexes();
  ExpectConsistent(db, base, "after rebuilding the indexes");

  TgdbData basic = db.GetSumdata(1);
  basic.Name = "C renamed";
  basic.AttribInt1 = 77;
  basic.LatLow = -50;  // bounds are not basic data
  EXPECT_TRUE(db.UpdateBasicData(1, basic));
  // Only two items are left, so item 3 cannot be updated.
  EXPECT_FALSE(db.UpdateBasicData(3, basic));
  db.SetGDBName("");
  db.SetGDBName(base);
  EXPECT_EQ(db.GetSumdata(1).Name, "C renamed");
  EXPECT_EQ(db.GetSumdata(1).AttribInt1, 77);
  // The latitude bound keeps its stored value of 5, because the update writes only basic data.
  EXPECT_EQ(db.GetSumdata(1).LatLow, 5);

  const std::string dump = (dir / "dump.txt").string();
  // The debug export writes each item as text, with the name quoted after Name=.
  db.ExportDataDebug(dump);
  const Bytes text = ReadBytes(dump);
  EXPECT_NE(std::string(text.begin(), text.end()).find("Name=\"C renamed\""), std::string::npos);
}

// The whole-file rewrites (an index, the compacted data and item files, a
// retrieved BLOB) go through temporary files: a write that fails part of the
// way through leaves every file as it was and the database whole.
TEST_F(GeoDBOps, FailedRewritesLeaveEveryFileAsItWas)
{
  for (int i = 0; i < 20; ++i)
    AddTown("T" + std::to_string(i), static_cast<float>(i), static_cast<float>(-i));
  AddLake("L", {{1, 1}, {2, 2}, {3, 3}});
  TgdbName l = "L";
  db.ReplaceLake(21, l, {{4, 4}, {5, 5}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const Bytes blob = Pattern(3000, 1);
  db.AddBLOB("blob", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, blob.data(), static_cast<int>(blob.size()));
  const std::string retrieved = (dir / "retrieved.bin").string();
  WriteBytes(retrieved, Pattern(10, 2));

  auto snapshot = [&] {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(dir))
      files[e.path().filename().string()] = ReadBytes(e.path().string());
    return files;
  };
  const std::map<std::string, Bytes> before = snapshot();
  TMetaInfo meta;
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"index", [&] { db.SaveIndex(0); }},
      {"garbage collection", [&] { db.GarbageCollection(); }},
      {"retrieved BLOB", [&] { db.RetrieveBLOB(22, retrieved, meta); }},
  };
  for (const Case& c : cases) {
    // While the limit object is alive, each of the three rewrites is expected to throw
    // EInOutError.
    const testsupport::FileSizeLimit limit(100);
    EXPECT_THROW(c.write(), EInOutError) << c.name;
  }
  EXPECT_EQ(snapshot(), before);  // the same files, no temporary one among them

  db.SetGDBName("");
  db.SetGDBName(base);
  ExpectConsistent(db, base, "after the failed rewrites");
  db.GarbageCollection();
  ExpectConsistent(db, base, "after garbage collection");
  ASSERT_TRUE(db.RetrieveBLOB(22, retrieved, meta));
  EXPECT_EQ(ReadBytes(retrieved), blob);
  TgdbPolygon p;
  ASSERT_TRUE(db.RetrievePolygon(21, p));
  EXPECT_TRUE(SamePolygon(p, {{4, 4}, {5, 5}}));
}

TEST(GeoDBText, LatitudeAndLongitude)
{
  const struct {
    bool latitude;
    double value;
    std::string text;
  } cases[] = {
      {true, -95, "90.00\u00B0 S"},    {true, 45.5, "45.50\u00B0 N"},
      {true, 0, "0.00\u00B0 N"},       {false, 0, "0.00\u00B0 E"},
      {false, -200, "180.00\u00B0 W"}, {false, 12.25, "12.25\u00B0 E"},
  };
  for (const auto& c : cases) {
    const std::string text =
        c.latitude ? GeoLatitude(c.value, dfDeg, 2) : GeoLongitude(c.value, dfDeg, 2);
    EXPECT_EQ(text, c.text) << c.value;
  }
  // With degrees and minutes and no decimals, 10.5 becomes 10°30'.
  EXPECT_EQ(GeoLatitude(-10.5, dfDegMin, 0), "10\u00B030' S");
}

}  // namespace
}  // namespace vrk
