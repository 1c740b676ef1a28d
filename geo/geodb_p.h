/*
 * Encodes the database's records, BLOB meta blocks and index arrays as fixed little-endian byte
 * layouts, wraps the platform file streams so their stream errors surface as EInOutError, and
 * provides the sorted-index helpers that the reading and writing sources share. Index arrays are
 * vectors sorted by key. Their Entry fields are 0-based item positions, while the public index
 * numbers are 1-based: ReadIxEntry and ClosestIx add one, and RemoveEntry compares Entry + 1.
 * SortInto expects the caller to have appended a spare slot before inserting. BestEffort and
 * TruncateQuietly serve rollback paths, where the first error must reach the caller unchanged.
 */
#pragma once

// Shared by the sources of geo/geodb.h: the file layout, the files and the
// index helpers. Not installed.

#include "geo/geodb.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <unistd.h>

#include "base/filesys.h"
#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk::geodb_detail {

// Width of the name field including its length byte, so a stored name holds at most 59 bytes; the
// field spans record bytes 4 to 63.
constexpr int kNameField = 60;
constexpr int kDescriptionField = 61;
constexpr int kDescriptionOffset = 8;
constexpr int kRevisionOffset = 72;
// Buffer size for copying BLOB payloads between files and memory.
constexpr int kCopyBlock = 16384;
// Data offsets and counts are stored as signed 32-bit values, so no block may end beyond this.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

