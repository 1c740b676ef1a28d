/*
 * Tests the box-and-whisker demo form by driving its controls the way a user would and checking
 * what reaches the box plot. Most tests build the form through Shown, which runs the show handler
 * so that the plot is linked to the table editor's data and filled. The plot's drawn items are
 * read through Peek and located per column by BoxOf. Mouse and key input is sent straight to each
 * control's handlers. Hook scopes answer modal dialogs, popup menus, shell requests and message
 * boxes, so no test waits on a person.
 */
#include "demos/whiskerdemo/mainfrm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/form_checks.h"
#include "platform/clipbrd.h"
#include "platform/shellopen.h"

using namespace vrk;

namespace {

// Reads the box plot's items and labels, which it keeps to itself.
struct Peek : TCustomDAdive {
  // Naming GetItem and GetTextLabel through the derived Peek lets their addresses be taken. The
  // member pointers are then applied to the given chart, which is never a Peek object itself.
  static std::vector<TDAdiveItem> Items(const TCustomDAdive& chart)
  {
    // The vector is sized first so that GetItem can fill each slot by reference. A chart with no
    // items gives an empty vector.
    std::vector<TDAdiveItem> items(static_cast<std::size_t>(chart.NumItems()));
    for (int i = 0; i < chart.NumItems(); ++i)
      (chart.*(&Peek::GetItem))(i, items[static_cast<std::size_t>(i)]);
    return items;
  }
  static TTextLabel* Label(const TCustomDAdive& chart, int i) { return (chart.*(&Peek::GetTextLabel))(i); }
};

// Construction runs the form's show handler once, because several tests depend on what it sets up.
// For example, the box-placement test checks that the plot and the table editor share one data
// table.
struct Shown {
  std::unique_ptr<TForm1> form = std::make_unique<TForm1>(nullptr);
  Shown() { form->FormShow(form.get()); }
  TForm1* operator->() { return form.get(); }
};

// Items of one column: its box, the first of its whiskers, its min/max marks.
const TDAdiveItem* BoxOf(const std::vector<TDAdiveItem>& items, int column)
{
  // A column's box is the kind-4 item whose midpoint is the column number. With width 0.4 at
  // column 2, X1 = 1.8 and X2 = 2.2, so the midpoint is 2. The tolerance absorbs rounding. If no
  // box matches, nullptr is returned.
  for (const TDAdiveItem& it : items)
    if (it.Kind == 4 && std::fabs((it.X1 + it.X2) / 2 - column) < 1e-9)
      return &it;
  return nullptr;
}

void Click(TControl& c)
{
  // A press followed by a release at a point inside the control makes one complete click.
  c.HandleMouseDown(mbLeft, 0, 3, 3);
  c.HandleMouseUp(mbLeft, 0, 3, 3);
}

// A user's pick with the arrow key: the next colour of the list.
TColor PickNextColour(TColSel& sel)
{
  // The key is held in a variable because HandleKeyDown takes it by reference.
  std::uint16_t key = VK_DOWN;
  sel.HandleKeyDown(key, 0);
  return sel.GetSelColor();
}

// Answers the symbol dialog: `work` handles its controls.
struct DialogAnswer {
  // While the object lives, its scope answers every modal show. It counts the shows, records the
  // picker's selection at opening, then runs work. The value -2 means the dialog never opened. The
  // hook captures this, so the object must stay where it was built.
  int shown = 0;
  std::function<void(TFrmSySelect&)> work;
  int preselected = -2;
  TShowModalHookScope scope{[this](TForm& form) -> TModalResult {
    ++shown;
    // A dynamic_cast to a reference throws std::bad_cast if some other form is shown modally.
    auto& dialog = dynamic_cast<TFrmSySelect&>(form);
    preselected = dialog.MarkSel1->Selected();
    work(dialog);
    // If work left the dialog unanswered, this reports a cancel.
    return dialog.ModalResult() == mrNone ? mrCancel : dialog.ModalResult();
  }};
};

// Pixels are collected column by column. Comparing two results checks both the glyph size and
// every pixel in the same order.
std::vector<TColor> GlyphPixels(TBitBtn& button)
{
  std::vector<TColor> pixels;
  TBitmap& g = *button.Glyph();
  for (int x = 0; x < g.Width(); ++x)
    for (int y = 0; y < g.Height(); ++y)
      pixels.push_back(g.Canvas()->Pixels(x, y));
  return pixels;
}

TEST(WhiskerDemo, TheFormOffersItsControlsUnclippedWithTheirStartingValues)
{
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Box and Whisker Plot");
  EXPECT_EQ(form.BorderStyle(), bsDialog);
  EXPECT_EQ(form.BoxPlot1->Caption(), "Box Plots of Data Matrix Columns");
  EXPECT_EQ(form.BoxPlot1->Orientation(), bpltVertical);
  EXPECT_EQ(form.BoxPlot1->BoxWidth(), 0.4);
  EXPECT_EQ(form.BoxPlot1->GridStyle(), bpgsDotLines);
  EXPECT_FALSE(form.BoxPlot1->Show90Perc());
  EXPECT_EQ(form.BoxPlot1->PopupMenu(), form.PopupMenu1);
  EXPECT_EQ(form.NTabEd1->NrOfColumns(), 5);
  EXPECT_EQ(form.NTabEd1->NrOfRows(), 20);
  EXPECT_TRUE(form.NTabEd1->Options() & goEditing);
  EXPECT_TRUE(form.NTabEd1->ClipboardUseFullPrec());
  EXPECT_TRUE(form.NTabEd1->BoldMarks());
  EXPECT_EQ(form.RGOrient->ItemIndex(), 1);
  EXPECT_EQ(form.RGGrid->ItemIndex(), 2);
  EXPECT_EQ(form.SBarBoxWid->Position(), 40);
  EXPECT_TRUE(form.CBoxShortTicks->Checked());
  EXPECT_TRUE(form.CBoxLabels->Checked());
  EXPECT_FALSE(form.CBoxIndivColors->Checked());
  EXPECT_FALSE(form.CBoxPerc90->Checked());
  EXPECT_TRUE(form.CboxMean->Checked());
  EXPECT_TRUE(form.CBoxMedian->Checked());
  EXPECT_TRUE(form.CBoxMinMax->Checked());
  EXPECT_EQ(form.UrlLab1->Caption(), "background information on box plots");
  EXPECT_EQ(form.UrlLab1->URL().rfind("https://", 0), 0u);
  EXPECT_EQ(form.NLabCursor->LeftText(), "Cursor");
  EXPECT_EQ(form.FrmSySelect->Caption(), "Select a Symbol");
  EXPECT_EQ(form.FrmSySelect->MarkSel1->NrOfColumns(), 8);
  EXPECT_EQ(form.FrmSySelect->MarkSel1->NrOfRows(), 6);

  // Nothing sticks out of its parent, no caption is cut, nothing overlaps
  // its neighbours within one parent.
  TBitmap probe(1, 1);
  // The checker is a std::function so that it can call itself on nested containers. Each control
  // is checked against its own parent's client area only.
  std::function<void(TWinControl&)> check = [&](TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
      TControl& c = *parent.Controls(i);
      EXPECT_GE(c.Left(), 0) << c.Name();
      EXPECT_GE(c.Top(), 0) << c.Name();
      EXPECT_LE(c.Left() + c.Width(), parent.ClientWidth()) << c.Name();
      EXPECT_LE(c.Top() + c.Height(), parent.ClientHeight()) << c.Name();
      // Starting k at i + 1 checks each pair of siblings once.
      for (int k = i + 1; k < parent.ControlCount(); ++k) {
        TControl& d = *parent.Controls(k);
        TRect overlap;
        EXPECT_FALSE(IntersectRect(overlap, c.BoundsRect(), d.BoundsRect())) << c.Name() << " / " << d.Name();
      }
      probe.Canvas()->SetFont(c.Font());
      if (auto* label = dynamic_cast<TCustomLabel*>(&c)) {
        EXPECT_LE(probe.Canvas()->TextWidth(label->Caption()), c.Width()) << c.Name();
      }
      if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
        // The extra 20 pixels leave room for the box drawn beside the caption.
        EXPECT_LE(probe.Canvas()->TextWidth(box->Caption()) + 20, c.Width()) << c.Name();
      }
      // The table editor's inner controls are not checked.
      if (auto* child = dynamic_cast<TWinControl*>(&c); child && !dynamic_cast<TNTabEd*>(&c))
        check(*child);
    }
  };
  check(form);

  // The five columns and twenty rows of the table show whole, without scrolling.
  const int gridCols = 5 + (form.NTabEd1->AttribRowVisible() ? 1 : 0);
  const int gridRows = 20 + (form.NTabEd1->AttribColVisible() ? 1 : 0);
  const TRect last = form.NTabEd1->CellRect(gridCols, gridRows);
  EXPECT_FALSE(IsRectEmpty(last));
  EXPECT_LE(last.Right, form.NTabEd1->GridArea().Right);
  EXPECT_LE(last.Bottom, form.NTabEd1->GridArea().Bottom);
  // Every colour selector has room for its longest name.
  for (TColSel* sel : {form.CSelFrame, form.CSelBody, form.CSelBkg, form.CSelGrid, form.CSel90Perc, form.CSelMean,
                       form.CSelMedian, form.CSelMinMax}) {
    probe.Canvas()->SetFont(sel->Font());
    // The needed width is the colour bar, plus the width of this sample name in the selector's
    // font, plus 30 pixels.
    EXPECT_LE(sel->ColorBarWidth() + probe.Canvas()->TextWidth("$00E9E9E9") + 30, sel->Width()) << sel->Name();
  }
}

