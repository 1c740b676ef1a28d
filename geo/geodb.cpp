/*
 * Opens a geographic database by reading its item file, five index files and data-file header into
 * a GeoDBFiles value, checking them against one another, and only then moving them into the TGeoDB
 * component; missing files are created at that last step. The header's description and revision
 * are edited in memory and written through to the first 260 bytes of the data file. The five
 * indexes are sorted arrays kept in memory and saved whole, either after each change or, with lazy
 * writing on, when it is switched off or the database is closed. Free routines format coordinates
 * and read header facts without opening a database.
 */
#include "geo/geodb.h"
#include "geo/geodb_p.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/filesys.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

using namespace geodb_detail;

// ---- Plain routines ------------------------------------------------------------------------

void ClearGdbData(TgdbData& data)
{
  // DataCount survives the reset; every other field returns to its default, and ItemDate is then
  // set to the current time.
  const std::int32_t count = data.DataCount;
  data = TgdbData{};
  data.ItemDate = Now();
  data.DataCount = count;
}

void ClearMetaInfo(TMetaInfo& metaInfo)
{
  metaInfo = TMetaInfo{};
}

TSCoords ExtractLocation(const TgdbData& data)
{
  // The location is the lower-bound corner, so for a town both bounds are expected to hold the
  // same point.
  return {data.LatLow, data.LongLow};
}

std::string GeoLatitude(double lat, TDegreeFormat format, int prec)
{
  // Clamping comes before the sign test, so -95 becomes -90 and is formatted as 90 with " S"; zero
  // counts as north.
  lat = std::clamp(lat, -90.0, 90.0);
  return DegreeToStr(std::fabs(lat), format, prec) + (lat >= 0 ? " N" : " S");
}

std::string GeoLongitude(double lon, TDegreeFormat format, int prec)
{
  // As for latitude: -200 becomes -180 with " W", and zero counts as east.
  lon = std::clamp(lon, -180.0, 180.0);
  return DegreeToStr(std::fabs(lon), format, prec) + (lon >= 0 ? " E" : " W");
}

std::string ReadSystemInformation(const std::string& fileName)
{
  // The extension is stripped, so the name of any of the seven files finds the same database.
  const std::string base = StripExtension(fileName);
  std::uint8_t header[kGdbHeaderSize];
  std::int64_t dataSize = 0;
  std::int64_t itemBytes = 0;
  try {
    // Only a failure on the data or item file yields the empty result; a missing item file gives
    // NumEntries=0.
    BinFile data(base + ".vrkgdd", fmOpenRead);
    dataSize = data.Size();
    data.ReadAt(0, header, kGdbHeaderSize);
    if (FileExists(base + ".vrkgds"))
      itemBytes = FileBytes(base + ".vrkgds");
  } catch (const EInOutError&) {
    return {};
  }
  // LastItemID is the first four header bytes; NumEntries comes from the item file size, e.g. 2400
  // bytes / 120 = 20.
  return "Description=" + GetShortString(header + kDescriptionOffset, kDescriptionField) +
         "\r\nRevision=" + IntToStr(GetI32(header + kRevisionOffset)) +
         "\r\nLastItemID=" + IntToStr(GetI32(header)) +
         "\r\nNumEntries=" + IntToStr(itemBytes / kGdbDataSize) +
         "\r\nDataSize=" + IntToStr(dataSize) + "\r\n";
}

// ---- Opening and closing -------------------------------------------------------------------

// A database read from its files, not yet in use.
struct detail::GeoDBFiles {
  std::vector<TgdbData> items;
  TIxItemIDRecArray ixItemID;
  std::array<TIxLLRecArray, 4> ixLL;
  std::array<std::uint8_t, kGdbHeaderSize> header{};
  // Defaults to the header size so that, with no data file, CheckItems measures block ends against
  // 260.
  std::int64_t dataSize = kGdbHeaderSize;
  // One flag per index file, 0 the identifier index and 1..4 the coordinate indexes; Commit
  // creates the flagged files empty.
  std::array<bool, 5> indexMissing{};
  bool itemsMissing = false;
  bool dataMissing = false;
};

