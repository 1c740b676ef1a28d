#include "demos/envelopedemo/mainform.h"
#include "demos/common/demoapp.h"

#include <cmath>

#include "numerics/math2.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr std::uint8_t kPointMark = 9;
constexpr int kNumberSize = 10;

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
  DAdive1->SetRange(1, -1, -1, 11, 11);
  SaveDialog1 = new TSaveDialog(this);
  SaveFigure1 = AddFigureItem(*this, *DAdive1, *SaveDialog1);

  OnShow = [this](TObject* s) { FormShow(s); };
  SBarNPoints->OnChange = [this](TObject* s) { SBarNPointsChange(s); };
  ButNewPoints->OnClick = [this](TObject* s) { ButNewPointsClick(s); };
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
  Randomize();
  DAdive1->ClearItems();
  DAdive1->SetDataColor(clBlue);
  TPDblArray points(static_cast<std::size_t>(SBarNPoints->Position()));
  for (TDoublePoint& p : points) {
    p.x = 10 * Random();
    p.y = 10 * Random();
    DAdive1->AddMark(p.x, p.y, kPointMark);
  }

  TPDblArray hull;
  ConvexEnvelope(points, hull);
  if (hull.empty())
    return;
  DAdive1->SetDataColor(clLime);
  DAdive1->MoveTo(hull.front().x, hull.front().y);
  for (const TDoublePoint& p : hull)
    DAdive1->DrawTo(p.x, p.y);
  DAdive1->DrawTo(hull.front().x, hull.front().y);

  // The numbers stand a little outside the hull, away from the square's centre.
  DAdive1->SetDataColor(clRed);
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const TDoublePoint& p = hull[k];
    DAdive1->AddText(p.x + 0.08 * (p.x - 5), p.y + 0.08 * (p.y - 5), kNumberSize, IntToStr(static_cast<int>(k + 1)));
  }
  DAdive1->ShowItems();
  NLabArea->SetLabValue(std::fabs(PolygonArea(hull)));
}

}  // namespace vrk
