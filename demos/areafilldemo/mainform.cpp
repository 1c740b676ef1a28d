/*
 * Builds a chart form that draws a damped chirp and fills a fixed polygon given in world
 * coordinates. The chart raises one event before it renders its data and another after. Each
 * handler draws the polygon only when the z-position group selects its turn, so the polygon
 * appears either below the curve or above it. Clicking the group makes the chart redraw so that
 * the handlers run again, and the other group switches the mouse between pan and zoom.
 */
#include "demos/areafilldemo/mainform.h"
#include "demos/common/demoapp.h"

#include <cmath>
#include <vector>

namespace vrk {

namespace {

// Ten vertices in chart coordinates, all inside the initial range of -10..10.
const TDoublePoint kPolygon[] = {{3, 3}, {4, 3},   {5, 5},   {6, 2},  {5, 1},
                                 {4, -2}, {-2, -4}, {-2, -1}, {-1, 2}, {0, 1}};

TRadioGroup* PlaceGroup(TForm& form, TWinControl* parent, int left, int width, const std::string& caption,
                        const char* first, const char* second)
{
  // Each group is 48 pixels high, four pixels below the top of the panel, with two options side by
  // side and the first one selected.
  auto* group = Place<TRadioGroup>(form, parent, left, 4, width, 48);
  group->SetCaption(caption);
  group->SetColumns(2);
  group->Items()->Add(first);
  group->Items()->Add(second);
  group->SetItemIndex(0);
  return group;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Example to draw filled polygons in DAdive");
  SetClientWidth(567);
  SetClientHeight(522);
  // The two radio groups need the width; the chart's y labels, apart, the height.
  SetConstraints({567, 190, 0, 0});

  Panel1 = Place<TPanel>(*this, this, 0, 0, 567, 57);
  Panel1->SetAlign(alTop);
  BButExit = Place<TBitBtn>(*this, Panel1, 8, 16, 75, 25);
  BButExit->SetCaption("Exit");
  RadioGroup1 = PlaceGroup(*this, Panel1, 96, 170, " Mouse Action ", "Pan", "Zoom");
  // Wide enough for "On Top of Chart" in its column.
  RGzPos = PlaceGroup(*this, Panel1, 276, 283, "z-Position of Polygon ", "Below Chart", "On Top of Chart");

  DAdive1 = Place<TDAdive>(*this, this, 0, 57, 567, 465);
  DAdive1->SetAlign(alClient);
  DAdive1->SetMarginRight(20);
  DAdive1->SetMarginTop(20);
  DAdive1->SetMarginBottom(40);
  DAdive1->SetGridStyle(gsDotLines);
  DAdive1->SetGridDx(5);
  DAdive1->SetGridDy(5);
  DAdive1->SetGridColor(clSilver);
  DAdive1->SetMouseAction(maPan);
  DAdive1->SetMouseCursorFixed(false);
  DAdive1->Scale1X()->SetScaleLocation(slBottom);
  DAdive1->Scale1Y()->SetScaleLocation(slLeft);
  DAdive1->Scale1X()->SetVisible(true);
  DAdive1->Scale1Y()->SetVisible(true);
  // Layer 1 shows -10..10 on both axes, which is where the chirp and the polygon lie.
  DAdive1->SetRange(1, -10, -10, 10, 10);
  SaveDialog1 = new TSaveDialog(this);
  // Adds the item that saves the chart as a figure to the chart's popup menu.
  SaveFigure1 = AddFigureItem(*this, *DAdive1, *SaveDialog1);

  OnShow = [this](TObject* s) { FormShow(s); };
  DAdive1->OnBeforeRenderData = [this](TObject* s, TCanvas*& c, int top, int left) {
    DAdive1BeforeRenderData(s, c, top, left);
  };
  DAdive1->OnDataRendered = [this](TObject* s, TCanvas*& c, int top, int left) {
    DAdive1DataRendered(s, c, top, left);
  };
  RGzPos->OnClick = [this](TObject* s) { RGzPosClick(s); };
  RadioGroup1->OnClick = [this](TObject* s) { RadioGroup1Click(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  EndLoading();
}

// A damped chirp across the whole x range.
void TForm1::FormShow(TObject*)
{
  DAdive1->SetDataColor(clBlue);
  DAdive1->MoveTo(-10, 0);
  // Here x runs from -9.98 to 9.98 in steps of 0.02. The frequency grows with i², and the
  // amplitude falls from about 5 to 0.005; for example, i = 500 gives x = 0 and y = 2.5·sin(25).
  for (int i = 1; i <= 999; ++i)
    DAdive1->DrawTo(i / 50.0 - 10, std::sin(i * i / 10000.0) * (1000 - i) / 200.0);
  DAdive1->ShowItems();
}

void TForm1::DrawPolygon(TCanvas& canvas, int top, int left)
{
  std::vector<TPoint> points;
  for (const TDoublePoint& p : kPolygon) {
    int x = 0;
    int y = 0;
    // Each vertex is converted to screen pixels at the chart's current pan and zoom, so the
    // polygon follows the view.
    DAdive1->WorldToScreen(1, p.x, p.y, x, y);
    // Subtracting left and top moves the point into the canvas's own origin.
    points.push_back(TPoint{x - left, y - top});
  }
  canvas.Brush()->SetColor(clYellow);
  canvas.Pen()->SetColor(clBlack);
  canvas.Polygon(points);
}

void TForm1::DAdive1BeforeRenderData(TObject*, TCanvas*& canvas, int top, int left)
{
  // A null canvas means there is nothing to draw on.
  if (canvas && RGzPos->ItemIndex() == 0)
    DrawPolygon(*canvas, top, left);
}

void TForm1::DAdive1DataRendered(TObject*, TCanvas*& canvas, int top, int left)
{
  if (canvas && RGzPos->ItemIndex() == 1)
    DrawPolygon(*canvas, top, left);
}

// Redrawing makes the render events fire again with the new choice.
void TForm1::RGzPosClick(TObject*) { DAdive1->ShowItems(); }

void TForm1::RadioGroup1Click(TObject*)
{
  // Item 1, Zoom, selects dragging a zoom box; any other item selects panning.
  DAdive1->SetMouseAction(RadioGroup1->ItemIndex() == 1 ? maZoomDrag : maPan);
}

void TForm1::BButExitClick(TObject*) { Close(); }

}  // namespace vrk
