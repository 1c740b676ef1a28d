#pragma once

// TCustomDAdive: the layered two-dimensional chart. It keeps drawing items in
// world coordinates, sixteen layers each with its own x and y settings and
// world-to-pixel mapping, four crosshairs and thirty text labels, and draws
// all of it off screen. TDAdive is the general chart built on it.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "charting/scale.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

class EVRKDAdiveError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Numbers of layers, text labels and crosshairs of a chart.
inline constexpr int kDAdiveLayers = 16;
inline constexpr int kDAdiveTextLabels = 30;
inline constexpr int kDAdiveCrossHairs = 4;

// The grid of the data area: points, lines in one or both directions, solid or dotted.
enum GridStyleType : std::uint8_t {
  gsNone, gsPoints, gsVertLines, gsHorizLines, gsLines, gsHorizDotLines, gsVertDotLines, gsDotLines
};
// Text background: clear, or filled with TextBkColor.
enum TTextBkg : std::uint8_t { tbClear, tbSolid };
// What the chart caption's horizontal position is measured from.
enum TCaptionAnchorHoriz : std::uint8_t {
  cahControlLeft, cahChartLeft, cahChartCenter, cahChartRight, cahControlRight
};
// What the chart caption's vertical position is measured from.
enum TCaptionAnchorVert : std::uint8_t {
  cavControlTop, cavChartTop, cavChartCenter, cavChartBottom, cavControlBottom
};
// Where the background area lies: none, a side, a stripe or a rectangle in world coordinates.
enum TBGAreaMode : std::uint8_t { bamNone, bamLeft, bamRight, bamTop, bamBottom, bamVStripe, bamHStripe, bamRect };
// Side of the data area an x scale is drawn on.
enum TScaleLocationHoriz : std::uint8_t { slTop, slBottom };
// Side of the data area a y scale is drawn on.
enum TScaleLocationVert : std::uint8_t { slLeft, slRight };

// One drawing item. Kinds: 1 marker, 2 line, 3 draw-to, 4 rectangle,
// 5 framed rectangle, 6 three-dimensional bar, 7 text, 8 move-to, 9 ellipse,
// 12 relative move, 13 relative line, 14 arrow. Kind 10 (any kind), 11 (any
// but move-to) and class 255 (any class) are search filters, never stored.
struct TDAdiveItem {
  double X1 = 0;  // kinds 12, 13: pixel offset; kind 9: centre
  // Y of the first point.
  double Y1 = 0;
  double X2 = 0;  // kind 9: half axes in world units
  // Y of the second point.
  double Y2 = 0;
  // Colour of lines, marks and text.
  TColor Color = 0;
  // Fill colour of areas and marks.
  TColor FillColor = 0;
  TColor FrameColorDark = 0;   // kind 5
  TColor FrameColorLight = 0;  // kind 5
  // Pen style of lines and frames.
  TPenStyle PenStyle = psSolid;
  // Tag given by SetItemTag, for the program's own use.
  std::int32_t Tag = 0;
  // Line width in pixels.
  std::int32_t LineWidth = 0;
  // Class number 0..254 (ClassVisible shows or hides a class).
  std::uint8_t ClassNo = 0;
  // Kind of the item (above).
  std::uint8_t Kind = 0;
  // Layer 1..16 whose mapping places the item.
  std::int32_t Layer = 0;
  bool Transparent = false;  // kinds 4, 9: hollow; kind 14: open head
  // Frame of kind 5.
  TFrameStyle FrameStyle = fsNone;
  std::string Text;          // kind 7, at most 15 characters
  std::int32_t KindValue = 0;   // 7 font size, 6 angle, 14 head length, 1 printer font size
  std::int32_t KindValue2 = 0;  // 6 depth in pixels
  std::uint8_t Mark = 0;        // kind 1
};

// The settings of one axis of one layer; the chart mirrors them into its scale.
class TScaleProps : public TPersistent {
public:
  // A scale with the default settings; ClassName gives "TScaleProps".
  TScaleProps();
  ~TScaleProps() override;
  std::string ClassName() const override { return "TScaleProps"; }
  // Copies every setting of another TScaleProps (its location only between
  // two axes of the same direction), then fires OnChange once.
  void Assign(const TPersistent* source) override;

  // Axis caption text.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  // Caption position in pixels relative to CaptionAnchor.
  int CaptionPosX() const { return captionPosX_; }
  void SetCaptionPosX(int value);
  int CaptionPosY() const { return captionPosY_; }
  void SetCaptionPosY(int value);
  // Alignment of the caption text at its position.
  TAlignment CaptionAlignment() const { return captionAlignment_; }
  void SetCaptionAlignment(TAlignment value);
  // What the caption position is measured from.
  TScaleUnitAnchor CaptionAnchor() const { return captionAnchor_; }
  void SetCaptionAnchor(TScaleUnitAnchor value);
  // Pen of the ticks and the axis, and the colour of the scale's texts.
  TColor ColorScale() const { return colorScale_; }
  void SetColorScale(TColor value);
  // Owned; the writer copies the given settings.
  TDTLabel* DateFormat() const;
  void SetDateFormat(const TDTLabel* value);
  // Decimal places of the tick labels.
  int DecPlaces() const { return decPlaces_; }
  void SetDecPlaces(int value);  // clamped into -3..12
  // Owned; the writer copies the given font.
  TFont* Font() const;
  void SetFont(const TFont* value);
  // Refused on a range reaching below 1e-100 or on date/time labels unless the object is loading.
  bool Logarithmic() const { return logarithmic_; }
  void SetLogarithmic(bool value);
  // How tick labels are written (numbers, dates, user texts).
  TFigType LabelType() const { return labelType_; }
  void SetLabelType(TFigType value);
  // The fewest ticks the scale draws.
  int MinTicks() const { return minTicks_; }
  void SetMinTicks(int value);
  // The smallest span the range may be zoomed to.
  double MinRange() const { return minRange_; }
  void SetMinRange(double value);
  // Low end of the range.
  double RangeLow() const { return rangeLow_; }
  void SetRangeLow(double value);
  // High end of the range.
  double RangeHigh() const { return rangeHigh_; }
  void SetRangeHigh(double value);
  // Short ticks between the labelled ones.
  bool ShortTicks() const { return shortTicks_; }
  void SetShortTicks(bool value);
  // Text around each label; "&" marks where the label goes.
  const std::string& ScaleInscript() const { return scaleInscript_; }
  void SetScaleInscript(const std::string& value);
  // Pixels between the data area's edge and the axis, kept per placement direction.
  int ScalePos() const;
  void SetScalePos(int value);
  // Label texts for user-text labels, separated by "|".
  const std::string& UserTickText() const { return userTickText_; }
  void SetUserTickText(const std::string& value);
  // Whether the scale is drawn.
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // Which axis and side the scale belongs to.
  TScaleType Placement() const { return placement_; }

