/*
 * Computes checksums and SHA-1 digests over buffers, streams and files, and converts bytes to and
 * from an ASCII85-style text. The CRC routines process one byte at a time through 256-entry tables
 * built at compile time. The buffer, block and file forms therefore share CalcNextCRC16 and
 * CalcNextCRC32. SHA1Context collects input into 64-byte blocks and must get all Update calls
 * before its single Finish.
 */
#include "base/dstruct.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vrk {

// ---- Checksums ---------------------------------------------------------------

namespace {

// Most-significant-bit-first table: entry i is i placed in the high byte and shifted through eight
// steps.
constexpr std::array<std::uint16_t, 256> MakeCRC16Table()
{
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCRC16Table = MakeCRC16Table();

// Least-significant-bit-first counterpart, indexed by the low byte of the running value.
constexpr std::array<std::uint32_t, 256> MakeCRC32Table()
{
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCRC32Table = MakeCRC32Table();

// Clamps numBytes to 0..buffer.size(), so a negative count hashes nothing and a too large one
// stops at the buffer end.
std::size_t Count(std::span<const std::uint8_t> buffer, int numBytes)
{
  return std::min(buffer.size(), static_cast<std::size_t>(std::max(numBytes, 0)));
}

}  // namespace

std::uint16_t CalcNextCRC16(std::uint8_t b, std::uint16_t crc)
{
  return static_cast<std::uint16_t>(kCRC16Table[((crc >> 8) ^ b) & 0xFF] ^ (crc << 8));
}

std::uint16_t CRC16ofBuffer(std::span<const std::uint8_t> buffer, int numBytes, TCRC16Mode mode)
{
  // crcCCITT starts at 0xFFFF and any other mode at 0; neither applies a final complement.
  std::uint16_t crc = mode == crcCCITT ? 0xFFFF : 0;
  for (std::size_t i = 0; i < Count(buffer, numBytes); ++i)
    crc = CalcNextCRC16(buffer[i], crc);
  return crc;
}

std::uint32_t CalcNextCRC32(std::uint8_t b, std::uint32_t crc)
{
  return kCRC32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

std::uint32_t CRC32ofBuffer(std::span<const std::uint8_t> buffer, int numBytes)
{
  // Starts from all ones and returns the complement; direct callers of CalcNextCRC32 must do the
  // same to get matching values.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < Count(buffer, numBytes); ++i)
    crc = CalcNextCRC32(buffer[i], crc);
  return ~crc;
}

std::uint32_t CalcCRC32ofFile(const std::string& fileName)
{
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint8_t block[4096];
    for (std::int64_t n; (n = file.Read(block, sizeof block)) > 0;)
      for (std::int64_t i = 0; i < n; ++i)
        crc = CalcNextCRC32(block[i], crc);
    return ~crc;
  } catch (const Exception&) {
    return 0;
  }
}

// ---- ASCII85 -----------------------------------------------------------------

namespace {

void WriteText(TStream& stream, std::string_view text)
{
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// count bytes of value (big-endian) as count + 1 digits.
void WriteASCII85Group(TStream& out, std::uint32_t value, int count)
{
  // Only a full group of four zero bytes is shortened to "z".
  if (count == 4 && value == 0) {
    WriteText(out, "z");
    return;
  }
  char digits[5];
  // The least significant digit is written last; one byte 0x41 (65) gives '!' followed by the
  // character 65 above '!'.
  for (int i = count; i >= 0; --i) {
    digits[i] = static_cast<char>('!' + value % 85);
    value /= 85;
  }
  WriteText(out, std::string_view(digits, static_cast<std::size_t>(count) + 1));
}

// The last digits - 1 bytes of the group's value, most significant first.
void WriteDecodedGroup(TStream& out, std::uint64_t value, int digits)
{
  // Reverses WriteASCII85Group: two digits decode to one byte and five to four; fewer than two
  // write nothing.
  std::uint8_t bytes[4];
  const int count = digits - 1;
  for (int i = count - 1; i >= 0; --i) {
    bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
  if (count > 0)
    out.WriteBuffer(bytes, count);
}

}  // namespace

void EncodeASCII85(TStream& inStream, TStream& outStream)
{
  std::uint8_t group[4];
  while (true) {
    const auto count = static_cast<int>(inStream.Read(group, 4));
    if (count > 0) {
      std::uint32_t value = 0;
      for (int i = 0; i < count; ++i)
        value = (value << 8) | group[i];
      WriteASCII85Group(outStream, value, count);
    }
    // A short read marks the end; the last group holds only the bytes read, without padding.
    if (count < 4)
      break;
  }
  WriteText(outStream, "~>");
}

// Returns 0 on success, -1 for a character outside '!'..'u' and -2 for 'z' inside a group. Line
// breaks are skipped and '~' ends the data. Output written before an error stays written.
int DecodeASCII85(TStream& inStream, TStream& outStream)
{
  std::uint64_t value = 0;
  int digits = 0;
  std::uint8_t c = 0;
  while (inStream.Read(&c, 1) == 1) {
    if (c == '\r' || c == '\n')
      continue;
    if (c == '~')
      break;
    if (c == 'z') {
      if (digits > 0)
        return -2;
      WriteDecodedGroup(outStream, 0, 5);
      continue;
    }
    if (c < '!' || c > 'u')
      return -1;
    value = value * 85 + static_cast<std::uint64_t>(c - '!');
    if (++digits == 5) {
      WriteDecodedGroup(outStream, value, 5);
      value = 0;
      digits = 0;
    }
  }
  // Flushes the partial group left at the end.
  WriteDecodedGroup(outStream, value, digits);
  return 0;
}

// ---- SHA-1 -------------------------------------------------------------------

namespace {

class SHA1Context {
public:
  // Bytes are copied into block_ one at a time and compressed as soon as 64 are held; the bit
  // count wraps modulo 2^64.
  void Update(const std::uint8_t* data, std::size_t size)
  {
    for (std::size_t i = 0; i < size; ++i) {
      block_[fill_++] = data[i];
      if (fill_ == 64)
        Compress();
    }
    bitLength_ += static_cast<std::uint64_t>(size) * 8;
  }

  TSHA1Digest Finish()
  {
    const std::uint64_t bits = bitLength_;
    block_[fill_++] = 0x80;
    // After the 0x80 marker the 8-byte length must fit at offset 56. A 56-byte message reaches
    // fill 57 and needs an extra zero block, while 55 bytes fit in one.
    if (fill_ > 56) {
      std::fill(block_.begin() + fill_, block_.end(), 0);
      Compress();
    }
    std::fill(block_.begin() + fill_, block_.begin() + 56, 0);
    for (int i = 0; i < 8; ++i)
      block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Compress();
    TSHA1Digest digest{};
    for (int i = 0; i < 20; ++i)
      digest[i] = static_cast<std::uint8_t>(h_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
  }

private:
  static std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  // Expands 16 big-endian words to 80, runs the rounds, adds the result into h_ and resets fill_
  // for the next bytes.
  void Compress()
  {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t{block_[4 * i]} << 24) | (std::uint32_t{block_[4 * i + 1]} << 16) |
             (std::uint32_t{block_[4 * i + 2]} << 8) | block_[4 * i + 3];
    for (int i = 16; i < 80; ++i)
      w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = t;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    fill_ = 0;
  }

  std::uint32_t h_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint64_t bitLength_ = 0;
  std::array<std::uint8_t, 64> block_{};
  std::size_t fill_ = 0;
};

}  // namespace

TSHA1Digest SHA1FromString(std::string_view s)
{
  SHA1Context context;
  context.Update(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return context.Finish();
}

TSHA1Digest SHA1FromStream(TStream& stream)
{
  SHA1Context context;
  std::uint8_t block[1024];
  for (std::int64_t n; (n = stream.Read(block, sizeof block)) > 0;)
    context.Update(block, static_cast<std::size_t>(n));
  return context.Finish();
}

// No exception is caught here, unlike in CalcCRC32ofFile.
TSHA1Digest SHA1FromFile(const std::string& fileName)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  return SHA1FromStream(file);
}

// Two hex digits per byte, 40 characters in all.
std::string SHA1DigestToHex(const TSHA1Digest& digest)
{
  std::string hex;
  for (const std::uint8_t b : digest)
    hex += IntToHex(b, 2);
  return hex;
}

}  // namespace vrk
