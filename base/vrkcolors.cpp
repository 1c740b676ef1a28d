/*
 * Does channel arithmetic on platform colour values and keeps TColorArray, a 1-based colour scale.
 * Each routine that reads channels goes through Split, so a system colour is resolved to its RGB
 * value before any arithmetic. TColorArray keeps its colours in a vector of 1000 entries after
 * construction, filled as a rainbow. FillByInterpolation fills the scale, and StoreOnFile and
 * LoadFromFile move a range to and from a text file: a header line "first last", then one
 * hexadecimal colour per line. Each method that alters the entries calls Changed, which fires
 * OnChange.
 */
#include "base/vrkcolors.h"

#include "base/stringl.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

namespace vrk {

// ---- Colour tables -------------------------------------------------------------

const std::array<TColor, 11> ColorArray_Rainbow = {
    0x400020, 0x800060, 0xEF1200, 0xF56E00, 0xFFF400, 0x00FF18,
    0x00F6FF, 0x00C1FF, 0x0013FF, 0x00008D, 0x000040};

const std::array<TColor, 11> ColorArray_Geo1 = {
    0xDED2BD, 0x639F63, 0x89BA88, 0xA7CFAD, 0xC5E5D2, 0xCBF1F5,
    0x96CEEA, 0x6CAED8, 0x3586BD, 0x426594, 0xF0FAFC};

const std::array<TColor, 11> ColorArray_Geo2 = {
    0xDFAE7F, 0xDEB68C, 0xE3BE9B, 0xE2C9AD, 0xDCCCBB, 0x90BBAC,
    0x99C9C6, 0xA4D7DA, 0xA1C8DA, 0x9AB6C5, 0x96ACC8};

const std::array<TColor, 7> ColorArray_Circle = {
    0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x0000FF};

const std::array<TColor, 47> PredefinedColors = {
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
    clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite,
    clMoneyGreen, clSkyBlue, clCream, clMedGray,
    clActiveBorder, clActiveCaption, clAppWorkSpace, clBackground, clBtnFace,
    clBtnHighlight, clBtnShadow, clBtnText, clCaptionText, clDefault, clGrayText,
    clHighlight, clHighlightText, clInactiveBorder, clInactiveCaption,
    clInactiveCaptionText, clInfoBk, clInfoText, clMenu, clMenuText, clNone,
    clScrollBar, cl3DDkShadow, cl3DLight, clWindow, clWindowFrame, clWindowText};

// ---- Colour routines -----------------------------------------------------------

namespace {

struct Channels {
  int r, g, b;
};

// A system colour's low bits are an index, not a colour: resolve it first.
Channels Split(TColor c)
{
  const TColor rgb = ColorToRGB(c);
  return {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)};
}

double Clamp01(double x)
{
  if (!(x > 0))  // NaN too
    return 0;
  return std::min(x, 1.0);
}

int ClampChannel(int v)
{
  return std::clamp(v, 0, 255);
}

int InterpolateChannel(int a, int b, double f)
{
  // The result always lies between a and b, so it stays a valid channel; e.g. a 0, b 255, f 0.5
  // gives 127.5, truncated to 127.
  return TruncInt(a + (b - a) * f);
}

}  // namespace

TColor InterpolateColor(TColor c1, TColor c2, double f)
{
  f = Clamp01(f);
  const Channels a = Split(c1);
  const Channels b = Split(c2);
  return RGB(InterpolateChannel(a.r, b.r, f), InterpolateChannel(a.g, b.g, f),
             InterpolateChannel(a.b, b.b, f));
}

TColor Interpolate3Colors(TColor c1, TColor c2, TColor c3, double f)
{
  f = Clamp01(f);
  // f 0.5 lands on c2 through the first branch; f 0.75 becomes InterpolateColor(c2, c3, 0.5).
  if (f <= 0.5)
    return InterpolateColor(c1, c2, 2 * f);
  return InterpolateColor(c2, c3, 2 * (f - 0.5));
}

TColor ReverseRGBColor(TColor c)
{
  const Channels ch = Split(c);
  return RGB(ch.b, ch.g, ch.r);
}

