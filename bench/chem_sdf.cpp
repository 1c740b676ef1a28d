// Reading an SD file of 10^4 distinct molecules of up to 150 atoms and
// finding the smallest set of smallest rings of each, beside the peer
// toolkit reading the same file (without its chemistry sanitising) and
// symmetrising its smallest set of smallest rings.

#include "bench_util.h"
#include "chem_molecules.h"
#include "chem_sd_rings.h"
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using chembench::TCounts;

TCounts Ours() { return chembench::OursReadSDAndRings(chembench::SDFile()); }
TCounts Peer() { return chembench::PeerReadSDAndRings(chembench::SDFile()); }

void BM_ReadSDAndRings(benchmark::State& state)
{
  TCounts c;
  for (auto _ : state)
    c = Ours();
  state.counters["records"] = c.records;
  state.counters["rings"] = c.rings;
}

void BM_PeerReadSDAndRings(benchmark::State& state)
{
  TCounts c;
  for (auto _ : state)
    c = Peer();
  state.counters["records"] = c.records;
  state.counters["rings"] = c.rings;
}

void PrintRatio()
{
  TCounts ours, peer;
  const auto [oursMs, peerMs] = chembench::MedianInterleavedMs([&] { ours = Ours(); }, [&] { peer = Peer(); });
  std::printf("Read %d SD records (%d refused) of up to %u atoms and their rings: %.1f ms (%d rings); peer toolkit: "
              "%.1f ms (%d records, %d rings); median of 7 interleaved rounds, ours / peer = %.2f\n",
              ours.records, ours.refused, chembench::kMaxMoleculeAtoms, oursMs, ours.rings, peerMs, peer.records,
              peer.rings, oursMs / peerMs);
}

}  // namespace

BENCHMARK(BM_ReadSDAndRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerReadSDAndRings)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  chembench::SDFile();  // made before any timing
  const int status = RunBenchmarksOffscreen(argc, argv, PrintRatio);
  chembench::RemoveSDFile();
  return status;
}
