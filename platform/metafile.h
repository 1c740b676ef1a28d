#pragma once

#include "platform/graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

struct TMetafileData;

// A canvas that records its drawing as vector records of an enhanced
// metafile: lines, polylines, shapes, fills, pixels, text and pictures, each
// with the pen, brush, font, raster mode and clip it was drawn with, in
// device pixels (the canvas's mapping applied). It also draws into a picture
// of its own, as a bitmap's canvas does, so that Pixels and the text
// measures answer as they would on screen.
class TMetafileCanvas : public TCanvas {
public:
  // A picture of width x height pixels; its frame in the file is that size
  // at the canvas's PixelsPerInch when it is saved.
  TMetafileCanvas(int width, int height);
  ~TMetafileCanvas() override;
  std::string ClassName() const override { return "TMetafileCanvas"; }

  // The canvas's other forms of these shapes.
  using TCanvas::Ellipse;
  using TCanvas::Polygon;
  using TCanvas::Polyline;
  using TCanvas::Rectangle;
  void Polyline(const std::vector<TPoint>& points) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void FillRect(const TRect& rect) override;
  void FrameRect(const TRect& rect) override;
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY) override;
  void Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY) override;
  void Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY) override;
  void InvertRect(const TRect& rect) override;
  void SetPixels(int x, int y, TColor color) override;
  void TextOut(int x, int y, const std::string& text) override;
  void TextRect(const TRect& rect, int x, int y, const std::string& text) override;
  void Draw(int x, int y, const TGraphic* graphic) override;
  void StretchDraw(const TRect& dest, const TGraphic* graphic) override;
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect) override;

  // Drawing records so far, the objects and settings they select included.
  int RecordCount() const;
  // The whole file: header, the records, end record.
  std::vector<std::uint8_t> SaveToBytes() const;
  // Written through a temporary file beside the target (EFCreateError,
  // EWriteError), so a failure leaves a previous file as it was.
  void SaveToFile(const std::string& fileName) const;

private:
  std::unique_ptr<TMetafileData> m_;
};

}  // namespace vrk
