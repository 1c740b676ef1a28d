#pragma once

// Helpers shared by the fuzz targets. Each target is one <name>_fuzz.cpp that
// defines LLVMFuzzerTestOneInput; it builds with libFuzzer (tools/fuzz.sh) or
// with replay_main.cpp, which feeds it the committed corpus as a CTest test.

#include "platform/classes.h"
#include "platform/platforminit.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vrk::fuzz {

// An offscreen application, created once: canvases and fonts need one.
inline void EnsurePlatform()
{
  static const bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // The application object ends with the thread that made it, before any
    // static; an atexit ShutdownPlatform would run after that and free it twice.
    InitPlatform(argc, argv);
    return true;
  }();
  (void)started;
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size)
{
  return {reinterpret_cast<const char*>(data), size};
}

// Readers that take a file name read the input from a file of this process,
// rewritten for every input; ext keeps readers that look at it content.
inline std::string ScratchFile(const std::uint8_t* data, std::size_t size, const std::string& ext = ".dat")
{
  const char* dir = std::getenv("TMPDIR");
  const std::string name = std::string(dir && *dir ? dir : "/tmp") + "/vrkfuzz-" +
                           std::to_string(::getpid()) + ext;
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr)
    std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size)
    std::abort();
  std::fclose(f);
  return name;
}

inline void MemoryStreamOf(TMemoryStream& stream, const std::uint8_t* data, std::size_t size)
{
  stream.Clear();
  if (size > 0)
    stream.Write(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
}

// A round trip that does not give back what was written is a finding.
inline void Require(bool condition)
{
  if (!condition)
    std::abort();
}

inline std::vector<std::uint8_t> FileBytes(const std::string& name)
{
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seeds: a target may define VrkFuzzWriteSeeds(dir), which writes inputs made
// by the suite's own writers; the replay program calls it for --write-seeds.
inline void WriteSeed(const std::string& dir, const std::string& name, std::string_view bytes)
{
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteSeed(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
  WriteSeed(dir, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A scratch file name for writers that take one; read it back with FileBytes.
inline std::string ScratchName(const std::string& ext)
{
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/vrkfuzz-seed-" + std::to_string(::getpid()) + ext;
}

}  // namespace vrk::fuzz

void VrkFuzzWriteSeeds(const std::string& dir);
