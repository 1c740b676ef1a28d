/*
 * Draws a structure table that it owns onto a canvas and answers questions about the drawing.
 * Every setter and every change to the table ends in Redraw, which SuppressPaint can hold back.
 * DrawPicture and ShowMoleculeInABox call Fit, which picks the scale, the font size and the x
 * shifts of unbonded fragments (shiftX_). DrawMolRaw then draws every bond and every label through
 * X(), so Fit must run before it. DrawMolRaw also stores scale_ and the offsets, which MouseMove
 * uses to map the cursor back to model units. FindRingNextToCursor, FindChainNexttoCursor and
 * OptimizeMolShape read the table's raw coordinates, and the last of them also rewrites them.
 */
#include "chem/chemgrph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "base/univconst.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// An atom's DisplayWord packs three things: its own label colour in the low 26 bits, the visual
// attribute in bits 28..30 (1 bold, 2 inverted, 4 italic, as DispElemSymb reads them) and, in bit
// 31, a flag to use the structure colour instead.
constexpr std::uint32_t kColourBits = 0x03FFFFFFu;
constexpr std::uint32_t kAttribBits = 0x70000000u;
constexpr std::uint32_t kNoOwnColour = 0x80000000u;
// Fit spreads unbonded fragments apart only when there are between 2 and this many of them.
constexpr std::size_t kMaxSpacedFragments = 64;

// Example: x = 1.5, scale 20 and ox 10 give column 40.
int ScreenX(double x, double scale, double ox) { return static_cast<int>(Round(x * scale + ox)); }
// Molfiles mean y to point up, the screen's rows run down.
int ScreenY(double y, double scale, double oy) { return static_cast<int>(Round(oy - y * scale)); }

}  // namespace

// The table is owned through the unique_ptr, and its change callback repaints this control.
TChemGraph::TChemGraph(TComponent* owner) : TGraphicControl(owner), structure_(std::make_unique<TCTab>(nullptr))
{
  SetBounds(Left(), Top(), 300, 200);
  Font()->SetName("Courier New");
  Font()->SetSize(14);
  Font()->SetStyle(0);
  structure_->OnChange = [this](TObject* sender) { StructureHasChanged(sender); };
  suppressPaint_ = false;
}

// The callback captures this, so it is cleared before the member table is destroyed after the body
// runs.
TChemGraph::~TChemGraph() { structure_->OnChange = nullptr; }

// Every setter repaints through here, so SuppressPaint holds back all of them.
void TChemGraph::Redraw()
{
  if (!suppressPaint_)
    Repaint();
}

void TChemGraph::SetColorBakG(TColor value)
{
  if (value == colorBkg_)
    return;
  colorBkg_ = value;
  Redraw();
}

void TChemGraph::SetColorScheme(TColorScheme value)
{
  if (value == colorScheme_)
    return;
  colorScheme_ = value;
  // The bevel colours follow the scheme; DrawFrame reads them.
  bevelDark_ = SchemeShadowColor(value);
  bevelLight_ = SchemeHighlightColor(value);
  Redraw();
}

void TChemGraph::SetMolColor(TColor value)
{
  if (value == colorStructure_)
    return;
  colorStructure_ = value;
  Redraw();
}

void TChemGraph::SetDispMode(TCGDispMode value)
{
  if (value == displayMode_)
    return;
  displayMode_ = value;
  Redraw();
}

void TChemGraph::SetFrameStyle(TFrameStyle value)
{
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  Redraw();
}

void TChemGraph::SetMaxbondleng(int value)
{
  if (value == maxBondLeng_)
    return;
  maxBondLeng_ = value;
  Redraw();
}

// Unlike the other setters there is no equality test, so turning suppression off always repaints
// and shows the changes made while it was on.
void TChemGraph::SetSuppressPaint(bool value)
{
  suppressPaint_ = value;
  if (!value)
    Repaint();
}

void TChemGraph::SetDrawAsIs(bool value)
{
  if (value == drawAsIs_)
    return;
  drawAsIs_ = value;
  Redraw();
}

void TChemGraph::SetSimpleLabels(bool value)
{
  if (value == simpleLabels_)
    return;
  simpleLabels_ = value;
  Redraw();
}

void TChemGraph::StructureHasChanged(TObject*) { Redraw(); }

// shiftX_ is empty until Fit runs and after DrawPicture's as-is branch clears it, which gives no
// shift.
double TChemGraph::DrawShiftX(int a) const
{
  return a >= 1 && a < static_cast<int>(shiftX_.size()) ? shiftX_[a] : 0;
}

// Model x including the fragment shift chosen by Fit; y is never shifted.
double TChemGraph::X(int a) const { return structure_->GetCoords(a, 1) + DrawShiftX(a); }

void TChemGraph::SetAtColor(int a, TColor color)
{
  if (a < 1 || a > structure_->NAtoms())
    return;
  CTElem e = structure_->GetAtomEntries(a);
  // Keeps the attribute bits and replaces the colour bits. Bit 31 is in neither mask, so it is
  // cleared and the atom is then drawn in its own colour.
  e.DisplayWord = (e.DisplayWord & kAttribBits) | (static_cast<std::uint32_t>(color) & kColourBits);
  structure_->SetAtomEntries(a, e);
}

TColor TChemGraph::GetAtColor(int a) const
{
  if (a < 1 || a > structure_->NAtoms())
    return 0;
  // Gives the stored colour bits even when bit 31 says the structure colour is used instead.
  return static_cast<TColor>(structure_->GetAtomEntries(a).DisplayWord & kColourBits);
}

