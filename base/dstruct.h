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
  // A field of 1001 clear bits owned by owner, which deletes it.
  explicit TBitFld(TComponent* owner);
  std::string ClassName() const override { return "TBitFld"; }

  // Number of the highest bit.
  int Size() const { return size_; }
  void SetSize(int n);

  // Bit i; out of range reads false.
  bool GetBit(int i) const;
  void SetBit(int i, bool value);
  // Flips bit i.
  void ToggleBit(int i);
  // Clears every bit.
  void Clear();
  // Flips every bit.
  void Invert();
  // Number of set bits.
  int CountTrueBits() const;
  // The lowest set bit, -1 when none is set.
  int FirstTrueBit() const;
  // Sets about percent of the bits, chosen at random.
  void RandomFill(double percent);
  // Merges other's bits into these by op.
  void CombineWith(const TBitFld* other, TLogicOp op);

private:
  int size_ = 1000;
  std::vector<std::uint8_t> bits_;
};

// ---- TByteMatrix -------------------------------------------------------------
// Bytes addressed by column 1..NrOfColumns and row 1..NrOfRows.
class TByteMatrix : public TComponent {
public:
  // A 1 x 1 matrix of 0 owned by owner, which deletes it.
  explicit TByteMatrix(TComponent* owner);
  std::string ClassName() const override { return "TByteMatrix"; }

  // Column count.
  int NrOfColumns() const { return cols_; }
  // Set the column and row counts, keeping the overlapping bytes.
  void SetNrCols(int n);
  // Row count.
  int NrOfRows() const { return rows_; }
  // Sets the row count.
  void SetNrRows(int n);

  // Sets the size, keeping the overlapping bytes; false (nothing done) for a count below 1 or the same size.
  bool Resize(int columns, int rows);
  // A byte; out of range reads 0.
  std::uint8_t GetByte(int c, int r) const;
  void SetByte(int c, int r, std::uint8_t b);
  // Bit bit (0..7) of a byte.
  bool GetBit(int c, int r, int bit) const;
  void SetBit(int c, int r, int bit, bool value);
  // Flips bit bit of a byte.
  void ToggleBit(int c, int r, int bit);
  // Puts b into every byte.
  void Fill(std::uint8_t b);
  // Merges other's bytes into these by op.
  void CombineWith(const TByteMatrix* other, TLogicOp op);
  // Fires OnChange.
  void Changed();

  // Fired after a change.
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
  // An empty buffer owned by owner, which deletes it.
  explicit TFifo(TComponent* owner);
  std::string ClassName() const override { return "TFifo"; }

  // Capacity plus one.
  int Size() const { return static_cast<int>(buffer_.size()); }
  void SetSize(int n);

  // Appends b; false when full.
  bool PutByte(std::uint8_t b);
  // Appends b, dropping the oldest byte when full; true when one was dropped.
  bool ForceByte(std::uint8_t b);
  // Takes the oldest byte; false when empty.
  bool GetByte(std::uint8_t& b);
  // Reads the byte i places after the oldest without taking it.
  bool SenseByte(int i, std::uint8_t& b) const;
  // Puts b back in front of the oldest byte; false when full.
  bool LoadBack(std::uint8_t b);
  // Bytes held.
  int CountBytes() const;
  // Empties the buffer.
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
  // A coder owned by owner, which deletes it.
  explicit TRLEncoder(TComponent* owner);
  std::string ClassName() const override { return "TRLEncoder"; }

  // Length of the blocks the results are handed out in.
  int BufLeng() const { return bufLeng_; }
  void SetBufLeng(int n);

  // Encodes the first numBytes bytes of data.
  bool Encode(std::span<const std::uint8_t> data, int numBytes);
  // Moves a complete block of coded bytes into dest.
  void GetResult(std::vector<std::uint8_t>& dest);
  // Closes the coding and moves up to a block of what remains into dest; returns its length.
  int Finish(std::vector<std::uint8_t>& dest);
  // Decodes one coded byte.
  bool Decode(std::uint8_t b);
  // Starts afresh.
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
  // An empty table owned by owner, which deletes it.
  explicit TStringArray(TComponent* owner);
  std::string ClassName() const override { return "TStringArray"; }

  // Column count.
  int NrOfColumns() const { return cols_; }
  // Set the column and row counts, keeping what fits.
  void SetNrCols(int n);
  // Row count.
  int NrOfRows() const { return rows_; }
  // Sets the row count.
  void SetNrRows(int n);
  // Rows added at a time as the table grows.
  int AllocRowsBy() const { return allocRowsBy_; }
  void SetAllocRowsBy(int n) { allocRowsBy_ = n; }

  // The text of a cell in sorted order; empty out of range.
  std::string GetString(int c, int r) const;
  void SetString(int c, int r, std::string_view s);
  // The number a cell's text reads as, 0 for none.
  double GetAsNumber(int c, int r) const;
  // Attribute byte of a row.
  std::uint8_t GetRowAttrib(int r) const;
  void SetRowAttrib(int r, std::uint8_t b);
  // Clears the given bits in the attribute of every row; its cost is the
  // rows given an attribute since the last such pass, not the rows held.
  void ClearRowAttribBits(std::uint8_t mask);
  // Attribute byte of a column.
  std::uint8_t GetColAttrib(int c) const;
  void SetColAttrib(int c, std::uint8_t b);
  // The stored row shown as row r.
  int GetSortOrder(int r) const;
  void SetSortOrder(int r, int p);

