/*
 * Exercises a self-organising map class through its public calls and through the XML text it saves
 * and loads. Helpers write text to temporary files and read saved files back. Most checks
 * therefore compare weights pulled out of saved XML by a regex over cell elements instead of
 * reading weights directly. Training is watched through the OnFeedback callback, which records
 * each reported percent and can stop the run. Some tests reseed the library's random source with
 * SetRandSeed so that weights drawn by the map can be reproduced or compared exactly.
 */
#include "numerics/kohonen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// A file name of its own per use, removed afterwards.
class TempFile {
public:
  // The name joins the process id with a counter shared by every instance, so files in one process
  // and in parallel test processes do not collide; the file itself is not created here.
  TempFile() {
    static std::atomic<int> counter{0};
    path_ = (fs::temp_directory_path() /
             ("vrk_kohonen_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".xml"))
                .string();
  }
  // The error_code overload of remove is used so that a file that was never written, for example
  // when a save threw, does not make the destructor throw.
  ~TempFile() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Binary mode keeps CR LF line ends intact for byte-exact comparisons; a file that cannot be
// opened inserts nothing and yields an empty string.
std::string ReadKohonenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the caller loads it.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The map saves only to a path, so the text takes a trip through a temporary file, which is
// removed when this function returns.
std::string Saved(const TKohonen& map, std::string_view id = "") {
  TempFile file;
  map.SaveAsXMLFile(file.Path(), id);
  return ReadKohonenFile(file.Path());
}

// The temporary file lives until the load has returned its result.
bool LoadMap(TKohonen& map, const std::string& text, std::string_view id = "") {
  TempFile file;
  WriteAll(file.Path(), text);
  return map.LoadFromXMLFile(file.Path(), id);
}

// from_chars does not skip whitespace, and saved reals carry a leading space where a minus sign
// would go, so spaces are stripped first; text that does not parse leaves 0.
double ParseReal(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The weights of a saved map in the order written: x, then y, then input.
std::vector<double> Cells(const std::string& xml) {
  // The regex is compiled once; group 1 is the text between the tags, and attributes are ignored,
  // so values come out in document order.
  static const std::regex cell(R"(<cell [^>]*>([^<]*)</cell>)");
  std::vector<double> values;
  for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end; ++it)
    values.push_back(ParseReal((*it)[1].str()));
  return values;
}

// Each element ends with a newline, so it fills exactly one line of the file, which the expected
// error lines in the malformed-file cases depend on.
std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + value + "</" + name + ">\n";
}

std::string Cell(int x, int y, int s, double w) {
  return "<cell ix=\"" + std::to_string(x) + "\" iy=\"" + std::to_string(y) + "\" is=\"" +
         std::to_string(s) + "\">" + StrReal(w, 25, -1) + "</cell>\n";
}

// The search resumes past the inserted text, so a `from` contained in `to` (\n inside \r\n) is not
// replaced again, which would never end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::string Root(const std::string& body, const std::string& id = "") {
  return "<?xml version=\"1.0\"?>\n\n<!-- TKohonen / VRK Component Suite -->\n"
         "<kohonen sig=\"DARAVoriz\" vers=\"6.0\" id=\"" +
         id + "\">\n" + body + "</kohonen>\n";
}

// One line each, in the order sizex, sizey, nrinsens.
std::string Sizes(int sizeX, int sizeY, int inputs) {
  return Element("sizex", std::to_string(sizeX)) + Element("sizey", std::to_string(sizeY)) +
         Element("nrinsens", std::to_string(inputs));
}

// Columns of the matrix are the inputs, rows the objects.
std::unique_ptr<TMatrix> Matrix(const std::vector<std::vector<double>>& rows) {
  // Resize takes the column count first and the row count second, matching SetVal(column, row);
  // both are 1-based, and rows must not be empty, since rows[0] is read.
  auto m = std::make_unique<TMatrix>(nullptr);
  m->Resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      m->SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), rows[r][c]);
  return m;
}

std::unique_ptr<TVector> Vector(const std::vector<double>& values) {
  auto v = std::make_unique<TVector>(nullptr);
  v->Resize(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) v->SetVal(static_cast<int>(i + 1), values[i]);
  return v;
}