TEST(WhiskerDemo, AfterShowingEveryBoxLiesNearItsColumnNumber)
{
  Shown s;
  ASSERT_EQ(s->BoxPlot1->DataTable(), s->NTabEd1->DataTable());
  const std::vector<TDAdiveItem> items = Peek::Items(*s->BoxPlot1);
  // Five columns at seven items each give 35 items.
  EXPECT_EQ(items.size(), 35u);  // seven items for each of five columns
  for (int c = 1; c <= 5; ++c) {
    const TDAdiveItem* box = BoxOf(items, c);
    ASSERT_NE(box, nullptr) << c;
    EXPECT_NEAR(box->X2 - box->X1, 0.4, 1e-12);
    // Values are N(0, 1) + c - u with u in [0, 1): the middle half lies near c - 0.5.
    EXPECT_NEAR((box->Y1 + box->Y2) / 2, c - 0.5, 1.5) << c;
    // The box must not collapse to a line.
    EXPECT_GT(std::fabs(box->Y2 - box->Y1), 0.1) << c;
  }
  // Auto ranged with a margin: every item in view.
  const double lowY = s->BoxPlot1->Scale1Y()->RangeLow(), highY = s->BoxPlot1->Scale1Y()->RangeHigh();
  for (const TDAdiveItem& it : items) {
    EXPECT_GE(it.Y1, lowY);
    EXPECT_LE(it.Y1, highY);
  }
  // After showing, each symbol button carries a glyph 15 pixels wide.
  for (TBitBtn* b : {s->BButSymb90Perc, s->BButSymbMean, s->BButSymbMedian, s->BButSymbMinMax})
    EXPECT_EQ(b->Glyph()->Width(), 15) << b->Name();
}

