/*
 * Holds the settings of a chart's background picture or coloured area, and paints that background.
 * Each TBakGndImg setter stores its value and then calls Changed, which passes the change on to
 * OnChange when one is set. DrawBackground fills the data area with the chart colour. When a
 * picture name is set, it loads the picture through LoadPicture, which keeps the decoded bitmap
 * until the file's write time or size changes, and draws it plain, stretched or tiled inside a
 * clip. Without a picture, it may then fill a band or rectangle, given in layer 1's world
 * coordinates, with the area colour.
 */
#include "charting/dadive.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "charting/dadive_p.h"

namespace vrk {

// ---- TBakGndImg ------------------------------------------------------------------------

void TBakGndImg::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TBakGndImg::SetName(const std::string& value)
{
  // Without includePath_, only the file name is kept, so /img/bg.png becomes bg.png.
  name_ = includePath_ ? value : std::filesystem::path(value).filename().string();
  Changed();
}

void TBakGndImg::SetIncludePath(bool value)
{
  includePath_ = value;
  // Turning the path off strips the stored name at once. Turning it back on cannot bring back the
  // directory that was dropped.
  if (!value)
    name_ = std::filesystem::path(name_).filename().string();
  Changed();
}

void TBakGndImg::SetFillMode(TBkgFill value)
{
  fillMode_ = value;
  Changed();
}

void TBakGndImg::SetAreaMode(TBGAreaMode value)
{
  areaMode_ = value;
  Changed();
}

void TBakGndImg::SetAreaColor(TColor value)
{
  areaColor_ = value;
  Changed();
}

void TBakGndImg::SetAreaLeft(double value)
{
  areaLeft_ = value;
  Changed();
}

void TBakGndImg::SetAreaRight(double value)
{
  areaRight_ = value;
  Changed();
}

void TBakGndImg::SetAreaTop(double value)
{
  areaTop_ = value;
  Changed();
}

void TBakGndImg::SetAreaBottom(double value)
{
  areaBottom_ = value;
  Changed();
}

// ---- Background ------------------------------------------------------------------------

namespace {

// Loads the picture unless the kept one still matches the file; false when
// the file cannot be read as a picture or holds none.
bool LoadPicture(TDAdiveBackground& pic, const std::string& name)
{
  std::error_code ec;
  // The error_code overloads report a missing or unreadable file through ec instead of throwing.
  // The size is asked for only when the stamp was read.
  const auto stamp = std::filesystem::last_write_time(name, ec);
  const auto size = ec ? 0 : std::filesystem::file_size(name, ec);
  if (ec) {
    pic.loaded = false;
    return false;
  }
  // With the same name, write time and size, the bitmap decoded earlier is reused without reading
  // the file again.
  if (pic.loaded && pic.name == name && pic.stamp == stamp && pic.size == size)
    return true;
  // Cleared first, so that a failed or empty load leaves the picture marked as not loaded.
  pic.loaded = false;
  try {
    pic.bitmap.LoadFromFile(name);
  } catch (const Exception&) {
    return false;
  }
  if (pic.bitmap.Empty() || pic.bitmap.Width() <= 0 || pic.bitmap.Height() <= 0)
    return false;
  pic.name = name;
  pic.stamp = stamp;
  pic.size = size;
  pic.loaded = true;
  return true;
}

}  // namespace

void TCustomDAdive::DrawBackground(TCanvas& canvas, int left, int top)
{
  // The data bitmap is sized first, because w and h are taken from it even when drawing on another
  // canvas.
  SizeDataBitmap(canvas.IsPrinter());
  const int w = dataBmp_->Width();
  const int h = dataBmp_->Height();
  const TRect area = Bounds(left, top, w, h);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Pen()->SetWidth(1);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(chartColor_);
  canvas.Pen()->SetColor(chartFrameColor_);
  TBakGndImg& img = *backGroundImg_;
  if (!img.Name().empty()) {
    // A picture that cannot be loaded leaves just the chart colour.
    if (!LoadPicture(*picture_, img.Name())) {
      canvas.FillRect(area);
      img.name_.clear();  // forgotten quietly: no repaint from inside the drawing
      return;
    }
    const TBitmap& pic = picture_->bitmap;
    const bool hadClip = canvas.HasClip();
    const TRect oldClip = canvas.ClipRect();
    TRect clip = area;
    // The picture is clipped to where the area overlaps any clip already set. The old clip is put
    // back afterwards.
    if (hadClip)
      IntersectRect(clip, area, oldClip);
    canvas.SetClipRect(clip);
    switch (img.FillMode()) {
      case bfSimple:
        canvas.FillRect(area);
        canvas.Draw(left, top, &pic);
        break;
      case bfStretch: canvas.StretchDraw(area, &pic); break;
      case bfTile:
        // (w - 1) / width + 1 tiles per row. For w = 100 and a tile 40 wide, columns 0 to 2 are
        // drawn and the clip cuts off the last 20 pixels. For w = 80, columns 0 and 1 fit exactly.
        for (int col = 0; col <= (w - 1) / pic.Width(); ++col)
          for (int row = 0; row <= (h - 1) / pic.Height(); ++row)
            canvas.Draw(left + col * pic.Width(), top + row * pic.Height(), &pic);
        break;
    }
    if (hadClip)
      canvas.SetClipRect(oldClip);
    else
      canvas.ResetClip();
    return;
  }
  // FillBitmap is used only when painting the data bitmap itself at its origin; any other target
  // gets a plain FillRect.
  if (&canvas == dataBmp_->Canvas() && left == 0 && top == 0)
    FillBitmap(*dataBmp_);
  else
    canvas.FillRect(area);
  if (img.AreaMode() == bamNone)
    return;
  canvas.Brush()->SetColor(img.AreaColor());
  canvas.Pen()->SetColor(img.AreaColor());
  int xl = 0, yt = 0, xr = 0, yb = 0;
  WorldToScreen(1, img.AreaLeft(), img.AreaTop(), xl, yt);
  WorldToScreen(1, img.AreaRight(), img.AreaBottom(), xr, yb);
  // The world edges become screen pixels, are clipped, and are then shifted by the margins into
  // the data area's own coordinates, whose origin is 0, 0.
  xl = ClipCoord(xl) - marginLeft_;
  xr = ClipCoord(xr) - marginLeft_;
  yt = ClipCoord(yt) - marginTop_;
  yb = ClipCoord(yb) - marginTop_;
  TRect r;
  switch (img.AreaMode()) {
    case bamNone: return;
    // Each mode uses only the edges it needs. Left, right, top and bottom run from the data area's
    // border to one edge, and the stripes span the full other dimension.
    case bamLeft: r = Ordered(0, 0, xl, h); break;
    case bamRight: r = Ordered(xr, 0, w, h); break;
    case bamTop: r = Ordered(0, 0, w, yt); break;
    case bamBottom: r = Ordered(0, yb, w, h); break;
    case bamVStripe: r = Ordered(xl, 0, xr, h); break;
    case bamHStripe: r = Ordered(0, yt, w, yb); break;
    case bamRect: r = Ordered(xl, yt, xr, yb); break;
  }
  // Moved to the target position and cut to the area, so the band never spills outside the data
  // area.
  OffsetRect(r, left, top);
  IntersectRect(r, r, area);
  canvas.FillRect(r);
}

}  // namespace vrk