// The default stopAt of 1000 is never reached because reports top out at 100; a stopAt of 0 stops
// after the first report. The callback is cleared before returning because it refers to the local
// vector.
std::vector<int> TrainCollectingPercent(TKohonen& map, bool fromStart, int stopAt = 1000) {
  std::vector<int> percent;
  map.OnFeedback = [&](TObject* sender, int p) {
    EXPECT_EQ(sender, &map);
    percent.push_back(p);
    if (p >= stopAt) map.StopTraining();
  };
  if (fromStart)
    map.TrainNet();
  else
    map.ContinueTraining();
  map.OnFeedback = nullptr;
  return percent;
}

// ---- Properties ------------------------------------------------------------------------------

TEST(KohonenProperties, CreateSetsTheDefaultsAndOneRandomWeight) {
  TKohonen map(nullptr);
  EXPECT_EQ(map.SizeX(), 1);
  EXPECT_EQ(map.SizeY(), 1);
  EXPECT_EQ(map.NrOfInSens(), 1);
  EXPECT_EQ(map.InitialNeighbors(), 2);
  EXPECT_EQ(map.NrOfTrnSteps(), 200);
  EXPECT_EQ(map.InitialAlpha(), 1.0);
  EXPECT_FALSE(map.Cyclic());
  EXPECT_EQ(map.Comment(), "");
  // The single weight can only be read through the saved XML; it lies in the same -0.1..0.1 range
  // that RandomizeWeights draws from.
  const auto cells = Cells(Saved(map));
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_GE(cells[0], -0.1);
  EXPECT_LT(cells[0], 0.1);
}

