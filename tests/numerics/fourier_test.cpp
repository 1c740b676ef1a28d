#include "numerics/fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace vrk {
namespace {

using Complex = std::complex<long double>;
constexpr double kFftPi = std::numbers::pi;

// X_k = sum_n x_n e^{+2 pi i nk/N}, term by term at extended precision.
Complex DirectLine(const std::vector<Complex>& x, int k) {
  const long long n = static_cast<long long>(x.size());
  Complex sum = 0;
  for (long long j = 0; j < n; ++j) {
    const long double angle = 2 * std::numbers::pi_v<long double> * ((j * k) % n) / n;
    sum += x[static_cast<std::size_t>(j)] * Complex(std::cos(angle), std::sin(angle));
  }
  return sum;
}

std::vector<Complex> RandomComplexSignal(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Complex> x(static_cast<std::size_t>(n));
  for (auto& v : x) v = Complex(value(gen), value(gen));
  return x;
}

void LoadFft(TFastFourier& fft, const std::vector<Complex>& x) {
  fft.SetSpectrumSize(static_cast<int>(x.size()));
  for (int i = 1; i <= fft.SpectrumSize(); ++i) {
    fft.SetRealInput(i, static_cast<double>(x[i - 1].real()));
    fft.SetImagInput(i, static_cast<double>(x[i - 1].imag()));
  }
}

Complex FftElement(const TFastFourier& fft, int k) {
  return Complex(fft.GetRealInput(k + 1), fft.GetImagInput(k + 1));
}

// 1e-12 of the root mean square of the lines, sqrt(sum |x_n|^2) by Parseval.
double RelativeTolerance(const std::vector<Complex>& x) {
  long double energy = 0;
  for (const auto& v : x) energy += std::norm(v);
  return 1e-12 * static_cast<double>(std::sqrt(energy));
}

TEST(TFastFourier, StartsWithDefaults) {
  TFastFourier fft(nullptr);
  EXPECT_EQ(fft.SpectrumSize(), 256);
  EXPECT_EQ(fft.WeightingWindow(), fwRectangle);
  for (int i = 1; i <= 256; ++i) {
    ASSERT_EQ(fft.GetRealInput(i), 0.0);
    ASSERT_EQ(fft.GetImagInput(i), 0.0);
  }
}

TEST(TFastFourier, SizeMustBeAPowerOfTwo) {
  struct Case {
    const char* name;
    int size;
  };
  const Case cases[] = {
      {"zero", 0},
      {"negative", -4},
      {"not a power", 100},
      {"three", 3},
      {"beyond 2^23", 1 << 24},
      {"one low bit plus a high bit", (1 << 24) + 4},
      {"sign bit plus one low bit", INT_MIN + 4},
  };
  TFastFourier fft(nullptr);
  fft.SetName("FFT1");
  fft.SetSpectrumSize(16);
  fft.SetRealInput(3, 2.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      fft.SetSpectrumSize(c.size);
      ADD_FAILURE() << "accepted " << c.size;
    } catch (const EVRKFourierError& e) {
      EXPECT_EQ(e.Message(), "Component \"FFT1\": data length must be power of 2");
    }
    EXPECT_EQ(fft.SpectrumSize(), 16);
    EXPECT_EQ(fft.GetRealInput(3), 2.5);
  }
  EXPECT_THROW(fft.SetSpectrumSize(5), EVRKError);
}

TEST(TFastFourier, SizeChangeClearsSamplesAndUserWeights) {
  TFastFourier fft(nullptr);
  fft.SetWeightingWindow(fwUserDef);
  // Small blocks come from the heap, large ones from the system's zeroed
  // pages or, when the same size comes again, from the blocks the previous
  // change released, full of ones.
  for (int n : {8, 512, 1 << 16, 1 << 16, 1 << 16}) {
    SCOPED_TRACE(n);
    for (int i = 1; i <= fft.SpectrumSize(); ++i) {
      fft.SetRealInput(i, 1.0);
      fft.SetImagInput(i, 1.0);
      fft.SetUserWeight(i, 1.0);
    }
    fft.SetSpectrumSize(n);
    for (int i = 1; i <= n; ++i) {
      ASSERT_EQ(fft.GetRealInput(i), 0.0);
      ASSERT_EQ(fft.GetImagInput(i), 0.0);
    }
    // The weights a new size starts with are all zero, so the user window
    // blanks the samples until weights are given.
    for (int i = 1; i <= n; ++i) fft.SetRealInput(i, 1.0);
    fft.Transform();
    for (int i = 1; i <= n; ++i) ASSERT_EQ(fft.GetRealInput(i), 0.0);
  }
}

