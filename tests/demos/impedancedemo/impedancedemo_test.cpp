/*
 * Tests the Smith chart demo form by building it, driving it through its controls, handlers or
 * synthesized mouse events, and checking the chart's ranges, items, crosshair readouts and drawn
 * pixels. Most tests start from Shown, which runs FormShow by hand so the sweep is plotted before
 * any check. PixelOf turns chart coordinates into the pixels that mouse events and layout checks
 * aim at. Drag replays a left-button drag as the chart receives it, and CountColour counts the
 * pixels of one exact colour in a rectangle of a bitmap. ItemPeek exposes the chart's item list
 * for the item checks.
 */
#include "demos/impedancedemo/mainform.h"

#include <gtest/gtest.h>

#include <utility>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dialoganswers.h"
#include "common/form_checks.h"
#include "platform/clipbrd.h"

using namespace vrk;

namespace {

// Reads the chart's items, which the Smith chart keeps to itself.
struct ItemPeek : TCustomDAdive {
  // Sizes the vector to NumItems and fills each slot through a member pointer taken in the derived
  // class's scope, then applied to the chart object itself, so no ItemPeek object is ever built.
  static std::vector<TDAdiveItem> Items(const TCustomDAdive& chart)
  {
    std::vector<TDAdiveItem> items(static_cast<std::size_t>(chart.NumItems()));
    for (int i = 0; i < chart.NumItems(); ++i)
      (chart.*(&ItemPeek::GetItem))(i, items[static_cast<std::size_t>(i)]);
    return items;
  }
};

// The form gets no owner, and FormShow is called directly, so tests see what the show handler sets
// up (plotted sweep, popup menu, text alignment) without a real window being shown.
struct Shown {
  TForm1 form{nullptr};
  Shown() { form.FormShow(&form); }
};

// WorldToScreen gives the control pixel of the world point (u, v) under the chart's current range
// and margins, so the result changes after every zoom, pan or resize.
TPoint PixelOf(TForm1& form, double u, double v)
{
  TPoint p;
  form.MySc->WorldToScreen(u, v, p.X, p.Y);
  return p;
}

// A left-button drag as the mouse makes it: press, first move (which picks
// what is dragged), move to the end, release.
void Drag(TControl& control, TPoint from, TPoint to)
{
  control.HandleMouseDown(mbLeft, ssLeft, from.X, from.Y);
  control.HandleMouseMove(ssLeft, from.X, from.Y);
  control.HandleMouseMove(ssLeft, to.X, to.Y);
  control.HandleMouseUp(mbLeft, 0, to.X, to.Y);
}

// The loops clamp the rectangle to the bitmap, so a rectangle running off an edge counts only its
// visible part: for example Rect(-5, 0, 3, 1) on a 10-wide bitmap checks x = 0..2 only.
int CountColour(TBitmap& bitmap, TColor colour, const TRect& r)
{
  int n = 0;
  for (int x = std::max(r.Left, 0); x < std::min(r.Right, bitmap.Width()); ++x)
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, bitmap.Height()); ++y)
      n += bitmap.Canvas()->Pixels(x, y) == colour;
  return n;
}