TEST(KohonenProperties, SizeWritersRecreateZeroWeightsOnlyForANewValidSize) {
  struct Case {
    const char* name;
    // A pointer to one of the size setters, called below as (map.*set)(value).
    void (TKohonen::*set)(int);
    int value;
    int sizeX, sizeY, inputs;
    bool weightsKept;
  };
  const Case cases[] = {
      {"SizeX 0 is ignored", &TKohonen::SetSizeX, 0, 1, 1, 1, true},
      {"SizeY below 0 is ignored", &TKohonen::SetSizeY, -2, 1, 1, 1, true},
      {"NrOfInSens 0 is ignored", &TKohonen::SetNrOfInSens, 0, 1, 1, 1, true},
      {"the current size keeps the weights", &TKohonen::SetSizeX, 1, 1, 1, 1, true},
      {"SizeX 5", &TKohonen::SetSizeX, 5, 5, 1, 1, false},
      {"SizeY 3", &TKohonen::SetSizeY, 3, 1, 3, 1, false},
      {"NrOfInSens 3", &TKohonen::SetNrOfInSens, 3, 1, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKohonen map(nullptr);
    const auto before = Cells(Saved(map));
    (map.*c.set)(c.value);
    EXPECT_EQ(map.SizeX(), c.sizeX);
    EXPECT_EQ(map.SizeY(), c.sizeY);
    EXPECT_EQ(map.NrOfInSens(), c.inputs);
    const std::string xml = Saved(map);
    const auto after = Cells(xml);
    if (c.weightsKept) {
      EXPECT_EQ(after, before);
      continue;
    }
    // A new valid size gives sizeX times sizeY times inputs zero weights, e.g. SizeX 5 on a 1 x 1
    // map of one input gives 5 zeros.
    EXPECT_EQ(after, std::vector<double>(static_cast<std::size_t>(c.sizeX * c.sizeY * c.inputs), 0.0));
    std::size_t stats = 0;
    // One meanstddev element per input shows that the statistics are recreated along with the
    // weights; the search restarts one past each match.
    for (std::size_t at = 0; (at = xml.find("<meanstddev", at)) != std::string::npos; ++at) ++stats;
    EXPECT_EQ(stats, static_cast<std::size_t>(c.inputs));
  }
}

TEST(KohonenProperties, RandomizeWeightsDrawsInXThenYThenInputOrder) {
  TKohonen map(nullptr);
  map.SetSizeX(2);
  map.SetSizeY(3);
  map.SetNrOfInSens(2);
  // Reseeding before and after draws the expected values from the same stream. (Random() - 0.5) *
  // 0.2 maps 0..1 to -0.1..0.1, and the exact comparison relies on the saved reals reading back as
  // the same doubles.
  SetRandSeed(42);
  map.RandomizeWeights();
  SetRandSeed(42);
  std::vector<double> expected;
  // 12 = 2 x 3 x 2 weights, drawn in the same x, y, input order in which they are saved.
  for (int i = 0; i < 12; ++i) expected.push_back((Random() - 0.5) * 0.2);
  EXPECT_EQ(Cells(Saved(map)), expected);
  for (double w : expected) {
    EXPECT_GE(w, -0.1);
    EXPECT_LT(w, 0.1);
  }
}

// ---- Training data ---------------------------------------------------------------------------

TEST(KohonenTrainData, LoadSetsTheInputsAndRecreatesWeightsOnlyForANewInputCount) {
  TKohonen map(nullptr);
  map.SetSizeX(2);
  map.RandomizeWeights();
  const auto random = Cells(Saved(map));

  // A null matrix changes nothing.
  map.LoadTrainData(nullptr);
  EXPECT_EQ(Cells(Saved(map)), random);

  // The same input count: a reload before continuing must keep the trained map.
  const auto oneInput = Matrix({{1}, {2}, {4}});
  map.LoadTrainData(oneInput.get());
  EXPECT_EQ(Cells(Saved(map)), random);

  const auto threeInputs = Matrix({{1, 10, 0}, {2, 10, 0}, {3, 10, 0}});
  map.LoadTrainData(threeInputs.get());
  EXPECT_EQ(map.NrOfInSens(), 3);
  // Three inputs on a 2 x 1 map give 6 fresh zero weights.
  EXPECT_EQ(Cells(Saved(map)), std::vector<double>(6, 0.0));
}

TEST(KohonenTrainData, StandardizeKeepsEachInputsMeanAndDeviation) {
  TKohonen map(nullptr);
  const auto data = Matrix({{1, 10}, {2, 10}, {3, 10}});
  map.LoadTrainData(data.get());
  // Input 1 holds 1, 2, 3: mean 2, and the squared deviations sum to 2, which divided by n - 1 = 2
  // gives the expected deviation of 1. Input 2 is constant, so its deviation is 0.
  map.StandardizeData();
  const std::string xml = Saved(map);
  EXPECT_NE(xml.find("<meanstddev ix=\"1\"> 2.0000000000000000E+0000  1.0000000000000000E+0000</meanstddev>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<meanstddev ix=\"2\"> 1.0000000000000000E+0001  0.0000000000000000E+0000</meanstddev>"),
            std::string::npos)
      << xml;
}

// ---- Training schedule -------------------------------------------------------------------------

// One training step on a single object of value 1: the winner starts at 0.9,
// every other neuron at 0. The neurons that moved show the neighbourhood,
// the winner's move (0.1 * alpha) the learning rate.
TEST(KohonenTraining, OneStepUpdatesTheNeighbourhoodOfItsScheduledRadius) {
  using Set = std::set<std::pair<int, int>>;
  // neighbours and step are loaded as maxneighb and currentstep, and alpha is the expected
  // learning factor of that step.
  struct Case {
    const char* name;
    int sizeX, sizeY;
    bool cyclic;
    int neighbours, step;
    std::pair<int, int> winner;
    double alpha;
    Set moved;
  };
  // The expected alphas fit maxalpha times (1 - step/200) squared: step 1 gives 0.995² = 0.990025,
  // step 58 gives 0.71² = 0.5041, step 59 gives 0.705² = 0.497025. Between steps 58 and 59 the
  // radius drops from 2 to 1.
  const Case cases[] = {
      {"step 1: radius 2", 7, 1, false, 2, 1, {4, 1}, 0.990025, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {"step 58: still radius 2", 7, 1, false, 2, 58, {4, 1}, 0.5041, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {"step 59: radius 1", 7, 1, false, 2, 59, {4, 1}, 0.497025, {{3, 1}, {4, 1}, {5, 1}}},
      {"step 199: last alpha", 7, 1, false, 2, 199, {4, 1}, 0.000025, {{3, 1}, {4, 1}, {5, 1}}},
      {"clipped at the edge", 7, 1, false, 2, 1, {1, 1}, 0.990025, {{1, 1}, {2, 1}, {3, 1}}},
      {"no neighbours: the winner alone", 7, 1, false, 0, 1, {4, 1}, 0.990025, {{4, 1}}},
      {"torus of 4 wraps with radius 1", 4, 1, true, 2, 1, {1, 1}, 0.990025, {{4, 1}, {1, 1}, {2, 1}}},
      {"torus in both directions", 5, 5, true, 3, 1, {1, 5}, 0.990025,
       {{5, 4}, {5, 5}, {5, 1}, {1, 4}, {1, 5}, {1, 1}, {2, 4}, {2, 5}, {2, 1}}},
      {"1 x 1 torus", 1, 1, true, 2, 1, {1, 1}, 0.990025, {{1, 1}}},
      {"1 x 1 plain", 1, 1, false, 2, 1, {1, 1}, 0.990025, {{1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKohonen map(nullptr);
    const auto data = Matrix({{1.0}});
    map.LoadTrainData(data.get());
    // The map is read from XML because that is how a current step is set here; the weights lie in
    // x-then-y order, as they are saved.
    std::string body = Sizes(c.sizeX, c.sizeY, 1) + Element("maxneighb", std::to_string(c.neighbours)) +
                       Element("maxsteps", "200") + Element("maxalpha", "1") +
                       Element("currentstep", std::to_string(c.step)) +
                       Element("cyclic", c.cyclic ? "TRUE" : "FALSE");
    for (int x = 1; x <= c.sizeX; ++x)
      for (int y = 1; y <= c.sizeY; ++y)
        body += Cell(x, y, 1, std::make_pair(x, y) == c.winner ? 0.9 : 0.0);
    ASSERT_TRUE(LoadMap(map, Root(body)));

    // Continuing resumes at the loaded step, and stopAt 0 stops after the first report, so exactly
    // one step runs.
    EXPECT_EQ(TrainCollectingPercent(map, false, 0).size(), 1u);

    const auto cells = Cells(Saved(map));
    Set moved;
    for (int x = 1; x <= c.sizeX; ++x)
      for (int y = 1; y <= c.sizeY; ++y) {
        // Save order is x outer and y inner, with one input per neuron, so neuron (x, y) sits at
        // (x - 1) * sizeY + (y - 1).
        const double w = cells[static_cast<std::size_t>((x - 1) * c.sizeY + (y - 1))];
        const double start = std::make_pair(x, y) == c.winner ? 0.9 : 0.0;
        if (w != start) moved.insert({x, y});
        if (std::make_pair(x, y) == c.winner) {
          // The winner moves from 0.9 toward the input 1 by alpha times the gap of 0.1, so
          // dividing its move by 0.1 recovers alpha.
          EXPECT_NEAR((w - 0.9) / 0.1, c.alpha, 1e-12);
        }
      }
    EXPECT_EQ(moved, c.moved);
  }
}

// Three clusters six units apart with noise of deviation 0.3 should be mapped to disjoint sets of
// neurons.
TEST(KohonenTraining, SeparatedClustersLandOnDistinctWinnersRepeatably) {
  const double centres[3][3] = {{0, 0, 0}, {6, 0, 0}, {0, 6, 6}};
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::vector<std::vector<double>> rows;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 20; ++i)
      rows.push_back({centres[k][0] + noise(gen), centres[k][1] + noise(gen), centres[k][2] + noise(gen)});
  const auto data = Matrix(rows);

  for (const bool cyclic : {false, true}) {
    SCOPED_TRACE(cyclic ? "torus" : "plain grid");
    std::string first;
    for (int run = 0; run < 2; ++run) {
      // The same seed in both runs must give byte-identical saved maps, so training draws only on
      // the library's random source seeded here.
      SetRandSeed(2024);
      TKohonen map(nullptr);
      map.SetSizeX(4);
      map.SetSizeY(4);
      map.SetCyclic(cyclic);
      map.SetNrOfTrnSteps(60);
      map.LoadTrainData(data.get());
      map.StandardizeData();
      map.TrainNet();

      // Rows were appended 20 per cluster, so r / 20 is the cluster index.
      std::set<std::pair<int, int>> winners[3];
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto input = Vector(rows[r]);
        int x = 0, y = 0;
        double distance = 0;
        // Raw rows are passed because FindWinner standardises the input with the stored statistics
        // itself.
        map.FindWinner(input.get(), x, y, distance);
        ASSERT_GE(x, 1);
        ASSERT_GE(y, 1);
        winners[r / 20].insert({x, y});
      }
      for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
          for (const auto& w : winners[a])
            EXPECT_EQ(winners[b].count(w), 0u) << "clusters " << a << " and " << b << " share a winner";

      const std::string xml = Saved(map);
      if (run == 0)
        first = xml;
      else
        EXPECT_EQ(xml, first) << "the same seed must train the same map";
    }
  }
}

TEST(KohonenTraining, PercentDoneRisesToHundred) {
  struct Case {
    int steps;
    std::vector<int> percent;
  };
  // Reports are the percent of steps done, rounded: three steps give 1/3 → 33 and 2/3 → 67. A
  // count of zero or below still reports 100 once.
  const Case cases[] = {
      {1, {100}},
      {3, {33, 67, 100}},
      {4, {25, 50, 75, 100}},
      {10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {0, {100}},
      {-5, {100}},
  };
  const auto data = Matrix({{0.5, 1}, {-1, 2}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    TKohonen map(nullptr);
    map.SetSizeX(3);
    map.LoadTrainData(data.get());
    map.SetNrOfTrnSteps(c.steps);
    EXPECT_EQ(TrainCollectingPercent(map, true), c.percent);
  }

  // 200 steps train steps 1..199; step 1 reports round(0.5) = 0 and step 199
  // round(99.5) = 100, halves going to the even neighbour.
  TKohonen map(nullptr);
  map.LoadTrainData(data.get());
  const auto percent = TrainCollectingPercent(map, true);
  ASSERT_EQ(percent.size(), 199u);
  EXPECT_EQ(percent.front(), 0);
  EXPECT_EQ(percent[198], 100);
  EXPECT_EQ(percent[197], 99);
  // The reports never fall.
  EXPECT_TRUE(std::is_sorted(percent.begin(), percent.end()));
}

TEST(KohonenTraining, StopEndsAfterTheStepAndContinueResumesFromThere) {
  const auto data = Matrix({{0.5, 1}, {-1, 2}, {3, 0}});
  TKohonen map(nullptr);
  map.SetSizeX(3);
  map.SetSizeY(2);
  map.LoadTrainData(data.get());
  map.SetNrOfTrnSteps(10);

  // Stopping at the report of 40 ends the run after 4 of 10 steps; continuing then reports from
  // 50, so the step count was kept.
  EXPECT_EQ(TrainCollectingPercent(map, true, 40), (std::vector<int>{10, 20, 30, 40}));
  // A stop asked for before a run is cleared when it starts.
  map.StopTraining();
  EXPECT_EQ(TrainCollectingPercent(map, false), (std::vector<int>{50, 60, 70, 80, 90, 100}));

  // Trained to the end, a further call runs no step and leaves the weights alone.
  const std::string trained = Saved(map);
  // A finished map still reports 100 once.
  EXPECT_EQ(TrainCollectingPercent(map, false), std::vector<int>{100});
  EXPECT_EQ(Saved(map), trained);
}

TEST(KohonenTraining, ObjectsWithoutAWinnerLeaveTheWeightsAlone) {
  struct Case {
    const char* name;
    double value;
  };
  // A NaN makes every distance comparison false, and 1e200 squared overflows to infinity, so in
  // both cases no neuron is nearer than the starting distance and the object is skipped.
  const Case cases[] = {
      {"missing value", std::nan("")},
      {"distance beyond the largest real", 1e200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRandSeed(5);
    TKohonen map(nullptr);
    map.SetSizeX(3);
    map.SetNrOfTrnSteps(5);
    const auto data = Matrix({{c.value, 1}, {0.5, 0.5}});
    map.LoadTrainData(data.get());
    map.TrainNet();
    // An update from such an object would spread NaN or infinity into the weights, so every weight
    // must stay finite.
    for (double w : Cells(Saved(map))) EXPECT_TRUE(std::isfinite(w)) << w;
  }
}

// ---- Winner queries ------------------------------------------------------------------------------

TEST(KohonenFindWinner, StandardizesTheInputAndTakesTheFirstOfEqualNeurons) {
  // Input 1 has mean 10 and deviation 2, input 2 mean 5 and deviation 0.
  const std::string body = Sizes(2, 2, 2) +
                           "<meanstddev ix=\"1\">10 2</meanstddev>\n"
                           "<meanstddev ix=\"2\">5 0</meanstddev>\n" +
                           Cell(1, 1, 1, 0) + Cell(1, 1, 2, 0) + Cell(1, 2, 1, 1) + Cell(1, 2, 2, 1) +
                           Cell(2, 1, 1, 1) + Cell(2, 1, 2, 1) + Cell(2, 2, 1, -1) + Cell(2, 2, 2, -1);
  TKohonen map(nullptr);
  ASSERT_TRUE(LoadMap(map, Root(body)));

  struct Case {
    const char* name;
    std::vector<double> input;
    int x, y;
    double distance;
  };
  // Input 1 becomes (v - 10) / 2, and input 2, with deviation 0, becomes v - 5. (12, 6) gives (1,
  // 1), equal to both (1,2) and (2,1), and the first in x-then-y order wins. {12} reads 0 for
  // input 2, giving (1, -5): its squared distance to (-1, -1) is 2² + 4² = 20.
  const Case cases[] = {
      {"tie between (1,2) and (2,1)", {12, 6}, 1, 2, 0},
      {"exact neuron", {8, 4}, 2, 2, 0},
      {"nearest, not equal", {10, 5.5}, 1, 1, 0.25},
      {"a short input reads 0 for the rest", {12}, 2, 2, 4 + 16},
      {"no winner: coordinates untouched", {std::nan(""), 0}, -7, -7, 1.7e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input = Vector(c.input);
    // Starting at -7 shows whether the coordinates were written at all.
    int x = -7, y = -7;
    double distance = 0;
    map.FindWinner(input.get(), x, y, distance);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_DOUBLE_EQ(distance, c.distance);
  }

  int x = -7, y = -7;
  double distance = 0;
  // A null input leaves the coordinates untouched and still sets the distance to 1.7e308.
  map.FindWinner(nullptr, x, y, distance);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(distance, 1.7e308);
}

// ---- XML state -------------------------------------------------------------------------------------

TEST(KohonenXML, SavedFileFollowsTheCommonLayout) {
  // The comment holds escaped markup; loading unescapes it, and saving must escape it again.
  const std::string body = Sizes(1, 2, 1) + Element("comment", "a &lt;b&gt; &amp; c") +
                           Element("maxneighb", "3") + Element("maxsteps", "50") +
                           Element("maxalpha", "0.5") + Element("currentstep", "7") +
                           Element("cyclic", "TRUE") +
                           "<meanstddev ix=\"1\">1.5 0.25</meanstddev>\n" + Cell(1, 1, 1, 0.25) +
                           Cell(1, 2, 1, -1.25);
  TKohonen map(nullptr);
  ASSERT_TRUE(LoadMap(map, Root(body)));
  EXPECT_EQ(map.Comment(), "a <b> & c");

  // The save uses CR LF line ends, writes elements in a fixed order (comment first, although it
  // was read after the sizes) and writes each real in a fixed exponent form.
  const std::string expected =
      "<?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "<!-- TKohonen / VRK Component Suite -->\r\n"
      "<kohonen sig=\"DARAVoriz\" vers=\"6.0\" id=\"Run7\">\r\n"
      "<comment>a &lt;b&gt; &amp; c</comment>\r\n"
      "<sizex>1</sizex>\r\n"
      "<sizey>2</sizey>\r\n"
      "<nrinsens>1</nrinsens>\r\n"
      "<maxneighb>3</maxneighb>\r\n"
      "<maxsteps>50</maxsteps>\r\n"
      "<maxalpha> 5.0000000000000000E-0001</maxalpha>\r\n"
      "<currentstep>7</currentstep>\r\n"
      "<cyclic>TRUE</cyclic>\r\n"
      "<meanstddev ix=\"1\"> 1.5000000000000000E+0000  2.5000000000000000E-0001</meanstddev>\r\n"
      "<cell ix=\"1\" iy=\"1\" is=\"1\"> 2.5000000000000000E-0001</cell>\r\n"
      "<cell ix=\"1\" iy=\"2\" is=\"1\">-1.2500000000000000E+0000</cell>\r\n"
      "</kohonen>\r\n";
  EXPECT_EQ(Saved(map, "Run7"), expected);

  // Without the header the text starts with the empty line.
  TempFile file;
  {
    // Passing false to WriteToXMLText omits the XML declaration.
    TextFile f(file.Path());
    f.Rewrite();
    map.WriteToXMLText(f, false, "Run7");
    f.Close();
  }
  EXPECT_EQ(ReadKohonenFile(file.Path()), expected.substr(expected.find("\r\n") + 2));
}

TEST(KohonenXML, SaveThenLoadRestoresTheMapExactly) {
  SetRandSeed(99);
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  std::vector<std::vector<double>> rows(30, std::vector<double>(4));
  for (auto& row : rows)
    for (double& v : row) v = value(gen);
  const auto data = Matrix(rows);

  TKohonen trained(nullptr);
  trained.SetSizeX(3);
  trained.SetSizeY(2);
  trained.SetCyclic(true);
  trained.SetNrOfTrnSteps(20);
  trained.SetInitialNeighbors(3);
  trained.SetInitialAlpha(0.7);
  // Markup characters and a newline in the comment must survive escaping on save and unescaping on
  // load.
  trained.SetComment("R&D run </comment>\nsecond line");
  trained.LoadTrainData(data.get());
  trained.StandardizeData();
  trained.TrainNet();
  const std::string xml = Saved(trained, "som");

  TKohonen copy(nullptr);
  // The identifier is matched without regard to case: "SOM" finds the root saved as "som".
  ASSERT_TRUE(LoadMap(copy, xml, "SOM"));
  EXPECT_EQ(Saved(copy, "som"), xml);
  EXPECT_EQ(copy.SizeX(), 3);
  EXPECT_EQ(copy.SizeY(), 2);
  EXPECT_EQ(copy.NrOfInSens(), 4);
  EXPECT_EQ(copy.NrOfTrnSteps(), 20);
  EXPECT_EQ(copy.InitialNeighbors(), 3);
  EXPECT_EQ(copy.InitialAlpha(), 0.7);
  EXPECT_TRUE(copy.Cyclic());
  EXPECT_EQ(copy.Comment(), trained.Comment());
  for (const auto& row : rows) {
    const auto input = Vector(row);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double d1 = 0, d2 = 0;
    trained.FindWinner(input.get(), x1, y1, d1);
    copy.FindWinner(input.get(), x2, y2, d2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    // The distances are compared exactly, since the loaded weights and statistics are the very
    // same doubles.
    EXPECT_EQ(d1, d2);
  }

  // A second, larger map read into the same object resizes it again.
  TKohonen larger(nullptr);
  larger.SetSizeX(5);
  larger.SetSizeY(4);
  larger.SetNrOfInSens(2);
  larger.RandomizeWeights();
  const std::string largerXML = Saved(larger);
  // Loading into a map that already holds data takes the sizes of the file.
  ASSERT_TRUE(LoadMap(copy, largerXML));
  EXPECT_EQ(copy.SizeX(), 5);
  EXPECT_EQ(copy.NrOfInSens(), 2);
  EXPECT_EQ(Saved(copy), largerXML);
}

TEST(KohonenXML, TheRootIsChosenByItsIdentifier) {
  // Two roots in one text; " Second " is found by "second", so case and surrounding spaces are
  // ignored, and an empty id takes the first root.
  const std::string text = Root(Sizes(2, 1, 1) + Cell(1, 1, 1, 0.5) + Cell(2, 1, 1, 0.75), "first") +
                           Root(Sizes(1, 1, 1) + Cell(1, 1, 1, -0.5), " Second ");
  struct Case {
    const char* id;
    bool found;
    std::vector<double> cells;
  };
  const Case cases[] = {
      {"", true, {0.5, 0.75}},
      {"FIRST", true, {0.5, 0.75}},
      {"second", true, {-0.5}},
      {"third", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TKohonen map(nullptr);
    const std::string before = Saved(map);
    EXPECT_EQ(LoadMap(map, text, c.id), c.found);
    if (c.found)
      EXPECT_EQ(Cells(Saved(map)), c.cells);
    else
      EXPECT_EQ(Saved(map), before);
  }
}

TEST(KohonenXML, MalformedFilesFailAndLeaveTheMapAsItWasAndSayWhere) {
  struct Case {
    const char* name;
    std::string text;
    int line;  // 0 where none applies
    std::string reason;
  };
  // The root is line 4; good's sizes are lines 5 to 7, maxsteps 8, the cell 9.
  const std::string good = Sizes(2, 1, 1) + Element("maxsteps", "9") + Cell(1, 1, 1, 0.5);
  const std::string noMap = "it holds no map (<kohonen>)";
  const std::string tooMany = "<sizex>, <sizey> and <nrinsens> make more weights than a map can hold";
  const std::string beyondFile = "<sizex>, <sizey> and <nrinsens> make far more weights than the file holds";
  const Case cases[] = {
      {"empty file", "", 0, noMap},
      {"no root", "<?xml version=\"1.0\"?>\n<replist sig=\"DARAVoriz\" vers=\"1.0\" id=\"\">\n" + good, 0, noMap},
      {"cut short", Root(good).substr(0, Root(good).find("</kohonen>")), 9,
       "the map ends before its end tag </kohonen>"},
      {"unknown element", Root(good + Element("bogus", "1")), 10, "<bogus> is not an element of a map"},
      {"element never closed", Root(good + "<cell ix=\"1\" iy=\"1\" is=\"1\">0.5\n"), 10, "<cell> is not closed"},
      {"zero size", Root(Sizes(0, 1, 1)), 5, "<sizex> 0 is not a size of at least 1"},
      {"negative input count", Root(Sizes(1, 1, -2)), 7, "<nrinsens> -2 is not a size of at least 1"},
      {"size made invalid after the cells", Root(good + Element("sizey", "0")), 10,
       "<sizey> 0 is not a size of at least 1"},
      {"size invalid before the first cell", Root(Sizes(1, -1, 1) + Cell(1, 1, 1, 2)), 6,
       "<sizey> -1 is not a size of at least 1"},
      {"more weights than a map can hold", Root(Sizes(100000, 100000, 1) + Cell(1, 1, 1, 2)), 7, tooMany},
      // 74 bytes once had 17 GB of weights allocated.
      {"more weights than the file has bytes", Root(Sizes(46340, 46340, 1)), 7, beyondFile},
      {"weights far beyond the file", Root(Sizes(1000, 1000, 2) + Cell(1, 1, 1, 2)), 7, beyondFile},
      {"negative current step", Root(good + Element("currentstep", "-2000000000")), 10,
       "<currentstep> -2000000000 is below 0"},
      {"CR LF lines", ReplaceAll(Root(good + Element("bogus", "1")), "\n", "\r\n"), 10,
       "<bogus> is not an element of a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRandSeed(1);
    TKohonen map(nullptr);
    map.SetSizeX(3);
    map.RandomizeWeights();
    const std::string before = Saved(map);
    // Each failure must leave the size and weights of the map as they were.
    EXPECT_FALSE(LoadMap(map, c.text));
    EXPECT_EQ(map.SizeX(), 3);
    EXPECT_EQ(Saved(map), before);
    EXPECT_EQ(map.LoadErrorLine(), c.line);
    EXPECT_EQ(map.LoadErrorReason(), c.reason);
    // A good read clears the error.
    ASSERT_TRUE(LoadMap(map, Root(good)));
    EXPECT_EQ(map.LoadErrorLine(), 0);
    EXPECT_EQ(map.LoadErrorReason(), "");
  }
}

TEST(KohonenXML, IncompleteButWellFormedMapsLoad) {
  struct Case {
    const char* name;
    std::string body;
    int sizeX;
    std::vector<double> cells;
  };
  // The map being read into has the single weight 0.125.
  const Case cases[] = {
      {"missing cells keep the old weights, resized", Sizes(2, 1, 1), 2, {0.125, 0}},
      {"cells outside the sizes are ignored", Sizes(1, 1, 1) + Cell(2, 1, 1, 9) + Cell(1, 1, 2, 9), 1,
       {0.125}},
      {"a size grown after the cells resizes again", Sizes(1, 1, 1) + Cell(1, 1, 1, 0.5) + Element("sizex", "2"),
       2, {0.5, 0}},
      {"unquoted attributes", Sizes(2, 1, 1) + "<cell ix=2 iy=1 is=1>0.75</cell>\n", 2, {0.125, 0.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKohonen map(nullptr);
    // The map starts as a 1 x 1 map with one input and the weight 0.125.
    ASSERT_TRUE(LoadMap(map, Root(Sizes(1, 1, 1) + Cell(1, 1, 1, 0.125))));
    ASSERT_TRUE(LoadMap(map, Root(c.body)));
    EXPECT_EQ(map.SizeX(), c.sizeX);
    EXPECT_EQ(Cells(Saved(map)), c.cells);
  }
}

TEST(KohonenXML, ScalarElementsAcceptTheirLooserForms) {
  TKohonen map(nullptr);
  // A comma as the decimal mark, a padded mixed-case True, a padded integer and an unescaped
  // ampersand are all accepted.
  ASSERT_TRUE(LoadMap(map, Root(Element("maxalpha", "0,25") + Element("cyclic", " True ") +
                             Element("maxneighb", " 4") + Element("comment", "plain & simple"))));
  EXPECT_EQ(map.InitialAlpha(), 0.25);
  EXPECT_TRUE(map.Cyclic());
  EXPECT_EQ(map.InitialNeighbors(), 4);
  EXPECT_EQ(map.Comment(), "plain & simple");
  // Any text other than a form of true reads as false.
  ASSERT_TRUE(LoadMap(map, Root(Element("cyclic", "yes"))));
  EXPECT_FALSE(map.Cyclic());
}

TEST(KohonenXML, FileErrors) {
  TKohonen map(nullptr);
  const std::string before = Saved(map);
  // A missing file makes the load return false and leaves the map unchanged.
  EXPECT_FALSE(map.LoadFromXMLFile((fs::temp_directory_path() / "vrk_kohonen_no_such_file.xml").string(), ""));
  EXPECT_EQ(Saved(map), before);
  // A save into a missing directory throws EInOutError instead of returning a result.
  EXPECT_THROW(map.SaveAsXMLFile((fs::temp_directory_path() / "vrk_no_such_dir" / "map.xml").string(), ""),
               EInOutError);
}

}  // namespace
}  // namespace vrk