TEST(TFastFourier, SizeOneIsAccepted) {
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(1);
  fft.SetRealInput(1, 3.0);
  fft.SetImagInput(1, -4.0);
  fft.Transform();
  EXPECT_EQ(fft.GetRealInput(1), 3.0);
  EXPECT_EQ(fft.GetImagInput(1), -4.0);
  EXPECT_EQ(fft.Magnitude(0), 5.0);
  EXPECT_EQ(fft.Magnitude(1), 0.0);
}

TEST(TFastFourier, IndexesOutOfRangeReadZeroAndAreIgnored) {
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(4);
  for (int i : {-1, 0, 5}) {
    fft.SetRealInput(i, 7.0);
    fft.SetImagInput(i, 7.0);
    fft.SetUserWeight(i, 7.0);
    EXPECT_EQ(fft.GetRealInput(i), 0.0);
    EXPECT_EQ(fft.GetImagInput(i), 0.0);
  }
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(fft.GetRealInput(i), 0.0);
  fft.SetRealInput(1, 1.0);
  fft.Transform();
  for (int k : {-1, 3, 100}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(fft.RealSpectrum(k), 0.0);
    EXPECT_EQ(fft.ImagSpectrum(k), 0.0);
    EXPECT_EQ(fft.Magnitude(k), 0.0);
    EXPECT_EQ(fft.PowerSpectrum(k), 0.0);
    EXPECT_EQ(fft.Phase(k), 0.0);
  }
}

TEST(TFastFourier, ClearImagKeepsRealParts) {
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(4);
  for (int i = 1; i <= 4; ++i) {
    fft.SetRealInput(i, i);
    fft.SetImagInput(i, -i);
  }
  fft.ClearImag();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(fft.GetRealInput(i), i);
    EXPECT_EQ(fft.GetImagInput(i), 0.0);
  }
}

// The transform runs on the widest vector passes the processor has and on
// the plain ones elsewhere; each test below checks every kernel.
class EveryKernel : public ::testing::TestWithParam<detail::FftKernel> {
protected:
  void SetUp() override {
    if (detail::UseFftKernel(GetParam()) != GetParam()) GTEST_SKIP() << "not on this processor";
  }
  void TearDown() override { detail::UseFftKernel(detail::FftKernel::Wider); }
};

INSTANTIATE_TEST_SUITE_P(TFastFourier, EveryKernel,
                         ::testing::Values(detail::FftKernel::Plain, detail::FftKernel::Wide,
                                           detail::FftKernel::Wider),
                         [](const auto& info) {
                           switch (info.param) {
                             case detail::FftKernel::Plain:
                               return "Plain";
                             case detail::FftKernel::Wide:
                               return "Wide";
                             default:
                               return "Wider";
                           }
                         });

// Every line of the transform against the direct sum, over sizes that take
// every combination of the transform's passes: radix 2, 4 and 8 alone, the
// passes of 8 followed by none, one or two of 4, an even and an odd count
// of passes, and a first pass with one and with several blocks of twiddles.
TEST_P(EveryKernel, TransformIsTheUnscaledPositiveExponentDft) {
  for (int n : {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}) {
    SCOPED_TRACE(n);
    const auto x = RandomComplexSignal(n, static_cast<unsigned>(n));
    TFastFourier fft(nullptr);
    LoadFft(fft, x);
    fft.Transform();
    for (int k = 0; k < n; ++k) {
      ASSERT_LT(std::abs(FftElement(fft, k) - DirectLine(x, k)), RelativeTolerance(x)) << "line " << k;
    }
  }
}

