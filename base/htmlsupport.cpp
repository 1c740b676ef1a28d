/*
 * Fills HTML templates and converts between plain text and HTML entities. THtmlProducer keeps a
 * template; Convert walks it once, hands each "<#name params>" tag to OnHTMLTag and stores the
 * result. The stream and file writers read that stored result, so Convert must run before them.
 * The free functions decode UTF-8 into character codes to write "&#code;" entities, and turn
 * recognised entities back into characters through HTMLEntityToAnsi and Utf8Of.
 */
#include "base/htmlsupport.h"

#include "base/streams.h"
#include "base/stringl.h"
#include "base/vrkbase.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

namespace {

// Longer candidates are no entity; the limit keeps texts with many bare "&" linear.
constexpr std::size_t kLongestEntity = 32;

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The character at s[i] and its length; a stray byte stands for its own code.
char32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the sequence length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx
  // three, 11110xxx four; any other byte is taken alone.
  length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (i + length > s.size()) length = 1;
  for (std::size_t k = 1; k < length; ++k)
    if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) length = 1;
  if (length == 1) return b;
  // 0x7F >> length keeps the lead byte's payload bits; for C3 A4 that is 0xC3 & 0x1F = 3, then (3
  // << 6) | 0x24 = 228.
  char32_t code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return code;
}

bool IsCharacterCode(std::int64_t code) {
  // Rejects zero, the surrogate range and codes beyond the Unicode maximum, so those entities
  // count as unrecognised.
  return code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

std::string Utf8Of(char32_t code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // Codes from 128 up are written as a numeric entity and left to ResolveXMLEntities to produce
  // the character.
  return ResolveXMLEntities("&#" + IntToStr(code) + ";");
}

}  // namespace

// ---- THtmlProducer ---------------------------------------------------------------------------

THtmlProducer::THtmlProducer(TComponent* owner) : TComponent(owner) {}

void THtmlProducer::ReadTemplateFromFile(const std::string& fileName) {
  TextFile f(fileName);
  f.Reset();
  std::string text;
  while (!f.Eof()) text += f.ReadLn() + "\r\n";
  f.Close();
  template_ = std::move(text);
}

void THtmlProducer::ReadTemplateFromStream(TStream& stream) {
  // Rewinds first, so the whole stream is read whatever its position was.
  stream.SetPosition(0);
  template_ = StreamAsString(stream);
}

std::string THtmlProducer::Convert() {
  const std::string& t = template_;
  std::string out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '<' || i + 1 >= t.size() || t[i + 1] != '#') {
      out += t[i++];
      continue;
    }
    // Without a closing ">", the tag runs to the end of the template.
    const std::size_t close = t.find('>', i);
    const std::size_t innerEnd = close == std::string::npos ? t.size() : close;
    const std::size_t end = close == std::string::npos ? t.size() : close + 1;
    const std::string_view inner = std::string_view(t).substr(i + 2, innerEnd - i - 2);
    const std::size_t blank = inner.find(' ');
    // "<#Title  a b>" gives name "title" and params "a b"; a tag with no blank gets empty params.
    // The first ">" ends the tag, so parameters cannot contain one.
    const std::string name = LowerCase(inner.substr(0, blank));
    const std::string params = blank == std::string_view::npos ? std::string() : StripLTBlanks(inner.substr(blank + 1));
    // The default replacement is the tag's full text, closing ">" included.
    std::string replacement = t.substr(i, end - i);
    if (OnHTMLTag) OnHTMLTag(this, name, params, replacement);
    out += replacement;
    // Scanning resumes after the tag, so a replacement is never scanned for tags itself.
    i = end;
  }
  converted_ = std::move(out);
  return converted_;
}

TStringStream* THtmlProducer::ConvertedHTMLAsStream() {
  // Replacing stream_ destroys the stream handed out by the previous call.
  stream_ = std::make_unique<TStringStream>(converted_);
  stream_->SetPosition(0);
  return stream_.get();
}

