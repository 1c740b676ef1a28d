/*
 * Reads and writes picture bytes for graphics and pictures. TGraphic sends its file and stream
 * loads and saves through LoadFromBytes and SaveToBytes. Files are read whole, and saves go
 * through a temporary file. The pixel limit is one atomic value shared by all graphics. TPicture
 * owns at most one graphic: it picks the type by file extension, copies a source as a TJPEGImage
 * or else a TBitmap, and reports each replacement through OnChange.
 */
#include "platform/graphics.h"

#include "platform/graphics_p.h"
#include "platform/jpeg.h"
#include "platform/safefile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vrk {

// ---- Graphics -----------------------------------------------------------------

std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName)
{
  std::ifstream in(fileName, std::ios::binary);
  // errno still holds the reason the open failed when the message is built.
  if (!in)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  // Reads to the end of the file, so an empty file gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Through a temporary file: a failed save keeps the previous picture.
void WriteWholeFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
{
  SaveFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

void TGraphic::SetTransparent(bool transparent)
{
  // A call that changes nothing fires no OnChange.
  if (transparent == transparent_)
    return;
  transparent_ = transparent;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
  LoadFromBytes(ReadWholeFile(fileName));
}

void TGraphic::SaveToFile(const std::string& fileName) const
{
  WriteWholeFile(fileName, SaveToBytes());
}

void TGraphic::LoadFromStream(TStream& stream)
{
  // Only the bytes from the current position on are read: Size 100 at Position 40 gives 60. A
  // position past the end gives 0.
  const std::int64_t count = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  // An empty stream still reaches LoadFromBytes, with no bytes.
  if (count > 0)
    stream.ReadBuffer(bytes.data(), count);
  LoadFromBytes(bytes);
}

void TGraphic::SaveToStream(TStream& stream) const
{
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  // An empty save writes nothing to the stream.
  if (!bytes.empty())
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TGraphic::Changed()
{
  // modified_ is set before the handler runs, so the handler sees it set.
  modified_ = true;
  if (OnChange)
    OnChange(this);
}

void TGraphic::Progress(TProgressStage stage, int percentDone)
{
  if (OnProgress)
    OnProgress(this, stage, percentDone, false, TRect{}, std::string());
}

namespace {
std::atomic<std::int64_t> maxPicturePixels{100'000'000};
}

std::int64_t TGraphic::MaxPixels() { return maxPicturePixels.load(); }

// Values below 1 are stored as 1, so 0 or -5 gives 1.
void TGraphic::SetMaxPixels(std::int64_t pixels) { maxPicturePixels.store(std::max<std::int64_t>(pixels, 1)); }

// ---- Pictures ------------------------------------------------------------------

namespace {

std::string LowerExtension(const std::string& fileName)
{
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so "a.d/file" gives "". Otherwise the
  // dot is kept and the result lowered: "X.JPG" gives ".jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string();
  std::string ext = fileName.substr(dot);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::unique_ptr<TGraphic> CloneGraphic(const TGraphic* graphic)
{
  if (graphic == nullptr)
    return nullptr;
  std::unique_ptr<TGraphic> copy;
  // Any graphic other than a TJPEGImage is copied into a new TBitmap through Assign.
  if (dynamic_cast<const TJPEGImage*>(graphic) != nullptr)
    copy = std::make_unique<TJPEGImage>();
  else
    copy = std::make_unique<TBitmap>();
  copy->Assign(graphic);
  return copy;
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Assign(const TPersistent* source)
{
  if (source == nullptr) {
    SetGraphic(nullptr);
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    // Assigning a picture to itself is skipped and fires no change.
    if (picture != this)
      SetGraphic(picture->Graphic());
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::SetGraphic(const TGraphic* graphic)
{
  graphic_ = CloneGraphic(graphic);
  Changed();
}

TBitmap* TPicture::Bitmap()
{
  // Without a bitmap, the current graphic (or none) is replaced by an empty TBitmap.
  if (dynamic_cast<TBitmap*>(graphic_.get()) == nullptr) {
    graphic_ = std::make_unique<TBitmap>();
    Changed();
  }
  return static_cast<TBitmap*>(graphic_.get());
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::LoadFromFile(const std::string& fileName)
{
  const std::string ext = LowerExtension(fileName);
  std::unique_ptr<TGraphic> graphic;
  if (ext == ".bmp")
    graphic = std::make_unique<TBitmap>();
  else if (ext == ".jpg" || ext == ".jpeg")
    graphic = std::make_unique<TJPEGImage>();
  else
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  // The file is loaded before graphic_ is replaced, so a load that throws keeps the old graphic
  // and fires no change.
  graphic->LoadFromFile(fileName);
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::SaveToFile(const std::string& fileName) const
{
  // With no graphic nothing is written and no file is made.
  if (graphic_)
    graphic_->SaveToFile(fileName);
}

void TPicture::Changed()
{
  if (OnChange)
    OnChange(this);
}

}  // namespace vrk
