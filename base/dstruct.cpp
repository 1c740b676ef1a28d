#include "base/dstruct.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vrk {

// ---- Combinations and permutations -------------------------------------------

bool NextCombination(TBytes& comb, int n)
{
  if (comb.empty())
    return false;
  const int k = comb[0];
  if (k < 1 || k > n || n > 255 || static_cast<int>(comb.size()) <= k)
    return false;
  for (int p = k; p >= 1; --p) {
    if (comb[p] >= n - k + p)
      continue;
    ++comb[p];
    for (int q = p + 1; q <= k; ++q)
      comb[q] = static_cast<std::uint8_t>(comb[q - 1] + 1);
    return true;
  }
  return false;
}

namespace {

// One level of the permutation step: moves the value n - a + 1 within 1..a.
bool PermutationStep(TBytes& perm, int n, int a)
{
  if (a <= 1)
    return false;
  const std::uint8_t v = static_cast<std::uint8_t>(n - a + 1);
  int at = 0;
  for (int i = 1; i <= a; ++i)
    if (perm[i] == v)
      at = i;
  if (at == 0)
    return false;  // not the members 1..n
  if (at != a) {
    std::swap(perm[at], perm[at + 1]);
    return true;
  }
  if (!PermutationStep(perm, n, a - 1))
    return false;
  for (int i = a; i > 1; --i)
    perm[i] = perm[i - 1];
  perm[1] = v;
  return true;
}

}  // namespace

bool NextPermutation(TBytes& perm)
{
  if (perm.empty())
    return false;
  const int n = perm[0];
  if (n <= 1 || static_cast<int>(perm.size()) <= n)
    return false;
  // A failing step may have moved nothing, but check the members first so
  // that foreign values never leave perm half changed.
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  for (int i = 1; i <= n; ++i) {
    if (perm[i] < 1 || perm[i] > n || seen[perm[i]])
      return false;
    seen[perm[i]] = true;
  }
  return PermutationStep(perm, n, n);
}

// ---- Nearest array value -------------------------------------------------------

int IndexOfNearestArrayValue(double x, std::span<const double> data)
{
  int best = -1;
  double bestDistance = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const double distance = std::fabs(x - data[i]);
    if (!(distance < uc_MaxDouble) || (best >= 0 && distance >= bestDistance))
      continue;
    best = static_cast<int>(i);
    bestDistance = distance;
  }
  return best;
}

int IndexOfNearestArrayValue(int x, std::span<const int> data)
{
  int best = -1;
  std::int64_t bestDistance = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // In 64 bits: the distance of two ints may not fit in one.
    const std::int64_t distance = std::llabs(std::int64_t{x} - data[i]);
    if (best >= 0 && distance >= bestDistance)
      continue;
    best = static_cast<int>(i);
    bestDistance = distance;
  }
  return best;
}

}  // namespace vrk
