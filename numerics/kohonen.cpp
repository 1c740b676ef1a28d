#include "numerics/kohonen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "base/streams.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

namespace {

// Where every winner search starts; a neuron must be strictly nearer.
constexpr double kFarAway = static_cast<double>(uc_MaxDouble);

constexpr std::string_view kTags[] = {
    "sizex",  "sizey", "comment", "nrinsens",   "maxneighb", "maxsteps",  "maxalpha",
    "currentstep", "cyclic", "cell", "meanstddev", "/kohonen", "invalidtag"};
enum Tag {
  tgSizeX, tgSizeY, tgComment, tgNrInSens, tgMaxNeighb, tgMaxSteps, tgMaxAlpha, tgCurrentStep,
  tgCyclic, tgCell, tgMeanStdDev, tgEnd, tgInvalid
};

// Seventeen significant digits bring every weight back unchanged; the
// exponent form keeps the four-digit exponent of the file layout.
std::string RealText(double x) { return StrReal(x, 25, -1); }

int IntegerOf(std::string_view text) {
  int pos = 1;
  return ScanDecimal(text, pos);
}

double RealOf(std::string_view text) {
  int pos = 1;
  return ScanFPNum(text, true, dsBoth, pos);
}

int IndexAttribute(std::string_view attributes, std::string_view name) {
  return IntegerOf(ScanForXMLAttrib(attributes, name));
}

// Sizes a map can have: every weight must be countable by an int, which
// also keeps the element count of the storage from overflowing.
bool SizesFit(int sizeX, int sizeY, int inputs) {
  if (sizeX < 1 || sizeY < 1 || inputs < 1) return false;
  const std::int64_t neurons = std::int64_t{sizeX} * sizeY;
  return neurons <= INT_MAX && neurons * inputs <= INT_MAX;
}

[[noreturn]] void RaiseNoMemory(const TComponent& owner) {
  throw EVRKMatrixError("Component \"" + owner.Name() + "\": not enough memory on heap");
}

std::unique_ptr<TMat3D> ZeroWeights(const TComponent& owner, int sizeX, int sizeY, int inputs) {
  if (!SizesFit(sizeX, sizeY, inputs)) RaiseNoMemory(owner);
  auto weights = std::make_unique<TMat3D>(nullptr);
  weights->Resize(sizeX, sizeY, inputs);
  return weights;
}

std::unique_ptr<TVector> ZeroVector(int count) {
  auto vector = std::make_unique<TVector>(nullptr);
  vector->Resize(count);
  return vector;
}

std::unique_ptr<TMat3D> CopyOf(const TMat3D& source) {
  auto copy = std::make_unique<TMat3D>(nullptr);
  copy->Resize(source.NrOfColumns(), source.NrOfRows(), source.NrOfLayers());
  for (int x = 1; x <= source.NrOfColumns(); ++x)
    for (int y = 1; y <= source.NrOfRows(); ++y)
      for (int s = 1; s <= source.NrOfLayers(); ++s) copy->SetVal(x, y, s, source.GetVal(x, y, s));
  return copy;
}

std::unique_ptr<TVector> CopyOf(const TVector& source) {
  auto copy = ZeroVector(source.NrOfElem());
  for (int i = 1; i <= source.NrOfElem(); ++i) copy->SetVal(i, source.GetVal(i));
  return copy;
}

// The weights as one plain array for the hot loops: the inputs of a neuron
// side by side, neurons in y order within x.
struct Grid {
  int sizeX = 0;
  int sizeY = 0;
  int inputs = 0;
  std::vector<double> w;

  explicit Grid(const TMat3D& m)
      : sizeX(m.NrOfColumns()), sizeY(m.NrOfRows()), inputs(m.NrOfLayers()),
        w(static_cast<std::size_t>(sizeX) * sizeY * inputs) {
    double* to = w.data();
    for (int x = 1; x <= sizeX; ++x)
      for (int y = 1; y <= sizeY; ++y)
        for (int s = 1; s <= inputs; ++s) *to++ = m.GetVal(x, y, s);
  }