// Larger sizes take their twiddles as products of a fine and a coarse
// value, in the second pass from 2^13 on, with the fine tables of the first
// pass growing at 2^16 and 2^18; a sample of lines shows each.
TEST_P(EveryKernel, LargeTransformsMatchTheDftOnSampledLines) {
  for (int n : {1 << 12, 1 << 13, 1 << 14, 1 << 15, 1 << 16, 1 << 17, 1 << 18}) {
    SCOPED_TRACE(n);
    const auto x = RandomComplexSignal(n, static_cast<unsigned>(n));
    TFastFourier fft(nullptr);
    LoadFft(fft, x);
    fft.Transform();
    std::mt19937 gen(7);
    std::vector<int> lines = {0, 1, n / 4, n / 2, n - 1};
    for (int i = 0; i < 24; ++i) lines.push_back(static_cast<int>(gen() % static_cast<unsigned>(n)));
    for (int k : lines) {
      ASSERT_LT(std::abs(FftElement(fft, k) - DirectLine(x, k)), RelativeTolerance(x)) << "line " << k;
    }
  }
}

// From 2^20 on the transform runs in four steps over the samples viewed as
// n1 rows of n2, line k1 + n1 k2 coming from row k1 (n1 = n2 at 2^20,
// n1 = n2 / 2 at 2^21). A sum of tones e^{-2 pi i fj/N} puts N times each
// amplitude on line f and nothing elsewhere, so every line is checked; the
// tones lie in different rows and columns of that view.
TEST_P(EveryKernel, FourStepTransformsPutEachToneOnItsLine) {
  for (int n : {1 << 20, 1 << 21}) {
    SCOPED_TRACE(n);
    const int tones[] = {0, 1, 1024 * 37 + 1001, n / 2 + 777, n - 5};
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::complex<double>> amplitudes;
    for (std::size_t t = 0; t < std::size(tones); ++t) amplitudes.emplace_back(value(gen), value(gen));
    TFastFourier fft(nullptr);
    fft.SetSpectrumSize(n);
    double energy = 0;
    for (int j = 0; j < n; ++j) {
      std::complex<double> sum = 0;
      for (std::size_t t = 0; t < std::size(tones); ++t) {
        const long long turn = static_cast<long long>(j) * tones[t] % n;
        const double angle = -2 * kFftPi * static_cast<double>(turn) / n;
        sum += amplitudes[t] * std::complex<double>(std::cos(angle), std::sin(angle));
      }
      fft.SetRealInput(j + 1, sum.real());
      fft.SetImagInput(j + 1, sum.imag());
      energy += std::norm(sum);
    }
    fft.Transform();
    std::vector<std::complex<double>> expected(static_cast<std::size_t>(n));
    for (std::size_t t = 0; t < std::size(tones); ++t)
      expected[static_cast<std::size_t>(tones[t])] = amplitudes[t] * static_cast<double>(n);
    const double tolerance = 1e-12 * std::sqrt(energy);
    for (int k = 0; k < n; ++k) {
      const std::complex<double> line(fft.GetRealInput(k + 1), fft.GetImagInput(k + 1));
      ASSERT_LT(std::abs(line - expected[static_cast<std::size_t>(k)]), tolerance) << "line " << k;
    }
  }
}