// Checks the layout the form has straight after construction, before FormShow has run.
TEST(ImpedanceDemo, TheFormHoldsItsChartAndControlsUnclipped)
{
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Application of TSmithChart");
  EXPECT_EQ(form.ClientWidth(), 720);
  EXPECT_EQ(form.ClientHeight(), 642);
  EXPECT_EQ(form.Position(), poScreenCenter);
  EXPECT_EQ(form.Panel2->Width(), 185);
  // The chart panel takes the client width left beside the side panel: 720 - 185 = 535 pixels.
  EXPECT_EQ(form.Panel1->Width(), 720 - 185);
  // The chart fills the panel inside its one-pixel bevel.
  const TRect inside = Rect(1, 1, form.Panel1->Width() - 1, form.Panel1->Height() - 1);
  EXPECT_EQ(form.MySc->BoundsRect(), inside);
  EXPECT_EQ(form.MySc->Caption(), "S11 Parameter");
  EXPECT_EQ(form.MySc->MarginLeft(), 20);
  EXPECT_EQ(form.MySc->MarginBottom(), 20);
  EXPECT_EQ(form.MySc->MouseAction(), maPan);
  EXPECT_DOUBLE_EQ(form.MySc->RangeXLow(), -1.2);
  EXPECT_DOUBLE_EQ(form.MySc->RangeXHigh(), 1.2);
  const TCrossHair* c = form.MySc->CrossHair();
  EXPECT_EQ(c->PosX(), -0.5);
  EXPECT_EQ(c->PosY(), 0.5);
  EXPECT_EQ(c->Color(), clTeal);
  EXPECT_EQ(c->LineType(), psDot);
  EXPECT_EQ(c->Mode(), chBoth);

  EXPECT_EQ(form.EdLabel->Text(), "Text Label 1");
  ASSERT_EQ(form.RGMouse->Items()->Count(), 4);
  EXPECT_EQ(form.RGMouse->ItemIndex(), 1);
  EXPECT_EQ(form.SBarZoom->Min(), 20);
  EXPECT_EQ(form.SBarZoom->Max(), 400);
  EXPECT_EQ(form.SBarZoom->Position(), 100);
  for (TNumLab* n : {form.NLabX, form.NLabY, form.NLabR, form.NLabImag}) {
    EXPECT_EQ(n->DisplayType(), dtFixP);
    EXPECT_EQ(n->Precision(), 2);
  }
  EXPECT_EQ(form.NLabX->LeftText(), "re(Gamma)");
  EXPECT_EQ(form.NLabImag->LeftText(), "Reactance");

  // Every control of the side panel lies inside it; every caption fits.
  for (int i = 0; i < form.Panel2->ControlCount(); ++i) {
    TControl* control = form.Panel2->Controls(i);
    EXPECT_GE(control->Left(), 0) << control->Name();
    EXPECT_LE(control->Left() + control->Width(), form.Panel2->Width()) << control->Name();
    EXPECT_LE(control->Top() + control->Height(), form.Panel2->Height()) << control->Name();
  }
  // A 1 x 1 bitmap is enough here: its canvas only measures text in each control's font.
  TBitmap probe(1, 1);
  for (TLabel* l : {form.Label1, form.Label2, form.Label3, form.Label4}) {
    probe.Canvas()->SetFont(l->Font());
    EXPECT_LE(probe.Canvas()->TextWidth(l->Caption()), l->Width()) << l->Caption();
  }
  for (TNumLab* n : {form.NLabX, form.NLabY, form.NLabR, form.NLabImag}) {
    probe.Canvas()->SetFont(n->Font());
    // The extra 4 pixels keep a gap between the left text and the number drawn after it.
    EXPECT_LE(probe.Canvas()->TextWidth(n->LeftText()) + 4, n->LeftSpace()) << n->LeftText();
  }
}

// 32 items in all: 27 red marks of the sweep and 5 maroon frequency texts placed among them.
TEST(ImpedanceDemo, ShowingPlotsTheSweepAsRedMarksWithFiveFrequencyTexts)
{
  Shown s;
  EXPECT_EQ(s.form.MySc->PopupMenu(), s.form.PopMenSc);
  EXPECT_EQ(s.form.MySc->TextAlignment(), taLeftJustify);
  const std::vector<TDAdiveItem> items = ItemPeek::Items(*s.form.MySc);
  ASSERT_EQ(items.size(), 32u);
  std::vector<std::string> texts;
  int marks = 0;
  for (const TDAdiveItem& item : items) {
    // Items of kind 7 are counted as texts; every other item must be a mark of kind 1.
    if (item.Kind == 7) {
      EXPECT_EQ(item.Color, clMaroon);
      EXPECT_EQ(item.KindValue, 8);
      texts.push_back(item.Text);
      continue;
    }
    ASSERT_EQ(item.Kind, 1);
    EXPECT_EQ(item.Color, clRed);
    EXPECT_EQ(item.Mark, 24);
    EXPECT_LE(std::hypot(item.X1, item.Y1), 1.0);  // a passive network
    ++marks;
  }
  EXPECT_EQ(marks, 27);
  const std::vector<std::string> expected = {" ----0.79MHz", " ----2.51MHz", " ----7.94MHz", " ----25.11MHz",
                                             " ----177.80MHz"};
  EXPECT_EQ(texts, expected);
  // The first point: -5.376 dB at 3.139 rad.
  const double m = std::pow(10.0, -5.376 / 20);
  EXPECT_NEAR(items[0].X1, m * std::cos(3.139), 1e-12);
  EXPECT_NEAR(items[0].Y1, m * std::sin(3.139), 1e-12);
  // The text of point 5 sits on its mark.
  EXPECT_EQ(items[5].X1, items[4].X1);
  EXPECT_EQ(items[5].Y1, items[4].Y1);
}