void TChemGraph::SetVisAttrib(int a, int v)
{
  if (a < 1 || a > structure_->NAtoms())
    return;
  CTElem e = structure_->GetAtomEntries(a);
  // Only the low three bits of v are kept. Example: v = 5 stores bold and italic and leaves the
  // colour bits and bit 31 as they were.
  e.DisplayWord = (e.DisplayWord & ~kAttribBits) | (static_cast<std::uint32_t>(v & 7) << 28);
  structure_->SetAtomEntries(a, e);
}

int TChemGraph::GetVisAttrib(int a) const
{
  if (a < 1 || a > structure_->NAtoms())
    return 0;
  return static_cast<int>((structure_->GetAtomEntries(a).DisplayWord & kAttribBits) >> 28);
}

// The & 3 keeps the index inside the four clip edges.
void TChemGraph::SetClipBoundary(TDirection dir, int value) { clip_[dir & 3] = value; }
int TChemGraph::GetClipBoundary(TDirection dir) const { return clip_[dir & 3]; }

// ---- Labels ---------------------------------------------------------------------------

int TChemGraph::ConstructElemSymb(int a, std::string& text) const
{
  // Builds the symbol with its implied hydrogens and sign from v = 10 × charge + the sum of the
  // bond types. Example: nitrogen with charge +1 and three single bonds gives v = 13 and "NH+";
  // neutral oxygen with one single bond gives v = 1 and "OH". Returns the text's length, which is
  // 0 for an atom out of range.
  const TCTab& t = *structure_;
  text.clear();
  if (a < 1 || a > t.NAtoms())
    return 0;
  const int z = t.GetAtNum(a);
  const int charge = t.GetCharge(a);
  int v = 10 * charge;
  for (int k = 1; k <= kMaxConn; ++k)
    if (t.GetConnTo(a, k) != 0)
      v += t.GetTypConn(a, k);
  const char* suffix = "";
  if (z == 7 || z == 15) {
    switch (v) {
      case 0: suffix = "H3"; break;
      case 1: suffix = "H2"; break;
      case 2: suffix = "H"; break;
      case 10: suffix = "H4+"; break;
      case 11: suffix = "H3+"; break;
      case 12: suffix = "H2+"; break;
      case 13: suffix = "H+"; break;
      case 14: suffix = "+"; break;
      case -9: suffix = "H-"; break;
      case -8: case -7: suffix = "-"; break;
      default: break;
    }
  } else if (z == 8 || z == 16) {
    switch (v) {
      case 1: suffix = "H"; break;
      case 11: suffix = "H2+"; break;
      case 12: suffix = "H+"; break;
      case -9: case -8: suffix = "-"; break;
      default: break;
    }
  } else {
    // Other elements get a sign only for charge ±1; any other charge adds nothing.
    suffix = charge == -1 ? "-" : charge == 1 ? "+" : "";
  }
  text = CElemSymb(z) + suffix;
  return static_cast<int>(text.size());
}

TChemGraph::TAtomLabel TChemGraph::AtomLabel(int a) const
{
  // Splits the label into a left superscript (mass), a body and a right superscript (radical dots
  // and charge). With simple labels the whole text stays in the body.
  TAtomLabel label;
  std::string text;
  if (ConstructElemSymb(a, text) == 0)
    return label;
  if (simpleLabels_) {
    label.body = std::move(text);
    return label;
  }
  // The rule's hydrogens stay in the body; its sign gives way to the superscript.
  while (!text.empty() && (text.back() == '+' || text.back() == '-'))
    text.pop_back();
  const TCTab& t = *structure_;
  const CTElem e = t.GetAtomEntries(a);
  // Hydrogen flagged for a symbol with mass 2 or 3 is written "D" or "T" and gets no mass
  // superscript. Any other labelled isotope shows its mass.
  if (e.AtNum == 1 && (e.IsoFlag & kIsoSymbol) != 0 && (e.AtWeight == 2 || e.AtWeight == 3))
    text = e.AtWeight == 2 ? "D" : "T";
  else if (t.IsLabelledIsotope(a))
    label.mass = std::to_string(e.AtWeight);
  label.body = std::move(text);
  // A radical value of 2 gives one dot; any other non-zero value gives two.
  if (e.Radical != 0)
    label.charge = e.Radical == 2 ? "\u2022" : "\u2022\u2022";  // one unpaired electron, or two
  // A size above 1 goes before the sign: a charge of −2 gives "2-".
  if (const int size = std::abs(e.Charge); size != 0)
    label.charge += (size > 1 ? std::to_string(size) : "") + (e.Charge > 0 ? "+" : "-");
  return label;
}

std::string TChemGraph::LabelText(int a, TCGDispMode mode) const
{
  // Flat text for measuring and caching, mass first, then body, then charge.
  if (mode == dmNumbers)
    return std::to_string(a);
  const TAtomLabel label = AtomLabel(a);
  return label.mass + label.body + label.charge;
}

namespace {

// Superscripts at two thirds of the label's size, their top a quarter of their height above the body's.
int SuperscriptSize(int size) { return std::max(5, size * 2 / 3); }

}  // namespace

