#pragma once

// TThumbnails: slides numbered Min..Max as a scrollable grid of square
// frames. The strip keeps no pictures: every paint asks the application for
// each visible slide through OnImageRequest. The slide under the pointer is
// outlined; clicks select slides, kept in a bit field.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

class TBitFld;

// Slide selection: none, one slide, or several.
enum TSlideSelectMode : std::uint8_t { ssmDisabled, ssmSingle, ssmMultiple };
// What the strip shows for a slide after OnImageRequest: an empty frame, the picture, the frame only, or nothing.
enum TImageRequestProcessing : std::uint8_t { irpShowEmpty, irpShowSlide, irpShowFrameOnly, irpShowNothing };

// imgBuffer arrives as a new empty bitmap that the strip owns. The handler
// may put the slide's picture into it, or point imgBuffer at a bitmap of its
// own (a cache, say), which the strip draws and never frees. A slide asked
// for with irpShowSlide that gets no picture, or whose handler throws, shows
// as an empty frame with its number.
using TImageRequestEvent = std::function<void(TObject* sender, int thumbID, TImageRequestProcessing& howToProcess,
                                              int& markIt, TBitmap*& imgBuffer)>;
// Fired after a slide is drawn.
using TSlideRenderedEvent = std::function<void(TObject* sender, TCanvas& canvas, int x, int y, int thumbID)>;
// Fired on a click on a slide.
using TImageClickEvent = std::function<void(TObject* sender, int x, int y, int thumbID)>;

// A scrollable grid of numbered slides whose pictures the program draws on request
// (OnImageRequest); OnImageClick reports a click on a slide.
class TThumbnails : public TGraphicControl {
public:
  // An empty strip owned by owner, which deletes it; ClassName gives "TThumbnails".
  explicit TThumbnails(TComponent* owner);
  ~TThumbnails() override;
  std::string ClassName() const override { return "TThumbnails"; }
  // Smallest size: one slide with its margins.
  TPoint MinimumSize() const override;
  // From another TThumbnails: layout, colours, frames, range, scroll
  // position, focus and the image events; not the selection.
  void Assign(const TPersistent* source) override;

  // The slide numbers shown; Max stays at least 1 and at least Min. A new
  // Min clears the selection, a new Max keeps what still lies in range.
  int Min() const { return min_; }
  void SetMin(int value);
  // Highest slide number.
  int Max() const { return max_; }
  void SetMax(int value);
  // Edge of a slide's square in pixels.
  int SlideSize() const { return slideSize_; }
  void SetSlideSize(int value);  // clamped to 50..width
  // Margin inside a slide in pixels.
  int SlideMargin() const { return slideMargin_; }
  void SetSlideMargin(int value);  // clamped to 0..100
  // Gap between slides in pixels.
  int SlideDistance() const { return slideDistance_; }
  void SetSlideDistance(int value);  // clamped to 0..100
  // A change clears the selection. ssmMultiple: a click toggles the slide,
  // Shift+click selects the run from the slide clicked before.
  TSlideSelectMode SlideSelectMode() const { return slideSelectMode_; }
  void SetSlideSelectMode(TSlideSelectMode value);
  // 0 switches the focus outline off; clamped to 0..10.
  int FocusLinewidth() const { return focusLinewidth_; }
  void SetFocusLinewidth(int value);
  // The slide under the pointer, 0 for none.
  int FocusedSlide() const { return focusedSlide_; }
  // Background of the strip.
  TColor ColorBackGnd() const { return colorBackGnd_; }
  void SetColorBackGnd(TColor value);
  // Background of the slides.
  TColor ColorCover() const { return colorCover_; }
  void SetColorCover(TColor value);
  // Colour that marks selected slides.
  TColor ColorSelected() const { return colorSelected_; }
  void SetColorSelected(TColor value);
  // Colour of the focus outline.
  TColor ColorFocus() const { return colorFocus_; }
  void SetColorFocus(TColor value);
  // Colour of a slide's mark.
  TColor ColorMark() const { return colorMark_; }
  void SetColorMark(TColor value);
  // Frame of the slides.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // Frames of the control and of its slide area.
  TFrameStyle OuterFrameStyle() const { return outerFrameStyle_; }
  void SetOuterFrameStyle(TFrameStyle value);
  // Frame of the slide area.
  TFrameStyle InnerFrameStyle() const { return innerFrameStyle_; }
  void SetInnerFrameStyle(TFrameStyle value);
  // Colour scheme of the control's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Smooths scaled pictures.
  bool AntiAlias() const { return antiAlias_; }
  void SetAntiAlias(bool value);