// Each case follows z = (1 + Γ) / (1 − Γ): Γ = 0.2 + 0.4j gives (1.2 + 0.4j) / (0.8 − 0.4j) = 1 +
// 1j; Γ = 1/3 gives 2; Γ = j gives 0 + 1j.
TEST(ImpedanceDemo, TheCrosshairReadsOutReflectionAndNormalisedImpedance)
{
  Shown s;
  struct Case {
    double u, v;
    const char* resistance;
    const char* reactance;
  };
  const Case cases[] = {
      {0.2, 0.4, "1.00", "1.00"},
      {-0.2, -0.4, "0.50", "-0.50"},
      {1.0 / 3, 0, "2.00", "0.00"},
      {0, 0, "1.00", "0.00"},
      {0, 1, "0.00", "1.00"},
  };
  for (const Case& c : cases) {
    TCrossHair* cross = s.form.MySc->CrossHair();
    cross->SetCrossHPosX(c.u);
    cross->SetCrossHPosY(c.v);
    // The handler is called directly after the crosshair is moved, so the readouts update without
    // any mouse event.
    s.form.MyScCrossHairMove(s.form.MySc, cross);
    EXPECT_EQ(s.form.NLabR->NumberText(), c.resistance) << c.u << ", " << c.v;
    EXPECT_EQ(s.form.NLabImag->NumberText(), c.reactance) << c.u << ", " << c.v;
    EXPECT_DOUBLE_EQ(s.form.NLabX->Value(), c.u);
    EXPECT_DOUBLE_EQ(s.form.NLabY->Value(), c.v);
  }
}

// Drags from the crosshair's start at (-0.5, 0.5) to the centre; the 0.005 tolerance allows for
// rounding to whole pixels, and at Γ = 0 the readout is the matched load 1 + 0j.
TEST(ImpedanceDemo, DraggingTheCrosshairToTheCentreShowsAMatchedLoad)
{
  Shown s;
  s.form.RGMouse->SetItemIndex(3);
  ASSERT_EQ(s.form.MySc->MouseAction(), maDragCrossH);
  Drag(*s.form.MySc, PixelOf(s.form, -0.5, 0.5), PixelOf(s.form, 0, 0));
  EXPECT_NEAR(s.form.NLabX->Value(), 0, 0.005);
  EXPECT_NEAR(s.form.NLabY->Value(), 0, 0.005);
  EXPECT_EQ(s.form.NLabR->NumberText(), "1.00");
  EXPECT_EQ(s.form.NLabImag->NumberText(), "0.00");
}

TEST(ImpedanceDemo, TheMouseActionButtonsAndHandlersSetTheChartsAction)
{
  Shown s;
  const TMouseActMode byItem[] = {maZoomWindPos, maPan, maDragLabel, maDragCrossH};
  // The order 0, 2, 3, 1 makes every assignment a change of index and ends on the starting item 1.
  for (int i : {0, 2, 3, 1}) {
    s.form.RGMouse->SetItemIndex(i);
    EXPECT_EQ(s.form.MySc->MouseAction(), byItem[i]) << i;
  }
  struct Handler {
    void (TForm1::*click)(TObject*);
    TMouseActMode action;
  };
  // Each popup menu handler is called through a member pointer and must set its own action.
  const Handler handlers[] = {{&TForm1::Zoom1Click, maZoomDrag},
                              {&TForm1::Pan1Click, maPan},
                              {&TForm1::DragCrosshair1Click, maDragCrossH},
                              {&TForm1::DragText1Click, maDragLabel}};
  for (const Handler& h : handlers) {
    (s.form.*h.click)(&s.form);
    EXPECT_EQ(s.form.MySc->MouseAction(), h.action);
  }
}

