#pragma once

#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/stdctrls.h"

#include <memory>
#include <string>

namespace vrk {

// Where the glyph lies beside the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A push button with a picture beside its caption. Glyph holds NumGlyphs
// equal pictures side by side: up, disabled, pressed, down; its transparent
// colour (the bottom-left pixel unless set) is left out.
class TBitBtn : public TButton {
public:
  // A button with a picture, owned by owner, which deletes it.
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;
  std::string ClassName() const override { return "TBitBtn"; }

  // The picture (owned); the setter copies the given one.
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(const TBitmap* glyph);
  // Pictures side by side in Glyph: normal, disabled, pressed, down.
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  // Where the glyph lies.
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  // Pixels between glyph and caption.
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);

protected:
  void PaintContent(const TRect& rect) override;

private:
  std::unique_ptr<TBitmap> glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
};

// A button that a click leaves the focus alone with; Tab reaches it, and
// Space or Enter press it. With a GroupIndex it stays down after a click and
// releases the other buttons of its group (same parent, same GroupIndex);
// with AllowAllUp (shared by the group) a click on the down button releases
// it. A click fires OnClick; writing Down fires nothing.
class TSpeedButton : public TCustomControl {
public:
  // A flat button owned by owner, which deletes it.
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;
  std::string ClassName() const override { return "TSpeedButton"; }
  // Smallest size: its glyph (one of NumGlyphs) and its caption with the bevel round them.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arButton; }
  std::string CaptionForAccessibility() const override { return Caption(); }
  bool FocusesOnClick() const override { return false; }
  bool DrawsFocus() const override { return true; }

  // Text on the button.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The picture (owned); the setter copies the given one.
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(const TBitmap* glyph);
  // Pictures side by side in Glyph.
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  // Where the glyph lies.
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  // Pixels between glyph and caption.
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  // Buttons of one group index above 0 stay down one at a time.
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index);
  // Whether every button of the group may be up.
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allow);
  // Without a GroupIndex a button is never down; with one and without
  // AllowAllUp the down button can only be released by another going down.
  bool Down() const { return down_; }
  void SetDown(bool down);
  // A flat button shows its frame only under the mouse or while down.
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);

  void Click() override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void CMEnabledChanged() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  // The parent's colour, as the button is drawn on it.
  TColor BackgroundColor() const override;

private:
  template <class F>
  void ForEachInGroup(F&& action);
  void UpdateExclusive();
  // A whole click, from the mouse or the keyboard: Down as the group allows,
  // then OnClick.
  void Press();

  std::string caption_;
  std::unique_ptr<TBitmap> glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
  bool flat_ = false;
  bool pressed_ = false;
  bool tracking_ = false;
  bool hot_ = false;
};

}  // namespace vrk