TChemGraph::TLabelBox TChemGraph::LabelBox(TCanvas& canvas, int a, TCGDispMode mode) const
{
  TAtomLabel label;
  if (mode == dmNumbers)
    label.body = std::to_string(a);
  else
    label = AtomLabel(a);
  const double w = canvas.TextWidth(label.body), h = canvas.TextHeight(label.body);
  // The box is relative to the atom's centre, with screen y down and a one-pixel margin. Example:
  // a body 20 wide and 16 high gives {−11, 11, −9, 9}.
  TLabelBox box{-(w / 2 + 1), w / 2 + 1, -(h / 2 + 1), h / 2 + 1};
  if (label.mass.empty() && label.charge.empty())
    return box;
  const int size = canvas.Font()->Size();
  // Superscripts are measured at their smaller size, and the caller's font size is restored
  // afterwards.
  canvas.Font()->SetSize(SuperscriptSize(size));
  const double supH = canvas.TextHeight(label.mass + label.charge);
  box.left -= canvas.TextWidth(label.mass);
  box.right += canvas.TextWidth(label.charge);
  // top is negative upward; it moves only when the raised superscript reaches above the body.
  box.top = std::min(box.top, -(h / 2 + supH / 4 + 1));
  canvas.Font()->SetSize(size);
  return box;
}
// ---- Drawing --------------------------------------------------------------------------

void TChemGraph::DrawFrame(TCanvas& c) const
{
  const int w = Width(), h = Height();
  c.Brush()->SetStyle(bsClear);
  // fsNone outlines in the background colour and fsSimple in the dark bevel colour. For the other
  // styles this colour draws the outer rectangle, one pixel in from the right and bottom.
  c.Pen()->SetColor(frameStyle_ == fsNone ? colorBkg_ : frameStyle_ == fsEmbossed ? bevelLight_ : bevelDark_);
  if (frameStyle_ == fsNone || frameStyle_ == fsSimple) {
    c.Rectangle(0, 0, w, h);
    return;
  }
  c.Rectangle(0, 0, w - 1, h - 1);
  TColor upper = bevelBlack_, lower = bevelLight_;  // fsLowered
  if (frameStyle_ == fsRaised) {
    upper = bevelLight_;
    lower = bevelBlack_;
  } else if (frameStyle_ == fsEmbossed) {
    upper = lower = bevelDark_;
  } else if (frameStyle_ == fsEngraved) {
    upper = lower = bevelLight_;
  }
  // The first line runs up the left edge and along the top; the second runs along the bottom and
  // up the right edge.
  const TPoint upperLeft[] = {{1, h - 3}, {1, 1}, {w - 2, 1}};
  const TPoint lowerRight[] = {{1, h - 1}, {w - 1, h - 1}, {w - 1, 0}};
  c.Pen()->SetColor(upper);
  c.Polyline(upperLeft, 3);
  c.Pen()->SetColor(lower);
  c.Polyline(lowerRight, 3);
}

bool TChemGraph::HasLabel(int a, TCGDispMode mode) const
{
  const TCTab& t = *structure_;
  // An atom gets a label in all-atoms and numbers modes, and when it has no bonds or is charged.
  // In hetero-only mode every non-carbon atom also gets one. With the newer labels, isotopes and
  // radicals get one too.
  return mode == dmAllAtoms || mode == dmNumbers || t.GetNBonds(a) == 0 || t.GetCharge(a) != 0 ||
         (mode == dmHeteroOnly && t.GetAtNum(a) != 6) ||
         (!simpleLabels_ && (t.IsLabelledIsotope(a) || t.GetRadical(a) != 0));
}