// The bar position is the half width in hundredths: 20 gives ±0.2, 50 gives ±0.5, and 110 stands
// for 1.1.
TEST(ImpedanceDemo, TheZoomBarSetsTheHalfWidthAroundTheMiddleAndOneToOneCentresTheDiagram)
{
  Shown s;
  s.form.SBarZoom->SetPosition(20);
  EXPECT_NEAR(s.form.MySc->RangeXLow(), -0.2, 1e-12);
  EXPECT_NEAR(s.form.MySc->RangeXHigh(), 0.2, 1e-12);
  // The diagram stays circular: y spans as many pixels per unit as x.
  TPoint a = PixelOf(s.form, 0, 0), b = PixelOf(s.form, 0.1, 0.1);
  EXPECT_NEAR(b.X - a.X, a.Y - b.Y, 1);

  // Pan away, then zoom again: around the new middle.
  s.form.MySc->SetRange(0.3, -0.5, 0.7, -0.1);
  const double cx = 0.5;
  // cy is read back from the chart rather than taken from SetRange, since the y range is checked
  // only for keeping its middle.
  const double cy = (s.form.MySc->RangeYLow() + s.form.MySc->RangeYHigh()) / 2;
  s.form.SBarZoom->SetPosition(50);
  EXPECT_NEAR(s.form.MySc->RangeXLow(), cx - 0.5, 1e-12);
  EXPECT_NEAR(s.form.MySc->RangeXHigh(), cx + 0.5, 1e-12);
  EXPECT_NEAR((s.form.MySc->RangeYLow() + s.form.MySc->RangeYHigh()) / 2, cy, 1e-9);

  // The one-to-one button resets the x range to ±1.1 round the origin and centres y, as the checks
  // below show.
  s.form.ButZoom11->Click();
  EXPECT_NEAR(s.form.MySc->RangeXLow(), -1.1, 1e-12);
  EXPECT_NEAR(s.form.MySc->RangeXHigh(), 1.1, 1e-12);
  EXPECT_NEAR(s.form.MySc->RangeYLow(), -s.form.MySc->RangeYHigh(), 1e-12);
  // The bar shows the half width 1.1 again, and moving it zooms from there.
  EXPECT_EQ(s.form.SBarZoom->Position(), 110);
  EXPECT_NEAR(s.form.MySc->RangeXHigh(), 1.1, 1e-12);
  s.form.SBarZoom->SetPosition(100);
  EXPECT_NEAR(s.form.MySc->RangeXHigh(), 1.0, 1e-12);
}

