#pragma once

#include "platform/graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

struct TJPEGData;

// A JPEG picture, decoded with libjpeg. Loading keeps the file's bytes, so a
// save writes them back unchanged; a picture assigned from another graphic is
// compressed at CompressionQuality when saved.
class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;
  std::string ClassName() const override { return "TJPEGImage"; }
  void Assign(const TPersistent* source) override;

  int Width() const override;
  int Height() const override;
  // A JPEG picture's size comes from its data only.
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  bool Empty() const override;

  // Whether the picture has one channel.
  bool Grayscale() const;
  // Quality of the next save, 1..100.
  int CompressionQuality() const;
  void SetCompressionQuality(int quality);  // 1..100

  // Raises EInvalidGraphic when libjpeg cannot decode the data.
  void LoadFromBytes(const std::vector<std::uint8_t>& bytes) override;
  std::vector<std::uint8_t> SaveToBytes() const override;

protected:
  void Draw(TCanvas& canvas, const TRect& dest) const override;

private:
  std::unique_ptr<TJPEGData> d_;
};

class TBitmap;

// Decodes a JPEG picture only as finely as a box of boxWidth x boxHeight
// pixels needs, through libjpeg's scaled decoding: at the smallest of 1/8,
// 2/8, ..., 8/8 of its size that still covers the picture fitted into the box
// with its aspect kept (a box side below 1 counts as 1). bitmap becomes a
// 24-bit picture of the decoded size. Raises EInvalidGraphic, leaving bitmap
// alone, when the data is no JPEG picture this decoder reads or the picture
// needs more memory than a decode may take.
void LoadJPEGScaled(const std::vector<std::uint8_t>& bytes, int boxWidth, int boxHeight, TBitmap& bitmap);

// The size of a JPEG picture, read from its header alone. Raises
// EInvalidGraphic when the data starts with no JPEG header.
TSize JPEGSize(const std::vector<std::uint8_t>& bytes);

// Decodes a JPEG picture without holding it whole: take gets each row, top
// down, as 32-bit B, G, R, x pixels (x is 255); progress, when set, gets the
// percentage done. No picture limit applies: the caller has taken the size
// from JPEGSize. Raises EInvalidGraphic, as LoadFromBytes does, for data that
// is no JPEG picture, is corrupt or ends early; what take or progress raise
// ends the decoding and passes on.
void ReadJPEGRows(const std::vector<std::uint8_t>& bytes,
                  const std::function<void(int row, const std::uint32_t* pixels)>& take,
                  const std::function<void(int percent)>& progress = nullptr);
// The same for a file, read as it is decoded; EFOpenError when the file
// cannot be opened.
TSize JPEGFileSize(const std::string& fileName);
void ReadJPEGFileRows(const std::string& fileName,
                      const std::function<void(int row, const std::uint32_t* pixels)>& take,
                      const std::function<void(int percent)>& progress = nullptr);

}  // namespace vrk