// The scale that fits the atoms and their labels into the box, and the
// offsets that centre the drawing with its labels in it. Labels are
// measured on the canvas at the font size the scale gives, which is left set.
void TChemGraph::Fit(TCanvas& canvas, TCGDispMode mode, int left, int top, int right, int bottom, int bondLimit,
                     double& scale, double& ox, double& oy)
{
  const TCTab& t = *structure_;
  const int n = t.NAtoms();
  double minX, minY, maxX, maxY, cx, cy;
  // m is then used as the bond length in model units. The bounds for a single atom are taken from
  // its own coordinates.
  double m = structure_->CalcMolExtents(minX, minY, maxX, maxY, cx, cy);
  if (n == 1) {
    minX = maxX = t.GetCoords(1, 1);
    minY = maxY = t.GetCoords(1, 2);
  }
  if (m == 0 && n > 1) {
    // Ions without bonds (a salt): the mean distance to the nearest other
    // atom stands for the bond length, so they sit together in the middle.
    double sum = 0;
    for (int a = 1; a <= n; ++a) {
      double nearest = std::numeric_limits<double>::max();
      for (int b = 1; b <= n; ++b)
        if (b != a)
          nearest = std::min(nearest, std::hypot(t.GetCoords(a, 1) - t.GetCoords(b, 1),
                                                 t.GetCoords(a, 2) - t.GetCoords(b, 2)));
      sum += nearest;
    }
    // Example: two ions 3 units apart give m = 3.
    m = sum / n;
  }
  const double width = right - left, height = bottom - top;
  // A zero span on one axis, such as a row of atoms, falls back to the box size itself as that
  // axis's scale.
  const double sx = maxX - minX > 0 ? width / (maxX - minX) : width;
  const double sy = maxY - minY > 0 ? height / (maxY - minY) : height;
  double limit = std::min(sx, sy);
  // bondLimit caps a bond in pixels. Example: m = 1.5 and bondLimit 30 keep the scale at 20 or
  // below.
  if (bondLimit > 0)
    limit = std::min(limit, m > 0 ? bondLimit / m : bondLimit);

  // The labelled atoms and their texts are gathered once, and measure reuses them at every scale
  // it tries.
  std::vector<int> labelled;
  std::vector<std::string> texts;
  for (int a = 1; a <= n; ++a)
    if (HasLabel(a, mode)) {
      labelled.push_back(a);
      texts.push_back(LabelText(a, mode));
    }
  // Label boxes at a scale; the font size follows the scale.
  std::vector<TLabelBox> boxes(static_cast<std::size_t>(n) + 1, TLabelBox{0, 0, 0, 0});
  auto measure = [&](double s) {
    // The font size follows the bond length in pixels: m·s/5 + 4, held to 8..20. Example: m = 1.5
    // and s = 40 give a 60-pixel bond and size 16.
    canvas.Font()->SetSize(std::clamp(static_cast<int>(Round(m / 5 * s)) + 4, 8, 20));
    std::map<std::string, TLabelBox> sizes;  // a large structure repeats few labels
    for (std::size_t i = 0; i < labelled.size(); ++i) {
      // Labels with equal text are measured once per scale; the later ones copy the cached box.
      auto [it, added] = sizes.try_emplace(texts[i]);
      if (added)
        it->second = LabelBox(canvas, labelled[i], mode);
      boxes[labelled[i]] = it->second;
    }
  };
  // Unbonded fragments, each with its atoms; apart only by the new labels' rule.
  std::vector<std::vector<int>> fragments;
  // Finds connected fragments by a breadth-first walk over the connections. fragment[] holds each
  // atom's fragment index, or −1 while the atom is unseen.
  if (!simpleLabels_ && n > 1) {
    std::vector<int> fragment(static_cast<std::size_t>(n) + 1, -1);
    for (int start = 1; start <= n; ++start) {
      if (fragment[start] >= 0)
        continue;
      fragment[start] = static_cast<int>(fragments.size());
      fragments.push_back({start});
      // The index loop reads the growing list by value, so the push_back calls inside it do no
      // harm.
      for (std::size_t i = 0; i < fragments.back().size(); ++i) {
        const int a = fragments.back()[i];
        for (int k = 1; k <= kMaxConn; ++k)
          if (const int b = t.GetConnTo(a, k); b >= 1 && b <= n && fragment[b] < 0) {
            fragment[b] = fragment[start];
            fragments.back().push_back(b);
          }
      }
    }
  }
  // The drawing's extent in pixels at scale s, labels included, with y up.
  struct TBox {
    double l, r, b, t;
  };
  // The box is in pixels with y up, so a label's bottom, which is positive downward on screen, is
  // subtracted. An empty atom list leaves an inverted box.
  auto atomsBox = [&](const std::vector<int>& atoms, double s) {
    TBox box{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
             std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    for (const int a : atoms) {
      const double x = X(a) * s, y = t.GetCoords(a, 2) * s;
      const TLabelBox& l = boxes[a];
      box = {std::min(box.l, x + l.left), std::max(box.r, x + l.right), std::min(box.b, y - l.bottom),
             std::max(box.t, y - l.top)};
    }
    return box;
  };
  // Each fragment, from the left, moves right until it stands a bond length
  // clear of those placed before it.
  auto place = [&](double s) {
    // Shifts are reset first, so each fragment's frame is measured at its unshifted position.
    shiftX_.assign(static_cast<std::size_t>(n) + 1, 0);
    // A salt has a few ions; thousands of loose atoms (a point cloud) stay where they are.
    if (fragments.size() < 2 || fragments.size() > kMaxSpacedFragments)
      return;
    const double gap = m * s;
    std::vector<TBox> frame;
    for (const auto& atoms : fragments)
      frame.push_back(atomsBox(atoms, s));
    std::vector<std::size_t> order(fragments.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    // Fragments are placed from the leftmost, in a stable order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) { return frame[p].l < frame[q].l; });
    for (std::size_t i = 1; i < order.size(); ++i) {
      TBox& f = frame[order[i]];
      for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t j = 0; j < i; ++j) {
          const TBox& g = frame[order[j]];
          // When the fragment comes within gap of an earlier one on both axes, it slides right
          // until its left edge is gap past that one's right edge. Sliding can cause a new
          // overlap, so the scan repeats until nothing moves.
          if (f.l < g.r + gap && f.r > g.l - gap && f.b < g.t + gap && f.t > g.b - gap) {
            const double by = g.r + gap - f.l;
            f.l += by;
            f.r += by;
            moved = true;
          }
        }
      }
      // This fragment's own shifts are still 0 here, so atomsBox gives its original left edge. The
      // pixel move is divided by s to get model units.
      const double shift = (f.l - atomsBox(fragments[order[i]], s).l) / s;
      for (const int a : fragments[order[i]])
        shiftX_[a] = shift;
    }
  };
  std::vector<int> all(static_cast<std::size_t>(n));
  for (int a = 1; a <= n; ++a)
    all[a - 1] = a;
  auto extent = [&](double s) {
    TBox box = atomsBox(all, s);
    // No atoms gives a zero box instead of the inverted one.
    if (n == 0)
      box = {0, 0, 0, 0};
    return box;
  };
  // Shrinks the scale until the labels fit too: the margins grow as the
  // scale falls, so a few rounds settle it.
  scale = limit;
  // The label margin (needX − spanX) is treated as fixed, and the atoms' span is scaled into the
  // rest. Example: width 200, need 240 and span 200 at scale 50 give a margin of 40, so the next
  // scale is 50·160/200 = 40. The scale always drops by at least 0.1%.
  for (int round = 0; round < 8; ++round) {
    measure(scale);
    place(scale);
    const TBox box = extent(scale);
    const double needX = box.r - box.l, needY = box.t - box.b;
    if (needX <= width + 1e-9 && needY <= height + 1e-9)
      break;
    const double spanX = (maxX - minX) * scale, spanY = (maxY - minY) * scale;
    double next = scale;
    if (needX > width)
      next = std::min(next, spanX > 0 ? scale * std::max(width - (needX - spanX), 0.0) / spanX : 0.0);
    if (needY > height)
      next = std::min(next, spanY > 0 ? scale * std::max(height - (needY - spanY), 0.0) / spanY : 0.0);
    scale = std::min(next, scale * 0.999);
  }
  // When all eight rounds run out, the scale changed after the last measurement, so the font size
  // and shifts are brought into line with the scale that is used.
  measure(scale);
  place(scale);
  const TBox box = extent(scale);
  // Centres the box, with y flipped. Example: left 8 and right 292 give centre 150, and a box from
  // 10 to 110 then gives ox = 90.
  ox = (left + right) / 2.0 - (box.l + box.r) / 2;
  oy = (top + bottom) / 2.0 + (box.b + box.t) / 2;
}

