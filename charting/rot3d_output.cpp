// Drawing of the rotating point display: on screen, into bitmaps, metafiles
// and onto the printer, all through one drawing routine.

#include "charting/rot3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "charting/view3d_p.h"
#include "platform/clipbrd.h"
#include "platform/fileutils.h"
#include "platform/forms.h"
#include "platform/metafile.h"
#include "platform/printers.h"
#include "platform/safefile.h"

namespace vrk {

using namespace view3d;

namespace {

// Shapes reach at most this far from their point (mark 37 goes 8 up).
constexpr int kMarkReach = 9;

void Line(TCanvas& canvas, TPoint a, TPoint b)
{
  canvas.MoveTo(a.X, a.Y);
  canvas.LineTo(b.X, b.Y);
}

// A shape mark as the pixels its drawing sets about its point, in the raw
// form of a 32-bit picture. The mark is drawn by the canvas itself on two
// backgrounds; a pixel that comes out the same on both is one the mark sets,
// whatever was there before, so stamping sets exactly what drawing would.
struct MarkStamp {
  struct Dot {
    int dx, dy;
    std::uint32_t value;
  };
  std::vector<Dot> dots;
};

constexpr int kStampSide = 2 * kMarkReach + 1;

std::uint32_t RawPixel(const TBitmap& b, int x, int y)
{
  std::uint32_t v = 0;
  std::memcpy(&v, b.ScanLine(y) + 4 * x, sizeof v);
  return v;
}

MarkStamp TakeStamp(std::uint8_t mark, TColor colour, TPixelFormat format)
{
  auto drawn = [&](TColor background) {
    auto b = std::make_unique<TBitmap>(kStampSide, kStampSide);
    b->SetPixelFormat(format);
    TCanvas& c = *b->Canvas();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(background);
    c.FillRect(Rect(0, 0, kStampSide, kStampSide));
    // The state the mark-by-mark drawing gives each shape.
    ResetPen(c, colour);
    c.Brush()->SetColor(colour);
    DrawMarkOnCanvas(c, mark, kMarkReach, kMarkReach);
    return b;
  };
  const auto dark = drawn(0x000000), light = drawn(0xFFFFFF);
  MarkStamp stamp;
  for (int y = 0; y < kStampSide; ++y)
    for (int x = 0; x < kStampSide; ++x)
      if (const std::uint32_t v = RawPixel(*dark, x, y); v == RawPixel(*light, x, y))
        stamp.dots.push_back({x - kMarkReach, y - kMarkReach, v});
  return stamp;
}

}  // namespace

// Shape marks stamped straight into a 32-bit picture drawn on through its
// own canvas, one stamp per mark code and palette entry, made at first use.
class TRot3D::MarkStamper {
public:
  static std::unique_ptr<MarkStamper> For(TCanvas& canvas, TBitmap* raster)
  {
    // Stamps are kept in device pixels of ratio 1; above it the canvas draws the marks.
    if (raster == nullptr || raster->Canvas() != &canvas || canvas.IsPrinter() || canvas.DevicePixelRatio() != 1.0 ||
        canvas.MapMode() != TCanvas::mmText || canvas.ViewportOrg() != TPoint{0, 0} ||
        (raster->PixelFormat() != pfDevice && raster->PixelFormat() != pf32bit))
      return nullptr;
    return std::unique_ptr<MarkStamper>(new MarkStamper(canvas, *raster));
  }