TEST(WhiskerDemo, EditingACellInTheTableRedrawsTheBoxOfItsColumn)
{
  Shown s;
  TNTabEd& ed = *s->NTabEd1;
  // Table column 3, row 4, after the heading and any attribute cells.
  const TRect cell = ed.CellRect(3 + (ed.AttribRowVisible() ? 1 : 0), 4 + (ed.AttribColVisible() ? 1 : 0));
  // The click lands 4 pixels inside the cell's left edge, at its vertical middle.
  const int y = (cell.Top + cell.Bottom) / 2;
  ed.HandleMouseDown(mbLeft, 0, cell.Left + 4, y);
  ed.HandleMouseUp(mbLeft, 0, cell.Left + 4, y);
  ASSERT_NE(ed.InplaceEditor(), nullptr);
  ed.SetEditorText("99");
  char32_t enter = U'\r';
  (ed.InplaceEditor() ? static_cast<TWinControl*>(ed.InplaceEditor()) : &ed)->HandleKeyPress(enter);
  ASSERT_EQ(ed.Elem(3, 4), 99);
  // The maximum starts at 0, so if no kind-1 item is found at x 3 the check fails. The value 99
  // lies far above the column's generated values.
  double maxOfColumn3 = 0;
  for (const TDAdiveItem& it : Peek::Items(*s->BoxPlot1))
    if (it.Kind == 1 && it.X1 == 3)
      maxOfColumn3 = std::max(maxOfColumn3, it.Y1);
  EXPECT_EQ(maxOfColumn3, 99);
}

