// Parsing and weighing molecular formulas, beside the same work done with the
// peer toolkit's element table; and the formula search by exact mass.

#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <GraphMol/PeriodicTable.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chem/cform.h"

namespace {

constexpr int kFormulas = 1000000;
// Each side's time is its fastest pass over the formulas within this stretch
// of thread CPU time (bench_util.h): short processes, so that the two of a
// pair (bench/chem_formula.targets) meet the same spells of a core's speed.
constexpr double kStretchSeconds = 0.4;
constexpr int kMinPasses = 5;

// 10^6 formulas of organic molecules drawn at random in the control's
// syntax (every count written, so that two-letter runs stay element symbols),
// some with isotope masses: no short list cycled, whose branches and texts
// the processor would learn. Written to a file once per run of the rounds
// (bench/rounds.py), so that each process starts timing within moments of
// the one before it, and read by every process alike.
void WriteFormulas(const std::string& file)
{
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < kFormulas; ++i) {
    std::string f = (i % 10 == 0 ? "13C" : "C") + std::to_string(pick(1, 40)) + "H" + std::to_string(pick(1, 80));
    if (pick(0, 1))
      f += "N" + std::to_string(pick(1, 6));
    f += "O" + std::to_string(pick(1, 12));
    if (pick(0, 3) == 0)
      f += "Cl" + std::to_string(pick(1, 3));
    if (pick(0, 4) == 0)
      f += "S" + std::to_string(pick(1, 2));
    out << f << '\n';
  }
}

const std::string& FormulaFile()
{
  static const std::string path = InputFile("vrk_bench_formulas.txt", WriteFormulas);
  return path;
}

std::vector<std::string> MakeFormulas()
{
  std::vector<std::string> formulas;
  formulas.reserve(kFormulas);
  std::ifstream in(FormulaFile(), std::ios::binary);
  for (std::string line; std::getline(in, line);)
    formulas.push_back(line);
  if (formulas.size() != kFormulas)
    std::abort();
  return formulas;
}

struct TWeights {
  double chemical = 0;
  double exact = 0;
  int nominal = 0;
};

TWeights OursOnce(vrk::TMolForm& form, const std::string& text)
{
  form.ScanMolFormula(text);
  return {form.ChemMolWgt(), form.ExactMolWgt(), form.NominalMolWgt()};
}

// The same three weights from the peer's element table; the peer has no
// formula reader, so the symbols and counts are split here as the control does.
TWeights PeerOnce(const RDKit::PeriodicTable& table, const std::string& text)
{
  TWeights w;
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::string symbol;
  while (i < n) {
    int mass = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      mass = mass * 10 + (text[i++] - '0');
    symbol.clear();
    while (i < n && std::isalpha(static_cast<unsigned char>(text[i])))
      symbol += text[i++];
    int count = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
      count = count * 10 + (text[i++] - '0');
    if (count == 0)
      count = 1;
    const int z = table.getAtomicNumber(symbol);
    w.chemical += table.getAtomicWeight(z) * count;
    w.exact += table.getMostCommonIsotopeMass(z) * count;
    w.nominal += (mass ? mass : table.getMostCommonIsotope(z)) * count;
  }
  return w;
}

void BM_ParseAndWeigh(benchmark::State& state)
{
  const auto formulas = MakeFormulas();
  vrk::TMolForm form(nullptr);
  form.SetVisible(false);
  TimeFastestPass(state, kStretchSeconds, kMinPasses, [&] {
    for (int i = 0; i < kFormulas; ++i)
      benchmark::DoNotOptimize(OursOnce(form, formulas[i]));
  });
  state.SetItemsProcessed(state.iterations() * kFormulas);
}

void BM_PeerParseAndWeigh(benchmark::State& state)
{
  const auto formulas = MakeFormulas();
  const RDKit::PeriodicTable& table = *RDKit::PeriodicTable::getTable();
  TimeFastestPass(state, kStretchSeconds, kMinPasses, [&] {
    for (int i = 0; i < kFormulas; ++i)
      benchmark::DoNotOptimize(PeerOnce(table, formulas[i]));
  });
  state.SetItemsProcessed(state.iterations() * kFormulas);
}

vrk::TFormulaRec GlucoseRange(vrk::TFormulaRec& lo)
{
  vrk::TFormulaRec hi;
  const int z[] = {6, 1, 7, 8}, mass[] = {12, 1, 14, 16}, max[] = {30, 60, 10, 15};
  lo = hi = vrk::TFormulaRec{};
  for (int i = 0; i < 4; ++i) {
    hi.NumAtoms = lo.NumAtoms = i + 1;
    hi.AtNum[i + 1] = static_cast<std::uint8_t>(z[i]);
    hi.AtWgt[i + 1] = static_cast<std::uint16_t>(mass[i]);
    hi.AtCnt[i + 1] = static_cast<std::uint8_t>(max[i]);
  }
  return hi;
}

// Every formula of 180.0634 +- 0.001 over C 0..30, H 0..60, N 0..10, O 0..15.
void BM_SearchExactMass(benchmark::State& state)
{
  vrk::TMolForm form(nullptr);
  form.SetVisible(false);
  vrk::TFormulaRec lo;
  const vrk::TFormulaRec hi = GlucoseRange(lo);
  int hits = 0;
  for (auto _ : state) {
    form.InitFindFormula(180.0634, 0.001, lo, hi);
    hits = 0;
    while (form.FindFormulaExactMass(false))
      ++hits;
  }
  state.counters["hits"] = hits;
  state.counters["combinations"] = 31.0 * 61 * 11 * 16;
}

void PrintRatio()
{
  const auto formulas = MakeFormulas();
  vrk::TMolForm form(nullptr);
  form.SetVisible(false);
  const RDKit::PeriodicTable& table = *RDKit::PeriodicTable::getTable();
  double sink = 0;
  const double ours = BestMs([&] {
    for (int i = 0; i < kFormulas; ++i)
      sink += OursOnce(form, formulas[i]).exact;
  });
  const double peer = BestMs([&] {
    for (int i = 0; i < kFormulas; ++i)
      sink += PeerOnce(table, formulas[i]).exact;
  });
  std::printf("Parse and weigh %d formulas: %.1f ms; peer element table: %.1f ms; ours / peer = %.2f (%g)\n",
              kFormulas, ours, peer, ours / peer, sink > 0 ? 1.0 : 0.0);
}

}  // namespace

BENCHMARK(BM_ParseAndWeigh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PeerParseAndWeigh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SearchExactMass)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  FormulaFile();  // made before any timing
  const int status = RunBenchmarksOffscreen(argc, argv, PrintRatio);
  RemoveInput(FormulaFile());
  return status;
}
