#pragma once

#include "platform/classes.h"

#include <string>

namespace vrk {

class TBitmap;

// Clipboard format numbers as the platform counts them.
constexpr unsigned CF_TEXT = 1;
constexpr unsigned CF_BITMAP = 2;
constexpr unsigned CF_DIB = 8;
constexpr unsigned CF_UNICODETEXT = 13;

// The system clipboard: text (UTF-8) and pictures.
class TClipboard : public TPersistent {
public:
  std::string ClassName() const override { return "TClipboard"; }

  // Text on the clipboard; the setter replaces the content with it.
  std::string AsText() const;  // empty when the clipboard holds no text
  void SetAsText(const std::string& text);

  // Puts a copy of a graphic (any TGraphic) or of a picture's graphic on the clipboard.
  void Assign(const TPersistent* source) override;
  // Copies the clipboard's picture into bitmap (32 bit); false, leaving
  // bitmap alone, when it holds none.
  bool GetBitmap(TBitmap& bitmap) const;

  // Whether the clipboard holds the format.
  bool HasFormat(unsigned format) const;
  // Empties the clipboard.
  void Clear();
};

// The process's clipboard object.
TClipboard& Clipboard();

}  // namespace vrk
