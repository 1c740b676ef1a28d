/*
 * Compacts a database by copying, in item order, the data block of each item that has one into a
 * new data file after the unchanged header, giving the items consecutive offsets, so blocks no
 * item refers to are dropped. New data and item files are written in full beside the old ones,
 * then put in place in that order, with the old data file kept under a spare name so it can be
 * restored if the second replacement fails. The indexes stay valid, since item order and keys do
 * not change. A text dump of header, items and indexes is also provided.
 */
#include "geo/geodb.h"
#include "geo/geodb_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/filesys.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

using namespace geodb_detail;

// ---- Maintenance
// ---------------------------------------------------------------------------------

void TGeoDB::GarbageCollection()
{
  if (itemFile_.empty())
    return;
  ReportPercent(0);
  // A copy, so items_ keeps the old offsets until both new files are in place.
  std::vector<TgdbData> moved = items_;
  // Both new files are written whole beside the old ones before either
  // replaces its file.
  NewFile newData(dataFile_);
  NewFile newItems(itemFile_);
  {
    BinFile in(dataFile_, fmOpenRead);
    newData.Write(header_.data(), kGdbHeaderSize);
    std::int64_t pos = kGdbHeaderSize;
    std::vector<std::uint8_t> block;
    for (std::size_t i = 0; i < moved.size(); ++i) {
      TgdbData& d = moved[i];
      if (d.DataOffset >= 0) {
        const std::int64_t length = BlockLength(d);
        for (std::int64_t done = 0; done < length;) {
          // Copying in chunks of at most kCopyBlock bytes keeps a large BLOB from being held in
          // memory whole.
          const std::int64_t n = std::min<std::int64_t>(kCopyBlock, length - done);
          block.resize(static_cast<std::size_t>(n));
          in.ReadAt(d.DataOffset + done, block.data(), n);
          newData.Write(block.data(), n);
          done += n;
        }
        // The new offset is the running write position: a first block of 100 bytes lands at 260
        // and the next at 360.
        d.DataOffset = static_cast<std::int32_t>(pos);
        pos += length;
      }
      ReportPercent(
          Percent(static_cast<std::int64_t>(i) + 1, static_cast<std::int64_t>(moved.size())));
    }
  }
  // Record i is encoded at byte i*120, and the whole item file is written in one call.
  std::vector<std::uint8_t> records(moved.size() * kGdbDataSize);
  for (std::size_t i = 0; i < moved.size(); ++i)
    EncodeData(moved[i], &records[i * kGdbDataSize]);
  newItems.Write(records.data(), static_cast<std::int64_t>(records.size()));

  // The old data file is kept under a second name until the new item file is
  // in place, so that a failure between the two replacements puts it back and
  // the records on disk always match their data file.
  const std::string data = SetDirSeparators(dataFile_);
  std::string keep = data + ".oldXXXXXX";
  // mkstemp only reserves a unique name; the file is closed and removed so link or rename can take
  // that name.
  const int fd = ::mkstemp(keep.data());
  if (fd < 0)
    throw EInOutError("Cannot replace \"" + dataFile_ + "\": " + std::strerror(errno), errno);
  ::close(fd);
  ::unlink(keep.c_str());
  // A hard link keeps the old data reachable under the spare name; where linking fails, the file
  // is renamed away instead.
  if (::link(data.c_str(), keep.c_str()) != 0 && ::rename(data.c_str(), keep.c_str()) != 0)
    throw EInOutError("Cannot replace \"" + dataFile_ + "\": " + std::strerror(errno), errno);
  try {
    newData.Commit();
    newItems.Commit();
  } catch (const EInOutError&) {
    ::rename(keep.c_str(), data.c_str());
    throw;
  }
  ::unlink(keep.c_str());
  // items_ takes the new offsets only once both files have been replaced.
  items_ = std::move(moved);
  ReportPercent(100);
}

void TGeoDB::ExportDataDebug(const std::string& fileName)
{
  if (itemFile_.empty())
    return;
  TStringList lines;
  lines.Add("Database=" + DBName());
  lines.Add("Description=" + Description());
  lines.Add("Revision=" + IntToStr(Revision()));
  lines.Add("LastItemID=" + IntToStr(GetI32(header_.data())));
  lines.Add("NumEntries=" + IntToStr(NumEntries()));
  // Items are numbered from 1, as the public methods number them.
  for (int i = 1; i <= NumEntries(); ++i) {
    const TgdbData& d = items_[i - 1];
    lines.Add(IntToStr(i) + ": ID=" + IntToStr(d.ItemID) +
              " Kind=" + std::string(GDB_ITEMNAMES[d.ItemKind]) + " Name=\"" + d.Name +
              "\" Lat=" + FloatToStr(d.LatLow) + ".." + FloatToStr(d.LatHigh) +
              " Long=" + FloatToStr(d.LongLow) + ".." + FloatToStr(d.LongHigh) +
              " DataOffset=" + IntToStr(d.DataOffset) + " DataCount=" + IntToStr(d.DataCount) +
              " Closed=" + IntToStr(d.Closed) + " Date=" + FloatToStr(d.ItemDate) +
              " Attribs=" + FloatToStr(d.AttribSingle) + "/" + IntToStr(d.AttribByte) + "/" +
              IntToStr(d.AttribInt1) + "/" + IntToStr(d.AttribInt2));
  }
  static constexpr const char* kIxNames[] = {"LatLow", "LatHigh", "LongLow", "LongHigh"};
  for (const TIxItemIDRec& r : ixItemID_)
    lines.Add("ItemID " + IntToStr(r.ItemID) + " -> " + IntToStr(r.Entry + 1));
  for (int k = 0; k < 4; ++k)
    for (const TIxLLRec& r : ixLL_[k])
      lines.Add(std::string(kIxNames[k]) + " " + FloatToStr(r.Key) + " -> " +
                IntToStr(r.Entry + 1));
  lines.SaveToFile(fileName);
}

}  // namespace vrk
