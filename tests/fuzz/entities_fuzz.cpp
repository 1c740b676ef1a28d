// HTML and XML entities: resolving any text, and every escaped text
// resolving to itself.
#include "fuzz.h"

#include "base/htmlsupport.h"
#include "base/vrkbase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string_view text = vrk::fuzz::Text(data, size);
  // The results of these three calls are dropped, since any text can reach them; only the line
  // below checks a result.
  vrk::ResolveXMLEntities(text);
  vrk::ResolveHTMLEntities(text);
  vrk::MakeStringHTMLCompatible(text);
  // Escaping and then resolving must give the input back byte for byte, whatever it holds.
  vrk::fuzz::Require(vrk::ResolveXMLEntities(vrk::EscapeXMLText(text)) == text);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::WriteSeed(dir, "escaped", vrk::EscapeXMLText(std::string("a<b>&\"c\"\t\r\n") + '\0' + "end"));
  vrk::fuzz::WriteSeed(dir, "html", vrk::MakeStringHTMLCompatible("<p>caf\xC3\xA9 \xE2\x82\xAC 5 &lt; 6</p>") +
                                        " &auml;&nbsp;&#233;&#x20AC;&amp;&#0;&#x110000;");
  // Ampersands with no closing semicolon, an empty number or an unknown name.
  vrk::fuzz::WriteSeed(dir, "bare", "AT&T &amp &#; &#x; &#65 &unknown; &&&;");
}