TEST(ImpedanceDemo, TheDiagramSitsInTheMiddleOfTheChartAtStartAndAtEverySize)
{
  Shown s;
  TSmithChart& chart = *s.form.MySc;
  // The last size repeats the first, so the check also covers coming back to the start size;
  // SetBounds is skipped when the size is already current.
  for (const auto& [w, h] : {std::pair{720, 642}, {570, 520}, {1200, 700}, {720, 642}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    if (w != s.form.Width() || h != s.form.Height())
      s.form.SetBounds(0, 0, w, h);
    const TPoint centre = PixelOf(s.form, 0, 0);
    const TPoint top = PixelOf(s.form, 0, 1), left = PixelOf(s.form, -1, 0);
    const int middleX = (chart.MarginLeft() + chart.Width() - chart.MarginRight()) / 2;
    const int middleY = (chart.MarginTop() + chart.Height() - chart.MarginBottom()) / 2;
    EXPECT_NEAR(centre.X, middleX, 2);
    EXPECT_NEAR(centre.Y, middleY, 2);
    // The whole unit disc shows.
    EXPECT_GE(top.Y, chart.MarginTop());
    EXPECT_GE(left.X, chart.MarginLeft());
  }
}

TEST(ImpedanceDemo, AddedLabelsAreYellowBoxesSideBySideAndTheThirtyFirstIsRefusedWithAMessage)
{
  Shown s;
  s.form.EdLabel->SetText("Load A");
  s.form.ButAddLabel->Click();
  TTextLabel* l = s.form.MySc->GetTextLabel(1);
  EXPECT_EQ(l->Caption(), "Load A");
  EXPECT_EQ(l->Mode(), tlBox);
  EXPECT_EQ(l->ColorBkg(), static_cast<TColor>(0x00FFFF));
  // A new label is placed at (-0.5, 0), in the chart's own coordinates.
  EXPECT_EQ(l->PosX(), -0.5);
  EXPECT_EQ(l->PosY(), 0);
  EXPECT_EQ(l->Font()->Color(), clBlue);
  EXPECT_TRUE(l->Visible());

  // Labels 2 to 30 fill all thirty slots, the number the refusal message names.
  for (int i = 2; i <= 30; ++i) {
    s.form.EdLabel->SetText("Label " + std::to_string(i));
    s.form.ButAddLabel->Click();
  }
  // Each new label covers no earlier one while there is room in the diagram.
  TBitmap scratch(1, 1);
  std::vector<TRect> boxes;
  for (int i = 1; i <= 30; ++i) {
    const TTextLabel& added = *s.form.MySc->GetTextLabel(i);
    scratch.Canvas()->Font()->Assign(added.Font());
    const int w = scratch.Canvas()->TextWidth(added.Caption()), h = scratch.Canvas()->TextHeight(added.Caption());
    const TPoint p = PixelOf(s.form, added.PosX(), added.PosY());
    // The box the chart draws round a centred label.
    const TRect box = Rect(p.X - w / 2 - 4, p.Y - h - 2, p.X - w / 2 + w + 5, p.Y + 3);
    EXPECT_GE(box.Left, s.form.MySc->MarginLeft()) << i;
    EXPECT_LE(box.Bottom, s.form.MySc->Height() - s.form.MySc->MarginBottom()) << i;
    // Each box is compared only with the boxes of earlier labels, so every pair is checked once.
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      TRect common;
      EXPECT_FALSE(IntersectRect(common, box, boxes[k])) << "label " << i << " covers label " << k + 1;
    }
    boxes.push_back(box);
  }
  // The log records each message box shown while it lives, so the 31st add must show exactly one.
  testsupport::TMessageLog messages;
  s.form.EdLabel->SetText("one too many");
  // Refusing must not raise, and none of the 30 labels may take the refused caption.
  EXPECT_NO_THROW(s.form.ButAddLabel->Click());
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "All 30 text labels are in use");
  for (int i = 1; i <= 30; ++i)
    EXPECT_NE(s.form.MySc->GetTextLabel(i)->Caption(), "one too many") << i;
}

TEST(ImpedanceDemo, DraggingATextLabelMovesIt)
{
  Shown s;
  s.form.ButAddLabel->Click();
  // Item 2 of the mouse action group sets maDragLabel, so the drag below moves the label under the
  // press.
  s.form.RGMouse->SetItemIndex(2);
  TTextLabel* l = s.form.MySc->GetTextLabel(1);
  // The press lands on the label's position (-0.5, 0); the tolerance allows for pixel rounding.
  Drag(*s.form.MySc, PixelOf(s.form, -0.5, 0), PixelOf(s.form, 0.5, -0.5));
  EXPECT_NEAR(l->PosX(), 0.5, 0.01);
  EXPECT_NEAR(l->PosY(), -0.5, 0.01);
}

TEST(ImpedanceDemo, RemovingItemsTakesTheLastOneEachTimeAndStopsAtNone)
{
  Shown s;
  // The sweep ends with a text, so the first removal leaves 31 items ending with the last mark.
  s.form.ButRemoveItem->Click();
  std::vector<TDAdiveItem> items = ItemPeek::Items(*s.form.MySc);
  ASSERT_EQ(items.size(), 31u);
  EXPECT_EQ(items.back().Kind, 1);  // the last mark; its text went first
  // 40 clicks exceed the 31 items left, so removing from an empty chart is exercised too.
  for (int i = 0; i < 40; ++i)
    s.form.ButRemoveItem->Click();
  EXPECT_EQ(s.form.MySc->NumItems(), 0);
}

