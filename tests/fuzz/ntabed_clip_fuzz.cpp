// The table editor's "Extract from Clipboard": any clipboard text is taken
// into the table; what it took, copied and extracted again, copies the same.
#include "fuzz.h"

#include "controls/ntabed.h"
#include "platform/clipbrd.h"
#include "platform/forms.h"

namespace {

// A form holding a 12 x 10 table editor whose clipboard copies use full precision.
struct Editor {
  vrk::TForm form{nullptr};
  vrk::TNTabEd* ed;
  Editor() : ed(new vrk::TNTabEd(&form))
  {
    form.SetBounds(0, 0, 500, 400);
    ed->SetParent(&form);
    ed->SetBounds(0, 0, 480, 380);
    ed->Redimension(12, 10);
    ed->SetClipboardUseFullPrec(true);
  }
  // Puts the text on the clipboard and extracts it over a selection of the whole table.
  void Extract(const std::string& text)
  {
    vrk::Clipboard().SetAsText(text);
    ed->PopupMenuClickSelAll(nullptr);
    ed->PopupMenuClickExtClip(nullptr);
  }
  // Selects the whole table, copies it and returns the clipboard text.
  std::string Copied()
  {
    ed->PopupMenuClickSelAll(nullptr);
    ed->PopupMenuClickCopy(nullptr);
    return vrk::Clipboard().AsText();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::fuzz::EnsurePlatform();
  Editor a;
  a.Extract(std::string(vrk::fuzz::Text(data, size)));
  const std::string first = a.Copied();
  // A second, fresh editor, so the second extraction starts from an empty table rather than from
  // what the first input left.
  Editor b;
  b.Extract(first);
  vrk::fuzz::Require(b.Copied() == first);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::EnsurePlatform();
  Editor a;
  for (int c = 1; c <= 12; ++c)
    for (int r = 1; r <= 10; ++r)
      a.ed->SetElem(c, r, (c - 6) * 1.25e-3 + r * 1000.5);
  // One missing cell, so the seed also covers how missing values are copied.
  a.ed->SetCellState(3, 2, vrk::csMissing);
  vrk::fuzz::WriteSeed(dir, "table-12x10.txt", a.Copied());
  // A second seed copies the same table with full precision off.
  a.ed->SetClipboardUseFullPrec(false);
  vrk::fuzz::WriteSeed(dir, "table-12x10-rounded.txt", a.Copied());
  // Tabs, spaces, commas and every line-end style, with an overflowing exponent and NAN.
  vrk::fuzz::WriteSeed(dir, "mixed-line-ends.txt", "1\t2 3\r4,5\t6\n-7e-3 x\r\n\t\t8e+300 1e400 NAN\n");
}