TEST(WhiskerDemo, OrientationGridBoxWidthAndTheShowBoxesReachThePlot)
{
  Shown s;
  TBoxPlot& plot = *s->BoxPlot1;
  // Panning along the data axis follows the orientation: vertical pan becomes horizontal pan.
  // Plain pan stays the same whichever way the plot is oriented.
  s->PanData1->Click();
  EXPECT_EQ(plot.MouseAction(), maPanVert);
  s->RGOrient->SetItemIndex(0);
  EXPECT_EQ(plot.Orientation(), bpltHorizontal);
  EXPECT_EQ(plot.MouseAction(), maPanHoriz);  // panning stays along the data axis
  s->Pan1->Click();
  s->RGOrient->SetItemIndex(1);
  EXPECT_EQ(plot.Orientation(), bpltVertical);
  EXPECT_EQ(plot.MouseAction(), maPan);

  for (int i : {0, 1, 2}) {
    s->RGGrid->SetItemIndex(i);
    // The radio index is cast straight to the grid style.
    EXPECT_EQ(plot.GridStyle(), static_cast<TBoxPlotGridStyle>(i));
  }
  s->SBarBoxWid->SetPosition(75);
  // The scroll position is read as hundredths, so 75 gives 0.75, just as the starting 40 gives
  // 0.4.
  EXPECT_EQ(plot.BoxWidth(), 0.75);

  struct Check {
    TCheckBox* box;
    std::function<bool()> shown;
  };
  const Check checks[] = {
      {s->CBoxPerc90, [&] { return plot.Show90Perc(); }},
      {s->CboxMean, [&] { return plot.ShowMean(); }},
      {s->CBoxMedian, [&] { return plot.ShowMedian(); }},
      {s->CBoxMinMax, [&] { return plot.ShowMinMax(); }},
      {s->CBoxShortTicks, [&] { return plot.Scale1X()->ShortTicks() && plot.Scale1Y()->ShortTicks(); }},
      {s->CBoxLabels, [&] { return Peek::Label(plot, 1)->Visible(); }},
  };
  // Each box is clicked twice, so the next check starts from the form's starting state.
  for (const Check& c : checks) {
    const bool before = c.box->Checked();
    Click(*c.box);
    EXPECT_EQ(c.box->Checked(), !before) << c.box->Name();
    EXPECT_EQ(c.shown(), !before) << c.box->Name();
    Click(*c.box);
    EXPECT_EQ(c.shown(), before) << c.box->Name();
  }
}

TEST(WhiskerDemo, TheColourSelectorsColourThePlot)
{
  Shown s;
  TBoxPlot& plot = *s->BoxPlot1;
  struct Case {
    TColSel* sel;
    std::function<TColor()> colour;
  };
  const Case cases[] = {
      {s->CSel90Perc, [&] { return plot.Color90Perc(); }}, {s->CSelMean, [&] { return plot.ColorMean(); }},
      {s->CSelMedian, [&] { return plot.ColorMedian(); }}, {s->CSelMinMax, [&] { return plot.ColorMinMax(); }},
      {s->CSelBody, [&] { return plot.ColorBody(); }},     {s->CSelFrame, [&] { return plot.ColorLines(); }},
      {s->CSelBkg, [&] { return plot.ChartColor(); }},     {s->CSelGrid, [&] { return plot.GridColor(); }},
  };
  for (const Case& c : cases) {
    // Each selector moves one entry down its list, and the plot must take that exact colour.
    const TColor picked = PickNextColour(*c.sel);
    EXPECT_EQ(c.colour(), picked) << c.sel->Name();
  }
  const std::vector<TDAdiveItem> items = Peek::Items(plot);
  const TDAdiveItem* box = BoxOf(items, 2);
  ASSERT_NE(box, nullptr);
  // After all the changes, the drawn box uses the body colour for its fill and the line colour for
  // its frame.
  EXPECT_EQ(box->FillColor, plot.ColorBody());
  EXPECT_EQ(box->Color, plot.ColorLines());
}

