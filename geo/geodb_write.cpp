/*
 * Adds, replaces and deletes TGeoDB items, and provides typed wrappers for each item kind.
 * BuildRecord fills a record from the arguments and AppendBlock appends the item's block to the
 * end of the data file. The record is then written to its slot in the item file, and items_ and
 * the indexes are updated and saved. Blocks are never rewritten: ReplaceData appends a new block
 * and leaves the old one in the data file. Any failure after the block is appended restores
 * memory, truncates the files back and rethrows. DeleteData keeps the item file dense by moving
 * the last record into the freed slot.
 */
#include "geo/geodb.h"
#include "geo/geodb_p.h"

#include <algorithm>
#include <memory>

#include "base/filesys.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

using namespace geodb_detail;

// ---- Adding, replacing, deleting ----------------------------------------------------------------

TgdbData TGeoDB::BuildRecord(TgdbName& name, bool closed, TgdbItem kind, std::uint8_t attribByte,
                             TDateTime date, int attribInt1, float latLow, float latHigh,
                             float longLow, float longHigh, float attribSingle,
                             int attribInt2) const
{
  // The name is cut to 59 bytes of whole UTF-8 characters, and the caller's name is updated so the
  // caller sees what is stored.
  name = CutText(name, kNameField - 1, kNameField - 1);
  TgdbData rec;
  rec.Name = name;
  rec.ItemDate = date;
  rec.AttribByte = attribByte;
  rec.AttribInt1 = attribInt1;
  rec.AttribInt2 = attribInt2;
  rec.AttribSingle = attribSingle;
  rec.LatLow = latLow;
  rec.LatHigh = latHigh;
  rec.LongLow = longLow;
  rec.LongHigh = longHigh;
  rec.ItemKind = kind;
  // Only polygon kinds record the closed flag; other kinds keep Closed as TgdbData starts it.
  if (IsPolygonKind(kind))
    rec.Closed = closed ? 1 : 0;
  return rec;
}