  // Puts s into every cell.
  void Fill(std::string_view s);
  // Empties every cell and attribute and drops the sort order.
  void Clear();
  // Whether every cell of the row, or of the column, is empty.
  bool RowEmpty(int r) const;
  // Whether every cell of the column is empty.
  bool ColumnEmpty(int c) const;
  // Finds a cell holding s in the block; false when none.
  bool FindCell(std::string_view s, bool caseSensitive, int colLow, int colHigh, int rowLow,
                int rowHigh, int& col, int& row) const;
  // Finds a cell whose text equals s.
  bool FindCellExact(std::string_view s, bool caseSensitive, int colLow, int colHigh, int rowLow,
                     int rowHigh, int& col, int& row) const;
  // Finds s in a column sorted in the given order.
  bool FindCellInSortedColumn(std::string_view s, bool caseSensitive, int rowLow, int rowHigh,
                              int col, bool ascending, int& row) const;

  // Sets the size, keeping what fits; false when out of memory.
  bool Resize(int columns, int rows);
  // Adds an empty row and returns its number.
  int AddRow();
  // Inserts an empty row before r.
  void InsertRow(int r);
  // Removes row r.
  void RemoveRow(int r);
  // Sorts the rows by column col, ties by col2, keeping the order to undo.
  void Sort(int col, int col2, bool ascending);
  // Restores the order before sorting.
  void UnSort();
  // Makes the sorted order the stored one.
  void CommitSorting();
  // Frees the space of texts no longer used.
  void GarbageCollection();
  // Fires OnChange.
  void Changed();
  // The sort key of a text, as OnBeforeSortExchange gives it.
  std::string BeforeSortExchange(const std::string& inString);

  // Element set "strarray": the size and every non-empty cell in the order
  // shown. Attributes and the sort order are not kept.
  void WriteToOpenXMLFile(TextFile& f, bool createHeader, std::string_view dataID) const;
  // Replaces the table by the element set with that identifier (the first
  // one when empty); true when it was read to its end tag.
  bool ReadFromOpenXMLFile(TextFile& f, std::string_view dataID);
  // Writes the element set to a file safely, and reads it back.
  void SaveAsXMLFile(const std::string& fileName, std::string_view dataID) const;
  // Reads the element set of that identifier from a file; true when read to its end tag.
  bool LoadFromXMLFile(const std::string& fileName, std::string_view dataID);

  // Fired after a change, with the percentage done of long operations, and for each sort key.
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
  // The amount times 10000.
  std::int64_t Scaled = 0;
};

// A value of one of the types of TVarType (integers, reals, currency, boolean, text), as the
// associative array keeps it.
class TVariant {
public:
  TVariant() = default;  // empty
  // A Null value, as distinct from an empty one.
  static TVariant Null();
  // A value of the matching TVarType.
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

  // The type held.
  TVarType VarType() const { return type_; }
  // Whether the value is Null.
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

  // Same type and value.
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
  // An empty dictionary owned by owner, which deletes it.
  explicit TAssocArray(TComponent* owner);
  std::string ClassName() const override { return "TAssocArray"; }

  // Identifier written to and checked in the dictionary's files.
  const std::string& DataID() const { return dataID_; }
  void SetDataID(const std::string& id) { dataID_ = id; }
  // Whether keys ignore case.
  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool b) { ignoreCase_ = b; }
  // Entries reserved at a time as the dictionary grows.
  int Granularity() const { return granularity_; }
  void SetGranularity(int n);  // at least 1
  // Number of entries.
  int NumEntries() const { return static_cast<int>(keys_.size()); }

  // Adds key with value, or replaces the value of an existing key.
  void Add(const std::string& key, const TVariant& value);
  TVariant Resolve(const std::string& key) const;  // Null when absent
  // The value of key as text, and as a number (0 when not numeric).
  std::string ResolveAsString(const std::string& key) const;
  double ResolveAsNumber(const std::string& key) const;
  // The last entry takes the place of the removed one.
  bool Remove(const std::string& key);
  // Removes every entry.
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
// The CRC-16 after one more byte.
std::uint16_t CalcNextCRC16(std::uint8_t b, std::uint16_t crc);
// The first numBytes bytes (at most all of them).
std::uint16_t CRC16ofBuffer(std::span<const std::uint8_t> buffer, int numBytes, TCRC16Mode mode);
// CRC-32 of IEEE 802.3. CalcNextCRC32 is the bare step; the others start at
// $FFFFFFFF and invert the result.
std::uint32_t CalcNextCRC32(std::uint8_t b, std::uint32_t crc);
// The CRC-32 of the first bytes of buffer.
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

// A SHA-1 digest.
using TSHA1Digest = std::array<std::uint8_t, 20>;
// The SHA-1 digest of s.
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
