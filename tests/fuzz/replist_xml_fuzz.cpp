// Report list XML state files (TRLData); a list that loads saves and reads
// back identical, and a refused file leaves the list as it was.
#include "fuzz.h"

#include "controls/replist.h"

namespace {

// Flattens a list into one string for comparison: its size, common header, comment, each column's
// name, format and check flag, and every cell of every row including column 0, separated by "|".
std::string Content(const vrk::TRLData& d)
{
  std::string s = std::to_string(d.NrOfColumns()) + "x" + std::to_string(d.NrOfRows()) + d.CommonHeader() +
                  "|" + d.Comment() + "|";
  for (int c = 1; c <= d.NrOfColumns(); ++c)
    s += d.GetColName(c) + "|" + d.GetColumnFormat(c) + (d.GetCheckedCol(c) ? "|cb|" : "|");
  for (int r = 1; r <= d.NrOfRows(); ++r)
    for (int c = 0; c <= d.NrOfColumns(); ++c)
      s += d.Cells()->GetString(c, r) + "|";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  // A 2 x 2 list with one filled cell, so a refused file can be shown to leave the list unchanged.
  vrk::TRLData list(nullptr);
  list.SetNrCols(2);
  list.SetNrRows(2);
  list.SetElem(1, 1, "before");
  const std::string before = Content(list);
  const std::string file = vrk::fuzz::ScratchFile(data, size, ".xml");
  if (!list.LoadFromXMLFile(file, "")) {
    vrk::fuzz::Require(Content(list) == before);
    return 0;
  }
  // An empty scratch file with the "-copy.xml" suffix serves as the save target.
  const std::string copy = vrk::fuzz::ScratchFile(nullptr, 0, "-copy.xml");
  list.SaveAsXMLFile(copy, "again");
  vrk::TRLData again(nullptr);
  vrk::fuzz::Require(again.LoadFromXMLFile(copy, "again"));
  // Equal flattened content means the reloaded list matches in size, column settings and every
  // cell.
  vrk::fuzz::Require(Content(again) == Content(list));
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::TRLData list(nullptr);
  list.SetNrCols(3);
  list.SetNrRows(4);
  list.SetColName(1, "A & <b>");
  // A column format with brackets, "|" separators and quotes, so the seed covers these characters
  // inside an attribute.
  list.SetColumnFormat(2, "[c:8][150]red|green|\"blue\"");
  list.SetCheckedCol(3, true);
  list.SetElem(1, 1, "row one");
  list.SetElem(2, 2, "<b>&amp; \"quoted\"</b>");
  list.SetElem(3, 3, "checked");
  // A checked cell in the checked column.
  list.SetElemChecked(3, 3, true);
  // UTF-8 bytes and a tab inside a cell.
  list.SetElem(1, 4, "\xC3\xA4\xE2\x82\xAC tab\tend");
  list.SetComment("a comment");
  const std::string name = vrk::fuzz::ScratchName(".xml");
  list.SaveAsXMLFile(name, "cells");
  vrk::fuzz::WriteSeed(dir, "list.xml", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
}
