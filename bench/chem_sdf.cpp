// Reading an SD file of 10^4 records and finding the smallest set of smallest
// rings of each, beside the peer toolkit reading the same file (without its
// chemistry sanitising) and symmetrising its smallest set of smallest rings.

#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/ROMol.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "chem/cstruct.h"
#include "platform/textfile.h"

namespace {

constexpr int kRecords = 10000;

// The toolkit-written records of the test fixtures, repeated to 10^4.
const std::string& SDFile()
{
  static const std::string path = [] {
    std::ifstream in(std::string(VRK_CHEM_FIXTURES) + "/structures.sdf");
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str(), out;
    std::vector<std::string> records;
    for (std::size_t start = 0, end; (end = all.find("$$$$\n", start)) != std::string::npos; start = end + 5)
      records.push_back(all.substr(start, end + 5 - start));
    for (int i = 0; i < kRecords; ++i)
      out += records[i % records.size()];
    const std::string file =
        (std::filesystem::temp_directory_path() / ("vrk_bench_" + std::to_string(getpid()) + ".sdf")).string();
    std::ofstream(file, std::ios::binary) << out;
    return file;
  }();
  return path;
}

// Records read and rings found.
std::pair<int, int> Ours()
{
  vrk::TextFile f(SDFile());
  f.Reset();
  vrk::TCTab table(nullptr);
  vrk::TPropRec props;
  vrk::RingListType rings;
  int records = 0, found = 0;
  while (table.ReadFromMDLSDFile(f, props)) {
    ++records;
    found += table.FindSSSR(rings);
  }
  return {records, found};
}

std::pair<int, int> Peer()
{
  RDKit::SDMolSupplier supplier(SDFile(), /*sanitize=*/false, /*removeHs=*/false);
  int records = 0, found = 0;
  while (!supplier.atEnd()) {
    std::unique_ptr<RDKit::ROMol> mol(supplier.next());
    if (!mol)
      continue;
    ++records;
    RDKit::VECT_INT_VECT rings;
    found += RDKit::MolOps::symmetrizeSSSR(*mol, rings);
  }
  return {records, found};
}

void BM_ReadSDAndRings(benchmark::State& state)
{
  std::pair<int, int> r;
  for (auto _ : state)
    r = Ours();
  state.counters["records"] = r.first;
  state.counters["rings"] = r.second;
}

void BM_PeerReadSDAndRings(benchmark::State& state)
{
  std::pair<int, int> r;
  for (auto _ : state)
    r = Peer();
  state.counters["records"] = r.first;
  state.counters["rings"] = r.second;
}

void PrintRatio()
{
  std::pair<int, int> ours, peer;
  const double oursMs = BestMs([&] { ours = Ours(); });
  const double peerMs = BestMs([&] { peer = Peer(); });
  std::printf("Read %d SD records and their rings: %.1f ms (%d rings); peer toolkit: %.1f ms (%d records, %d rings); "
              "ours / peer = %.2f\n",
              ours.first, oursMs, ours.second, peerMs, peer.first, peer.second, oursMs / peerMs);
}

}  // namespace

BENCHMARK(BM_ReadSDAndRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerReadSDAndRings)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, [] {
    PrintRatio();
    std::filesystem::remove(SDFile());
  });
}
