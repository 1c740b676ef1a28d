#pragma once

// One-based array of double-precision reals.

#include <span>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"

namespace vrk {

class EVRKVectorError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// A one-based array of double-precision reals with statistics and sorting.
class TVector : public TComponent {
public:
  // A vector of one element owned by owner, which deletes it; ClassName gives "TVector".
  explicit TVector(TComponent* owner);
  ~TVector() override;
  std::string ClassName() const override { return "TVector"; }

  // The number of elements, at least 1.
  int NrOfElem() const { return static_cast<int>(elems_.size()); }
  // Counts below 1 and the current count are ignored.
  void SetVecSize(int count);
  // False (nothing done) for a count below 1; keeps the first min(old, new)
  // values, new elements are 0.
  bool Resize(int count);

  // Indexes outside 1..NrOfElem read 0; writes there are dropped without an
  // event. Inline: element access is what the loops of callers do most.
  double GetVal(int index) const
  {
    return index < 1 || index > NrOfElem() ? 0 : elems_[static_cast<std::size_t>(index - 1)];
  }
  void SetVal(int index, double value)
  {
    if (index < 1 || index > NrOfElem())
      return;
    elems_[static_cast<std::size_t>(index - 1)] = value;
    Changed();
  }
  // The elements in order, for bulk access (NumPy views); valid until the
  // size changes; writes through it fire no OnChange.
  double* Data() { return elems_.data(); }
  const double* Data() const { return elems_.data(); }
  // Puts value into every element.
  void Fill(double value);

  // Quartiles of the elements first..last, by the rule of QuartilesOfData.
  bool Quartiles(int first, int last, double& q1, double& q2, double& q3);
  // Sorts the elements first..last.
  void SortElems(bool ascending, int first, int last);

  // Fired after a change of the elements.
  TNotifyEvent OnChange;
  // Fired per exchange with ExchgWhat 0 and the two indexes exchanged.
  TSortExchgEvent OnSortExchange;

private:
  void Changed()
  {
    if (OnChange)
      OnChange(this);
  }

  std::vector<double> elems_;
};

// Sorts data ascending and interpolates its quartiles at the positions
// (n + 1) * p, p = 0.25, 0.5, 0.75; an empty span gives 0 three times.
// Shared by the vector, the matrix and the data table. Positions below 1 give
// the smallest value, beyond n the largest. NumPy's default rule differs,
// (n - 1) p + 1: for 1, 2, 3, 4 the quartiles here are 1.25, 2.5, 3.75,
// numpy.percentile's 1.75, 2.5, 3.25.
void QuartilesOfData(std::span<double> data, double& q1, double& q2, double& q3);

}  // namespace vrk
