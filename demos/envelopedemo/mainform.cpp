/*
 * Builds the envelope demo's form in code. On each show, scroll-bar move or button click it
 * scatters random points over the 0 to 10 square, outlines their convex hull and shows the hull's
 * area. The hull that ButNewPointsClick finds stays in hull_. The chart's resize handler can then
 * strip the hull numbers, which are the last items added, and have NumberHull place them again at
 * the new pixel size. NumberHull measures each number on a scratch canvas and moves it outward
 * until its box overlaps no number already placed.
 */
#include "demos/envelopedemo/mainform.h"
#include "demos/common/demoapp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/math2.h"
#include "platform/graphics.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr std::uint8_t kPointMark = 9;
// Used both to measure a number and to draw it, so the measured box matches the drawn text.
constexpr int kNumberSize = 10;
// A number that would cover another moves out by this many pixels at a time,
// at most this many times.
constexpr int kNumberStep = 3;
constexpr int kNumberSteps = 30;

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Calculating the convex hull and its area...");
  SetClientWidth(540);
  SetClientHeight(490);
  // The top row needs the width; the chart's y labels, apart, the height.
  SetConstraints({528, 210, 0, 0});

  Panel1 = Place<TPanel>(*this, this, 0, 0, 540, 41);
  Panel1->SetAlign(alTop);
  ButNewPoints = Place<TButton>(*this, Panel1, 8, 8, 90, 25);
  ButNewPoints->SetCaption("New Points");
  SBarNPoints = Place<TScrollBar>(*this, Panel1, 120, 12, 160, 17);
  SBarNPoints->SetParams(15, 3, 100);
  // The field's frame ends two pixels past the field (its MinimumSize).
  NLabPoints = Place<TNumLab>(*this, Panel1, 290, 10, 53, 21);
  NLabPoints->SetDisplayType(dtInt);
  // No left text: the number field takes the whole label.
  NLabPoints->SetLeftSpace(0);
  NLabPoints->SetLabelWidth(50);
  NLabPoints->SetLabValue(SBarNPoints->Position());
  NLabArea = Place<TNumLab>(*this, Panel1, 400, 10, 120, 21);
  NLabArea->SetDisplayType(dtFixP);
  NLabArea->SetColorLabText(clWhite);
  NLabArea->SetColorLabBakG(clGray);

  DAdive1 = Place<TDAdive>(*this, this, 0, 41, 540, 449);
  DAdive1->SetAlign(alClient);
  // The world square from -1 to 11 leaves room around the 0 to 10 points for the numbers that are
  // pushed outward.
  DAdive1->SetRange(1, -1, -1, 11, 11);
  SaveDialog1 = new TSaveDialog(this);
  SaveFigure1 = AddFigureItem(*this, *DAdive1, *SaveDialog1);

  OnShow = [this](TObject* s) { FormShow(s); };
  SBarNPoints->OnChange = [this](TObject* s) { SBarNPointsChange(s); };
  ButNewPoints->OnClick = [this](TObject* s) { ButNewPointsClick(s); };
  // The numbers keep apart in pixels: a new size places them again.
  DAdive1->OnResize = [this](TObject*) {
    // Before the first hull, or when the chart holds fewer items than there are numbers, removing
    // the last items would take points or outline lines instead.
    if (hull_.empty() || DAdive1->NumItems() < static_cast<int>(hull_.size()))
      return;
    for (std::size_t k = 0; k < hull_.size(); ++k)
      DAdive1->RemoveLastItem();
    NumberHull();
    DAdive1->ShowItems();
  };
  EndLoading();
}

void TForm1::FormShow(TObject* sender) { ButNewPointsClick(sender); }

void TForm1::SBarNPointsChange(TObject* sender)
{
  NLabPoints->SetLabValue(SBarNPoints->Position());
  ButNewPointsClick(sender);
}

