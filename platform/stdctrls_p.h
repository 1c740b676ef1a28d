#pragma once

// Private to the platform layer: drawing and text helpers that the standard
// controls share, and whether real windows may be shown.

#include "platform/graphics.h"

#include <string>
#include <vector>

class QWidget;

namespace vrk {

class TControl;

// False without a widget application and on the offscreen platform, where a
// window waiting for the user would wait for ever.
bool CanShowWindows();

// The widget that shows the control's tree (nullptr while it has none).
QWidget* ControlWidget(TControl* control);

// rect filled with a solid brush of color (the brush keeps it).
void FillColor(TCanvas& canvas, const TRect& rect, TColor color);
// Text as code points for the edits' caret arithmetic, and back.
std::u32string ToU32(const std::string& s);
std::string FromU32(const std::u32string& s);
// The height of one line of text in the canvas's font.
int LineHeight(const TCanvas& canvas);

// Two-colour rectangle outline: top and left in topLeft, bottom and right in
// bottomRight; rect shrinks by one pixel.
void DrawFrame(TCanvas& canvas, TRect& rect, TColor topLeft, TColor bottomRight);
// The two-pixel bevel of buttons (raised) and of edits and lists (sunken);
// rect shrinks to the inside.
void DrawBevel(TCanvas& canvas, TRect& rect, bool raised);
// The etched line of group boxes round rect.
void DrawEtchedFrame(TCanvas& canvas, const TRect& rect);
// A small filled triangle pointing down (or up, left, right) centred in rect.
enum class TArrow { Up, Down, Left, Right };
void DrawArrow(TCanvas& canvas, const TRect& rect, TArrow direction, TColor color);

// The caption as shown: with accelerators on, "&x" shows x and "&&" one "&".
std::string DisplayCaption(const std::string& caption, bool accelerators);

// The text broken into lines at line breaks and, with a width above 0, at
// blanks so that each line fits the width (a word longer than the width
// stands alone).
std::vector<std::string> WrapLines(const TCanvas& canvas, const std::string& text, int width);

// Text lines aligned in rect (0 left, 1 right, 2 centre; layout 0 top,
// 1 centre, 2 bottom), drawn with a clear brush; disabled text is embossed.
void DrawTextLines(TCanvas& canvas, const std::vector<std::string>& lines, const TRect& rect, int alignment,
                   int layout, bool enabled);

// A bitmap drawn with its transparent colour left out (the bottom-left pixel
// unless the bitmap says otherwise); cell picks one of numGlyphs equal parts
// side by side.
void DrawGlyph(TCanvas& canvas, int x, int y, const TBitmap& glyph, int numGlyphs, int cell);

// A radio circle with its caption left-aligned beside it in rect.
void DrawRadioItem(TCanvas& canvas, const TRect& rect, const std::string& caption, bool checked, bool enabled,
                   bool pressed);

}  // namespace vrk