  void Stamp(std::uint8_t mark, int colourIndex, TColor colour, TPoint p)
  {
    std::unique_ptr<MarkStamp>& stamp = stamps_[static_cast<std::size_t>(colourIndex) * 48 + mark];
    if (!stamp)
      stamp = std::make_unique<MarkStamp>(TakeStamp(mark, colour, format_));
    for (const MarkStamp::Dot& d : stamp->dots) {
      const int x = p.X + d.dx, y = p.Y + d.dy;
      if (x >= clip_.Left && x < clip_.Right && y >= clip_.Top && y < clip_.Bottom)
        std::memcpy(rows_[static_cast<std::size_t>(y - clip_.Top)] + 4 * x, &d.value, sizeof d.value);
    }
  }

private:
  MarkStamper(TCanvas& canvas, TBitmap& raster) : format_(raster.PixelFormat()), stamps_(32 * 48)
  {
    TRect whole{0, 0, raster.Width(), raster.Height()};
    IntersectRect(clip_, canvas.ClipRect(), whole);
    for (int y = clip_.Top; y < clip_.Bottom; ++y)
      rows_.push_back(raster.ScanLine(y));
  }

  TPixelFormat format_;
  TRect clip_;
  std::vector<std::uint8_t*> rows_;
  std::vector<std::unique_ptr<MarkStamp>> stamps_;
};

struct TRot3D::Drawing {
  TRot3D& rot;
  TCanvas& canvas;
  bool blackWhite;
  std::unique_ptr<MarkStamper> stamper;
  TPoint box[8] = {};
  // Where the canvas draws finer than a pixel: positions unrounded, and the
  // line of the cloud being drawn.
  bool fine = canvas.SubPixel();
  TPointF boxF[8] = {};
  std::vector<TPointF> run = {};
  TPointF penF = {};

  TPoint Project(std::int64_t x, std::int64_t y, std::int64_t z) const { return rot.ProjectEntry(x, y, z); }

  void LineF(TPointF a, TPointF b) { canvas.PolylineF({a, b}); }

  TPointF AlongAxisF(int axis, int length) const
  {
    const double d = static_cast<double>(rot.distance_);
    auto at = [&](int row, int centre) {
      return std::clamp(length * static_cast<double>(rot.rot_[row][axis]) / d + centre, -1.0 * kCoordLimit,
                        1.0 * kCoordLimit);
    };
    return {at(0, rot.centX_), at(1, rot.centY_)};
  }

  // Centre plus length times the axis's column of the view matrix over D.
  TPoint AlongAxis(int axis, int length) const
  {
    const std::int64_t d = rot.distance_;
    auto at = [&](int row, int centre) {
      const std::int64_t v = std::int64_t{length} * rot.rot_[row][axis] / d + centre;
      return static_cast<int>(std::clamp<std::int64_t>(v, -kCoordLimit, kCoordLimit));
    };
    return {at(0, rot.centX_), at(1, rot.centY_)};
  }

  int Depth(int corner) const
  {
    return CornerDot(rot.rot_[2], corner);
  }

  void Run()
  {
    const int h = rot.halfBoxSize_;
    for (int k = 0; k < 8; ++k) {
      box[k] = Project(CornerSign(k, 2) * h, CornerSign(k, 1) * h, CornerSign(k, 0) * h);
      boxF[k] = rot.ProjectEntryF(CornerSign(k, 2) * h, CornerSign(k, 1) * h, CornerSign(k, 0) * h);
    }
    const int s = FarthestCorner([this](int k) { return Depth(k); });
    const bool withBox = rot.boundBoxStyle_ != bbNone;
    if (withBox)
      DrawFaces(s);
    if (rot.showAxes_)
      DrawAxes();
    if (withBox)
      DrawEdges(7 - s, rot.colorCubeHidLin_);
    DrawEntries();
    if (withBox)
      DrawEdges(s, rot.colorCubeFrame_);
    if (rot.showAxes_)
      DrawAxisNames();
  }

