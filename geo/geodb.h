#pragma once

// A file-based store of named geographic items (borders, towns, lakes, rivers,
// roads, routes, BLOBs). One database is seven files sharing a base name:
//   base.vrkgdd  260-byte header, then the data blocks (polygons, BLOBs)
//   base.vrkgds  one 120-byte item record per item
//   base.vrkgi0  identifier index, base.vrkgi1..4 the coordinate indexes
//                (LatLow, LatHigh, LongLow, LongHigh), 8-byte records, sorted
// All numbers are little-endian. The component keeps the item records and the
// indexes in memory and writes every change through to the files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/datetime.h"

namespace vrk {

namespace detail {
struct GeoDBFiles;
}

class EVRKGeoDBError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Kinds of items a database holds.
enum TgdbItem : std::uint8_t {
  gitBorder,
  gitTown,
  gitCity,
  gitLake,
  gitRiver,
  gitRoad,
  gitRoute,
  gitBLOB,
  gitUndefined
};
// Names of the item kinds, indexed by TgdbItem.
inline constexpr std::string_view GDB_ITEMNAMES[] = {"Border", "Town",  "City", "Lake",     "River",
                                                     "Road",   "Route", "BLOB", "Undefined"};

// The fields of a BLOB's meta information.
enum TMetaItem : std::uint8_t { miKwd, miCaption, miFilePath, miDescriptor };

// An item name of at most 59 characters; longer names are cut when stored.
using TgdbName = std::string;

// A position in degrees, stored as two 32-bit floats.
struct TSCoords {
  // Latitude and longitude in degrees.
  float Lat = 0;
  float Long = 0;
};
// The points of a border, river, road or other line.
using TgdbPolygon = std::vector<TSCoords>;

// Entry is the 0-based position of the item record.
struct TIxLLRec {
  // The coordinate indexed.
  float Key = 0;
  // Position of the item record.
  std::int32_t Entry = 0;
};
// A coordinate index, sorted by Key.
using TIxLLRecArray = std::vector<TIxLLRec>;

// An entry of the item-identifier index of a geographic database.
struct TIxItemIDRec {
  // The item identifier.
  std::int32_t ItemID = 0;
  // Position of the item record.
  std::int32_t Entry = 0;
};
// The identifier index, sorted by ItemID.
using TIxItemIDRecArray = std::vector<TIxItemIDRec>;

// One item record. The attributes are the caller's: stored and returned, never
// interpreted.
struct TgdbData {
  // Identifier of the item.
  std::int32_t ItemID = 0;
  // Name of the item.
  TgdbName Name;
  // Attributes of the caller's, stored and returned.
  float AttribSingle = 0;
  std::uint8_t AttribByte = 0;
  std::int32_t AttribInt2 = 0;
  std::int32_t DataOffset = -1;  // byte position of the data block, -1 for none
  // Date of the item.
  TDateTime ItemDate = 0;
  // An attribute of the caller's.
  std::int32_t AttribInt1 = 0;
  // Bounds of the item in degrees.
  float LatLow = 0;
  float LatHigh = 0;
  float LongLow = 0;
  float LongHigh = 0;
  // Kind of the item.
  TgdbItem ItemKind = gitUndefined;
  std::int32_t DataCount = 0;  // polygon points, or BLOB data bytes
  // Whether the polygon is closed.
  std::uint8_t Closed = 0;
};

// The meta information stored in front of a BLOB's data. Texts longer than
// their fields (255, 127, 127, 255, 255 characters) are cut when stored.
struct TMetaInfo {
  // Keywords.
  std::string Kwd;
  // Caption.
  std::string Caption;
  // Path of the file the BLOB came from.
  std::string FilePath;
  // Descriptor.
  std::string Descriptor;
  std::string Reserved;  // stored and kept, used by no operation
};

// Sizes in bytes of the file header, an item record, a BLOB's meta information and an index record.
inline constexpr int kGdbHeaderSize = 260;
inline constexpr int kGdbDataSize = 120;
inline constexpr int kGdbMetaInfoSize = 1024;
inline constexpr int kGdbIndexRecSize = 8;

void ClearGdbData(TgdbData& data);  // leaves DataCount as it was
// Empties every field.
void ClearMetaInfo(TMetaInfo& metaInfo);
// The item's position: its lower latitude and longitude bounds.
TSCoords ExtractLocation(const TgdbData& data);

// "12.50° N"; the latitude is clamped to -90..90, the longitude to -180..180.
std::string GeoLatitude(double lat, TDegreeFormat format, int prec);
std::string GeoLongitude(double lon, TDegreeFormat format, int prec);

// The header facts of the database fileName (any extension) as lines
// "Name=value": Description, Revision, LastItemID, NumEntries, DataSize.
// Empty when the database's data file cannot be read.
std::string ReadSystemInformation(const std::string& fileName);

// Search flags of SearchData.
inline constexpr std::uint8_t sdfIgnoreCase = 0x01;  // names compared without regard to case
inline constexpr std::uint8_t sdfPrefix = 0x02;      // Name only needs to start the item's name

// A file-based store of named geographic items (borders, towns, rivers, roads) with coordinate
// indexes for fast look-up by area.
class TGeoDB : public TComponent {
public:
  // No database open; owned by owner, which deletes it.
  explicit TGeoDB(TComponent* owner);
  ~TGeoDB() override;
  std::string ClassName() const override { return "TGeoDB"; }

