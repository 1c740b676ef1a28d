/*
 * Loads cursor and glyph resources and implements the base control classes: TControl keeps
 * geometry, visibility, enablement, colour and font inheritance, a lazily painted off-screen
 * bitmap and mouse handling, while TWinControl owns children, lays them out by alignment, tracks
 * focus and routes keys and Tab navigation. Each change is reported to an optional host link
 * through NotifyHost, so the code works the same with or without one. Painting is lazy: Invalidate
 * and InvalidateRect only mark the picture stale, and PaintIfStale later redraws the stale part
 * into the bitmap under a clip. Focus state is kept only in the root control's focused_ and
 * lastFocused_, so every focus query first walks up to Root.
 */
#include "platform/controls.h"

#include "platform/controls_p.h"
#include "platform/forms.h"
#include "platform/graphics_p.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <utility>

namespace vrk {

// ---- Resources -------------------------------------------------------------------

// Decoded on first use: image decoders cost a program that shows a chart
// milliseconds at start, for cursors most sessions never see.
struct TCursorImage {
  // The upper-cased resource name, used both as the cache key and to build the resource path.
  std::string name;
  // Set by DecodeCursor before decoding, so an image that fails to load is not retried; mutable so
  // cursors reached through const handles can still decode on first use.
  mutable bool decoded = false;
  mutable QImage image;
  // Hot spot defaults to the image centre, unless the name appears in kHotSpots.
  mutable int hotX = 0;
  mutable int hotY = 0;
};

namespace {

// Only ASCII a to z change case, so "arrow" becomes "ARROW" while bytes of UTF-8 text stay as they
// are.
std::string UpperAscii(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct THotSpot {
  const char* name;
  int x;
  int y;
};

// Every cursor of the resources and where it points.
constexpr THotSpot kHotSpots[] = {
    {"ARROW", 1, 1},     {"CROSS", 15, 15},    {"HANDPOINT", 7, 1}, {"HOURGLASS", 15, 15},
    {"CURHAND", 15, 15}, {"CURZOOMW", 12, 12}, {"CURZOOMD", 12, 12}, {"CURZOOMP", 12, 12},
    {"CURZOOM", 12, 12},
};

// Loaded once, kept for the process: handles stay valid wherever they are stored.
std::map<std::string, std::unique_ptr<TCursorImage>>& CursorCache()
{
  static std::map<std::string, std::unique_ptr<TCursorImage>> cache;
  return cache;
}

QString CursorPath(const std::string& name) { return QString::fromStdString(":/vrk/cursors/" + name); }

// A cache hit returns the same pointer every time. A name outside kHotSpots that has no resource
// gives nullptr and is not cached, so each later call checks for the file again.
HCURSOR LoadCursorImage(const std::string& name)
{
  auto& cache = CursorCache();
  auto it = cache.find(name);
  if (it != cache.end())
    return it->second.get();
  // The suite's own cursors are known by name: asking the resource system
  // would cost the first chart of a program its lookup tables.
  const bool own = std::any_of(std::begin(kHotSpots), std::end(kHotSpots),
                               [&](const THotSpot& h) { return name == h.name; });
  // Names in kHotSpots are cached without checking the file; if the image is missing, decoding
  // then leaves a null image.
  if (!own && !QFile::exists(CursorPath(name)))
    return nullptr;
  auto cursor = std::make_unique<TCursorImage>();
  cursor->name = name;
  return cache.emplace(name, std::move(cursor)).first->second.get();
}

// Decodes once per cursor. A 32x32 image gets the hot spot (16,16), but "HANDPOINT" takes (7,1)
// from the table.
void DecodeCursor(const TCursorImage& cursor)
{
  if (cursor.decoded)
    return;
  cursor.decoded = true;
  const QImage image(CursorPath(cursor.name));
  cursor.image = image.convertToFormat(QImage::Format_ARGB32);
  cursor.hotX = image.width() / 2;
  cursor.hotY = image.height() / 2;
  for (const THotSpot& h : kHotSpots)
    if (cursor.name == h.name) {
      cursor.hotX = h.x;
      cursor.hotY = h.y;
    }
}

// The suite's own drawings of the cursors every program meets.
const char* OwnCursorName(TCursor cursor)
{
  // Several cursor values share the hourglass drawing; values not listed return nullptr, and
  // ToQCursor then falls back to QtShape.
  switch (cursor) {
  case crDefault:
  case crArrow:
    return "ARROW";
  case crCross:
    return "CROSS";
  case crHandPoint:
    return "HANDPOINT";
  case crHourGlass:
  case crSQLWait:
  case crAppStart:
    return "HOURGLASS";
  default:
    return nullptr;
  }
}

// Unlisted values, including those whose drawn cursor could not be loaded, fall back to the arrow
// shape.
Qt::CursorShape QtShape(TCursor cursor)
{
  switch (cursor) {
  case crNone:
    return Qt::BlankCursor;
  case crIBeam:
    return Qt::IBeamCursor;
  case crSizeNESW:
    return Qt::SizeBDiagCursor;
  case crSizeNS:
    return Qt::SizeVerCursor;
  case crSizeNWSE:
    return Qt::SizeFDiagCursor;
  case crSizeWE:
    return Qt::SizeHorCursor;
  case crUpArrow:
    return Qt::UpArrowCursor;
  case crDrag:
    return Qt::DragMoveCursor;
  case crMultiDrag:
    return Qt::DragCopyCursor;
  case crNoDrop:
  case crNo:
    return Qt::ForbiddenCursor;
  case crHSplit:
    return Qt::SplitHCursor;
  case crVSplit:
    return Qt::SplitVCursor;
  case crHelp:
    return Qt::WhatsThisCursor;
  case crSizeAll:
    return Qt::SizeAllCursor;
  default:
    return Qt::ArrowCursor;
  }
}

}  // namespace

HCURSOR LoadCursorResource(const std::string& name)
{
  // Matching ignores ASCII case, so "arrow" and "Arrow" share one cache entry and one handle.
  return LoadCursorImage(UpperAscii(name));
}

QCursor ToQCursor(HCURSOR cursor)
{
  // A null handle, e.g. an unknown name, shows the plain arrow.
  if (!cursor)
    return QCursor(Qt::ArrowCursor);
  DecodeCursor(*cursor);
  // A new pixmap is built from the decoded image on every call.
  return QCursor(QPixmap::fromImage(cursor->image), cursor->hotX, cursor->hotY);
}

QCursor ToQCursor(TCursor cursor)
{
  // Positive values are looked up through Screen().Cursors; if that yields null, the arrow shape
  // is used.
  if (cursor > 0)
    return ToQCursor(Screen().Cursors(cursor));
  if (const char* own = OwnCursorName(cursor))
    if (HCURSOR image = LoadCursorImage(own))
      return ToQCursor(image);
  return QCursor(QtShape(cursor));
}

void LoadBitmapResource(TBitmap& bitmap, const std::string& name)
{
  // The path is upper-cased, but the error message quotes the name as given; RGB32 drops any alpha
  // channel.
  QImage image(QString::fromStdString(":/vrk/glyphs/" + UpperAscii(name)));
  if (image.isNull())
    throw EResNotFound("Resource " + name + " not found");
  SetBitmapImage(bitmap, image.convertToFormat(QImage::Format_RGB32));
}

// ---- TControl --------------------------------------------------------------------

namespace {

TPopupMenuHandler& PopupMenuHandler()
{
  // Empty until SetPopupMenuHandler is called; while empty, HandleContextPopup shows no menu.
  static TPopupMenuHandler handler;
  return handler;
}

// Counts the control itself as within, so IsWithin(x, x) is true; a null control is within
// nothing.
bool IsWithin(const TControl* control, const TControl* ancestor)
{
  for (const TControl* c = control; c; c = c->Parent())
    if (c == ancestor)
      return true;
  return false;
}

}  // namespace

bool& PopupByKeys()
{
  // Set to true only for the duration of HandleContextMenuKey's popup, through TFlagScope.
  static bool byKeys = false;
  return byKeys;
}

void SetPopupMenuHandler(TPopupMenuHandler handler)
{
  PopupMenuHandler() = std::move(handler);
}

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>())
{
  // Every font change, Assign included, goes through FontChangedInternally, which repaints,
  // updates the canvas and passes the font on to children.
  font_->OnChange = [this](TObject*) { FontChangedInternally(); };
}

TControl::~TControl()
{
  // The host link goes first, then the link to the parent; OnChange is cleared because its lambda
  // captures this.
  DetachHost();
  if (parent_)
    parent_->RemoveControl(this);
  font_->OnChange = nullptr;
}

void TControl::DetachHost()
{
  if (!host_)
    return;
  // host_ is cleared before ControlDestroyed, so calls made back into the control during it find
  // no host.
  TControlHostLink* host = std::exchange(host_, nullptr);
  host->ControlDestroyed();
}

void TControl::NotifyHost(void (TControlHostLink::*what)())
{
  if (host_)
    (host_->*what)();
}

void TControl::SetParent(TWinControl* parent)
{
  // Refuses a parent that is this control or lies below it: if A contains B, A->SetParent(B)
  // throws. The old parent lets go before the new one inserts; a null parent only detaches.
  if (parent == parent_)
    return;
  if (IsWithin(parent, this))
    throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_)
    parent_->RemoveControl(this);
  if (parent)
    parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
  // Negative sizes clamp to 0, and an unchanged rectangle returns without notifying anyone.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_)
    return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // The bitmap is resized before the host and SizeChanged hear of it, so both see the new size.
  if (resized && bitmap_)
    bitmap_->SetSize(width_, height_);
  NotifyHost(&TControlHostLink::BoundsChanged);
  if (resized) {
    SizeChanged();
    // While loading, the OnResize event is held back, but SizeChanged still realigns children.
    if (!IsLoading())
      Resize();
    Invalidate();
  }
  // The parent's own AlignChildren calls SetBounds on each child; skipping it here avoids starting
  // a second realignment from inside the first.
  if (parent_ && align_ != alNone && !parent_->aligning_)
    parent_->Realign();
}

