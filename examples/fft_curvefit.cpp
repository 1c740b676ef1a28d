// The numerics without a window: the spectrum of a sampled signal, and a
// straight line and a Gaussian fitted to measured points.
#include <numerics/fourier.h>
#include <numerics/math2.h>

#include <cmath>
#include <cstdio>
#include <numbers>

int main()
{
  // 256 samples, taken every millisecond, of a 125 Hz sine and a weaker 250 Hz one.
  constexpr int n = 256;
  constexpr double dt = 0.001;
  vrk::TFastFourier fft(nullptr);
  fft.SetSpectrumSize(n);
  fft.SetWeightingWindow(vrk::fwCos2);
  for (int i = 1; i <= n; ++i) {  // samples count from 1
    const double t = (i - 1) * dt;
    fft.SetRealInput(i, std::sin(2 * std::numbers::pi * 125 * t) + 0.3 * std::sin(2 * std::numbers::pi * 250 * t));
  }
  fft.Transform();
  int peak = 1;
  for (int k = 1; k <= n / 2; ++k)
    if (fft.Magnitude(k) > fft.Magnitude(peak))
      peak = k;
  std::printf("strongest line: %.1f Hz\n", fft.Frequency(peak, dt));

  // Points along y = 2x + 1 with a little scatter.
  vrk::TRegressor fit(nullptr);
  fit.Init();
  const double scatter[] = {0.05, -0.04, 0.02, -0.03, 0.01, 0.04};
  for (int i = 0; i < 6; ++i)
    fit.EnterStatValue(i, 2 * i + 1 + scatter[i]);
  double k = 0, d = 0, r2 = 0;
  fit.CalcLinFit(k, d, r2);
  std::printf("line: y = %.3f x + %.3f (r2 %.4f)\n", k, d, r2);

  // A peak: y = 3 exp(-(x - 5)^2 / 2).
  fit.Init();
  for (double x = 2; x <= 8; x += 0.5)
    fit.EnterStatValue(x, 3 * std::exp(-(x - 5) * (x - 5) / 2));
  double a = 0, x0 = 0, w = 0;
  fit.CalcGaussFit(a, x0, w, r2);
  std::printf("peak: height %.3f at %.3f, width %.3f\n", a, x0, w);
  return std::abs(fft.Frequency(peak, dt) - 125) < 5 && std::abs(k - 2) < 0.05 && std::abs(x0 - 5) < 0.01 ? 0 : 1;
}
