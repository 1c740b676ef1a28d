#pragma once

// Filling HTML templates and converting between text and HTML entities.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/classes.h"

namespace vrk {

// TagName is lower-cased; Replacement comes in as the tag's own text.
using TOnHTMLTagEvent = std::function<void(TObject* sender, const std::string& tagName,
                                           const std::string& params, std::string& replacement)>;

// Replaces the tags "<#name parameters>" of a template by the texts that
// OnHTMLTag supplies; a tag the handler leaves alone stays as it is.
class THtmlProducer : public TComponent {
public:
  // A producer without a template, owned by owner, which deletes it.
  explicit THtmlProducer(TComponent* owner);
  std::string ClassName() const override { return "THtmlProducer"; }

  // The template; the setter replaces it.
  const std::string& Template() const { return template_; }
  void SetTemplate(const std::string& text) { template_ = text; }

  // Every line followed by CR LF; a missing file raises EInOutError.
  void ReadTemplateFromFile(const std::string& fileName);
  // All of the stream from its start.
  void ReadTemplateFromStream(TStream& stream);
  // The template with its tags replaced.
  std::string Convert();
  // A new stream on the last converted text, positioned at 0. The producer
  // owns it until the next call or its own end.
  TStringStream* ConvertedHTMLAsStream();
  // Writes the last converted text to a file.
  void WriteConvertedHTMLToFile(const std::string& fileName) const;

  // Asked for the text of each tag.
  TOnHTMLTagEvent OnHTMLTag;

private:
  std::string template_;
  std::string converted_;
  std::unique_ptr<TStringStream> stream_;
};

// "<" and ">" become "&lt;" and "&gt;", every character from code 128 up
// "&#" + its code + ";"; everything else, "&" and the quote too, stays.
std::string MakeStringHTMLCompatible(std::string_view s);
// The code of one entity written with "&" and ";" ("&auml;", "&#228;",
// "&#xE4;"); 0 when it is not recognised. "&nbsp;" gives a plain blank.
char32_t HTMLEntityToAnsi(std::string_view entity);
// The entity of a character: a named one where HTML has it for "&", "<",
// ">", the quote and codes 160..255, "&#code;" for other codes from 128 up,
// else the character itself (as UTF-8).
std::string AnsiToHTMLEntity(char32_t c);
// Every recognised entity replaced by its character (as UTF-8).
std::string ResolveHTMLEntities(std::string_view s);
// Words of at least two characters ended by a separator, skipping tags;
// inTag carries an open tag over to the next call.
int CountWordsHTML(std::string_view s, bool ignoreNumbers, bool& inTag);
// The URL without its "http://" prefix and its last part: "srv/dir/" of
// "http://srv/dir/page.htm"; empty when no "/" follows the prefix.
std::string ExtractHTTPPath(std::string_view url);

}  // namespace vrk