  void StoreIn(TMat3D& m) const {
    const double* from = w.data();
    for (int x = 1; x <= sizeX; ++x)
      for (int y = 1; y <= sizeY; ++y)
        for (int s = 1; s <= inputs; ++s) m.SetVal(x, y, s, *from++);
  }

  std::size_t Offset(int x, int y) const {
    return (static_cast<std::size_t>(x - 1) * sizeY + (y - 1)) * inputs;
  }
  double* Neuron(int x, int y) { return w.data() + Offset(x, y); }
  const double* Neuron(int x, int y) const { return w.data() + Offset(x, y); }
};

double SquaredDistance(const double* w, const double* v, int inputs) {
  double sum = 0;
  for (int s = 0; s < inputs; ++s) {
    const double d = w[s] - v[s];
    sum += d * d;
  }
  return sum;
}

// x = 0 when no neuron is nearer than kFarAway (NaN or overflowing values).
struct Winner {
  int x = 0;
  int y = 0;
  double distance = kFarAway;
};

Winner NearestNeuron(const Grid& grid, const double* v) {
  Winner win;
  for (int x = 1; x <= grid.sizeX; ++x)
    for (int y = 1; y <= grid.sizeY; ++y) {
      const double d = SquaredDistance(grid.Neuron(x, y), v, grid.inputs);
      if (d < win.distance) win = {x, y, d};
    }
  return win;
}

// How far the neighbourhood reaches along an axis of the given size. On a
// torus it stays below half the size, so that no neuron is met twice; the
// clamp keeps the index arithmetic from overflowing.
int Reach(int radius, int size, bool cyclic) {
  if (cyclic && radius >= size / 2) radius = std::max(size / 2 - 1, 0);
  return std::clamp(radius, -1, size);
}

// The grid index of a neighbourhood position: wrapped once on a torus, 0
// beyond the edge of a plain grid.
int GridIndex(int i, int size, bool cyclic) {
  if (cyclic) return i < 1 ? i + size : (i > size ? i - size : i);
  return i < 1 || i > size ? 0 : i;
}

// One pass over the objects (rows of inputs values each). The update of a
// neighbour shrinks with how much farther it is from the object than the
// winner, not with its place on the grid.
void TrainOnObjects(Grid& grid, const std::vector<double>& objects, double alpha, int radius,
                    bool cyclic) {
  const int n = grid.inputs;
  const int rx = Reach(radius, grid.sizeX, cyclic);
  const int ry = Reach(radius, grid.sizeY, cyclic);
  for (std::size_t first = 0; first < objects.size(); first += static_cast<std::size_t>(n)) {
    const double* v = objects.data() + first;
    const Winner win = NearestNeuron(grid, v);
    if (win.x == 0) continue;
    for (int i = win.x - rx; i <= win.x + rx; ++i) {
      const int x = GridIndex(i, grid.sizeX, cyclic);
      if (x == 0) continue;
      for (int j = win.y - ry; j <= win.y + ry; ++j) {
        const int y = GridIndex(j, grid.sizeY, cyclic);
        if (y == 0) continue;
        double* w = grid.Neuron(x, y);
        const double d = SquaredDistance(w, v, n);
        const double r = alpha / (std::sqrt(std::max(d - win.distance, 0.0)) + 1);
        for (int s = 0; s < n; ++s) w[s] += (v[s] - w[s]) * r;
      }
    }
  }
}

}  // namespace

// ---- Construction and sizes -------------------------------------------------------------

TKohonen::TKohonen(TComponent* owner)
    : TComponent(owner),
      weights_(ZeroWeights(*this, 1, 1, 1)),
      trainData_(std::make_unique<TMatrix>(nullptr)),
      means_(ZeroVector(1)),
      stdDevs_(ZeroVector(1)) {
  RandomizeWeights();
}

TKohonen::~TKohonen() = default;

void TKohonen::SetSizeX(int sizeX) {
  if (sizeX >= 1 && sizeX != settings_.sizeX) Reshape(sizeX, settings_.sizeY, settings_.nrInSens);
}

