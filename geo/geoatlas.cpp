// The atlas: registered calibrated maps shown one at a time in a map control.

#include "geo/geoatlas.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/fileutils.h"
#include "platform/forms.h"

namespace vrk {

// Builds the tool panel across the top with the pointer and zoom buttons and the map list, then
// the map control filling the rest. It registers the two atlas cursors and routes the children's
// events to the handlers below, which pass them on to the atlas's own events.
TGeoAtlas::TGeoAtlas(TComponent* owner) : TCustomControl(owner)
{
  // The atlas takes no child controls at design time and has no caption.
  SetControlStyle((ControlStyle() & ~(csAcceptsControls | csSetCaption)) | csFramed | csOpaque);
  SetBounds(100, 50, 500, 400);

  cmdPanel_ = new TPanel(this);
  cmdPanel_->SetParent(this);
  cmdPanel_->SetBounds(0, 0, 500, 33);
  cmdPanel_->SetAlign(alTop);
  auto button = [&](int left, const char* glyph) {
    auto* b = new TSpeedButton(this);
    b->SetParent(cmdPanel_);
    b->SetBounds(left, 3, 26, 26);
    b->SetFlat(true);
    // Both buttons share group 999, and ButtonClicked and FGeoMapMouseDown use the zoom button's
    // Down state to tell which tool is active.
    b->SetGroupIndex(999);
    TBitmap bmp;
    LoadBitmapResource(bmp, glyph);
    b->SetGlyph(&bmp);
    b->SetNumGlyphs(2);
    return b;
  };
  pointBut_ = button(3, "POINTR");
  zoomBut_ = button(32, "ZOOMIN");
  // The atlas starts with the pointer tool.
  pointBut_->SetDown(true);
  cboxMaps_ = new TComboBox(this);
  cboxMaps_->SetParent(cmdPanel_);
  cboxMaps_->SetBounds(68, 5, 300, 24);
  cboxMaps_->SetStyle(csDropDownList);

  map_ = new TGeoMap(this);
  map_->SetParent(this);
  map_->SetAlign(alClient);
  map_->SetEmptyMsg("TGeoAtlas: Empty");

  // A cursor slot that is already filled is left alone, so further atlases reuse the cursors
  // registered by the first.
  if (!Screen().Cursors(crAtlasZoom))
    Screen().SetCursors(crAtlasZoom, LoadCursorResource("CURZOOM"));
  if (!Screen().Cursors(crAtlasHand))
    Screen().SetCursors(crAtlasHand, LoadCursorResource("CURHAND"));

  pointBut_->OnClick = [this](TObject* s) { FSBPointClick(s); };
  zoomBut_->OnClick = [this](TObject* s) { FSBZoomClick(s); };
  cboxMaps_->OnChange = [this](TObject* s) { CBoxMapsChange(s); };
  map_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { FGeoMapMouseDown(s, b, sh, x, y); };
  map_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { FGeoMapMouseUp(s, b, sh, x, y); };
  map_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FGeoMapMouseMove(s, sh, x, y); };
  map_->OnClick = [this](TObject* s) { FGeoMapClick(s); };
  map_->OnDblClick = [this](TObject* s) { FGeoMapDblClick(s); };
  map_->OnDataRendered = [this](TObject* s, TCanvas& c) { FGeoMapDataRendered(s, c); };
  map_->OnMapImageRequest = [this](TObject* s, std::string& name) { FGeoMapImgRequest(s, name); };
}

TGeoAtlas::~TGeoAtlas()
{
  // The map's events point here; the children go with the component tree.
  map_->OnDataRendered = nullptr;
  map_->OnMapImageRequest = nullptr;
}

bool TGeoAtlas::GetCPnlVis() const
{
  return cmdPanel_->Visible();
}

void TGeoAtlas::SetCPnlVis(bool value)
{
  cmdPanel_->SetVisible(value);
}

void TGeoAtlas::SetMapOLColor(TColor value)
{
  mapOutlineColor_ = value;
  map_->Repaint();
}

void TGeoAtlas::SetMapOLVisible(bool value)
{
  mapOutlineVisible_ = value;
  map_->Repaint();
}

// ---- The list of maps ---------------------------------------------------------------------

void TGeoAtlas::FillMapList()
{
  cboxMaps_->Items()->Clear();
  for (int i = 0; i < numMaps_; ++i)
    cboxMaps_->Items()->Add(maps_[i].Caption.empty() ? maps_[i].FileName : maps_[i].Caption);
}

// Reads the calibration file first, and either a false result or a map error leaves the atlas
// unchanged.
bool TGeoAtlas::RegisterMap(const std::string& fileName)
{
  TCalibData d;
  TCalibModel m = cmBiquadraticPn;
  // A malformed calibration file is no map to register.
  try {
    if (!ParseCalibData(fileName, "", d, m))
      return false;
  } catch (const EVRKGeoMapError&) {
    return false;
  }
  // Registering a file name already in the list overwrites its slot instead of adding a duplicate;
  // only a new name needs a free slot.
  int slot = 0;
  while (slot < numMaps_ && maps_[slot].FileName != fileName)
    ++slot;
  if (slot == numMaps_) {
    if (numMaps_ == kMaxAtlasMaps)
      return false;
    ++numMaps_;
  }
  maps_[slot] = TMapDefinition{fileName, d.Caption, d.Resolution, d.Corners};
  // Refilling the list clears it, so the shown entry's position is saved and put back.
  const int shown = cboxMaps_->ItemIndex();
  FillMapList();
  cboxMaps_->SetItemIndex(shown);
  return true;
}