TEST(ImpedanceDemo, ThePopupMenuCopiesTheChartToTheClipboard)
{
  Shown s;
  // Clearing first means a bitmap found afterwards can only come from this copy.
  Clipboard().Clear();
  // The hook stands in for the popup menu: it checks which menu opens and answers with the copy
  // item as the one chosen.
  TPopupMenuHookScope menu([&](TPopupMenu& m, int, int) {
    EXPECT_EQ(&m, s.form.PopMenSc);
    return s.form.CopyToClipboard1;
  });
  const TPoint p = PixelOf(s.form, 0, 0);
  s.form.MySc->HandleMouseDown(mbRight, 0, p.X, p.Y);
  s.form.MySc->HandleMouseUp(mbRight, 0, p.X, p.Y);
  TBitmap copy(1, 1);
  ASSERT_TRUE(Clipboard().GetBitmap(copy));
  EXPECT_EQ(copy.Width(), s.form.MySc->Width());
  EXPECT_EQ(copy.Height(), s.form.MySc->Height());
}

// At its smallest the side panel holds its last button, and the chart the
// text its OnDataRendered draws at (50, 30) of the data area.
TEST(ImpedanceDemo, AtItsSmallestNothingIsCut)
{
  Shown s;
  EXPECT_TRUE(testsupport::NothingCutAtMinimum(s.form, 570, 520));
  // A 1 x 1 window is asked for; the checks below then hold only while the form keeps a minimum
  // size large enough.
  s.form.SetBounds(0, 0, 1, 1);
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(s.form.MySc->Font());
  const int text = probe.Canvas()->TextWidth("Any text drawn in the OnDataRendered event");
  const TCustomDAdive& chart = *s.form.MySc;
  // The text starts 50 pixels into the data area, so its width plus 50 must fit between the
  // margins.
  EXPECT_LE(50 + text, chart.Width() - chart.MarginLeft() - chart.MarginRight());
  EXPECT_LE(s.form.ButZoom11->Top() + s.form.ButZoom11->Height(), s.form.Panel2->Height());
}

TEST(ImpedanceDemo, ThePopupMenuSavesTheChartAsAFigure)
{
  Shown s;
  const testsupport::TTempFolder dir("vrk_impedance");
  // The shared helper saves figures through the menu item into the temporary folder and checks
  // them.
  testsupport::SavesFiguresFromItsMenu(*s.form.MySc, s.form.SavePicture1, dir.path);
}

TEST(ImpedanceDemo, TheDataRenderedTextsAppearOnTheChartAndOneFollowsTheDiagram)
{
  Shown s;
  s.form.MySc->Repaint();
  TBitmap& data = *s.form.MySc->DataBitmap();
  // The band 50..300 x 30..46 is where the fixed text is drawn; more than 20 pixels of each colour
  // show that it was drawn.
  EXPECT_GT(CountColour(data, clBlue, Rect(50, 30, 300, 46)), 20);
  EXPECT_GT(CountColour(data, clMoneyGreen, Rect(50, 30, 300, 46)), 20);
  // Recomputed on every call, so after a range change it follows the world point (0.4, 0.8);
  // margins are subtracted because the data bitmap starts at the data area.
  const auto stickyRect = [&] {
    const TPoint p = PixelOf(s.form, 0.4, 0.8);
    const int x = p.X - s.form.MySc->MarginLeft(), y = p.Y - s.form.MySc->MarginTop();
    return Rect(x, y, x + 150, y + 16);
  };
  EXPECT_GT(CountColour(data, clBlue, stickyRect()), 20);
  // After the range changes, the text tied to the diagram must move with it and still be found.
  s.form.MySc->SetRange(-0.6, -0.6, 1.0, 1.0);
  s.form.MySc->Repaint();
  EXPECT_GT(CountColour(*s.form.MySc->DataBitmap(), clBlue, stickyRect()), 20);
}

}  // namespace
