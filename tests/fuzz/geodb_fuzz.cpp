// The geographic database with one damaged file: the first byte picks which
// of the seven files of a small database the rest of the input replaces;
// opening it and reading every item must fail cleanly or succeed.
#include "fuzz.h"

#include "geo/geodb.h"
#include "platform/sysutils.h"

#include <array>
#include <filesystem>
#include <vector>

namespace {

// The seven suffixes in a fixed order. One index into this array names the same file in the seed
// copies, in the work folder and in the first input byte. Reordering it changes which file every
// existing corpus input damages.
constexpr std::array<const char*, 7> kExtensions = {".vrkgdd", ".vrkgds", ".vrkgi0", ".vrkgi1",
                                                    ".vrkgi2", ".vrkgi3", ".vrkgi4"};

// Joins TMPDIR (or /tmp when TMPDIR is unset or empty), a folder named after the process id, and
// the leaf, creating every missing level. The process id keeps simultaneous fuzzing processes from
// writing over each other's files.
std::string Folder(const char* leaf)
{
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vrkfuzz-geodb-" +
                           std::to_string(::getpid()) + "/" + leaf;
  std::filesystem::create_directories(path);
  return path;
}

// A town, a closed border, a river and a BLOB.
void BuildDatabase(const std::string& base)
{
  // Deletes any file left under this name, so the database is built from nothing even if a folder
  // with the same process id remains from an earlier run.
  for (const char* ext : kExtensions)
    std::filesystem::remove(base + ext);
  vrk::TGeoDB db(nullptr);
  db.SetGDBName(base);
  db.SetDescription("seed database");
  vrk::TgdbName town = "Town & <name>";
  db.AddTown(town, 45000.5, 7, vrk::TSCoords{48.2f, 16.4f}, 1.5f, 3, -9);
  vrk::TgdbName border = "Border";
  const vrk::TgdbPolygon square = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  db.AddBorder(border, square, true, 45001, 1, 0, 1, 0, 1, 0, 0, 0);
  vrk::TgdbName river = "River";
  db.AddRiver(river, {{10, 10}, {10.5f, 11}, {11, 13}}, 45002, 2, 10, 11, 10, 13, 0, 0, 0);
  vrk::TMetaInfo meta;
  meta.Kwd = "seed";
  meta.Caption = "a small blob";
  const char blob[] = "blob data";
  db.AddBLOB("blob.txt", 45003, 4, -1, 1, -2, 2, 0, 0, 0, meta, blob, static_cast<int>(sizeof blob));
  // Detaches the database from its files before SeedFiles reads their bytes back.
  db.SetGDBName("");
}

const std::array<std::vector<std::uint8_t>, 7>& SeedFiles()
{
  // The lambda runs on the first call only, so the seed database is built once per process. Every
  // later call returns the same seven byte vectors, each at the index of its suffix in
  // kExtensions.
  static const std::array<std::vector<std::uint8_t>, 7> files = [] {
    const std::string base = Folder("seed") + "/seed";
    BuildDatabase(base);
    std::array<std::vector<std::uint8_t>, 7> out;
    for (std::size_t i = 0; i < kExtensions.size(); ++i)
      out[i] = vrk::fuzz::FileBytes(base + kExtensions[i]);
    return out;
  }();
  return files;
}

// Aborts when the file cannot be opened, so a broken work folder crashes the run instead of
// passing with stale files. A size of 0 leaves an empty file, so the damaged file may be empty.
void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr)
    std::abort();
  if (size > 0)
    std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  vrk::fuzz::EnsurePlatform();
  const auto& seed = SeedFiles();
  static const std::string base = Folder("work") + "/db";
  // The damaged file's index is the first byte modulo 7; for example, 9 % 7 = 2 replaces ".vrkgi0"
  // with the remaining size - 1 bytes. The six other files are rewritten from the seeds on every
  // input, so no damage carries over from an earlier input.
  const std::size_t damaged = data[0] % kExtensions.size();
  for (std::size_t i = 0; i < kExtensions.size(); ++i)
    if (i == damaged)
      WriteFile(base + kExtensions[i], data + 1, size - 1);
    else
      WriteFile(base + kExtensions[i], seed[i].data(), seed[i].size());

  vrk::ReadSystemInformation(base);
  vrk::TGeoDB db(nullptr);
  // A vrk::Exception while opening is a clean refusal; any other exception escapes and fails the
  // run.
  try {
    db.SetGDBName(base);
  } catch (const vrk::Exception&) {
    return 0;
  }
  // Items are numbered from 1 to NumEntries. Each item's own ID, looked up again, must find an
  // entry (an index of at least 1). The polygon, meta, BLOB and name-search reads only have to
  // finish without a crash.
  for (int i = 1; i <= db.NumEntries(); ++i) {
    const vrk::TgdbData item = db.GetSumdata(i);
    vrk::fuzz::Require(db.SearchForItemID(item.ItemID) >= 1);
    vrk::TgdbPolygon polygon;
    db.RetrievePolygon(i, polygon);
    vrk::TMetaInfo meta;
    db.GetMetaInfo(i, meta);
    vrk::TMemoryStream blob;
    db.RetrieveBLOB(i, meta, blob);
    vrk::TgdbName name = item.Name;
    // Searches with the item's own name, ignoring case and as a prefix, starting from entry 1.
    db.SearchData(name, vrk::gitUndefined, 1, vrk::sdfIgnoreCase | vrk::sdfPrefix);
  }
  db.SetGDBName("");
  return 0;
}

// Each seed is the file's index as one byte, followed by that file's undamaged bytes. Replaying a
// seed therefore writes back the intact database.
void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::EnsurePlatform();
  const auto& seed = SeedFiles();
  for (std::size_t i = 0; i < kExtensions.size(); ++i) {
    std::string bytes(1, static_cast<char>(i));
    bytes.append(seed[i].begin(), seed[i].end());
    vrk::fuzz::WriteSeed(dir, std::string("seed") + kExtensions[i], bytes);
  }
}