  // Fired after a setting changes.
  TNotifyEvent OnChange;

protected:
  // Fires OnChange; for the derived scales.
  void Changed();
  // Which axis and side the scale belongs to.
  TScaleType placement_ = sctXT;

private:
  friend class TCustomDAdive;
  bool Horizontal() const { return placement_ == sctXB || placement_ == sctXT; }

  std::string caption_;
  int captionPosX_ = 0;
  int captionPosY_ = 0;
  TAlignment captionAlignment_ = taCenter;
  TScaleUnitAnchor captionAnchor_ = uaSclTopLft;
  // Made on first use: a chart's unused layers never read them.
  mutable std::unique_ptr<TDTLabel> dateFormat_;
  int decPlaces_ = -2;
  mutable std::unique_ptr<TFont> font_;
  TFigType labelType_ = ftNum;
  int minTicks_ = 3;
  bool shortTicks_ = true;
  std::string scaleInscript_;
  int scalePosHoriz_ = 0;
  int scalePosVert_ = 0;
  std::string userTickText_;
  double rangeLow_ = 0;
  double rangeHigh_ = 1;
  double minRange_ = 1e-10;
  bool logarithmic_ = false;
  TColor colorScale_ = clBlack;
  bool visible_ = false;
  bool loading_ = true;
};

// The settings of a layer's x axis, below or above the data area.
class TScalePropsHoriz : public TScaleProps {
public:
  TScalePropsHoriz() { placement_ = sctXT; }
  // An x scale at the bottom; ClassName gives "TScalePropsHoriz".
  std::string ClassName() const override { return "TScalePropsHoriz"; }
  // Top or bottom of the data area.
  TScaleLocationHoriz ScaleLocation() const { return placement_ == sctXB ? slTop : slBottom; }
  void SetScaleLocation(TScaleLocationHoriz value);
};

// The settings of a layer's y axis, left or right of the data area.
class TScalePropsVert : public TScaleProps {
public:
  TScalePropsVert() { placement_ = sctYR; }
  // A y scale at the left; ClassName gives "TScalePropsVert".
  std::string ClassName() const override { return "TScalePropsVert"; }
  // Left or right of the data area.
  TScaleLocationVert ScaleLocation() const { return placement_ == sctYL ? slRight : slLeft; }
  void SetScaleLocation(TScaleLocationVert value);
};

// The background of the data area: a bitmap file, or a plain colour with an
// optional coloured area in world coordinates of layer 1.
class TBakGndImg : public TPersistent {
public:
  // "TBakGndImg".
  std::string ClassName() const override { return "TBakGndImg"; }

  // File of the background image.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& value);  // only the file name unless IncludePath
  // Whether Name keeps the folder.
  bool IncludePath() const { return includePath_; }
  void SetIncludePath(bool value);
  // How the image fills the data area.
  TBkgFill FillMode() const { return fillMode_; }
  void SetFillMode(TBkgFill value);
  // Where the coloured background area lies.
  TBGAreaMode AreaMode() const { return areaMode_; }
  void SetAreaMode(TBGAreaMode value);
  // Colour of the background area.
  TColor AreaColor() const { return areaColor_; }
  void SetAreaColor(TColor value);
  // Edges of the background area in world coordinates of layer 1.
  double AreaLeft() const { return areaLeft_; }
  void SetAreaLeft(double value);
  double AreaRight() const { return areaRight_; }
  void SetAreaRight(double value);
  double AreaTop() const { return areaTop_; }
  void SetAreaTop(double value);
  double AreaBottom() const { return areaBottom_; }
  void SetAreaBottom(double value);

  // Fired after a setting changes.
  TNotifyEvent OnChange;

private:
  friend class TCustomDAdive;
  void Changed();

  std::string name_;
  bool includePath_ = false;
  TBkgFill fillMode_ = bfStretch;
  TBGAreaMode areaMode_ = bamNone;
  TColor areaColor_ = 0xDDDDDD;
  double areaLeft_ = -1;
  double areaRight_ = 1;
  double areaTop_ = 1;
  double areaBottom_ = -1;
};

// Which layer controls each layer's x and y range (the layer itself when free).
class TJointLayers : public TPersistent {
public:
  TJointLayers();
  // Every layer on its own; ClassName gives "TJointLayers".
  std::string ClassName() const override { return "TJointLayers"; }

