/*
 * Keeps a fixed array of colour entries, with names and edit flags beside them, indexed from 1,
 * and shows the first numColors_ of them as owner-drawn combo-box items. selected_ is the 1-based
 * entry that the list's 0-based ItemIndex mirrors: FillList and the setters push selected_ into
 * the list, and Click pulls it back. Rename keeps names_ and the listed strings in step. DrawItem
 * paints each item's bar and name from the arrays. DropDown uses the pointer position that
 * MouseMove records to let the user pick a new colour for an editable entry.
 */
#include "controls/colsel.h"

#include <cmath>
#include <cstdio>

#include "base/vrkcolors.h"
#include "platform/dialogs.h"

namespace vrk {

namespace {

// Size of the PredefinedColors table; entries past it start black, and SetFlags stops at it.
constexpr int kPredefined = static_cast<int>(PredefinedColors.size());

// Black reads better than white on a light bar.
TColor OutlineColorOn(TColor color)
{
  const TColor rgb = ColorToRGB(color);
  const double r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  // Green is weighted twice. White gives sqrt(4·255²)/2 = 255, so black is drawn; pure red gives
  // 255/2 = 127.5, so white; yellow gives about 221, so black.
  return std::sqrt(r * r + 2 * g * g + b * b) / 2 > 180 ? clBlack : clWhite;
}

}  // namespace

TColSel::TColSel(TComponent* owner) : TCustomComboBox(owner)
{
  SetStyle(csOwnerDrawFixed);
  SetColor(clWindow);
  SetDropDownCount(8);
  for (int i = 1; i <= kMaxColors; ++i) {
    // Every one of the kMaxColors entries gets a colour and a name here, not only the offered
    // ones, so SetNumColors can later offer any of them.
    colors_[i] = i <= kPredefined ? PredefinedColors[static_cast<std::size_t>(i - 1)] : clBlack;
    names_[i] = ColorToString(colors_[i]);
  }
  FillList();
}

void TColSel::Loaded()
{
  TCustomComboBox::Loaded();
  // Refills after the stored properties are read, because NumColors may have changed while
  // loading.
  FillList();
}

void TColSel::FillList()
{
  TStringList* items = Items();
  items->Clear();
  for (int i = 1; i <= numColors_; ++i)
    items->Add(names_[i]);
  // Keeps the list's 0-based index equal to selected_ - 1.
  SetItemIndex(selected_ - 1);
}

void TColSel::Rename(int i, const std::string& name)
{
  names_[i] = name;
  // Entries past the listed items only keep the name in names_; FillList shows it once NumColors
  // reaches them.
  if (i - 1 < Items()->Count())
    Items()->SetStrings(i - 1, name);
}

// ---- Properties ---------------------------------------------------------------------

void TColSel::SetColorBarWidth(int value)
{
  if (value < 0 || value == colorBarWidth_)
    return;
  colorBarWidth_ = value;
  Repaint();
}

void TColSel::SetNumColors(int value)
{
  if (value < 1 || value > kMaxColors)
    return;
  numColors_ = value;
  // The old selection may lie past the new count, so entry 1 is taken.
  selected_ = 1;
  FillList();
}

void TColSel::SetEnabled(bool enabled)
{
  // Kept apart because DrawItem reads enabled_ to pick the greyed look.
  enabled_ = enabled;
  TCustomComboBox::SetEnabled(enabled);
  Repaint();
}

TColor TColSel::GetSelColor() const { return colors_[selected_]; }

void TColSel::SetSelColor(TColor color)
{
  // Matching by RGB lets a system colour find an entry holding the same RGB value, and the other
  // way round.
  const TColor rgb = ColorToRGB(color);
  for (int i = 1; i <= numColors_; ++i) {
    if (ColorToRGB(colors_[i]) != rgb)
      continue;
    selected_ = i;
    // A match gets its colour text as its name again, replacing any custom name.
    Rename(i, ColorToString(colors_[i]));
    SetItemIndex(i - 1);
    Repaint();
    return;
  }
  // No offered entry matches, so the selected entry itself takes the colour, named by its RGB
  // value.
  colors_[selected_] = color;
  Rename(selected_, ColorToString(rgb));
  SetItemIndex(selected_ - 1);
  Repaint();
}

std::string TColSel::GetSelColorID() const { return ItemIndex() < 0 ? std::string() : names_[selected_]; }

TColor TColSel::GetArrayColor(int i) const { return Offered(i) ? colors_[i] : 0; }

void TColSel::SetArrayColor(int i, TColor color)
{
  if (!Offered(i))
    return;
  colors_[i] = color;
  Rename(i, ColorToString(color));
  Repaint();
}

std::string TColSel::GetArrayColorName(int i) const { return Offered(i) ? names_[i] : std::string(); }

void TColSel::SetArrayColorName(int i, const std::string& name)
{
  if (!Offered(i))
    return;
  Rename(i, name);
  Repaint();
}

bool TColSel::GetArrayAllowEdit(int i) const { return Offered(i) && allowEdit_[i]; }

void TColSel::SetArrayAllowEdit(int i, bool allow)
{
  if (!Offered(i))
    return;
  allowEdit_[i] = allow;
  Repaint();
}

void TColSel::SetFlags(bool allow)
{
  // Only the predefined entries are set; flags of later entries stay as they are.
  for (int i = 1; i <= kPredefined; ++i)
    allowEdit_[i] = allow;
  Repaint();
}

void TColSel::SetAllColorEditFlags() { SetFlags(true); }
void TColSel::ResetAllColorEditFlags() { SetFlags(false); }

// ---- Palettes -----------------------------------------------------------------------

void TColSel::LoadPalette(int first, int count)
{
  for (int k = 0; k < count; ++k) {
    // first is 1-based into PredefinedColors; the system palette copies table entries 21..47 into
    // entries 1..27.
    colors_[k + 1] = PredefinedColors[static_cast<std::size_t>(first - 1 + k)];
    names_[k + 1] = ColorToString(colors_[k + 1]);
  }
  selected_ = 1;
  numColors_ = count;
  FillList();
}

void TColSel::LoadBasicVGAPalette() { LoadPalette(1, 16); }
void TColSel::LoadExtendedPalette() { LoadPalette(1, 20); }
void TColSel::LoadStandardPalette() { LoadPalette(1, kPredefined); }
void TColSel::LoadWindowsSystemPalette() { LoadPalette(21, 27); }

// ---- User actions -------------------------------------------------------------------

void TColSel::Click()
{
  if (ItemIndex() >= 0)
    selected_ = ItemIndex() + 1;
  TCustomComboBox::Click();
}

void TColSel::MouseMove(TShiftState shift, int x, int y)
{
  // Read by DropDown to tell whether the list was opened from the colour bar.
  overBar_ = x < colorBarWidth_;
  TCustomComboBox::MouseMove(shift, x, y);
}

// Opening the list over the bar of an editable selected entry first offers
// the colour dialog for it.
void TColSel::DropDown()
{
  // With no selection this is entry 0, which Offered rejects, so no dialog opens.
  const int entry = ItemIndex() + 1;
  if (overBar_ && Offered(entry) && allowEdit_[entry]) {
    TColorDialog dialog(nullptr);
    dialog.SetColor(colors_[entry]);
    // Cancelling, or choosing the same colour, changes nothing and raises no Change.
    if (dialog.Execute() && dialog.Color() != colors_[entry]) {
      colors_[entry] = dialog.Color();
      Rename(entry, ColorToString(ColorToRGB(dialog.Color())));
      Repaint();
      // The selected colour changed at the user's hand.
      Change();
    }
  }
  TCustomComboBox::DropDown();
}

void TColSel::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
  const int entry = index + 1;
  // The range check uses the array size, not numColors_, because only the arrays need it.
  if (entry < 1 || entry > kMaxColors)
    return;
  TCanvas& canvas = *Canvas();
  const TColor brushColor = canvas.Brush()->Color();
  const TColor fontColor = canvas.Font()->Color();
  const int l = rect.Left, t = rect.Top, b = rect.Bottom;
  const int w = colorBarWidth_;

  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(clSilver);
  if (w > 0) {
    canvas.Pen()->SetColor(clBlack);
    if (enabled_) {
      canvas.Brush()->SetColor(colors_[entry]);
    } else {
      // Disabled: the bar area is filled silver and its outline drawn grey, so no entry colour
      // shows.
      canvas.FillRect(Rect(l - 1, t - 1, l + w + 3, b + 1));
      canvas.Pen()->SetColor(clGray);
    }
    canvas.Rectangle(l + 3, t + 2, l + w + 3, b - 2);
  }
  // The edit marker spans x from l+5 to l+11, so it is drawn only when the bar is wider than 11
  // pixels.
  if (allowEdit_[entry] && w > 11 && enabled_) {
    canvas.Pen()->SetColor(OutlineColorOn(colors_[entry]));
    canvas.MoveTo(l + 5, t + 4);
    canvas.LineTo(l + 5, b - 5);
    canvas.LineTo(l + 8, b - 5);
    canvas.LineTo(l + 11, b - 8);
    canvas.LineTo(l + 11, t + 7);
    canvas.LineTo(l + 8, t + 4);
    canvas.LineTo(l + 5, t + 4);
  }
  canvas.Brush()->SetColor(enabled_ ? Color() : clSilver);
  canvas.Font()->SetColor(enabled_ ? clBlack : clGray);
  // An empty name is measured as "0" so the text still gets a non-zero height for centring.
  const int th = canvas.TextHeight(names_[entry].empty() ? "0" : names_[entry]);
  canvas.TextOut(l + w + 6, t + (rect.Height() - th) / 2, names_[entry]);
  // The canvas's brush and font colours are put back for the list's other drawing.
  canvas.Brush()->SetColor(brushColor);
  canvas.Font()->SetColor(fontColor);
}

}  // namespace vrk

namespace vrk {

std::string TColSel::AccessibleValue() const
{
  if (std::string name = GetSelColorID(); !name.empty())
    return name;
  const TColor rgb = ColorToRGB(GetSelColor());
  char text[8];
  // Eight bytes hold "#RRGGBB" and its terminator.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  return text;
}

}  // namespace vrk