namespace {

using detail::GeoDBFiles;

// An existing file that cannot be read is an error; only a missing one is
// created (creating it would empty a file that merely resisted opening).
bool ReadIfExists(const std::string& name, std::vector<std::uint8_t>& bytes)
{
  if (!FileExists(name))
    return false;
  bytes = ReadWholeFile(name);
  return true;
}

template <class Rec>
void ReadIndexFile(const std::string& name, std::size_t numItems, std::vector<Rec>& ix,
                   bool& missing)
{
  std::vector<std::uint8_t> bytes;
  // A missing index reads as zero records, which passes the count check only when there are no
  // items.
  missing = !ReadIfExists(name, bytes);
  // Each record is 8 bytes, so 20 items need exactly 160 bytes.
  if (bytes.size() % kGdbIndexRecSize != 0)
    Damaged(name, "truncated record");
  if (bytes.size() / kGdbIndexRecSize != numItems)
    Damaged(name, "the index does not hold one entry per item");
  DecodeIndex(bytes, ix);
  if (!EntriesArePermutation(ix))
    Damaged(name, "entries do not match the items");
}

GeoDBFiles ReadDatabaseFiles(const std::string& base)
{
  GeoDBFiles f;
  const std::string itemName = base + ".vrkgds";
  std::vector<std::uint8_t> itemBytes;
  // A missing item file reads as zero items, and each index must then be empty too.
  f.itemsMissing = !ReadIfExists(itemName, itemBytes);
  if (itemBytes.size() % kGdbDataSize != 0)
    Damaged(itemName, "truncated item record");
  f.items.resize(itemBytes.size() / kGdbDataSize);
  // Record i starts at byte i*120; the error message numbers records from 1.
  for (std::size_t i = 0; i < f.items.size(); ++i)
    if (!DecodeData(&itemBytes[i * kGdbDataSize], f.items[i]))
      Damaged(itemName, "unknown item kind in record " + IntToStr(static_cast<int>(i) + 1));

  // The items are read first because each index must hold exactly one record per item.
  ReadIndexFile(base + kIndexExt[0], f.items.size(), f.ixItemID, f.indexMissing[0]);
  for (int k = 0; k < 4; ++k)
    ReadIndexFile(base + kIndexExt[k + 1], f.items.size(), f.ixLL[k], f.indexMissing[k + 1]);

  const std::string dataName = base + ".vrkgdd";
  // Set before the existence test so a missing data file leaves a fresh header for Commit to
  // write.
  FreshHeader(f.header);
  f.dataMissing = !FileExists(dataName);
  if (f.dataMissing)
    return f;
  BinFile data(dataName, fmOpenRead);
  f.dataSize = data.Size();
  if (f.dataSize < kGdbHeaderSize)
    Damaged(dataName, "truncated header");
  data.ReadAt(0, f.header.data(), kGdbHeaderSize);
  return f;
}

void CheckItems(const GeoDBFiles& f, const std::string& base)
{
  // A fresh header would hand out identifiers the items already carry.
  if (f.dataMissing && !f.items.empty())
    Damaged(base + ".vrkgdd", "missing beside its items");
  const std::string itemName = base + ".vrkgds";
  // No item may carry an identifier above the last one assigned, e.g. header 17 and an item 18 are
  // rejected.
  const std::int32_t lastID = GetI32(f.header.data());
  for (const TgdbData& d : f.items) {
    if (d.ItemID > lastID)
      Damaged(itemName, "identifier beyond the last one assigned");
    // DataOffset -1 means no block; otherwise the block must start after the header and end inside
    // the file, e.g. offset 900 with length 150 in a 1000-byte file fails.
    if (d.DataCount < 0 || d.DataOffset < -1 ||
        (d.DataOffset >= 0 &&
         (d.DataOffset < kGdbHeaderSize || d.DataOffset + BlockLength(d) > f.dataSize)))
      Damaged(itemName, "item " + IntToStr(d.ItemID) + " refers to data beyond the data file");
  }
}

// Keys ascending (identifiers strictly) and equal to the keys of the items
// the entries name.
void CheckIndexes(const GeoDBFiles& f, const std::string& base)
{
  const TIxItemIDRecArray& ids = f.ixItemID;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (f.items[ids[i].Entry].ItemID != ids[i].ItemID ||
        (i > 0 && ids[i].ItemID <= ids[i - 1].ItemID))
      Damaged(base + kIndexExt[0], "entries do not match the items");
  for (int k = 0; k < 4; ++k) {
    const TIxLLRecArray& ix = f.ixLL[k];
    for (std::size_t i = 0; i < ix.size(); ++i) {
      const float key = LLKey(f.items[ix[i].Entry], k);
      // Keys must match the item's key bit for bit; equal neighbouring keys are allowed, only a
      // descent is rejected.
      if (std::bit_cast<std::uint32_t>(key) != std::bit_cast<std::uint32_t>(ix[i].Key) ||
          (i > 0 && ix[i].Key < ix[i - 1].Key))
        Damaged(base + kIndexExt[k + 1], "entries do not match the items");
    }
  }
}

}  // namespace

