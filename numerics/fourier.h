#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"

namespace vrk {

class EVRKFourierError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Weighting windows applied before the transform; fwUserDef uses SetUserWeight.
enum TFastFourierWgtWin : std::uint8_t {
  fwRectangle,
  fwTriangle,
  fwCos2,
  fwGauss,
  fwHamming,
  fwBlackman,
  fwBlkmHarris,
  fwBlkmNuttall,
  fwUserDef,
};

namespace detail {
struct FftPlan;
// The passes a transform runs on: the widest vector ones the processor has
// (Wide: two complex values a register, Wider: four), else the plain ones;
// also chosen here so that each can be tested.
enum class FftKernel : std::uint8_t { Plain, Wide, Wider };
FftKernel ActiveFftKernel();
// A kernel falls back to the next narrower where unsupported; returns the
// kernel in effect.
FftKernel UseFftKernel(FftKernel kernel);

// Doubles that start all zero. A large block is mapped from the system,
// which zeroes each page when it is first touched, so preparing a size does
// not write the whole block, or is one released earlier and kept, cleared
// again; std::bad_alloc on failure.
class ZeroedDoubles {
public:
  ZeroedDoubles() = default;
  explicit ZeroedDoubles(std::size_t count);
  ZeroedDoubles(ZeroedDoubles&& other) noexcept { Swap(other); }
  ZeroedDoubles& operator=(ZeroedDoubles&& other) noexcept {
    ZeroedDoubles(std::move(other)).Swap(*this);
    return *this;
  }
  ~ZeroedDoubles();
  double& operator[](std::size_t i) { return data_[i]; }
  double operator[](std::size_t i) const { return data_[i]; }
  double* data() { return data_; }
  std::size_t size() const { return size_; }

private:
  void Swap(ZeroedDoubles& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
  }
  double* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};
}  // namespace detail

// One block of N complex samples (N a power of two), windowed and transformed
// in place: X_k = sum_n x_n e^{+2 pi i nk/N}, unscaled. Samples are numbered
// 1..N; spectral lines 0..N/2 combine X_k with X_{N-k}, so a real input gives
// the amplitudes of its cosine and sine terms. Indexes out of range read 0
// and are ignored by the setters.
//
// The sign is the opposite of NumPy's numpy.fft.fft (e^{-2 pi i nk/N}):
// X_k here is N * numpy.fft.ifft(x)[k], for a real x the complex conjugate
// of numpy.fft.fft(x)[k]. For real samples x_n = a_0 + sum_k (a_k cos(2 pi kn/N)
// + b_k sin(2 pi kn/N)), n = 0..N-1, and 0 < k < N/2:
//   RealSpectrum(k) = a_k, ImagSpectrum(k) = b_k,
//   Magnitude(k) = sqrt(a_k^2 + b_k^2), the amplitude,
//   PowerSpectrum(k) = Magnitude(k)^2 * N/2;
// line 0 holds the mean (Magnitude(0) = |a_0|, PowerSpectrum(0) = N a_0^2),
// and line N/2 twice its cosine amplitude. Example, N = 64, fwRectangle,
// x_n = 2 cos(2 pi 8n/64): Magnitude(8) = 2, PowerSpectrum(8) = 128, Phase(8) = 0;
// x_n = 2 sin(2 pi 8n/64): ImagSpectrum(8) = 2. A window other than
// fwRectangle scales a sine centred on a line by the window's mean weight.
class TFastFourier : public TComponent {
public:
  // 256 zero samples, fwRectangle; owned by owner, which deletes it.
  explicit TFastFourier(TComponent* owner);
  ~TFastFourier() override;

  // "TFastFourier".
  std::string ClassName() const override { return "TFastFourier"; }

  // 1, 2, 4, ..., 2^23; every change clears the samples and the user weights.
  int SpectrumSize() const { return size_; }
  void SetSpectrumSize(int n);

  // The window Transform multiplies the samples by first.
  TFastFourierWgtWin WeightingWindow() const { return window_; }
  void SetWeightingWindow(TFastFourierWgtWin window) { window_ = window; }

  // Element i: a sample before Transform, transform value X_{i-1} after it.
  double GetRealInput(int i) const;
  double GetImagInput(int i) const;
  void SetRealInput(int i, double value);
  void SetImagInput(int i, double value);
  // Real and imaginary part of each element in turn (2 * SpectrumSize
  // values), for copying samples in and the transform out whole.
  double* Samples() { return data_.data(); }
  // Sets every imaginary part to 0, for a real input.
  void ClearImag();

  // Weight of sample i under fwUserDef.
  void SetUserWeight(int i, double weight);

  // Windows the samples, then replaces them by their transform.
  void Transform();

  // Frequency of line k (1..N/2) for sampling interval dt; 0 otherwise.
  double Frequency(int k, double dt) const;
  // (Re X_k + Re X_{N-k}) / N: the cosine amplitude a_k of a real input.
  double RealSpectrum(int k) const;
  // (Im X_k - Im X_{N-k}) / N: the sine amplitude b_k of a real input; 0 at line 0.
  double ImagSpectrum(int k) const;
  // |X_k + conj X_{N-k}| / N: the amplitude of line k, not its power.
  double Magnitude(int k) const;
  // (|X_k|^2 + |X_{N-k}|^2) / N, for a real input Magnitude(k)^2 * N/2 (N a_0^2 at line 0).
  double PowerSpectrum(int k) const;
  // arctan(Im X_k / Re X_k), in -pi/2..pi/2.
  double Phase(int k) const;

private:
  void ApplyWindow();
  bool IsLine(int k) const { return k >= 0 && k <= size_ / 2; }
  double Re(int k) const { return data_[2 * static_cast<std::size_t>(k)]; }
  double Im(int k) const { return data_[2 * static_cast<std::size_t>(k) + 1]; }

  int size_ = 0;
  TFastFourierWgtWin window_ = fwRectangle;
  detail::ZeroedDoubles data_;     // re, im of each element
  detail::ZeroedDoubles weights_;  // user weights
  std::unique_ptr<detail::FftPlan> plan_;
};

}  // namespace vrk