void TKohonen::SetSizeY(int sizeY) {
  if (sizeY >= 1 && sizeY != settings_.sizeY) Reshape(settings_.sizeX, sizeY, settings_.nrInSens);
}

void TKohonen::SetNrOfInSens(int nrInSens) {
  if (nrInSens >= 1 && nrInSens != settings_.nrInSens)
    Reshape(settings_.sizeX, settings_.sizeY, nrInSens);
}

// Everything is allocated before anything changes, so a failure leaves the map whole.
void TKohonen::Reshape(int sizeX, int sizeY, int nrInSens) {
  auto weights = ZeroWeights(*this, sizeX, sizeY, nrInSens);
  if (nrInSens != settings_.nrInSens) {
    auto data = std::make_unique<TMatrix>(nullptr);
    data->Resize(nrInSens, std::max(nrOfObjects_, 1));
    auto means = ZeroVector(nrInSens);
    auto stdDevs = ZeroVector(nrInSens);
    trainData_ = std::move(data);
    means_ = std::move(means);
    stdDevs_ = std::move(stdDevs);
  }
  weights_ = std::move(weights);
  settings_.sizeX = sizeX;
  settings_.sizeY = sizeY;
  settings_.nrInSens = nrInSens;
}

// ---- Training -----------------------------------------------------------------------------

void TKohonen::LoadTrainData(const TMatrix* data) {
  if (!data) return;
  const int inputs = data->NrOfColumns();
  auto copy = std::make_unique<TMatrix>(nullptr);
  copy->Clone(data);
  auto means = ZeroVector(inputs);
  auto stdDevs = ZeroVector(inputs);
  // A reload of data of the same shape must not wipe a trained map that is
  // about to continue training.
  if (inputs != settings_.nrInSens)
    weights_ = ZeroWeights(*this, settings_.sizeX, settings_.sizeY, inputs);
  settings_.nrInSens = inputs;
  trainData_ = std::move(copy);
  nrOfObjects_ = data->NrOfRows();
  means_ = std::move(means);
  stdDevs_ = std::move(stdDevs);
}

void TKohonen::StandardizeData() { trainData_->StandardizeColumns(means_.get(), stdDevs_.get()); }

void TKohonen::RandomizeWeights() {
  for (int x = 1; x <= settings_.sizeX; ++x)
    for (int y = 1; y <= settings_.sizeY; ++y)
      for (int s = 1; s <= settings_.nrInSens; ++s)
        weights_->SetVal(x, y, s, (Random() - 0.5) * 0.2);
}

void TKohonen::TrainNet() {
  settings_.currentStep = 1;
  RandomizeWeights();
  ContinueTraining();
}

void TKohonen::Feedback(int percent) {
  if (OnFeedback) OnFeedback(this, percent);
}

// Steps run while the step number is below NrOfTrnSteps, so a count of 0 or
// a map trained to the end runs no step instead of dividing by zero or
// running on for ever. Percent done ends at 100 even when the last step
// rounds below it.
void TKohonen::ContinueTraining() {
  stop_ = false;
  bool reportedAll = false;
  while (!stop_ && settings_.currentStep < settings_.nrOfTrnSteps) {
    const int t = settings_.currentStep;
    const double steps = settings_.nrOfTrnSteps;
    const double b = (steps - t) / steps;
    const int radius = RoundInt(b * b * (settings_.initialNeighbors - 1.0) + 1);
    const double alpha = b * b * settings_.initialAlpha;

    // Read afresh each step: the feedback handler may have changed the map.
    const int n = settings_.nrInSens;
    std::vector<double> objects(static_cast<std::size_t>(nrOfObjects_) * n);
    for (int i = 0; i < nrOfObjects_; ++i)
      for (int s = 1; s <= n; ++s)
        objects[static_cast<std::size_t>(i) * n + (s - 1)] = trainData_->GetVal(s, i + 1);
    Grid grid(*weights_);
    TrainOnObjects(grid, objects, alpha, radius, settings_.cyclic);
    grid.StoreIn(*weights_);

    settings_.currentStep = t + 1;
    const int percent = RoundInt(t * 100.0 / steps);
    reportedAll = percent >= 100;
    Feedback(percent);
  }
  if (!stop_ && !reportedAll) Feedback(100);
  stop_ = false;
}