TColor InvertColor(TColor c)
{
  const Channels ch = Split(c);
  return RGB(255 - ch.r, 255 - ch.g, 255 - ch.b);
}

int RGBtoGray(int r, int g, int b)
{
  // The weights sum to 1, so channels in 0..255 give a grey in 0..255; e.g. (200, 100, 0) gives 60
  // + 59 + 0 = 119.
  return RoundInt(0.3 * r + 0.59 * g + 0.11 * b);
}

TColor RGBtoGrayColor(int r, int g, int b)
{
  // The clamp covers callers that pass channels outside 0..255.
  const int gray = ClampChannel(RGBtoGray(r, g, b));
  return RGB(gray, gray, gray);
}

TColor ColorToGrayColor(TColor c)
{
  const Channels ch = Split(c);
  return RGBtoGrayColor(ch.r, ch.g, ch.b);
}

double RGBColorDistance(TColor c1, TColor c2)
{
  const Channels a = Split(c1);
  const Channels b = Split(c2);
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // 195075 is 3 * 255 * 255, the squared distance from black to white, so that pair gives exactly
  // 1.
  return std::sqrt((dr * dr + dg * dg + db * db) / 195075.0);
}

TColor RandomColor()
{
  const int r = Random(256);
  const int g = Random(256);
  const int b = Random(256);
  return RGB(r, g, b);
}

namespace {
// The width is taken in byte arithmetic too, so 0..255 spans all 256 values
// and a low above the high wraps round.
int RandomChannel(std::uint8_t low, std::uint8_t high)
{
  // E.g. low 250, high 5: the byte difference is 11, so the width is 12, and the byte cast folds
  // 250..261 to 250..255 and 0..5.
  const int width = static_cast<std::uint8_t>(high - low) + 1;
  return static_cast<std::uint8_t>(low + Random(width));
}
}  // namespace

TColor RandomColor(std::uint8_t rLow, std::uint8_t rHigh, std::uint8_t gLow, std::uint8_t gHigh,
                   std::uint8_t bLow, std::uint8_t bHigh)
{
  const int r = RandomChannel(rLow, rHigh);
  const int g = RandomChannel(gLow, gHigh);
  const int b = RandomChannel(bLow, bHigh);
  return RGB(r, g, b);
}

void HSItoRGB(double h, double s, double i, int& r, int& g, int& b)
{
  // A hue outside 0..360, NaN included, becomes red's 0.
  if (!(h >= 0 && h < 360))
    h = 0;
  s = Clamp01(s);
  i = Clamp01(i);
  // Without saturation every channel is the intensity, whatever the hue.
  if (s == 0) {
    r = g = b = RoundInt(255 * i);
    return;
  }
  const double sector = h / 60;
  // Each 60-degree sector picks which channel gets v, p, q or t; e.g. h 90 gives sector 1 with f
  // 0.5, so green is v and red is q, half way down.
  const int sectorIx = std::min(TruncInt(sector), 5);
  const double f = sector - sectorIx;
  const int v = RoundInt(255 * i);
  const int p = RoundInt(255 * i * (1 - s));
  const int q = RoundInt(255 * i * (1 - f * s));
  const int t = RoundInt(255 * i * (1 - (1 - f) * s));
  switch (sectorIx) {
  case 0: r = v; g = t; b = p; break;
  case 1: r = q; g = v; b = p; break;
  case 2: r = p; g = v; b = t; break;
  case 3: r = p; g = q; b = v; break;
  case 4: r = t; g = p; b = v; break;
  // Sector 5, magenta to red.
  default: r = v; g = p; b = q; break;
  }
}

void RGBtoHSI(int r, int g, int b, double& h, double& s, double& i)
{
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  // Intensity is the largest channel; black leaves saturation and hue at 0.
  i = mx / 255.0;
  if (mx == 0) {
    s = 0;
    h = 0;
    return;
  }
  s = static_cast<double>(mx - mn) / mx;
  // A grey has no hue and reports -1.
  if (s == 0) {
    h = -1;
    return;
  }
  const double d = mx - mn;
  // Blue strictly largest centres the hue on 240 and green above red on 120; otherwise red leads.
  // E.g. (255, 0, 128) gives 60 * (0 - 128) / 255, about -30.1, wrapped below to about 329.9.
  if (b > r && b > g)
    h = 60 * ((r - g) / d + 4);
  else if (g > r)
    h = 60 * ((b - r) / d + 2);
  else
    h = 60 * ((g - b) / d);
  if (h < 0)
    h += 360;
}

