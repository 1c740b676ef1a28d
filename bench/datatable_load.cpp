// Loading ASC data files of 10 columns into a data table: time per byte
// should stay flat from ten thousand to a million rows. Beside it the peer,
// pandas.read_csv, reads the same file in a Python process of its own
// (datatable_load.py); only its read is timed, so the figure compares real
// (wall) times of the two single-threaded readers.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_util.h"
#include "numerics/datatable.h"
#include "platform/sysutils.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 10;

// Uniform numbers in (-1000, 1000) with six decimals, tab-separated, CR LF.
void WriteAsc(int rows, const std::string& name)
{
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
}

// Files are written once per process (or per run of the rounds: InputFile)
// and removed when the program ends.
class Fixtures {
public:
  const std::string& Get(int rows)
  {
    auto it = files_.find(rows);
    if (it == files_.end())
      it = files_.emplace(rows, InputFile("vrk_datatable_load_" + std::to_string(rows) + ".asc",
                                          [rows](const std::string& name) { WriteAsc(rows, name); }))
               .first;
    return it->second;
  }
  ~Fixtures()
  {
    for (const auto& [rows, name] : files_)
      RemoveInput(name);
  }

private:
  std::map<int, std::string> files_;
};

Fixtures fixtures;

void BM_LoadAsc(benchmark::State& state)
{
  const std::string& fileName = fixtures.Get(static_cast<int>(state.range(0)));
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

// The Python peer, asked one file at a time over a pair of pipes.
class PandasPeer {
public:
  PandasPeer()
  {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    const std::string script = VRK_BENCH_SOURCE_DIR "/datatable_load.py";
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()), nullptr};
    const bool started = posix_spawn(&child_, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (!started) {
      close(toChild[1]);
      close(fromChild[0]);
      child_ = 0;
      return;
    }
    requests_ = fdopen(toChild[1], "w");
    answers_ = fdopen(fromChild[0], "r");
  }
  ~PandasPeer()
  {
    if (requests_)
      std::fclose(requests_);  // end of input ends the peer
    if (answers_)
      std::fclose(answers_);
    if (child_ > 0)
      waitpid(child_, nullptr, 0);
  }

  // The seconds read_csv took, or a negative number when the peer did not answer as expected.
  double Read(const std::string& fileName, long rows)
  {
    if (!requests_ || !answers_)
      return -1;
    std::fprintf(requests_, "%s\n", fileName.c_str());
    std::fflush(requests_);
    double seconds = -1;
    long gotRows = 0, gotColumns = 0;
    if (std::fscanf(answers_, "%lf %ld %ld", &seconds, &gotRows, &gotColumns) != 3 || gotRows != rows ||
        gotColumns != kColumns)
      return -1;
    return seconds;
  }

private:
  pid_t child_ = 0;
  std::FILE* requests_ = nullptr;
  std::FILE* answers_ = nullptr;
};

void BM_PeerReadCsv(benchmark::State& state)
{
  const auto rows = static_cast<int>(state.range(0));
  const std::string& fileName = fixtures.Get(rows);
  static PandasPeer peer;  // one Python for every batch the library tries: pandas loads in seconds
  if (peer.Read(fileName, rows) < 0) {  // also pays pandas' first-use costs outside the timing
    state.SkipWithError("the pandas peer (/usr/bin/python3 with pandas) did not read the file");
    return;
  }
  for (auto _ : state) {
    const double seconds = peer.Read(fileName, rows);
    if (seconds < 0) {
      state.SkipWithError("the pandas peer stopped answering");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(fileName)));
}

}  // namespace

BENCHMARK(BM_LoadAsc)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerReadCsv)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