void TForm1::ButNewPointsClick(TObject*)
{
  // Reseeded on each call, so each click draws a new set of points.
  Randomize();
  DAdive1->ClearItems();
  DAdive1->SetDataColor(clBlue);
  TPDblArray points(static_cast<std::size_t>(SBarNPoints->Position()));
  for (TDoublePoint& p : points) {
    p.x = 10 * Random();
    p.y = 10 * Random();
    DAdive1->AddMark(p.x, p.y, kPointMark);
  }

  // The hull is found straight into the member, so the resize handler renumbers these same points.
  TPDblArray& hull = hull_;
  hull.clear();
  ConvexEnvelope(points, hull);
  // With no hull, no outline or numbers are added and the area label keeps its earlier value.
  if (hull.empty())
    return;
  DAdive1->SetDataColor(clLime);
  DAdive1->MoveTo(hull.front().x, hull.front().y);
  for (const TDoublePoint& p : hull)
    DAdive1->DrawTo(p.x, p.y);
  // Drawing back to the first point closes the outline.
  DAdive1->DrawTo(hull.front().x, hull.front().y);
  NumberHull();
  DAdive1->ShowItems();
  NLabArea->SetLabValue(std::fabs(PolygonArea(hull)));
}

void TForm1::NumberHull()
{
  // The 1x1 bitmap only lends a canvas to measure the numbers in the chart's text font at
  // kNumberSize.
  TBitmap probe(1, 1);
  TCanvas& canvas = *probe.Canvas();
  canvas.SetFont(DAdive1->Font());
  canvas.Font()->SetSize(kNumberSize);
  canvas.Font()->SetStyle(DAdive1->TextFontStyle());
  std::vector<TRect> placed;
  DAdive1->SetDataColor(clRed);
  for (std::size_t k = 0; k < hull_.size(); ++k) {
    const TDoublePoint& p = hull_[k];
    const std::string text = IntToStr(static_cast<int>(k + 1));
    // Nudges the number 8% of its distance away from the centre (5, 5); for example (10, 5)
    // becomes (10.4, 5), and a point at the centre stays where it is.
    double x = p.x + 0.08 * (p.x - 5), y = p.y + 0.08 * (p.y - 5);
    // Outward in pixels, as the chart draws a text: from its left end,
    // centred on its height.
    int px = 0, py = 0, cx = 0, cy = 0;
    DAdive1->WorldToScreen(1, x, y, px, py);
    DAdive1->WorldToScreen(1, 5, 5, cx, cy);
    const double length = std::hypot(px - cx, py - cy);
    // A point drawn on the centre's own pixel has no direction, so its number moves straight up
    // the screen.
    const double ux = length > 0 ? (px - cx) / length : 0, uy = length > 0 ? (py - cy) / length : -1;
    const TSize size = canvas.TextExtent(text);
    const auto boxAt = [&](int step) {
      const int sx = px + static_cast<int>(std::lround(kNumberStep * step * ux));
      const int sy = py + static_cast<int>(std::lround(kNumberStep * step * uy));
      // The box starts at the text's left end, is centred on sy and is one pixel larger on each
      // side, so numbers that merely touch count as overlapping.
      return Bounds(sx - 1, sy - size.cy / 2 - 1, size.cx + 2, size.cy + 2);
    };
    const auto free = [&](const TRect& box) {
      TRect both;
      return std::none_of(placed.begin(), placed.end(), [&](const TRect& r) { return IntersectRect(both, r, box); });
    };
    int step = 0;
    // Each step moves the box 3 pixels along the outward direction. If all 30 tried positions
    // overlap, the box at step 30 (90 pixels out) is used anyway.
    while (step < kNumberSteps && !free(boxAt(step)))
      ++step;
    const TRect box = boxAt(step);
    placed.push_back(box);
    // Only a moved box is converted back, from its left end and vertical centre; at step 0 the
    // exact world position is kept.
    if (step > 0)
      DAdive1->ScreenToWorld(1, box.Left + 1, box.Top + 1 + size.cy / 2, x, y);
    DAdive1->AddText(x, y, kNumberSize, text);
  }
}

}  // namespace vrk
