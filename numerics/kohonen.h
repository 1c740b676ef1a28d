#pragma once

// Rectangular self-organizing map: SizeX x SizeY neurons, each with one
// weight per input, trained by competitive learning with a shrinking
// neighbourhood and learning rate, and kept as an XML state file.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/vrkbase.h"
#include "platform/classes.h"

namespace vrk {

class TextFile;
class TMat3D;
class TMatrix;
class TVector;

// A rectangular self-organizing map trained by competitive learning and kept as an XML state
// file; OnFeedback reports the training's progress.
class TKohonen : public TComponent {
public:
  // A 0 x 0 map owned by owner, which deletes it; ClassName gives "TKohonen".
  explicit TKohonen(TComponent* owner);
  ~TKohonen() override;
  std::string ClassName() const override { return "TKohonen"; }

  // The size writers ignore values below 1 and the current value; any other
  // value recreates the weights, all 0. NrOfInSens also recreates the
  // training matrix (all 0, the rows kept) and the input statistics.
  int SizeX() const { return settings_.sizeX; }
  void SetSizeX(int sizeX);
  int SizeY() const { return settings_.sizeY; }
  void SetSizeY(int sizeY);
  // Inputs per object (columns of the training data).
  int NrOfInSens() const { return settings_.nrInSens; }
  void SetNrOfInSens(int nrInSens);

  // Neighbourhood radius at the first step, shrinking with the square of the steps left to 1.
  int InitialNeighbors() const { return settings_.initialNeighbors; }
  void SetInitialNeighbors(int radius) { settings_.initialNeighbors = radius; }
  // Training steps of TrainNet.
  int NrOfTrnSteps() const { return settings_.nrOfTrnSteps; }
  void SetNrOfTrnSteps(int steps) { settings_.nrOfTrnSteps = steps; }
  // Learning rate at the first step, shrinking with the square of the steps left towards 0.
  double InitialAlpha() const { return settings_.initialAlpha; }
  void SetInitialAlpha(double alpha) { settings_.initialAlpha = alpha; }
  // The grid wraps around at its edges (a torus).
  bool Cyclic() const { return settings_.cyclic; }
  void SetCyclic(bool cyclic) { settings_.cyclic = cyclic; }
  // Free text kept with the map.
  const std::string& Comment() const { return settings_.comment; }
  void SetComment(const std::string& comment) { settings_.comment = comment; }

  // Percent done after every training step, 100 when training completes.
  TOnPercentDoneEvent OnFeedback;

  // One object per row, one input per column; NrOfInSens becomes the column
  // count. The weights stay when the input count does; null is ignored.
  void LoadTrainData(const TMatrix* data);
  // Standardizes the training columns and keeps their means and deviations
  // for FindWinner.
  void StandardizeData();
  void RandomizeWeights();  // uniform in [-0.1, 0.1) from the platform's generator
  void TrainNet();          // from step 1 with random weights
  void ContinueTraining();  // from the step reached
  // Ends training after the step under way; safe from OnFeedback or another thread.
  void StopTraining() { stop_ = true; }

  // The neuron nearest the input once standardized with the stored statistics
  // (first in x, then y order on ties) and its squared distance. Without a
  // winner (null input, distances not below 1.7e308) x and y are left alone.
  void FindWinner(const TVector* input, int& x, int& y, double& distance) const;

  // The map as XML (element set of the map, with dataID as its id); the file is replaced when complete.
  void WriteToXMLText(TextFile& f, bool withHeader, std::string_view dataID) const;
  // Writes the map to a file, replacing it when complete.
  void SaveAsXMLFile(const std::string& fileName, std::string_view dataID) const;
  // False, the map unchanged, when no root of the id is found or its
  // elements are malformed or incomplete.
  bool ReadFromXMLText(TextFile& f, std::string_view dataID);
  // Reads the map of that identifier from a file.
  bool LoadFromXMLFile(const std::string& fileName, std::string_view dataID);
  // Where the last read that failed stopped: its line (1-based; 0 when the
  // file could not be read or holds no map of the id) and what was wrong
  // there, naming the element; empty after a read that succeeded.
  int LoadErrorLine() const { return loadErrorLine_; }
  const std::string& LoadErrorReason() const { return loadErrorReason_; }

private:
  struct Settings {
    int sizeX = 1;
    int sizeY = 1;
    int nrInSens = 1;
    int initialNeighbors = 2;
    int nrOfTrnSteps = 200;
    double initialAlpha = 1.0;
    bool cyclic = false;
    std::string comment;
    int currentStep = 1;  // the next step to train
  };
  class XMLLoad;

  void Reshape(int sizeX, int sizeY, int nrInSens);
  void Feedback(int percent);

  Settings settings_;
  std::unique_ptr<TMat3D> weights_;  // [x][y][input]
  std::unique_ptr<TMatrix> trainData_;
  int nrOfObjects_ = 0;
  std::unique_ptr<TVector> means_;
  std::unique_ptr<TVector> stdDevs_;
  int loadErrorLine_ = 0;
  std::string loadErrorReason_;
  std::atomic<bool> stop_ = false;
};

}  // namespace vrk
