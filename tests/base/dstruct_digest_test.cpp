/*
 * Checks the CRC, ASCII85 and SHA-1 routines of base/dstruct against fixed expected results. Small
 * helpers turn a std::string into a byte span, build per-process temp file names, and run the
 * stream-based ASCII85 coder on in-memory streams. The CRC tests compare the buffer functions,
 * their byte-at-a-time steps and the file variant. The ASCII85 tests drive encoding, decoding with
 * its result codes, and round trips from tables of cases. The SHA-1 tests compare digests taken
 * from a string, a stream and a file.
 */
#include "base/dstruct.h"

#include "platform/classes.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <unistd.h>

namespace vrk {
namespace {

std::span<const std::uint8_t> DigestBytes(const std::string& s)
{
  // Views the string's own bytes, so the span is only valid while s lives.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string DigestTempName(const char* stem)
{
  // The process id in the name keeps runs of the test binary that share a temp directory from
  // writing to the same file.
  return std::string(testing::TempDir()) + stem + std::to_string(::getpid());
}

std::string Encode85(const std::string& data)
{
  TStringStream in(data), out;
  EncodeASCII85(in, out);
  return out.DataString();
}

// Hands back whatever bytes were written even when the result code is negative, so the Decode
// cases can check partial output after an error.
int Decode85(const std::string& text, std::string& data)
{
  TStringStream in(text), out;
  const int result = DecodeASCII85(in, out);
  data = out.DataString();
  return result;
}

TEST(Checksums, CRCCheckValues)
{
  const std::string check = "123456789";
  // With a count of 9 the whole string is covered, and the two CRC16 variants chosen by the last
  // argument give different values for the same bytes.
  EXPECT_EQ(CRC16ofBuffer(DigestBytes(check), 9, crcZModem), 0x31C3);
  EXPECT_EQ(CRC16ofBuffer(DigestBytes(check), 9, crcCCITT), 0x29B1);
  EXPECT_EQ(CRC32ofBuffer(DigestBytes(check), 9), 0xCBF43926u);
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(CRC32ofBuffer(DigestBytes(fox), static_cast<int>(fox.size())), 0x414FA339u);
  // With no bytes, CRC32 gives 0 and the CCITT variant gives 0xFFFF, so CCITT starts from all ones
  // while ZModem starts from 0, as the step test shows.
  EXPECT_EQ(CRC32ofBuffer(DigestBytes(check), 0), 0u);
  EXPECT_EQ(CRC16ofBuffer(DigestBytes(check), 0, crcCCITT), 0xFFFF);
}

TEST(Checksums, ByteCountIsLimitedToTheBuffer)
{
  const std::string check = "123456789";
  // A count past the 9-byte span is cut to the span, giving the full check value, and a negative
  // count acts like zero.
  EXPECT_EQ(CRC32ofBuffer(DigestBytes(check), 1000), 0xCBF43926u);
  EXPECT_EQ(CRC32ofBuffer(DigestBytes(check), -5), 0u);
  // A count of 4 over the longer buffer must cover only its first four bytes.
  EXPECT_EQ(CRC16ofBuffer(DigestBytes(check), 4, crcZModem), CRC16ofBuffer(DigestBytes("1234"), 4, crcZModem));
}

TEST(Checksums, SingleStepsBuildTheBufferCRC)
{
  const std::string check = "123456789";
  // The CRC32 register starts at all ones and is complemented at the end, while CRC16 starts at 0
  // and needs no final step, so the buffer functions must do the same.
  std::uint32_t crc32 = 0xFFFFFFFFu;
  std::uint16_t crc16 = 0;
  for (const char c : check) {
    crc32 = CalcNextCRC32(static_cast<std::uint8_t>(c), crc32);
    crc16 = CalcNextCRC16(static_cast<std::uint8_t>(c), crc16);
  }
  EXPECT_EQ(~crc32, 0xCBF43926u);
  EXPECT_EQ(crc16, 0x31C3);
}

TEST(Checksums, CRC32OfAFile)
{
  const std::string file = DigestTempName("crc.bin");
  std::string data;
  for (int i = 0; i < 10000; ++i)  // more than two read blocks
    data += static_cast<char>(i * 7);
  TStringStream(data).SaveToFile(file);
  EXPECT_EQ(CalcCRC32ofFile(file), CRC32ofBuffer(DigestBytes(data), static_cast<int>(data.size())));
  DeleteFile(file);
  // A missing file gives a CRC of 0 here rather than an exception, unlike SHA1FromFile below.
  EXPECT_EQ(CalcCRC32ofFile(file), 0u);
}

TEST(ASCII85, Encode)
{
  struct Case {
    const char* name;
    std::string data;
    std::string text;
  };
  // A whole group of four zero bytes becomes the single letter z, but a partial zero group is
  // written as digits; a partial group of n bytes gives n + 1 digits (1 byte gives 2, 2 bytes give
  // 3), and every text ends with ~>.
  const Case cases[] = {
      {"full groups", "Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q~>"},
      {"four zero bytes", std::string(4, '\0'), "z~>"},
      {"zeros then text", std::string(4, '\0') + "abcd", "z@:E_W~>"},
      {"single byte, unpadded", "A", "!b~>"},
      {"partial zero group", std::string(2, '\0'), "!!!~>"},
      {"nothing", "", "~>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode85(c.data), c.text);
  }
}

TEST(ASCII85, Decode)
{
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::string data;
  };
  // Line ends are skipped, a missing ~> is accepted, a lone ~ ends decoding, an out-of-range digit
  // gives -1, a trailing blank gives -1 after the complete group, and z inside a group gives -2.
  const Case cases[] = {
      {"full groups", "9jqo^BlbD-BleB1DJ+*+F(f,q~>", 0, "Man is distinguished"},
      {"z and line ends", "z\r\n@:E_\nW~>", 0, std::string(4, '\0') + "abcd"},
      {"single byte", "!b~>", 0, "A"},
      {"end of input without ~>", "F*2M7", 0, "sure"},
      {"stops at ~", "F*2M7~F*2M7", 0, "sure"},
      {"digit out of range", "F*2vM7", -1, ""},
      {"blank is no digit", "F*2M7 ", -1, "sure"},
      {"z inside a group", "F*z", -2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data;
    EXPECT_EQ(Decode85(c.text, data), c.result);
    EXPECT_EQ(data, c.data);
  }
}

TEST(ASCII85, RoundTripOfEveryLength)
{
  std::string data;
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    std::string decoded;
    ASSERT_EQ(Decode85(Encode85(data), decoded), 0);
    EXPECT_EQ(decoded, data);
    // Each pass adds one byte, so lengths 0 to 39 cover every remainder modulo 4, and every third
    // byte is 0 so groups with zeros appear too.
    data += static_cast<char>(n % 3 == 0 ? 0 : 255 - n * 5);
  }
}

TEST(SHA1, PublishedVectors)
{
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {"The quick brown fox jumps over the lazy dog", "2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  for (const Case& c : cases) {
    // Only the first 20 characters go into the trace, so the million-byte message does not flood
    // the failure output.
    SCOPED_TRACE(c.message.substr(0, 20));
    EXPECT_EQ(SHA1DigestToHex(SHA1FromString(c.message)), c.digest);
  }
}

TEST(SHA1, PaddingAtBlockBoundaries)
{
  // Messages of 55, 56 and 64 bytes put the length into the same or the next block.
  for (const std::size_t n : {55u, 56u, 63u, 64u, 65u}) {
    SCOPED_TRACE(n);
    const std::string message(n, 'x');
    // The 6-byte prefix and SetPosition(6) check that SHA1FromStream hashes from the current
    // position onward, not from the start of the stream.
    TStringStream stream("prefix" + message);
    stream.SetPosition(6);
    EXPECT_EQ(SHA1FromStream(stream), SHA1FromString(message));
  }
}

TEST(SHA1, FromFile)
{
  const std::string file = DigestTempName("sha.txt");
  std::string data;
  for (int i = 0; i < 3000; ++i)
    data += static_cast<char>('a' + i % 26);
  TStringStream(data).SaveToFile(file);
  EXPECT_EQ(SHA1FromFile(file), SHA1FromString(data));
  DeleteFile(file);
  // A missing file makes SHA1FromFile throw EStreamError.
  EXPECT_THROW(SHA1FromFile(file), EStreamError);
}

}  // namespace
}  // namespace vrk
