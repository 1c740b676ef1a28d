// The landmark symbol repository and its file (element set "lmsymbols").

#include "geo/geomap.h"
#include "geo/geomap_p.h"

#include <cmath>

#include "base/streams.h"
#include "base/stringl.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Only the starting capacity of the entry list and of the read buffer; more symbols than this
// still fit.
constexpr int kBlock = 1000;

}  // namespace

// Filler for growing and clearing the list, for out-of-range reads, and the start of each symbol
// read from file, so absent attributes keep these values.
TSymbol DefaultSymbolRecord()
{
  return TSymbol{};
}

TSymbolRepository::TSymbolRepository(TComponent* owner) : TComponent(owner)
{
  entries_.reserve(kBlock);
}

TSymbolRepository::~TSymbolRepository() = default;

// A negative count is ignored; growing pads with default records, shrinking drops entries from the
// end.
void TSymbolRepository::SetNEntries(int n)
{
  if (n < 0)
    return;
  entries_.resize(static_cast<std::size_t>(n), DefaultSymbolRecord());
}

// Indices are one-based: index 1 reads entries_[0], and anything outside 1..NumEntries() yields a
// default record.
TSymbol TSymbolRepository::GetValues(int index) const
{
  if (index < 1 || index > NumEntries())
    return DefaultSymbolRecord();
  return entries_[index - 1];
}

void TSymbolRepository::SetValues(int index, const TSymbol& symbol)
{
  if (index < 1 || index > NumEntries())
    return;
  entries_[index - 1] = symbol;
  // The stored name is passed through Utf8Copy from position 1, limited to kMaxSymbolNameLength.
  entries_[index - 1].Name = Utf8Copy(symbol.Name, 1, kMaxSymbolNameLength);
}

void TSymbolRepository::Clear()
{
  // Keeps the entry count and resets every entry.
  std::fill(entries_.begin(), entries_.end(), DefaultSymbolRecord());
}

void TSymbolRepository::Backup()
{
  backup_ = entries_;
}

void TSymbolRepository::Restore()
{
  // Replaces entries, size included, with the last Backup snapshot; with no snapshot taken,
  // backup_ is empty and so is the list.
  entries_ = backup_;
}

void TSymbolRepository::Assign(const TPersistent* source)
{
  if (const auto* other = dynamic_cast<const TSymbolRepository*>(source)) {
    // Assigning to itself would copy nothing new, so it is skipped.
    if (other != this) {
      entries_ = other->entries_;
      backup_ = other->backup_;
    }
    return;
  }
  TComponent::Assign(source);
}

void TSymbolRepository::AssignTo(TPersistent* dest) const
{
  if (auto* other = dynamic_cast<TSymbolRepository*>(dest)) {
    // Copying is left to the destination's Assign, so both directions share one path.
    other->Assign(this);
    return;
  }
  TComponent::AssignTo(dest);
}

void TSymbolRepository::StoreOnFile(const std::string& fileName, const std::string& id) const
{
  std::string text = "<?xml version=\"1.0\"?>\r\n\r\n<!-- TGeoMap Landmark Repository / VRK Component Suite -->\r\n";
  text += "<lmsymbols sig=\"DARAVoriz\" vers=\"1.0\" id=\"" + EscapeXMLText(id) + "\">\r\n";
  for (const TSymbol& s : entries_) {
    // Element values past lmUserDef are written as lmCross, keeping the LMTypeNames lookup in
    // range.
    const int element = s.Element <= lmUserDef ? s.Element : lmCross;
    text += "<symbol element=\"" + std::string(LMTypeNames[element]) + "\" name=\"" +
            EscapeXMLText(s.Name) + "\" category=\"" + IntToStr(s.Category) + "\" colorfg=\"" +
            Hex(static_cast<int>(s.ColorFg), 8) + "\" colorbg=\"" + Hex(static_cast<int>(s.ColorBg), 8) +
            "\" size=\"" + IntToStr(s.Size) + "\" transp=\"" + BoolToStr(s.Transp, 0) + "\" dir=\"" +
            IntToStr(s.Dir) + "\" leng=\"" + IntToStr(s.Leng) + "\" />\r\n";
  }
  text += "</lmsymbols>\r\n";
  // The whole document is built in memory first, then written in one call.
  SaveFileAtomically(fileName, text);
}

bool TSymbolRepository::LoadFromFile(const std::string& fileName, const std::string& id)
{
  return detail::ReadTextFile(fileName, [&](TextFile& f) { return ReadFromOpenXMLFile(f, id); });
}

bool TSymbolRepository::ReadFromOpenXMLFile(TextFile& f, const std::string& id)
{
  // With no matching root, false is returned and the entries are left as they were.
  if (!FindXMLStateRoot(f, "lmsymbols", id))
    return false;
  std::vector<TSymbol> read;
  read.reserve(kBlock);
  // Parses one symbol element; a malformed integer or colour clears ok, and take then returns
  // false.
  auto take = [&](const std::string& attributes) {
    bool ok = true;
    auto integer = [&](std::string_view name, std::int32_t fallback) {
      const std::string t = Trim(ScanForXMLAttrib(attributes, name));
      int v = 0;
      if (t.empty())
        return fallback;
      if (!TryStrToInt(t, v))
        ok = false;
      return static_cast<std::int32_t>(v);
    };
    auto color = [&](std::string_view name, TColor fallback) {
      const std::string t = Trim(ScanForXMLAttrib(attributes, name));
      if (t.empty())
        return fallback;
      // ScanHex counts from 1, so pos must pass the end for all text to be hex: for "FF00", pos
      // has to reach 5.
      int pos = 1;
      const int v = ScanHex(t, pos);
      if (pos <= static_cast<int>(t.size()))
        ok = false;
      return static_cast<TColor>(v);
    };
    TSymbol s = DefaultSymbolRecord();
    s.Category = integer("category", s.Category);
    s.Size = integer("size", s.Size);
    s.Dir = integer("dir", s.Dir);
    s.Leng = integer("leng", s.Leng);
    s.Name = Utf8Copy(ResolveXMLEntities(ScanForXMLAttrib(attributes, "name")), 1, kMaxSymbolNameLength);
    s.ColorFg = color("colorfg", s.ColorFg);
    s.ColorBg = color("colorbg", s.ColorBg);
    // Any case of "true" anywhere in the value counts, so "True" is read as set.
    s.Transp = AnsiLowerCase(ScanForXMLAttrib(attributes, "transp")).find("true") != std::string::npos;
    s.Element = detail::LandMarkElementFromName(ScanForXMLAttrib(attributes, "element"));
    if (!ok)
      return false;
    read.push_back(std::move(s));
    return true;
  };
  // The list is replaced only once every element has been read; any failure keeps the old entries.
  if (!detail::ReadStateElements(f, detail::tgSymbol, detail::tgSymbolsEnd, take))
    return false;
  entries_ = std::move(read);
  return true;
}

}  // namespace vrk
