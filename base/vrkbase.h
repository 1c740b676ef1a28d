#pragma once

// What the suite's units share without owning: the exception root, the
// enumerations of published properties with the names XML files use for
// them, the shared event types, the language tables and the globals of long
// computations.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

// ---- Exceptions -------------------------------------------------------------
// Root of every error the suite raises. Each unit raises only its own
// descendant, so callers catch either this class or the unit's one.
class EVRKError : public Exception {
public:
  using Exception::Exception;
};

// ---- Enumerations and their XML names ----------------------------------------
// The name tables are indexed by the enumeration; XML writers put the names
// into attribute values and readers look them up by exact comparison.

enum TBkgFill : std::uint8_t { bfSimple, bfStretch, bfTile };
// Names of TBkgFill.
inline constexpr std::string_view xmlBkgFill[] = {"bfSimple", "bfStretch", "bfTile"};

// A 3-D display's bounding box: none, its edges, or its faces.
enum TBoundingBox : std::uint8_t { bbNone, bbFrame, bbFaces };
// Names of TBoundingBox.
inline constexpr std::string_view xmlBoundingBox[] = {"bbNone", "bbFrame", "bbFaces"};

// Frames of the self-drawn controls: grey and white, or the system's colours.
enum TColorScheme : std::uint8_t { csBWG, csSystem };
// Names of TColorScheme.
inline constexpr std::string_view xmlColorScheme[] = {"csBWG", "csSystem"};

// Which lines of a crosshair are drawn.
enum TCrossHMode : std::uint8_t { chOff, chHoriz, chVert, chBoth };
// Names of TCrossHMode.
inline constexpr std::string_view xmlCrossHMode[] = {"chOff", "chHoriz", "chVert", "chBoth"};

// Which ticks of a time scale also show the date.
enum TDateForTime : std::uint8_t { dtNone, dtOnePedAdive, dtOnePerDay, dtAllTicks };
// Names of TDateForTime.
inline constexpr std::string_view xmlDateForTime[] = {"dtNone", "dtOnePedAdive", "dtOnePerDay",
                                                      "dtAllTicks"};

// Order of day, month and year in a date.
enum TDateOrder : std::uint8_t { doMMDDYY, doDDMMYY, doYYMMDD };
// Names of TDateOrder.
inline constexpr std::string_view xmlDateOrder[] = {"doMMDDYY", "doDDMMYY", "doYYMMDD"};

// The decimal separator a number reader accepts: the system's, the point,
// the comma, or both. The ordinals are the DecPSep codes of the scanners.
enum TDecPSep : std::uint8_t { dsSystem, dsDot, dsComma, dsBoth };

// How an angle in degrees is shown.
enum TDegreeFormat : std::uint8_t { dfDeg, dfDegMin, dfDegMinSec, dfNumeric };

// A direction on screen.
enum TDirection : std::uint8_t { dirUpward, dirDownward, dirLeftward, dirRightward };
// Names of TDirection.
inline constexpr std::string_view xmlDirection[] = {"dirUpward", "dirDownward", "dirLeftward",
                                                    "dirRightward"};

// What a scale's labels show: nothing, numbers, times, dates and times, or the program's texts.
enum TFigType : std::uint8_t { ftNoFigs, ftNum, ftTime, ftDateTime, ftUserText };
// Names of TFigType.
inline constexpr std::string_view xmlFigType[] = {"ftNoFigs", "ftNum", "ftTime", "ftDateTime",
                                                  "ftUserText"};

// Frames the controls draw around themselves.
enum TFrameStyle : std::uint8_t { fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved };
// Names of TFrameStyle.
inline constexpr std::string_view xmlFrameStyle[] = {"fsNone",   "fsSimple",   "fsLowered",
                                                     "fsRaised", "fsEmbossed", "fsEngraved"};

// Indexes the language tables below.
enum TLanguage : std::uint8_t { lgUnknown, lgEnglish, lgGerman, lgFrench, lgSpanish };
// Names of TLanguage.
inline constexpr std::string_view xmlLanguage[] = {"lgUnknown", "lgEnglish", "lgGerman", "lgFrench",
                                                   "lgSpanish"};