  void DrawFaces(int s)
  {
    for (int face : kBoxCornerFaces[s]) {
      std::vector<TPoint> pts;
      std::vector<TPointF> ptsF;
      int depthSum = 0;
      for (int k : kBoxFaceCorners[face]) {
        pts.push_back(box[k]);
        ptsF.push_back(boxF[k]);
        depthSum += Depth(k);
      }
      ResetPen(canvas, rot.colorCubeFrame_);
      if (rot.boundBoxStyle_ == bbFrame) {
        canvas.Brush()->SetStyle(bsClear);
      } else {
        canvas.Brush()->SetColor(BoxFaceColor(rot.colorCubeFaceLow_, rot.colorCubeFaceHigh_, -depthSum / 10, 400));
        canvas.Brush()->SetStyle(bsSolid);
      }
      if (fine)
        canvas.PolygonF(ptsF);
      else
        canvas.Polygon(pts);
    }
  }

  void DrawAxes()
  {
    const TPoint centre{rot.centX_, rot.centY_};
    const int inside = std::min(rot.axSize_, rot.halfBoxSize_);
    for (int axis = 2; axis >= 0 && fine; --axis) {
      const TPointF centreF{double(rot.centX_), double(rot.centY_)};
      const TPointF mid = AlongAxisF(axis, inside);
      ResetPen(canvas, rot.colorCubeHidLin_);
      LineF(centreF, mid);
      ResetPen(canvas, rot.colorCubeFrame_);
      LineF(mid, AlongAxisF(axis, rot.axSize_));
    }
    for (int axis = 2; axis >= 0 && !fine; --axis) {
      const TPoint mid = AlongAxis(axis, inside);
      ResetPen(canvas, rot.colorCubeHidLin_);
      Line(canvas, centre, mid);
      ResetPen(canvas, rot.colorCubeFrame_);
      Line(canvas, mid, AlongAxis(axis, rot.axSize_));
    }
  }

  void DrawEdges(int corner, TColor color)
  {
    ResetPen(canvas, color);
    for (int n : kBoxCornerEdges[corner])
      if (fine)
        LineF(boxF[corner], boxF[n]);
      else
        Line(canvas, box[corner], box[n]);
  }

  void UseCharacterFont(TColor color)
  {
    TFont& font = *canvas.Font();
    font.SetName(rot.Font()->Name());
    font.SetStyle(rot.textFontStyle_);
    font.SetHeight(-MulDiv(rot.textMarkSize_, font.PixelsPerInch(), 72));
    font.SetColor(color);
  }

  void DrawEntries()
  {
    const TRect area = canvas.ClipRect();
    int colourIndex = -1;
    TColor colour = clBlack;
    canvas.Brush()->SetStyle(bsSolid);
    ResetPen(canvas, colour);
    for (const Entry& e : rot.entries_) {
      const int command = e.command >> 5;
      if (command == 0)
        continue;
      const TPoint p = Project(e.x, e.y, e.z);
      if (fine && (command != 2 || (e.command & 0x1F) != colourIndex))
        FlushRun();
      if ((e.command & 0x1F) != colourIndex) {
        colourIndex = e.command & 0x1F;
        colour = blackWhite ? clBlack : rot.palette_[colourIndex];
        canvas.Pen()->SetColor(colour);
      }
      if (fine && command <= 2) {
        // A line goes on from where the last one ended, whatever its colour.
        const TPointF f = rot.ProjectEntryF(e.x, e.y, e.z);
        if (command == 1 || run.empty())
          run.assign(1, command == 1 ? f : penF);
        if (command == 2)
          run.push_back(f);
        penF = f;
        canvas.MoveTo(p.X, p.Y);
        continue;
      }
      switch (command) {
      case 1: canvas.MoveTo(p.X, p.Y); break;
      case 2: canvas.LineTo(p.X, p.Y); break;
      default:
        if (stamper && e.mark < 48 && !fine) {
          // Drawing one shape costs a full pass of the canvas; a stamp sets
          // the same pixels directly.
          stamper->Stamp(e.mark, colourIndex, colour, p);
          canvas.MoveTo(p.X, p.Y);
        } else {
          DrawMark(e.mark, p, fine ? rot.ProjectEntryF(e.x, e.y, e.z) : TPointF{}, colour, area);
        }
        break;
      }
      penF = fine ? rot.ProjectEntryF(e.x, e.y, e.z) : penF;
    }
    FlushRun();
  }

