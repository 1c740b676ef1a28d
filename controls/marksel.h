#pragma once

// TMarkSel: a grid of the suite's marker symbols (codes 0..47); the symbol
// nearest to the mouse is highlighted, a click selects it. Hidden symbols
// leave no gap: the visible ones fill the cells row by row. From the
// keyboard the arrows, Home and End move the selection (each move reported as
// a click) and Enter chooses it (reported as a double click).

#include <array>
#include <functional>
#include <vector>

#include "base/vrkbase.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// A click on the marker code mark in cell (x, y).
using TMarkClickEvent = std::function<void(TObject* sender, int x, int y, int mark)>;

// A grid of the suite's marker symbols to pick one from; Selected is the symbol chosen,
// OnMarkClick reports a click.
class TMarkSel : public TCustomControl {
public:
  // A picker of every marker code, owned by owner, which deletes it; ClassName gives "TMarkSel".
  explicit TMarkSel(TComponent* owner);
  ~TMarkSel() override;
  std::string ClassName() const override { return "TMarkSel"; }

  // Cells across, 1..47.
  int NrOfColumns() const { return nrCols_; }
  void SetNrCols(int value);  // 1..47
  // Sets NrOfColumns.
  void SetNrOfColumns(int value) { SetNrCols(value); }
  // Cells down, 1..47.
  int NrOfRows() const { return nrRows_; }
  void SetNrRows(int value);  // 1..47
  // Sets NrOfRows.
  void SetNrOfRows(int value) { SetNrRows(value); }
  // Background of the cells.
  TColor ColorBackGnd() const { return colorBackGnd_; }
  void SetColorBackGnd(TColor value);
  // Colour of the symbols.
  TColor ColorMarks() const { return colorMarks_; }
  void SetColorMarks(TColor value);
  // Background of the cell under the mouse.
  TColor ColorHiLiteBG() const { return colorHiLiteBG_; }
  void SetColorHiLiteBG(TColor value);
  // Symbol colour of the cell under the mouse.
  TColor ColorHiLiteSymbol() const { return colorHiLiteSymbol_; }
  void SetColorHiLiteSymbol(TColor value);
  // Background of the selected cell.
  TColor ColorSelBG() const { return colorSelBG_; }
  void SetColorSelBG(TColor value);
  // Symbol colour of the selected cell.
  TColor ColorSelFG() const { return colorSelFG_; }
  void SetColorSelFG(TColor value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // -1 for none.
  int Selected() const { return selected_; }
  void SetSelected(int value);

  // A code outside 0..47 reads the visibility of code 0.
  bool GetVis(int code) const;
  // Codes 1..47 only; code 0 always stays visible.
  void SetVis(int code, bool visible);
  // Shows every mark.
  void ShowAllMarks();
  // Hides every mark but code 0.
  void HideAllMarks();

  // Draws the whole picker into bitmap, which gets the control's size.
  void DrawMarks(TBitmap& bitmap);
  // Draw one cell on the control in its highlighted or its normal look.
  void HiLite(int code);
  void ResetLastHiLite();

  // A click and a double click on a symbol, and each paint of the control.
  TMarkClickEvent OnMarkClick;
  TMarkClickEvent OnMarkDblClick;
  TNotifyEvent OnPaint;

  bool DrawsFocus() const override { return true; }
  // Room for every cell of the grid with a symbol in it.
  TPoint MinimumSize() const override;
  // "symbol 12", or "none".
  std::string AccessibleValue() const override;

protected:
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void ChangeColor(TColor& field, TColor value);
  void LayOut();
  int NearestMark(int x, int y) const;
  void DrawCell(TCanvas& canvas, int code, bool hilite);
  void MarkClicked(int x, int y, const TMarkClickEvent& event);
  // The visible codes in the order they fill the cells.
  std::vector<int> VisibleCodes() const;
  TRect CellRect(int code) const;

  std::array<bool, 48> visible_{};
  std::array<TPoint, 48> centres_{};
  TColor colorBackGnd_ = clBtnFace;
  TColor colorMarks_ = clBlack;
  TColor colorSelFG_ = clNavy;
  TColor colorSelBG_ = clWhite;
  TColor colorHiLiteBG_ = clRed;
  TColor colorHiLiteSymbol_ = clWhite;
  int selected_ = -1;
  TFrameStyle frameStyle_ = fsEngraved;
  int nrCols_ = 8;
  int nrRows_ = 6;
  int lastHiLite_ = 0;
  int cellW_ = 0, cellH_ = 0, halfW_ = 0, halfH_ = 0;
};

}  // namespace vrk