// What dragging with the mouse does in a chart, map or 3-D display: nothing, pan, rubber band, zoom, drag a crosshair or label, rotate.
enum TMouseActMode : std::uint8_t {
  maNone,
  maPan,
  maPanHoriz,
  maPanVert,
  maRubberBand,
  maZoom,
  maZoomWind,
  maZoomWindPos,
  maZoomDrag,
  maDragCrossH,
  maDragLabel,
  maRotate,
  maRotAndZoom,
  maRotXOnly,
  maRotZOnly
};
// Names of TMouseActMode.
inline constexpr std::string_view xmlMouseActMode[] = {
    "maNone",     "maPan",         "maPanHoriz", "maPanVert",    "maRubberBand",
    "maZoom",     "maZoomWind",    "maZoomWindPos", "maZoomDrag", "maDragCrossH",
    "maDragLabel", "maRotate",     "maRotAndZoom", "maRotXOnly", "maRotZOnly"};

// Stages of drawing a box with the mouse.
enum TMouseBoxState : std::uint8_t { msNormal, msFirstCorner, msRectDraw, msFinished };
// Names of TMouseBoxState.
inline constexpr std::string_view xmlMouseBoxState[] = {"msNormal", "msFirstCorner", "msRectDraw",
                                                        "msFinished"};

// The four scales of a chart: bottom x, top x, left y, right y.
enum TScaleType : std::uint8_t { sctXB, sctXT, sctYL, sctYR };
// Names of TScaleType.
inline constexpr std::string_view xmlScaleType[] = {"sctXB", "sctXT", "sctYL", "sctYR"};

// Style of a chart's shadow.
enum TShadowStyle : std::uint8_t { ssFlying, ssBox };
// Names of TShadowStyle.
inline constexpr std::string_view xmlShadowStyle[] = {"ssFlying", "ssBox"};

// How times are written: hours, minutes and seconds, hours and minutes, or with AM/PM.
enum TTimeFormat : std::uint8_t { tfHHMMSS, tfHHhMM, tfAMPM };
// Names of TTimeFormat.
inline constexpr std::string_view xmlTimeFormat[] = {"tfHHMMSS", "tfHHhMM", "tfAMPM"};

// Which coordinates of a text label follow the data.
enum TTxtLblAttachMode : std::uint8_t { tlamNone, tlamXOnly, tlamYOnly, tlamBoth };
// Names of TTxtLblAttachMode.
inline constexpr std::string_view xmlTxtLblAttachMode[] = {"tlamNone", "tlamXOnly", "tlamYOnly",
                                                           "tlamBoth"};

// The text label's drawing style.
enum TTxtLblMode : std::uint8_t { tlOff, tlsimple, tlBox, tlUnderline, tlShadow };
// Names of TTxtLblMode.
inline constexpr std::string_view xmlTxtLblMode[] = {"tlOff", "tlsimple", "tlBox", "tlUnderline",
                                                     "tlShadow"};

// Kinds of variables in data files: numbers of several widths, booleans and strings.
enum TVarKind : std::uint8_t { rnum, dnum, snum, inum, lnum, Bool, strg };
// Bool is written in lower case; stored files rely on it.
inline constexpr std::string_view xmlVarKind[] = {"rnum", "dnum", "snum", "inum",
                                                  "lnum", "bool", "strg"};

// Vertical alignment of a text.
enum TVerticalAlignment : std::uint8_t { vaTop, vaCenter, vaBottom };
// Names of TVerticalAlignment.
inline constexpr std::string_view xmlVerticalAlignment[] = {"vaTop", "vaCenter", "vaBottom"};

// Digits of the year in a date: none, two, four.
enum TYearLength : std::uint8_t { ylNone, ylYY, ylYYYY };
// Names of TYearLength.
inline constexpr std::string_view xmlYearLength[] = {"ylNone", "ylYY", "ylYYYY"};

// Whether the mouse is drawing a zoom window.
enum TZoomState : std::uint8_t { zsNormal, zsDrawWin };
// Names of TZoomState.
inline constexpr std::string_view xmlZoomState[] = {"zsNormal", "zsDrawWin"};

// Names of the horizontal text alignment: left, right, centre.
inline constexpr std::string_view xmlAlignment[] = {"taLeftJustify", "taRightJustify", "taCenter"};
// Names of the four font style flags, indexed by the flag's bit number:
// 0 bold, 1 italic, 2 underline, 3 strike-out.
inline constexpr std::string_view xmlFontStyle[] = {"fsBold", "fsItalic", "fsUnderline",
                                                    "fsStrikeOut"};

