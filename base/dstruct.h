#pragma once

// Small data-structure components: bit field, byte matrix, byte FIFO and a
// streaming run-length coder.

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/textfile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrk {

class EVRKDStructError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// How CombineWith merges another structure's bytes into this one's.
enum TLogicOp : std::uint8_t { loAND, loOR, loXOR, loANDNot, loORNot, loXORNot };

// ---- TBitFld -----------------------------------------------------------------
// Bits 0..Size (Size + 1 of them), least significant bit of each byte first.
class TBitFld : public TComponent {
public:
  explicit TBitFld(TComponent* owner);
  std::string ClassName() const override { return "TBitFld"; }

  int Size() const { return size_; }
  void SetSize(int n);

  bool GetBit(int i) const;
  void SetBit(int i, bool value);
  void ToggleBit(int i);
  void Clear();
  void Invert();
  int CountTrueBits() const;
  int FirstTrueBit() const;
  void RandomFill(double percent);
  void CombineWith(const TBitFld* other, TLogicOp op);

private:
  int size_ = 1000;
  std::vector<std::uint8_t> bits_;
};

// ---- TByteMatrix -------------------------------------------------------------
// Bytes addressed by column 1..NrOfColumns and row 1..NrOfRows.
class TByteMatrix : public TComponent {
public:
  explicit TByteMatrix(TComponent* owner);
  std::string ClassName() const override { return "TByteMatrix"; }

  int NrOfColumns() const { return cols_; }
  void SetNrCols(int n);
  int NrOfRows() const { return rows_; }
  void SetNrRows(int n);

  bool Resize(int columns, int rows);
  std::uint8_t GetByte(int c, int r) const;
  void SetByte(int c, int r, std::uint8_t b);
  bool GetBit(int c, int r, int bit) const;
  void SetBit(int c, int r, int bit, bool value);
  void ToggleBit(int c, int r, int bit);
  void Fill(std::uint8_t b);
  void CombineWith(const TByteMatrix* other, TLogicOp op);
  void Changed();

  TNotifyEvent OnChange;

private:
  bool Inside(int c, int r) const { return c >= 1 && c <= cols_ && r >= 1 && r <= rows_; }
  std::size_t Offset(int c, int r) const;

  int cols_ = 1;
  int rows_ = 1;
  std::vector<std::uint8_t> data_;
};

// ---- TFifo -------------------------------------------------------------------
// A ring buffer of Size bytes that holds at most Size - 1 of them.
class TFifo : public TComponent {
public:
  explicit TFifo(TComponent* owner);
  std::string ClassName() const override { return "TFifo"; }

  int Size() const { return static_cast<int>(buffer_.size()); }
  void SetSize(int n);

  bool PutByte(std::uint8_t b);
  bool ForceByte(std::uint8_t b);
  bool GetByte(std::uint8_t& b);
  bool SenseByte(int i, std::uint8_t& b) const;
  bool LoadBack(std::uint8_t b);
  int CountBytes() const;
  void Clear();

private:
  bool Full() const { return CountBytes() == Size() - 1; }
  int Next(int index) const { return (index + 1) % Size(); }

  std::vector<std::uint8_t> buffer_;
  int writeIx_ = 0;
  int readIx_ = 0;
};

// ---- TRLEncoder --------------------------------------------------------------
// Coded data are literal bytes and triples lead-in ($A5), count, byte.
enum TDecodeSt : std::uint8_t { rlData, rlLeadin, rlCnt };

// Run-length coder of bytes.
class TRLEncoder : public TComponent {
public:
  explicit TRLEncoder(TComponent* owner);
  std::string ClassName() const override { return "TRLEncoder"; }

  int BufLeng() const { return bufLeng_; }
  void SetBufLeng(int n);

  bool Encode(std::span<const std::uint8_t> data, int numBytes);
  void GetResult(std::vector<std::uint8_t>& dest);
  int Finish(std::vector<std::uint8_t>& dest);
  bool Decode(std::uint8_t b);
  void Reset();

private:
  void EncodeByte(std::uint8_t b);
  void WritePendingRun();
  void WriteTriple(std::uint8_t count, std::uint8_t value);
  bool BlockReady() const { return buffer_.size() >= static_cast<std::size_t>(bufLeng_); }
  void TakeBlock(std::vector<std::uint8_t>& dest, std::size_t count);

  int bufLeng_ = 256;
  std::vector<std::uint8_t> buffer_;
  int runCount_ = 0;
  std::uint8_t runByte_ = 0;
  bool closePending_ = false;  // data were encoded since the last Finish
  TDecodeSt decodeState_ = rlData;
  std::uint8_t decodeCount_ = 0;
};

// ---- TStringArray ------------------------------------------------------------
// A table of short texts (at most 255 characters each): columns
// 0..NrOfColumns, rows 1..NrOfRows, one attribute byte per row and per
// column, and a sort order held as a permutation of the rows. Texts live in
// 32 KB pools; replaced texts leave garbage that GarbageCollection reclaims.
using TBeforeSortExchgEvent =
    std::function<void(TObject* sender, const std::string& inString, std::string& outString)>;

struct TStringArrayProbe;  // lets the tests look at the pools

// The first count characters of s, as the table cuts its texts: a byte that
// does not begin a whole UTF-8 sequence counts as a character of its own, so
// that a malformed text takes at most four bytes per character.
std::string_view CutToChars(std::string_view s, int count);

// A one-based table of strings (columns by rows) with a sort order per row.
class TStringArray : public TComponent {
public:
  explicit TStringArray(TComponent* owner);
  std::string ClassName() const override { return "TStringArray"; }

  int NrOfColumns() const { return cols_; }
  void SetNrCols(int n);
  int NrOfRows() const { return rows_; }
  void SetNrRows(int n);
  int AllocRowsBy() const { return allocRowsBy_; }
  void SetAllocRowsBy(int n) { allocRowsBy_ = n; }

  std::string GetString(int c, int r) const;
  void SetString(int c, int r, std::string_view s);
  double GetAsNumber(int c, int r) const;
  std::uint8_t GetRowAttrib(int r) const;
  void SetRowAttrib(int r, std::uint8_t b);
  // Clears the given bits in the attribute of every row; its cost is the
  // rows given an attribute since the last such pass, not the rows held.
  void ClearRowAttribBits(std::uint8_t mask);
  std::uint8_t GetColAttrib(int c) const;
  void SetColAttrib(int c, std::uint8_t b);
  int GetSortOrder(int r) const;
  void SetSortOrder(int r, int p);

  void Fill(std::string_view s);
  void Clear();
  bool RowEmpty(int r) const;
  bool ColumnEmpty(int c) const;
  bool FindCell(std::string_view s, bool caseSensitive, int colLow, int colHigh, int rowLow,
                int rowHigh, int& col, int& row) const;
  bool FindCellExact(std::string_view s, bool caseSensitive, int colLow, int colHigh, int rowLow,
                     int rowHigh, int& col, int& row) const;
  bool FindCellInSortedColumn(std::string_view s, bool caseSensitive, int rowLow, int rowHigh,
                              int col, bool ascending, int& row) const;

  bool Resize(int columns, int rows);
  int AddRow();
  void InsertRow(int r);
  void RemoveRow(int r);
  void Sort(int col, int col2, bool ascending);
  void UnSort();
  void CommitSorting();
  void GarbageCollection();
  void Changed();
  std::string BeforeSortExchange(const std::string& inString);

  // Element set "strarray": the size and every non-empty cell in the order
  // shown. Attributes and the sort order are not kept.
  void WriteToOpenXMLFile(TextFile& f, bool createHeader, std::string_view dataID) const;
  // Replaces the table by the element set with that identifier (the first
  // one when empty); true when it was read to its end tag.
  bool ReadFromOpenXMLFile(TextFile& f, std::string_view dataID);
  void SaveAsXMLFile(const std::string& fileName, std::string_view dataID) const;
  bool LoadFromXMLFile(const std::string& fileName, std::string_view dataID);

  TNotifyEvent OnChange;
  TOnPercentDoneEvent OnPercentDone;
  TBeforeSortExchgEvent OnBeforeSortExchange;

private:
  friend struct TStringArrayProbe;
  struct Pool {
    std::vector<char> bytes;
    int nextFree = 1;
  };

  std::uint32_t& Handle(int c, int physRow) { return handles_[Slot(c, physRow)]; }
  std::uint32_t Handle(int c, int physRow) const { return handles_[Slot(c, physRow)]; }
  std::size_t Slot(int c, int physRow) const;
  std::string_view TextAt(std::uint32_t handle) const;
  int StoredLength(std::uint32_t handle) const;
  std::uint32_t Store(std::string_view s);
  void ForgetFirstFits();
  void WriteAt(std::uint32_t handle, std::string_view s);
  void StoreCell(int c, int physRow, std::string_view s);
  void EmptyPhysicalRow(int physRow);
  void MovePhysicalRow(int from, int to);
  void NoteAttribRow(int physRow);
  void ResetSortOrder();
  bool Reallocate(int columns, int rows);
  bool GrowRows(int rows, int allocRows);
  std::int64_t AllocationFor(int rows) const;
  std::string SortKey(int c, int r);
  bool FindCellWith(std::string_view s, bool caseSensitive, bool exact, int colLow, int colHigh,
                    int rowLow, int rowHigh, int& col, int& row) const;

  int cols_ = 1;
  int rows_ = 1;
  int allocRows_ = 0;
  int allocRowsBy_ = 10;
  std::vector<std::uint32_t> handles_;  // (cols_ + 1) per physical row, rows 1..allocRows_
  std::vector<std::uint8_t> rowAttribs_;  // index = physical row
  // Physical rows that may hold a non-zero attribute (any row when not known):
  // what a pass over the attributes visits instead of every row.
  std::vector<int> attribRows_;
  bool attribRowsKnown_ = true;
  std::vector<std::uint8_t> colAttribs_;  // index = column
  std::vector<int> sortOrder_;            // index = logical row
  bool orderIsIdentity_ = false;          // false: not known to be
  std::vector<Pool> pools_;
  std::vector<std::size_t> firstFit_;     // per text length: no pool before it has room
};

// ---- TVariant ----------------------------------------------------------------
// A value of one of the types below, as the associative array holds it.
enum TVarType : std::uint8_t {
  varEmpty,
  varNull,
  varSmallint,
  varInteger,
  varSingle,
  varDouble,
  varCurrency,
  varBoolean,
  varShortInt,
  varByte,
  varWord,
  varLongWord,
  varInt64,
  varString
};

// A currency amount in ten-thousandths of the unit.
struct TCurrency {
  std::int64_t Scaled = 0;
};

// A value of one of the types of TVarType (integers, reals, currency, boolean, text), as the
// associative array keeps it.
class TVariant {
public:
  TVariant() = default;  // empty
  static TVariant Null();
  TVariant(std::int8_t v) : type_(varShortInt), int_(v) {}
  TVariant(std::uint8_t v) : type_(varByte), int_(v) {}
  TVariant(std::int16_t v) : type_(varSmallint), int_(v) {}
  TVariant(std::uint16_t v) : type_(varWord), int_(v) {}
  TVariant(std::int32_t v) : type_(varInteger), int_(v) {}
  TVariant(std::uint32_t v) : type_(varLongWord), int_(v) {}
  TVariant(std::int64_t v) : type_(varInt64), int_(v) {}
  TVariant(float v) : type_(varSingle), real_(v) {}
  TVariant(double v) : type_(varDouble), real_(v) {}
  TVariant(TCurrency v) : type_(varCurrency), int_(v.Scaled) {}
  TVariant(bool v) : type_(varBoolean), int_(v ? 1 : 0) {}
  TVariant(std::string v) : type_(varString), text_(std::move(v)) {}
  TVariant(const char* v) : type_(varString), text_(v) {}

  TVarType VarType() const { return type_; }
  bool IsNull() const { return type_ == varNull; }
  bool IsNumeric() const;  // the integer, real and currency types
  // The number of a numeric value, else 0.
  double AsNumber() const;
  // Integers in decimal, reals in their shortest exact form, currency with
  // up to four decimals, booleans "True"/"False"; empty and Null give "".
  std::string AsString() const;
  // The value of a type given its text as AsString writes it; false, and
  // the value unchanged, when the text does not fit the type.
  bool SetFromString(TVarType type, std::string_view text);

  bool operator==(const TVariant& other) const;

private:
  TVarType type_ = varEmpty;
  std::int64_t int_ = 0;
  double real_ = 0;
  std::string text_;
};

// ---- TAssocArray -------------------------------------------------------------
// A small dictionary of variants under string keys, in insertion order;
// lookups are linear. With IgnoreCase keys are lower-cased when added and
// compared lower-cased.
class TAssocArray : public TComponent {
public:
  explicit TAssocArray(TComponent* owner);
  std::string ClassName() const override { return "TAssocArray"; }

  const std::string& DataID() const { return dataID_; }
  void SetDataID(const std::string& id) { dataID_ = id; }
  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool b) { ignoreCase_ = b; }
  int Granularity() const { return granularity_; }
  void SetGranularity(int n);  // at least 1
  int NumEntries() const { return static_cast<int>(keys_.size()); }

  void Add(const std::string& key, const TVariant& value);
  TVariant Resolve(const std::string& key) const;  // Null when absent
  std::string ResolveAsString(const std::string& key) const;
  double ResolveAsNumber(const std::string& key) const;
  // The last entry takes the place of the removed one.
  bool Remove(const std::string& key);
  void Clear();
  // Entries 1..NumEntries; outside, "" and an empty string variant.
  std::string GetKeys(int i) const;
  void SetKeys(int i, const std::string& key);
  TVariant GetValues(int i) const;
  void SetValues(int i, const TVariant& value);

  // Element set "assocarray": the count, then one "assoc" element per entry
  // with its key and value type as attributes.
  void WriteToXMLStream(TStream& stream, bool createHeader, std::string_view dataID) const;
  // Replaces the entries by the element set with that identifier (the first
  // one when empty); false when none was found whole.
  bool ReadFromXMLStream(TStream& stream, std::string_view dataID);
  // Adds every name=value pair of an XML attribute list as a string entry.
  void AddXMLAttributes(std::string_view attributes);

private:
  int IndexOf(const std::string& key) const;  // zero-based, -1 when absent
  void Reserve();

  std::string dataID_;
  bool ignoreCase_ = true;
  int granularity_ = 1024;
  std::vector<std::string> keys_;
  std::vector<TVariant> values_;
};