// Conjugating the transform and transforming again gives N times the
// conjugate of the samples: at sizes too large for the direct sum this checks
// every line at once, of the four-step transform over a square (2^20) and an
// oblong (2^23, the largest size) view.
TEST_P(EveryKernel, LargeTransformsRoundTrip) {
  for (int n : {1 << 20, 1 << 23}) {
    SCOPED_TRACE(n);
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(2 * static_cast<std::size_t>(n));
    for (auto& v : x) v = value(gen);
    TFastFourier fft(nullptr);
    fft.SetSpectrumSize(n);
    for (int i = 1; i <= n; ++i) {
      fft.SetRealInput(i, x[2 * (i - 1)]);
      fft.SetImagInput(i, x[2 * (i - 1) + 1]);
    }
    fft.Transform();
    for (int i = 1; i <= n; ++i) fft.SetImagInput(i, -fft.GetImagInput(i));
    fft.Transform();
    double worst = 0;
    for (int i = 1; i <= n; ++i) {
      const double re = fft.GetRealInput(i) / n - x[2 * (i - 1)];
      const double im = -fft.GetImagInput(i) / n - x[2 * (i - 1) + 1];
      worst = std::max(worst, std::hypot(re, im));
    }
    EXPECT_LT(worst, 1e-13);
  }
}

TEST(TFastFourier, ImpulseHasAFlatSpectrum) {
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(8);
  fft.SetRealInput(1, 1.0);
  fft.Transform();
  EXPECT_DOUBLE_EQ(fft.Magnitude(0), 1.0 / 8);
  for (int k = 1; k <= 4; ++k) EXPECT_DOUBLE_EQ(fft.Magnitude(k), 2.0 / 8) << k;
}

TEST(TFastFourier, CosineAndSineGiveTheirAmplitudes) {
  const int n = 256;
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(n);
  for (int i = 1; i <= n; ++i) fft.SetRealInput(i, std::cos(2 * kFftPi * 5 * (i - 1) / n));
  fft.Transform();
  EXPECT_NEAR(fft.RealSpectrum(5), 1.0, 1e-12);
  EXPECT_NEAR(fft.ImagSpectrum(5), 0.0, 1e-12);
  EXPECT_NEAR(fft.Magnitude(5), 1.0, 1e-12);
  EXPECT_NEAR(fft.RealSpectrum(4), 0.0, 1e-12);

  fft.SetSpectrumSize(n);
  for (int i = 1; i <= n; ++i) fft.SetRealInput(i, std::sin(2 * kFftPi * 5 * (i - 1) / n));
  fft.Transform();
  EXPECT_NEAR(fft.RealSpectrum(5), 0.0, 1e-12);
  EXPECT_NEAR(fft.ImagSpectrum(5), 1.0, 1e-12);  // positive exponent
  EXPECT_NEAR(fft.PowerSpectrum(5), 2 * (n / 2.0) * (n / 2.0) / n, 1e-9);
}

// The line at N/2 pairs X_{N/2} with itself, so it counts twice.
TEST(TFastFourier, NyquistLineIsCountedTwice) {
  const int n = 8;
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(n);
  for (int i = 1; i <= n; ++i) fft.SetRealInput(i, (i % 2 == 1) ? 1.0 : -1.0);
  fft.Transform();
  EXPECT_DOUBLE_EQ(fft.GetRealInput(n / 2 + 1), 8.0);
  EXPECT_DOUBLE_EQ(fft.RealSpectrum(4), 2.0);
  EXPECT_DOUBLE_EQ(fft.Magnitude(4), 2.0);
  EXPECT_DOUBLE_EQ(fft.PowerSpectrum(4), 16.0);
  EXPECT_EQ(fft.ImagSpectrum(4), 0.0);

  // The constant line stands alone.
  fft.SetSpectrumSize(n);
  for (int i = 1; i <= n; ++i) fft.SetRealInput(i, 1.0);
  fft.Transform();
  EXPECT_DOUBLE_EQ(fft.RealSpectrum(0), 1.0);
  EXPECT_DOUBLE_EQ(fft.Magnitude(0), 1.0);
  EXPECT_DOUBLE_EQ(fft.PowerSpectrum(0), 8.0);
  EXPECT_EQ(fft.ImagSpectrum(0), 0.0);
}