void TChemGraph::SetSmooth(bool value)
{
  if (value == smooth_)
    return;
  smooth_ = value;
  Invalidate();
}

void TChemGraph::Paint()
{
  if (suppressPaint_ || (!Visible() && !IsDesigning()))
    return;
  // The picture is drawn into a bitmap of the control's size at the control's pixel ratio and
  // copied onto the canvas in one call.
  TBitmap picture(Width(), Height());
  picture.SetDevicePixelRatio(ControlBitmap()->DevicePixelRatio());
  DrawPicture(*picture.Canvas());
  Canvas()->Draw(0, 0, &picture);
}

void TChemGraph::PaintFigure(TCanvas& canvas)
{
  // Like Paint, but draws straight onto the given canvas.
  if (suppressPaint_ || (!Visible() && !IsDesigning()))
    return;
  DrawPicture(canvas);
}

void TChemGraph::DrawPicture(TCanvas& c)
{
  const int w = Width(), h = Height();
  c.SetSmooth(smooth_);
  c.SetFont(Font());
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(colorBkg_);
  c.FillRect(Rect(0, 0, w, h));
  c.Font()->SetColor(colorStructure_);
  DrawFrame(c);
  if (structure_->NAtoms() == 0) {
    const std::string notice = "no structure loaded";
    c.Brush()->SetStyle(bsClear);
    c.TextOut((w - c.TextWidth(notice)) / 2 + 2, (h - c.TextHeight(notice)) / 2, notice);
  } else if (drawAsIs_) {
    shiftX_.clear();
    // Model units are taken as pixels, with the origin at the lower left.
    DrawMolRaw(displayMode_, 1, 0, h, false, c);  // pixels up from the lower edge
  } else {
    double scale = 1, ox = 0, oy = 0;
    // Fits inside an 8-pixel margin on every side.
    Fit(c, displayMode_, 8, 8, w - 8, h - 8, maxBondLeng_, scale, ox, oy);
    DrawMolRaw(displayMode_, scale, ox, oy, false, c);
  }
}

void TChemGraph::ShowMoleculeInABox(TCanvas& canvas, TCGDispMode mode, int left, int bottom, int right, int top,
                                    int bondLength)
{
  // The parameters arrive as left, bottom, right, top and are passed to Fit as left, top, right,
  // bottom.
  if (structure_->NAtoms() == 0)
    return;
  double scale = 1, ox = 0, oy = 0;
  TFont font;
  // Fit changes the font size and this call changes the name, so the caller's font is saved here
  // and put back after drawing.
  font.Assign(canvas.Font());
  canvas.Font()->SetName("Courier New");
  Fit(canvas, mode, left, top, right, bottom, bondLength, scale, ox, oy);
  DrawMolRaw(mode, scale, ox, oy, false, canvas);
  canvas.SetFont(&font);
}

void TChemGraph::DrawMolRaw(TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip,
                            TCanvas& canvas)
{
  // Stored for MouseMove, which maps the cursor back to model units with them.
  scale_ = scale;
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  // The pen, brush and font colours and the pen mode are saved here and restored at the end.
  const TColor penColour = canvas.Pen()->Color();
  const TPenMode penMode = canvas.Pen()->Mode();
  const TBrushStyle brushStyle = canvas.Brush()->Style();
  const TColor brushColour = canvas.Brush()->Color();
  const TColor fontColour = canvas.Font()->Color();
  canvas.Pen()->SetColor(colorStructure_);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(colorStructure_);

  const TCTab& t = *structure_;
  for (int a = 1; a <= t.NAtoms(); ++a) {
    // In skeleton mode a charged atom's bonds are drawn with the hetero-only gaps, because the
    // charged atom carries a label.
    const TCGDispMode bondMode = mode == dmSkeleton && t.GetCharge(a) != 0 ? dmHeteroOnly : mode;
    // With once set, each bond is drawn only from its lower-numbered atom, so no line is drawn
    // twice.
    DrawConnections(a, true, bondMode, scale, offsetX, offsetY, useClip, canvas);
  }
  // Labels are drawn after all bonds, so they lie on top.
  for (int a = 1; a <= t.NAtoms(); ++a)
    if (HasLabel(a, mode))
      DispElemSymb(a, mode, scale, offsetX, offsetY, useClip, canvas);

  canvas.Pen()->SetColor(penColour);
  canvas.Pen()->SetMode(penMode);
  canvas.Brush()->SetStyle(brushStyle);
  canvas.Brush()->SetColor(brushColour);
  canvas.Font()->SetColor(fontColour);
}

int TChemGraph::LabelGap(int a, TCGDispMode mode) const
{
  const TCTab& t = *structure_;
  bool shown = false;
  switch (mode) {
    case dmSkeleton: shown = t.GetCharge(a) != 0; break;
    case dmHeteroOnly: shown = t.GetAtNum(a) != 6 || t.GetCharge(a) != 0; break;
    case dmAllAtoms: shown = true; break;
    case dmNumbers: return a < 10 ? 1 : 2;
  }
  if (!simpleLabels_)
    shown = shown || t.IsLabelledIsotope(a) || t.GetRadical(a) != 0;
  return shown ? static_cast<int>(AtomLabel(a).body.size()) : 0;
}