TPoint TControl::ClientOrigin() const
{
  // A hosted control takes its origin from the host link and ignores its parents. Otherwise
  // origins add up the chain: a child at (5,5) in a root at (10,20) gives (15,25).
  if (host_)
    return host_->GlobalOrigin();
  if (!parent_)
    return Point(left_, top_);
  const TPoint p = parent_->ClientOrigin();
  return Point(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& p) const
{
  const TPoint o = ClientOrigin();
  return Point(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(const TPoint& p) const
{
  const TPoint o = ClientOrigin();
  return Point(p.X - o.X, p.Y - o.Y);
}

void TControl::SetVisible(bool visible)
{
  if (visible == visible_)
    return;
  visible_ = visible;
  // Hiding drops focus held inside this control so that it cannot keep the keyboard.
  if (!visible && parent_)
    parent_->ForgetFocusWithin(this);
  // What was painted while hidden may have drawn nothing: a shown control paints afresh.
  if (visible) {
    stale_ = true;
    partlyStale_ = false;
  }
  NotifyHost(&TControlHostLink::VisibleChanged);
  CMVisibleChanged();
  // Alignment skips invisible controls, so aligned siblings must be laid out again.
  if (parent_ && align_ != alNone)
    parent_->Realign();
}

bool TControl::IsShowing() const
{
  // Checks only the visible flags along the parent chain; the host link is not consulted.
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_)
      return false;
  return true;
}

void TControl::SetEnabled(bool enabled)
{
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  // Forgets a left press, so a release after re-enabling cannot count as a click.
  if (!enabled)
    leftPressed_ = false;
  NotifyHost(&TControlHostLink::EnabledChanged);
  CMEnabledChanged();
  Invalidate();
  // Children draw themselves greyed by the whole chain of parents, so they
  // change their look with this one.
  InvalidateDescendants();
}

void TControl::InvalidateDescendants()
{
  // Depth first: each child is invalidated before its own children.
  ForEachChild([](TControl* child) {
    child->Invalidate();
    child->InvalidateDescendants();
  });
}

bool TControl::IsEnabledInTree() const
{
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_)
      return false;
  return true;
}

void TControl::SetAlign(TAlign align)
{
  if (align == align_)
    return;
  align_ = align;
  // The parent realigns even when the control moves between two alignments.
  if (parent_)
    parent_->Realign();
}

void TControl::SetColor(TColor color)
{
  // Any call, even with the current colour, stops following the parent's colour.
  parentColor_ = false;
  if (color == color_)
    return;
  color_ = color;
  ColorChangedInternally();
}

void TControl::SetParentColor(bool parentColor)
{
  // Turning inheritance on pulls the parent's colour at once; turning it off keeps the current
  // colour.
  parentColor_ = parentColor;
  if (parentColor)
    ParentColorChanged();
}

void TControl::ParentColorChanged()
{
  // Only copies when following and different; ColorChangedInternally then carries the change to
  // grandchildren that follow this control.
  if (!parentColor_ || !parent_ || parent_->color_ == color_)
    return;
  color_ = parent_->color_;
  ColorChangedInternally();
}

void TControl::ColorChangedInternally()
{
  Invalidate();
  CMColorChanged();
  // Every child is invalidated, including those that keep their own colour.
  ForEachChild([](TControl* child) {
    // Self-drawn children clear with the parent's colour.
    child->Invalidate();
    child->ParentColorChanged();
  });
}

void TControl::SetFont(const TFont* font)
{
  // A null font is ignored. Assign fires OnChange, which also stops the font following the parent.
  if (font)
    font_->Assign(font);
}

void TControl::SetParentFont(bool parentFont)
{
  parentFont_ = parentFont;
  if (parentFont)
    ParentFontChanged();
}

void TControl::ParentFontChanged()
{
  if (!parentFont_ || !parent_)
    return;
  // Keeps FontChangedInternally from clearing parentFont_ while the parent's font is copied in.
  TFlagScope inheriting(inheritingFont_);
  font_->Assign(parent_->font_.get());
}

void TControl::FontChangedInternally()
{
  // A font set by the program no longer follows the parent.
  if (!inheritingFont_)
    parentFont_ = false;
  // The canvas measures and writes in the control's font until told otherwise.
  if (bitmap_)
    bitmap_->Canvas()->SetFont(font_.get());
  Invalidate();
  CMFontChanged();
  // Only children that follow their parent's font take the new one.
  ForEachChild([](TControl* child) { child->ParentFontChanged(); });
}

void TControl::SetHint(const std::string& hint)
{
  hint_ = hint;
  NotifyHost(&TControlHostLink::HintChanged);
}

void TControl::SetShowHint(bool showHint)
{
  showHint_ = showHint;
  // Setting the flag directly stops following the parent's setting.
  parentShowHint_ = false;
  NotifyHost(&TControlHostLink::HintChanged);
}

void TControl::SetParentShowHint(bool parentShowHint)
{
  parentShowHint_ = parentShowHint;
  NotifyHost(&TControlHostLink::HintChanged);
}

bool TControl::HintShown() const
{
  // Climbs until a control with its own setting, or the root, answers.
  if (parentShowHint_ && parent_)
    return parent_->HintShown();
  return showHint_;
}

void TControl::SetCursor(TCursor cursor)
{
  if (cursor == cursor_)
    return;
  cursor_ = cursor;
  NotifyHost(&TControlHostLink::CursorChanged);
}

void TControl::Invalidate()
{
  // The picture being painted is the fresh one; asking again from inside
  // Paint would paint for ever.
  if (painting_)
    return;
  // The whole picture goes stale, dropping any partial damage rectangle.
  stale_ = true;
  partlyStale_ = false;
  NotifyHost(&TControlHostLink::PictureChanged);
}

void TControl::InvalidateRect(const TRect& rect)
{
  TRect r;
  // Damage is clipped to the control; a rectangle outside it is ignored.
  if (painting_ || !IntersectRect(r, rect, Rect(0, 0, width_, height_)))
    return;
  if (stale_ && !partlyStale_)
    return;  // all of it is stale already
  // Damage grows to the bounding box: (0,0,10,10) plus (20,5,30,15) becomes (0,0,30,15), and the
  // host is told of the merged rectangle.
  if (partlyStale_)
    r = Rect(std::min(r.Left, damage_.Left), std::min(r.Top, damage_.Top), std::max(r.Right, damage_.Right),
             std::max(r.Bottom, damage_.Bottom));
  damage_ = r;
  stale_ = true;
  partlyStale_ = true;
  if (host_)
    host_->PictureChangedIn(r);
}

void TControl::Update()
{
  // Paints only when something is stale, and the host hears of the picture only then.
  if (!stale_ || painting_)
    return;
  PaintIfStale();
  NotifyHost(&TControlHostLink::PictureChanged);
}

void TControl::Repaint()
{
  if (painting_)
    return;
  stale_ = true;
  partlyStale_ = false;
  Update();
}

TBitmap* TControl::ControlBitmap()
{
  if (bitmap_)
    return bitmap_.get();
  // Created at the current size; SetBounds keeps it in step afterwards.
  bitmap_ = std::make_unique<TBitmap>(width_, height_);
  bitmap_->Canvas()->SetFont(font_.get());
  // Drawing outside a paint, also through a kept canvas pointer, wants showing.
  bitmap_->Canvas()->OnChange = [this](TObject*) {
    if (!painting_)
      NotifyHost(&TControlHostLink::PictureChanged);
  };
  return bitmap_.get();
}

TCanvas* TControl::ControlCanvas()
{
  // When figureCanvas_ is set it is returned as is, and the host is not notified.
  if (figureCanvas_ != nullptr)
    return figureCanvas_;
  TCanvas* canvas = ControlBitmap()->Canvas();
  // Drawing outside a paint lands in the picture; the host shows it soon.
  if (!painting_)
    NotifyHost(&TControlHostLink::PictureChanged);
  return canvas;
}

void TControl::PaintIfStale()
{
  if (!stale_ || painting_)
    return;
  TFlagScope painting(painting_);
  // The stale flags are cleared before Paint runs, and painting_ makes Invalidate calls from
  // inside Paint return at once.
  stale_ = false;
  painted_ = partlyStale_ ? damage_ : Rect(0, 0, width_, height_);
  partlyStale_ = false;
  TBitmap* bitmap = ControlBitmap();
  // A zero-sized bitmap paints nothing, but the picture still counts as fresh.
  if (bitmap->Empty())
    return;
  TCanvas* canvas = bitmap->Canvas();
  canvas->ResetClip();
  // Only partial damage is clipped. Unless the control is csOpaque, the painted area is first
  // cleared with BackgroundColor.
  if (painted_ != Rect(0, 0, width_, height_))
    canvas->SetClipRect(painted_);
  canvas->Brush()->SetColor(BackgroundColor());
  canvas->Brush()->SetStyle(bsSolid);
  if (!(controlStyle_ & csOpaque))
    canvas->FillRect(painted_);
  Paint();
  canvas->ResetClip();
}

void TControl::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (!IsEnabledInTree())
    return;
  if (button == mbLeft)
    leftPressed_ = true;
  MouseDown(button, shift, x, y);
}