// The spectral lines combine X_k and X_{N-k} of a complex signal as written.
TEST(TFastFourier, SpectrumLinesOfAComplexSignal) {
  const int n = 16;
  const auto x = RandomComplexSignal(n, 3);
  TFastFourier fft(nullptr);
  LoadFft(fft, x);
  fft.Transform();
  for (int k = 1; k <= n / 2; ++k) {
    SCOPED_TRACE(k);
    const Complex a = DirectLine(x, k);
    const Complex b = DirectLine(x, n - k);
    const double re = static_cast<double>(a.real() + b.real()) / n;
    const double im = static_cast<double>(a.imag() - b.imag()) / n;
    EXPECT_NEAR(fft.RealSpectrum(k), re, 1e-13);
    EXPECT_NEAR(fft.ImagSpectrum(k), im, 1e-13);
    EXPECT_NEAR(fft.Magnitude(k), std::hypot(re, im), 1e-13);
    EXPECT_NEAR(fft.PowerSpectrum(k), static_cast<double>(std::norm(a) + std::norm(b)) / n, 1e-12);
  }
}

TEST(TFastFourier, PhaseLiesWithinPlusMinusHalfPi) {
  struct Case {
    const char* name;
    double shift;     // x_n = cos(2 pi n / N + shift), so X_1 = N/2 e^{-i shift}
    double expected;  // arctan(Im/Re) folds the angle into -pi/2..pi/2
  };
  const Case cases[] = {
      {"no shift", 0.0, 0.0},
      {"small shift", 0.3, -0.3},
      {"negative shift", -1.2, 1.2},
      {"beyond a quarter turn", 2.5, -2.5 + kFftPi},
  };
  const int n = 32;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFastFourier fft(nullptr);
    fft.SetSpectrumSize(n);
    for (int i = 1; i <= n; ++i) fft.SetRealInput(i, std::cos(2 * kFftPi * (i - 1) / n + c.shift));
    fft.Transform();
    EXPECT_NEAR(fft.Phase(1), c.expected, 1e-12);
  }
}

TEST(TFastFourier, PhaseOfAPurelyImaginaryLine) {
  // x = 0, 1, 0, -1 gives X_1 = 2i and X_3 = -2i exactly.
  TFastFourier fft(nullptr);
  fft.SetSpectrumSize(4);
  fft.SetRealInput(2, 1.0);
  fft.SetRealInput(4, -1.0);
  fft.Transform();
  ASSERT_EQ(fft.GetRealInput(2), 0.0);
  EXPECT_DOUBLE_EQ(fft.Phase(1), kFftPi / 2);
  EXPECT_EQ(fft.Phase(0), 0.0);

  fft.SetSpectrumSize(4);
  fft.SetRealInput(2, -1.0);
  fft.SetRealInput(4, 1.0);
  fft.Transform();
  EXPECT_DOUBLE_EQ(fft.Phase(1), -kFftPi / 2);

  // A zero line counts as "otherwise".
  fft.SetSpectrumSize(4);
  fft.Transform();
  EXPECT_DOUBLE_EQ(fft.Phase(2), -kFftPi / 2);
}

TEST(TFastFourier, FrequencyOfLines) {
  struct Case {
    int n, k;
    double dt, expected;
  };
  const Case cases[] = {
      {256, 0, 0.001, 0.0},    {256, 128, 0.001, 500.0}, {8, 4, 0.001, 500.0},
      {512, 1, 0.001, 1000.0 / 512}, {512, 257, 0.001, 0.0}, {512, -1, 0.001, 0.0},
      {64, 16, 0.5, 0.5},
  };
  TFastFourier fft(nullptr);
  for (const auto& c : cases) {
    fft.SetSpectrumSize(c.n);
    EXPECT_DOUBLE_EQ(fft.Frequency(c.k, c.dt), c.expected) << c.n << " " << c.k;
  }
}

