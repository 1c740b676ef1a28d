#pragma once

// TRasterLab: a label that imitates a dot-matrix display. Glyphs come from a
// built-in 7-by-12 font, or from a real typeface rendered once per character;
// the text can scroll on a timer and loop round.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/sysutils.h"

namespace vrk {

class TTimer;

class EVRKRasterLabError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Character cells drawn as blocks: not at all, filled, or as a raster of dark dots.
enum TRDBlockMode : std::uint8_t { rdbmOff, rdbmOn, rdbmRaster };
// Direction the text scrolls in, or none.
enum TRDScrollMode : std::uint8_t { rdsmOff, rdsmLeft, rdsmRight, rdsmDown, rdsmUp };

// A glyph set for character codes 0..255; rows[c][r] bit j lights column j
// of dot row r (top first).
struct TRDCharMatrix {
  // Dots across and down a character cell.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // First and last lit column of each character, for proportional text.
  std::array<std::uint8_t, 256> firstColumn{};
  std::array<std::uint8_t, 256> lastColumn{};
  // The dot rows of each character.
  std::array<std::array<std::uint32_t, 32>, 256> rows{};
};

// A label drawn like a dot-matrix display, optionally scrolling; Text, DotSize and DotSpacing
// are its main properties.
class TRasterLab : public TGraphicControl {
public:
  // An empty dot-matrix label owned by owner, which deletes it; ClassName gives "TRasterLab".
  explicit TRasterLab(TComponent* owner);
  ~TRasterLab() override;
  std::string ClassName() const override { return "TRasterLab"; }
  // Smallest size: one character of dots inside the frame.
  TPoint MinimumSize() const override;
  // From another TRasterLab: frame, text, background and lit colour, colour scheme.
  void Assign(const TPersistent* source) override;

  // The text shown.
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value);
  // Size of a dot in pixels.
  int DotSize() const { return dotSize_; }
  void SetDotSize(int value);  // clamped to 1..32
  // Distance between dots in pixels.
  int DotSpacing() const { return dotSpacing_; }
  void SetDotSpacing(int value);  // clamped to 0..3
  // Colour of lit dots.
  TColor ColorDotOn() const { return colorDotOn_; }
  void SetColorDotOn(TColor value);
  // Colour of dark dots.
  TColor ColorDotOff() const { return colorDotOff_; }
  void SetColorDotOff(TColor value);
  // Background of the label.
  TColor ColorLabBakG() const { return colorLabBakG_; }
  void SetColorLabBakG(TColor value);
  // How the character cells are drawn.
  TRDBlockMode CharBlockMode() const { return charBlockMode_; }
  void SetCharBlockMode(TRDBlockMode value);
  // Characters as wide as their lit columns rather than all as wide as a cell.
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  // Position of the text's top left in pixels.
  int PosX() const { return posX_; }
  void SetPosX(int value);
  int PosY() const { return posY_; }
  void SetPosY(int value);
  // The height follows the font.
  bool AutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool value);
  // The text is centred.
  bool AutoCenter() const { return autoCenter_; }
  void SetAutoCenter(bool value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Colour scheme of the control's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Direction of scrolling.
  TRDScrollMode ScrollMode() const { return scrollMode_; }
  void SetScrollMode(TRDScrollMode value);
  // Milliseconds between scroll steps.
  int ScrollInterval() const { return scrollInterval_; }
  void SetScrollInterval(int value);  // below 10 becomes 10
  // Pixels per scroll step.
  int ScrollIncrement() const { return scrollIncrement_; }
  void SetScrollIncrement(int value);  // magnitude; 0 becomes 1
  // Whether the text starts again once it has scrolled out.
  bool ScrollLoop() const { return scrollLoop_; }
  void SetScrollLoop(bool value);
  // Fired on every scroll step.
  const TNotifyEvent& OnScrollTimer() const { return onScrollTimer_; }
  // Also re-arms the timer.
  void SetOnScrollTimer(TNotifyEvent value);

  // Fired when the scrolling text starts again.
  TNotifyEvent OnScrollLoopRestart;

  // The built-in font when font is null or named "default" in any case.
  static void CreateBitFont(const TFont* font, TRDCharMatrix& matrix);
  // The glyphs in use; the writer copies the given set.
  const TRDCharMatrix& CharMatrix() const { return *matrix_; }
  void SetCharMatrix(const TRDCharMatrix& matrix);
  // Rebuilds the glyphs from the font.
  void FontChanged(TObject* sender);
  // Length of text in dots.
  int CalcTextBitLength(const std::string& text) const;
  // Apply AutoHeight and AutoCenter.
  void AdjustAutoHeight();
  void AdjustAutoCenter();
  // Draws text with its top left at (x, y); drawnLength gets its length in pixels.
  static void PaintString(TCanvas& canvas, const TRDCharMatrix& matrix, int& drawnLength, bool proportional,
                          TRDBlockMode blockMode, TColor background, TColor offColour, TColor onColour,
                          int spacing, int size, const std::string& text, int y, int x);
  // Draws the lit dots of one glyph; returns its width in pixels.
  static int PaintChar(TCanvas& canvas, const TRDCharMatrix& matrix, bool fixedWidth, TColor colour, int spacing,
                       int size, std::uint8_t character, int y, int x);
  // One scroll step.
  void ScrollTimerEvent();
  // Restarts the timer when the label scrolls; EVRKRasterLabError when none is available.
  void UpdateTimer();
  // Scroll offset of the text in pixels.
  int ScrollOffsetX() const { return offsetX_; }
  int ScrollOffsetY() const { return offsetY_; }

protected:
  void Paint() override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void AssignTo(TPersistent* dest) const override;
  void CMFontChanged() override;
  // ScrollTimerEvent, then OnScrollTimer.
  virtual void DoTimer();
  // Fires OnScrollLoopRestart.
  virtual void DoScrLoopRestart();

private:
  void Changed();
  void ApplyAutoSettings();
  void SetFrameColors();
  int Pitch() const { return dotSize_ + dotSpacing_; }
  int FrameWidth() const;

  std::unique_ptr<TRDCharMatrix> matrix_;
  std::unique_ptr<TTimer> timer_;
  std::string text_ = "Text";
  int dotSize_ = 3;
  int dotSpacing_ = 1;
  TColor colorDotOn_ = 0x00FF00;
  TColor colorDotOff_ = 0x404040;
  TColor colorLabBakG_ = clBlack;
  TRDBlockMode charBlockMode_ = rdbmOn;
  bool proportional_ = true;
  int posX_ = 1;
  int posY_ = 1;
  bool autoHeight_ = false;
  bool autoCenter_ = false;
  TFrameStyle frameStyle_ = fsLowered;
  TColorScheme colorScheme_ = csBWG;
  TRDScrollMode scrollMode_ = rdsmOff;
  int scrollInterval_ = 100;
  int scrollIncrement_ = 1;
  bool scrollLoop_ = true;
  TNotifyEvent onScrollTimer_;
  bool scrolling_ = false;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int drawnLength_ = 0;
  TColor colorShadow_ = clGray;
  TColor colorHiLight_ = clWhite;
  TColor colorDark_ = clBlack;
};

}  // namespace vrk