  // The line of the cloud so far, from its last move on.
  void FlushRun()
  {
    if (run.size() >= 2)
      canvas.PolylineF(run);
    run.clear();
  }

  // f: where the mark lies between pixels, when the canvas draws there (fine).
  void DrawMark(std::uint8_t mark, TPoint p, TPointF f, TColor colour, const TRect& area)
  {
    auto draw = [&] {
      if (fine)
        DrawMarkOnCanvasF(canvas, mark, f.X, f.Y);
      else
        DrawMarkOnCanvas(canvas, mark, p.X, p.Y);
    };
    // The next line of the cloud starts at this point, wherever the mark
    // left the pen.
    canvas.MoveTo(p.X, p.Y);
    if (mark < 48) {
      // A shape wholly outside the picture would only cost time.
      if (p.X + kMarkReach < area.Left || p.X - kMarkReach >= area.Right || p.Y + kMarkReach < area.Top ||
          p.Y - kMarkReach >= area.Bottom)
        return;
      canvas.Brush()->SetColor(colour);
      draw();
    } else {
      // A character on a solid brush of its own colour would be a block.
      UseCharacterFont(colour);
      canvas.Brush()->SetStyle(bsClear);
      draw();
      canvas.Brush()->SetStyle(bsSolid);
    }
    canvas.MoveTo(p.X, p.Y);
  }