// The index is 1-based, while the list's ItemIndex is 0-based. Entries after the removed one move
// down one slot, and the freed last slot is reset to an empty definition.
void TGeoAtlas::UnregisterMap(int index)
{
  if (index < 1 || index > numMaps_)
    return;
  const int shown = cboxMaps_->ItemIndex();
  for (int i = index; i < numMaps_; ++i)
    maps_[i - 1] = maps_[i];
  maps_[numMaps_ - 1] = TMapDefinition{};
  --numMaps_;
  FillMapList();
  // The removed map was the one shown: the map that moved into its place is shown, or the display
  // is cleared when it was the last. Example: with maps 1..3 and map 2 shown (list index 1),
  // removing 2 shows the former map 3 as the new map 2.
  if (index == shown + 1) {
    if (index <= numMaps_) {
      SelectMap(index);
    } else {
      selected_ = 0;
      cboxMaps_->SetItemIndex(-1);
      map_->Clear();
    }
    return;
  }
  // Another map stays shown, and its list position and number move down one when it lay after the
  // removed map. Example: map 3 shown (list index 2), map 1 removed: list index 1, selected_ 2.
  cboxMaps_->SetItemIndex(shown > index - 1 ? shown - 1 : shown);
  if (selected_ > index)
    --selected_;
  map_->Repaint();
}

// selected_ changes even when loading fails, but the list moves to the map only after a successful
// load.
bool TGeoAtlas::SelectMap(int index)
{
  if (index < 1 || index > numMaps_)
    return false;
  selected_ = index;
  bool loaded = false;
  try {
    loaded = map_->LoadCalDataFromXML(maps_[index - 1].FileName, "");
  } catch (const std::exception&) {
    loaded = false;
  }
  if (loaded)
    cboxMaps_->SetItemIndex(index - 1);
  return loaded;
}

// The check is against the capacity, not NumMaps; slots past the count are still empty because
// they start empty and UnregisterMap resets each slot it frees.
TMapDefinition TGeoAtlas::GetMapDef(int index) const
{
  if (index < 1 || index > kMaxAtlasMaps)
    return {};
  return maps_[index - 1];
}

// Among the maps holding the position, a map qualifies when its metres per pixel are smaller than
// resolution by more than minResDiff_ percent, and the largest value among these wins. Example: at
// 100 m/px and 10 %, a 95 map is skipped (5 %) and of 50 and 20 the 50 map is chosen. A resolution
// of 0 finds no map.
bool TGeoAtlas::ZoomIn(double lat, double lon, double resolution)
{
  int best = 0;
  double bestRes = 0;
  for (int i = 0; i < numMaps_; ++i) {
    const double r = maps_[i].Resolution;
    if (PositionInMap(lat, lon, maps_[i].Corners) && resolution != 0 &&
        (resolution - r) / resolution > minResDiff_ / 100 && r > bestRes) {
      bestRes = r;
      best = i + 1;
    }
  }
  if (best == 0 || !SelectMap(best))
    return false;
  map_->BringLocationToCenter(lat, lon);
  return true;
}

// No percentage margin applies here: any map holding the position with a larger resolution than
// the current one qualifies, and the smallest of these wins.
bool TGeoAtlas::ZoomOut(double lat, double lon, double resolution)
{
  int best = 0;
  double bestRes = 1e10;
  for (int i = 0; i < numMaps_; ++i) {
    const double r = maps_[i].Resolution;
    if (PositionInMap(lat, lon, maps_[i].Corners) && r > resolution && r < bestRes) {
      bestRes = r;
      best = i + 1;
    }
  }
  if (best == 0 || !SelectMap(best))
    return false;
  map_->BringLocationToCenter(lat, lon);
  return true;
}

// ---- The children's events ----------------------------------------------------------------

void TGeoAtlas::ButtonClicked(const TNotifyEvent& event)
{
  if (zoomBut_->Down()) {
    SetCursor(crAtlasZoom);
    map_->SetCursor(crAtlasZoom);
    map_->SetAllowPan(false);
  } else {
    SetCursor(crHandPoint);
    map_->SetCursor(crHandPoint);
    map_->SetAllowPan(true);
  }
  if (OnClick)
    OnClick(this);
  if (event)
    event(this);
}

void TGeoAtlas::FSBZoomClick(TObject*)
{
  ButtonClicked(OnZoomButClick);
}

void TGeoAtlas::FSBPointClick(TObject*)
{
  ButtonClicked(OnPointerButClick);
}