void TChemGraph::DrawConnections(int a, bool once, TCGDispMode mode, double scale, double offsetX, double offsetY,
                                 bool useClip, TCanvas& canvas)
{
  const TCTab& t = *structure_;
  if (a < 1 || a > t.NAtoms())
    return;
  // A character is taken as about half the font size wide. Example: size 14 gives half = 8, so a
  // two-character label clears 16 pixels across and 8 up and down.
  const int half = canvas.Font()->Size() / 2 + 1;
  const bool fine = canvas.SubPixel();
  for (int k = 1; k <= kMaxConn; ++k) {
    const int c = t.GetConnTo(a, k);
    if (c == 0 || c > t.NAtoms() || (once && c < a))
      continue;
    double x[2] = {X(a) * scale + offsetX, X(c) * scale + offsetX};
    double y[2] = {offsetY - t.GetCoords(a, 2) * scale, offsetY - t.GetCoords(c, 2) * scale};
    const double dx = x[1] - x[0], dy = y[1] - y[0];
    // Each end moves along the bond to the edge of its label's box.
    const int gaps[2] = {LabelGap(a, mode), LabelGap(c, mode)};
    double shift[2] = {0, 0};
    for (int end = 0; end < 2; ++end) {
      if (gaps[end] == 0)
        continue;
      const double hw = gaps[end] * half, hh = half;
      const double tx = dx != 0 ? hw / std::fabs(dx) : std::numeric_limits<double>::infinity();
      const double ty = dy != 0 ? hh / std::fabs(dy) : std::numeric_limits<double>::infinity();
      // The shift is the fraction of the bond at which the line leaves the label box, at most one
      // half per end. Example: dx = 40, dy = 0 and hw = 16 give 0.4, so the line starts 16 pixels
      // in.
      shift[end] = std::min({tx, ty, 0.5});
    }
    double x0 = x[0] + dx * shift[0], y0 = y[0] + dy * shift[0];
    double x1 = x[1] - dx * shift[1], y1 = y[1] - dy * shift[1];
    int px[2] = {static_cast<int>(Round(x0)), static_cast<int>(Round(x1))};
    int py[2] = {static_cast<int>(Round(y0)), static_cast<int>(Round(y1))};
    // With clipping, both ends stay 4 pixels inside the clip edges. The max keeps the range valid
    // when the clip area is narrower than 8 pixels.
    if (useClip)
      for (int end = 0; end < 2; ++end) {
        px[end] = std::clamp(px[end], clip_[diLeft] + 4, std::max(clip_[diLeft] + 4, clip_[diRight] - 4));
        py[end] = std::clamp(py[end], clip_[diTop] + 4, std::max(clip_[diTop] + 4, clip_[diBottom] - 4));
      }
    const double length = std::hypot(dx, dy);
    // Unit normal along which the parallel lines of multiple bonds are offset; a zero-length bond
    // gets no offset.
    const double nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 0;
    // Sub-pixel drawing uses the unrounded ends, so they are clipped the same way.
    if (fine && useClip) {
      x0 = std::clamp(x0, clip_[diLeft] + 4.0, std::max(clip_[diLeft] + 4.0, clip_[diRight] - 4.0));
      x1 = std::clamp(x1, clip_[diLeft] + 4.0, std::max(clip_[diLeft] + 4.0, clip_[diRight] - 4.0));
      y0 = std::clamp(y0, clip_[diTop] + 4.0, std::max(clip_[diTop] + 4.0, clip_[diBottom] - 4.0));
      y1 = std::clamp(y1, clip_[diTop] + 4.0, std::max(clip_[diTop] + 4.0, clip_[diBottom] - 4.0));
    }
    auto line = [&](double offset) {
      if (fine) {
        canvas.PolylineF({{x0 + nx * offset, y0 + ny * offset}, {x1 + nx * offset, y1 + ny * offset}});
        return;
      }
      const int ox = static_cast<int>(Round(nx * offset)), oy = static_cast<int>(Round(ny * offset));
      canvas.MoveTo(px[0] + ox, py[0] + oy);
      canvas.LineTo(px[1] + ox, py[1] + oy);
    };
    switch (t.GetTypConn(a, k)) {
      case 1: line(0); break;
      case 2:
        line(1.65);
        line(-1.65);
        break;
      case 3:
        line(0);
        line(3);
        line(-3);
        break;
      case 4:
        canvas.Pen()->SetStyle(psDash);
        canvas.Pen()->SetWidth(1);
        line(0);
        canvas.Pen()->SetStyle(psSolid);
        break;
      default: break;
    }
  }
}

