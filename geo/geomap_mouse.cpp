// The map control's mouse actions: pan, zoom window, zoom drag, rubber band
// and the box selection.

#include "geo/geomap.h"

#include <algorithm>
#include <cmath>

#include "geo/geomap_tiles_p.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

namespace vrk {

// Shared with a running MouseBox, which must still read it after the control is gone.
struct TGeoMap::BoxState {
  // MouseBox sets 1; a press other than the right button moves 1 to 2; a release moves 2 to 3. A
  // right button, Escape, MouseBoxAbort or the destructor sets 0, and MouseBox's loop ends on 0 or
  // 3.
  int state = 0;  // 0 idle, 1 waiting for a press, 2 dragging, 3 done
  // anchor is the press point; corner is the last corner drawn in XOR, kept so it can be erased;
  // end is the release point, which is not clamped.
  TPoint anchor, corner, end;
  bool destroyed = false;
};

TGeoMap::~TGeoMap()
{
  calib_->OnChange = nullptr;
  if (box_) {
    // The modal loop in MouseBox holds its own shared copy of this state, so setting destroyed
    // lets it end and return false without using the control.
    box_->destroyed = true;
    box_->state = 0;
  }
}

// ---- Temporary shapes, drawn twice to disappear ------------------------------------------

void TGeoMap::BeginXor()
{
  TCanvas& c = *Canvas();
  // XOR mode means drawing the same shape a second time restores the pixels; a clear brush leaves
  // the rectangle's inside unfilled.
  c.Pen()->SetMode(pmXor);
  c.Pen()->SetColor(clWhite);
  c.Pen()->SetStyle(psSolid);
  c.Brush()->SetStyle(bsClear);
}

void TGeoMap::EndXor()
{
  TCanvas& c = *Canvas();
  // Copy mode and a solid brush come back so that later painting is not drawn in XOR.
  c.Pen()->SetMode(pmCopy);
  c.Brush()->SetStyle(bsSolid);
}

void TGeoMap::XorRect(const TPoint& a, const TPoint& b)
{
  // Skipping is symmetric: the same pair is skipped when drawn and when erased, so no trace is
  // left.
  if (a.X == b.X || a.Y == b.Y)
    return;  // an empty rectangle draws nothing
  BeginXor();
  Canvas()->Rectangle(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
  EndXor();
}

void TGeoMap::XorLine(const TPoint& a, const TPoint& b)
{
  BeginXor();
  Canvas()->MoveTo(a.X, a.Y);
  Canvas()->LineTo(b.X, b.Y);
  EndXor();
}

// ---- Mouse ----------------------------------------------------------------------------------

void TGeoMap::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // Kept in map image coordinates for the rubber band events.
  lastMClick_ = ControlToMapImage(TPoint{x, y});
  // A press starts a new drag even when no move without the button came between.
  if (button == mbLeft)
    dragging_ = false;
  if (box_ && box_->state == 1) {
    if (button == mbRight) {
      box_->state = 0;
    } else {
      // anchor equals corner, so the first move's erase is an empty rectangle and draws nothing.
      box_->anchor = box_->corner = TPoint{x, y};
      box_->state = 2;
    }
  }
  // A zoom window starts only on a left press inside the control, edges included.
  if (mouseAction_ == maZoomWind && !zoomWindow_ && button == mbLeft && x >= 0 && x <= Width() &&
      y >= 0 && y <= Height()) {
    zoomWindow_ = true;
    zoomAnchor_ = zoomCorner_ = TPoint{x, y};
  }
  if (mouseAction_ == maRubberBand && button == mbLeft) {
    // Ctrl with a band running continues it from the click; a plain click ends the band and erases
    // its last line; with no band, a click begins one.
    if ((shift & ssCtrl) && rubberBand_) {
      if (OnContinueRubberBand)
        OnContinueRubberBand(this, lastMClick_);
      bandStart_ = TPoint{x, y};
    } else if (rubberBand_) {
      XorLine(bandStart_, bandEnd_);
      rubberBand_ = false;
      if (OnEndRubberBand)
        OnEndRubberBand(this, lastMClick_);
    } else {
      rubberBand_ = true;
      bandStart_ = bandEnd_ = TPoint{x, y};
      if (OnBeginRubberBand)
        OnBeginRubberBand(this, lastMClick_);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TGeoMap::MouseMove(TShiftState shift, int x, int y)
{
  const int w = Width(), h = Height();
  const bool inside = x >= 0 && x <= w && y >= 0 && y <= h;
  if (box_ && box_->state == 2) {
    // Kept at least 1 pixel in from the edge; max(w, 1) keeps the clamp range valid when the width
    // or height is 0.
    const TPoint p{std::clamp(x, 1, std::max(w, 1)), std::clamp(y, 1, std::max(h, 1))};
    // The old rectangle is erased before the new one is drawn, so only one shows at a time.
    XorRect(box_->anchor, box_->corner);
    XorRect(box_->anchor, p);
    box_->corner = p;
  }
  const bool left = (shift & ssLeft) != 0;
  switch (mouseAction_) {
  case maPan:
  case maPanHoriz:
  case maPanVert:
    // The first move with the button held records the start point and the view. Later moves offset
    // from that start by displacement / magnification; for example, a drag of 50 px left at
    // magnification 2 gives topLeft_.X = start + 25.
    if (left && !dragging_) {
      dragStart_ = TPoint{x, y};
      dragStartTopLeft_ = topLeft_;
    } else if (left && inside) {
      if (mouseAction_ != maPanVert)
        topLeft_.X = RoundInt((dragStart_.X - x) / magnification_) + dragStartTopLeft_.X;
      if (mouseAction_ != maPanHoriz)
        topLeft_.Y = RoundInt((dragStart_.Y - y) / magnification_) + dragStartTopLeft_.Y;
      if (confinePan_)
        PanMapToFillWindow();
      RequestPaint();
      DoZoomPanEvent();
    }
    // MouseDown clears this, so each press begins a new drag.
    dragging_ = left;
    break;
  case maZoomWind:
    if (zoomWindow_) {
      const TPoint p{std::clamp(x, 0, w), std::clamp(y, 0, h)};
      XorRect(zoomAnchor_, zoomCorner_);
      XorRect(zoomAnchor_, p);
      zoomCorner_ = p;
    }
    break;
  case maZoomDrag:
    if (left && !dragging_) {
      dragStart_ = TPoint{x, y};
    } else if (left && inside && w > 0 && h > 0) {
      // The factor of the whole displacement applies to the current
      // magnification, so a drag held still keeps compounding.
      const double f = 1 - 0.05 * (dragStart_.X - x) / w + static_cast<double>(dragStart_.Y - y) / h;
      const double m = magnification_;
      const double m2 = std::clamp(m * f, 0.1, 10.0);
      // Keeps the map point under the control's centre fixed. For example, w = 100, m = 1 and m2 =
      // 2 shift topLeft_.X by 50 - 25 = 25.
      topLeft_.X += RoundInt(w / m / 2) - RoundInt(w / m2 / 2);
      topLeft_.Y += RoundInt(h / m / 2) - RoundInt(h / m2 / 2);
      magnification_ = m2;
      RequestPaint();
      DoZoomPanEvent();
    }
    dragging_ = left;
    break;
  case maRubberBand:
    if (rubberBand_) {
      XorLine(bandStart_, bandEnd_);
      XorLine(bandStart_, TPoint{x, y});
      bandEnd_ = TPoint{x, y};
    }
    break;
  default:
    break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TGeoMap::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomControl::MouseUp(button, shift, x, y);
  if (box_ && box_->state == 2) {
    // Erased before the state leaves dragging, since no later move will erase it.
    XorRect(box_->anchor, box_->corner);
    if (button == mbRight) {
      box_->state = 0;
    } else {
      box_->end = TPoint{x, y};
      box_->state = 3;
    }
  }
  if (mouseAction_ == maZoomWind && zoomWindow_) {
    if (button == mbRight) {
      XorRect(zoomAnchor_, zoomCorner_);
      zoomWindow_ = false;
    } else if (button == mbLeft) {
      XorRect(zoomAnchor_, zoomCorner_);
      zoomWindow_ = false;
      // A window with zero width or zero height does not zoom.
      if (x != zoomAnchor_.X && y != zoomAnchor_.Y) {
        const TPoint p1 = ControlToMapImage(TPoint{std::min(x, zoomAnchor_.X), std::min(y, zoomAnchor_.Y)});
        const TPoint p2 = ControlToMapImage(TPoint{std::max(x, zoomAnchor_.X), std::max(y, zoomAnchor_.Y)});
        const double c = std::abs(p2.X - p1.X), d = std::abs(p2.Y - p1.Y);
        if (c != 0 && d != 0) {
          // The smaller ratio keeps the whole window in view.
          const double m = std::clamp(std::min(Width() / c, Height() / d), 0.1, 10.0);
          magnification_ = m;
          // Centres the window in the view. Continuing the example with p1 = (0,0) and p2 =
          // (200,100), topLeft_ becomes (0, (100 - 150) / 2) = (0, -25).
          topLeft_ = TPoint{p1.X + RoundInt((p2.X - p1.X - Width() / m) / 2),
                            p1.Y + RoundInt((p2.Y - p1.Y - Height() / m) / 2)};
          RequestPaint();
          DoZoomPanEvent();
        }
      }
    }
  }
  // Runs on every button release in these modes, even without movement.
  if (mouseAction_ == maPan || mouseAction_ == maPanHoriz || mouseAction_ == maPanVert ||
      mouseAction_ == maZoomDrag)
    ZoomStateOnStack();
}

void TGeoMap::KeyDown(std::uint16_t& key, TShiftState shift)
{
  if (key == VK_ESCAPE && box_ && (box_->state == 1 || box_->state == 2)) {
    if (box_->state == 2)
      XorRect(box_->anchor, box_->corner);
    box_->state = 0;
    // Setting key to 0 consumes Escape, so the base class does not see it.
    key = 0;
    return;
  }
  TCustomControl::KeyDown(key, shift);
}

// ---- Box selection ---------------------------------------------------------------------------

bool TGeoMap::MouseBox(int& left, int& top, int& right, int& bottom)
{
  // Returns false without touching the outputs.
  if (box_ && box_->state != 0)
    return false;  // one box at a time
  const std::shared_ptr<BoxState> box = std::make_shared<BoxState>();
  // Shared, so the lambda's copy keeps the state alive even after the destructor runs.
  box_ = box;
  const TMouseActMode savedAction = mouseAction_;
  const TCursor savedCursor = Cursor();
  // maNone keeps the pan, zoom and rubber band handlers idle during the selection; the mode and
  // cursor are restored afterwards.
  mouseAction_ = maNone;
  SetCursor(crCross);
  if (CanFocus())
    SetFocus();
  box->state = 1;
  // The program's events run until the box is done, aborted, the control is
  // destroyed or the program ends; waiting blocks in the event loop, never spins.
  Application().ModalLoop([box] { return box->state == 0 || box->state == 3 || box->destroyed; });
  if (box->destroyed)
    return false;
  if (box->state == 2)
    XorRect(box->anchor, box->corner);
  const bool done = box->state == 3;
  // Only a finished box writes the outputs, normalized so that left <= right and top <= bottom.
  if (done) {
    left = std::min(box->anchor.X, box->end.X);
    right = std::max(box->anchor.X, box->end.X);
    top = std::min(box->anchor.Y, box->end.Y);
    bottom = std::max(box->anchor.Y, box->end.Y);
  }
  box->state = 0;
  // Reset so that a later MouseBox can start.
  box_.reset();
  mouseAction_ = savedAction;
  SetCursor(savedCursor);
  return done;
}

void TGeoMap::MouseBoxAbort()
{
  if (!box_)
    return;
  if (box_->state == 2)
    XorRect(box_->anchor, box_->corner);
  // State 0 ends MouseBox's modal loop, which then returns false.
  box_->state = 0;
}

}  // namespace vrk
