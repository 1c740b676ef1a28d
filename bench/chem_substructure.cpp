// Searching substructures in 10^4 distinct molecules of up to 150 atoms,
// beside the peer toolkit's substructure match on the same molecules. Both
// read the same SD file once, without the peer's sanitising, so that both
// compare elements and the file's bond types; only the searches are timed.

#include "bench_util.h"
#include "chem_molecules.h"
#include <benchmark/benchmark.h>

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/textfile.h"

namespace {

// Queries of several selectivities: propan-1-ol's skeleton C-C-C-O, an
// amide O=C-N, a chlorine on a carbon, and a Kekule benzene ring.
const char* const kQueries[] = {
    "query\n\n\n  4  3  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    3.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n  2  3  1  0\n  3  4  1  0\nM  END\n",
    "query\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  2  3  1  0\nM  END\n",
    "query\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\nM  END\n",
    "query\n\n\n  6  6  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    3.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    4.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    5.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  2  3  1  0\n  3  4  2  0\n  4  5  1  0\n  5  6  2  0\n  6  1  1  0\nM  END\n",
};

// The searched molecules and queries, kept apart per side. ours and peer come from one file, but
// each side skips only the records it failed to read, so their lengths can differ. queries and
// peerQueries hold the same four queries in the same order.
struct TData {
  std::vector<std::unique_ptr<vrk::TCTab>> ours;
  std::vector<std::unique_ptr<RDKit::ROMol>> peer;
  std::vector<std::unique_ptr<vrk::TCTab>> queries;
  std::vector<std::unique_ptr<RDKit::ROMol>> peerQueries;
};

// Both sides read the whole SD file, and then each query text is parsed for both sides.
void Load(TData& d)
{
  const std::string& file = chembench::SDFile();
  {
    vrk::TextFile f(file);
    f.Reset();
    vrk::TPropRec props;
    // A table moves into d.ours only after a successful read. After a refused record the same
    // table is reused, so refused records leave no entry.
    auto t = std::make_unique<vrk::TCTab>(nullptr);
    for (vrk::TCTab::TSDResult r; (r = t->ReadFromMDLSDFile(f, props)) != vrk::TCTab::TSDResult::End;)
      if (r == vrk::TCTab::TSDResult::Read) {
        d.ours.push_back(std::move(t));
        t = std::make_unique<vrk::TCTab>(nullptr);
      }
  }
  RDKit::SDMolSupplier supplier(file, /*sanitize=*/false, /*removeHs=*/false);
  while (!supplier.atEnd()) {
    std::unique_ptr<RDKit::ROMol> mol(supplier.next());
    if (!mol)
      continue;
    // With sanitising off, the atoms' computed properties are not set. Filling them non-strictly
    // lets the matcher use them without failing on unusual valences.
    mol->updatePropertyCache(false);
    d.peer.push_back(std::move(mol));
  }
  // The file is removed once both sides hold their molecules in memory; the timed searches touch
  // no file.
  chembench::RemoveSDFile();
  for (const char* text : kQueries) {
    vrk::TMemoryStream stream;
    // The byte count is taken from the query text itself. Rewinding to 0 makes the parse start at
    // the block's first line.
    stream.WriteBuffer(text, static_cast<std::int64_t>(std::string(text).size()));
    stream.SetPosition(0);
    d.queries.push_back(std::make_unique<vrk::TCTab>(nullptr));
    d.queries.back()->ReadFromMDLMolStream(stream);
    // Uses the same flags as the supplier (no sanitising, hydrogens kept), so queries and
    // molecules are prepared alike.
    d.peerQueries.emplace_back(RDKit::MolBlockToMol(text, false, false));
    d.peerQueries.back()->updatePropertyCache(false);
  }
}

const TData& Data()
{
  static TData data;
  // A function-local static runs Load once, on the first call. The comma expression lets the void
  // call initialise a const flag.
  static const bool loaded = (Load(data), true);
  (void)loaded;
  return data;
}

int Ours()
{
  const TData& d = Data();
  // One map buffer is reused across all searches, so no allocation is needed for each pair.
  std::vector<std::uint8_t> map;
  int hits = 0;
  // Every query is tried against every molecule, and hits sums the results over all query–molecule
  // pairs.
  for (const auto& q : d.queries)
    for (const auto& t : d.ours)
      hits += t->SearchSubStruc(*q, map, true);
  return hits;
}

int Peer()
{
  const TData& d = Data();
  RDKit::MatchVectType match;
  int hits = 0;
  // SubstructMatch returns whether a match exists. hits therefore counts matching pairs: at most 4
  // times the number of molecules.
  for (const auto& q : d.peerQueries)
    for (const auto& m : d.peer)
      hits += RDKit::SubstructMatch(*m, *q, match);
  return hits;
}

void BM_SearchSubstructure(benchmark::State& state)
{
  int hits = 0;
  // Only the last pass's count is kept for the counter.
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
  // Both medians come from alternating rounds. A ratio below 1 means ours was faster: for example,
  // 12.0 ms against 15.0 ms prints 0.800.
  const auto [oursMs, peerMs] = chembench::MedianInterleavedMs([&] { ours = Ours(); }, [&] { peer = Peer(); });
  std::printf("%zu substructures in %zu molecules of up to %u atoms: %.2f ms (%d hits); peer toolkit: %.2f ms "
              "(%zu molecules, %d hits); median of 7 interleaved rounds, ours / peer = %.3f\n",
              Data().queries.size(), Data().ours.size(), chembench::kMaxMoleculeAtoms, oursMs, ours, peerMs,
              Data().peer.size(), peer, oursMs / peerMs);
}

}  // namespace

BENCHMARK(BM_SearchSubstructure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSubstructMatch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  // Calling Data first makes the file and both parses happen here, outside every benchmark and
  // outside PrintRatio's timing.
  Data();  // molecules made and read before any timing
  return RunBenchmarksOffscreen(argc, argv, PrintRatio);
}