  // The layer whose x (y) range the layer follows; the layer itself when free.
  int XControlledBy(int layer) const;
  int YControlledBy(int layer) const;
  // EVRKDAdiveError when the controller is out of range, itself joined, or
  // the layer controls others; the map is then unchanged.
  void SetXControlledBy(int layer, int controller);
  void SetYControlledBy(int layer, int controller);

#define VRK_JOINT_LAYER(NN, n)                                                       \
  int L##NN##xControlledBy() const { return XControlledBy(n); }                      \
  void SetL##NN##xControlledBy(int value) { SetXControlledBy(n, value); }            \
  int L##NN##yControlledBy() const { return YControlledBy(n); }                      \
  void SetL##NN##yControlledBy(int value) { SetYControlledBy(n, value); }
  // The same, one property pair per layer.
  VRK_JOINT_LAYER(01, 1) VRK_JOINT_LAYER(02, 2) VRK_JOINT_LAYER(03, 3) VRK_JOINT_LAYER(04, 4)
  VRK_JOINT_LAYER(05, 5) VRK_JOINT_LAYER(06, 6) VRK_JOINT_LAYER(07, 7) VRK_JOINT_LAYER(08, 8)
  VRK_JOINT_LAYER(09, 9) VRK_JOINT_LAYER(10, 10) VRK_JOINT_LAYER(11, 11) VRK_JOINT_LAYER(12, 12)
  VRK_JOINT_LAYER(13, 13) VRK_JOINT_LAYER(14, 14) VRK_JOINT_LAYER(15, 15) VRK_JOINT_LAYER(16, 16)
#undef VRK_JOINT_LAYER

  // Fired after a link changes.
  TNotifyEvent OnChange;

protected:
  // Copies the links to another TJointLayers.
  void AssignTo(TPersistent* dest) const override;

private:
  friend class TCustomDAdive;
  void Join(std::array<int, 17>& map, int layer, int controller);

  std::array<int, 17> x_{};
  std::array<int, 17> y_{};
  // Makes the chart copy the controller's range into a newly joined layer.
  std::function<void(int layer)> onJoined_;
};

// A text label placed on the chart, which the user may drag.
class TTextLabel : public TCustomTextLabel {
public:
  // "TTextLabel".
  std::string ClassName() const override { return "TTextLabel"; }
};

// Fired with the canvas being drawn and the control coordinates of its origin.
using TRenderEvent = std::function<void(TObject* sender, TCanvas*& canvas, int top, int left)>;

// Fired on mouse moves with whether the mouse is inside the data area and its world position.
using TMouseMoveInChartEvent =
    std::function<void(TObject* sender, bool inChart, TShiftState shift, double rMousePosX, double rMousePosY)>;
// Fired while the user drags a crosshair.
using TCrossHairMoveEvent = std::function<void(TObject* sender, TCrossHair* whichCrossHair)>;
// Fired while the user drags a text label.
using TTextLabelMoveEvent = std::function<void(TObject* sender, TTextLabel* whichTextLabel)>;

// Standard layouts of margins, scales and captions.
enum TrcLayout : std::uint8_t {
  rcl_X1Bottom_Y1Left, rcl_X1Bottom_Y2Left, rcl_X1Bottom_Y3Left, rcl_X1Bottom_Y4Left,
  rcl_X1Bottom_Y2Both, rcl_X2Bottom_Y2Left, rcl_X2Both_Y2Both
};

// The margins a fresh chart has, which a stored form leaves out.
inline constexpr int kDAdiveDefaultMarginLeft = 50;
inline constexpr int kDAdiveDefaultMarginRight = 20;
inline constexpr int kDAdiveDefaultMarginTop = 20;
inline constexpr int kDAdiveDefaultMarginBottom = 40;

struct TDAdiveItems;
struct TDAdiveBackground;
struct TDAdiveMouse;
struct TDAdiveStream;

// The layered chart: items (lines, marks, texts, areas) on up to 16 layers with
// their own ranges and axes (LayerXProps, LayerYProps), drawn inside the margins.
// Drawing commands only collect items: nothing new appears until ShowItems,
// any repaint or, while Streaming, the next frame. AutoRedraw does not show
// new items by itself: it makes a change of range or settings repaint at
// once, which draws them along with the rest. The mouse zooms, pans and
// moves crosshairs (MouseAction); OnDataRendered and OnScalesRendered draw
// over the picture.
//
// Threads: every member is for the GUI thread only, but PostPoint and
// PostPoints, which any thread may call while the chart exists.
//
// Live data: a program that follows data as it arrives turns Streaming on
// and hands points over with PostPoint from its acquisition thread (or adds
// them with DrawTo on the GUI thread). Once per frame the chart appends the
// posted points to its curve, drops what KeepLastItems or KeepLastSpan no
// longer keep, moves the x range to the newest point (FollowNewest) and
// shows the result, however fast the points arrive:
//
//   chart.KeepLastSpan(10);        // the last 10 s
//   chart.SetFollowNewest(true);
//   chart.SetStreaming(true);
//   // on the acquisition thread:
//   chart.PostPoint(t, value);
class TCustomDAdive : public TCustomControl {
public:
  // An empty chart owned by owner, which deletes it.
  explicit TCustomDAdive(TComponent* owner);
  ~TCustomDAdive() override;
  std::string ClassName() const override { return "TCustomDAdive"; }
  // Also finds a layer's scale ("RC_FScale_X_" or "RC_FScale_Y_" and the
  // layer number) before the layer is first used, when it is made.
  TComponent* FindComponent(const std::string& name) const override;
  // The margins round a small data area: below it the scales and labels are cut.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arChart; }
  std::string CaptionForAccessibility() const override { return Caption(); }
  // The caption, each shown axis with its caption and range, and the item count.
  std::string AccessibleDescription() const override;
  void SetBounds(int left, int top, int width, int height) override;