  // ---- Database ------------------------------------------------------------------
  // Opens or creates the database name (any extension is ignored); an empty
  // name closes the open one. Files that disagree with one another raise
  // EInOutError and leave the component as it was.
  std::string DBName() const;
  void SetGDBName(const std::string& name);
  // Number of items.
  int NumEntries() const { return static_cast<int>(items_.size()); }
  // While on, index files are written only when it is switched off, on
  // closing, or by SaveIndex.
  bool LazyWrite() const { return lazyWrite_; }
  void SetLazyWrite(bool value);
  // Description stored in the database header.
  std::string Description() const;
  void SetDescription(const std::string& text);
  // Revision number stored in the database header.
  int Revision() const;
  void SetRevision(int value);
  // 0 the identifier index, 1..4 the coordinate index of that number.
  void SaveIndex(int index);

  // ---- Adding (the result is the new item's number, -1 with no database) ---------
  // Adds an item of any kind with its polygon or data block; the forms below fill in the kind.
  int AddData(TgdbName& name, const TgdbPolygon& polygon, bool closed, TgdbItem kind,
              std::uint8_t attribByte, TDateTime date, int attribInt1, float latLow, float latHigh,
              float longLow, float longHigh, float attribSingle, int attribInt2,
              const TMetaInfo& metaInfo, const void* data, int dataSize, bool fromFile);
  // A border (a closed or open polygon).
  int AddBorder(TgdbName& name, const TgdbPolygon& polygon, bool closed, TDateTime date,
                int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                float attribSingle, std::uint8_t attribByte, int attribInt2);
  // A city outline.
  int AddCity(TgdbName& name, const TgdbPolygon& polygon, bool closed, TDateTime date,
              int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
              float attribSingle, std::uint8_t attribByte, int attribInt2);
  // A lake outline.
  int AddLake(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
              float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
              std::uint8_t attribByte, int attribInt2);
  // A river course.
  int AddRiver(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
               float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
               std::uint8_t attribByte, int attribInt2);
  // A road.
  int AddRoad(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
              float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
              std::uint8_t attribByte, int attribInt2);
  // A route.
  int AddRoute(TgdbName& name, const TgdbPolygon& polygon, TDateTime date, int attribInt1,
               float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
               std::uint8_t attribByte, int attribInt2);
  // A town at one position.
  int AddTown(TgdbName& name, TDateTime date, int attribInt1, const TSCoords& coords,
              float attribSingle, std::uint8_t attribByte, int attribInt2);
  // From the file fileName; the item is named after the file.
  int AddBLOB(const std::string& fileName, TDateTime date, int attribInt1, float latLow,
              float latHigh, float longLow, float longHigh, float attribSingle,
              std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo);
  // From the file sourceName, named after itemFileName.
  int AddBLOB(const std::string& sourceName, const std::string& itemFileName, TDateTime date,
              int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
              float attribSingle, std::uint8_t attribByte, int attribInt2,
              const TMetaInfo& metaInfo);
  // As above; the stored FilePath becomes storedPath.
  int AddBLOB(const std::string& sourceName, const std::string& itemFileName,
              const std::string& storedPath, TDateTime date, int attribInt1, float latLow,
              float latHigh, float longLow, float longHigh, float attribSingle,
              std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo);
  // From memory.
  int AddBLOB(const std::string& name, TDateTime date, int attribInt1, float latLow, float latHigh,
              float longLow, float longHigh, float attribSingle, std::uint8_t attribByte,
              int attribInt2, const TMetaInfo& metaInfo, const void* data, int dataSize);
  int AddBLOB(const std::string& name, TDateTime date, int attribInt1, float latLow, float latHigh,
              float longLow, float longHigh, float attribSingle, std::uint8_t attribByte,
              int attribInt2, const TMetaInfo& metaInfo, TMemoryStream& stream);

