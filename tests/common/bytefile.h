#pragma once

// Whole binary files as bytes and the little-endian fields in them, for
// tests that check or damage what a writer put on disk.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vrk::testsupport {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& name)
{
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& name, const Bytes& bytes)
{
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::int32_t I32At(const Bytes& b, std::size_t pos)
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(b[pos + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

inline float F32At(const Bytes& b, std::size_t pos)
{
  return std::bit_cast<float>(I32At(b, pos));
}

inline double F64At(const Bytes& b, std::size_t pos)
{
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v |= static_cast<std::uint64_t>(b[pos + i]) << (8 * i);
  return std::bit_cast<double>(v);
}

}  // namespace vrk::testsupport