  // ---- Item stamps and list -------------------------------------------------
  // Growth step of the item list, 1..1000000; other values are ignored.
  int AllocSize() const { return allocSize_; }
  void SetAllocSize(int value);
  // Number of items.
  int NumItems() const;
  // Capacity as counted in AllocSize steps (0 for an empty list).
  int ItemCapacity() const;
  // True while the x of every run of draw-to items never falls nor is
  // undefined: drawing then visits only the points in view. False once a
  // point breaks this; such runs are drawn point by point, as correctly.
  bool SortedX() const;
  // Colour of the items added next.
  TColor DataColor() const { return dataColor_; }
  void SetDataColor(TColor value) { dataColor_ = value; }
  // Fill colour of the items added next.
  TColor FillColor() const { return fillColor_; }
  void SetFillColor(TColor value) { fillColor_ = value; }
  // Pen style of the items added next.
  TPenStyle PenStyle() const { return penStyle_; }
  void SetPenStyle(TPenStyle value) { penStyle_ = value; }
  // Line width of the items added next.
  std::uint8_t LineWidth() const { return lineWidth_; }
  void SetLineWidth(std::uint8_t value) { lineWidth_ = value; }
  // Class number of the items added next.
  std::uint8_t ClassDefault() const { return classDefault_; }
  void SetClassDefault(std::uint8_t value);  // 255 is ignored
  // Whether rectangles and ellipses added next are hollow.
  bool TransparentItems() const { return transparentItems_; }
  void SetTransparentItems(bool value) { transparentItems_ = value; }
  // Antialiased lines, marks and text (off: every pixel follows the exact rules).
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);

  // ---- Layers and classes -----------------------------------------------------
  // Layer the drawing commands and the mouse work on.
  int CurrentLayer() const { return currentLayer_; }
  void SetCurrentLayer(int layer);  // values outside 1..16 are ignored
  // Whether a layer's items are drawn.
  bool LayerVisible(int layer) const;
  void SetLayerVisible(int layer, bool visible);
  // Whether the items of a class are drawn.
  bool ClassVisible(std::uint8_t classNo) const { return classVisible_[classNo]; }
  void SetClassVisible(std::uint8_t classNo, bool visible);
  // Whether mouse zooms and pans move a layer's range.
  bool LayerMouseControlled(int layer) const;
  void SetLayerMouseControlled(int layer, bool controlled);
  // The settings of layer n (those of layer 1 for n outside 1..16).
  TScalePropsHoriz* LayerXProps(int n) const;
  TScalePropsVert* LayerYProps(int n) const;

  // ---- Look ------------------------------------------------------------------
  // On: changes of range and settings repaint at once (off: at the next
  // ShowItems or repaint). Adding items never repaints.
  bool AutoRedraw() const { return autoRedraw_; }
  void SetAutoRedraw(bool value) { autoRedraw_ = value; }
  // Pixels between the control's edges and the data area.
  int MarginLeft() const { return marginLeft_; }
  void SetMarginLeft(int value);
  int MarginRight() const { return marginRight_; }
  void SetMarginRight(int value);
  int MarginTop() const { return marginTop_; }
  void SetMarginTop(int value);
  int MarginBottom() const { return marginBottom_; }
  void SetMarginBottom(int value);
  // Width of the data area's shadow in pixels, 0..32.
  int ShadowWidth() const { return shadowWidth_; }
  void SetShadowWidth(int value);  // clamped into 0..32
  // Style and colours of the shadow and of what lies behind it.
  TShadowStyle ShadowStyle() const { return shadowStyle_; }
  void SetShadowStyle(TShadowStyle value);
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor value);
  TColor ShadowBakColor() const { return shadowBakColor_; }
  void SetShadowBakColor(TColor value);
  // Colour of the control around the data area.
  TColor WindColor() const { return windColor_; }
  void SetWindColor(TColor value);
  // Background of the data area.
  TColor ChartColor() const { return chartColor_; }
  void SetChartColor(TColor value);
  // Frame of the data area.
  TColor ChartFrameColor() const { return chartFrameColor_; }
  void SetChartFrameColor(TColor value);
  // Colour of the grid.
  TColor GridColor() const { return gridColor_; }
  void SetGridColor(TColor value);
  // Style of the grid.
  GridStyleType GridStyle() const { return gridStyle_; }
  void SetGridStyle(GridStyleType value);
  // Grid spacing in world units along x.
  double GridDx() const { return gridDx_; }
  void SetGridDx(double value);  // values below -3 are ignored
  double GridDy() const { return gridDy_; }
  void SetGridDy(double value);
  // Chart caption text.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  // Caption position in pixels relative to its anchors.
  int CaptionPosX() const { return captionPosX_; }
  void SetCaptionPosX(int value);
  int CaptionPosY() const { return captionPosY_; }
  void SetCaptionPosY(int value);
  // Alignment of the caption text at its position.
  TAlignment CaptionAlignment() const { return captionAlignment_; }
  void SetCaptionAlignment(TAlignment value);
  // What the caption position is measured from.
  TCaptionAnchorHoriz CaptionAnchorHoriz() const { return captionAnchorHoriz_; }
  void SetCaptionAnchorHoriz(TCaptionAnchorHoriz value);
  TCaptionAnchorVert CaptionAnchorVert() const { return captionAnchorVert_; }
  void SetCaptionAnchorVert(TCaptionAnchorVert value);
  // Font style of the items' texts.
  TFontStyles TextFontStyle() const { return textFontStyle_; }
  void SetTextFontStyle(TFontStyles value);
  // Background of the items' texts.
  TTextBkg TextBkStyle() const { return textBkStyle_; }
  void SetTextBkStyle(TTextBkg value);
  // Background colour of the items' texts with tbSolid.
  TColor TextBkColor() const { return textBkColor_; }
  void SetTextBkColor(TColor value);
  // Alignment of the items' texts at their positions.
  TAlignment TextAlignment() const { return textAlignment_; }
  void SetTextAlignment(TAlignment value);
  // The background image and area (owned).
  TBakGndImg* BackGroundImg() const { return backGroundImg_.get(); }
  // Crosshair 1..4 (others raise EVRKDAdiveError).
  TCrossHair* CrossHair(int index) const;
  // The links between the layers' ranges (owned).
  TJointLayers* JointLayers() const { return jointLayers_.get(); }
  // The same margins under their second names.
  int LRim() const { return marginLeft_; }
  void SetLRim(int value) { SetMarginLeft(value); }
  // Right, top and bottom margins under their second names.
  int RRim() const { return marginRight_; }
  void SetRRim(int value) { SetMarginRight(value); }
  // Top margin under its second name.
  int TRim() const { return marginTop_; }
  void SetTRim(int value) { SetMarginTop(value); }
  // Bottom margin under its second name.
  int BRim() const { return marginBottom_; }
  void SetBRim(int value) { SetMarginBottom(value); }
  // Applies one of the standard layouts.
  TrcLayout StandardLayout() const { return standardLayout_; }
  void SetStandardLayout(TrcLayout layout);

  // ---- Ranges --------------------------------------------------------------
  // On: the y range follows the x range so that one unit is as long on both axes.
  bool Isometric() const { return isometric_; }
  void SetIsometric(bool value);
  // Mouse pans and zooms stay inside these; an axis whose low limit is not
  // below its high limit is free. All four 0 after construction.
  double PanLimitXLow() const { return panXLow_; }
  // The other pan limits.
  double PanLimitYLow() const { return panYLow_; }
  double PanLimitXHigh() const { return panXHigh_; }
  double PanLimitYHigh() const { return panYHigh_; }
  void SetPanLimits(double xLow, double yLow, double xHigh, double yHigh);

  // ---- Mouse and zoom history ----------------------------------------------
  // What dragging with the mouse does (zoom, pan, crosshairs, ...).
  TMouseActMode MouseAction() const { return mouseAction_; }
  void SetMouseAction(TMouseActMode value) { mouseAction_ = value; }
  // Whether the cursor stays as set rather than following MouseAction.
  bool MouseCursorFixed() const { return mouseCursorFixed_; }
  void SetMouseCursorFixed(bool value) { mouseCursorFixed_ = value; }
  // The last mouse position inside the data area, world coordinates of the current layer.
  double MousePosX() const;
  double MousePosY() const;
  // Stores the ranges of all layers in the next of sixteen slots (wrapping).
  void RecordZoomHistory();
  // Empties the zoom history.
  void ClearZoomHistory();
  // The slot written next, 1..16.
  int ZoomHistoryIndex() const;
  // Slot 1..16, layer 1..16: (x low, y high, x high, y low) as Left, Top, Right, Bottom.
  TRectDouble ZoomHistory(int slot, int layer) const;
  // Sets the ranges recorded `stepsBack` recordings before the latest one
  // (0: the latest); false for an empty slot or stepsBack outside 0..15.
  bool RestoreZoomHistory(int stepsBack);
  // A rectangle the user drags with the mouse: armed, then read when done
  // (a right button cancels it).
  void ArmWindowSelection();
  // Whether a window selection ended, and its rectangle.
  bool WindowSelectionDone(TRect& selection) const;

  // Fired on mouse moves, zooms and pans, and crosshair and label drags.
  TMouseMoveInChartEvent OnMouseMoveInChart;
  TZoomPanEvent OnZoomPan;
  TCrossHairMoveEvent OnCrossHairMove;
  TTextLabelMoveEvent OnTextLabelMove;

  // ---- Sharing and clipboard -----------------------------------------------
  // The chart whose items this chart shows (nullptr when its own).
  TCustomDAdive* UseDataOf() const { return owner_; }
  void SetUseDataOf(TCustomDAdive* chart);
  // Number of charts showing this chart's items.
  int SharerCount() const { return static_cast<int>(sharers_.size()); }
  // The control picture (without crosshairs) as a bitmap on the clipboard.
  void CopyToClipboard(bool blackAndWhite);

  // ---- Live data ---------------------------------------------------------------
  // Keeps the newest n items, n >= 1, dropping the oldest as items are added
  // (a constant time per item); the oldest item kept, if a draw-to, turns
  // into a move-to, so that the curve starts there. Replaces KeepLastSpan.
  // EVRKDAdiveError for n < 1.
  void KeepLastItems(int n);
  // Keeps the items whose x is at most span below the newest item's x,
  // dropping the oldest before them, as KeepLastItems. Replaces
  // KeepLastItems. EVRKDAdiveError for a negative or undefined span.
  void KeepLastSpan(double span);
  // Keeps every item again (the state after construction).
  void KeepAllItems();
  // The limits in force: 0 items and an infinite span when there are none.
  int KeptItems() const { return keptItems_; }
  double KeptSpan() const { return keptSpan_; }

  // On: each frame (and DrainPosted) moves the x range of the newest item's
  // layer so that the newest point is at its high end, keeping the range's
  // width, or the kept span where one is set. A zoom or pan with the mouse
  // pauses this (Following false) until RestoreZoomHistory takes the user
  // back or the program sets FollowNewest again.
  bool FollowNewest() const { return followNewest_; }
  void SetFollowNewest(bool value);
  bool Following() const { return followNewest_ && !followPaused_; }

  // Hands a point over from any thread. It joins the curve on the GUI thread
  // at the next frame (or DrainPosted): as a draw-to, or a move-to when the
  // newest item is neither; with the settings (layer, colour, class...)
  // current then. Points with an undefined or infinite coordinate are left
  // out, the curve going on from the point before. At most PostedCapacity
  // points wait: beyond, the oldest waiting point is dropped (counted in
  // DroppedPosted) and false comes back.
  bool PostPoint(double x, double y);
  // The same for n points x[0..n), y[0..n), taken over at once; false when any was dropped.
  bool PostPoints(const double* x, const double* y, std::size_t n);
  // Points waiting at most, 1..2^26 (default 2^20); GUI thread.
  std::size_t PostedCapacity() const;
  void SetPostedCapacity(std::size_t value);
  // Posted points dropped because too many waited, since construction.
  std::uint64_t DroppedPosted() const;
  // Appends the waiting points, applies the kept limits and FollowNewest and
  // shows the items when anything changed since the last frame; the count of
  // points appended.
  int DrainPosted();
  // On: a timer calls DrainPosted once per frame (16 ms), which repaints at
  // most once however many points or DrawTo calls came in between.
  bool Streaming() const;
  void SetStreaming(bool value);

  // ---- Drawing ---------------------------------------------------------------
  // Draws the items into the data area and shows them; with AutoRedraw off
  // (or at a new device pixel ratio) the whole picture is painted afresh.
  // Where only thin solid draw-tos and move-tos were appended since the data
  // area was drawn and nothing else changed (ranges, size, visibility, no
  // text label shown, no OnDataRendered), only they are drawn onto it.
  void ShowItems();
  // Clearing the flag paints.
  void SuspendRepaint(bool suspend);
  // Whether repainting is suspended.
  bool RepaintSuspended() const { return suspended_; }
  // The data area's picture (with Smooth on it is drawn within the whole
  // picture and copied here when asked).
  TBitmap* DataBitmap() const;
  // The picture, painted first when nobody has asked for it yet: a chart
  // paints its first picture when shown or asked, not when made.
  TBitmap* ControlBitmap();

  // Fired before the items are drawn, after them, after the scales, and per scale tick.
  TRenderEvent OnBeforeRenderData;
  TRenderEvent OnDataRendered;
  TRenderEvent OnScalesRendered;
  TScaleTickDrawnEvent OnScaleTickDrawn;

