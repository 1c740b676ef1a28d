#pragma once

// Small data-structure components: bit field, byte matrix, byte FIFO and a
// streaming run-length coder.

#include "base/vrkbase.h"
#include "platform/classes.h"

#include <cstdint>
#include <span>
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

}  // namespace vrk
