#pragma once

// What the suite's units share without owning: the exception root, the
// enumerations of published properties with the names XML files use for
// them, the shared event types, the language tables and the globals of long
// computations.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/classes.h"
#include "platform/sysutils.h"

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
inline constexpr std::string_view xmlBkgFill[] = {"bfSimple", "bfStretch", "bfTile"};

enum TBoundingBox : std::uint8_t { bbNone, bbFrame, bbFaces };
inline constexpr std::string_view xmlBoundingBox[] = {"bbNone", "bbFrame", "bbFaces"};

// Frames of the self-drawn controls: grey and white, or the system's colours.
enum TColorScheme : std::uint8_t { csBWG, csSystem };
inline constexpr std::string_view xmlColorScheme[] = {"csBWG", "csSystem"};

// Which lines of a crosshair are drawn.
enum TCrossHMode : std::uint8_t { chOff, chHoriz, chVert, chBoth };
inline constexpr std::string_view xmlCrossHMode[] = {"chOff", "chHoriz", "chVert", "chBoth"};

enum TDateForTime : std::uint8_t { dtNone, dtOnePedAdive, dtOnePerDay, dtAllTicks };
inline constexpr std::string_view xmlDateForTime[] = {"dtNone", "dtOnePedAdive", "dtOnePerDay",
                                                      "dtAllTicks"};

enum TDateOrder : std::uint8_t { doMMDDYY, doDDMMYY, doYYMMDD };
inline constexpr std::string_view xmlDateOrder[] = {"doMMDDYY", "doDDMMYY", "doYYMMDD"};

// The decimal separator a number reader accepts: the system's, the point,
// the comma, or both. The ordinals are the DecPSep codes of the scanners.
enum TDecPSep : std::uint8_t { dsSystem, dsDot, dsComma, dsBoth };

// How an angle in degrees is shown.
enum TDegreeFormat : std::uint8_t { dfDeg, dfDegMin, dfDegMinSec, dfNumeric };

enum TDirection : std::uint8_t { dirUpward, dirDownward, dirLeftward, dirRightward };
inline constexpr std::string_view xmlDirection[] = {"dirUpward", "dirDownward", "dirLeftward",
                                                    "dirRightward"};

enum TFigType : std::uint8_t { ftNoFigs, ftNum, ftTime, ftDateTime, ftUserText };
inline constexpr std::string_view xmlFigType[] = {"ftNoFigs", "ftNum", "ftTime", "ftDateTime",
                                                  "ftUserText"};

enum TFrameStyle : std::uint8_t { fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved };
inline constexpr std::string_view xmlFrameStyle[] = {"fsNone",   "fsSimple",   "fsLowered",
                                                     "fsRaised", "fsEmbossed", "fsEngraved"};

// Indexes the language tables below.
enum TLanguage : std::uint8_t { lgUnknown, lgEnglish, lgGerman, lgFrench, lgSpanish };
inline constexpr std::string_view xmlLanguage[] = {"lgUnknown", "lgEnglish", "lgGerman", "lgFrench",
                                                   "lgSpanish"};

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
inline constexpr std::string_view xmlMouseActMode[] = {
    "maNone",     "maPan",         "maPanHoriz", "maPanVert",    "maRubberBand",
    "maZoom",     "maZoomWind",    "maZoomWindPos", "maZoomDrag", "maDragCrossH",
    "maDragLabel", "maRotate",     "maRotAndZoom", "maRotXOnly", "maRotZOnly"};

enum TMouseBoxState : std::uint8_t { msNormal, msFirstCorner, msRectDraw, msFinished };
inline constexpr std::string_view xmlMouseBoxState[] = {"msNormal", "msFirstCorner", "msRectDraw",
                                                        "msFinished"};

// The four scales of a chart: bottom x, top x, left y, right y.
enum TScaleType : std::uint8_t { sctXB, sctXT, sctYL, sctYR };
inline constexpr std::string_view xmlScaleType[] = {"sctXB", "sctXT", "sctYL", "sctYR"};

