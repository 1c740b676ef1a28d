/*
 * Serves TGeoDB's read side: it returns records and index entries by 1-based index, searches by
 * ItemID through the ItemID index or by name through a scan of items_, and reads item blocks
 * (polygon points, BLOB meta blocks and payloads) from the data file. Records come from items_ in
 * memory; only blocks are read from dataFile_, which each call opens anew. Before reading a block,
 * the code checks that it lies wholly within the data file, so a cut-off data file yields false
 * rather than an exception. Transfers report progress through ReportPercent from 0 to 100.
 */
#include "geo/geodb.h"
#include "geo/geodb_p.h"

#include <algorithm>
#include <cstring>

#include "base/filesys.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

using namespace geodb_detail;

// ---- Reading ----------------------------------------------------------------------------------

TgdbData TGeoDB::GetSumdata(int index) const
{
  if (items_.empty())
    return TgdbData{};
  // Out-of-range indexes are clamped, so 0 gives the first item and too large a value gives the
  // last.
  return items_[static_cast<std::size_t>(std::clamp(index, 1, NumEntries()) - 1)];
}

TIxItemIDRec TGeoDB::GetIxItemID(int index) const
{
  return ReadIxEntry(ixItemID_, index, NumEntries());
}
TIxLLRec TGeoDB::GetIxLatLow(int index) const
{
  return ReadIxEntry(ixLL_[0], index, NumEntries());
}
TIxLLRec TGeoDB::GetIxLatHigh(int index) const
{
  return ReadIxEntry(ixLL_[1], index, NumEntries());
}
TIxLLRec TGeoDB::GetIxLongLow(int index) const
{
  return ReadIxEntry(ixLL_[2], index, NumEntries());
}
TIxLLRec TGeoDB::GetIxLongHigh(int index) const
{
  return ReadIxEntry(ixLL_[3], index, NumEntries());
}

int TGeoDB::GetClosestLatLowIx(double value) const
{
  // The double value is compared with float keys widened to double.
  return ClosestIx(ixLL_[0], value);
}
int TGeoDB::GetClosestLatHighIx(double value) const
{
  return ClosestIx(ixLL_[1], value);
}
int TGeoDB::GetClosestLongLowIx(double value) const
{
  return ClosestIx(ixLL_[2], value);
}
int TGeoDB::GetClosestLongHighIx(double value) const
{
  return ClosestIx(ixLL_[3], value);
}
int TGeoDB::GetClosestItemIDIx(int itemID) const
{
  return ClosestIx(ixItemID_, itemID);
}

int TGeoDB::SearchForItemID(int itemID) const
{
  if (ixItemID_.empty())
    return 0;
  bool found = false;
  const int mid = BinarySearch(ixItemID_, itemID, found);
  // Entry is 0-based, so the result is the 1-based item index, or 0 when the ID is absent.
  return found ? ixItemID_[mid].Entry + 1 : 0;
}

int TGeoDB::SearchData(TgdbName& name, TgdbItem kind, int value, std::uint8_t flags)
{
  const int nameLength = Utf8Length(name);
  // Items are scanned in storage order starting from value, not in name order; passing the
  // previous hit plus one continues the search.
  for (int i = std::max(value, 1); i <= NumEntries(); ++i) {
    const TgdbData& d = items_[i - 1];
    if (kind != gitUndefined && d.ItemKind != kind)
      continue;
    // With sdfPrefix, only the first nameLength characters of each stored name are compared, so
    // "Ber" matches "Berlin".
    const std::string candidate = (flags & sdfPrefix) ? Utf8Copy(d.Name, 1, nameLength) : d.Name;
    const bool match = (flags & sdfIgnoreCase) ? AnsiSameText(candidate, name) : candidate == name;
    if (match) {
      // The caller's name is replaced by the full stored name.
      name = d.Name;
      return i;
    }
  }
  return 0;
}

