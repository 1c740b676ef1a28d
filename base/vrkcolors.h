#pragma once

// Colour arithmetic on the platform's colour values, the predefined colour
// tables, and TColorArray, a long colour scale stored in a small text file.
// Every routine that computes with a colour's channels first resolves a
// system colour to its RGB value.

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/graphics.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vrk {

class EVRKColArrayError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// ---- Colour tables -------------------------------------------------------------

// Colour scales of 11 steps: a rainbow and two for maps.
extern const std::array<TColor, 11> ColorArray_Rainbow;
extern const std::array<TColor, 11> ColorArray_Geo1;
extern const std::array<TColor, 11> ColorArray_Geo2;
extern const std::array<TColor, 7> ColorArray_Circle;  // red round the hue circle to red
extern const std::array<TColor, 47> PredefinedColors;  // named colours, then system colours

// ---- Colour routines -----------------------------------------------------------

// Channel by channel, truncated; f is clamped into 0..1.
TColor InterpolateColor(TColor c1, TColor c2, double f);
// c1 to c2 over the first half of 0..1, c2 to c3 over the second.
TColor Interpolate3Colors(TColor c1, TColor c2, TColor c3, double f);
TColor ReverseRGBColor(TColor c);  // red and blue exchanged
TColor InvertColor(TColor c);      // each channel 255 - channel
// The grey value of a colour, as a number and as a colour.
int RGBtoGray(int r, int g, int b);
TColor RGBtoGrayColor(int r, int g, int b);
// The grey of a colour.
TColor ColorToGrayColor(TColor c);
// 0 for equal colours, 1 between black and white.
double RGBColorDistance(TColor c1, TColor c2);
// A random colour.
TColor RandomColor();
// Each channel uniform in low..high; a low above high wraps through 255 to 0.
TColor RandomColor(std::uint8_t rLow, std::uint8_t rHigh, std::uint8_t gLow, std::uint8_t gHigh,
                   std::uint8_t bLow, std::uint8_t bHigh);

// Hue in degrees (0 <= h < 360, else 0), saturation and intensity in 0..1;
// channels 0..255. A grey has hue -1.
void HSItoRGB(double h, double s, double i, int& r, int& g, int& b);
// RGB to hue, saturation and intensity.
void RGBtoHSI(int r, int g, int b, double& h, double& s, double& i);

// RGB to CMY (each 0..1) and back.
void RGBtoCMY(std::uint8_t r, std::uint8_t g, std::uint8_t b, double& c, double& m, double& y);
// CMY (each 0..1) to RGB.
void CMYtoRGB(double c, double m, double y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
// CMY to CMYK and back.
void CMYtoCMYK(double& c, double& m, double& y, double& k);
void CMYKtoCMY(double& c, double& m, double& y, double k);

// The colour of visible light of the given wavelength in nanometres.
TColor WavelengthToColor(int wavelength, double gamma);

// ---- TColorArray ---------------------------------------------------------------
// A 1-based scale of Size colours, a rainbow after construction.
class TColorArray : public TComponent {
public:
  // A rainbow scale owned by owner, which deletes it.
  explicit TColorArray(TComponent* owner);
  std::string ClassName() const override { return "TColorArray"; }

  // Number of colours.
  int Size() const { return static_cast<int>(colors_.size()); }
  void SetSize(int n);

  // Colour i, 1-based.
  TColor GetColorElem(int i) const;
  void SetColorElem(int i, TColor c);
  // Sets the number of colours; false for a count below 1.
  bool Resize(int n);
  // Fills the scale with nrOfBands bands interpolated through colors.
  void FillByInterpolation(int nrOfBands, std::span<const TColor> colors);
  // The index of the colour nearest to c, and its distance.
  int ColorToIndex(TColor c, double& distance) const;
  // Copies colours first..last of source to destIndex on.
  void CopyFrom(const TColorArray* source, int first, int last, int destIndex);
  // Writes colours first..last to a file, and reads them back.
  bool StoreOnFile(int first, int last, const std::string& fileName) const;
  // Reads colours from a file; with adjustSize the scale takes the file's count.
  bool LoadFromFile(const std::string& fileName, bool adjustSize);
  // Fires OnChange.
  void Changed();

  // Fired after a change.
  TNotifyEvent OnChange;

private:
  std::vector<TColor> colors_;
};

}  // namespace vrk