TEST(WhiskerDemo, IndividualBodyColoursTakeOverFromTheBodySelector)
{
  Shown s;
  Click(*s->CBoxIndivColors);
  EXPECT_FALSE(s->CSelBody->Enabled());
  EXPECT_FALSE(s->LblBodyColor->Enabled());
  std::vector<TDAdiveItem> items = Peek::Items(*s->BoxPlot1);
  const TColor expected[] = {RGB(255, 0, 0), RGB(238, 238, 85), RGB(0, 255, 0), RGB(255, 255, 0), RGB(221, 238, 85)};
  for (int c = 1; c <= 5; ++c)
    EXPECT_EQ(BoxOf(items, c)->FillColor, expected[c - 1]) << c;
  EXPECT_EQ(IndividualBodyColor(0), expected[0]);
  // An index past the end of the table gives its last colour, as index 9 shows.
  EXPECT_EQ(IndividualBodyColor(9), expected[4]);

  // A sixth column takes the fifth colour.
  s->NTabEd1->Redimension(6, 20);
  for (int r = 1; r <= 20; ++r)
    s->NTabEd1->SetElem(6, r, r);
  EXPECT_EQ(BoxOf(Peek::Items(*s->BoxPlot1), 6)->FillColor, expected[4]);

  // Clearing the box gives body colouring back to the selector.
  Click(*s->CBoxIndivColors);
  EXPECT_TRUE(s->CSelBody->Enabled());
  EXPECT_TRUE(s->LblBodyColor->Enabled());
  EXPECT_EQ(BoxOf(Peek::Items(*s->BoxPlot1), 1)->FillColor, s->BoxPlot1->ColorBody());
}

TEST(WhiskerDemo, TheSymbolDialogChangesPlotAndButtonOnOkAndNothingOnCancel)
{
  Shown s;
  TBoxPlot& plot = *s->BoxPlot1;
  struct Case {
    TBitBtn* button;
    std::function<std::uint8_t()> symbol;
    // This is the symbol the picker must show selected when the dialog opens for that button.
    std::uint8_t preselected;
  };
  const Case cases[] = {
      {s->BButSymb90Perc, [&] { return plot.Symbol90Perc(); }, 0},
      {s->BButSymbMean, [&] { return plot.SymbolMean(); }, 5},
      {s->BButSymbMedian, [&] { return plot.SymbolMedian(); }, 0},
      {s->BButSymbMinMax, [&] { return plot.SymbolMin(); }, 26},
  };
  for (const Case& c : cases) {
    const std::vector<TColor> glyph = GlyphPixels(*c.button);
    {
      DialogAnswer cancel;
      cancel.work = [](TFrmSySelect& d) {
        d.MarkSel1->SetSelected(12);
        Click(*d.SBCancel);
      };
      Click(*c.button);
      EXPECT_EQ(cancel.shown, 1);
      EXPECT_EQ(cancel.preselected, c.preselected) << c.button->Name();
    }
    EXPECT_EQ(c.symbol(), c.preselected) << c.button->Name();
    EXPECT_EQ(GlyphPixels(*c.button), glyph) << c.button->Name();

    DialogAnswer ok;
    ok.work = [](TFrmSySelect& d) {
      d.MarkSel1->SetSelected(12);
      Click(*d.SBOK);
    };
    Click(*c.button);
    EXPECT_EQ(c.symbol(), 12) << c.button->Name();
    // The expected glyph is drawn by the same mark routine and put on a fresh button. Comparing
    // pixels of two buttons covers any processing the glyph setter applies.
    const std::unique_ptr<TBitmap> expected = CreateMarkAsBitmap(12, clBlack, clBtnFace, 4);
    TBitBtn reference(nullptr);
    reference.SetGlyph(expected.get());
    EXPECT_EQ(GlyphPixels(*c.button), GlyphPixels(reference)) << c.button->Name();
  }
  // Checked once after the loop, because the min/max button sets both the min and the max symbol.
  EXPECT_EQ(plot.SymbolMax(), 12);  // min/max sets both

  // A double click on a mark chooses it and closes the dialog.
  DialogAnswer doubleClick;
  int chosen = -1;
  // Which mark lies at (10, 10) is not fixed, so the plot is compared with whatever the picker
  // selected.
  doubleClick.work = [&](TFrmSySelect& d) {
    d.MarkSel1->HandleDblClick(mbLeft, 0, 10, 10);
    chosen = d.MarkSel1->Selected();
  };
  Click(*s->BButSymbMean);
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(plot.SymbolMean(), chosen);
}

