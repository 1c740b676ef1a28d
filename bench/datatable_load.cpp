// Loading ASC data files of 10 columns into a data table: time per byte
// should stay flat from ten thousand to a million rows. With the variable
// VRK_DATATABLE_ASC naming a file, that file is loaded too, so that
// datatable_load.py can time the same numbers against a peer CSV reader.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "numerics/datatable.h"
#include "platform/sysutils.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 10;

// Uniform numbers in (-1000, 1000) with six decimals, tab-separated, CR LF.
std::string WriteAsc(int rows)
{
  const std::string name =
      (fs::temp_directory_path() / ("vrk_datatable_load_" + std::to_string(rows) + ".asc")).string();
  std::FILE* f = std::fopen(name.c_str(), "wb");
  std::fprintf(f, "benchmark table\r\n%d\t;nr. of columns\r\n%d\t;nr. of rows\r\n", kColumns, rows);
  std::fprintf(f, "FALSE TRUE FALSE\t;row attributes, column names, row names\r\n");
  for (int c = 1; c <= kColumns; ++c)
    std::fprintf(f, c < kColumns ? "c%d\t" : "c%d\r\n", c);
  vrk::SetRandSeed(12345);
  for (int r = 0; r < rows; ++r)
    for (int c = 1; c <= kColumns; ++c)
      std::fprintf(f, c < kColumns ? "%.6f\t" : "%.6f\r\n", (vrk::Random() - 0.5) * 2000);
  std::fclose(f);
  return name;
}

// Files are written once per run and removed when the program ends.
class Fixtures {
public:
  const std::string& Get(int rows)
  {
    auto it = files_.find(rows);
    if (it == files_.end())
      it = files_.emplace(rows, WriteAsc(rows)).first;
    return it->second;
  }
  ~Fixtures()
  {
    for (const auto& [rows, name] : files_)
      fs::remove(name);
  }

private:
  std::map<int, std::string> files_;
};

Fixtures fixtures;

void Load(benchmark::State& state, const std::string& fileName)
{
  vrk::TDataTable table(nullptr);
  int changes = 0;
  table.OnChange = [&](vrk::TObject*) { ++changes; };
  for (auto _ : state) {
    if (table.LoadFromASCFile(fileName) != 0)
      state.SkipWithError("the file did not load");
    benchmark::DoNotOptimize(table.GetElem(kColumns, table.NrOfRows()));
  }
  const auto bytes = static_cast<std::int64_t>(fs::file_size(fileName));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * std::int64_t{table.NrOfRows()} * table.NrOfColumns());
  state.counters["changes_per_load"] =
      static_cast<double>(changes) / static_cast<double>(state.iterations());
}

void BM_LoadAsc(benchmark::State& state)
{
  Load(state, fixtures.Get(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LoadAsc)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  if (const char* name = std::getenv("VRK_DATATABLE_ASC"); name && *name)
    benchmark::RegisterBenchmark("BM_LoadGivenFile",
                                 [file = std::string(name)](benchmark::State& state) {
                                   Load(state, file);
                                 })
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
