// Landmark symbol repository files (TSymbolRepository): what loads is drawn,
// stored, loaded again and stored the same.
#include "fuzz.h"

#include "geo/geomap.h"
#include "platform/graphics.h"

namespace {

// Stores the repository to a scratch file, returns its bytes as a string and deletes the file.
std::string Stored(const vrk::TSymbolRepository& r)
{
  const std::string name = vrk::fuzz::ScratchName("-sym.xml");
  r.StoreOnFile(name, "fuzz");
  const auto bytes = vrk::fuzz::FileBytes(name);
  std::remove(name.c_str());
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::fuzz::EnsurePlatform();
  vrk::TSymbolRepository r(nullptr);
  if (!r.LoadFromFile(vrk::fuzz::ScratchFile(data, size, ".xml"), ""))
    return 0;
  // Each loaded symbol is drawn at the centre of a 64 x 64 bitmap with the values read from the
  // file, so out-of-range sizes, directions or lengths must not crash drawing.
  vrk::TBitmap bitmap(64, 64);
  for (int i = 1; i <= r.NumEntries(); ++i) {
    const vrk::TSymbol s = r.GetValues(i);
    vrk::DrawLandMarkSymbolOnCanvas(*bitmap.Canvas(), 32, 32, s.Element, s.ColorFg, s.ColorBg, s.Size, s.Dir, s.Leng,
                                    s.Transp);
  }
  const std::string first = Stored(r);
  // A fresh repository loads the stored file. It must have the same count and equal entries at
  // each 1-based index, and it must store to the same bytes.
  vrk::TSymbolRepository back(nullptr);
  const std::string name = vrk::fuzz::ScratchFile(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), ".xml");
  vrk::fuzz::Require(back.LoadFromFile(name, "fuzz"));
  vrk::fuzz::Require(back.NumEntries() == r.NumEntries());
  for (int i = 1; i <= r.NumEntries(); ++i)
    vrk::fuzz::Require(back.GetValues(i) == r.GetValues(i));
  vrk::fuzz::Require(Stored(back) == first);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TSymbolRepository r(nullptr);
  // Entries are numbered from 1, as in the loop below.
  r.SetNEntries(9);
  for (int i = 1; i <= 9; ++i) {
    vrk::TSymbol s;
    // i % 9 gives element values 1 to 8 and then 0 for i = 9, so each value from 0 to 8 appears
    // once.
    s.Element = static_cast<vrk::TLandMarkElement>(i % 9);
    s.Size = i;
    s.ColorFg = static_cast<vrk::TColor>(0x102030 * i);
    s.Transp = i % 2 == 1;
    s.Dir = 10 * i;
    s.Leng = 3 * i;
    // A name with angle brackets, an ampersand and quotes covers XML escaping.
    s.Name = "Symbol <" + std::to_string(i) + "> & \"Co\"";
    s.Category = -i;
    r.SetValues(i, s);
  }
  vrk::fuzz::WriteSeed(dir, "symbols-9.xml", Stored(r));
}
