/*
 * Tests the HTML helpers. THtmlProducer scans a template for <#name params> tags and asks its
 * OnHTMLTag handler for each replacement. The entity functions convert between characters and
 * &...; references in both directions. Two text helpers count words outside markup and cut a URL
 * down to its directory. Most tests are table-driven, with SCOPED_TRACE naming the row that fails.
 */
#include "base/htmlsupport.h"

#include "platform/classes.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace vrk {
namespace {

// The pid is appended straight after the stem so runs in parallel don't share a file; for example,
// stem "tmpl.htm" with pid 42 gives TempDir() followed by "tmpl.htm42".
std::string HtmlTempName(const char* stem)
{
  return std::string(testing::TempDir()) + stem + std::to_string(::getpid());
}

struct SeenTag {
  std::string name, params;
};

TEST(HtmlProducer, ConvertsTagsThroughTheHandler)
{
  struct Case {
    const char* name;
    const char* templ;
    const char* expected;
    std::vector<std::string> seen;  // name|params
  };
  // Each row lists the expected output and, in order, the name|params pairs the handler saw. The
  // handler is also called for unknown tags, which then stay as written. Names are lower-cased and
  // parameters trimmed. Plain HTML tags never reach the handler, and a tag with no closing > runs
  // to the end of the template.
  const Case cases[] = {
      {"tag with parameters", "Hello <#user name=x>!", "Hello guest!", {"user|name=x"}},
      {"tag without parameters", "<#date> today", "[date] today", {"date|"}},
      {"name lower-cased, parameters trimmed", "<#USER   a b  >", "guest", {"user|a b"}},
      {"unknown tag left alone", "a<#other x>b", "a<#other x>b", {"other|x"}},
      {"plain tags and a last <", "<b>x</b><", "<b>x</b><", {}},
      {"tag to the end of the template", "x <#user y", "x guest", {"user|y"}},
      {"two tags", "<#date><#user>", "[date]guest", {"date|", "user|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THtmlProducer p(nullptr);
    std::vector<std::string> seen;
    // The handler leaves replacement alone for names it doesn't know, and the expected text shows
    // such a tag kept as written.
    p.OnHTMLTag = [&](TObject* sender, const std::string& name, const std::string& params,
                      std::string& replacement) {
      // The sender handed to the handler is the producer itself.
      EXPECT_EQ(sender, &p);
      seen.push_back(name + "|" + params);
      if (name == "user")
        replacement = "guest";
      else if (name == "date")
        replacement = "[date]";
    };
    p.SetTemplate(c.templ);
    EXPECT_EQ(p.Convert(), c.expected);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(HtmlProducer, WithoutHandlerTheTemplateComesBackUnchanged)
{
  // With OnHTMLTag unset, tags are copied through rather than dropped.
  THtmlProducer p(nullptr);
  p.SetTemplate("Hello <#user name=x>! <#date>");
  EXPECT_EQ(p.Convert(), "Hello <#user name=x>! <#date>");
}

TEST(HtmlProducer, TemplateFromFileAndStreamAndResultOut)
{
  // The template is written with WriteLn and then Write. The expected template shows that every
  // line, including the last one that had no line end in the file, comes back ending in CR LF.
  const std::string in = HtmlTempName("tmpl.htm");
  {
    TextFile f(in);
    f.Rewrite();
    f.WriteLn("<p><#x></p>");
    f.Write("last");
    f.Close();
  }
  THtmlProducer p(nullptr);
  p.ReadTemplateFromFile(in);
  EXPECT_EQ(p.Template(), "<p><#x></p>\r\nlast\r\n");
  p.OnHTMLTag = [](TObject*, const std::string&, const std::string&, std::string& r) { r = "X"; };
  EXPECT_EQ(p.Convert(), "<p>X</p>\r\nlast\r\n");

  // Returned streams belong to the producer and start at position 0. Moving the first to 5 has no
  // effect on the second.
  TStringStream* first = p.ConvertedHTMLAsStream();
  EXPECT_EQ(first->Position(), 0);
  EXPECT_EQ(first->DataString(), "<p>X</p>\r\nlast\r\n");
  first->SetPosition(5);
  TStringStream* second = p.ConvertedHTMLAsStream();  // the first is released
  EXPECT_EQ(second->Position(), 0);
  EXPECT_EQ(second->DataString(), "<p>X</p>\r\nlast\r\n");

  const std::string out = HtmlTempName("out.htm");
  p.WriteConvertedHTMLToFile(out);
  // The file is read raw through a memory stream so the CR LF line ends are compared byte for
  // byte.
  TMemoryStream written;
  written.LoadFromFile(out);
  EXPECT_EQ(std::string(static_cast<const char*>(written.Memory()), written.Size()),
            "<p>X</p>\r\nlast\r\n");

  // Reading from a stream takes its whole content regardless of its position: starting at 3 still
  // yields all of "a<#x>b".
  TStringStream source("a<#x>b");
  source.SetPosition(3);
  p.ReadTemplateFromStream(source);
  EXPECT_EQ(p.Template(), "a<#x>b");
  EXPECT_EQ(p.Convert(), "aXb");

  // A missing template file surfaces as EInOutError.
  EXPECT_THROW(p.ReadTemplateFromFile(in + ".missing"), EInOutError);
  DeleteFile(in);
  DeleteFile(out);
}

TEST(HtmlEntities, MakeStringHTMLCompatible)
{
  // Only < and > become named entities here, while & and the double quote pass through. Each
  // multi-byte sequence becomes one decimal reference.
  EXPECT_EQ(MakeStringHTMLCompatible("a<b & \xC3\xA4"), "a&lt;b & &#228;");
  EXPECT_EQ(MakeStringHTMLCompatible("x>\"y\" \xE2\x82\xAC"), "x&gt;\"y\" &#8364;");
}

TEST(HtmlEntities, EntityToCharacter)
{
  struct Case {
    const char* entity;
    char32_t code;
  };
  // Numbers are accepted in decimal or with a lowercase x. Uppercase X, an empty number, zero,
  // D800 and anything past 10FFFF give 0. Names are case-sensitive (&Auml; works, &AUML; doesn't),
  // and &nbsp; maps to a plain space rather than 160.
  const Case cases[] = {
      {"&#65;", 'A'},      {"&#x42;", 'B'},     {"&#X42;", 0},     {"&lt;", '<'},
      {"&gt;", '>'},       {"&amp;", '&'},      {"&quot;", '"'},   {"&nbsp;", ' '},
      {"&auml;", 228},     {"&yuml;", 255},     {"&iexcl;", 161},  {"&Auml;", 196},
      {"&AUML;", 0},       {"&bogus;", 0},      {"&#;", 0},        {"&a;", 0},
      {"&#0;", 0},         {"&#8364;", 8364},   {"&#x1F600;", 0x1F600},
      {"&#xD800;", 0},     {"&#1114112;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entity);
    EXPECT_EQ(HTMLEntityToAnsi(c.entity), c.code);
  }
}

TEST(HtmlEntities, ResolveHTMLEntities)
{
  // Known references become their multi-byte text, while an unknown name such as &bogus; and a
  // lone & are copied as written.
  EXPECT_EQ(ResolveHTMLEntities("&lt;&#65;&#x42;&auml;&bogus;"), "<AB\xC3\xA4&bogus;");
  EXPECT_EQ(ResolveHTMLEntities("a & b"), "a & b");
  // A stray & right before a reference doesn't hide it: "&&amp;" still resolves the second one.
  EXPECT_EQ(ResolveHTMLEntities("&&amp;x&"), "&&x&");
  EXPECT_EQ(ResolveHTMLEntities("R&amp;D&nbsp;x"), "R&D x");
}

TEST(HtmlEntities, CharactersBeyondLatinOneSurviveTheRoundTrip)
{
  const std::string text = "5 \xE2\x82\xAC < 6 \xCE\xBC" "m & \xC3\xA4";
  EXPECT_EQ(ResolveHTMLEntities(MakeStringHTMLCompatible(text)), text);
}

TEST(HtmlEntities, AnsiToHTMLEntity)
{
  // Unlike MakeStringHTMLCompatible, this also names & and the double quote. Codes above 255 get a
  // decimal reference, and ordinary characters come back as they are.
  EXPECT_EQ(AnsiToHTMLEntity('&'), "&amp;");
  EXPECT_EQ(AnsiToHTMLEntity('<'), "&lt;");
  EXPECT_EQ(AnsiToHTMLEntity('"'), "&quot;");
  EXPECT_EQ(AnsiToHTMLEntity(228), "&auml;");
  EXPECT_EQ(AnsiToHTMLEntity(8364), "&#8364;");
  EXPECT_EQ(AnsiToHTMLEntity('a'), "a");
  // Every code from 160 to 255 survives the round trip except 160 itself, which returns as a plain
  // space because &nbsp; resolves to ' '.
  for (char32_t c = 160; c <= 255; ++c)
    EXPECT_EQ(HTMLEntityToAnsi(AnsiToHTMLEntity(c)), c == 160 ? U' ' : c);
}

TEST(HtmlText, CountWordsHTML)
{
  struct Case {
    const char* text;
    bool ignoreNumbers, inTagBefore;
    int words;
    bool inTagAfter;
  };
  // Single-letter words and a final word with no following delimiter ("end" gives 0) aren't
  // counted. A tag, even one with a quoted attribute holding blanks, separates words and is
  // skipped. ignoreNumbers drops both "12" and "3x".
  const Case cases[] = {
      {"hello<b>world ", false, false, 2, false},
      {"ab <i", false, false, 1, true},
      {"skipped> two words ", false, true, 2, false},
      {"x <a href=\"y z w\">link</a> ", false, false, 1, false},
      {"a bc d ", false, false, 1, false},
      {"12 ab 3x ", false, false, 3, false},
      {"12 ab 3x ", true, false, 1, false},
      {"\xC3\xA4\xC3\xB6 ", false, false, 1, false},
      {"end", false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool inTag = c.inTagBefore;
    // inTag carries state across calls: text ending inside an unclosed < sets it, and the next
    // call skips everything up to the >.
    EXPECT_EQ(CountWordsHTML(c.text, c.ignoreNumbers, inTag), c.words);
    EXPECT_EQ(inTag, c.inTagAfter);
  }
}

TEST(HtmlText, ExtractHTTPPath)
{
  struct Case {
    const char* url;
    const char* path;
  };
  const Case cases[] = {
      {"srv/dir/page.htm", "srv/dir/"},
      {"http://srv/dir/page.htm", "srv/dir/"},
      {"HTTP://srv/dir/", "srv/dir/"},
      {"http://srv", ""},
      {"page.htm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ExtractHTTPPath(c.url), c.path);
  }
}

}  // namespace
}  // namespace vrk