// Each window scales both parts of sample i by w_i before the transform; the
// transform of a windowed random signal shows every weight.
TEST(TFastFourier, WindowsWeightTheSamples) {
  using Weight = std::function<double(int i, int n)>;
  auto c = [](int m, int i, int n) { return std::cos(m * kFftPi * (i - n / 2.0) / n); };
  struct Case {
    const char* name;
    TFastFourierWgtWin window;
    Weight weight;
  };
  const Case cases[] = {
      {"rectangle", fwRectangle, [](int, int) { return 1.0; }},
      {"triangle", fwTriangle,
       [](int i, int n) { return i <= n / 2 ? 2.0 * i / n : 2.0 * (n + 1 - i) / n; }},
      {"cos2", fwCos2, [&](int i, int n) { return c(1, i, n) * c(1, i, n); }},
      {"gauss", fwGauss,
       [](int i, int n) {
         const double u = 6.0 * (i - n / 2.0) / n;
         return std::exp(-0.5 * u * u);
       }},
      {"hamming", fwHamming, [&](int i, int n) { return 0.543478261 + 0.456521739 * c(2, i, n); }},
      {"blackman", fwBlackman,
       [&](int i, int n) { return 0.42659 + 0.49656 * c(2, i, n) + 0.076848 * c(4, i, n); }},
      {"blackman-harris", fwBlkmHarris,
       [&](int i, int n) {
         return 0.35875 + 0.48829 * c(2, i, n) + 0.14128 * c(4, i, n) + 0.01168 * c(6, i, n);
       }},
      {"blackman-nuttall", fwBlkmNuttall,
       [&](int i, int n) {
         return 0.3635819 + 0.4891775 * c(2, i, n) + 0.1365995 * c(4, i, n) +
                0.0106411 * c(6, i, n);
       }},
  };
  const int n = 32;
  const auto x = RandomComplexSignal(n, 11);
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    std::vector<Complex> windowed(x);
    for (int i = 1; i <= n; ++i) windowed[i - 1] *= cs.weight(i, n);
    TFastFourier fft(nullptr);
    LoadFft(fft, x);
    fft.SetWeightingWindow(cs.window);
    fft.Transform();
    for (int k = 0; k < n; ++k) {
      ASSERT_LT(std::abs(FftElement(fft, k) - DirectLine(windowed, k)), 1e-13) << "line " << k;
    }
  }
}

TEST(TFastFourier, WindowsHaveTheirUsualShape) {
  struct Case {
    const char* name;
    TFastFourierWgtWin window;
    int i;  // of N = 4
    double weight;
  };
  const Case cases[] = {
      {"triangle edge", fwTriangle, 1, 0.5},   {"triangle centre", fwTriangle, 2, 1.0},
      {"triangle centre", fwTriangle, 3, 1.0}, {"triangle edge", fwTriangle, 4, 0.5},
      {"hamming peak", fwHamming, 2, 1.0},     {"hamming end", fwHamming, 4, 0.086956522},
      {"cos2 peak", fwCos2, 2, 1.0},           {"gauss peak", fwGauss, 2, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An impulse at sample i transforms to lines of magnitude w_i.
    TFastFourier fft(nullptr);
    fft.SetSpectrumSize(4);
    fft.SetRealInput(c.i, 1.0);
    fft.SetWeightingWindow(c.window);
    fft.Transform();
    EXPECT_NEAR(std::abs(FftElement(fft, 1)), c.weight, 1e-9);
  }
}

TEST(TFastFourier, UserWindowUsesTheGivenWeights) {
  // Created weights are all one, so the user window starts as a rectangle.
  TFastFourier fresh(nullptr);
  for (int i = 1; i <= 256; ++i) fresh.SetRealInput(i, 1.0);
  fresh.SetWeightingWindow(fwUserDef);
  fresh.Transform();
  EXPECT_DOUBLE_EQ(fresh.RealSpectrum(0), 1.0);

  const int n = 8;
  const auto x = RandomComplexSignal(n, 5);
  TFastFourier fft(nullptr);
  fft.SetWeightingWindow(fwUserDef);
  LoadFft(fft, x);
  std::vector<Complex> windowed(x);
  for (int i = 1; i <= n; ++i) {
    fft.SetUserWeight(i, 0.25 * i);
    windowed[i - 1] *= 0.25 * i;
  }
  fft.Transform();
  for (int k = 0; k < n; ++k) EXPECT_LT(std::abs(FftElement(fft, k) - DirectLine(windowed, k)), 1e-13);
}

}  // namespace
}  // namespace vrk