void TKohonen::FindWinner(const TVector* input, int& x, int& y, double& distance) const {
  distance = kFarAway;
  if (!input) return;
  const int n = settings_.nrInSens;
  std::vector<double> z(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) {
    const double centred = input->GetVal(j) - means_->GetVal(j);
    const double sd = stdDevs_->GetVal(j);
    z[j - 1] = sd != 0 ? centred / sd : centred;
  }
  const Winner win = NearestNeuron(Grid(*weights_), z.data());
  distance = win.distance;
  if (win.x == 0) return;
  x = win.x;
  y = win.y;
}

// ---- XML state ------------------------------------------------------------------------------

void TKohonen::WriteToXMLText(TextFile& f, bool withHeader, std::string_view dataID) const {
  WriteXMLStateHeader(f, withHeader, "", "TKohonen", "kohonen", "6.0", dataID);
  auto element = [&f](std::string_view name, const std::string& value) {
    f.WriteLn("<" + std::string(name) + ">" + value + "</" + std::string(name) + ">");
  };
  // Escaped so that a comment holding markup or line ends reads back as written.
  element("comment", EscapeXMLText(settings_.comment));
  element("sizex", IntToStr(settings_.sizeX));
  element("sizey", IntToStr(settings_.sizeY));
  element("nrinsens", IntToStr(settings_.nrInSens));
  element("maxneighb", IntToStr(settings_.initialNeighbors));
  element("maxsteps", IntToStr(settings_.nrOfTrnSteps));
  element("maxalpha", RealText(settings_.initialAlpha));
  element("currentstep", IntToStr(settings_.currentStep));
  element("cyclic", settings_.cyclic ? "TRUE" : "FALSE");
  for (int j = 1; j <= settings_.nrInSens; ++j)
    f.WriteLn("<meanstddev ix=\"" + IntToStr(j) + "\">" + RealText(means_->GetVal(j)) + " " +
              RealText(stdDevs_->GetVal(j)) + "</meanstddev>");
  for (int x = 1; x <= settings_.sizeX; ++x)
    for (int y = 1; y <= settings_.sizeY; ++y)
      for (int s = 1; s <= settings_.nrInSens; ++s)
        f.WriteLn("<cell ix=\"" + IntToStr(x) + "\" iy=\"" + IntToStr(y) + "\" is=\"" +
                  IntToStr(s) + "\">" + RealText(weights_->GetVal(x, y, s)) + "</cell>");
  f.WriteLn("</kohonen>");
}

void TKohonen::SaveAsXMLFile(const std::string& fileName, std::string_view dataID) const {
  TextFile f(fileName);
  f.Rewrite();
  WriteToXMLText(f, true, dataID);
  f.Close();
}

// The elements of one root, applied to a copy of the map that replaces it
// only when the root ends well; a file cut short, an unknown element or sizes
// no map can have leave the map as it was.
class TKohonen::XMLLoad {
public:
  explicit XMLLoad(const TKohonen& map) : map_(map), settings_(map.settings_) {}

  // The next element's tag as the file holds it; its line and name are kept
  // for the message of a damaged file.
  int ReadTag(TextFile& f, std::string& attributes, std::string& contents) {
    elementLine_ = 0;
    elementName_.clear();
    const auto next = [&]() -> int { return Counted(f.Eof() ? -1 : static_cast<unsigned char>(f.ReadChar())); };
    const int tag = detail::ReadNextTag(next, kTags, attributes, contents);
    if (tag == tgInvalid)
      Fail(elementName_.empty() ? "the map ends before its end tag </kohonen>"
           : atEnd_             ? "<" + elementName_ + "> is not closed"
                                : "<" + elementName_ + "> is not an element of a map");
    return tag;
  }

  // The line the root's line ends on, when the reading starts after it.
  void StartAtLine(int line) { line_ = line; }
  int ErrorLine() const { return errorLine_; }
  const std::string& Reason() const { return reason_; }

