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

namespace vrk {

namespace {

constexpr int kNameField = 60;
constexpr int kDescriptionField = 61;
constexpr int kDescriptionOffset = 8;
constexpr int kRevisionOffset = 72;
constexpr int kCopyBlock = 16384;
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

const char* const kIndexExt[5] = {".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};

// ---- Little-endian fields ----------------------------------------------------------

void PutU32(std::uint8_t* p, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

void PutI32(std::uint8_t* p, std::int32_t v)
{
  PutU32(p, static_cast<std::uint32_t>(v));
}
std::int32_t GetI32(const std::uint8_t* p)
{
  return static_cast<std::int32_t>(GetU32(p));
}
void PutF32(std::uint8_t* p, float v)
{
  PutU32(p, std::bit_cast<std::uint32_t>(v));
}
float GetF32(const std::uint8_t* p)
{
  return std::bit_cast<float>(GetU32(p));
}

void PutF64(std::uint8_t* p, double v)
{
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double GetF64(const std::uint8_t* p)
{
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

// ---- Length-prefixed texts -----------------------------------------------------------

// At most maxChars characters that fit in maxBytes bytes; a character is
// never split, so the stored bytes always read back as the same text.
std::string CutText(std::string_view s, int maxChars, int maxBytes)
{
  std::size_t end = 0;
  int chars = 0;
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

void PutShortString(std::uint8_t* p, int width, std::string_view s, std::uint8_t fill)
{
  const std::string t = CutText(s, width - 1, width - 1);
  std::memset(p, fill, static_cast<std::size_t>(width));
  p[0] = static_cast<std::uint8_t>(t.size());
  std::memcpy(p + 1, t.data(), t.size());
}

// A length byte beyond the field (a damaged file) reads only the field.
std::string GetShortString(const std::uint8_t* p, int width)
{
  const int len = std::min<int>(p[0], width - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(len));
}

// ---- Records ---------------------------------------------------------------------------

void EncodeData(const TgdbData& d, std::uint8_t* p)
{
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
bool DecodeData(const std::uint8_t* p, TgdbData& d)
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
  return p[108] <= gitUndefined;
}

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

void EncodeMeta(const TMetaInfo& m, std::uint8_t* p)
{
  for (const MetaField& f : kMetaFields)
    PutShortString(p + f.offset, f.width, m.*f.text, 0);
}

void DecodeMeta(const std::uint8_t* p, TMetaInfo& m)
{
  for (const MetaField& f : kMetaFields)
    m.*f.text = GetShortString(p + f.offset, f.width);
}

bool IsPolygonKind(TgdbItem kind)
{
  return kind == gitBorder || (kind >= gitCity && kind <= gitRoute);
}

// Bytes of the item's block in the data file.
std::int64_t BlockLength(const TgdbData& d)
{
  if (IsPolygonKind(d.ItemKind))
    return std::int64_t{d.DataCount} * static_cast<std::int64_t>(sizeof(float) * 2);
  if (d.ItemKind == gitBLOB)
    return kGdbMetaInfoSize + std::int64_t{d.DataCount};
  return 0;
}

int Percent(std::int64_t done, std::int64_t total)
{
  return RoundInt(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

void FreshHeader(std::array<std::uint8_t, kGdbHeaderSize>& header)
{
  header.fill(0);
  PutI32(header.data() + 4, 4);
}

// ---- Files -------------------------------------------------------------------------------

template <class F>
auto Guard(F f)
{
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

void SaveWholeFile(const std::string& name, const void* bytes, std::int64_t count)
{
  NewFile f(name);
  f.Write(bytes, count);
  f.Commit();
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& name)
{
  BinFile f(name, fmOpenRead);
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
  try {
    f();
  } catch (const Exception&) {
  }
}

void TruncateQuietly(const std::string& name, std::int64_t size)
{
  BestEffort([&] { BinFile(name, fmOpenReadWrite).Truncate(size); });
}

std::int64_t FileBytes(const std::string& name)
{
  return BinFile(name, fmOpenRead).Size();
}

// ---- Index helpers ---------------------------------------------------------------------

float LLKey(const TgdbData& d, int which)
{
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

std::int32_t KeyOf(const TIxItemIDRec& r)
{
  return r.ItemID;
}
float KeyOf(const TIxLLRec& r)
{
  return r.Key;
}

// Insertion into the sorted array whose last entry is the spare one. The
// search stops at the first equal key it meets, so a new key lands before it.
template <class Rec>
void SortInto(std::vector<Rec>& ix, const Rec& rec)
{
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
  if (n > 1)
    pos = mid + (KeyOf(rec) > KeyOf(ix[mid]) ? 1 : 0);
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
  return mid;
}

template <class Rec, class V>
int ClosestIx(const std::vector<Rec>& ix, V value)
{
  if (ix.empty())
    return 1;
  bool found = false;
  const int mid = BinarySearch(ix, value, found);
  return mid + 1 + (value > KeyOf(ix[mid]) ? 1 : 0);
}

template <class Rec>
void RemoveEntry(std::vector<Rec>& ix, int index)
{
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
  Rec r = ix[static_cast<std::size_t>(std::clamp(index, 1, numEntries) - 1)];
  ++r.Entry;
  return r;
}

std::vector<std::uint8_t> EncodeIndex(const TIxItemIDRecArray& ix)
{
  std::vector<std::uint8_t> bytes(ix.size() * kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i) {
    PutI32(&bytes[i * kGdbIndexRecSize], ix[i].ItemID);
    PutI32(&bytes[i * kGdbIndexRecSize + 4], ix[i].Entry);
  }
  return bytes;
}

std::vector<std::uint8_t> EncodeIndex(const TIxLLRecArray& ix)
{
  std::vector<std::uint8_t> bytes(ix.size() * kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i) {
    PutF32(&bytes[i * kGdbIndexRecSize], ix[i].Key);
    PutI32(&bytes[i * kGdbIndexRecSize + 4], ix[i].Entry);
  }
  return bytes;
}

void DecodeIndex(const std::vector<std::uint8_t>& bytes, TIxItemIDRecArray& ix)
{
  ix.resize(bytes.size() / kGdbIndexRecSize);
  for (std::size_t i = 0; i < ix.size(); ++i)
    ix[i] = {GetI32(&bytes[i * kGdbIndexRecSize]), GetI32(&bytes[i * kGdbIndexRecSize + 4])};
}

void DecodeIndex(const std::vector<std::uint8_t>& bytes, TIxLLRecArray& ix)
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
    if (r.Entry < 0 || static_cast<std::size_t>(r.Entry) >= ix.size() || seen[r.Entry])
      return false;
    seen[r.Entry] = true;
  }
  return true;
}

[[noreturn]] void Damaged(const std::string& fileName, const std::string& problem)
{
  throw EInOutError("Geographic database file \"" + fileName + "\": " + problem + ".");
}

}  // namespace

// ---- Plain routines ------------------------------------------------------------------------

void ClearGdbData(TgdbData& data)
{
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
  return {data.LatLow, data.LongLow};
}

std::string GeoLatitude(double lat, TDegreeFormat format, int prec)
{
  lat = std::clamp(lat, -90.0, 90.0);
  return DegreeToStr(std::fabs(lat), format, prec) + (lat >= 0 ? " N" : " S");
}

std::string GeoLongitude(double lon, TDegreeFormat format, int prec)
{
  lon = std::clamp(lon, -180.0, 180.0);
  return DegreeToStr(std::fabs(lon), format, prec) + (lon >= 0 ? " E" : " W");
}

std::string ReadSystemInformation(const std::string& fileName)
{
  const std::string base = StripExtension(fileName);
  std::uint8_t header[kGdbHeaderSize];
  std::int64_t dataSize = 0;
  std::int64_t itemBytes = 0;
  try {
    BinFile data(base + ".vrkgdd", fmOpenRead);
    dataSize = data.Size();
    data.ReadAt(0, header, kGdbHeaderSize);
    if (FileExists(base + ".vrkgds"))
      itemBytes = FileBytes(base + ".vrkgds");
  } catch (const EInOutError&) {
    return {};
  }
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
  std::int64_t dataSize = kGdbHeaderSize;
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
  missing = !ReadIfExists(name, bytes);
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
  f.itemsMissing = !ReadIfExists(itemName, itemBytes);
  if (itemBytes.size() % kGdbDataSize != 0)
    Damaged(itemName, "truncated item record");
  f.items.resize(itemBytes.size() / kGdbDataSize);
  for (std::size_t i = 0; i < f.items.size(); ++i)
    if (!DecodeData(&itemBytes[i * kGdbDataSize], f.items[i]))
      Damaged(itemName, "unknown item kind in record " + IntToStr(static_cast<int>(i) + 1));

  ReadIndexFile(base + kIndexExt[0], f.items.size(), f.ixItemID, f.indexMissing[0]);
  for (int k = 0; k < 4; ++k)
    ReadIndexFile(base + kIndexExt[k + 1], f.items.size(), f.ixLL[k], f.indexMissing[k + 1]);

  const std::string dataName = base + ".vrkgdd";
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
  const std::int32_t lastID = GetI32(f.header.data());
  for (const TgdbData& d : f.items) {
    if (d.ItemID > lastID)
      Damaged(itemName, "identifier beyond the last one assigned");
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
      if (std::bit_cast<std::uint32_t>(key) != std::bit_cast<std::uint32_t>(ix[i].Key) ||
          (i > 0 && ix[i].Key < ix[i - 1].Key))
        Damaged(base + kIndexExt[k + 1], "entries do not match the items");
    }
  }
}

}  // namespace

TGeoDB::TGeoDB(TComponent* owner) : TComponent(owner)
{
  ResetHeader();
}

TGeoDB::~TGeoDB()
{
  try {
    CloseDB();
  } catch (const Exception&) {
    // A destructor must not throw; the index files keep their last state.
  }
}

std::string TGeoDB::DBName() const
{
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
  Commit(std::move(files), base);
}

void TGeoDB::Commit(GeoDBFiles&& l, const std::string& base)
{
  const std::string dataName = base + ".vrkgdd";
  for (int i = 0; i < 5; ++i)
    if (l.indexMissing[i])
      SaveWholeFile(base + kIndexExt[i], nullptr, 0);
  if (l.itemsMissing)
    SaveWholeFile(base + ".vrkgds", nullptr, 0);
  if (l.dataMissing)
    SaveWholeFile(dataName, l.header.data(), kGdbHeaderSize);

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
  if (!itemFile_.empty() && lazyWrite_)
    SaveAllIndexes();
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
  throw EVRKGeoDBError("Component \"" + Name() + "\": " + operation + ": " + text);
}

void TGeoDB::WriteHeader(const char* operation)
{
  try {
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
  if (!value)
    SaveAllIndexes();
}

std::string TGeoDB::Description() const
{
  return GetShortString(header_.data() + kDescriptionOffset, kDescriptionField);
}

void TGeoDB::SetDescription(const std::string& text)
{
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
  ixItemID_.clear();
  for (TIxLLRecArray& ix : ixLL_)
    ix.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    ixItemID_.emplace_back();
    for (TIxLLRecArray& ix : ixLL_)
      ix.emplace_back();
    InsertIntoIndex(static_cast<int>(i) + 1, items_[i]);
  }
  SaveIndexesUnlessLazy();
  ReportPercent(100);
}

// ---- Reading ----------------------------------------------------------------------------------

TgdbData TGeoDB::GetSumdata(int index) const
{
  if (items_.empty())
    return TgdbData{};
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
  return found ? ixItemID_[mid].Entry + 1 : 0;
}

int TGeoDB::SearchData(TgdbName& name, TgdbItem kind, int value, std::uint8_t flags)
{
  const int nameLength = Utf8Length(name);
  for (int i = std::max(value, 1); i <= NumEntries(); ++i) {
    const TgdbData& d = items_[i - 1];
    if (kind != gitUndefined && d.ItemKind != kind)
      continue;
    const std::string candidate = (flags & sdfPrefix) ? Utf8Copy(d.Name, 1, nameLength) : d.Name;
    const bool match = (flags & sdfIgnoreCase) ? AnsiSameText(candidate, name) : candidate == name;
    if (match) {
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
    if (IsPolygonKind(d.ItemKind) && d.DataOffset >= 0) {
      BinFile data(dataFile_, fmOpenRead);
      // A block that ends beyond the data file is no polygon.
      if (d.DataOffset + BlockLength(d) <= data.Size()) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BlockLength(d)));
        if (!bytes.empty())
          data.ReadAt(d.DataOffset, bytes.data(), BlockLength(d));
        polygon.resize(static_cast<std::size_t>(d.DataCount));
        const int step = d.DataCount / 100 + 1;
        for (int k = 0; k < d.DataCount; ++k) {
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
  if (target.empty() || target.back() == '\\' || target.back() == '/') {
    const std::string reduced = ReduceStringToFN83CompliantChars(d->Name);
    if (reduced.empty())
      Fail("RetrieveBLOB", "invalid filename.");
    target += reduced;
  }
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

// ---- Adding, replacing, deleting ----------------------------------------------------------------

TgdbData TGeoDB::BuildRecord(TgdbName& name, bool closed, TgdbItem kind, std::uint8_t attribByte,
                             TDateTime date, int attribInt1, float latLow, float latHigh,
                             float longLow, float longHigh, float attribSingle,
                             int attribInt2) const
{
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
  if (IsPolygonKind(kind))
    rec.Closed = closed ? 1 : 0;
  return rec;
}

// Appends the item's block to the data file and sets DataOffset, DataCount
// and (for polygons) the bounds. A failure leaves the data file as it was.
void TGeoDB::AppendBlock(TgdbData& rec, const TgdbPolygon& polygon, const TMetaInfo& metaInfo,
                         const void* data, int dataSize, bool fromFile, const char* operation)
{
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
    const TDateTime age = FileAge(metaInfo.FilePath);
    if (age != -1)
      rec.ItemDate = age;
  } else {
    if (dataSize < 0 || (data == nullptr && dataSize > 0))
      Fail(operation, "invalid BLOB data.");
    count = dataSize;
  }

  BinFile file(dataFile_, fmOpenReadWrite);
  const std::int64_t offset = file.Size();
  const std::int64_t length = IsPolygonKind(rec.ItemKind) ? count * 8 : kGdbMetaInfoSize + count;
  // Offsets and counts are stored in 32 bits.
  if (offset + length > kMaxOffset)
    Fail(operation, "the data file cannot hold more than 2 GB.");
  rec.DataOffset = static_cast<std::int32_t>(offset);
  rec.DataCount = static_cast<std::int32_t>(count);

  try {
    std::int64_t pos = offset;
    auto put = [&](const void* p, std::int64_t n) {
      file.WriteAt(pos, p, n);
      pos += n;
    };
    if (IsPolygonKind(rec.ItemKind)) {
      rec.LatLow = 90;
      rec.LatHigh = -90;
      rec.LongLow = 180;
      rec.LongHigh = -180;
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
        for (std::size_t j = first; j < last; ++j)
          ReportPercent(Percent(static_cast<std::int64_t>(j), count));
      }
      return;
    }

    std::uint8_t meta[kGdbMetaInfoSize];
    EncodeMeta(metaInfo, meta);
    put(meta, kGdbMetaInfoSize);
    std::vector<std::uint8_t> block(kCopyBlock);
    std::int64_t done = 0;
    if (source) {
      while (done < count) {
        const std::int64_t n = std::min<std::int64_t>(kCopyBlock, count - done);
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
      if (n == kCopyBlock)
        ReportPercent(Percent(done, count));
    }
    return;
  } catch (const Exception&) {
    TruncateQuietly(dataFile_, offset);
    throw;
  }
}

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
  const std::int32_t id = GetI32(header_.data()) + 1;
  PutI32(header_.data(), id);
  WriteHeader("AddData");

  TgdbData rec = BuildRecord(name, closed, kind, attribByte, date, attribInt1, latLow, latHigh,
                             longLow, longHigh, attribSingle, attribInt2);
  rec.ItemID = id;
  const std::int64_t dataSizeBefore = FileBytes(dataFile_);
  AppendBlock(rec, polygon, metaInfo, data, dataSize, fromFile, "AddData");

  // From here on a failure takes the item back out of files and memory, so
  // the database never holds half an item.
  const std::int64_t itemBytesBefore = std::int64_t{NumEntries()} * kGdbDataSize;
  const TIxItemIDRecArray oldIxItemID = ixItemID_;
  const std::array<TIxLLRecArray, 4> oldIxLL = ixLL_;
  try {
    WriteRecord(NumEntries(), rec);
    items_.push_back(rec);
    ixItemID_.emplace_back();
    for (TIxLLRecArray& ix : ixLL_)
      ix.emplace_back();
    InsertIntoIndex(NumEntries(), rec);
    SaveIndexesUnlessLazy();
  } catch (const Exception&) {
    if (static_cast<std::int64_t>(items_.size()) * kGdbDataSize > itemBytesBefore)
      items_.pop_back();
    ixItemID_ = oldIxItemID;
    ixLL_ = oldIxLL;
    TruncateQuietly(itemFile_, itemBytesBefore);
    TruncateQuietly(dataFile_, dataSizeBefore);
    BestEffort([this] { SaveIndexesUnlessLazy(); });
    throw;
  }
  ReportPercent(100);
  return NumEntries();
}

void TGeoDB::ReplaceData(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                         TgdbItem kind, std::uint8_t attribByte, TDateTime date, int attribInt1,
                         float latLow, float latHigh, float longLow, float longHigh,
                         float attribSingle, int attribInt2, const TMetaInfo& metaInfo,
                         const void* data, int dataSize, bool fromFile)
{
  if (itemFile_.empty() || index < 1 || index > NumEntries())
    return;
  ReportPercent(0);
  const TgdbData old = items_[index - 1];
  TgdbData rec = BuildRecord(name, closed, kind, attribByte, date, attribInt1, latLow, latHigh,
                             longLow, longHigh, attribSingle, attribInt2);
  rec.ItemID = old.ItemID;
  const std::int64_t dataSizeBefore = FileBytes(dataFile_);
  AppendBlock(rec, polygon, metaInfo, data, dataSize, fromFile, "ReplaceData");

  const TIxItemIDRecArray oldIxItemID = ixItemID_;
  const std::array<TIxLLRecArray, 4> oldIxLL = ixLL_;
  try {
    WriteRecord(index - 1, rec);
    items_[index - 1] = rec;
    RemoveIndexEntries(index);
    InsertIntoIndex(index, rec);
    SaveIndexesUnlessLazy();
  } catch (const Exception&) {
    items_[index - 1] = old;
    ixItemID_ = oldIxItemID;
    ixLL_ = oldIxLL;
    BestEffort([&] {
      WriteRecord(index - 1, old);
      SaveIndexesUnlessLazy();
    });
    TruncateQuietly(dataFile_, dataSizeBefore);
    throw;
  }
  ReportPercent(100);
}

void TGeoDB::DeleteData(int index)
{
  if (itemFile_.empty() || index < 1 || index > NumEntries())
    return;
  const int last = NumEntries() - 1;
  const TgdbData deleted = items_[index - 1];
  WriteRecord(index - 1, items_[last]);
  try {
    BinFile(itemFile_, fmOpenReadWrite).Truncate(std::int64_t{last} * kGdbDataSize);
  } catch (const Exception&) {
    BestEffort([&] { WriteRecord(index - 1, deleted); });
    throw;
  }

  items_[index - 1] = items_[last];
  RemoveIndexEntries(index);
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
  return AddData(name, kNoPolygon, false, gitTown, attribByte, date, attribInt1, coords.Lat,
                 coords.Lat, coords.Long, coords.Long, attribSingle, attribInt2, kNoMeta, nullptr,
                 0, false);
}

int TGeoDB::AddBLOB(const std::string& fileName, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo)
{
  return AddBLOB(fileName, fileName, date, attribInt1, latLow, latHigh, longLow, longHigh,
                 attribSingle, attribByte, attribInt2, metaInfo);
}

int TGeoDB::AddBLOB(const std::string& sourceName, const std::string& itemFileName, TDateTime date,
                    int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                    float attribSingle, std::uint8_t attribByte, int attribInt2,
                    const TMetaInfo& metaInfo)
{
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
  TgdbName n = name;
  return AddData(n, kNoPolygon, false, gitBLOB, attribByte, date, attribInt1, latLow, latHigh,
                 longLow, longHigh, attribSingle, attribInt2, metaInfo, data, dataSize, false);
}

int TGeoDB::AddBLOB(const std::string& name, TDateTime date, int attribInt1, float latLow,
                    float latHigh, float longLow, float longHigh, float attribSingle,
                    std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo,
                    TMemoryStream& stream)
{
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
  if (stream.Size() > kMaxOffset)
    Fail("ReplaceData", "the data file cannot hold more than 2 GB.");
  ReplaceBLOB(index, name, date, attribInt1, latLow, latHigh, longLow, longHigh, attribSingle,
              attribByte, attribInt2, metaInfo, stream.Memory(), static_cast<int>(stream.Size()));
}

// ---- Maintenance
// ---------------------------------------------------------------------------------

void TGeoDB::GarbageCollection()
{
  if (itemFile_.empty())
    return;
  ReportPercent(0);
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
          const std::int64_t n = std::min<std::int64_t>(kCopyBlock, length - done);
          block.resize(static_cast<std::size_t>(n));
          in.ReadAt(d.DataOffset + done, block.data(), n);
          newData.Write(block.data(), n);
          done += n;
        }
        d.DataOffset = static_cast<std::int32_t>(pos);
        pos += length;
      }
      ReportPercent(
          Percent(static_cast<std::int64_t>(i) + 1, static_cast<std::int64_t>(moved.size())));
    }
  }
  std::vector<std::uint8_t> records(moved.size() * kGdbDataSize);
  for (std::size_t i = 0; i < moved.size(); ++i)
    EncodeData(moved[i], &records[i * kGdbDataSize]);
  newItems.Write(records.data(), static_cast<std::int64_t>(records.size()));

  // The old data file is kept under a second name until the new item file is
  // in place, so that a failure between the two replacements puts it back and
  // the records on disk always match their data file.
  const std::string data = SetDirSeparators(dataFile_);
  std::string keep = data + ".oldXXXXXX";
  const int fd = ::mkstemp(keep.data());
  if (fd < 0)
    throw EInOutError("Cannot replace \"" + dataFile_ + "\": " + std::strerror(errno), errno);
  ::close(fd);
  ::unlink(keep.c_str());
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