void TChemGraph::DispElemSymb(int a, TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip,
                              TCanvas& canvas)
{
  const TCTab& t = *structure_;
  if (a < 1 || a > t.NAtoms() || (mode == dmHeteroOnly && !HasLabel(a, mode)))
    return;
  const int x = ScreenX(X(a), scale, offsetX);
  const int y = ScreenY(t.GetCoords(a, 2), scale, offsetY);
  // With clipping, a label within 40 pixels of any clip edge is not drawn at all.
  if (useClip && (x <= clip_[diLeft] + 40 || x >= clip_[diRight] - 40 || y <= clip_[diTop] + 40 ||
                  y >= clip_[diBottom] - 40))
    return;
  TAtomLabel label;
  if (mode == dmNumbers)
    label.body = std::to_string(a);
  else
    label = AtomLabel(a);
  const std::uint32_t word = t.GetAtomEntries(a).DisplayWord;
  // Bit 31 selects the structure colour; otherwise the atom's own colour bits are used.
  const TColor colour = word & kNoOwnColour ? colorStructure_ : static_cast<TColor>(word & kColourBits);
  const int attrib = static_cast<int>((word & kAttribBits) >> 28);
  const TFontStyles style = canvas.Font()->Style();
  // Attribute bit 1 gives bold and bit 4 italic. Bit 2 inverts: a box filled with the atom colour
  // and text in the background colour.
  canvas.Font()->SetStyle((attrib & 1 ? fsBold : 0u) | (attrib & 4 ? fsItalic : 0u));
  if (attrib & 2) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(colour);
    canvas.Font()->SetColor(colorBkg_);
  } else {
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetColor(colour);
  }
  const int left = x - canvas.TextWidth(label.body) / 2, top = y - canvas.TextHeight(label.body) / 2;
  // Finer than a pixel, the label is centred on the atom's true position.
  const bool fine = canvas.SubPixel();
  // The remainders lost when the position was rounded to whole pixels, added back when drawing
  // finer than a pixel.
  const double fineX = X(a) * scale + offsetX - canvas.TextWidth(label.body) / 2.0 - left;
  const double fineY = offsetY - t.GetCoords(a, 2) * scale - canvas.TextHeight(label.body) / 2.0 - top;
  const auto text = [&](int textLeft, int textTop, const std::string& s) {
    if (fine)
      canvas.TextOutF(textLeft + fineX, textTop + fineY, s);
    else
      canvas.TextOut(textLeft, textTop, s);
  };
  text(left, top, label.body);
  if (!label.mass.empty() || !label.charge.empty()) {
    const int size = canvas.Font()->Size();
    const int right = left + canvas.TextWidth(label.body);
    canvas.Font()->SetSize(SuperscriptSize(size));
    // The superscripts are raised a quarter of their height. The mass ends at the body's left edge
    // and the charge starts at its right edge.
    const int raised = top - canvas.TextHeight(label.mass + label.charge) / 4;
    if (!label.mass.empty())
      text(left - canvas.TextWidth(label.mass), raised, label.mass);
    if (!label.charge.empty())
      text(right, raised, label.charge);
    canvas.Font()->SetSize(size);
  }
  // Afterwards the font colour and brush go to the structure colour and clear, not to the caller's
  // values.
  canvas.Font()->SetStyle(style);
  canvas.Font()->SetColor(colorStructure_);
  canvas.Brush()->SetStyle(bsClear);
}

// ---- Mouse and queries ----------------------------------------------------------------

void TChemGraph::MouseMove(TShiftState shift, int x, int y)
{
  TGraphicControl::MouseMove(shift, x, y);
  // A scale_ of 0 means nothing has been drawn yet, so there is no mapping.
  if (scale_ == 0)
    return;
  // Inverts DrawMolRaw's mapping, including the y flip. X(a) below adds the same shifts, so the
  // comparison matches the drawing.
  const double sx = (x - offsetX_) / scale_, sy = (offsetY_ - y) / scale_;
  // The drawing is flat: the nearest atom is the nearest drawn one, whatever its z.
  const TCTab& t = *structure_;
  int closest = 0;
  double dist = static_cast<double>(uc_MaxDouble);
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const double d = std::hypot(X(a) - sx, t.GetCoords(a, 2) - sy);
    if (d < dist) {
      dist = d;
      closest = a;
    }
  }
  // With no atoms, closest is 0 and dist stays at uc_MaxDouble.
  MoveOverStruct(closest, dist, shift, sx, sy);
}

void TChemGraph::MoveOverStruct(int closestAtom, double dist, TShiftState shift, double x, double y)
{
  if (OnMoveOverStruct)
    OnMoveOverStruct(this, closestAtom, dist, shift, x, y);
}

void TChemGraph::FindRingNextToCursor(float x, float y, RingType& ring)
{
  ring = RingType{};
  TCTab& t = *structure_;
  // Compares with raw coordinates, without Fit's shifts, and keeps the six atoms nearest by
  // squared distance.
  std::vector<std::pair<double, int>> near;
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const double dx = t.GetCoords(a, 1) - x, dy = t.GetCoords(a, 2) - y;
    near.push_back({dx * dx + dy * dy, a});
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
  if (near.size() > 6)
    near.resize(6);
  if (near.empty())
    return;
  RingListType rings;
  // When the nearest atom is in fewer than two shortest rings, the result is that one ring, or no
  // ring.
  if (t.FindShortestRings(near[0].second, rings) < 2) {
    if (rings.Count == 1)
      ring = rings.Rings[1];
    return;
  }
  RingListType all;
  for (const auto& [d, a] : near) {
    RingListType through;
    t.FindShortestRings(a, through);
    for (int r = 1; r <= through.Count; ++r)
      if (!TCTab::RingInRingList(through.Rings[r], all))
        all.Add(through.Rings[r]);
  }
  // Picks the ring with the smallest sum of the Manhattan distances of its atoms. Because it is a
  // sum, of two rings about as near, the one with fewer atoms tends to win.
  double best = std::numeric_limits<double>::max();
  for (int r = 1; r <= all.Count; ++r) {
    double sum = 0;
    for (int i = 1; i <= all.Rings[r].Count; ++i) {
      const int a = all.Rings[r].Atoms[i];
      sum += std::fabs(t.GetCoords(a, 1) - x) + std::fabs(t.GetCoords(a, 2) - y);
    }
    if (sum < best) {
      best = sum;
      ring = all.Rings[r];
    }
  }
}

