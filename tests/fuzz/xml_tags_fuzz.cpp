// The XML tag readers behind every XML state file, on streams and on text
// files, and the line and attribute readers beside them.
#include "fuzz.h"

#include "base/streams.h"
#include "base/stringl.h"
#include "platform/textfile.h"

namespace {

// The last entry is empty and sits at index size - 1. The ReadStreamUntilTagList loop below stops
// when the reader reports that index.
constexpr std::string_view kTags[] = {"numcols", "cell", "assoc", "kohonen", "/kohonen", "caption", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string_view text = vrk::fuzz::Text(data, size);
  std::string attributes, contents;
  vrk::TMemoryStream stream;

  // Each reader consumes input until the end, where it stops.
  vrk::fuzz::MemoryStreamOf(stream, data, size);
  // Every loop over a reader runs at most size + 1 rounds, so a reader that never reaches the end
  // cannot hang the fuzzer.
  for (int i = 0; i <= static_cast<int>(size); ++i) {
    const std::int64_t before = stream.Position();
    const int tag = vrk::ReadNextTagInStream(stream, kTags, attributes, contents);
    // Whatever the input, the returned value must index into kTags.
    vrk::fuzz::Require(tag >= 0 && tag < static_cast<int>(std::size(kTags)));
    vrk::ScanForXMLAttrib(attributes, "col");
    vrk::ScanForXMLAttrib(attributes, "id");
    // A read that consumed nothing would repeat the same step forever.
    if (stream.Position() == before)
      break;
  }
  vrk::fuzz::MemoryStreamOf(stream, data, size);
  // Runs until the scanner finds no further cell tag.
  while (vrk::ScanStreamForXMLTag(stream, "cell", attributes, contents))
    vrk::ScanForXMLAttrib(attributes, "row");
  vrk::fuzz::MemoryStreamOf(stream, data, size);
  for (int i = 0; i <= static_cast<int>(size); ++i) {
    int index = 0;
    const std::int64_t before = stream.Position();
    vrk::ReadStreamUntilTagList(stream, kTags, index);
    if (index == static_cast<int>(std::size(kTags)) - 1 || stream.Position() >= stream.Size())
      break;
    // When the reader did not advance, the position is moved one byte forward by hand so that the
    // next round starts further on.
    if (stream.Position() == before)
      stream.SetPosition(before + 1);
  }
  // Each of the three modes reads lines from a freshly loaded stream until the end flag is set.
  for (int mode = 0; mode <= 2; ++mode) {
    vrk::fuzz::MemoryStreamOf(stream, data, size);
    bool end = false;
    for (int i = 0; i <= static_cast<int>(size) && !end; ++i)
      vrk::ReadLnStream(stream, end, mode);
  }
  vrk::fuzz::MemoryStreamOf(stream, data, size);
  vrk::CountLinesInStream(stream);
  vrk::ScanForXMLAttrib(text, "id");
  vrk::ScanForXMLAttrib(text, "x");

  const std::string name = vrk::fuzz::ScratchFile(data, size, ".xml");
  // Each root name is searched for in the same scratch file, opened again each time. Tags are read
  // only when the root is found, and stop at end of file or after size + 1 reads.
  for (const char* root : {"strarray", "kohonen"}) {
    vrk::TextFile f(name);
    f.Reset();
    if (vrk::FindXMLStateRoot(f, root, ""))
      for (int i = 0; i <= static_cast<int>(size) && !f.Eof(); ++i)
        vrk::ReadNextTagInTextFile(f, kTags, attributes, contents);
    f.Close();
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  const std::string name = vrk::fuzz::ScratchName(".xml");
  vrk::TextFile f(name);
  f.Rewrite();
  // The seed mixes unquoted, double-quoted and single-quoted attributes, an entity, nested tags
  // and a comment, so each attribute and content path of the readers gets an input.
  vrk::WriteXMLStateHeader(f, true, "  ", "TStringArray", "strarray", "1.0", "seed");
  f.WriteLn("  <numcols>2</numcols>");
  f.WriteLn("  <cell col=1 row=\"2\">a &lt; b</cell>");
  f.WriteLn("  <caption>nested <b>tags</b></caption>");
  f.WriteLn("  <!-- comment --><assoc key='k' type=string>v</assoc>");
  f.WriteLn("</strarray>");
  f.Close();
  vrk::fuzz::WriteSeed(dir, "state.xml", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
}