// ---- Plain types --------------------------------------------------------------
// A block of bytes.
using TBytes = std::vector<std::uint8_t>;

// A point with real coordinates.
struct TDoublePoint {
  // Coordinates.
  double x = 0;
  double y = 0;
};
// Zero-based array of points, x first, then y.
using TPDblArray = std::vector<TDoublePoint>;

// A rectangle in world coordinates.
struct TRectDouble {
  // Edges.
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

// ---- Shared event types ----------------------------------------------------------
// Reports the percentage done of a long operation.
using TOnPercentDoneEvent = std::function<void(TObject* sender, int percentDone)>;
// exchgWhat is set by the sorting class; index1 and index2 are the positions
// exchanged, first and last the bounds of the range being sorted.
using TSortExchgEvent = std::function<void(TObject* sender, std::uint8_t exchgWhat, int index1,
                                           int index2, int first, int last)>;
// Fired after a zoom or pan.
using TZoomPanEvent = std::function<void(TObject* sender)>;

// ---- Language tables ---------------------------------------------------------------
// Indexed first by TLanguage; the second index is one-based for months
// (1..12) and weekdays (1..7, Monday first) and zero-based for the number
// words (0..12); entry 0 of the one-based tables is empty. The lgUnknown row
// holds placeholders. Texts are UTF-8.
inline constexpr int kLanguageCount = 5;
// Month names short and long, weekday names short and long, and number words, per language.
extern const std::string_view MonthShort[kLanguageCount][13];
extern const std::string_view MonthLong[kLanguageCount][13];
extern const std::string_view WeekDayShort[kLanguageCount][8];
extern const std::string_view WeekDayLong[kLanguageCount][8];
extern const std::string_view NumWords[kLanguageCount][13];
// LanguageID[in language][of language]: the name of a language written in another.
extern const std::string_view LanguageID[kLanguageCount][kLanguageCount];
extern const std::string_view ISO639_2Char[kLanguageCount];
extern const std::string_view ISO639_3Char[kLanguageCount];

// HTML named character references of the Latin-1 characters, indexed by the
// character's code 160..255 ("&nbsp;" .. "&yuml;"); entries below 160 are empty.
extern const std::string_view HTMLLat1Entities[256];

// ---- Globals of long computations ------------------------------------------------
// Advanced by the long computations (comb sort passes, decomposition columns)
// so that a caller can watch their progress; never reset after start-up.
extern std::int32_t ProcStat;
// Called with ProcStat as a long computation goes on.
using TMathFeedBackProc = void (*)(std::int32_t procStat);
// Called by the comb sort with the new ProcStat after each pass, when assigned.
extern TMathFeedBackProc MathFeedBackProc;
// A request to abandon a long computation; nothing is obliged to honour it.
extern bool AbortMathProc;

// ==== Text label, crosshair and date/time label records ============================
// Settings that the graphic controls hold and publish; none of them draws.
// Every accepted change fires OnChange with the record as sender, so that
// the owner can repaint.

// A free text placed on a chart. PosX and PosY are world coordinates along
// the axes the attach mode binds, pixels otherwise. The label owns its font.
class TCustomTextLabel : public TPersistent {
public:
  TCustomTextLabel();
  TCustomTextLabel(const TCustomTextLabel&) = delete;
  TCustomTextLabel& operator=(const TCustomTextLabel&) = delete;
  std::string ClassName() const override { return "TCustomTextLabel"; }