// ---- Combinations and permutations -------------------------------------------
// Element 0 holds the count k, elements 1..k the members.

// The next k-combination of 1..n in lexicographic order; false, with comb
// unchanged, after the last one.
bool NextCombination(TBytes& comb, int n);
// The next permutation of the members 1..k (123, 213, 231, 132, 312, 321);
// false, with perm unchanged, after the last one and for k <= 1.
bool NextPermutation(TBytes& perm);

// Comb sort of the positions 1..n (gaps shrink by 1.3): compare(a, b) returns
// <0, 0 or >0, exchange(a, b) swaps two positions, and percent receives the
// share of comparisons done after each pass, 100 at most.
template <class Compare, class Exchange, class Percent>
void CombSort(int n, bool ascending, Compare&& compare, Exchange&& exchange, Percent&& percent)
{
  std::int64_t total = n;
  for (int gap = n;;) {
    gap = std::max(static_cast<int>(gap / 1.3), 1);
    total += n - gap;
    if (gap == 1)
      break;
  }
  std::int64_t done = 0;
  int gap = n;
  bool exchanged = true;
  while (gap > 1 || exchanged) {
    gap = std::max(static_cast<int>(gap / 1.3), 1);
    exchanged = false;
    for (int d = 1; d <= n - gap; ++d) {
      const int order = compare(d, d + gap);
      if (ascending ? order > 0 : order < 0) {
        exchange(d, d + gap);
        exchanged = true;
      }
    }
    done += n - gap;
    // The estimate counts one closing pass; more of them must not push past 100.
    percent(static_cast<int>(
        std::min<std::int64_t>(Round(static_cast<double>(done) / static_cast<double>(total) * 100), 100)));
  }
}

