// Reading an SD file of 100 molecules of 500 to 1000 atoms (fused ring
// flakes, and chains of many small ring systems) and finding the smallest
// set of smallest rings of each, beside the peer toolkit reading the same
// file (without its chemistry sanitising) and symmetrising its smallest set
// of smallest rings; and the rings of a random graph of the fuzz case's size.

#include "bench_util.h"
#include "chem_molecules.h"
#include "chem_sd_rings.h"
#include <benchmark/benchmark.h>

#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/RWMol.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chem/cstruct.h"

namespace {

using chembench::TCounts;

TCounts Ours() { return chembench::OursReadSDAndRings(chembench::LargeSDFile()); }
TCounts Peer() { return chembench::PeerReadSDAndRings(chembench::LargeSDFile()); }

void BM_ReadLargeSDAndRings(benchmark::State& state)
{
  TCounts c;
  for (auto _ : state)
    c = Ours();
  state.counters["records"] = c.records;
  state.counters["rings"] = c.rings;
}

void BM_PeerReadLargeSDAndRings(benchmark::State& state)
{
  TCounts c;
  for (auto _ : state)
    c = Peer();
  state.counters["records"] = c.records;
  state.counters["rings"] = c.rings;
}

// A random graph of 313 atoms of three bonds (one of two), the size of the
// molfile found by fuzzing that took the former search minutes: many rings
// of equal length through every atom.
std::vector<std::pair<int, int>> RandomCubicGraph()
{
  constexpr int kAtoms = 313;
  std::mt19937 rng(313);
  for (;;) {
    std::vector<int> stubs;
    for (int a = 0; a < kAtoms; ++a)
      for (int k = 0; k < 3; ++k)
        stubs.push_back(a);
    stubs.pop_back();
    std::shuffle(stubs.begin(), stubs.end(), rng);
    std::vector<std::pair<int, int>> bonds;
    bool simple = true;
    for (std::size_t i = 0; i + 1 < stubs.size() && simple; i += 2) {
      const std::pair<int, int> bond = std::minmax(stubs[i], stubs[i + 1]);
      simple = bond.first != bond.second && std::find(bonds.begin(), bonds.end(), bond) == bonds.end();
      bonds.push_back(bond);
    }
    if (simple)
      return bonds;
  }
}

void BM_RingsOfTheFuzzCase(benchmark::State& state)
{
  vrk::TCTab table(nullptr);
  vrk::CTElem c;
  c.AtNum = 6;
  for (int a = 0; a < 313; ++a)
    table.AddAtom(c);
  for (const auto& [a, b] : RandomCubicGraph())
    table.MakeConnection(a + 1, b + 1, 1);
  vrk::RingListType rings;
  int n = 0;
  for (auto _ : state)
    n = table.FindSSSR(rings);
  state.counters["rings"] = n;
}

void BM_PeerRingsOfTheFuzzCase(benchmark::State& state)
{
  RDKit::RWMol mol;
  for (int a = 0; a < 313; ++a)
    mol.addAtom(new RDKit::Atom(6), false, true);
  for (const auto& [a, b] : RandomCubicGraph())
    mol.addBond(static_cast<unsigned>(a), static_cast<unsigned>(b), RDKit::Bond::SINGLE);
  int n = 0;
  for (auto _ : state) {
    RDKit::VECT_INT_VECT rings;
    n = RDKit::MolOps::symmetrizeSSSR(mol, rings);
  }
  state.counters["rings"] = n;
}

void PrintRatio()
{
  TCounts ours, peer;
  const auto [oursMs, peerMs] = chembench::MedianInterleavedMs([&] { ours = Ours(); }, [&] { peer = Peer(); });
  std::printf("Read %d SD records (%d refused) of 500 to 1000 atoms and their rings: %.1f ms (%d rings); peer "
              "toolkit: %.1f ms (%d records, %d rings); median of 7 interleaved rounds, ours / peer = %.2f\n",
              ours.records, ours.refused, oursMs, ours.rings, peerMs, peer.records, peer.rings, oursMs / peerMs);
}

}  // namespace

BENCHMARK(BM_ReadLargeSDAndRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerReadLargeSDAndRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingsOfTheFuzzCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRingsOfTheFuzzCase)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  chembench::LargeSDFile();  // made before any timing
  const int status = RunBenchmarksOffscreen(argc, argv, PrintRatio);
  chembench::RemoveLargeSDFile();
  return status;
}