  // Position (see above).
  double PosX() const { return posX_; }
  void SetTxtLblPosX(double value);
  // Position (see above).
  double PosY() const { return posY_; }
  void SetTxtLblPosY(double value);
  // Layer whose axes PosX and PosY refer to.
  int Layer() const { return layer_; }
  void SetTxtLblLayer(int value);  // values outside 1..16 are ignored
  // Offset of the shadow in pixels.
  int ShadowDx() const { return shadowDx_; }
  void SetTxtLblShadowDx(int value);
  int ShadowDy() const { return shadowDy_; }
  // Sets ShadowDy.
  void SetTxtLblShadowDy(int value);
  // Colour of the shadow.
  TColor ColorShadow() const { return colorShadow_; }
  void SetTxtLblColorShadow(TColor value);
  // Horizontal alignment at the position.
  TAlignment Alignment() const { return alignment_; }
  void SetTxtLblAlignment(TAlignment value);
  // Vertical alignment at the position.
  TVerticalAlignment VerticalAlignment() const { return vertAlignment_; }
  // Sets VerticalAlignment.
  void SetTxtLblVertAlignment(TVerticalAlignment value);
  // Which coordinates are world coordinates rather than pixels.
  TTxtLblAttachMode AttachToData() const { return attachMode_; }
  // Sets AttachToData.
  void SetTxtLblScreenPos(TTxtLblAttachMode value);
  // Background colour.
  TColor ColorBkg() const { return colorBkg_; }
  void SetTxtLblColorBkg(TColor value);
  // Border colour.
  TColor ColorBorder() const { return colorBorder_; }
  // Sets ColorBorder.
  void SetTxtLblColorBrd(TColor value);
  // Whether the background is left clear.
  bool Transparent() const { return transparent_; }
  // Sets Transparent.
  void SetTxtLblTranspar(bool value);
  // The font (owned).
  TFont* Font() const { return font_.get(); }
  // Copies the settings into the label's own font; nullptr is ignored.
  void SetTxtLblFont(const TFont* value);
  // The text.
  const std::string& Caption() const { return caption_; }
  void SetTxtLblCaption(const std::string& value);
  // Drawing style.
  TTxtLblMode Mode() const { return mode_; }
  void SetTxtLblMode(TTxtLblMode value);
  // Whether the label is drawn.
  bool Visible() const { return visible_; }
  void SetTxtLblVisible(bool value);

  // Fired after an accepted change, and the call that fires it.
  TNotifyEvent OnChange;
  // Fires OnChange.
  void Changed();

  // Appends the "custtextlbl" element set, each line but the empty one
  // after MultiChar(' ', indent).
  void WriteToOpenXMLFile(TextFile& f, bool createHeader, std::string_view dataID, int indent) const;
  // Reads the element set with the given identifier (the first one when
  // empty); true when it was read to its end tag. Elements read before a
  // truncation stay applied; OnChange fires once when the root was found.
  bool ReadFromOpenXMLFile(TextFile& f, std::string_view dataID);

private:
  void ApplyXMLElement(int tag, const std::string& attributes, const std::string& contents);

  double posX_ = 100.0;
  double posY_ = 10.0;
  int layer_ = 1;
  int shadowDx_ = 0;
  int shadowDy_ = 0;
  TColor colorShadow_ = clGray;
  TAlignment alignment_ = taCenter;
  TVerticalAlignment vertAlignment_ = vaBottom;
  TTxtLblAttachMode attachMode_ = tlamNone;
  TColor colorBkg_ = clSilver;
  TColor colorBorder_ = clBlack;
  bool transparent_ = false;
  std::unique_ptr<TFont> font_;
  std::string caption_;
  TTxtLblMode mode_ = tlsimple;
  bool visible_ = true;
};

// The settings of one crosshair; everything starts at zero and the owning
// chart sets it up.
class TCrossHair : public TPersistent {
public:
  std::string ClassName() const override { return "TCrossHair"; }
  // Copies another crosshair's settings and reports one change.
  void Assign(const TPersistent* source) override;

  // Position in world coordinates of the layer.
  double PosX() const { return posX_; }
  void SetCrossHPosX(double value);
  // Position in world coordinates of the layer.
  double PosY() const { return posY_; }
  void SetCrossHPosY(double value);
  // Colour of the lines.
  TColor Color() const { return color_; }
  void SetCrossHColor(TColor value);
  // Which lines are drawn.
  TCrossHMode Mode() const { return mode_; }
  void SetCrossHMode(TCrossHMode value);
  // Line pattern.
  TPenStyle LineType() const { return lineType_; }
  void SetCrossHLineType(TPenStyle value);
  // Line width in pixels.
  int LineWid() const { return lineWid_; }
  void SetCrossHLineWid(int value);
  // Layer the position refers to.
  int Layer() const { return layer_; }
  void SetCrossHLayer(int value);  // clamped into 1..16

  // Fired after an accepted change, and the call that fires it.
  TNotifyEvent OnChange;
  // Fires OnChange.
  void Changed();

private:
  double posX_ = 0;
  double posY_ = 0;
  TColor color_ = 0;
  TCrossHMode mode_ = chOff;
  TPenStyle lineType_ = psSolid;
  int lineWid_ = 0;
  int layer_ = 0;
};

// How a scale labels dates and times; everything starts at zero and the
// owning scale sets it up.
class TDTLabel : public TPersistent {
public:
  std::string ClassName() const override { return "TDTLabel"; }
  // Copies another label's settings and reports one change.
  void Assign(const TPersistent* source) override;