protected:
  // ---- Item operations (a derived chart makes public what it offers) ---------
  // Drawing commands in world coordinates of CurrentLayer, with the attributes
  // set above; each adds one item. MoveTo sets the current point.
  void MoveTo(double x, double y);
  // Draws a line from the current point to (x, y) and makes it the current point.
  void DrawTo(double x, double y);
  // A line from (x1, y1) to (x2, y2).
  void AddLine(double x1, double y1, double x2, double y2);
  // A rectangle, hollow with TransparentItems.
  void AddRectangle(double x1, double y1, double x2, double y2);
  // An ellipse around (xc, yc) with half axes rx and ry in world units.
  void AddEllipse(double xc, double yc, double rx, double ry);
  // A marker (DrawMarkOnCanvas code) at (x, y).
  void AddMark(double x, double y, std::uint8_t mark);
  // Text of up to 15 characters at (x, y), size in points.
  void AddText(double x, double y, int size, const std::string& text);
  // A rectangle with a three-dimensional frame in the two colours.
  void AddFramedRect(double x1, double y1, double x2, double y2, TFrameStyle style, TColor colorDark,
                     TColor colorLight);
  // A bar with a three-dimensional side, depth pixels deep at angle degrees.
  void AddBar3D(double x1, double y1, double x2, double y2, int angle, int depth);
  // Relative moves and lines, in pixels from the last point.
  void MoveRel(int dx, int dy);
  void DrawRel(int dx, int dy);
  // An arrow from (x1, y1) to (x2, y2), its head headLength pixels long.
  void AddArrow(double x1, double y1, double x2, double y2, int headLength, bool openHead);
  // Removes every item, the last item, or the items of a class (returning how many).
  void ClearItems();
  // Removes the last item.
  void RemoveLastItem();
  // Removes the items of a class; returns how many.
  int RemoveItemsOfClass(std::uint8_t classNo);
  // index 0 .. NumItems - 1; EVRKDAdiveError outside.
  void GetItem(int index, TDAdiveItem& item) const;
  int FindNearestItem(double x, double y, std::uint8_t kind, std::uint8_t classNo, double& dist);
  // Kind of the last item, 0 without items.
  std::uint8_t LastItemKind() const;
  // Tag given to the items added next.
  void SetItemTag(std::int32_t tag) { itemTag_ = tag; }

  // ---- Conversions, ranges, labels ---------------------------------------------
  // Control pixels of a world position, rounded to the nearest pixel. The x
  // range's low end lies on the data area's left edge, its high end on the
  // edge right of its last column; y runs from the edge below the area's last
  // row up to its top edge. An integer pixel names its top-left corner (the
  // canvas rules), so a line drawn to the high end stops just inside the area.
  // Example: a data area from x 40 to 440 over 0..100 puts 0 at 40, 50 at 240
  // and 100 at 440, the first column outside.
  void WorldToScreen(int layer, double x, double y, int& xPix, int& yPix) const;
  // WorldToScreen without its rounding, for drawing finer than a pixel.
  void WorldToScreenF(int layer, double x, double y, double& xPix, double& yPix) const;
  // The world position of a control pixel's top-left corner, the inverse of
  // WorldToScreen without its rounding.
  void ScreenToWorld(int layer, int xPix, int yPix, double& x, double& y) const;
  // Sets the ranges of one layer (all sixteen for 0) and repaints.
  void SetRange(int layer, double xLow, double yLow, double xHigh, double yHigh);
  void SetLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh, bool addHistory,
                     bool applyLimits);
  // Ranges from the bounds of the layer's items (all sixteen for 0), widened by margin percent.
  void AutoRange(int layer, double margin);
  // Text label index (1..30).
  TTextLabel* GetTextLabel(int index) const;
  // Places a text label at (x, y); returns its index.
  int PlaceTextLabel(double x, double y, TColor color, const std::string& caption, int templ);

  // ---- Drawing steps --------------------------------------------------------
  // Recomputes every layer's world-to-pixel mapping from its ranges and the margins.
  virtual void CalcCoefficients();
  // Called as repainting resumes, before the flag clears and the chart paints:
  // the place to bring up to date what was left while it was suspended.
  virtual void RepaintResuming() {}
  // Resumes painting, the first picture waiting until the chart is shown or
  // asked for it (ControlBitmap).
  void ResumeUnpainted();
  // Called before the items are read or drawn: a chart that builds its items
  // from other data builds them here, once for a batch of changes.
  virtual void ItemsNeeded() const {}
  // Draw the background and the items onto canvas at (left, top).
  virtual void DrawBackground(TCanvas& canvas, int left, int top);
  virtual void DrawItems(TCanvas& canvas, int left, int top, bool blackAndWhite, bool noGrid);
  void Paint() override;
  // The chart's frame, scales, data area and items drawn straight onto canvas.
  void PaintFigure(TCanvas& canvas) override;
  void Loaded() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseLeave() override;
  // Paints when AutoRedraw is on or at design time.
  void RepaintIfAuto();