TEST(WhiskerDemo, TheSymbolDialogIsWorkedByKeysAlone)
{
  Shown s;
  TBoxPlot& plot = *s->BoxPlot1;
  auto press = [](TFrmSySelect& d, std::uint16_t key) {
    // An assertion inside the lambda returns only from the lambda.
    ASSERT_NE(d.FocusedControl(), nullptr);
    d.FocusedControl()->HandleKeyDown(key, 0);
  };
  // Opened on the mean's symbol 5: the picker has the focus, Down goes a row
  // further and Enter takes the symbol.
  DialogAnswer enter;
  enter.work = [&](TFrmSySelect& d) {
    EXPECT_EQ(d.FocusedControl(), d.MarkSel1);
    press(d, VK_DOWN);
    press(d, VK_RETURN);
  };
  Click(*s->BButSymbMean);
  EXPECT_EQ(enter.shown, 1);
  // The picker has 8 columns, so Down from symbol 5 reaches 5 + 8 = 13.
  EXPECT_EQ(plot.SymbolMean(), 13);

  // Escape after a move keeps the symbol.
  DialogAnswer escape;
  escape.work = [&](TFrmSySelect& d) {
    press(d, VK_RIGHT);
    // Escape must cancel even after a move, so the symbol stays 13.
    press(d, VK_ESCAPE);
    EXPECT_EQ(d.ModalResult(), mrCancel);
  };
  Click(*s->BButSymbMean);
  EXPECT_EQ(escape.shown, 1);
  EXPECT_EQ(plot.SymbolMean(), 13);
}

TEST(WhiskerDemo, ThePopupMenuSetsMouseActionsZoomsAndCopies)
{
  Shown s;
  TBoxPlot& plot = *s->BoxPlot1;
  struct Case {
    TMenuItem* item;
    TMouseActMode action;
    TCrossHMode crossHair;
  };
  // The crosshair item appears twice, so the test sees its mode come back to chBoth after zooming
  // had turned it off.
  const Case cases[] = {
      {s->MoveCrosshair1, maDragCrossH, chBoth}, {s->ZoomWindow1, maZoomWind, chOff},
      {s->MoveCrosshair1, maDragCrossH, chBoth}, {s->Pan1, maPan, chOff},
      {s->PanData1, maPanVert, chOff},           {s->MoveLabels1, maDragLabel, chOff},
  };
  for (const Case& c : cases) {
    // The hook stands in for the user's choice from the opened menu.
    TPopupMenuHookScope menu([&](TPopupMenu& m, int, int) {
      EXPECT_EQ(&m, s->PopupMenu1);
      return c.item;
    });
    plot.HandleMouseDown(mbRight, 0, 100, 100);
    plot.HandleMouseUp(mbRight, 0, 100, 100);
    EXPECT_EQ(plot.MouseAction(), c.action) << c.item->Caption();
    EXPECT_EQ(plot.CrossHair1()->Mode(), c.crossHair) << c.item->Caption();
  }

  // The range is widened far past the data, so the zoom must bring the top of Y back below 20.
  plot.SetRange(-5, -5, 50, 50);
  s->Zoom111->Click();
  EXPECT_LT(plot.Scale1Y()->RangeHigh(), 20);

  // The clipboard is emptied first, so any bitmap found must come from the copy command.
  Clipboard().Clear();
  s->CopytoClipboard1->Click();
  TBitmap copy(1, 1);
  ASSERT_TRUE(Clipboard().GetBitmap(copy));
  EXPECT_EQ(copy.Width(), plot.Width());
}