int TGeoDB::SearchData(TgdbName& name)
{
  return SearchData(name, gitUndefined, 1, 0);
}

bool TGeoDB::RetrievePolygon(int index, TgdbPolygon& polygon)
{
  if (itemFile_.empty())
    return false;
  ReportPercent(0);
  index = std::max(index, 1);
  bool ok = false;
  if (index <= NumEntries()) {
    const TgdbData& d = items_[index - 1];
    // A negative offset means the item has no block.
    if (IsPolygonKind(d.ItemKind) && d.DataOffset >= 0) {
      BinFile data(dataFile_, fmOpenRead);
      // A block that ends beyond the data file is no polygon.
      if (d.DataOffset + BlockLength(d) <= data.Size()) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BlockLength(d)));
        if (!bytes.empty())
          data.ReadAt(d.DataOffset, bytes.data(), BlockLength(d));
        polygon.resize(static_cast<std::size_t>(d.DataCount));
        // Progress is reported about every hundredth point: 250 points give step 3, so reports
        // come at points 3, 6, 9 and so on. polygon is left untouched when false is returned.
        const int step = d.DataCount / 100 + 1;
        for (int k = 0; k < d.DataCount; ++k) {
          // Point k sits at byte 8k: latitude first, then longitude.
          polygon[k] = {GetF32(&bytes[k * 8]), GetF32(&bytes[k * 8 + 4])};
          if ((k + 1) % step == 0)
            ReportPercent(Percent(k + 1, d.DataCount));
        }
        ok = true;
      }
    }
  }
  ReportPercent(100);
  return ok;
}

const TgdbData* TGeoDB::BlobItem(int index) const
{
  index = std::max(index, 1);
  if (itemFile_.empty() || index > NumEntries())
    return nullptr;
  const TgdbData& d = items_[index - 1];
  // The pointer refers into items_ and stays valid only until items_ changes.
  return d.ItemKind == gitBLOB && d.DataOffset >= 0 ? &d : nullptr;
}

bool TGeoDB::BlobBlockComplete(const TgdbData& rec)
{
  return rec.DataOffset + BlockLength(rec) <= FileBytes(dataFile_);
}

namespace {

// The meta block that heads a BLOB's data block.
void ReadBlobMeta(BinFile& data, const TgdbData& rec, TMetaInfo& metaInfo)
{
  std::uint8_t block[kGdbMetaInfoSize];
  data.ReadAt(rec.DataOffset, block, kGdbMetaInfoSize);
  DecodeMeta(block, metaInfo);
}

// Copies the BLOB's bytes after its meta block to sink in blocks of up to
// 16384, reporting the share done after each block.
template <class Sink>
void CopyBlobData(BinFile& data, const TgdbData& rec, Sink sink, const std::function<void(int)>& report)
{
  // The payload starts right after the meta block. A zero-length payload copies nothing and
  // reports nothing.
  const std::int64_t pos = rec.DataOffset + kGdbMetaInfoSize;
  const std::int64_t count = rec.DataCount;
  std::vector<std::uint8_t> block(kCopyBlock);
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min<std::int64_t>(left, kCopyBlock);
    data.ReadAt(pos + (count - left), block.data(), n);
    sink(block.data(), n);
    left -= n;
    report(std::max(0, Percent(count - left, count)));
  }
}

}  // namespace

bool TGeoDB::GetMetaInfo(int index, TMetaInfo& metaInfo)
{
  const TgdbData* d = BlobItem(index);
  // Only the meta block has to fit, so the meta can be read even when the payload is cut off.
  if (!d || d->DataOffset + kGdbMetaInfoSize > FileBytes(dataFile_))
    return false;
  BinFile data(dataFile_, fmOpenRead);
  ReadBlobMeta(data, *d, metaInfo);
  return true;
}