private:
  friend struct TDAdiveRenderer;

  void Append(const TDAdiveItem& item);
  void AppendPoint(std::uint8_t kind, double x, double y, TColor fill);
  void AppendPointSlow(std::uint8_t kind, double x, double y, TColor fill);
  TDAdiveItem NewItem(std::uint8_t kind) const;
  TDAdiveItem NewPointItem(std::uint8_t kind, double x, double y) const;
  TDAdiveItem NewTwoPointItem(std::uint8_t kind, double x1, double y1, double x2, double y2) const;
  void PropagateItems();
  void RepaintGroup();
  void LeaveGroup();
  void PropsChanged();
  void JointStep(int layer, double xLow, double yLow, double xHigh, double yHigh, bool addHistory,
                 bool applyLimits);
  void StepsPaintedOnce(const std::function<void()>& steps);
  void ApplyLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh, bool addHistory,
                       bool applyLimits);
  void ItemBounds(int layer, double margin, double minSpan, double& xLow, double& yLow, double& xHigh,
                  double& yHigh) const;
  double IsometricHeight(double xSpan) const;
  void MakeIsometric();
  void MarginsChanged();
  bool InDataArea(int x, int y) const;
  void XorBand(int x1, int y1, int x2, int y2);
  void DragRanges(int x, int y);
  void DragCrossHair(int x, int y);
  void DragLabel(int x, int y);
  void SetMouseCursor(int x, int y);
  void RestoreOwnCursor();
  TPoint LabelAnchor(const TTextLabel& label) const;
  void MirrorScales();
  // A layer whose scales were never made is left alone while they are
  // hidden, unless make asks for them.
  void MirrorLayer(int layer, bool make = false);
  void MakeLayerScales(int layer);
  TTextLabel& TextLabelAt(int index);
  void PaintScales();
  // dataCovered: the data area is drawn over afterwards, so only the margins are filled.
  void DrawControlFrame(TCanvas& canvas, bool dataCovered = false);
  void TargetScales(TCanvas* canvas);
  void DrawDataArea();
  void CrossHairsAndCopy(TBitmap& bitmap, int a, int b);
  // What the data bitmap shows, so that items appended since are drawn onto it alone.
  void NoteShown();
  std::vector<double> PictureKey() const;
  bool ShowAppended();
  void DrawAppended(TCanvas& canvas, int a, int b, std::size_t from);
  void SizeDataBitmap(bool printer);
  void FollowDataBitmap();
  int DataWidth() const;
  int DataHeight() const;

  std::shared_ptr<TDAdiveItems> items_;
  int allocSize_ = 1000;
  TColor dataColor_ = clBlack;
  TColor fillColor_ = clSilver;
  TPenStyle penStyle_ = psSolid;
  std::uint8_t lineWidth_ = 1;
  std::uint8_t classDefault_ = 0;
  std::int32_t itemTag_ = 0;
  bool transparentItems_ = false;

  int currentLayer_ = 1;
  std::array<bool, kDAdiveLayers + 1> layerVisible_{};
  std::array<bool, kDAdiveLayers + 1> mouseControlled_{};
  std::array<bool, 256> classVisible_{};
  struct Coefficients {
    long double kx = 0, dx = 0, ky = 0, dy = 0;
  };
  std::array<Coefficients, kDAdiveLayers + 1> coef_{};
  std::array<std::unique_ptr<TScalePropsHoriz>, kDAdiveLayers + 1> xProps_;
  std::array<std::unique_ptr<TScalePropsVert>, kDAdiveLayers + 1> yProps_;
  std::array<TScale*, kDAdiveLayers + 1> xScales_{};
  std::array<TScale*, kDAdiveLayers + 1> yScales_{};
  TCanvas* scaleCanvas_ = nullptr;  // where the scales draw, made ones and those made later
  std::array<std::unique_ptr<TCrossHair>, kDAdiveCrossHairs + 1> crossHairs_;
  std::array<std::unique_ptr<TTextLabel>, kDAdiveTextLabels + 1> labels_;
  std::unique_ptr<TBakGndImg> backGroundImg_;
  std::unique_ptr<TDAdiveBackground> picture_;
  std::unique_ptr<TBitmap> dataBmp_;
  std::unique_ptr<TBitmap> ctrlBmp_;
  bool smooth_ = false;
  void FollowControlBitmap();
  int aspectX_ = 1;
  int aspectY_ = 1;

  bool autoRedraw_ = true;
  int marginLeft_ = kDAdiveDefaultMarginLeft;
  int marginRight_ = kDAdiveDefaultMarginRight;
  int marginTop_ = kDAdiveDefaultMarginTop;
  int marginBottom_ = kDAdiveDefaultMarginBottom;
  int shadowWidth_ = 0;
  TShadowStyle shadowStyle_ = ssFlying;
  TColor shadowColor_ = clGrayText;
  TColor shadowBakColor_ = clBtnFace;
  TColor windColor_ = clBtnFace;
  TColor chartColor_ = clWhite;
  TColor chartFrameColor_ = clBlack;
  TColor gridColor_ = clBlack;
  GridStyleType gridStyle_ = gsNone;
  double gridDx_ = 0;
  double gridDy_ = 0;
  std::string caption_;
  int captionPosX_ = 0;
  int captionPosY_ = -16;
  TAlignment captionAlignment_ = taRightJustify;
  TCaptionAnchorHoriz captionAnchorHoriz_ = cahChartRight;
  TCaptionAnchorVert captionAnchorVert_ = cavChartTop;
  TFontStyles textFontStyle_ = 0;
  TTextBkg textBkStyle_ = tbClear;
  TColor textBkColor_ = clWhite;
  TAlignment textAlignment_ = taCenter;

  bool suspended_ = true;
  bool pictureAsked_ = false;
  // The data area was last drawn straight into the picture, not dataBmp_.
  mutable bool dataInPicture_ = false;

  std::unique_ptr<TJointLayers> jointLayers_;
  TrcLayout standardLayout_ = rcl_X1Bottom_Y1Left;
  bool isometric_ = false;
  double panXLow_ = 0, panYLow_ = 0, panXHigh_ = 0, panYHigh_ = 0;
  TMouseActMode mouseAction_ = maNone;
  bool mouseCursorFixed_ = true;
  std::unique_ptr<TDAdiveMouse> mouse_;
  // Settings changes gathered while a batch runs, handled once at its end.
  int propsBatch_ = 0;
  bool propsDirty_ = false;
  // Zoom history requests gathered while one user operation runs.
  int historyBatch_ = 0;
  bool historyPending_ = false;

  TCustomDAdive* owner_ = nullptr;
  std::vector<TCustomDAdive*> sharers_;

  void ApplyKept();
  bool FollowRange();
  int keptItems_ = 0;
  double keptSpan_ = HUGE_VAL;
  bool kept_ = false;  // a limit is in force
  bool followNewest_ = false;
  bool followPaused_ = false;
  std::unique_ptr<TDAdiveStream> stream_;
};

