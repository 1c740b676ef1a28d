#pragma once

// TScale: one axis with base line, ticks, labels and caption for a linear,
// logarithmic, time or date/time range. It stands alone on a form, and the
// chart paints its axes with it onto its own bitmap (SetTargetCanvas).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// Where a scale's caption is anchored along the axis.
enum TScaleUnitAnchor : std::uint8_t { uaSclTopLft, uaSclCenter, uaSclBotRgt };

// Fired after each drawn tick with the canvas being drawn (the handler may
// hand back another one), the tick's value and its pixel on that canvas.
using TScaleTickDrawnEvent = std::function<void(TObject* sender, TCanvas*& canvas, TScaleType scaleType,
                                                double currentTickPos, int chartX, int chartY)>;
using TScaleRenderedEvent = std::function<void(TObject* sender, TCanvas* canvas)>;

// One axis (base line, ticks, labels, caption) for a linear, logarithmic, time or date/time
// range; Caption, Logarithmic, RangeLow and RangeHigh are its main properties, OnScaleTickDrawn
// reports each tick.
class TScale : public TGraphicControl {
public:
  // A scale owned by owner, which deletes it; ClassName gives "TScale".
  explicit TScale(TComponent* owner);
  ~TScale() override;
  // "TScale".
  std::string ClassName() const override { return "TScale"; }
  // Smallest size: a few tick labels along the scale, the ticks and the caption across it.
  TPoint MinimumSize() const override;
  void Assign(const TPersistent* source) override;
  void SetBounds(int left, int top, int width, int height) override;