  // ---- Replacing and deleting (item numbers out of range do nothing) ------------------
  // Replaces item index with an item of any kind; the forms below keep to one kind.
  void ReplaceData(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                   TgdbItem kind, std::uint8_t attribByte, TDateTime date, int attribInt1,
                   float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
                   int attribInt2, const TMetaInfo& metaInfo, const void* data, int dataSize,
                   bool fromFile);
  // Replaces with a border.
  void ReplaceBorder(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                     TDateTime date, int attribInt1, float latLow, float latHigh, float longLow,
                     float longHigh, float attribSingle, std::uint8_t attribByte, int attribInt2);
  // Replaces with a city outline.
  void ReplaceCity(int index, TgdbName& name, const TgdbPolygon& polygon, bool closed,
                   TDateTime date, int attribInt1, float latLow, float latHigh, float longLow,
                   float longHigh, float attribSingle, std::uint8_t attribByte, int attribInt2);
  // Replaces with a lake outline.
  void ReplaceLake(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                   int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                   float attribSingle, std::uint8_t attribByte, int attribInt2);
  // Replaces with a river course.
  void ReplaceRiver(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                    int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                    float attribSingle, std::uint8_t attribByte, int attribInt2);
  // Replaces with a road.
  void ReplaceRoad(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                   int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                   float attribSingle, std::uint8_t attribByte, int attribInt2);
  // Replaces with a route.
  void ReplaceRoute(int index, TgdbName& name, const TgdbPolygon& polygon, TDateTime date,
                    int attribInt1, float latLow, float latHigh, float longLow, float longHigh,
                    float attribSingle, std::uint8_t attribByte, int attribInt2);
  // Replaces with a town.
  void ReplaceTown(int index, TgdbName& name, TDateTime date, int attribInt1,
                   const TSCoords& coords, float attribSingle, std::uint8_t attribByte,
                   int attribInt2);
  // Replaces with a BLOB read from a file.
  void ReplaceBLOB(int index, const std::string& fileName, TDateTime date, int attribInt1,
                   float latLow, float latHigh, float longLow, float longHigh, float attribSingle,
                   std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo);
  // Replaces with a BLOB from memory.
  void ReplaceBLOB(int index, const std::string& name, TDateTime date, int attribInt1, float latLow,
                   float latHigh, float longLow, float longHigh, float attribSingle,
                   std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo,
                   const void* data, int dataSize);
  // Replaces with a BLOB from a memory stream.
  void ReplaceBLOB(int index, const std::string& name, TDateTime date, int attribInt1, float latLow,
                   float latHigh, float longLow, float longHigh, float attribSingle,
                   std::uint8_t attribByte, int attribInt2, const TMetaInfo& metaInfo,
                   TMemoryStream& stream);
  // The last item takes the deleted item's place.
  void DeleteData(int index);
  // Writes the name, date and attributes of data into item index; identifier,
  // kind, bounds and data block stay. False when there is no such item.
  bool UpdateBasicData(int index, const TgdbData& data);

  // ---- Indexes -------------------------------------------------------------------------
  // Enters item index into the indexes, or removes it from them.
  void InsertIntoIndex(int index, const TgdbData& data);
  void RemoveIndexEntries(int index);
  // The last entry of ix is the spare one that the insertion fills.
  static void SortIxInto(TIxLLRecArray& ix, const TIxLLRec& rec);
  static void SortIxItemIDInto(TIxItemIDRecArray& ix, const TIxItemIDRec& rec);
  // Rebuilds the five indexes from the item records.
  void RecalcIndexes();

