// String table XML state files (TStringArray); a table that loads saves and
// reads back cell for cell.
#include "fuzz.h"

#include "base/dstruct.h"

namespace {

// Compares the sizes, then every cell of rows 1 onward, including column 0.
void RequireSame(const vrk::TStringArray& a, const vrk::TStringArray& b)
{
  vrk::fuzz::Require(a.NrOfColumns() == b.NrOfColumns() && a.NrOfRows() == b.NrOfRows());
  for (int r = 1; r <= a.NrOfRows(); ++r)
    for (int c = 0; c <= a.NrOfColumns(); ++c)
      vrk::fuzz::Require(a.GetString(c, r) == b.GetString(c, r));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TStringArray table(nullptr);
  if (!table.LoadFromXMLFile(vrk::fuzz::ScratchFile(data, size, ".xml"), ""))
    return 0;
  // An empty scratch file with the "-copy.xml" suffix serves as the save target.
  const std::string copy = vrk::fuzz::ScratchFile(nullptr, 0, "-copy.xml");
  table.SaveAsXMLFile(copy, "again");
  vrk::TStringArray again(nullptr);
  vrk::fuzz::Require(again.LoadFromXMLFile(copy, "again"));
  RequireSame(table, again);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TStringArray table(nullptr);
  table.Resize(3, 4);
  table.SetString(0, 1, "row one");
  table.SetString(1, 1, "1.5");
  table.SetString(2, 2, "<b>&amp; \"quoted\"</b>");
  // A NUL byte inside a cell. It is added with +, because a string literal would end at it.
  table.SetString(3, 4, std::string("tab\tnul") + '\0' + "end");
  // UTF-8 bytes in a cell.
  table.SetString(1, 3, "\xC3\xA4\xE2\x82\xAC");
  const std::string name = vrk::fuzz::ScratchName(".xml");
  table.SaveAsXMLFile(name, "cells");
  vrk::fuzz::WriteSeed(dir, "table.xml", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
}
