/*
 * Reaches the Qt application's clipboard on every call through SystemClipboard, which throws when
 * there is no QGuiApplication or no clipboard, and converts between std::string and QString or
 * between the platform's graphics and QImage.
 */
#include "platform/clipbrd.h"

#include "platform/graphics.h"
#include "platform/graphics_p.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vrk {

namespace {

QClipboard& SystemClipboard()
{
  QClipboard* clipboard = qGuiApp != nullptr ? QGuiApplication::clipboard() : nullptr;
  if (clipboard == nullptr)
    throw Exception("Cannot open clipboard");
  return *clipboard;
}

}  // namespace

std::string TClipboard::AsText() const
{
  return SystemClipboard().text().toStdString();
}

void TClipboard::SetAsText(const std::string& text)
{
  SystemClipboard().setText(QString::fromStdString(text));
}

void TClipboard::Assign(const TPersistent* source)
{
  // A picture is unwrapped to its graphic; a picture holding no graphic leaves the clipboard as it
  // was.
  if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    if (picture->Graphic() != nullptr)
      Assign(picture->Graphic());
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    SystemClipboard().setImage(GraphicToImage(*graphic));
    return;
  }
  // Any other source goes to TPersistent::Assign.
  TPersistent::Assign(source);
}

bool TClipboard::GetBitmap(TBitmap& bitmap) const
{
  const QImage image = SystemClipboard().image();
  if (image.isNull())
    return false;
  // Whatever format the clipboard held, the bitmap receives 32-bit RGB.
  SetBitmapImage(bitmap, image.convertToFormat(QImage::Format_RGB32));
  return true;
}

bool TClipboard::HasFormat(unsigned format) const
{
  const QMimeData* data = SystemClipboard().mimeData();
  if (data == nullptr)
    return false;
  // Both text numbers map to Qt's text check and both bitmap numbers to its image check; any other
  // number gives false.
  switch (format) {
  case CF_TEXT:
  case CF_UNICODETEXT: return data->hasText();
  case CF_BITMAP:
  case CF_DIB: return data->hasImage();
  default: return false;
  }
}

void TClipboard::Clear()
{
  SystemClipboard().clear();
}

TClipboard& Clipboard()
{
  // Built on first call and shared by every caller.
  static TClipboard clipboard;
  return clipboard;
}

}  // namespace vrk