  bool Apply(int tag, const std::string& attributes, const std::string& contents) {
    // Each element takes its tags besides what it holds.
    bytesRead_ += static_cast<std::int64_t>(attributes.size() + contents.size()) + 8;
    switch (tag) {
      case tgSizeX: settings_.sizeX = IntegerOf(contents); sizeLines_[0] = elementLine_; return true;
      case tgSizeY: settings_.sizeY = IntegerOf(contents); sizeLines_[1] = elementLine_; return true;
      case tgNrInSens: settings_.nrInSens = IntegerOf(contents); sizeLines_[2] = elementLine_; return true;
      case tgMaxNeighb: settings_.initialNeighbors = IntegerOf(contents); return true;
      case tgMaxSteps: settings_.nrOfTrnSteps = IntegerOf(contents); return true;
      case tgCurrentStep:
        settings_.currentStep = IntegerOf(contents);
        currentStepLine_ = elementLine_;
        return true;
      case tgMaxAlpha: settings_.initialAlpha = RealOf(contents); return true;
      case tgComment: settings_.comment = ResolveXMLEntities(contents); return true;
      case tgCyclic: settings_.cyclic = LowerCase(Trim(contents)) == "true"; return true;
      case tgMeanStdDev: return ApplyMeanStdDev(attributes, contents);
      case tgCell: return ApplyCell(attributes, contents);
      default: return false;
    }
  }

  bool Commit(TKohonen& map) {
    // A negative step would train for ever with a growing learning rate.
    if (settings_.currentStep < 0)
      return Fail("<currentstep> " + IntToStr(settings_.currentStep) + " is below 0", currentStepLine_);
    const int sizes[] = {settings_.sizeX, settings_.sizeY, settings_.nrInSens};
    const char* const names[] = {"<sizex>", "<sizey>", "<nrinsens>"};
    for (int i = 0; i < 3; ++i)
      if (sizes[i] < 1)
        return Fail(std::string(names[i]) + " " + IntToStr(sizes[i]) + " is not a size of at least 1", sizeLines_[i]);
    if (!SizesFit(settings_.sizeX, settings_.sizeY, settings_.nrInSens))
      return Fail("<sizex>, <sizey> and <nrinsens> make more weights than a map can hold", LastSizeLine());
    // The sizes are numbers in the file: a map may grow beyond the present
    // one by no more weights than the file has bytes.
    const std::int64_t weights = std::int64_t{settings_.sizeX} * settings_.sizeY * settings_.nrInSens;
    const std::int64_t present = std::int64_t{map_.settings_.sizeX} * map_.settings_.sizeY * map_.settings_.nrInSens;
    if (weights > present + bytesRead_)
      return Fail("<sizex>, <sizey> and <nrinsens> make far more weights than the file holds", LastSizeLine());
    if (!StageArrays())
      return Fail("there is not enough memory for a map of the sizes given", LastSizeLine());
    for (const MeanRead& m : meansRead_) {
      means_->SetVal(m.ix, m.mean);
      stdDevs_->SetVal(m.ix, m.stdDev);
    }
    for (const CellRead& c : cells_) weights_->SetVal(c.x, c.y, c.s, c.value);
    map.settings_ = std::move(settings_);
    map.weights_ = std::move(weights_);
    map.means_ = std::move(means_);
    map.stdDevs_ = std::move(stdDevs_);
    return true;
  }

private:
  struct MeanRead {
    int ix;
    double mean, stdDev;
  };
  struct CellRead {
    int x, y, s;
    double value;
  };

  // Values are kept as read and placed once the sizes are known, so that what
  // is allocated follows what the file holds.
  bool ApplyMeanStdDev(const std::string& attributes, const std::string& contents) {
    int pos = 1;
    const double mean = ScanFPNum(contents, true, dsBoth, pos);
    const double stdDev = ScanFPNum(contents, true, dsBoth, pos);
    meansRead_.push_back({IndexAttribute(attributes, "ix"), mean, stdDev});
    return true;
  }