TEST(WhiskerDemo, TheFormKeepsItsSize)
{
  Shown s;
  // The helper checks that nothing on the form is cut when it is held at that minimum size.
  EXPECT_TRUE(testsupport::NothingCutAtMinimum(*s.form, 1064, 664));
}

TEST(WhiskerDemo, ThePopupMenuSavesThePlotAsAFigure)
{
  Shown s;
  const testsupport::TTempFolder dir("vrk_whisker");
  testsupport::SavesFiguresFromItsMenu(*s->BoxPlot1, s->SavePicture1, dir.path);
}

TEST(WhiskerDemo, TheCursorLabelShowsThePointerAlongTheDataAxis)
{
  Shown s;
  TBoxPlot& plot = *s->BoxPlot1;
  // In vertical orientation the label follows the pointer's Y value. After switching to
  // horizontal, it follows X.
  plot.HandleMouseMove(0, 200, 150);
  EXPECT_NEAR(s->NLabCursor->Value(), plot.MousePosY(), 1e-12);
  s->RGOrient->SetItemIndex(0);
  plot.HandleMouseMove(0, 300, 120);
  EXPECT_NEAR(s->NLabCursor->Value(), plot.MousePosX(), 1e-12);
}

TEST(WhiskerDemo, TheLinkOpensItsAddressAndExitCloses)
{
  Shown s;
  std::vector<TShellRequest> requests;
  TShellHookScope shell([&](const TShellRequest& r) {
    requests.push_back(r);
    return TShellResult{};
  });
  // Entering the link underlines it, and leaving removes the underline. The click must make
  // exactly one shell request for the label's URL.
  s->UrlLab1->HandleMouseEnter();
  EXPECT_TRUE(s->UrlLab1->Font()->Style() & fsUnderline);
  Click(*s->UrlLab1);
  s->UrlLab1->HandleMouseLeave();
  EXPECT_FALSE(s->UrlLab1->Font()->Style() & fsUnderline);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Action, saOpenUrl);
  EXPECT_EQ(requests[0].Target, s->UrlLab1->URL());

  // The form is shown first, so that the Exit button's hiding of it can be observed.
  s.form->Show();
  Click(*s->BButExit);
  EXPECT_FALSE(s.form->Visible());
}

// The user reads why the link did not open, not the label's name in the code.
TEST(WhiskerDemo, ALinkThatCannotOpenSaysWhyInTheUsersTerms)
{
  Shown s;
  // The shell hook fails every request with ENOENT.
  TShellHookScope shell([](const TShellRequest&) { return TShellResult{ENOENT}; });
  std::vector<std::string> shown;
  TMessageBoxHookScope boxes([&](const TMessageBoxRequest& r) {
    shown.push_back(r.Text);
    return mrOk;
  });
  try {
    Click(*s->UrlLab1);
  } catch (...) {
    // Any exception from the click goes to the application's handler. Exactly one message box must
    // then appear, worded for the user.
    Application().HandleException(nullptr);
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "No program is set up to open web addresses. The address is:\n" + s->UrlLab1->URL());
}

// The plot and the table editor share one table: either may go first.
TEST(WhiskerDemo, ThePlotAndTheTableEditorMayBeDestroyedInEitherOrder)
{
  {
    Shown s;
    // Deleting the table editor must clear the plot's data table. Later option changes and
    // repaints must then draw nothing.
    delete s->NTabEd1;
    EXPECT_EQ(s->BoxPlot1->DataTable(), nullptr);
    Click(*s->CBoxPerc90);
    s->RGOrient->SetItemIndex(0);
    s->BoxPlot1->Repaint();
    EXPECT_EQ(s->BoxPlot1->NumItems(), 0);
  }
  {
    Shown s;
    // With the plot gone, the table must still accept edits and resizing and keep its values.
    delete s->BoxPlot1;
    s->NTabEd1->SetElem(1, 1, 7);
    s->NTabEd1->Redimension(6, 20);
    EXPECT_EQ(s->NTabEd1->Elem(1, 1), 7);
  }
}

}  // namespace