void THtmlProducer::WriteConvertedHTMLToFile(const std::string& fileName) const {
  // Writes converted_ as the last Convert left it; it is empty before the first call.
  SaveFileAtomically(fileName, converted_);
}

// ---- Entities --------------------------------------------------------------------------------

std::string MakeStringHTMLCompatible(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = 1;
    // A multi-byte character becomes one entity: "ä" (C3 A4) gives "&#228;"; a stray byte from 128
    // up gives its own byte value.
    const char32_t code = DecodeUtf8(s, i, length);
    if (code == '<')
      out += "&lt;";
    else if (code == '>')
      out += "&gt;";
    else if (code >= 128)
      out += "&#" + IntToStr(code) + ";";
    else
      out += s[i];
    i += length;
  }
  return out;
}

char32_t HTMLEntityToAnsi(std::string_view entity) {
  // Anything shorter than "&lt;" cannot be an entity.
  if (entity.size() < 4) return 0;
  if (entity.starts_with("&#")) {
    // Codes beyond 255 are kept whole: a UTF-8 text can hold them.
    int pos = entity[2] == 'x' ? 4 : 3;
    // pos is 1-based: 4 is the first digit after "&#x", 3 the first after "&#"; only a lower-case
    // "x" selects hex.
    const std::int64_t code = entity[2] == 'x' ? static_cast<std::uint32_t>(ScanHex(entity, pos)) : ScanDecimal(entity, pos);
    return IsCharacterCode(code) ? static_cast<char32_t>(code) : 0;
  }
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"&quot;", '"'}, {"&nbsp;", ' '}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
  for (const auto& [name, code] : kNamed)
    if (entity == name) return code;
  // HTMLLat1Entities is indexed by the code itself, so the index of a match is the result.
  for (char32_t code = 160; code <= 255; ++code)
    if (entity == HTMLLat1Entities[code]) return code;
  return 0;
}

std::string AnsiToHTMLEntity(char32_t c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: break;
  }
  if (c >= 160 && c <= 255) return std::string(HTMLLat1Entities[c]);
  if (c >= 128) return "&#" + IntToStr(c) + ";";
  return std::string(1, static_cast<char>(c));
}

std::string ResolveHTMLEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    // Looks for ";" only among the next kLongestEntity bytes; "&amp;b" gives semi 4 and the entity
    // "&amp;".
    const std::size_t semi = s.substr(i, kLongestEntity).find(';');
    const char32_t code = semi == std::string_view::npos ? 0 : HTMLEntityToAnsi(s.substr(i, semi + 1));
    // An unrecognised "&" is copied alone and scanning goes on at the next byte, so "&&amp;" still
    // resolves its second entity.
    if (code == 0) {
      out += s[i++];
      continue;
    }
    out += Utf8Of(code);
    i += semi + 1;
  }
  return out;
}

int CountWordsHTML(std::string_view s, bool ignoreNumbers, bool& inTag) {
  int words = 0, length = 0;
  bool startsWithDigit = false;
  for (const char c : s) {
    if (inTag) {
      if (c != '>') continue;
      inTag = false;  // and the ">" ends a word like a separator
    } else if (c == '<') {
      inTag = true;
      continue;
    }
    // "ab<i>cd x" counts "ab", ended by the tag's ">", and "cd"; "x" is too short, and with
    // ignoreNumbers a word whose first character is a digit is skipped.
    if (c == '>' || WordSeps.Contains(c)) {
      if (length >= 2 && !(ignoreNumbers && startsWithDigit)) ++words;
      length = 0;
    } else if (!IsContinuation(static_cast<unsigned char>(c))) {
      if (length == 0) startsWithDigit = IsDigit(c);
      ++length;
    }
  }
  return words;  // a word running to the end is not counted
}

std::string ExtractHTTPPath(std::string_view url) {
  // The prefix is found case-insensitively anywhere in the URL, and everything up to its end is
  // dropped.
  const std::size_t scheme = LowerCase(url).find("http://");
  if (scheme != std::string::npos) url.remove_prefix(scheme + 7);
  const std::size_t slash = url.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(url.substr(0, slash + 1));
}

}  // namespace vrk
