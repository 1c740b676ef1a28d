#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"

namespace vrk {

class EVRKWaveletError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// How a filter that reaches before the start of the signal finds its values:
// periodically, as zeros, or from the signal mirrored about its start.
enum TWLSigExtMode : std::uint8_t { wseWrap, wseZeroPad, wseSymmetric };

// Wavelet families; Daubechies of orders 1..30 is the only one.
enum TWaveletFamily : std::uint8_t { wlfDaubechies };

// Orthonormal Daubechies scaling (low-pass) filters of orders 1..30 with 2N
// taps each, order 1 first and back to back; each sums to sqrt(2) and has unit
// energy. Order N starts at index N * (N - 1).
inline constexpr int kDaubechiesMaxOrder = 30;
// The filter taps, order 1 first.
extern const long double DaubechiesCoeffs[kDaubechiesMaxOrder * (kDaubechiesMaxOrder + 1)];

// A signal of power-of-two length transformed in place by the discrete
// wavelet transform. A forward step leaves the approximation in the first
// half of the values it works on and the detail in the second half.
// Elements are numbered 1..Size.
class TWavelet1D : public TComponent {
public:
  // 256 zero samples, order 2; owned by owner, which deletes it.
  explicit TWavelet1D(TComponent* owner);

  // "TWavelet1D".
  std::string ClassName() const override { return "TWavelet1D"; }

  // 1, 2, 4, ..., 2^23; every change clears the signal.
  int Size() const { return static_cast<int>(signal_.size()); }
  void SetSize(int n);

  // 1..30; the filters have 2 * Order taps.
  int Order() const { return order_; }
  void SetOrder(int order);

  // How filters reach before the signal's start.
  TWLSigExtMode SignalExtMode() const { return extMode_; }
  void SetSignalExtMode(TWLSigExtMode mode) { extMode_ = mode; }

  // The wavelet family of Order.
  TWaveletFamily WaveletFamily() const { return family_; }
  void SetWaveletFamily(TWaveletFamily family) { family_ = family; }

  // Clear zeroes the signal; elements 1..Size, out of range reads 0 and writes are ignored.
  void Clear();
  // Element i (1..Size); out of range reads 0 and writes are ignored.
  double GetElem(int i) const;
  void SetElem(int i, double value);

  // One level over the first n values; n must be even and at most Size
  // (nothing happens for n <= 1).
  void Step(int n, bool inverse);
  void SingleStep(bool inverse);
  // Forward: levels steps from the full length down. Inverse: the steps that
  // undo a forward transform of the same levels, coarsest first.
  void TransformLevels(int levels, bool inverse);
  void InverseTransform(int levels);

private:
  [[noreturn]] void Fail(const std::string& what) const;

  int order_ = 0;
  TWLSigExtMode extMode_ = wseWrap;
  TWaveletFamily family_ = wlfDaubechies;
  std::vector<long double> signal_;
  std::vector<long double> work_;  // one step's output, kept to avoid allocating per step
  std::vector<long double> lowPass_;
  std::vector<long double> highPass_;
};

}  // namespace vrk