  // Scale caption text.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  // Caption position in pixels relative to CaptionAnchor.
  int CaptionPosX() const { return captionPosX_; }
  void SetCaptionPosX(int value);
  int CaptionPosY() const { return captionPosY_; }
  void SetCaptionPosY(int value);
  // Alignment of the caption text.
  TAlignment CaptionAlignment() const { return captionAlignment_; }
  void SetCaptionAlignment(TAlignment value);
  // What the caption position is measured from.
  TScaleUnitAnchor CaptionAnchor() const { return captionAnchor_; }
  void SetCaptionAnchor(TScaleUnitAnchor value);
  // Background colour.
  TColor ColorBackGnd() const { return colorBackGnd_; }
  void SetColorBackGnd(TColor value);
  // Pen of ticks and base line, and the colour of all texts.
  TColor ColorScale() const { return colorScale_; }
  void SetColorScale(TColor value);
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Owned; SetDateFormat copies the given settings into it.
  TDTLabel* DateFormat() const { return dateFormat_.get(); }
  void SetDateFormat(const TDTLabel* value);
  // -3..12; -2 and -3 choose the decimals from the range, -1 is the exponent form.
  int DecPlaces() const { return decPlaces_; }
  void SetDecPlaces(int value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // How tick labels are written (numbers, dates, user texts).
  TFigType LabelType() const { return labelType_; }
  void SetLabelType(TFigType value);
  // Logarithmic spacing of the ticks.
  bool Logarithmic() const { return logarithmic_; }
  void SetLogarithmic(bool value);
  // Pixels between the control's edges and the scale.
  int MarginTop() const { return marginTop_; }
  void SetMarginTop(int value);
  int MarginBottom() const { return marginBottom_; }
  void SetMarginBottom(int value);
  int MarginLeft() const { return marginLeft_; }
  void SetMarginLeft(int value);
  int MarginRight() const { return marginRight_; }
  void SetMarginRight(int value);
  // 0 asks for unit steps; other values are clamped into 2..10.
  int MinTicks() const { return minTicks_; }
  void SetMinTicks(int value);
  // Low end of the range.
  double RangeLow() const { return rangeLow_; }
  void SetRangeLow(double value);
  // High end of the range.
  double RangeHigh() const { return rangeHigh_; }
  void SetRangeHigh(double value);
  // Short ticks between the labelled ones.
  bool ShortTicks() const { return shortTicks_; }
  void SetShortTicks(bool value);
  // Whether the base line along the ticks is drawn.
  bool ShowBaseLine() const { return showBaseLine_; }
  void SetShowBaseLine(bool value);
  // Text around each label; "&" marks where the label goes, else it follows.
  const std::string& ScaleInscript() const { return scaleInscript_; }
  void SetScaleInscript(const std::string& value);
  // Which axis and side the scale stands for.
  TScaleType ScaleType() const { return scaleType_; }
  void SetScaleType(TScaleType value);
  // Whether the parent shows through the background.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // Label texts of ftUserText, separated by "|".
  const std::string& UserTickText() const { return userTickText_; }
  void SetUserTickText(const std::string& value);

  // Ticks recorded by the last drawing (at most 250 values are kept).
  int NumTicks() const { return numTicks_; }
  // 1 <= i <= NumTicks; 0 outside.
  double TickValue(int i) const;
  // The texts the last drawing wrote beside the ticks, in drawing order:
  // tick labels, date lines and range messages (not the caption).
  const std::vector<std::string>& DrawnTexts() const { return drawnTexts_; }
  // Where each of DrawnTexts went, in pixels of the canvas drawn on, so that
  // a layout can be checked for texts that fall off it.
  const std::vector<TRect>& DrawnTextRects() const { return drawnTextRects_; }
  // Where the last drawing wrote the caption (empty without one).
  const TRect& CaptionRect() const { return captionRect_; }

  // While on, changes do not repaint; turning it off repaints once.
  void SuspendRepaint(bool suspend);
  // Repaints once even while suspended.
  void ForceRepaint();
  // Later drawings go to canvas at (x, y); nullptr returns to the control's own.
  void SetTargetCanvas(TCanvas* canvas, int x, int y);
  // Draws straight onto the control's canvas rather than through its picture.
  void SetDirectPaint(bool directPaint);

  // Fired per tick drawn, and before and after the scale is drawn.
  TScaleTickDrawnEvent OnScaleTickDrawn;
  TScaleRenderedEvent OnBeforeScaleRendered;
  TScaleRenderedEvent OnAfterScaleRendered;

protected:
  void AssignTo(TPersistent* dest) const override;
  void Loaded() override;
  void Paint() override;

private:
  friend class TScaleDrawing;

  void CalcCoefficients();
  void RepaintScale();
  void PaintAtOnce();
  void DrawScale(TCanvas& canvas, int offsetX, int offsetY);
  void DrawBaseLine(TCanvas& canvas, int offsetX, int offsetY) const;
  void DrawCaption(TCanvas& canvas, int axis);
  int AxisPosition(int offsetX, int offsetY) const;
  int ValueToPixel(double value) const;
  bool Horizontal() const { return scaleType_ == sctXB || scaleType_ == sctXT; }

  std::string caption_;
  int captionPosX_ = 4;
  int captionPosY_ = 4;
  TAlignment captionAlignment_ = taCenter;
  TScaleUnitAnchor captionAnchor_ = uaSclTopLft;
  TColor colorBackGnd_ = clBtnFace;
  TColor colorScale_ = clBlack;
  TColorScheme colorScheme_ = csBWG;
  std::unique_ptr<TDTLabel> dateFormat_;
  int decPlaces_ = -2;
  TFrameStyle frameStyle_ = fsLowered;
  TFigType labelType_ = ftNum;
  bool logarithmic_ = false;
  int marginTop_ = 20;
  int marginBottom_ = 20;
  int marginLeft_ = 20;
  int marginRight_ = 20;
  int minTicks_ = 3;
  double rangeLow_ = 0;
  double rangeHigh_ = 100;
  bool shortTicks_ = true;
  bool showBaseLine_ = true;
  std::string scaleInscript_;
  TScaleType scaleType_ = sctXB;
  bool transparent_ = false;
  std::string userTickText_;

  double factor_ = 1;
  double offset_ = 0;
  int numTicks_ = 0;
  std::vector<double> ticks_;
  std::vector<std::string> drawnTexts_;
  std::vector<TRect> drawnTextRects_;
  TRect captionRect_;
  TCanvas* targetCanvas_ = nullptr;
  int targetX_ = 0;
  int targetY_ = 0;
  bool streaming_ = true;
  bool suspended_ = true;
  bool directPaint_ = false;
  bool drawing_ = false;
  TColor frameEdge_ = clBlack;
  TColor frameDark_ = 0x808080;
  TColor frameLight_ = 0xFFFFFF;
};

}  // namespace vrk