void RGBtoCMY(std::uint8_t r, std::uint8_t g, std::uint8_t b, double& c, double& m, double& y)
{
  // Byte inputs keep each result in 0..1.
  c = 1 - r / 255.0;
  m = 1 - g / 255.0;
  y = 1 - b / 255.0;
}

void CMYtoRGB(double c, double m, double y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
{
  // Clamping first keeps each product in 0..255, so the byte cast never wraps.
  r = static_cast<std::uint8_t>(RoundInt((1 - Clamp01(c)) * 255));
  g = static_cast<std::uint8_t>(RoundInt((1 - Clamp01(m)) * 255));
  b = static_cast<std::uint8_t>(RoundInt((1 - Clamp01(y)) * 255));
}

void CMYtoCMYK(double& c, double& m, double& y, double& k)
{
  c = Clamp01(c);
  m = Clamp01(m);
  y = Clamp01(y);
  // k is the share common to all three; e.g. c 0.2, m 0.5, y 0.7 gives k 0.2 and c 0, m 0.3, y
  // 0.5.
  k = std::min({c, m, y});
  c -= k;
  m -= k;
  y -= k;
}

void CMYKtoCMY(double& c, double& m, double& y, double k)
{
  // k is added back and each sum clamped to 1.
  c = Clamp01(c + k);
  m = Clamp01(m + k);
  y = Clamp01(y + k);
}

namespace {

struct Relative {
  double r, g, b;
};

Relative SpectrumChannels(double w)
{
  // Piecewise linear ramps; e.g. 470 nm gives green (470 - 440) / 50 = 0.6 and full blue. Outside
  // 380..780 the result is black.
  if (w >= 380 && w < 440)
    return {(440 - w) / 60, 0, 1};
  if (w >= 440 && w < 490)
    return {0, (w - 440) / 50, 1};
  if (w >= 490 && w < 510)
    return {0, 1, (510 - w) / 20};
  if (w >= 510 && w < 580)
    return {(w - 510) / 70, 1, 0};
  if (w >= 580 && w < 645)
    return {1, (645 - w) / 65, 0};
  if (w >= 645 && w < 780)
    return {1, 0, 0};
  return {0, 0, 0};
}

// The eye's sensitivity falls off towards both ends of the spectrum.
double IntensityFactor(double w)
{
  // E.g. 740 nm and 400 nm both give 0.3 + 0.7 * 0.5 = 0.65.
  double factor = 1;
  if (w > 700)
    factor = 0.3 + 0.7 * (780 - w) / 80;
  else if (w < 420)
    factor = 0.3 + 0.7 * (w - 380) / 40;
  return std::max(factor, 0.0);
}

// A negative gamma would lift a channel above 255 and spill into the next.
int GammaChannel(double factor, double channel, double gamma)
{
  // A zero channel stays 0 here rather than going through pow, where a gamma of 0 would make it 1
  // and so 255.
  if (!(factor > 0 && channel > 0))
    return 0;
  return ClampChannel(RoundInt(255 * std::pow(factor * channel, gamma)));
}

}  // namespace

TColor WavelengthToColor(int wavelength, double gamma)
{
  const double w = wavelength;
  const Relative ch = SpectrumChannels(w);
  const double factor = IntensityFactor(w);
  return RGB(GammaChannel(factor, ch.r, gamma), GammaChannel(factor, ch.g, gamma),
             GammaChannel(factor, ch.b, gamma));
}

// ---- TColorArray ---------------------------------------------------------------

namespace {

[[noreturn]] void RaiseFor(const TComponent& component, const char* text)
{
  // The message names the component, e.g. Component "Scale1": not enough memory.
  throw EVRKColArrayError("Component \"" + component.Name() + "\": " + text);
}

// Reads the lines of a text file, with CR LF or LF ends; false when the file
// cannot be opened or read.
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines)
{
  std::ifstream in(fileName, std::ios::binary);
  if (!in)
    return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  // Running out of lines sets eof and fail, which is the normal end; only bad counts as a read
  // failure.
  return !in.bad();
}

// 2^24, the number of 24-bit colours.
constexpr int kMaxFileColors = 1 << 24;

bool ParseIndexes(const std::string& line, int& first, int& last)
{
  std::istringstream fields(line);
  std::string a, b, extra;
  // Exactly two fields; a third one rejects the line.
  if (!(fields >> a >> b) || (fields >> extra))
    return false;
  return TryStrToInt(a, first) && TryStrToInt(b, last);
}

// A colour line holds at least one hexadecimal digit.
bool ParseColor(const std::string& line, TColor& color)
{
  int pos = 1;
  const int value = ScanHex(line, pos);
  // ScanHex starts at position 1 and moves pos past what it reads; the value counts only when pos
  // moved and the character just before it is a hexadecimal digit.
  if (pos < 2 || !IsHexChar(line[static_cast<std::size_t>(pos) - 2]))
    return false;
  color = value;
  return true;
}

}  // namespace