  void DrawAxisNames()
  {
    canvas.Font()->Assign(rot.Font());
    canvas.Brush()->SetStyle(bsClear);
    for (int axis = 2; axis >= 0; --axis) {
      const std::string& name = rot.axName_[axis];
      if (name.empty())
        continue;
      const TPoint at = AlongAxis(axis, rot.axSize_ + 50);
      const TSize size = canvas.TextExtent(name);
      if (fine) {
        const TPointF f = AlongAxisF(axis, rot.axSize_ + 50);
        canvas.TextOutF(f.X - size.cx / 2.0, f.Y - size.cy / 2.0, name);
        continue;
      }
      canvas.TextOut(at.X - size.cx / 2, at.Y - size.cy / 2, name);
    }
  }
};

void TRot3D::Draw(TCanvas& target, const DrawOptions& options)
{
  TCanvas* canvas = &target;
  if (OnBeforeRenderData)
    OnBeforeRenderData(this, canvas);
  if (canvas != nullptr) {
    // Fonts are sized in screen pixels, which a printer canvas's mapping
    // scales like everything else.
    TFont& font = *canvas->Font();
    const int ppi = font.PixelsPerInch();
    font.SetPixelsPerInch(Screen().PixelsPerInch());
    Drawing{*this, *canvas, options.blackWhite, MarkStamper::For(*canvas, options.raster)}.Run();
    font.SetPixelsPerInch(ppi);
  }
  if (OnDataRendered && canvas != nullptr)
    OnDataRendered(this, canvas);
}

void TRot3D::DrawExportFrame(TCanvas& canvas, bool withFrame, TColor edge)
{
  if (!withFrame)
    return;
  // The frame keeps its own lines, whatever pen the handlers left behind.
  ResetPen(canvas, edge);
  DrawFrame(canvas, frameStyle_, 0, 0, Width() - 1, Height() - 1, 0xFFFFFF, 0xC0C0C0, 0x808080, clBlack, edge);
}

void TRot3D::SetSmooth(bool value)
{
  if (value == smooth_)
    return;
  smooth_ = value;
  Invalidate();
}

void TRot3D::Paint()
{
  TCanvas& canvas = *Canvas();
  canvas.SetSmooth(smooth_);
  canvas.ResetClip();
  canvas.Pen()->SetMode(pmCopy);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(colodAdive_);
  canvas.FillRect(Rect(0, 0, Width(), Height()));
  // A figure's canvas is no bitmap: its marks are drawn as shapes.
  TBitmap* raster = &canvas == ControlBitmap()->Canvas() ? ControlBitmap() : nullptr;
  Draw(canvas, {false, raster});
  DrawExportFrame(canvas, true, colorFrame_);
}

void TRot3D::RenderToBitmap(TBitmap& bitmap, bool withFrame)
{
  bitmap.SetSize(Width(), Height());
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font()->Assign(Font());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(colodAdive_);
  canvas.FillRect(Rect(0, 0, Width(), Height()));
  Draw(canvas, {false, &bitmap});
  DrawExportFrame(canvas, withFrame, colorFrame_);
}

std::string TRot3D::ExportFileName(const std::string& fileName, const std::string& extension)
{
  // Only the name is cut at its first dot: a dot in a folder name stays.
  const std::string name = ExtractFileName(fileName);
  return ExtractFilePath(fileName) + name.substr(0, name.find('.')) + extension;
}

void TRot3D::CopyToClipboard(bool withFrame)
{
  TBitmap bitmap;
  RenderToBitmap(bitmap, withFrame);
  Clipboard().Assign(&bitmap);
}

void TRot3D::CopyToBMP(const std::string& fileName, bool withFrame)
{
  TBitmap bitmap;
  RenderToBitmap(bitmap, withFrame);
  const std::vector<std::uint8_t> bytes = bitmap.SaveToBytes();
  SaveFileAtomically(ExportFileName(fileName, ".bmp"),
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TRot3D::CopyToWMF(const std::string& fileName, bool withFrame)
{
  const int w = Width() + 1, h = Height() + 1;
  TMetafileCanvas canvas(w, h);
  canvas.Font()->Assign(Font());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(colodAdive_);
  canvas.Pen()->SetStyle(psClear);
  canvas.FillRect(Rect(0, 0, w, h));
  canvas.SetClipRect(Rect(0, 0, w, h));
  Draw(canvas, {});
  DrawExportFrame(canvas, withFrame, colorFrame_);
  canvas.SaveToFile(ExportFileName(fileName, ".wmf"));
}

void TRot3D::PrintIt(bool blackWhite, bool withFrame, double scale)
{
  if (!(scale > 0) || !std::isfinite(scale))
    throw EVRKRot3DError("Component \"" + Name() + "\": the print scale must be a number above 0");
  TPrinter& printer = Printer();
  printer.SetTitle(Name());
  printer.BeginDoc();
  try {
    TCanvas& canvas = *printer.Canvas();
    const int screen = Screen().PixelsPerInch();
    canvas.SetMapMode(TCanvas::mmIsotropic);
    canvas.SetWindowExt(screen, screen);
    canvas.SetViewportExt(RoundInt(scale * printer.PixelsPerInchX()), RoundInt(scale * printer.PixelsPerInchY()));
    const int printedWidth = RoundInt(Width() * scale * printer.PixelsPerInchX() / screen);
    canvas.SetViewportOrg((printer.PhysicalWidth() - printedWidth) / 2, printer.PixelsPerInchY() / 2);
    canvas.SetClipRect(Rect(0, 0, Width(), Height()));
    canvas.Font()->Assign(Font());
    canvas.Pen()->SetStyle(psClear);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(blackWhite ? clWhite : colodAdive_);
    canvas.FillRect(Rect(0, 0, Width(), Height()));
    Draw(canvas, {blackWhite});
    ResetPen(canvas, clBlack);
    if (withFrame)
      DrawFrame(canvas, frameStyle_, 0, 0, Width(), Height(), 0xFFFFFF, 0xC0C0C0, 0x808080, clBlack,
                blackWhite ? clBlack : colorFrame_);
    canvas.ResetClip();
    canvas.ResetMapping();
    printer.EndDoc();
  } catch (...) {
    printer.Abort();
    throw;
  }
}

}  // namespace vrk