int TChemGraph::FindChainNexttoCursor(float x, float y, AtListType& list) const
{
  list.Clear();
  const TCTab& t = *structure_;
  int start = 0;
  double best = std::numeric_limits<double>::max();
  // The chain starts at the nearest atom with at most two bonds; 0 is returned when there is none.
  for (int a = 1; a <= t.NAtoms(); ++a) {
    if (t.GetNBonds(a) > 2)
      continue;
    const double dx = t.GetCoords(a, 1) - x, dy = t.GetCoords(a, 2) - y;
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      start = a;
    }
  }
  if (start == 0)
    return 0;
  // Walks away from start through its k-th neighbour while atoms have two
  // bonds; bounded by the atom count, so a ring of two-bonded atoms ends.
  std::vector<bool> seen(t.NAtoms() + 1);
  seen[start] = true;
  auto walk = [&](int k) {
    std::vector<int> path;
    int previous = start, current = t.GetConnTo(start, k);
    while (current != 0 && !seen[current]) {
      seen[current] = true;
      path.push_back(current);
      if (t.GetNBonds(current) != 2)
        break;
      // The next atom is whichever of connection slots 1 and 2 is not the atom it came from.
      const int next = t.GetConnTo(current, 1) == previous ? t.GetConnTo(current, 2) : t.GetConnTo(current, 1);
      previous = current;
      current = next;
    }
    return path;
  };
  // seen is shared, so in a ring the second walk stops at atoms the first walk took. A walk whose
  // first neighbour is 0 stays empty.
  const std::vector<int> one = walk(1), two = walk(2);
  std::vector<int> chain(one.rbegin(), one.rend());
  chain.push_back(start);
  chain.insert(chain.end(), two.begin(), two.end());
  // Reverses the chain when needed so that it runs from the end with the smaller x to the end with
  // the larger.
  if (t.GetCoords(chain.back(), 1) < t.GetCoords(chain.front(), 1))
    std::reverse(chain.begin(), chain.end());
  for (int a : chain)
    list.Add(a);
  return list.Count;
}

double TChemGraph::Score(double l) const
{
  const TCTab& t = *structure_;
  auto dist = [&](int p, int q) {
    return std::sqrt(std::pow(t.GetCoords(p, 1) - t.GetCoords(q, 1), 2) +
                     std::pow(t.GetCoords(p, 2) - t.GetCoords(q, 2), 2) +
                     std::pow(t.GetCoords(p, 3) - t.GetCoords(q, 3), 2));
  };
  // Higher is better. Each unbonded pair adds its 3-D distance, which pushes the atoms apart. Each
  // bonded pair loses half the square of its distance's deviation from l.
  double score = 0;
  for (int p = 1; p <= t.NAtoms(); ++p)
    for (int q = p + 1; q <= t.NAtoms(); ++q) {
      const double d = dist(p, q);
      if (t.CheckConnect(p, q) == 0) {
        score += d;
        continue;
      }
      score -= (d - l) * (d - l) / 2;
      for (auto [atom, other] : {std::pair{p, q}, std::pair{q, p}})
        for (int k = 1; k <= kMaxConn; ++k)
          if (const int n = t.GetConnTo(atom, k); n != 0 && n != other) {
            // Each other neighbour of one bond end is pulled toward √3·l ≈ 1.732·l from the other
            // end, which is the 1,3 distance of two bonds of length l at 120°.
            const double e = dist(n, other) - 1.732 * l;
            score -= e * e / 2;
          }
    }
  return score;
}

void TChemGraph::OptimizeMolShape(double l)
{
  TCTab& t = *structure_;
  const int n = t.NAtoms();
  if (n < 2)
    return;
  // Every step changes the table; one picture at the end is enough.
  const bool suppressed = suppressPaint_;
  // Set directly rather than through SetSuppressPaint, which avoids a repaint now; every SetCoords
  // would otherwise repaint.
  suppressPaint_ = true;
  double score = Score(l);
  for (int i = 1; i <= n * 100; ++i) {
    // Shrinking steps, but never below a hundredth: past step 110 the rule
    // would turn them round and let them grow again.
    const double f = std::max((110.0 - i) / 100, 0.01);
    // Odd steps move one random atom; even steps move two, which may be the same atom twice.
    int moved[2] = {1 + Random(n), i % 2 == 0 ? 1 + Random(n) : 0};
    float before[2][2] = {};
    for (int m = 0; m < 2; ++m) {
      if (moved[m] == 0)
        continue;
      before[m][0] = static_cast<float>(t.GetCoords(moved[m], 1));
      before[m][1] = static_cast<float>(t.GetCoords(moved[m], 2));
      // The move is Random()·2l − l times f, which spans −l·f to l·f when Random() lies in [0, 1).
      t.SetCoords(moved[m], 1, static_cast<float>(before[m][0] + (Random() * 2 * l - l) * f));
      t.SetCoords(moved[m], 2, static_cast<float>(before[m][1] + (Random() * 2 * l - l) * f));
    }
    const double next = Score(l);
    // A move that does not lower the score is kept, so equal scores are accepted.
    if (next >= score) {
      score = next;
      continue;
    }
    // Restores in reverse order. When both picks are the same atom, before[1] holds already moved
    // coordinates, so slot 0 is written last and puts the original back.
    for (int m = 1; m >= 0; --m)
      if (moved[m] != 0) {
        t.SetCoords(moved[m], 1, before[m][0]);
        t.SetCoords(moved[m], 2, before[m][1]);
      }
  }
  // Puts back the earlier suppression; when that was off, SetSuppressPaint repaints once.
  SetSuppressPaint(suppressed);
}

}  // namespace vrk
