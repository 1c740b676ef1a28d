// Associative array XML streams (TAssocArray); an array that loads writes
// and reads back entry for entry.
#include "fuzz.h"

#include "base/dstruct.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TMemoryStream stream;
  vrk::fuzz::MemoryStreamOf(stream, data, size);
  vrk::TAssocArray array(nullptr);
  // An input the reader rejects ends the run unchecked; only an array that loaded has to survive
  // being written and read again.
  if (!array.ReadFromXMLStream(stream, ""))
    return 0;
  vrk::TMemoryStream written;
  array.WriteToXMLStream(written, true, "again");
  // Rewinding is needed because writing leaves the position after the written text, where the
  // reader would find nothing.
  written.SetPosition(0);
  vrk::TAssocArray again(nullptr);
  // The copy is read under the name "again", the same name it was written with.
  vrk::fuzz::Require(again.ReadFromXMLStream(written, "again"));
  vrk::fuzz::Require(again.NumEntries() == array.NumEntries());
  // Entries are indexed from 1 to NumEntries, and each key and each value, compared as text, must
  // come back at the same index, so order is kept as well.
  for (int i = 1; i <= array.NumEntries(); ++i)
    vrk::fuzz::Require(again.GetKeys(i) == array.GetKeys(i) &&
                       again.GetValues(i).AsString() == array.GetValues(i).AsString());
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TAssocArray array(nullptr);
  // The seed has XML-special characters in a string and one value of each variant kind, with
  // limits such as 65535 and 1 << 60.
  array.Add("name", vrk::TVariant(std::string("a <b> & \"c\"")));
  array.Add("count", vrk::TVariant(std::int32_t{-42}));
  array.Add("big", vrk::TVariant(std::int64_t{1} << 60));
  array.Add("ratio", vrk::TVariant(0.125));
  array.Add("single", vrk::TVariant(1.5f));
  array.Add("byte", vrk::TVariant(std::uint8_t{200}));
  array.Add("word", vrk::TVariant(std::uint16_t{65535}));
  array.Add("flag", vrk::TVariant(true));
  vrk::TVariant money;
  money.SetFromString(vrk::varCurrency, "-1234.5678");
  array.Add("money", money);
  vrk::TMemoryStream stream;
  array.WriteToXMLStream(stream, true, "seed");
  // The seed is the stream's whole buffer: Size bytes from Memory.
  const auto* bytes = static_cast<const char*>(stream.Memory());
  vrk::fuzz::WriteSeed(dir, "entries.xml", std::string_view(bytes, static_cast<std::size_t>(stream.Size())));
}