bool TGeoDB::UpdateMetaInfo(int index, const TMetaInfo& metaInfo)
{
  const TgdbData* d = BlobItem(index);
  if (!d || d->DataOffset + kGdbMetaInfoSize > FileBytes(dataFile_))
    return false;
  std::uint8_t block[kGdbMetaInfoSize];
  EncodeMeta(metaInfo, block);
  // Rewrites the meta block in place; the record and payload stay as they were, and over-long
  // strings are cut to their fields.
  BinFile(dataFile_, fmOpenReadWrite).WriteAt(d->DataOffset, block, kGdbMetaInfoSize);
  return true;
}

bool TGeoDB::RetrieveBLOB(int index, const std::string& fileName, TMetaInfo& metaInfo)
{
  const TgdbData* d = BlobItem(index);
  if (!d)
    return false;
  ReportPercent(0);
  if (!BlobBlockComplete(*d)) {
    ReportPercent(100);
    return false;
  }
  BinFile data(dataFile_, fmOpenRead);
  ReadBlobMeta(data, *d, metaInfo);

  std::string target = fileName;
  // An empty name, or one ending in a separator, names a directory; the item's name, reduced to
  // 8.3-compatible characters, is appended to it.
  if (target.empty() || target.back() == '\\' || target.back() == '/') {
    const std::string reduced = ReduceStringToFN83CompliantChars(d->Name);
    if (reduced.empty())
      Fail("RetrieveBLOB", "invalid filename.");
    target += reduced;
  }
  // The target is written through NewFile, so a failed copy leaves an existing target file as it
  // was.
  NewFile out(target);
  CopyBlobData(
      data, *d, [&](const std::uint8_t* p, std::int64_t n) { out.Write(p, n); },
      [this](int p) { ReportPercent(p); });
  out.Commit();
  ReportPercent(100);
  return true;
}

bool TGeoDB::RetrieveBLOB(int index, TMetaInfo& metaInfo, void* buffer, int sizeOfBlobData)
{
  if (itemFile_.empty())
    return false;
  ReportPercent(0);
  bool ok = false;
  const TgdbData* d = BlobItem(index);
  if (d && BlobBlockComplete(*d)) {
    BinFile data(dataFile_, fmOpenRead);
    ReadBlobMeta(data, *d, metaInfo);
    // metaInfo is already filled when this check runs. A null buffer is accepted only for an empty
    // payload.
    if (sizeOfBlobData < d->DataCount || (buffer == nullptr && d->DataCount > 0))
      Fail("RetrieveBLOB", "BLOB to be retrieved is larger than SizeOfBlobData.");
    auto* dest = static_cast<std::uint8_t*>(buffer);
    CopyBlobData(
        data, *d,
        [&](const std::uint8_t* p, std::int64_t n) {
          std::memcpy(dest, p, static_cast<std::size_t>(n));
          dest += n;
        },
        [this](int p) { ReportPercent(p); });
    ok = true;
  }
  ReportPercent(100);
  return ok;
}

bool TGeoDB::RetrieveBLOB(int index, TMetaInfo& metaInfo, TMemoryStream& stream)
{
  if (itemFile_.empty())
    return false;
  ReportPercent(0);
  bool ok = false;
  index = std::max(index, 1);
  if (index <= NumEntries()) {
    const TgdbData& rec = items_[index - 1];
    // The stream is sized and rewound for any valid index, before the BLOB checks; the payload
    // then fills it from the start.
    stream.SetSize(rec.DataCount);
    stream.SetPosition(0);
    const TgdbData* d = BlobItem(index);
    if (d && BlobBlockComplete(*d)) {
      BinFile data(dataFile_, fmOpenRead);
      ReadBlobMeta(data, *d, metaInfo);
      CopyBlobData(
          data, *d, [&](const std::uint8_t* p, std::int64_t n) { stream.WriteBuffer(p, n); },
          [this](int p) { ReportPercent(p); });
      ok = true;
    }
  }
  ReportPercent(100);
  return ok;
}

}  // namespace vrk