// Appends the item's block to the data file and sets DataOffset, DataCount
// and (for polygons) the bounds. A failure leaves the data file as it was.
void TGeoDB::AppendBlock(TgdbData& rec, const TgdbPolygon& polygon, const TMetaInfo& metaInfo,
                         const void* data, int dataSize, bool fromFile, const char* operation)
{
  // Kinds without a block leave DataOffset and DataCount as the record already has them.
  if (!IsPolygonKind(rec.ItemKind) && rec.ItemKind != gitBLOB)
    return;

  // The source is opened before anything is written, so a missing file
  // leaves no stray block behind.
  std::unique_ptr<BinFile> source;
  std::int64_t count = 0;
  if (IsPolygonKind(rec.ItemKind)) {
    count = static_cast<std::int64_t>(polygon.size());
  } else if (fromFile) {
    source = std::make_unique<BinFile>(metaInfo.FilePath, fmOpenRead);
    count = source->Size();
    // FileAge returns -1 when the age is unknown, and then the date argument stays.
    const TDateTime age = FileAge(metaInfo.FilePath);
    if (age != -1)
      rec.ItemDate = age;
  } else {
    // A negative size, or a null buffer with a non-empty payload, is refused before the data file
    // is touched.
    if (dataSize < 0 || (data == nullptr && dataSize > 0))
      Fail(operation, "invalid BLOB data.");
    count = dataSize;
  }

  BinFile file(dataFile_, fmOpenReadWrite);
  // The new block always starts at the current end of the data file.
  const std::int64_t offset = file.Size();
  // 100 polygon points need 800 bytes; a 5000-byte BLOB needs kGdbMetaInfoSize + 5000.
  const std::int64_t length = IsPolygonKind(rec.ItemKind) ? count * 8 : kGdbMetaInfoSize + count;
  // Offsets and counts are stored in 32 bits.
  if (offset + length > kMaxOffset)
    Fail(operation, "the data file cannot hold more than 2 GB.");
  // Because offset + length passed the check above, both the offset and the count fit in 32 bits.
  rec.DataOffset = static_cast<std::int32_t>(offset);
  rec.DataCount = static_cast<std::int32_t>(count);

  try {
    std::int64_t pos = offset;
    auto put = [&](const void* p, std::int64_t n) {
      file.WriteAt(pos, p, n);
      pos += n;
    };
    if (IsPolygonKind(rec.ItemKind)) {
      // The bounds start inverted so that the first point sets all four. Polygons therefore store
      // bounds computed from their points, replacing those passed in, and an empty polygon keeps
      // these inverted values.
      rec.LatLow = 90;
      rec.LatHigh = -90;
      rec.LongLow = 180;
      rec.LongHigh = -180;
      // 2048 points of 8 bytes each make one 16384-byte write.
      constexpr std::size_t kChunk = 2048;
      std::vector<std::uint8_t> bytes;
      for (std::size_t first = 0; first < polygon.size(); first += kChunk) {
        const std::size_t last = std::min(polygon.size(), first + kChunk);
        bytes.assign((last - first) * 8, 0);
        for (std::size_t j = first; j < last; ++j) {
          const TSCoords& c = polygon[j];
          rec.LatLow = std::min(rec.LatLow, c.Lat);
          rec.LatHigh = std::max(rec.LatHigh, c.Lat);
          rec.LongLow = std::min(rec.LongLow, c.Long);
          rec.LongHigh = std::max(rec.LongHigh, c.Long);
          PutF32(&bytes[(j - first) * 8], c.Lat);
          PutF32(&bytes[(j - first) * 8 + 4], c.Long);
        }
        put(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Progress is reported point by point, but only after each chunk has been written.
        for (std::size_t j = first; j < last; ++j)
          ReportPercent(Percent(static_cast<std::int64_t>(j), count));
      }
      return;
    }

    std::uint8_t meta[kGdbMetaInfoSize];
    EncodeMeta(metaInfo, meta);
    // The meta block comes first, which matches BlockLength and the offsets the readers use.
    put(meta, kGdbMetaInfoSize);
    std::vector<std::uint8_t> block(kCopyBlock);
    std::int64_t done = 0;
    if (source) {
      while (done < count) {
        const std::int64_t n = std::min<std::int64_t>(kCopyBlock, count - done);
        // The source file offset equals done, since the file is copied from its start.
        source->ReadAt(done, block.data(), n);
        put(block.data(), n);
        done += n;
        ReportPercent(Percent(done, count));
      }
      return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (done < count) {
      const std::int64_t n = std::min<std::int64_t>(kCopyBlock, count - done);
      put(bytes + done, n);
      done += n;
      // When copying from memory, only full blocks report progress; the final partial block does
      // not, and the caller reports 100 at the end.
      if (n == kCopyBlock)
        ReportPercent(Percent(done, count));
    }
    return;
  } catch (const Exception&) {
    // Cutting back to offset removes any part of the block already written before the error
    // reaches the caller.
    TruncateQuietly(dataFile_, offset);
    throw;
  }
}

// position is 0-based; a position equal to the record count appends a record.
void TGeoDB::WriteRecord(int position, const TgdbData& rec)
{
  std::uint8_t bytes[kGdbDataSize];
  EncodeData(rec, bytes);
  BinFile(itemFile_, fmOpenReadWrite)
      .WriteAt(std::int64_t{position} * kGdbDataSize, bytes, kGdbDataSize);
}

int TGeoDB::AddData(TgdbName& name, const TgdbPolygon& polygon, bool closed, TgdbItem kind,
                    std::uint8_t attribByte, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    int attribInt2, const TMetaInfo& metaInfo, const void* data, int dataSize,
                    bool fromFile)
{
  if (itemFile_.empty())
    return -1;
  ReportPercent(0);
  // Bytes 0 to 3 of the header hold the last issued ItemID. The incremented ID is written through
  // WriteHeader before anything else, and a later failure does not give it back.
  const std::int32_t id = GetI32(header_.data()) + 1;
  PutI32(header_.data(), id);
  WriteHeader("AddData");

  TgdbData rec = BuildRecord(name, closed, kind, attribByte, date, attribInt1, latLow, latHigh,
                             longLow, longHigh, attribSingle, attribInt2);
  rec.ItemID = id;
  // The data-file length before the append, kept so that rollback can cut the new block off.
  const std::int64_t dataSizeBefore = FileBytes(dataFile_);
  AppendBlock(rec, polygon, metaInfo, data, dataSize, fromFile, "AddData");

  // From here on a failure takes the item back out of files and memory, so
  // the database never holds half an item.
  const std::int64_t itemBytesBefore = std::int64_t{NumEntries()} * kGdbDataSize;
  // Copies of the indexes, restored if any step below fails.
  const TIxItemIDRecArray oldIxItemID = ixItemID_;
  const std::array<TIxLLRecArray, 4> oldIxLL = ixLL_;
  try {
    // The record is written at NumEntries() before items_ grows, so it lands right after the last
    // record.
    WriteRecord(NumEntries(), rec);
    items_.push_back(rec);
    // Each index grows by one slot before InsertIntoIndex places the new item.
    ixItemID_.emplace_back();
    for (TIxLLRecArray& ix : ixLL_)
      ix.emplace_back();
    InsertIntoIndex(NumEntries(), rec);
    SaveIndexesUnlessLazy();
  } catch (const Exception&) {
    // items_ is shrunk only if the push_back had happened.
    if (static_cast<std::int64_t>(items_.size()) * kGdbDataSize > itemBytesBefore)
      items_.pop_back();
    ixItemID_ = oldIxItemID;
    ixLL_ = oldIxLL;
    // Cutting the item file to its former length removes the record if it was written.
    TruncateQuietly(itemFile_, itemBytesBefore);
    TruncateQuietly(dataFile_, dataSizeBefore);
    // Rewrites the index files from the restored arrays; errors here are dropped so that the first
    // error reaches the caller.
    BestEffort([this] { SaveIndexesUnlessLazy(); });
    throw;
  }
  ReportPercent(100);
  // The new item's 1-based index equals the record count.
  return NumEntries();
}

void TGeoDB::ReplaceData(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                         TgdbItem kind, std::uint8_t attribByte, TDateTime date, int attribInt1,
                         float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, int attribInt2, const TMetaInfo& metaInfo,
                         const void* data, int dataSize, bool fromFile)
{
  // Invalid indexes are ignored silently.
  if (itemFile_.empty() || index < 1 || index > NumEntries())
    return;
  ReportPercent(0);
  const TgdbData old = items_[index - 1];
  TgdbData rec = BuildRecord(name, closed, kind, attribByte, date, attribInt1, latLow, latHigh,
                             longLow, longHigh, attribSingle, attribInt2);
  // The item keeps its ID, so its key in the ItemID index does not change.
  rec.ItemID = old.ItemID;
  const std::int64_t dataSizeBefore = FileBytes(dataFile_);
  AppendBlock(rec, polygon, metaInfo, data, dataSize, fromFile, "ReplaceData");

  const TIxItemIDRecArray oldIxItemID = ixItemID_;
  const std::array<TIxLLRecArray, 4> oldIxLL = ixLL_;
  try {
    // The record is overwritten in place; the old block stays in the data file with nothing
    // pointing to it.
    WriteRecord(index - 1, rec);
    items_[index - 1] = rec;
    // The item's old index entries are removed before its new keys are inserted under the same
    // index.
    RemoveIndexEntries(index);
    InsertIntoIndex(index, rec);
    SaveIndexesUnlessLazy();
  } catch (const Exception&) {
    items_[index - 1] = old;
    ixItemID_ = oldIxItemID;
    ixLL_ = oldIxLL;
    // Puts the old record back on disk; errors here are dropped in favour of the first one.
    BestEffort([&] {
      WriteRecord(index - 1, old);
      SaveIndexesUnlessLazy();
    });
    // The new block is cut off last, after the record on disk points back at the old block.
    TruncateQuietly(dataFile_, dataSizeBefore);
    throw;
  }
  ReportPercent(100);
}

void TGeoDB::DeleteData(int index)
{
  if (itemFile_.empty() || index < 1 || index > NumEntries())
    return;
  // The 0-based position of the last record, which is also the record count after deletion.
  const int last = NumEntries() - 1;
  const TgdbData deleted = items_[index - 1];
  // The last record overwrites the deleted slot before the file is shortened; deleting the last
  // item rewrites it in place and then cuts it off. Memory and indexes stay untouched until the
  // file change succeeds.
  WriteRecord(index - 1, items_[last]);
  try {
    BinFile(itemFile_, fmOpenReadWrite).Truncate(std::int64_t{last} * kGdbDataSize);
  } catch (const Exception&) {
    // Shortening failed, so the deleted record is written back to its slot.
    BestEffort([&] { WriteRecord(index - 1, deleted); });
    throw;
  }

  // The former last item now answers to index: with 5 items, deleting item 2 moves item 5 to 2.
  // The deleted item's block stays in the data file.
  items_[index - 1] = items_[last];
  RemoveIndexEntries(index);
  // The index entry that pointed at the old last position is redirected to index - 1, and then the
  // surplus last slot is dropped.
  auto moveLast = [&](auto& ix) {
    for (int i = 0; i < last; ++i)
      if (ix[i].Entry == last) {
        ix[i].Entry = index - 1;
        break;
      }
    ix.resize(static_cast<std::size_t>(last));
  };
  moveLast(ixItemID_);
  for (TIxLLRecArray& ix : ixLL_)
    moveLast(ix);
  items_.pop_back();
  SaveIndexesUnlessLazy();
}

bool TGeoDB::UpdateBasicData(int index, const TgdbData& data)
{
  if (itemFile_.empty() || index < 1 || index > NumEntries())
    return false;
  // Only the name, date and attributes change; kind, bounds, ID and block fields stay, so no index
  // needs updating.
  TgdbData rec = items_[index - 1];
  rec.Name = CutText(data.Name, kNameField - 1, kNameField - 1);
  rec.ItemDate = data.ItemDate;
  rec.AttribSingle = data.AttribSingle;
  rec.AttribByte = data.AttribByte;
  rec.AttribInt1 = data.AttribInt1;
  rec.AttribInt2 = data.AttribInt2;
  WriteRecord(index - 1, rec);
  items_[index - 1] = rec;
  return true;
}

// ---- Wrappers
// ------------------------------------------------------------------------------------

namespace {
// An empty polygon and empty meta for wrappers whose kind has no use for them.
const TgdbPolygon kNoPolygon;
const TMetaInfo kNoMeta;

TMetaInfo WithFilePath(const TMetaInfo& metaInfo, const std::string& path)
{
  TMetaInfo m = metaInfo;
  m.FilePath = path;
  return m;
}
}  // namespace

int TGeoDB::AddBorder(TgdbName& name, const TgdbPolygon& polygon, bool closed, TDateTime date,
                      int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                      float attribSingle, std::uint8_t attribByte, int attribInt2)
{
  return AddData(name, polygon, closed, gitBorder, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

int TGeoDB::AddCity(TgdbName& name, const TgdbPolygon& polygon, bool closed, TDateTime date,
                    int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                    float attribSingle, std::uint8_t attribByte, int attribInt2)
{
  return AddData(name, polygon, closed, gitCity, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

int TGeoDB::AddLake(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
                    float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2)
{
  // Lakes are always stored closed, while rivers, roads and routes are always stored open.
  return AddData(name, polygon, true, gitLake, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

int TGeoDB::AddRiver(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
                     float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
                     std::uint8_t attribByte, int attribInt2)
{
  return AddData(name, polygon, false, gitRiver, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

int TGeoDB::AddRoad(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
                    float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2)
{
  return AddData(name, polygon, false, gitRoad, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

int TGeoDB::AddRoute(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
                     float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
                     std::uint8_t attribByte, int attribInt2)
{
  return AddData(name, polygon, false, gitRoute, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

int TGeoDB::AddTown(TgdbName& name, TDateTime date, int attribInt1, const TSCoords& coords,
                    float attribSingle, std::uint8_t attribByte, int attribInt2)
{
  // A town is a single point, so both latitude bounds get its latitude and both longitude bounds
  // get its longitude.
  return AddData(name, kNoPolygon, false, gitTown, attribByte, date, attribInt1, coords.Lat,
                 coords.Lat, coords.Long, coords.Long, attribSingle, attribInt2, kNoMeta, nullptr,
                 0, false);
}

int TGeoDB::AddBLOB(const std::string& fileName, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo)
{
  // The one file serves both as the source that is read and as the name that is stored.
  return AddBLOB(fileName, fileName, date, attribInt1, latLow, latHigh, longLow, longHigh,
                 attribSingle, attribByte, attribInt2, metaInfo);
}

int TGeoDB::AddBLOB(const std::string& sourceName, const std::string& itemFileName, TDateTime date,
                    int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                    float attribSingle, std::uint8_t attribByte, int attribInt2,
                    const TMetaInfo& metaInfo)
{
  // The item is named after the file-name part, with separators normalized first; the source path
  // travels in the meta FilePath, which AppendBlock opens.
  TgdbName name = ExtractFileName(SetDirSeparators(itemFileName));
  return AddData(name, kNoPolygon, false, gitBLOB, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, WithFilePath(metaInfo, sourceName),
                 nullptr, 0, true);
}

int TGeoDB::AddBLOB(const std::string& sourceName, const std::string& itemFileName,
                    const std::string& storedPath, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo)
{
  // The block is first written with sourceName as FilePath, because AppendBlock reads that path;
  // only afterwards is storedPath written into the meta block.
  const int n = AddBLOB(sourceName, itemFileName, date, attribInt1, latLow, latHigh, longLow,
                        longHigh, attribSingle, attribByte, attribInt2, metaInfo);
  TMetaInfo stored;
  if (n > 0 && GetMetaInfo(n, stored)) {
    stored.FilePath = storedPath;
    UpdateMetaInfo(n, stored);
  }
  return n;
}

int TGeoDB::AddBLOB(const std::string& name, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo,
                    const void* data, int dataSize)
{
  // A local copy is needed, since AddData takes the name by reference and may cut it.
  TgdbName n = name;
  return AddData(n, kNoPolygon, false, gitBLOB, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, metaInfo, data, dataSize, false);
}

int TGeoDB::AddBLOB(const std::string& name, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo,
                    TMemoryStream& stream)
{
  // The size is checked before it is cast to int, so the cast cannot truncate it.
  if (stream.Size() > kMaxOffset)
    Fail("AddData", "the data file cannot hold more than 2 GB.");
  return AddBLOB(name, date, attribInt1, latLow, latHigh, longLow, longHigh, attribSingle,
                 attribByte, attribInt2, metaInfo, stream.Memory(),
                 static_cast<int>(stream.Size()));
}

void TGeoDB::ReplaceBorder(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                           TDateTime date, int attribInt1, float latLow, float latHigh,
                           float longLow, float longHigh, float attribSingle,
                           std::uint8_t attribByte, int attribInt2)
{
  ReplaceData(index, name, polygon, closed, gitBorder, attribByte, date, attribInt1, latLow,
              latHigh, longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceCity(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                         TDateTime date, int attribInt1, float latLow, float latHigh, float longLow,
                         float longHigh, float attribSingle, std::uint8_t attribByte,
                         int attribInt2)
{
  ReplaceData(index, name, polygon, closed, gitCity, attribByte, date, attribInt1, latLow, latHigh,
              longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceLake(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                         int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, std::uint8_t attribByte, int attribInt2)
{
  ReplaceData(index, name, polygon, true, gitLake, attribByte, date, attribInt1, latLow, latHigh,
              longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRiver(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                          int attribInt1, float latLow, float latHigh, float longLow,
                          float longHigh, float attribSingle, std::uint8_t attribByte,
                          int attribInt2)
{
  ReplaceData(index, name, polygon, false, gitRiver, attribByte, date, attribInt1, latLow, latHigh,
              longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRoad(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                         int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, std::uint8_t attribByte, int attribInt2)
{
  ReplaceData(index, name, polygon, false, gitRoad, attribByte, date, attribInt1, latLow, latHigh,
              longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRoute(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                          int attribInt1, float latLow, float latHigh, float longLow,
                          float longHigh, float attribSingle, std::uint8_t attribByte,
                          int attribInt2)
{
  ReplaceData(index, name, polygon, false, gitRoute, attribByte, date, attribInt1, latLow, latHigh,
              longLow, longHigh, attribSingle, attribInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceTown(int index, TgdbName& name, TDateTime date, int attribInt1,
                         const TSCoords& coords, float attribSingle, std::uint8_t attribByte,
                         int attribInt2)
{
  ReplaceData(index, name, kNoPolygon, false, gitTown, attribByte, date, attribInt1, coords.Lat,
              coords.Lat, coords.Long, coords.Long, attribSingle, attribInt2, kNoMeta, nullptr, 0,
              false);
}

void TGeoDB::ReplaceBLOB(int index, const std::string& fileName, TDateTime date, int attribInt1,
                         float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, std::uint8_t attribByte, int attribInt2,
                         const TMetaInfo& metaInfo)
{
  // fileName serves both as the source of the item's name and as the path that is read.
  TgdbName name = ExtractFileName(SetDirSeparators(fileName));
  ReplaceData(index, name, kNoPolygon, false, gitBLOB, attribByte, date, attribInt1, latLow,
              latHigh, longLow, longHigh, attribSingle, attribInt2,
              WithFilePath(metaInfo, fileName), nullptr, 0, true);
}

void TGeoDB::ReplaceBLOB(int index, const std::string& name, TDateTime date, int attribInt1,
                         float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, std::uint8_t attribByte, int attribInt2,
                         const TMetaInfo& metaInfo, const void* data, int dataSize)
{
  TgdbName n = name;
  ReplaceData(index, n, kNoPolygon, false, gitBLOB, attribByte, date, attribInt1, latLow, latHigh,
              longLow, longHigh, attribSingle, attribInt2, metaInfo, data, dataSize, false);
}

void TGeoDB::ReplaceBLOB(int index, const std::string& name, TDateTime date, int attribInt1,
                         float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, std::uint8_t attribByte, int attribInt2,
                         const TMetaInfo& metaInfo, TMemoryStream& stream)
{
  // As in AddBLOB, the size is checked before the cast to int.
  if (stream.Size() > kMaxOffset)
    Fail("ReplaceData", "the data file cannot hold more than 2 GB.");
  ReplaceBLOB(index, name, date, attribInt1, latLow, latHigh, longLow, longHigh, attribSingle,
              attribByte, attribInt2, metaInfo, stream.Memory(), static_cast<int>(stream.Size()));
}

}  // namespace vrk