// Unlike SelectMap, a failed load leaves the list at the user's choice while selected_ still
// follows it.
void TGeoAtlas::CBoxMapsChange(TObject*)
{
  const int index = cboxMaps_->ItemIndex() + 1;
  if (index >= 1 && index <= numMaps_) {
    selected_ = index;
    try {
      map_->LoadCalDataFromXML(maps_[index - 1].FileName, "");
    } catch (const std::exception&) {
      // the map stays as it was
    }
  }
  if (OnCBoxMapsChange)
    OnCBoxMapsChange(this);
}

void TGeoAtlas::FGeoMapMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
  // The atlas's OnMouseDown has already fired; zooming happens only with the zoom tool. The left
  // button zooms in and every other button zooms out, from the clicked position and the resolution
  // of the map now shown.
  if (!zoomBut_->Down())
    return;
  const double lat = map_->GetLastMClickLatitude(), lon = map_->GetLastMClickLongitude();
  const double resolution = map_->CalibData().Resolution;
  if (button == mbLeft)
    ZoomIn(lat, lon, resolution);
  else
    ZoomOut(lat, lon, resolution);
}

void TGeoAtlas::FGeoMapMouseUp(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
  if (OnMouseUp)
    OnMouseUp(this, button, shift, x, y);
}

void TGeoAtlas::FGeoMapMouseMove(TObject*, TShiftState shift, int x, int y)
{
  if (OnMouseMove)
    OnMouseMove(this, shift, x, y);
}

void TGeoAtlas::FGeoMapClick(TObject*)
{
  if (OnClick)
    OnClick(this);
}

void TGeoAtlas::FGeoMapDblClick(TObject*)
{
  if (OnDblClick)
    OnDblClick(this);
}

namespace {

// A corner of another map may lie millions of pixels away; the canvas would
// walk every one of them, so the outline is cut to the visible area first.
void DrawClippedSegment(TCanvas& c, TPoint a, TPoint b, int width, int height)
{
  // Clips segment a-b to the control plus a 2-pixel margin by narrowing the parameter range
  // t0..t1, one edge at a time. Example: a=(-1000,50), b=(100,50) in a control 200 wide gives
  // t0=998/1100, about 0.907, so the line starts at (-2,50).
  const double xmin = -2, ymin = -2, xmax = width + 2.0, ymax = height + 2.0;
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
  double t0 = 0, t1 = 1;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.X - xmin, xmax - a.X, a.Y - ymin, ymax - a.Y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to an edge is either wholly outside that edge (q below 0), and nothing is
    // drawn, or that edge does not limit it.
    if (p[i] == 0) {
      if (q[i] < 0)
        return;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1)
      return;
  }
  auto at = [&](double t, TPoint end) {
    // An end that was not clipped keeps its exact integer point instead of a rounded one.
    if (t == 0 || t == 1)
      return end;
    return TPoint{static_cast<int>(std::lround(a.X + t * dx)), static_cast<int>(std::lround(a.Y + t * dy))};
  };
  const TPoint s = at(t0, a), e = at(t1, b);
  c.MoveTo(s.X, s.Y);
  c.LineTo(e.X, e.Y);
}

}  // namespace

void TGeoAtlas::FGeoMapDataRendered(TObject*, TCanvas& c)
{
  if (!mapOutlineVisible_)
    return;
  c.Pen()->SetColor(mapOutlineColor_);
  c.Pen()->SetStyle(psSolid);
  // The map shown is taken from the list's position, not from selected_, so the map that is
  // skipped follows the list.
  const int shown = cboxMaps_->ItemIndex() + 1;
  for (int i = 1; i <= numMaps_; ++i) {
    if (i == shown)
      continue;
    const TCoords& k = maps_[i - 1].Corners;
    const TCorners path[] = {gcoTopRight, gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight};
    std::optional<TPoint> from;
    // Corners are joined in the order top right, top left, bottom left, bottom right and back to
    // top right. A corner with no pixel position is left out, and the outline joins the previous
    // corner to the next one that has a position.
    for (int n = 0; n < 5; ++n) {
      int x = 0, y = 0;
      if (!map_->CalcPixelCoords(k[path[n]].Lat, k[path[n]].Long, x, y))
        continue;
      const TPoint p = map_->MapImageToControl(TPoint{x, y});
      if (from)
        DrawClippedSegment(c, *from, p, map_->Width(), map_->Height());
      from = p;
    }
  }
}

// Redirects an image request to the folder of the selected map's calibration file, keeping only
// the file name that was asked for; without a selected map the name stays as it is.
void TGeoAtlas::FGeoMapImgRequest(TObject*, std::string& fileName)
{
  if (selected_ < 1 || selected_ > numMaps_)
    return;
  fileName = ExtractFilePath(maps_[selected_ - 1].FileName) + ExtractFileName(fileName);
}

TPoint TGeoAtlas::MinimumSize() const
{
  const TPoint line = TextExtent("Mg");
  // The minimum width is 64; the minimum height is the height of a line of text plus 8, but at
  // least 48.
  return Point(64, std::max(line.Y + 8, 48));
}

}  // namespace vrk