  // Whether slide s is selected.
  bool GetSelectedSlide(int s) const;
  void SetSelectedSlide(int s, bool on);  // slides outside Min..Max are ignored
  // Deselects every slide.
  void ResetAllSelections();
  // Min - 1 when none is selected.
  int FirstSelectedSlide() const;
  // Number of selected slides.
  int NumSlidesSelected() const;

  // The scroll position: its integer part is the first slide of the top
  // row, its fraction how far that row is scrolled up, in rows.
  double FirstThumbIx() const { return scrollPos_; }
  // Scrolls so that slide x (fractions scroll within its row) is in the top row.
  void SetFirstThumbIx(double x);
  // Columns that fit the width, and rows that a paint draws.
  int Columns() const;
  // Rows a paint draws.
  int VisibleRows() const;
  // Top left of slide s's box.
  void CalcSlidePos(int s, int& x0, int& y0) const;
  // The slide whose box holds the point, 0 for none.
  int CalcSlideIndex(int x, int y) const;
  // Outlines slide s in ColorFocus; ResetLastHiLite takes the outline off FocusedSlide.
  void HiLite(int s);
  void ResetLastHiLite();

  // Fired for each slide's picture, after each slide is drawn, on a click and double click on a slide, when the focused slide changes, and at the first and the last picture request of a paint.
  TImageRequestEvent OnImageRequest;
  TSlideRenderedEvent OnSlideRendered;
  TImageClickEvent OnImageClick;
  TImageClickEvent OnImageDblClick;
  TNotifyEvent OnFocusChange;
  TNotifyEvent OnFirstImageRequest;
  TNotifyEvent OnLastImageRequest;

protected:
  void Paint() override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // A double click arrives as a press with ssDouble.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // A notch (120) scrolls by a row; OnMouseWheel may take the turn first.
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void MouseLeave() override;
  void AssignTo(TPersistent* dest) const override;

private:
  int Pitch() const;
  int TopSlide() const;
  double Fraction() const;
  void ResizeSelection();
  void DrawSlide(TCanvas& c, int s);
  void DrawOutline(int s, TColor colour);
  void SetFocusedSlide(int s);
  void ClickSlide(int s, TShiftState shift);

  std::unique_ptr<TBitFld> selection_;
  int min_ = 1;
  int max_ = 100;
  int slideSize_ = 120;
  int slideMargin_ = 7;
  int slideDistance_ = 2;
  TSlideSelectMode slideSelectMode_ = ssmSingle;
  int focusLinewidth_ = 1;
  int focusedSlide_ = 0;
  TColor colorBackGnd_ = clBtnFace;
  TColor colorCover_ = clSilver;
  TColor colorSelected_ = clNavy;
  TColor colorFocus_ = clBlue;
  TColor colorMark_ = clBlack;
  TFrameStyle frameStyle_ = fsLowered;
  TFrameStyle outerFrameStyle_ = fsRaised;
  TFrameStyle innerFrameStyle_ = fsLowered;
  TColorScheme colorScheme_ = csBWG;
  TColor colorShadow_ = clGray;
  TColor colorHiLight_ = clWhite;
  bool antiAlias_ = false;
  double scrollPos_ = 1;
  int columns_ = 2;
  int visibleRows_ = 0;
  bool painting_ = false;
  int lastClicked_ = 0;
};

}  // namespace vrk