TGeoDB::TGeoDB(TComponent* owner) : TComponent(owner)
{
  // Gives Description and Revision their fresh values before any database is opened.
  ResetHeader();
}

TGeoDB::~TGeoDB()
{
  // CloseDB can throw while flushing lazily held indexes.
  try {
    CloseDB();
  } catch (const Exception&) {
    // A destructor must not throw; the index files keep their last state.
  }
}

std::string TGeoDB::DBName() const
{
  // Empty while no database is open, since CloseDB clears itemFile_.
  return StripExtension(itemFile_);
}

void TGeoDB::ResetHeader()
{
  FreshHeader(header_);
}

void TGeoDB::SetGDBName(const std::string& name)
{
  if (name.empty()) {
    CloseDB();
    return;
  }
  // Index changes held back for the open database must not be lost.
  if (!itemFile_.empty() && lazyWrite_)
    SaveAllIndexes();

  // Everything is read and checked before the component changes, so a
  // damaged database leaves it as it was.
  const std::string base = StripExtension(name);
  GeoDBFiles files = ReadDatabaseFiles(base);
  CheckItems(files, base);
  CheckIndexes(files, base);
  // The component takes the files over only after all three checks have passed.
  Commit(std::move(files), base);
}

void TGeoDB::Commit(GeoDBFiles&& l, const std::string& base)
{
  const std::string dataName = base + ".vrkgdd";
  // Missing index and item files are created empty, a missing data file with just the fresh
  // header.
  for (int i = 0; i < 5; ++i)
    if (l.indexMissing[i])
      SaveWholeFile(base + kIndexExt[i], nullptr, 0);
  if (l.itemsMissing)
    SaveWholeFile(base + ".vrkgds", nullptr, 0);
  if (l.dataMissing)
    SaveWholeFile(dataName, l.header.data(), kGdbHeaderSize);

  // The file names are set only after the missing files exist.
  dataFile_ = dataName;
  itemFile_ = base + ".vrkgds";
  for (int i = 0; i < 5; ++i)
    indexFiles_[i] = base + kIndexExt[i];
  items_ = std::move(l.items);
  ixItemID_ = std::move(l.ixItemID);
  ixLL_ = std::move(l.ixLL);
  header_ = l.header;
}

void TGeoDB::CloseDB()
{
  // Indexes held back by lazy writing are flushed before they are forgotten.
  if (!itemFile_.empty() && lazyWrite_)
    SaveAllIndexes();
  // The next database opened starts with writing through.
  lazyWrite_ = false;
  ResetHeader();
  dataFile_.clear();
  itemFile_.clear();
  for (std::string& f : indexFiles_)
    f.clear();
  items_.clear();
  ixItemID_.clear();
  for (TIxLLRecArray& ix : ixLL_)
    ix.clear();
}

// ---- Header and indexes -----------------------------------------------------------------------