const char* const kIndexExt[5] = {".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};

// ---- Little-endian fields ----------------------------------------------------------

inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
  // Lowest byte first, so the layout is the same on any host; 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t GetU32(const std::uint8_t* p)
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

inline void PutI32(std::uint8_t* p, std::int32_t v)
{
  // Goes through the unsigned bit pattern, so -1 is stored as FF FF FF FF and reads back as -1.
  PutU32(p, static_cast<std::uint32_t>(v));
}
inline std::int32_t GetI32(const std::uint8_t* p)
{
  return static_cast<std::int32_t>(GetU32(p));
}
inline void PutF32(std::uint8_t* p, float v)
{
  // Stores the IEEE bit pattern unchanged, so every float value, NaN included, reads back bit for
  // bit.
  PutU32(p, std::bit_cast<std::uint32_t>(v));
}
inline float GetF32(const std::uint8_t* p)
{
  return std::bit_cast<float>(GetU32(p));
}

inline void PutF64(std::uint8_t* p, double v)
{
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

inline double GetF64(const std::uint8_t* p)
{
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

// ---- Length-prefixed texts -----------------------------------------------------------

// At most maxChars characters that fit in maxBytes bytes; a character is
// never split, so the stored bytes always read back as the same text.
inline std::string CutText(std::string_view s, int maxChars, int maxBytes)
{
  std::size_t end = 0;
  int chars = 0;
  // Counts whole characters: next skips UTF-8 continuation bytes (10xxxxxx), so a multi-byte
  // character moves end in one step. With "aé" and maxBytes 2, 'a' gives end 1, then 'é' would end
  // at byte 3, which exceeds 2, so the result is "a".
  while (end < s.size() && chars < maxChars) {
    std::size_t next = end + 1;
    while (next < s.size() && (static_cast<std::uint8_t>(s[next]) & 0xC0) == 0x80)
      ++next;
    if (next > static_cast<std::size_t>(maxBytes))
      break;
    end = next;
    ++chars;
  }
  return std::string(s.substr(0, end));
}

inline void PutShortString(std::uint8_t* p, int width, std::string_view s, std::uint8_t fill)
{
  // A length byte is followed by up to width - 1 text bytes. Every width used here is at most 256,
  // so the length always fits in the byte. Width 60 and "Rome" give 4, then "Rome", then 55 fill
  // bytes.
  const std::string t = CutText(s, width - 1, width - 1);
  // Filling first means the bytes after the text are fill, never leftovers of an earlier value.
  std::memset(p, fill, static_cast<std::size_t>(width));
  p[0] = static_cast<std::uint8_t>(t.size());
  std::memcpy(p + 1, t.data(), t.size());
}

// A length byte beyond the field (a damaged file) reads only the field.
inline std::string GetShortString(const std::uint8_t* p, int width)
{
  const int len = std::min<int>(p[0], width - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(len));
}

// ---- Records ---------------------------------------------------------------------------

inline void EncodeData(const TgdbData& d, std::uint8_t* p)
{
  // Zeroing first keeps the unused gaps (bytes 69-71, 109-111 and those after 116) the same in
  // every record. Layout: ID 0, name 4-63, AttribSingle 64, AttribByte 68, AttribInt2 72,
  // DataOffset 76, ItemDate 80-87, AttribInt1 88, bounds 92-107, kind 108, DataCount 112, Closed
  // 116.
  std::memset(p, 0, kGdbDataSize);
  PutI32(p, d.ItemID);
  PutShortString(p + 4, kNameField, d.Name, ' ');
  PutF32(p + 64, d.AttribSingle);
  p[68] = d.AttribByte;
  PutI32(p + 72, d.AttribInt2);
  PutI32(p + 76, d.DataOffset);
  PutF64(p + 80, d.ItemDate);
  PutI32(p + 88, d.AttribInt1);
  PutF32(p + 92, d.LatLow);
  PutF32(p + 96, d.LatHigh);
  PutF32(p + 100, d.LongLow);
  PutF32(p + 104, d.LongHigh);
  p[108] = d.ItemKind;
  PutI32(p + 112, d.DataCount);
  p[116] = d.Closed;
}

// False for a kind byte no item can have.
inline bool DecodeData(const std::uint8_t* p, TgdbData& d)
{
  d.ItemID = GetI32(p);
  d.Name = GetShortString(p + 4, kNameField);
  d.AttribSingle = GetF32(p + 64);
  d.AttribByte = p[68];
  d.AttribInt2 = GetI32(p + 72);
  d.DataOffset = GetI32(p + 76);
  d.ItemDate = GetF64(p + 80);
  d.AttribInt1 = GetI32(p + 88);
  d.LatLow = GetF32(p + 92);
  d.LatHigh = GetF32(p + 96);
  d.LongLow = GetF32(p + 100);
  d.LongHigh = GetF32(p + 104);
  d.ItemKind = static_cast<TgdbItem>(p[108]);
  d.DataCount = GetI32(p + 112);
  d.Closed = p[116];
  // Every field is filled even when the result is false; the check compares the raw byte against
  // gitUndefined's value.
  return p[108] <= gitUndefined;
}

// Describes one meta string: the TMetaInfo member, its byte offset in the meta block and its field
// width. The five fields tile bytes 0 to 1023 without gaps.
struct MetaField {
  std::string TMetaInfo::*text;
  int offset;
  int width;
};
constexpr MetaField kMetaFields[] = {{&TMetaInfo::Kwd, 0, 256},
                                     {&TMetaInfo::Caption, 256, 128},
                                     {&TMetaInfo::FilePath, 384, 128},
                                     {&TMetaInfo::Descriptor, 512, 256},
                                     {&TMetaInfo::Reserved, 768, 256}};

inline void EncodeMeta(const TMetaInfo& m, std::uint8_t* p)
{
  // Meta strings are padded with zero bytes, while names in records are padded with spaces.
  for (const MetaField& f : kMetaFields)
    PutShortString(p + f.offset, f.width, m.*f.text, 0);
}

inline void DecodeMeta(const std::uint8_t* p, TMetaInfo& m)
{
  for (const MetaField& f : kMetaFields)
    m.*f.text = GetShortString(p + f.offset, f.width);
}

inline bool IsPolygonKind(TgdbItem kind)
{
  // Border plus every kind whose enum value lies from gitCity to gitRoute; these kinds store a
  // point list as their block.
  return kind == gitBorder || (kind >= gitCity && kind <= gitRoute);
}

// Bytes of the item's block in the data file.
inline std::int64_t BlockLength(const TgdbData& d)
{
  // Two floats per point, so 100 points take 800 bytes. A BLOB block is its meta block followed by
  // DataCount payload bytes, and any other kind has no block. The 64-bit result lets callers add
  // it to a 32-bit offset without overflow.
  if (IsPolygonKind(d.ItemKind))
    return std::int64_t{d.DataCount} * static_cast<std::int64_t>(sizeof(float) * 2);
  if (d.ItemKind == gitBLOB)
    return kGdbMetaInfoSize + std::int64_t{d.DataCount};
  return 0;
}

inline int Percent(std::int64_t done, std::int64_t total)
{
  // Rounded share in percent; 1 of 3 gives 33.
  return RoundInt(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

inline void FreshHeader(std::array<std::uint8_t, kGdbHeaderSize>& header)
{
  // Bytes 0 to 3 hold the last ItemID issued, which AddData increments, so a fresh header starts
  // IDs at 1.
  header.fill(0);
  PutI32(header.data() + 4, 4);
}

// ---- Files -------------------------------------------------------------------------------

template <class F>
auto Guard(F f)
{
  // Only EStreamError is converted, keeping its message; any other exception passes through
  // unchanged.
  try {
    return f();
  } catch (const EStreamError& e) {
    throw EInOutError(e.Message());
  }
}

// A binary file whose failures surface as the platform's input/output error.
class BinFile {
public:
  BinFile(const std::string& name, std::uint16_t mode)
  {
    try {
      stream_ = std::make_unique<TFileStream>(name, mode);
    } catch (const EStreamError& e) {
      throw EInOutError(e.Message());
    }
  }

  std::int64_t Size()
  {
    return Guard([&] { return stream_->Size(); });
  }

  void ReadAt(std::int64_t pos, void* buffer, std::int64_t count)
  {
    Guard([&] {
      stream_->SetPosition(pos);
      // A short read is an error, so callers never work on a buffer that is only partly filled.
      if (stream_->Read(buffer, count) != count)
        throw EInOutError("Read beyond the end of file \"" + stream_->FileName() + "\".");
      return 0;
    });
  }

  void WriteAt(std::int64_t pos, const void* buffer, std::int64_t count)
  {
    Guard([&] {
      stream_->SetPosition(pos);
      stream_->WriteBuffer(buffer, count);
      return 0;
    });
  }

  void Append(const void* buffer, std::int64_t count) { WriteAt(Size(), buffer, count); }

  void Truncate(std::int64_t size)
  {
    Guard([&] {
      stream_->SetSize(size);
      return 0;
    });
  }

private:
  std::unique_ptr<TFileStream> stream_;
};

// A file written whole: its content replaces the previous file only on
// Commit, so a failed write leaves that file as it was.
class NewFile {
public:
  explicit NewFile(const std::string& name)
  {
    Guard([&] {
      stream_ = std::make_unique<TSafeFileStream>(name);
      return 0;
    });
  }

  void Write(const void* buffer, std::int64_t count)
  {
    Guard([&] {
      stream_->WriteBuffer(buffer, count);
      return 0;
    });
  }

  void Commit()
  {
    Guard([&] {
      stream_->Commit();
      return 0;
    });
  }

private:
  std::unique_ptr<TSafeFileStream> stream_;
};

inline void SaveWholeFile(const std::string& name, const void* bytes, std::int64_t count)
{
  NewFile f(name);
  f.Write(bytes, count);
  f.Commit();
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& name)
{
  BinFile f(name, fmOpenRead);
  // The vector is sized from the file; an empty file gives an empty vector without any read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.Size()));
  if (!bytes.empty())
    f.ReadAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

// Undoing part of a failed change: the first error is the one the caller
// hears, so a second one on the way back is dropped.
template <class F>
void BestEffort(F f)
{
  // Only exceptions derived from Exception are dropped; others still propagate.
  try {
    f();
  } catch (const Exception&) {
  }
}

inline void TruncateQuietly(const std::string& name, std::int64_t size)
{
  // Cuts a file back to its length from before a failed append; failures to open or cut it are
  // ignored.
  BestEffort([&] { BinFile(name, fmOpenReadWrite).Truncate(size); });
}

inline std::int64_t FileBytes(const std::string& name)
{
  return BinFile(name, fmOpenRead).Size();
}

// ---- Index helpers ---------------------------------------------------------------------

inline float LLKey(const TgdbData& d, int which)
{
  // which values 0 to 3 follow the order of the ixLL_ slots: LatLow, LatHigh, LongLow, LongHigh.
  // Any other value gives LongHigh.
  switch (which) {
  case 0:
    return d.LatLow;
  case 1:
    return d.LatHigh;
  case 2:
    return d.LongLow;
  default:
    return d.LongHigh;
  }
}

inline std::int32_t KeyOf(const TIxItemIDRec& r)
{
  return r.ItemID;
}
inline float KeyOf(const TIxLLRec& r)
{
  return r.Key;
}

// Insertion into the sorted array whose last entry is the spare one. The
// search stops at the first equal key it meets, so a new key lands before it.
template <class Rec>
void SortInto(std::vector<Rec>& ix, const Rec& rec)
{
  // The array must already include the spare slot appended by the caller, and the search covers
  // every entry except that last one. An empty array is left alone.
  const int n = static_cast<int>(ix.size());
  if (n == 0)
    return;
  int low = 0;
  int high = n - 2;
  int mid = 0;
  bool found = false;
  while (low <= high && !found) {
    mid = (low + high) / 2;
    if (KeyOf(rec) > KeyOf(ix[mid]))
      low = mid + 1;
    else if (KeyOf(rec) < KeyOf(ix[mid]))
      high = mid - 1;
    else
      found = true;
  }
  int pos = 0;
  // With only the spare slot present, the loop never ran and ix[0] holds no key, so the record
  // goes to position 0.
  if (n > 1)
    pos = mid + (KeyOf(rec) > KeyOf(ix[mid]) ? 1 : 0);
  // Shifting from the end overwrites the spare slot first. With keys 1, 3, 5 and a spare,
  // inserting 4 probes mid 1 (3), which raises low, then mid 2 (5), which lowers high; pos is 2,
  // giving 1, 3, 4, 5.
  for (int i = n - 1; i > pos; --i)
    ix[i] = ix[i - 1];
  ix[pos] = rec;
}

// Search over the whole array: mid and whether its key equals value.
template <class Rec, class V>
int BinarySearch(const std::vector<Rec>& ix, V value, bool& found)
{
  int low = 0;
  int high = static_cast<int>(ix.size()) - 1;
  int mid = 0;
  found = false;
  while (low <= high && !found) {
    mid = (low + high) / 2;
    if (value > KeyOf(ix[mid]))
      low = mid + 1;
    else if (value < KeyOf(ix[mid]))
      high = mid - 1;
    else
      found = true;
  }
  // When nothing matches, mid is the last probed entry, next to where value would go. An empty
  // array gives 0 with found false, so callers must not index it.
  return mid;
}

template <class Rec, class V>
int ClosestIx(const std::vector<Rec>& ix, V value)
{
  if (ix.empty())
    return 1;
  bool found = false;
  const int mid = BinarySearch(ix, value, found);
  // Returns a 1-based position: the probed entry, or the one after it when value lies above its
  // key. With keys 10, 20, 30, value 25 ends at mid 2 (30) and gives 3; value 35 gives 4, one past
  // the end. An empty array gives 1.
  return mid + 1 + (value > KeyOf(ix[mid]) ? 1 : 0);
}

template <class Rec>
void RemoveEntry(std::vector<Rec>& ix, int index)
{
  // index is 1-based and Entry is 0-based. Later records move down one slot, but the array keeps
  // its size, so its last slot duplicates the former last record until the caller resizes it. If
  // nothing matches, the array stays as it was.
  const auto it =
      std::find_if(ix.begin(), ix.end(), [index](const Rec& r) { return r.Entry + 1 == index; });
  if (it != ix.end())
    std::copy(it + 1, ix.end(), it);
}

template <class Rec>
Rec ReadIxEntry(const std::vector<Rec>& ix, int index, int numEntries)
{
  if (numEntries == 0 || ix.empty())
    return Rec{};
  // Out-of-range indexes are clamped to the first or last entry, and Entry is returned 1-based.
  Rec r = ix[static_cast<std::size_t>(std::clamp(index, 1, numEntries) - 1)];
  ++r.Entry;
  return r;
}

inline std::vector<std::uint8_t> EncodeIndex(const TIxItemIDRecArray& ix)
{
  // Each record takes kGdbIndexRecSize bytes, with the key at 0 and Entry at 4; any further bytes
  // stay zero.
  std::vector<std::uint8_t> bytes(ix.size() * kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i) {
    PutI32(&bytes[i * kGdbIndexRecSize], ix[i].ItemID);
    PutI32(&bytes[i * kGdbIndexRecSize + 4], ix[i].Entry);
  }
  return bytes;
}

inline std::vector<std::uint8_t> EncodeIndex(const TIxLLRecArray& ix)
{
  std::vector<std::uint8_t> bytes(ix.size() * kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i) {
    PutF32(&bytes[i * kGdbIndexRecSize], ix[i].Key);
    PutI32(&bytes[i * kGdbIndexRecSize + 4], ix[i].Entry);
  }
  return bytes;
}

inline void DecodeIndex(const std::vector<std::uint8_t>& bytes, TIxItemIDRecArray& ix)
{
  // The integer division drops a trailing partial record, as in a cut-off file.
  ix.resize(bytes.size() / kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i)
    ix[i] = {GetI32(&bytes[i * kGdbIndexRecSize]), GetI32(&bytes[i * kGdbIndexRecSize + 4])};
}

inline void DecodeIndex(const std::vector<std::uint8_t>& bytes, TIxLLRecArray& ix)
{
  ix.resize(bytes.size() / kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i)
    ix[i] = {GetF32(&bytes[i * kGdbIndexRecSize]), GetI32(&bytes[i * kGdbIndexRecSize + 4])};
}

// Every item exactly once, entries in range.
template <class Rec>
bool EntriesArePermutation(const std::vector<Rec>& ix)
{
  std::vector<bool> seen(ix.size(), false);
  for (const Rec& r : ix) {
    // A repeated Entry or one outside 0 to size - 1 fails; an empty array passes.
    if (r.Entry < 0 || static_cast<std::size_t>(r.Entry) >= ix.size() || seen[r.Entry])
      return false;
    seen[r.Entry] = true;
  }
  return true;
}

[[noreturn]] inline void Damaged(const std::string& fileName, const std::string& problem)
{
  throw EInOutError("Geographic database file \"" + fileName + "\": " + problem + ".");
}

}  // namespace vrk::geodb_detail