// ---- Checksums and digests -----------------------------------------------------
// The 16-bit CRC with polynomial $1021, most significant bit first, starting
// at 0 (crcZModem) or $FFFF (crcCCITT), without a final inversion.
enum TCRC16Mode : std::uint8_t { crcZModem, crcCCITT };
std::uint16_t CalcNextCRC16(std::uint8_t b, std::uint16_t crc);
// The first numBytes bytes (at most all of them).
std::uint16_t CRC16ofBuffer(std::span<const std::uint8_t> buffer, int numBytes, TCRC16Mode mode);
// CRC-32 of IEEE 802.3. CalcNextCRC32 is the bare step; the others start at
// $FFFFFFFF and invert the result.
std::uint32_t CalcNextCRC32(std::uint8_t b, std::uint32_t crc);
std::uint32_t CRC32ofBuffer(std::span<const std::uint8_t> buffer, int numBytes);
// 0 when the file cannot be opened or read.
std::uint32_t CalcCRC32ofFile(const std::string& fileName);

// ASCII85 from the input's position to its end, closed by "~>". A final
// group of fewer than four bytes is written as its own value in one digit
// more than it has bytes.
void EncodeASCII85(TStream& inStream, TStream& outStream);
// Up to "~>" or the end; line ends are skipped. 0, or -1 for a character
// outside "!".."u", -2 for "z" inside a group.
int DecodeASCII85(TStream& inStream, TStream& outStream);

using TSHA1Digest = std::array<std::uint8_t, 20>;
TSHA1Digest SHA1FromString(std::string_view s);
TSHA1Digest SHA1FromStream(TStream& stream);  // from the position to the end
TSHA1Digest SHA1FromFile(const std::string& fileName);  // EFOpenError when it cannot be opened
std::string SHA1DigestToHex(const TSHA1Digest& digest);  // 40 upper-case digits

// ---- Nearest array value -------------------------------------------------------
// Zero-based index of the element nearest to x, the first of equal
// distances; -1 for an empty array or when no distance is below uc_MaxDouble.
int IndexOfNearestArrayValue(double x, std::span<const double> data);
int IndexOfNearestArrayValue(int x, std::span<const int> data);

}  // namespace vrk