  // How times are written.
  TTimeFormat TimeFormat() const { return timeFormat_; }
  void SetTimeFormat(TTimeFormat value);  // reports even an unchanged value
  // Character between the parts of a date.
  char DateSeparator() const { return dateSeparator_; }
  void SetDateSeparator(char value);
  // Character between the parts of a time.
  char TimeSeparator() const { return timeSeparator_; }
  void SetTimeSeparator(char value);
  // Digits of the year.
  TYearLength YearLength() const { return yearLength_; }
  void SetYearLength(TYearLength value);
  // Month written as a name.
  bool MonthName() const { return monthName_; }
  void SetMonthName(bool value);
  // Order of day, month and year.
  TDateOrder DateOrder() const { return dateOrder_; }
  void SetDAteOrder(TDateOrder value);  // reports even an unchanged value
  // Which ticks also show the date.
  TDateForTime DateForTime() const { return dateForTime_; }
  void SetDateForTime(TDateForTime value);

  // Fired after an accepted change, and the call that fires it.
  TNotifyEvent OnChange;
  // Fires OnChange.
  void Changed();

private:
  TTimeFormat timeFormat_ = tfHHMMSS;
  char dateSeparator_ = 0;
  char timeSeparator_ = 0;
  TYearLength yearLength_ = ylNone;
  bool monthName_ = false;
  TDateOrder dateOrder_ = doMMDDYY;
  TDateForTime dateForTime_ = dtNone;
};

// ---- XML text escapes ---------------------------------------------------------------
// "&", "<", ">", the double quote and control characters become character
// references, so that a text survives as element contents or a quoted
// attribute value, on one line.
std::string EscapeXMLText(std::string_view s);
// The same escapes appended to out, and the length they come to.
void AppendEscapedXMLText(std::string& out, std::string_view s);
// Length of s once escaped for XML.
std::size_t EscapedXMLTextLength(std::string_view s);
// The inverse: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric
// references ("&#233;", "&#xE9;", written as UTF-8) are resolved; anything
// else after an "&" stays as it stands.
std::string ResolveXMLEntities(std::string_view s);

// ==== Drawing helpers ================================================================
// Integer device pixels, y growing downwards, with the canvas's pixel rules.

// The bevel colours a colour scheme gives the self-drawn controls' frames:
// grey and white for csBWG, the button shadow and highlight for csSystem.
inline TColor SchemeShadowColor(TColorScheme scheme) { return scheme == csSystem ? clBtnShadow : clGray; }
inline TColor SchemeHighlightColor(TColorScheme scheme) { return scheme == csSystem ? clBtnHighlight : clWhite; }

// fsNone draws nothing, fsSimple an outline in frameColor; the other styles
// two nested bevels in the four given colours. The pen keeps the last colour used.
void DrawFrame(TCanvas& canvas, TFrameStyle frameStyle, int left, int top, int right, int bottom,
               TColor hiLightColor, TColor lightColor, TColor shadowColor, TColor dkShadowColor,
               TColor frameColor);
// The outline through the four corners with the current pen, corners included.
void DrawRectangle(TCanvas& canvas, int left, int top, int right, int bottom);
// Marker symbol mark centred on (x, y) in the pen colour: 0..47 fixed-size
// shapes, 48..255 the character of that code in the canvas's font. The
// caller's brush comes back as it was.
void DrawMarkOnCanvas(TCanvas& canvas, std::uint8_t mark, int x, int y);
// The mark about a position between pixels (whole numbers as above): where the
// canvas draws finer than a pixel (SubPixel) its shape there, else rounded.
void DrawMarkOnCanvasF(TCanvas& canvas, std::uint8_t mark, double x, double y);
// A (2 size + 7) pixel square of bkgColor with the mark in markColor at its
// centre; size is clamped into 0..255 and only adds margin.
std::unique_ptr<TBitmap> CreateMarkAsBitmap(std::uint8_t mark, TColor markColor, TColor bkgColor,
                                            int size);
// Copies the bitmap unscaled onto the printer's canvas with its top left at (x, y).
void PrintBitmap(TBitmap& bitmap, int x, int y);

}  // namespace vrk