// The general chart: the item, range and conversion operations are public.
class TDAdive : public TCustomDAdive {
public:
  // An empty chart owned by owner, which deletes it.
  explicit TDAdive(TComponent* owner);
  std::string ClassName() const override { return "TDAdive"; }

  // The drawing commands, item access and conversions of TCustomDAdive, public here.
  using TCustomDAdive::AddArrow;
  using TCustomDAdive::AddBar3D;
  using TCustomDAdive::AddEllipse;
  using TCustomDAdive::AddFramedRect;
  using TCustomDAdive::AddLine;
  using TCustomDAdive::AddMark;
  using TCustomDAdive::AddRectangle;
  using TCustomDAdive::AddText;
  using TCustomDAdive::AutoRange;
  using TCustomDAdive::ClearItems;
  using TCustomDAdive::DrawRel;
  using TCustomDAdive::DrawTo;
  using TCustomDAdive::FindNearestItem;
  using TCustomDAdive::GetItem;
  using TCustomDAdive::GetTextLabel;
  using TCustomDAdive::LastItemKind;
  using TCustomDAdive::MoveRel;
  using TCustomDAdive::MoveTo;
  using TCustomDAdive::PlaceTextLabel;
  using TCustomDAdive::RemoveItemsOfClass;
  using TCustomDAdive::RemoveLastItem;
  using TCustomDAdive::ScreenToWorld;
  using TCustomDAdive::SetItemTag;
  using TCustomDAdive::SetLayerRange;
  using TCustomDAdive::SetRange;
  using TCustomDAdive::WorldToScreen;

