/*
 * Computes quartiles of sorted data by interpolating between neighbouring values and implements
 * TVector sizing, filling, range quartiles and a comb sort. QuartilesOfData sorts the span it is
 * given and reads three interpolated positions. TVector::Quartiles passes it a copy of the range,
 * so the vector's own order is untouched. Allocation failures become EVRKVectorError.
 */
#include "numerics/vector.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "numerics/math1.h"

namespace vrk {

namespace {

// x(1..n) sorted; the quartile at (n + 1) * p, interpolated between neighbours.
double InterpolatedQuantile(std::span<const double> x, double p)
{
  const auto n = static_cast<double>(x.size());
  const double position = (n + 1) * p;
  // With n = 5 and p = 0.25, position 1.5 gives k = 1 and f = 0.5, halfway between the first and
  // second elements.
  auto k = static_cast<std::size_t>(position);
  double f = position - static_cast<double>(k);
  // Positions below 1 take the first element.
  if (k == 0) {
    k = 1;
    f = 0;
  }
  // Positions at or past n take the last element, so x[k] is never read past the end; the span
  // must not be empty.
  if (k >= x.size())
    return x.back();
  return x[k - 1] + (x[k] - x[k - 1]) * f;
}

}  // namespace

void QuartilesOfData(std::span<double> data, double& q1, double& q2, double& q3)
{
  // On empty input all three stay 0.
  q1 = q2 = q3 = 0;
  if (data.empty())
    return;
  // Sorts the caller's data in place.
  SortArray(data, true);
  q1 = InterpolatedQuantile(data, 0.25);
  q2 = InterpolatedQuantile(data, 0.5);
  q3 = InterpolatedQuantile(data, 0.75);
}

TVector::TVector(TComponent* owner) : TComponent(owner)
{
  try {
    elems_.assign(1, 0.0);
  } catch (const std::bad_alloc&) {
    throw EVRKVectorError("Component \"" + Name() + "\": not enough memory on heap");
  }
}

TVector::~TVector() = default;

void TVector::SetVecSize(int count)
{
  // Counts below 1 are ignored silently, unlike Resize, which reports them.
  if (count < 1 || count == NrOfElem())
    return;
  Resize(count);
}

bool TVector::Resize(int count)
{
  // An unchanged size succeeds before the count is checked, and fires no event.
  if (count == NrOfElem())
    return true;
  if (count < 1)
    return false;
  try {
    elems_.resize(static_cast<std::size_t>(count), 0.0);
  } catch (const std::bad_alloc&) {
    throw EVRKVectorError("Component \"" + Name() + "\": not enough memory");
  } catch (const std::length_error&) {
    throw EVRKVectorError("Component \"" + Name() + "\": not enough memory");
  }
  Changed();
  return true;
}

void TVector::Fill(double value)
{
  std::fill(elems_.begin(), elems_.end(), value);
  Changed();
}

bool TVector::Quartiles(int first, int last, double& q1, double& q2, double& q3)
{
  q1 = q2 = q3 = 0;
  first = std::clamp(first, 1, NrOfElem());
  last = std::clamp(last, 1, NrOfElem());
  if (first > last)
    std::swap(first, last);
  std::vector<double> sorted;
  try {
    // Copies elements first..last so the sort inside QuartilesOfData leaves elems_ alone.
    sorted.assign(elems_.begin() + (first - 1), elems_.begin() + last);
  } catch (const std::bad_alloc&) {
    throw EVRKVectorError("Component \"" + Name() + "\": not enough memory on heap");
  }
  QuartilesOfData(sorted, q1, q2, q3);
  return true;
}

void TVector::SortElems(bool ascending, int first, int last)
{
  // Ordered before clamping, so first 0 and last 100 on ten elements sort all ten.
  if (first > last)
    std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, NrOfElem());
  if (last - first <= 0)
    return;
  // The exchanges are reported one by one, so this comb sort stays a plain
  // loop; the library's fast one (SortArray) reports passes only.
  auto x = [this](int i) -> double& { return elems_[static_cast<std::size_t>(i - 1)]; };
  int gap = last - first;
  bool swapped = false;
  do {
    gap = std::max(1, static_cast<int>(gap / 1.3));
    swapped = false;
    for (int i = first; i + gap <= last; ++i) {
      const bool exchange = ascending ? x(i) > x(i + gap) : x(i) < x(i + gap);
      if (!exchange)
        continue;
      std::swap(x(i), x(i + gap));
      swapped = true;
      if (OnSortExchange)
        OnSortExchange(this, 0, i, i + gap, 0, 0);
    }
  } while (gap > 1 || swapped);
  Changed();
}

}  // namespace vrk
