// Text label XML state (TCustomTextLabel); a label that loads writes and
// reads back its caption unchanged.
#include "fuzz.h"

#include "base/vrkbase.h"
#include "platform/textfile.h"

namespace {

// Opens the file for reading, hands it to ReadFromOpenXMLFile with an empty second argument, and
// closes it before returning the reader's result, so the file is closed whether or not the read
// succeeded.
bool ReadLabel(const std::string& name, vrk::TCustomTextLabel& label)
{
  vrk::TextFile f(name);
  f.Reset();
  const bool ok = label.ReadFromOpenXMLFile(f, "");
  f.Close();
  return ok;
}

void WriteLabel(const std::string& name, const vrk::TCustomTextLabel& label)
{
  vrk::TextFile f(name);
  f.Rewrite();
  label.WriteToOpenXMLFile(f, true, "seed", 2);
  f.Close();
}

}  // namespace

// Inputs that do not load as a label are dropped. A label that loads is written to a second
// scratch file and read back, and both that second read and an equal caption are required.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::fuzz::EnsurePlatform();
  vrk::TCustomTextLabel label;
  if (!ReadLabel(vrk::fuzz::ScratchFile(data, size, ".xml"), label))
    return 0;
  const std::string copy = vrk::fuzz::ScratchFile(nullptr, 0, "-copy.xml");
  WriteLabel(copy, label);
  vrk::TCustomTextLabel again;
  vrk::fuzz::Require(ReadLabel(copy, again));
  vrk::fuzz::Require(again.Caption() == label.Caption());
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::EnsurePlatform();
  vrk::TCustomTextLabel label;
  // The NUL is appended as a char because inside the literal it would end the string. The caption
  // also carries XML special characters, a quote, a tab and two non-ASCII bytes, so the writer has
  // to escape all of them.
  label.SetTxtLblCaption(std::string("x < y & \"z\"\tnul:") + '\0' + "\xC3\xA9");
  label.SetTxtLblPosX(1.25);
  label.SetTxtLblPosY(-3e-7);
  label.SetTxtLblLayer(5);
  label.SetTxtLblTranspar(true);
  const std::string name = vrk::fuzz::ScratchName(".xml");
  WriteLabel(name, label);
  vrk::fuzz::WriteSeed(dir, "label.xml", vrk::fuzz::FileBytes(name));
  // The scratch file is removed once its bytes have been saved as the seed.
  std::remove(name.c_str());
}
