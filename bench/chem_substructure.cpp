// Searching one substructure in 10^4 structures, beside the peer toolkit's
// substructure match on the same structures. Both read the toolkit-written
// records of the chemistry test fixtures once, without the peer's sanitising,
// so that both compare elements and the files' bond types; only the
// searches are timed.

#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/textfile.h"

namespace {

constexpr int kStructures = 10000;

// Propan-1-ol's skeleton, C-C-C-O.
const char* const kQuery =
    "query\n\n\n  4  3  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    3.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n  2  3  1  0\n  3  4  1  0\nM  END\n";

struct TData {
  std::vector<std::unique_ptr<vrk::TCTab>> ours;
  std::vector<std::unique_ptr<RDKit::ROMol>> peer;
  vrk::TCTab query{nullptr};
  std::unique_ptr<RDKit::ROMol> peerQuery;
};

void Load(TData& d)
{
  std::ifstream in(std::string(VRK_CHEM_FIXTURES) + "/structures.sdf");
  std::stringstream text;
  text << in.rdbuf();
  const std::string file =
      (std::filesystem::temp_directory_path() / ("vrk_bench_sub_" + std::to_string(getpid()) + ".sdf")).string();
  std::ofstream(file, std::ios::binary) << text.str();
  {
    vrk::TextFile f(file);
    f.Reset();
    vrk::TPropRec props;
    auto t = std::make_unique<vrk::TCTab>(nullptr);
    while (t->ReadFromMDLSDFile(f, props)) {
      d.ours.push_back(std::move(t));
      t = std::make_unique<vrk::TCTab>(nullptr);
    }
  }
  RDKit::SDMolSupplier supplier(file, /*sanitize=*/false, /*removeHs=*/false);
  while (!supplier.atEnd()) {
    std::unique_ptr<RDKit::ROMol> mol(supplier.next());
    mol->updatePropertyCache(false);
    d.peer.push_back(std::move(mol));
  }
  std::filesystem::remove(file);
  vrk::TMemoryStream stream;
  stream.WriteBuffer(kQuery, static_cast<std::int64_t>(std::string(kQuery).size()));
  stream.SetPosition(0);
  d.query.ReadFromMDLMolStream(stream);
  d.peerQuery.reset(RDKit::MolBlockToMol(kQuery, false, false));
  d.peerQuery->updatePropertyCache(false);
}

const TData& Data()
{
  static TData data;
  static const bool loaded = (Load(data), true);
  (void)loaded;
  return data;
}

int Ours()
{
  const TData& d = Data();
  std::array<std::uint8_t, vrk::kMaxAtoms> map{};
  int hits = 0;
  for (int i = 0; i < kStructures; ++i)
    hits += d.ours[i % d.ours.size()]->SearchSubStruc(d.query, map, true);
  return hits;
}

int Peer()
{
  const TData& d = Data();
  RDKit::MatchVectType match;
  int hits = 0;
  for (int i = 0; i < kStructures; ++i)
    hits += RDKit::SubstructMatch(*d.peer[i % d.peer.size()], *d.peerQuery, match);
  return hits;
}

void BM_SearchSubstructure(benchmark::State& state)
{
  int hits = 0;
  for (auto _ : state)
    hits = Ours();
  state.counters["hits"] = hits;
}

void BM_PeerSubstructMatch(benchmark::State& state)
{
  int hits = 0;
  for (auto _ : state)
    hits = Peer();
  state.counters["hits"] = hits;
}

void PrintRatio()
{
  int ours = 0, peer = 0;
  const double oursMs = BestMs([&] { ours = Ours(); });
  const double peerMs = BestMs([&] { peer = Peer(); });
  std::printf("One substructure in %d structures: %.2f ms (%d hits); peer toolkit: %.2f ms (%d hits); "
              "ours / peer = %.3f\n",
              kStructures, oursMs, ours, peerMs, peer, oursMs / peerMs);
}

}  // namespace

BENCHMARK(BM_SearchSubstructure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSubstructMatch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, PrintRatio);
}
