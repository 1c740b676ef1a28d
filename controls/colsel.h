#pragma once

// TColSel: a drop-down list of colours, each shown as a bar and a name. It
// holds 255 colour entries, of which the first NumColors are offered; entries
// marked editable take a new colour from the colour dialog when the list is
// opened with the pointer over the bar of the selected one.

#include <array>
#include <string>

#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/stdctrls.h"

namespace vrk {

// A drop-down list of named colours; SelColor is the colour chosen, NumColors how many entries
// are offered.
class TColSel : public TCustomComboBox {
public:
  // Most entries the list offers.
  static constexpr int kMaxColors = 255;

  // Offers the 47 predefined colours, entry 1 selected; owned by owner, which deletes it.
  explicit TColSel(TComponent* owner);
  std::string ClassName() const override { return "TColSel"; }
  // The selected colour's name, else its RGB value.
  std::string AccessibleValue() const override;

  // Width in pixels of the colour bar before each name.
  int ColorBarWidth() const { return colorBarWidth_; }
  void SetColorBarWidth(int value);  // negative values are ignored
  // 1..255; other values are ignored. Selects entry 1.
  int NumColors() const { return numColors_; }
  void SetNumColors(int value);
  void SetEnabled(bool enabled) override;

  // The selected entry's colour. Writing selects the first offered entry of
  // the same RGB value, or else gives the selected entry that colour.
  TColor GetSelColor() const;
  void SetSelColor(TColor color);
  // The selected entry's name; empty while the list shows no selection.
  std::string GetSelColorID() const;

  // Entries 1..NumColors; outside that range readers give 0 or an empty
  // name, and writers do nothing. A new colour renames its entry.
  TColor GetArrayColor(int i) const;
  void SetArrayColor(int i, TColor color);
  std::string GetArrayColorName(int i) const;
  void SetArrayColorName(int i, const std::string& name);
  bool GetArrayAllowEdit(int i) const;
  void SetArrayAllowEdit(int i, bool allow);
  // The edit flags of entries 1..47.
  void SetAllColorEditFlags();
  void ResetAllColorEditFlags();

  // Palettes: each selects entry 1 and offers just its own colours.
  void LoadBasicVGAPalette();        // 16 colours
  void LoadExtendedPalette();        // 20 colours
  void LoadStandardPalette();        // all 47 predefined colours
  void LoadWindowsSystemPalette();   // the 27 system colours

protected:
  void Loaded() override;
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  void Click() override;
  void DropDown() override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  bool Offered(int i) const { return i >= 1 && i <= numColors_; }
  void FillList();
  void LoadPalette(int first, int count);
  void Rename(int i, const std::string& name);
  void SetFlags(bool allow);

  bool overBar_ = false;
  std::array<TColor, kMaxColors + 1> colors_{};
  std::array<std::string, kMaxColors + 1> names_{};
  std::array<bool, kMaxColors + 1> allowEdit_{};
  int colorBarWidth_ = 30;
  bool enabled_ = true;
  int selected_ = 1;
  int numColors_ = 20;
};

}  // namespace vrk