enum TShadowStyle : std::uint8_t { ssFlying, ssBox };
inline constexpr std::string_view xmlShadowStyle[] = {"ssFlying", "ssBox"};

enum TTimeFormat : std::uint8_t { tfHHMMSS, tfHHhMM, tfAMPM };
inline constexpr std::string_view xmlTimeFormat[] = {"tfHHMMSS", "tfHHhMM", "tfAMPM"};

// Which coordinates of a text label follow the data.
enum TTxtLblAttachMode : std::uint8_t { tlamNone, tlamXOnly, tlamYOnly, tlamBoth };
inline constexpr std::string_view xmlTxtLblAttachMode[] = {"tlamNone", "tlamXOnly", "tlamYOnly",
                                                           "tlamBoth"};

// The text label's drawing style.
enum TTxtLblMode : std::uint8_t { tlOff, tlsimple, tlBox, tlUnderline, tlShadow };
inline constexpr std::string_view xmlTxtLblMode[] = {"tlOff", "tlsimple", "tlBox", "tlUnderline",
                                                     "tlShadow"};

enum TVarKind : std::uint8_t { rnum, dnum, snum, inum, lnum, Bool, strg };
// Bool is written in lower case; stored files rely on it.
inline constexpr std::string_view xmlVarKind[] = {"rnum", "dnum", "snum", "inum",
                                                  "lnum", "bool", "strg"};

enum TVerticalAlignment : std::uint8_t { vaTop, vaCenter, vaBottom };
inline constexpr std::string_view xmlVerticalAlignment[] = {"vaTop", "vaCenter", "vaBottom"};

enum TYearLength : std::uint8_t { ylNone, ylYY, ylYYYY };
inline constexpr std::string_view xmlYearLength[] = {"ylNone", "ylYY", "ylYYYY"};

enum TZoomState : std::uint8_t { zsNormal, zsDrawWin };
inline constexpr std::string_view xmlZoomState[] = {"zsNormal", "zsDrawWin"};

// Names of the horizontal text alignment: left, right, centre.
inline constexpr std::string_view xmlAlignment[] = {"taLeftJustify", "taRightJustify", "taCenter"};
// Names of the four font style flags, indexed by the flag's bit number:
// 0 bold, 1 italic, 2 underline, 3 strike-out.
inline constexpr std::string_view xmlFontStyle[] = {"fsBold", "fsItalic", "fsUnderline",
                                                    "fsStrikeOut"};

// ---- Plain types --------------------------------------------------------------
using TBytes = std::vector<std::uint8_t>;

struct TDoublePoint {
  double x = 0;
  double y = 0;
};
// Zero-based array of points, x first, then y.
using TPDblArray = std::vector<TDoublePoint>;

// A rectangle in world coordinates.
struct TRectDouble {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

// ---- Shared event types ----------------------------------------------------------
using TOnPercentDoneEvent = std::function<void(TObject* sender, int percentDone)>;
// exchgWhat is set by the sorting class; index1 and index2 are the positions
// exchanged, first and last the bounds of the range being sorted.
using TSortExchgEvent = std::function<void(TObject* sender, std::uint8_t exchgWhat, int index1,
                                           int index2, int first, int last)>;
using TZoomPanEvent = std::function<void(TObject* sender)>;

// ---- Language tables ---------------------------------------------------------------
// Indexed first by TLanguage; the second index is one-based for months
// (1..12) and weekdays (1..7, Monday first) and zero-based for the number
// words (0..12); entry 0 of the one-based tables is empty. The lgUnknown row
// holds placeholders. Texts are UTF-8.
inline constexpr int kLanguageCount = 5;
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
using TMathFeedBackProc = void (*)(std::int32_t procStat);
// Called by the comb sort with the new ProcStat after each pass, when assigned.
extern TMathFeedBackProc MathFeedBackProc;
// A request to abandon a long computation; nothing is obliged to honour it.
extern bool AbortMathProc;

}  // namespace vrk