TColorArray::TColorArray(TComponent* owner) : TComponent(owner)
{
  try {
    // An allocation failure leaves the constructor as EVRKColArrayError, not bad_alloc.
    colors_.assign(1000, clBlack);
  } catch (const std::bad_alloc&) {
    RaiseFor(*this, "not enough memory on heap");
  }
  FillByInterpolation(0, ColorArray_Rainbow);
}

void TColorArray::SetSize(int n)
{
  // A count below 1 is ignored silently, while Resize would report it with false.
  if (n >= 1 && n != Size())
    Resize(n);
}

TColor TColorArray::GetColorElem(int i) const
{
  // Out-of-range indexes clamp: 0 reads colour 1, Size + 5 reads the last.
  return colors_[static_cast<std::size_t>(std::clamp(i, 1, Size()) - 1)];
}

void TColorArray::SetColorElem(int i, TColor c)
{
  // Out-of-range writes are dropped without firing OnChange.
  if (i < 1 || i > Size())
    return;
  colors_[static_cast<std::size_t>(i) - 1] = c;
  Changed();
}

bool TColorArray::Resize(int n)
{
  if (n == Size())
    return true;
  if (n < 1)
    return false;
  try {
    // New entries are black; an allocation failure throws EVRKColArrayError rather than returning
    // false.
    colors_.resize(static_cast<std::size_t>(n), clBlack);
  } catch (const std::bad_alloc&) {
    RaiseFor(*this, "not enough memory");
  } catch (const std::length_error&) {
    RaiseFor(*this, "not enough memory");
  }
  Changed();
  return true;
}

// One colour fills the whole array; without colours there is nothing to
// interpolate between and the array stays as it is.
void TColorArray::FillByInterpolation(int nrOfBands, std::span<const TColor> colors)
{
  if (colors.empty())
    return;
  if (colors.size() == 1) {
    std::fill(colors_.begin(), colors_.end(), colors[0]);
    Changed();
    return;
  }
  // E.g. three colours (two segments) over 5 entries without bands: i 1 gives k 0, 0.4 of the way
  // to colors[1]; i 3 gives k 0 with f 1.2, clamped to colors[1]; i 5 gives k 1 with f 1,
  // colors[2].
  const int segments = static_cast<int>(colors.size()) - 1;
  const int n = Size();
  for (int i = 1; i <= n; ++i) {
    double c = i;
    // Bands snap each index to its band's end, so a band shares one colour; e.g. n 10 and 2 bands
    // turn i 3 and i 7 into 5, and i 8 into 10.
    if (nrOfBands > 0)
      c = static_cast<double>(Round(Round(static_cast<double>(i) * nrOfBands / n) *
                                    static_cast<double>(n) / nrOfBands));
    // Snapping can give c 0, where the quotient goes negative; the floor keeps k a valid index,
    // and InterpolateColor clamps the negative fraction to 0.
    const int k = std::max(TruncInt(segments * (c - 1) / n), 0);
    colors_[static_cast<std::size_t>(i) - 1] =
        InterpolateColor(colors[static_cast<std::size_t>(k)], colors[static_cast<std::size_t>(k) + 1],
                         segments * c / n - k);
  }
  // The last entry is set exactly to the last colour.
  colors_.back() = colors.back();
  Changed();
}