void TGeoDB::Fail(const std::string& operation, const std::string& text) const
{
  // Always throws; the message names the component and the operation, e.g. Component "geo":
  // SetRevision: cannot open database.
  throw EVRKGeoDBError("Component \"" + Name() + "\": " + operation + ": " + text);
}

void TGeoDB::WriteHeader(const char* operation)
{
  try {
    // Only the header bytes are rewritten; the data blocks after them stay untouched.
    BinFile(dataFile_, fmOpenReadWrite).WriteAt(0, header_.data(), kGdbHeaderSize);
  } catch (const EInOutError&) {
    Fail(operation, "cannot open database.");
  }
}

void TGeoDB::SetLazyWrite(bool value)
{
  if (value == lazyWrite_)
    return;
  lazyWrite_ = value;
  // Switching lazy writing off flushes all five indexes; switching it on writes nothing.
  if (!value)
    SaveAllIndexes();
}

std::string TGeoDB::Description() const
{
  return GetShortString(header_.data() + kDescriptionOffset, kDescriptionField);
}

void TGeoDB::SetDescription(const std::string& text)
{
  // With no database open the header keeps its value and nothing is written.
  if (itemFile_.empty())
    return;
  PutShortString(header_.data() + kDescriptionOffset, kDescriptionField, text, 0);
  WriteHeader("SetDescription");
}

int TGeoDB::Revision() const
{
  return GetI32(header_.data() + kRevisionOffset);
}

void TGeoDB::SetRevision(int value)
{
  if (itemFile_.empty())
    return;
  PutI32(header_.data() + kRevisionOffset, value);
  WriteHeader("SetRevision");
}

void TGeoDB::SaveIndex(int index)
{
  // Numbers outside 0..4 and a closed database are ignored.
  if (itemFile_.empty() || index < 0 || index > 4)
    return;
  const std::vector<std::uint8_t> bytes =
      index == 0 ? EncodeIndex(ixItemID_) : EncodeIndex(ixLL_[index - 1]);
  SaveWholeFile(indexFiles_[index], bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TGeoDB::SaveAllIndexes()
{
  for (int i = 0; i < 5; ++i)
    SaveIndex(i);
}

void TGeoDB::SaveIndexesUnlessLazy()
{
  if (!lazyWrite_)
    SaveAllIndexes();
}

void TGeoDB::ReportPercent(int percent)
{
  if (OnPercentDone)
    OnPercentDone(this, percent);
}

void TGeoDB::SortIxInto(TIxLLRecArray& ix, const TIxLLRec& rec)
{
  SortInto(ix, rec);
}

void TGeoDB::SortIxItemIDInto(TIxItemIDRecArray& ix, const TIxItemIDRec& rec)
{
  SortInto(ix, rec);
}

void TGeoDB::InsertIntoIndex(int index, const TgdbData& data)
{
  // index is the 1-based item number and Entry is 0-based, so item 3 gets Entry 2; every index
  // needs a spare last entry for SortInto to fill.
  SortIxItemIDInto(ixItemID_, {data.ItemID, index - 1});
  for (int k = 0; k < 4; ++k)
    SortIxInto(ixLL_[k], {LLKey(data, k), index - 1});
}

void TGeoDB::RemoveIndexEntries(int index)
{
  RemoveEntry(ixItemID_, index);
  for (TIxLLRecArray& ix : ixLL_)
    RemoveEntry(ix, index);
}

void TGeoDB::RecalcIndexes()
{
  if (itemFile_.empty())
    return;
  ReportPercent(0);
  // The indexes are rebuilt by insertion: each pass appends the spare entries that InsertIntoIndex
  // then fills in sorted place.
  ixItemID_.clear();
  for (TIxLLRecArray& ix : ixLL_)
    ix.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    ixItemID_.emplace_back();
    for (TIxLLRecArray& ix : ixLL_)
      ix.emplace_back();
    InsertIntoIndex(static_cast<int>(i) + 1, items_[i]);
  }
  // Only 0 and 100 percent are reported; the rebuilt indexes are written unless lazy writing holds
  // them back.
  SaveIndexesUnlessLazy();
  ReportPercent(100);
}

}  // namespace vrk