void TControl::HandleMouseMove(TShiftState shift, int x, int y)
{
  if (!IsEnabledInTree())
    return;
  MouseMove(shift, x, y);
}

void TControl::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  // A click needs csClickEvents and a left press and release on this control, with the release
  // inside the client area: pressing, dragging out to x = -3 and releasing gives no click.
  const bool click = button == mbLeft && leftPressed_ && (controlStyle_ & csClickEvents) &&
                     PtInRect(ClientRect(), Point(x, y));
  // Cleared before the enabled check, so a press is never carried over to a later release.
  if (button == mbLeft)
    leftPressed_ = false;
  if (!IsEnabledInTree())
    return;
  // Click runs before OnMouseUp; a right release then opens the context menu at the release point.
  if (click)
    Click();
  MouseUp(button, shift, x, y);
  if (button == mbRight)
    HandleContextPopup(Point(x, y), Point(x, y));
}

void TControl::HandleContextMenuKey()
{
  if (!IsEnabledInTree())
    return;
  const TFlagScope byKeys(PopupByKeys());
  // (-1,-1) marks a popup from the keyboard; the menu opens at the centre of the control.
  HandleContextPopup(Point(-1, -1), Point(width_ / 2, height_ / 2));
}

namespace {

// The caption of the first label in the tree below root that names control.
std::string LabelNaming(const TControl* root, const TControl* control)
{
  // Searches depth first from root and returns the first label whose LabelledControl is control; a
  // control without children has no labels below it.
  const auto* win = dynamic_cast<const TWinControl*>(root);
  if (!win)
    return {};
  for (int i = 0; i < win->ControlCount(); ++i) {
    const TControl* c = win->Controls(i);
    if (c->LabelledControl() == control)
      return c->AccessibleName();
    if (std::string name = LabelNaming(c, control); !name.empty())
      return name;
  }
  return {};
}

// A label's "&x" shows as x.
std::string WithoutAccelMarks(const std::string& text)
{
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "&Name" gives "Name", "&&" gives "&", and a lone "&" at the end is kept.
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

std::string TControl::AccessibleName() const
{
  // Order: the explicit name, then the caption with accelerator marks stripped for labels, then a
  // label anywhere in the same tree. Labels and parentless controls get nothing from that last
  // search.
  if (!accessibleName_.empty())
    return accessibleName_;
  if (std::string caption = CaptionForAccessibility(); !caption.empty())
    return LabelledControl() ? WithoutAccelMarks(caption) : caption;
  if (!parent_ || LabelledControl())
    return {};
  const TControl* root = parent_;
  while (root->parent_)
    root = root->parent_;
  return LabelNaming(root, this);
}

void TControl::SetAccessibleName(const std::string& name)
{
  if (name == accessibleName_)
    return;
  accessibleName_ = name;
  AccessibilityChanged(aeNameChanged);
}

void TControl::AccessibilityChanged(TAccessibleEvent what)
{
  if (host_)
    host_->AccessibilityChanged(what);
}

TPoint TControl::TextExtent(const std::string& text) const
{
  // The width is the horizontal advance and the height the line height of the control's font; the
  // text is read as UTF-8.
  const QFontMetrics metrics(ToQFont(*font_));
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return Point(metrics.horizontalAdvance(s), metrics.height());
}

void TControl::HandleContextPopup(TPoint mousePos, TPoint menuAt)
{
  bool handled = false;
  DoContextPopup(mousePos, handled);
  // OnContextPopup can claim the popup; without a handler, no menu is shown.
  if (handled || !PopupMenuHandler())
    return;
  // The nearest popup menu up the chain is shown, placed by this control's coordinates, not those
  // of its owner.
  for (const TControl* c = this; c; c = c->parent_)
    if (c->popupMenu_) {
      const TPoint at = ClientToScreen(menuAt);
      PopupMenuHandler()(c->popupMenu_, at.X, at.Y);
      return;
    }
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled)
{
  if (OnContextPopup)
    OnContextPopup(this, mousePos, handled);
}

void TControl::HandleDblClick(TMouseButton button, TShiftState shift, int x, int y)
{
  if (!IsEnabledInTree())
    return;
  // Without csDoubleClicks, a double click counts as a second press.
  if (!(controlStyle_ & csDoubleClicks)) {
    HandleMouseDown(button, shift, x, y);
    return;
  }
  // The release after a double click is no click of its own.
  leftPressed_ = false;
  if (button == mbLeft)
    DblClick();
  // With csDoubleClicks, a left double click fires DblClick, then MouseDown with ssDouble added.
  MouseDown(button, shift | ssDouble, x, y);
}

bool TControl::HandleMouseWheel(TShiftState shift, int wheelDelta, int x, int y)
{
  if (!IsEnabledInTree())
    return false;
  if (DoMouseWheel(shift, wheelDelta, ClientToScreen(Point(x, y))))
    return true;
  if (!parent_)
    return false;
  // Unhandled wheel turns bubble up, moved into the parent's client coordinates: (2,3) in a child
  // at (5,5) becomes (7,8).
  return parent_->HandleMouseWheel(shift, wheelDelta, x + left_, y + top_);
}

void TControl::HandleMouseEnter()
{
  if (IsEnabledInTree())
    MouseEnter();
}

void TControl::HandleMouseLeave()
{
  if (IsEnabledInTree())
    MouseLeave();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
  if (OnMouseMove)
    OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  if (OnMouseUp)
    OnMouseUp(this, button, shift, x, y);
}

void TControl::Click()
{
  if (OnClick)
    OnClick(this);
}

void TControl::DblClick()
{
  if (OnDblClick)
    OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  // Without a handler, handled stays false, so the wheel turn passes to the parent.
  bool handled = false;
  if (OnMouseWheel)
    OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::MouseEnter()
{
  if (OnMouseEnter)
    OnMouseEnter(this);
}

void TControl::MouseLeave()
{
  if (OnMouseLeave)
    OnMouseLeave(this);
}

void TControl::Resize()
{
  if (OnResize)
    OnResize(this);
}

// ---- TWinControl -----------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
  // No focus change may call back into this control while it goes, and the
  // widget goes first so that no Qt event reaches a half-destroyed tree.
  ForgetFocusWithin(this);
  DetachHost();
  // Each deleted child's destructor calls RemoveControl, which drops it from controls_, so the
  // loop ends once all are gone.
  while (!controls_.empty())
    delete controls_.back();
  focused_ = nullptr;
}

TControl* TWinControl::Controls(int index) const
{
  // An index outside 0 to ControlCount() - 1 throws EListError.
  if (index < 0 || index >= ControlCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return controls_[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const
{
  // Only strict descendants count; the control itself does not.
  return control && control != this && IsWithin(control, this);
}

void TWinControl::ForEachChild(const std::function<void(TControl*)>& action)
{
  // A copy, as an action may move children.
  const std::vector<TControl*> children = controls_;
  for (TControl* child : children)
    action(child);
}

void TWinControl::InsertControl(TControl* control)
{
  // Does not detach the control from an old parent; SetParent does that first. Windowed children
  // join the end of the tab order.
  control->parent_ = this;
  controls_.push_back(control);
  if (auto* win = dynamic_cast<TWinControl*>(control))
    tabList_.push_back(win);
  control->ParentFontChanged();
  control->ParentColorChanged();
  if (HostLink())
    HostLink()->ChildAdded(control);
  if (control->align_ != alNone)
    Realign();
  control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control)
{
  // Focus inside the control is forgotten and its host link detached before it leaves, so neither
  // outlives the link.
  ForgetFocusWithin(control);
  control->DetachHost();
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
  control->parent_ = nullptr;
  if (control->align_ != alNone)
    Realign();
}

void TWinControl::SizeChanged()
{
  // A resize lays the children out again within the new client area.
  AlignChildren();
}

void TWinControl::Realign()
{
  AlignChildren();
}

void TWinControl::AlignChildren()
{
  // Realignment triggered by the SetBounds calls below returns here without doing anything.
  if (aligning_)
    return;
  TFlagScope aligning(aligning_);
  TRect area = ClientRect();
  AdjustClientRect(area);

  // Sides are placed in the order top, bottom, left, right, then client, each taking a strip from
  // the remaining area. In a 100x80 area with a top child of height 10 and a left child of width
  // 20, the top child gets (0,0,100,10), the left child gets (0,10,20,70) and a client child gets
  // (20,10,80,70).
  auto placeAll = [&](TAlign align, auto before) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->align_ == align && c->visible_)
        list.push_back(c);
    std::stable_sort(list.begin(), list.end(), before);
    for (TControl* c : list) {
      // Leftover width and height clamp at 0 once the strips use up the area.
      const int w = std::max(area.Right - area.Left, 0);
      const int h = std::max(area.Bottom - area.Top, 0);
      switch (align) {
      case alTop:
        c->SetBounds(area.Left, area.Top, w, c->height_);
        area.Top += c->height_;
        break;
      case alBottom:
        c->SetBounds(area.Left, area.Bottom - c->height_, w, c->height_);
        area.Bottom -= c->height_;
        break;
      case alLeft:
        c->SetBounds(area.Left, area.Top, c->width_, h);
        area.Left += c->width_;
        break;
      case alRight:
        c->SetBounds(area.Right - c->width_, area.Top, c->width_, h);
        area.Right -= c->width_;
        break;
      default:
        c->SetBounds(area.Left, area.Top, w, h);
        break;
      }
    }
  };
  // Within one side, controls keep the order of their current positions.
  placeAll(alTop, [](const TControl* a, const TControl* b) { return a->top_ < b->top_; });
  placeAll(alBottom, [](const TControl* a, const TControl* b) {
    return a->top_ + a->height_ > b->top_ + b->height_;
  });
  placeAll(alLeft, [](const TControl* a, const TControl* b) { return a->left_ < b->left_; });
  placeAll(alRight, [](const TControl* a, const TControl* b) {
    return a->left_ + a->width_ > b->left_ + b->width_;
  });
  // The comparator never orders, so client controls keep their list order and each fills the same
  // remaining area.
  placeAll(alClient, [](const TControl*, const TControl*) { return false; });
}

TWinControl* TWinControl::Root()
{
  TWinControl* root = this;
  while (root->Parent())
    root = root->Parent();
  return root;
}

const TWinControl* TWinControl::Root() const
{
  const TWinControl* root = this;
  while (root->Parent())
    root = root->Parent();
  return root;
}

bool TWinControl::Focused() const
{
  // Compares against the focus held at the root of the tree.
  return Root()->focused_ == this;
}

TWinControl* TWinControl::FocusedControl() const
{
  return Root()->focused_;
}

bool TWinControl::CanFocus() const
{
  // Only visibility and enablement along the chain are checked.
  return IsShowing() && IsEnabledInTree();
}

void TWinControl::SetFocus()
{
  if (!CanFocus())
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // fromHost is false, so the host link is also asked to take focus.
  MoveFocus(this, false);
}

void TWinControl::HandleFocusIn()
{
  // A focus-in on a control that cannot take focus is ignored.
  if (CanFocus())
    MoveFocus(this, true);
}

void TWinControl::HandleFocusOut()
{
  TWinControl* root = Root();
  TWinControl* old = root->focused_;
  if (!old)
    return;
  root->focused_ = nullptr;
  // Unlike MoveFocus, the focus is remembered here so that LastFocusedControl can offer it back.
  root->lastFocused_ = old;
  old->DoExit();
  // Controls that draw their focus draw it from Focused().
  old->Invalidate();
}

bool TWinControl::SelectFirst(bool goForward)
{
  TWinControl* next = NextInTabOrder(nullptr, goForward, true, true);
  if (!next)
    return false;
  next->SetFocus();
  return true;
}

TWinControl* TWinControl::LastFocusedControl() const
{
  TWinControl* last = Root()->lastFocused_;
  // A remembered control that can no longer take focus gives nullptr.
  return last && last->CanFocus() ? last : nullptr;
}

void TWinControl::MoveFocus(TWinControl* to, bool fromHost)
{
  TWinControl* root = Root();
  TWinControl* old = root->focused_;
  if (old != to) {
    // focused_ changes before DoExit, so the old control already reads Focused() as false. A new
    // focus clears the remembered one.
    root->focused_ = to;
    root->lastFocused_ = nullptr;
    if (old) {
      old->DoExit();
      old->Invalidate();
    }
    to->DoEnter();
    to->Invalidate();
  }
  // The host link is asked even when focus did not change, but not when the request came from it.
  if (!fromHost && to->HostLink())
    to->HostLink()->FocusRequested();
}

void TWinControl::ForgetFocusWithin(const TControl* control)
{
  TWinControl* root = Root();
  // Clears focus without calling DoExit or repainting.
  if (root->focused_ && IsWithin(root->focused_, control))
    root->focused_ = nullptr;
  if (root->lastFocused_ && IsWithin(root->lastFocused_, control))
    root->lastFocused_ = nullptr;
}

int TWinControl::TabOrder() const
{
  if (!Parent())
    return -1;
  const auto& list = Parent()->tabList_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
  if (!Parent())
    return;
  auto& list = Parent()->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Out-of-range orders clamp: 99 among three other controls puts this one last, at 3.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

void TWinControl::CollectTabOrder(std::vector<TWinControl*>& list) const
{
  // Pre-order: each control comes before its own children.
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->CollectTabOrder(list);
  }
}

TWinControl* TWinControl::NextInTabOrder(TWinControl* current, bool goForward, bool checkTabStop, bool wrap) const
{
  std::vector<TWinControl*> list;
  CollectTabOrder(list);
  const int n = static_cast<int>(list.size());
  if (n == 0)
    return nullptr;
  // A current not in the list, such as nullptr, starts going forward from the last control and
  // going back from the first, so the first step lands on the first or the last control.
  const int at = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
  // n - 1 steps back by one modulo n while keeping i non-negative.
  const int step = goForward ? 1 : n - 1;
  int i = at < n ? at : (goForward ? n - 1 : 0);
  for (int k = 0; k < n; ++k) {
    // Without wrapping, stepping past either end (or back from a control
    // outside the list) finds nothing.
    if (!wrap && (goForward ? at < n && i == n - 1 : at == n || i == 0))
      return nullptr;
    i = (i + step) % n;
    TWinControl* candidate = list[static_cast<std::size_t>(i)];
    // Skipped candidates use up steps, so at most n are tried. With n = 3, going forward from
    // index 0 with 1 and 2 unfocusable and wrapping on, the search returns to current and gives
    // nullptr.
    if (candidate == current || !candidate->CanFocus() || (checkTabStop && !candidate->StopsTab()))
      continue;
    return candidate;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
  if (TWinControl* next = NextInTabOrder(current, goForward, checkTabStop, true))
    next->SetFocus();
}

void TWinControl::HandleKeyDown(std::uint16_t& key, TShiftState shift)
{
  if (!IsEnabledInTree())
    return;
  TWinControl* focusBefore = FocusedControl();
  // Reset for each key down; only the following HandleKeyPress reads it.
  Root()->dialogKeyTaken_ = false;
  // Order: the root's preview, then AreaKeyDown from this control up to the root, then KeyDown,
  // then the root's UnhandledKeyDown. Any stage can stop the key.
  if (Root() != this && Root()->PreviewKeyDown(key, shift))
    return;
  for (TWinControl* area = this; area; area = area->Parent())
    if (area->AreaKeyDown(key, shift))
      return;
  KeyDown(key, shift);
  if (key != 0 && key != VK_TAB) {
    Root()->UnhandledKeyDown(key, shift);
    // The character of a key the form took (Enter, Escape) types nothing.
    Root()->dialogKeyTaken_ = key == 0;
  }
  // A handler that moved the focus itself has dealt with the Tab.
  if (key != VK_TAB || WantTabs() || (shift & (ssCtrl | ssAlt)) || FocusedControl() != focusBefore)
    return;
  const bool forward = (shift & ssShift) == 0;
  TWinControl* root = Root();
  // Shown in a window, the tree is one stop of the window's own focus chain:
  // the Tab past its last control stays unconsumed, and the host widget
  // takes it on to the next widget of the window.
  if (root->HostLink() && !root->NextInTabOrder(this, forward, true, false))
    return;
  // Without a host link, Tab wraps within the tree. The key is then zeroed as consumed.
  root->SelectNext(this, forward, true);
  key = 0;
}

void TWinControl::HandleKeyPress(char32_t& key)
{
  if (!IsEnabledInTree())
    return;
  // Clears the flag as it reads it, so only the one character after the taken key is dropped.
  if (std::exchange(Root()->dialogKeyTaken_, false))
    return;
  if (Root() != this && Root()->PreviewKeyPress(key))
    return;
  KeyPress(key);
}

void TWinControl::HandleKeyUp(std::uint16_t& key, TShiftState shift)
{
  if (!IsEnabledInTree())
    return;
  if (Root() != this && Root()->PreviewKeyUp(key, shift))
    return;
  KeyUp(key, shift);
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
  if (OnKeyDown)
    OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char32_t& key)
{
  if (OnKeyPress)
    OnKeyPress(this, key);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift)
{
  if (OnKeyUp)
    OnKeyUp(this, key, shift);
}

void TWinControl::DoEnter()
{
  if (OnEnter)
    OnEnter(this);
}

void TWinControl::DoExit()
{
  if (OnExit)
    OnExit(this);
}

// ---- TGraphicControl -------------------------------------------------------------

TColor TGraphicControl::BackgroundColor() const
{
  // Graphic controls clear with their parent's colour when they have a parent, so PaintIfStale
  // fills their damaged area to match it; parentless ones use their own.
  return Parent() ? Parent()->Color() : Color();
}

}  // namespace vrk