int TColorArray::ColorToIndex(TColor c, double& distance) const
{
  int best = 1;
  // Starting at the largest possible distance with a strict comparison returns index 1 when no
  // entry is nearer than 1.
  distance = 1;
  for (int i = 1; i <= Size(); ++i) {
    const double d = RGBColorDistance(c, colors_[static_cast<std::size_t>(i) - 1]);
    if (d < distance) {
      distance = d;
      best = i;
    }
  }
  return best;
}

void TColorArray::CopyFrom(const TColorArray* source, int first, int last, int destIndex)
{
  if (!source)
    return;
  // Both ends are clamped into the source and put in order; destination positions outside this
  // array are dropped.
  first = std::clamp(first, 1, source->Size());
  last = std::clamp(last, 1, source->Size());
  if (first > last)
    std::swap(first, last);
  // A copy first, so that overlapping ranges of one array come out right.
  const std::vector<TColor> part(source->colors_.begin() + (first - 1),
                                 source->colors_.begin() + last);
  for (std::size_t k = 0; k < part.size(); ++k) {
    // 64-bit arithmetic keeps destIndex plus the offset from overflowing int.
    const std::int64_t dest = static_cast<std::int64_t>(destIndex) + static_cast<std::int64_t>(k);
    if (dest >= 1 && dest <= Size())
      colors_[static_cast<std::size_t>(dest) - 1] = part[k];
  }
  Changed();
}

bool TColorArray::StoreOnFile(int first, int last, const std::string& fileName) const
{
  if (first > last)
    std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, Size());
  // Each colour is written as 8 hexadecimal digits, and every line ends in CR LF.
  std::string text = IntToStr(first) + ' ' + IntToStr(last) + "\r\n";
  for (int i = first; i <= last; ++i)
    text += Hex(colors_[static_cast<std::size_t>(i) - 1], 8) + "\r\n";
  try {
    SaveFileAtomically(fileName, text);
  } catch (const EStreamError&) {
    return false;  // the previous file stays as it was
  }
  return true;
}

// The indexes come from outside: a first index below 1, a range turned round
// or a file that holds fewer colour lines than its range gives false and
// leaves the array as it was.
bool TColorArray::LoadFromFile(const std::string& fileName, bool adjustSize)
{
  std::vector<std::string> lines;
  if (!ReadLines(fileName, lines) || lines.empty())
    return false;
  int first = 0, last = 0;
  if (!ParseIndexes(lines[0], first, last) || first < 1 || last < first)
    return false;
  // 64-bit arithmetic keeps a range up to INT_MAX from overflowing.
  const std::int64_t count = static_cast<std::int64_t>(last) - first + 1;
  if (static_cast<std::int64_t>(lines.size()) - 1 < count)
    return false;
  // The last index alone sets the new size, whatever the file holds: a scale
  // needs no more entries than there are 24-bit colours.
  if (adjustSize && last > kMaxFileColors)
    return false;
  if (adjustSize) {
    try {
      // With adjustSize the scale is resized before any colour is read, and a Resize failure is
      // reported as false.
      Resize(last);
    } catch (const EVRKColArrayError&) {
      return false;
    }
  }
  // Without adjustSize the file's range must fit the current size.
  if (last > Size())
    return false;
  for (int i = first; i <= last; ++i) {
    TColor color;
    // A line that fails to parse leaves its entry unchanged; each set entry fires OnChange.
    if (ParseColor(lines[static_cast<std::size_t>(i - first) + 1], color))
      SetColorElem(i, color);
  }
  // One more notification after the whole range, even when no line parsed.
  Changed();
  return true;
}

void TColorArray::Changed()
{
  // OnChange may be unset, and then nothing is called.
  if (OnChange)
    OnChange(this);
}

}  // namespace vrk