  bool ApplyCell(const std::string& attributes, const std::string& contents) {
    cells_.push_back({IndexAttribute(attributes, "ix"), IndexAttribute(attributes, "iy"),
                      IndexAttribute(attributes, "is"), RealOf(contents)});
    return true;
  }

  // Copies of the map's weights and statistics, resized to the sizes read
  // with the overlapping values kept.
  bool StageArrays() {
    try {
      weights_ = CopyOf(*map_.weights_);
      means_ = CopyOf(*map_.means_);
      stdDevs_ = CopyOf(*map_.stdDevs_);
      weights_->Resize(settings_.sizeX, settings_.sizeY, settings_.nrInSens);
      means_->Resize(settings_.nrInSens);
      stdDevs_->Resize(settings_.nrInSens);
    } catch (const EVRKError&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  int Counted(int c) {
    if (c < 0) {
      atEnd_ = true;
      return c;
    }
    if (c == '\r' || (c == '\n' && previous_ != '\r')) ++line_;
    previous_ = c;
    if (naming_) {
      if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || (c == '/' && !elementName_.empty()))
        naming_ = false;
      else
        elementName_ += static_cast<char>(c);
    } else if (c == '<' && elementLine_ == 0) {
      elementLine_ = line_;
      naming_ = true;
    }
    return c;
  }

  // line 0: where reading stopped, the last line read when nothing began there.
  bool Fail(std::string reason, int line = 0) {
    reason_ = std::move(reason);
    if (line == 0) line = elementLine_;
    if (line == 0) line = (previous_ == '\n' || previous_ == '\r') && line_ > 1 ? line_ - 1 : line_;
    errorLine_ = line;
    return false;
  }

  int LastSizeLine() const { return std::max({sizeLines_[0], sizeLines_[1], sizeLines_[2]}); }

  const TKohonen& map_;
  int line_ = 1;
  int previous_ = '\n';
  int elementLine_ = 0;
  std::string elementName_;
  bool naming_ = false;
  bool atEnd_ = false;
  int sizeLines_[3] = {0, 0, 0};
  int currentStepLine_ = 0;
  int errorLine_ = 0;
  std::string reason_;
  Settings settings_;
  std::unique_ptr<TMat3D> weights_;
  std::unique_ptr<TVector> means_;
  std::unique_ptr<TVector> stdDevs_;
  std::vector<MeanRead> meansRead_;
  std::vector<CellRead> cells_;
  std::int64_t bytesRead_ = 0;
};

bool TKohonen::ReadFromXMLText(TextFile& f, std::string_view dataID) {
  loadErrorLine_ = 0;
  loadErrorReason_.clear();
  int line = 0;
  const bool found = FindXMLStateRoot(f, "kohonen", dataID, &line);
  if (!found) {
    loadErrorReason_ = dataID.empty() ? "it holds no map (<kohonen>)"
                                      : "it holds no map (<kohonen>) with the id \"" + std::string(dataID) + "\"";
    return false;
  }
  XMLLoad load(*this);
  load.StartAtLine(line + 1);
  std::string attributes;
  std::string contents;
  bool ok = false;
  while (true) {
    const int tag = load.ReadTag(f, attributes, contents);
    if (tag == tgEnd) {
      ok = load.Commit(*this);
      break;
    }
    if (tag == tgInvalid || !load.Apply(tag, attributes, contents)) break;
  }
  if (!ok) {
    loadErrorLine_ = load.ErrorLine();
    loadErrorReason_ = load.Reason();
  }
  return ok;
}

bool TKohonen::LoadFromXMLFile(const std::string& fileName, std::string_view dataID) {
  try {
    TextFile f(fileName);
    f.Reset();
    const bool ok = ReadFromXMLText(f, dataID);
    f.Close();
    return ok;
  } catch (const std::exception& e) {
    loadErrorLine_ = 0;
    const auto* own = dynamic_cast<const Exception*>(&e);
    loadErrorReason_ = own ? own->Message() : e.what();
    return false;
  }
}

}  // namespace vrk