  // ---- Reading -------------------------------------------------------------------------
  // Item numbers below 1 count as 1, above NumEntries as NumEntries; the
  // index readers return the item number in Entry.
  TgdbData GetSumdata(int index) const;
  // Entry index of the identifier index.
  TIxItemIDRec GetIxItemID(int index) const;
  // Entry index of the coordinate indexes by lower and upper latitude and longitude.
  TIxLLRec GetIxLatLow(int index) const;
  TIxLLRec GetIxLatHigh(int index) const;
  TIxLLRec GetIxLongLow(int index) const;
  TIxLLRec GetIxLongHigh(int index) const;
  // The 1-based index position at which value would be inserted (1..n+1).
  int GetClosestLatLowIx(double value) const;
  int GetClosestLatHighIx(double value) const;
  int GetClosestLongLowIx(double value) const;
  int GetClosestLongHighIx(double value) const;
  int GetClosestItemIDIx(int itemID) const;
  // The item number holding itemID, 0 when none does.
  int SearchForItemID(int itemID) const;
  // The first item from item number value on (below 1 counts as 1) whose
  // name matches name and whose kind is kind (gitUndefined: any kind), 0 when
  // none; flags are sdfIgnoreCase and sdfPrefix. On success name receives the
  // item's full name.
  int SearchData(TgdbName& name, TgdbItem kind, int value, std::uint8_t flags);
  int SearchData(TgdbName& name);  // the first item of exactly that name

  // False for items without a complete polygon block in the data file.
  bool RetrievePolygon(int index, TgdbPolygon& polygon);
  // fileName empty or ending in a separator: the item's name is appended.
  bool RetrieveBLOB(int index, const std::string& fileName, TMetaInfo& metaInfo);
  bool RetrieveBLOB(int index, TMetaInfo& metaInfo, void* buffer, int sizeOfBlobData);
  bool RetrieveBLOB(int index, TMetaInfo& metaInfo, TMemoryStream& stream);
  // The stored meta block of BLOB item index; false for other items.
  bool GetMetaInfo(int index, TMetaInfo& metaInfo);
  bool UpdateMetaInfo(int index, const TMetaInfo& metaInfo);

  // ---- Maintenance -----------------------------------------------------------------------
  // Rewrites the data file without the blocks no item refers to.
  void GarbageCollection();
  // A text listing of the header, the item records and the indexes.
  void ExportDataDebug(const std::string& fileName);

  // Percentage done of long operations.
  TOnPercentDoneEvent OnPercentDone;

private:
  void CloseDB();
  void Commit(detail::GeoDBFiles&& files, const std::string& base);
  void ResetHeader();
  void WriteHeader(const char* operation);
  void ReportPercent(int percent);
  void AppendBlock(TgdbData& rec, const TgdbPolygon& polygon, const TMetaInfo& metaInfo,
                   const void* data, int dataSize, bool fromFile, const char* operation);
  TgdbData BuildRecord(TgdbName& name, bool closed, TgdbItem kind, std::uint8_t attribByte,
                       TDateTime date, int attribInt1, float latLow, float latHigh, float longLow,
                       float longHigh, float attribSingle, int attribInt2) const;
  void WriteRecord(int position, const TgdbData& rec);
  void SaveAllIndexes();
  void SaveIndexesUnlessLazy();
  const TgdbData* BlobItem(int index) const;
  bool BlobBlockComplete(const TgdbData& rec);
  [[noreturn]] void Fail(const std::string& operation, const std::string& text) const;

  std::string dataFile_;
  std::string itemFile_;
  std::array<std::string, 5> indexFiles_;
  std::vector<TgdbData> items_;
  TIxItemIDRecArray ixItemID_;
  std::array<TIxLLRecArray, 4> ixLL_;  // LatLow, LatHigh, LongLow, LongHigh
  std::array<std::uint8_t, kGdbHeaderSize> header_{};
  bool lazyWrite_ = false;
};

}  // namespace vrk