  // The crosshairs 1..4; a written value is copied into the owned one.
  TCrossHair* CrossHair1() const { return CrossHair(1); }
  TCrossHair* CrossHair2() const { return CrossHair(2); }
  TCrossHair* CrossHair3() const { return CrossHair(3); }
  TCrossHair* CrossHair4() const { return CrossHair(4); }
  void SetCrossHair1(const TCrossHair* value) { CrossHair(1)->Assign(value); }
  void SetCrossHair2(const TCrossHair* value) { CrossHair(2)->Assign(value); }
  void SetCrossHair3(const TCrossHair* value) { CrossHair(3)->Assign(value); }
  void SetCrossHair4(const TCrossHair* value) { CrossHair(4)->Assign(value); }

  // The scales of layers 1..4 (owned); the setters copy the given settings.
  TScalePropsHoriz* Scale1X() const { return LayerXProps(1); }
  TScalePropsHoriz* Scale2X() const { return LayerXProps(2); }
  TScalePropsHoriz* Scale3X() const { return LayerXProps(3); }
  TScalePropsHoriz* Scale4X() const { return LayerXProps(4); }
  TScalePropsVert* Scale1Y() const { return LayerYProps(1); }
  TScalePropsVert* Scale2Y() const { return LayerYProps(2); }
  TScalePropsVert* Scale3Y() const { return LayerYProps(3); }
  TScalePropsVert* Scale4Y() const { return LayerYProps(4); }
  // A written value is copied into the owned settings of layers 1..4.
  void SetScale1X(const TScalePropsHoriz* value) { LayerXProps(1)->Assign(value); }
  void SetScale2X(const TScalePropsHoriz* value) { LayerXProps(2)->Assign(value); }
  void SetScale3X(const TScalePropsHoriz* value) { LayerXProps(3)->Assign(value); }
  void SetScale4X(const TScalePropsHoriz* value) { LayerXProps(4)->Assign(value); }
  void SetScale1Y(const TScalePropsVert* value) { LayerYProps(1)->Assign(value); }
  void SetScale2Y(const TScalePropsVert* value) { LayerYProps(2)->Assign(value); }
  void SetScale3Y(const TScalePropsVert* value) { LayerYProps(3)->Assign(value); }
  void SetScale4Y(const TScalePropsVert* value) { LayerYProps(4)->Assign(value); }
};

}  // namespace vrk

#include "charting/smithchart.h"
