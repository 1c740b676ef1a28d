/*
 * Checks the chart label settings records TCustomTextLabel, TCrossHair and TDTLabel. Their setters
 * store values and fire OnChange. Fonts are copied rather than shared, and Assign copies a whole
 * record with one notification. It also checks the XML text escapes and the element set a text
 * label writes to and reads from an already opened TextFile, using a fixture that gives each test
 * its own temp file. A ChangeCounter is hooked to OnChange throughout to count notifications and
 * check their sender.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "platform/textfile.h"

namespace vrk {
namespace {

// Counts OnChange calls and remembers the last sender.
struct ChangeCounter {
  int count = 0;
  TObject* sender = nullptr;
  // The lambda captures this, so the counter must stay alive for as long as the object holding it
  // in OnChange may fire the event.
  TNotifyEvent Handler() {
    return [this](TObject* s) {
      ++count;
      sender = s;
    };
  }
};

// ---- Text label settings -------------------------------------------------------------

TEST(TextLabel, StartsWithTheDefaults) {
  // The font is compared with a freshly built TFont rather than a fixed name, so the test holds
  // whatever the platform's default font is.
  TCustomTextLabel label;
  const TFont platformDefault;
  EXPECT_EQ(label.PosX(), 100.0);
  EXPECT_EQ(label.PosY(), 10.0);
  EXPECT_EQ(label.Layer(), 1);
  EXPECT_EQ(label.ShadowDx(), 0);
  EXPECT_EQ(label.ShadowDy(), 0);
  EXPECT_EQ(label.ColorShadow(), clGray);
  EXPECT_EQ(label.Alignment(), taCenter);
  EXPECT_EQ(label.VerticalAlignment(), vaBottom);
  EXPECT_EQ(label.AttachToData(), tlamNone);
  EXPECT_EQ(label.ColorBkg(), clSilver);
  EXPECT_EQ(label.ColorBorder(), clBlack);
  EXPECT_FALSE(label.Transparent());
  ASSERT_NE(label.Font(), nullptr);
  EXPECT_EQ(label.Font()->Name(), platformDefault.Name());
  EXPECT_EQ(label.Font()->Size(), platformDefault.Size());
  EXPECT_EQ(label.Caption(), "");
  EXPECT_EQ(label.Mode(), tlsimple);
  EXPECT_TRUE(label.Visible());
}

TEST(TextLabel, EverySetterStoresAndReportsEvenAnUnchangedValue) {
  struct Case {
    const char* name;
    std::function<void(TCustomTextLabel&)> set;
    std::function<bool(const TCustomTextLabel&)> stored;
  };
  TFont font;
  font.SetName("Courier");
  const std::vector<Case> cases = {
      {"PosX", [](auto& l) { l.SetTxtLblPosX(-3.5); }, [](auto& l) { return l.PosX() == -3.5; }},
      {"PosY", [](auto& l) { l.SetTxtLblPosY(7.25); }, [](auto& l) { return l.PosY() == 7.25; }},
      {"Layer", [](auto& l) { l.SetTxtLblLayer(16); }, [](auto& l) { return l.Layer() == 16; }},
      {"ShadowDx", [](auto& l) { l.SetTxtLblShadowDx(-4); }, [](auto& l) { return l.ShadowDx() == -4; }},
      {"ShadowDy", [](auto& l) { l.SetTxtLblShadowDy(5); }, [](auto& l) { return l.ShadowDy() == 5; }},
      {"ColorShadow", [](auto& l) { l.SetTxtLblColorShadow(clRed); },
       [](auto& l) { return l.ColorShadow() == clRed; }},
      {"Alignment", [](auto& l) { l.SetTxtLblAlignment(taLeftJustify); },
       [](auto& l) { return l.Alignment() == taLeftJustify; }},
      {"VerticalAlignment", [](auto& l) { l.SetTxtLblVertAlignment(vaCenter); },
       [](auto& l) { return l.VerticalAlignment() == vaCenter; }},
      {"AttachToData", [](auto& l) { l.SetTxtLblScreenPos(tlamBoth); },
       [](auto& l) { return l.AttachToData() == tlamBoth; }},
      {"ColorBkg", [](auto& l) { l.SetTxtLblColorBkg(clBtnFace); },
       [](auto& l) { return l.ColorBkg() == clBtnFace; }},
      {"ColorBorder", [](auto& l) { l.SetTxtLblColorBrd(clBlue); },
       [](auto& l) { return l.ColorBorder() == clBlue; }},
      {"Transparent", [](auto& l) { l.SetTxtLblTranspar(true); }, [](auto& l) { return l.Transparent(); }},
      {"Font", [&](auto& l) { l.SetTxtLblFont(&font); },
       [](auto& l) { return l.Font()->Name() == "Courier"; }},
      {"Caption", [](auto& l) { l.SetTxtLblCaption("Peak"); }, [](auto& l) { return l.Caption() == "Peak"; }},
      {"Mode", [](auto& l) { l.SetTxtLblMode(tlShadow); }, [](auto& l) { return l.Mode() == tlShadow; }},
      {"Visible", [](auto& l) { l.SetTxtLblVisible(false); }, [](auto& l) { return !l.Visible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCustomTextLabel label;
    ChangeCounter changes;
    label.OnChange = changes.Handler();
    c.set(label);
    EXPECT_TRUE(c.stored(label));
    // Setting the same value again still fires OnChange: none of these setters compares the old
    // value with the new one, so each case counts two calls.
    c.set(label);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(changes.sender, &label);
  }
}

TEST(TextLabel, LayerOutsideOneToSixteenIsIgnoredSilently) {
  // Layers outside 1..16 are dropped without notice. The label keeps its previous 5, and OnChange
  // doesn't fire.
  for (int layer : {0, -1, 17, 40}) {
    SCOPED_TRACE(layer);
    TCustomTextLabel label;
    label.SetTxtLblLayer(5);
    ChangeCounter changes;
    label.OnChange = changes.Handler();
    label.SetTxtLblLayer(layer);
    EXPECT_EQ(label.Layer(), 5);
    EXPECT_EQ(changes.count, 0);
  }
}

TEST(TextLabel, FontSetterCopiesIntoTheLabelsOwnFont) {
  TCustomTextLabel label;
  TFont* own = label.Font();
  TFont given;
  given.SetName("Courier");
  given.SetSize(14);
  given.SetStyle(fsBold);
  // SetTxtLblFont copies name, size and style into the font the label owns. The Font() pointer
  // stays the same, and later edits to the passed font don't reach the label.
  label.SetTxtLblFont(&given);
  EXPECT_EQ(label.Font(), own);
  EXPECT_EQ(own->Name(), "Courier");
  EXPECT_EQ(own->Size(), 14);
  EXPECT_EQ(own->Style(), static_cast<TFontStyles>(fsBold));
  given.SetName("Other");
  EXPECT_EQ(own->Name(), "Courier");

  ChangeCounter changes;
  label.OnChange = changes.Handler();
  // A null font is ignored: nothing is copied and no change is reported.
  label.SetTxtLblFont(nullptr);
  EXPECT_EQ(label.Font(), own);
  EXPECT_EQ(own->Name(), "Courier");
  EXPECT_EQ(changes.count, 0);
}

// ---- Crosshair and date/time label -------------------------------------------------------

TEST(CrossHair, StartsAtZeroAndReportsEverySetterCall) {
  // Unlike the text label, a new crosshair has every field at zero and its mode off.
  TCrossHair ch;
  EXPECT_EQ(ch.PosX(), 0.0);
  EXPECT_EQ(ch.PosY(), 0.0);
  EXPECT_EQ(ch.Color(), 0);
  EXPECT_EQ(ch.Mode(), chOff);
  EXPECT_EQ(ch.LineType(), psSolid);
  EXPECT_EQ(ch.LineWid(), 0);
  EXPECT_EQ(ch.Layer(), 0);

  ChangeCounter changes;
  ch.OnChange = changes.Handler();
  const std::vector<std::function<void()>> setters = {
      [&] { ch.SetCrossHPosX(1.5); },       [&] { ch.SetCrossHPosY(-2); },
      [&] { ch.SetCrossHColor(clRed); },    [&] { ch.SetCrossHMode(chBoth); },
      [&] { ch.SetCrossHLineType(psDot); }, [&] { ch.SetCrossHLineWid(3); },
      [&] { ch.SetCrossHLayer(4); }};
  // Setting all seven fields twice with the same values gives fourteen notifications, because no
  // crosshair setter skips an unchanged value.
  for (int round = 1; round <= 2; ++round)
    for (const auto& set : setters) set();
  EXPECT_EQ(changes.count, 2 * static_cast<int>(setters.size()));
  EXPECT_EQ(changes.sender, &ch);
  EXPECT_EQ(ch.PosX(), 1.5);
  EXPECT_EQ(ch.PosY(), -2.0);
  EXPECT_EQ(ch.Color(), clRed);
  EXPECT_EQ(ch.Mode(), chBoth);
  EXPECT_EQ(ch.LineType(), psDot);
  EXPECT_EQ(ch.LineWid(), 3);
  EXPECT_EQ(ch.Layer(), 4);
}

TEST(CrossHair, LayerIsClampedAndAlwaysReported) {
  struct Case {
    int given, stored;
  };
  // Unlike TCustomTextLabel, the crosshair clamps the layer into 1..16 instead of ignoring it: 0
  // and -7 become 1, and 17 becomes 16. Every call reports exactly one change, clamped or not.
  for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{1, 1}, Case{16, 16}, Case{17, 16}, Case{9, 9}}) {
    SCOPED_TRACE(c.given);
    TCrossHair ch;
    ChangeCounter changes;
    ch.OnChange = changes.Handler();
    ch.SetCrossHLayer(c.given);
    EXPECT_EQ(ch.Layer(), c.stored);
    EXPECT_EQ(changes.count, 1);
  }
}

TEST(DTLabel, OrderAndTimeFormatAlwaysReportTheOthersOnlyChanges) {
  struct Case {
    const char* name;
    std::function<void(TDTLabel&)> set;
    bool reportsUnchanged;
  };
  // Only SetTimeFormat and SetDAteOrder report a repeated value. The other date/time setters fire
  // only when the value differs, so their second call leaves the count at 1.
  const std::vector<Case> cases = {
      {"TimeFormat", [](auto& d) { d.SetTimeFormat(tfAMPM); }, true},
      {"DateSeparator", [](auto& d) { d.SetDateSeparator('-'); }, false},
      {"TimeSeparator", [](auto& d) { d.SetTimeSeparator(':'); }, false},
      {"YearLength", [](auto& d) { d.SetYearLength(ylYYYY); }, false},
      {"MonthName", [](auto& d) { d.SetMonthName(true); }, false},
      {"DateOrder", [](auto& d) { d.SetDAteOrder(doDDMMYY); }, true},
      {"DateForTime", [](auto& d) { d.SetDateForTime(dtOnePerDay); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDTLabel dt;
    ChangeCounter changes;
    dt.OnChange = changes.Handler();
    c.set(dt);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.sender, &dt);
    c.set(dt);
    EXPECT_EQ(changes.count, c.reportsUnchanged ? 2 : 1);
  }
  // Each field is set to a second value to show that every getter returns what its setter stored.
  TDTLabel dt;
  dt.SetTimeFormat(tfHHhMM);
  dt.SetDateSeparator('/');
  dt.SetTimeSeparator('.');
  dt.SetYearLength(ylYY);
  dt.SetMonthName(true);
  dt.SetDAteOrder(doYYMMDD);
  dt.SetDateForTime(dtAllTicks);
  EXPECT_EQ(dt.TimeFormat(), tfHHhMM);
  EXPECT_EQ(dt.DateSeparator(), '/');
  EXPECT_EQ(dt.TimeSeparator(), '.');
  EXPECT_EQ(dt.YearLength(), ylYY);
  EXPECT_TRUE(dt.MonthName());
  EXPECT_EQ(dt.DateOrder(), doYYMMDD);
  EXPECT_EQ(dt.DateForTime(), dtAllTicks);
}

TEST(SettingsRecords, AssignCopiesEverythingWithOneChange) {
  TCrossHair a;
  a.SetCrossHPosX(3);
  a.SetCrossHPosY(4);
  a.SetCrossHColor(clLime);
  a.SetCrossHMode(chVert);
  a.SetCrossHLineType(psDash);
  a.SetCrossHLineWid(2);
  a.SetCrossHLayer(7);
  TCrossHair b;
  ChangeCounter changes;
  b.OnChange = changes.Handler();
  // Assign copies every field yet fires OnChange once for the whole copy, not once per field.
  b.Assign(&a);
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(b.PosX(), 3.0);
  EXPECT_EQ(b.PosY(), 4.0);
  EXPECT_EQ(b.Color(), clLime);
  EXPECT_EQ(b.Mode(), chVert);
  EXPECT_EQ(b.LineType(), psDash);
  EXPECT_EQ(b.LineWid(), 2);
  EXPECT_EQ(b.Layer(), 7);

  TDTLabel d1;
  d1.SetDateSeparator('-');
  d1.SetTimeSeparator(':');
  d1.SetYearLength(ylYYYY);
  d1.SetMonthName(true);
  d1.SetDateForTime(dtOnePerDay);
  d1.SetDAteOrder(doDDMMYY);
  d1.SetTimeFormat(tfAMPM);
  TDTLabel d2;
  ChangeCounter dtChanges;
  d2.OnChange = dtChanges.Handler();
  d2.Assign(&d1);
  EXPECT_EQ(dtChanges.count, 1);
  EXPECT_EQ(d2.DateSeparator(), '-');
  EXPECT_EQ(d2.TimeSeparator(), ':');
  EXPECT_EQ(d2.YearLength(), ylYYYY);
  EXPECT_TRUE(d2.MonthName());
  EXPECT_EQ(d2.DateForTime(), dtOnePerDay);
  EXPECT_EQ(d2.DateOrder(), doDDMMYY);
  EXPECT_EQ(d2.TimeFormat(), tfAMPM);

  // Assigning between different record types throws EAssignError in either direction.
  EXPECT_THROW(b.Assign(&d1), EAssignError);
  EXPECT_THROW(d2.Assign(&a), EAssignError);
}

// ---- XML text escapes --------------------------------------------------------------------

TEST(XmlEscapes, EscapeMarkupQuotesAndControlCharacters) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  // Only <, > and & and the double quote get named escapes. CR, LF, tab and other control bytes
  // become decimal references, and bytes of 128 and above pass unchanged. Every row also resolves
  // back to the original, so escaping and resolving stay inverse.
  for (const Case c : {Case{"plain text", "plain text"}, Case{"a<b>c", "a&lt;b&gt;c"},
                       Case{"R&D", "R&amp;D"}, Case{"say \"hi\"", "say &quot;hi&quot;"},
                       Case{"&amp;", "&amp;amp;"}, Case{"line1\r\nline2\tx", "line1&#13;&#10;line2&#9;x"},
                       Case{"Größe µm", "Größe µm"}, Case{"\x1F\x01<>", "&#31;&#1;&lt;&gt;"}, Case{"", ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeXMLText(c.text), c.escaped);
    EXPECT_EQ(ResolveXMLEntities(c.escaped), c.text);
    // The writers that size their output first count the same escapes.
    EXPECT_EQ(EscapedXMLTextLength(c.text), std::string_view(c.escaped).size());
    // The escaped text is added after what the string already holds, leaving "<x>" in front.
    std::string appended = "<x>";
    AppendEscapedXMLText(appended, c.text);
    EXPECT_EQ(appended, std::string("<x>") + c.escaped);
  }
}

TEST(XmlEscapes, ResolveKnownReferencesAndLeaveTheRest) {
  struct Case {
    const char* text;
    const char* resolved;
  };
  // Only the five XML names are resolved, plus decimal or lowercase-x hex numbers, which are
  // written out as multi-byte text. HTML names such as &auml;, malformed numbers, uppercase X and
  // out-of-range code points are left as written, and a lone & is copied. Resolution is one pass,
  // so "&amp;lt;" gives "&lt;", not "<".
  for (const Case c : {Case{"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"}, Case{"&#65;&#x42;&#xe9;", "ABé"},
                       Case{"&#8364; &#x1F600;", "€ 😀"}, Case{"&auml; &bogus;", "&auml; &bogus;"},
                       Case{"R&D; x", "R&D; x"}, Case{"a & b", "a & b"}, Case{"trailing &", "trailing &"},
                       Case{"&#;&#x;&#12a;&#X41;", "&#;&#x;&#12a;&#X41;"},
                       Case{"&#xD800;&#x110000;&#1114112;", "&#xD800;&#x110000;&#1114112;"},
                       Case{"&&lt;", "&<"}, Case{"&amp;lt;", "&lt;"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResolveXMLEntities(c.text), c.resolved);
  }
  // EscapeXMLText writes a NUL as "&#0;": it reads back as one.
  EXPECT_EQ(ResolveXMLEntities("a&#0;b&#x0;c"), std::string("a\0b\0c", 5));
  // Escaping and resolving all 256 byte values, NUL and high bytes included, gives back the same
  // string.
  const std::string everyByte = [] {
    std::string s;
    for (int c = 0; c < 256; ++c)
      s += static_cast<char>(c);
    return s;
  }();
  EXPECT_EQ(ResolveXMLEntities(EscapeXMLText(everyByte)), everyByte);
}

// ---- XML element set ---------------------------------------------------------------------

class TextLabelXml : public ::testing::Test {
protected:
  void SetUp() override {
    // The run's random seed and the current test name are joined into a file in the system temp
    // directory so tests don't share a file. TearDown removes it.
    path_ = (std::filesystem::temp_directory_path() /
             ("vrk_labels_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Binary mode keeps CR LF line ends exact both when planting raw input and when comparing
  // written output.
  void WriteRaw(const std::string& text) {
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
  std::string ReadRaw() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Each Save starts a fresh file with Rewrite. header adds the XML declaration line, and indent
  // shifts the whole set, as the expected text below shows.
  void Save(const TCustomTextLabel& label, const std::string& id, int indent = 0, bool header = false) {
    TextFile f(path_);
    f.Rewrite();
    label.WriteToOpenXMLFile(f, header, id, indent);
    f.Close();
  }
  // The file is read from its start. The result reports whether a set with the wanted id was found
  // and read to its closing tag.
  bool Load(TCustomTextLabel& label, const std::string& id) {
    TextFile f(path_);
    f.Reset();
    return label.ReadFromOpenXMLFile(f, id);
  }

  std::string path_;
};

// Compares every stored field, the font by name, size, colour and style rather than by pointer.
void ExpectSameLabel(const TCustomTextLabel& a, const TCustomTextLabel& b) {
  EXPECT_EQ(a.PosX(), b.PosX());
  EXPECT_EQ(a.PosY(), b.PosY());
  EXPECT_EQ(a.Layer(), b.Layer());
  EXPECT_EQ(a.ShadowDx(), b.ShadowDx());
  EXPECT_EQ(a.ShadowDy(), b.ShadowDy());
  EXPECT_EQ(a.ColorShadow(), b.ColorShadow());
  EXPECT_EQ(a.Alignment(), b.Alignment());
  EXPECT_EQ(a.VerticalAlignment(), b.VerticalAlignment());
  EXPECT_EQ(a.AttachToData(), b.AttachToData());
  EXPECT_EQ(a.ColorBkg(), b.ColorBkg());
  EXPECT_EQ(a.ColorBorder(), b.ColorBorder());
  EXPECT_EQ(a.Transparent(), b.Transparent());
  EXPECT_EQ(a.Font()->Name(), b.Font()->Name());
  EXPECT_EQ(a.Font()->Size(), b.Font()->Size());
  EXPECT_EQ(a.Font()->Color(), b.Font()->Color());
  EXPECT_EQ(a.Font()->Style(), b.Font()->Style());
  EXPECT_EQ(a.Caption(), b.Caption());
  EXPECT_EQ(a.Mode(), b.Mode());
  EXPECT_EQ(a.Visible(), b.Visible());
}

// A label with every field away from its default, colours from the system.
void FillLabel(TCustomTextLabel& label) {
  label.SetTxtLblPosX(123.456);
  label.SetTxtLblPosY(-2.5);
  label.SetTxtLblLayer(4);
  label.SetTxtLblShadowDx(3);
  label.SetTxtLblShadowDy(-2);
  label.SetTxtLblColorShadow(clGray);
  label.SetTxtLblAlignment(taRightJustify);
  label.SetTxtLblVertAlignment(vaTop);
  label.SetTxtLblScreenPos(tlamXOnly);
  label.SetTxtLblColorBkg(clWindow);
  label.SetTxtLblColorBrd(clRed);
  label.SetTxtLblTranspar(true);
  label.Font()->SetSize(12);
  label.Font()->SetStyle(fsBold | fsUnderline);
  label.Font()->SetColor(clWindowText);
  label.SetTxtLblCaption("a <b> & c");
  label.SetTxtLblMode(tlBox);
  label.SetTxtLblVisible(false);
}

TEST_F(TextLabelXml, WritesTheElementSetLineByLine) {
  TCustomTextLabel label;
  FillLabel(label);
  Save(label, "lbl1", 2, true);
  // Positions are written with seventeen significant digits and a four-digit exponent, with a
  // blank where a plus sign would go. Colours are written as $ and eight hex digits, enums by
  // name, flags as 1 or 0, and font styles as a quoted list separated by blanks. The caption is
  // escaped, children sit two blanks deeper than the root, and every line ends in CR LF.
  const std::string expected =
      "  <?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "  <!-- TCustomTextLabel / VRK Component Suite -->\r\n"
      "  <custtextlbl sig=\"DARAVoriz\" vers=\"1.0\" id=\"lbl1\">\r\n"
      "    <posxy x= 1.2345600000000000E+0002 y=-2.5000000000000000E+0000 />\r\n"
      "    <caption>a &lt;b&gt; &amp; c</caption>\r\n"
      "    <colors brd=$000000FF bg=$80000005 shdw=$00808080 />\r\n"
      "    <shadowofs dx=3 dy=-2 />\r\n"
      "    <layer val=4 />\r\n"
      "    <transparent val=1 />\r\n"
      "    <visible val=0 />\r\n"
      "    <alignment horiz=taRightJustify vert=vaTop />\r\n"
      "    <attachmode val=tlamXOnly />\r\n"
      "    <font name=\"DejaVu Sans\" size=12 color=$80000008 style=\"fsBold fsUnderline\" />\r\n"
      "    <style val=tlBox />\r\n"
      "  </custtextlbl>\r\n";
  EXPECT_EQ(ReadRaw(), expected);

  // Indent 0 still puts one blank before each line; no header line.
  Save(TCustomTextLabel(), "");
  const std::string text = ReadRaw();
  EXPECT_TRUE(text.starts_with("\r\n <!-- TCustomTextLabel")) << text;
  EXPECT_NE(text.find("\r\n   <style val=tlsimple />\r\n </custtextlbl>\r\n"), std::string::npos) << text;
}

TEST_F(TextLabelXml, ReadsBackEqualWithFullPrecisionAndSystemColours) {
  TCustomTextLabel written;
  FillLabel(written);
  Save(written, "x");
  TCustomTextLabel read;
  ChangeCounter changes;
  // The counter is attached only after construction so it sees just the changes made by the load,
  // which the assertions below expect to be a single one.
  read.OnChange = changes.Handler();
  ASSERT_TRUE(Load(read, "x"));
  ExpectSameLabel(read, written);
  EXPECT_EQ(read.PosX(), 123.456);
  EXPECT_EQ(read.ColorBkg(), clWindow);
  EXPECT_EQ(read.Font()->Color(), clWindowText);
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(changes.sender, &read);
}

TEST_F(TextLabelXml, AwkwardCaptionsAndPositionsSurvive) {
  struct Case {
    std::string caption;
    double x, y;
  };
  // The captions cover an embedded NUL, a literal closing tag, markup and text that is already
  // escaped, surrounding blanks, CR LF and tab, both quote kinds, bytes above 127 and an empty
  // string. The positions reach the extremes of double, down to the smallest subnormal.
  const Case cases[] = {
      {std::string("NUL\0inside", 10), 5, 6},
      {"x</caption>y", 0.1, -0.1},
      {"a > b < c", 1e-300, -1e300},
      {"R&D &amp; &lt;kept&gt;", 4.9406564584124654e-324, 0},
      {"  blanks around  ", 1.0 / 3.0, 2.0 / 3.0},
      {"two\r\nlines\tand tab", 123456789.123456789, -987654321.0},
      {"quote \" and apostrophe '", 100, 10},
      {"Größe in µm²", -0.0, 1e15},
      {"/>", 3, 4},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TCustomTextLabel written;
    written.SetTxtLblCaption(c.caption);
    written.SetTxtLblPosX(c.x);
    written.SetTxtLblPosY(c.y);
    Save(written, "cap");
    TCustomTextLabel read;
    // The reader starts with a non-empty caption, so an empty caption in the file must actually
    // overwrite it.
    read.SetTxtLblCaption("previous");
    ASSERT_TRUE(Load(read, "cap"));
    ExpectSameLabel(read, written);
  }
}

TEST_F(TextLabelXml, ReadsFilesInTheFormerFourDigitSixHexForm) {
  // The older form must still load: colours with six hex digits, a comma as decimal separator,
  // quoted enum values, and style names in any order.
  WriteRaw(
      "\r\n"
      " <!-- TCustomTextLabel / VRK Component Suite -->\r\n"
      " <custtextlbl sig=\"DARAVoriz\" vers=\"1.0\" id=\"old\">\r\n"
      "   <posxy x= 1.235E+0002 y= 1,500E+0001 />\r\n"
      "   <caption>Peak A</caption>\r\n"
      "   <colors brd=$0000FF bg=$C0C0C0 shdw=$808080 />\r\n"
      "   <shadowofs dx=2 dy=3 />\r\n"
      "   <layer val=2 />\r\n"
      "   <transparent val=0 />\r\n"
      "   <visible val=1 />\r\n"
      "   <alignment horiz=\"taLeftJustify\" vert=\"vaCenter\" />\r\n"
      "   <attachmode val=tlamBoth />\r\n"
      "   <font name=\"Arial\" size=12 color=$0000FF style=\"fsItalic fsBold\" />\r\n"
      "   <style val=tlUnderline />\r\n"
      " </custtextlbl>\r\n");
  TCustomTextLabel label;
  // The id is matched without regard to case, so "OLD" finds id="old".
  ASSERT_TRUE(Load(label, "OLD"));
  EXPECT_EQ(label.PosX(), 123.5);
  EXPECT_EQ(label.PosY(), 15.0);
  EXPECT_EQ(label.Caption(), "Peak A");
  EXPECT_EQ(label.ColorBorder(), clRed);
  EXPECT_EQ(label.ColorBkg(), clSilver);
  EXPECT_EQ(label.ColorShadow(), clGray);
  EXPECT_EQ(label.ShadowDx(), 2);
  EXPECT_EQ(label.ShadowDy(), 3);
  EXPECT_EQ(label.Layer(), 2);
  EXPECT_FALSE(label.Transparent());
  EXPECT_TRUE(label.Visible());
  EXPECT_EQ(label.Alignment(), taLeftJustify);
  EXPECT_EQ(label.VerticalAlignment(), vaCenter);
  EXPECT_EQ(label.AttachToData(), tlamBoth);
  EXPECT_EQ(label.Font()->Name(), "Arial");
  EXPECT_EQ(label.Font()->Size(), 12);
  EXPECT_EQ(label.Font()->Color(), 0x0000FF);
  EXPECT_EQ(label.Font()->Style(), static_cast<TFontStyles>(fsBold | fsItalic));
  EXPECT_EQ(label.Mode(), tlUnderline);
}

TEST_F(TextLabelXml, FindsTheRootByIdentifier) {
  TCustomTextLabel a, b;
  a.SetTxtLblCaption("first");
  b.SetTxtLblCaption("second");
  {
    TextFile f(path_);
    f.Rewrite();
    a.WriteToOpenXMLFile(f, true, "a", 0);
    b.WriteToOpenXMLFile(f, false, "b", 0);
  }
  struct Case {
    const char* id;
    bool found;
    const char* caption;
  };
  // An empty id takes the first set in the file. An id with no match returns false, leaves the
  // label untouched and reports no change.
  for (const Case c : {Case{"B", true, "second"}, Case{"a", true, "first"}, Case{"", true, "first"},
                       Case{"y", false, "untouched"}}) {
    SCOPED_TRACE(c.id);
    TCustomTextLabel label;
    label.SetTxtLblCaption("untouched");
    ChangeCounter changes;
    label.OnChange = changes.Handler();
    EXPECT_EQ(Load(label, c.id), c.found);
    EXPECT_EQ(label.Caption(), c.caption);
    EXPECT_EQ(changes.count, c.found ? 1 : 0);
  }
}

TEST_F(TextLabelXml, BadValuesUnknownElementsAndMissingAttributesChangeNothing) {
  // Unknown elements and free text are skipped. Values out of range or unknown leave their field
  // as it was, while the valid attributes beside them are still applied, as vert=vaTop is. A font
  // size of 0 changes nothing, and reading stops at the closing root tag, so the caption after it
  // is never taken.
  WriteRaw(
      " <custtextlbl sig=\"DARAVoriz\" vers=\"1.0\" id=\"\">\r\n"
      "   <layer val=40 />\r\n"
      "   <note>free text</note>\r\n"
      "   <extra a=1 />\r\n"
      "   <colors brd=$0000FF />\r\n"
      "   <alignment horiz=taMiddle vert=vaTop />\r\n"
      "   <attachmode val=tlamNowhere />\r\n"
      "   <style val=tlFancy />\r\n"
      "   <font size=0 />\r\n"
      "   <transparent val=2 />\r\n"
      " </custtextlbl>\r\n"
      "   <caption>after the end</caption>\r\n");
  TCustomTextLabel label;
  label.SetTxtLblLayer(3);
  label.SetTxtLblTranspar(true);
  const TFont defaults;
  ChangeCounter changes;
  label.OnChange = changes.Handler();
  // Even when nearly every value is rejected, the load counts as found and reports one change.
  ASSERT_TRUE(Load(label, ""));
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(label.Layer(), 3);
  EXPECT_EQ(label.ColorBorder(), clRed);
  EXPECT_EQ(label.ColorBkg(), clSilver);
  EXPECT_EQ(label.ColorShadow(), clGray);
  EXPECT_EQ(label.Alignment(), taCenter);
  EXPECT_EQ(label.VerticalAlignment(), vaTop);
  EXPECT_EQ(label.AttachToData(), tlamNone);
  EXPECT_EQ(label.Mode(), tlsimple);
  EXPECT_EQ(label.Font()->Name(), defaults.Name());
  EXPECT_EQ(label.Font()->Size(), defaults.Size());
  EXPECT_EQ(label.Font()->Color(), defaults.Color());
  EXPECT_FALSE(label.Transparent());  // any value but 1 means false
  EXPECT_EQ(label.Caption(), "");
}

TEST_F(TextLabelXml, TruncatedSetKeepsWhatWasReadAndReportsFailure) {
  // When the file ends inside a set, the fields read so far stay applied, the unfinished element
  // changes nothing and Load returns false; OnChange still fires once.
  WriteRaw(
      " <custtextlbl sig=\"DARAVoriz\" vers=\"1.0\" id=\"t\">\r\n"
      "   <caption>kept</caption>\r\n"
      "   <layer val=9 />\r\n"
      "   <shadowofs dx=4 dy=");
  TCustomTextLabel label;
  ChangeCounter changes;
  label.OnChange = changes.Handler();
  EXPECT_FALSE(Load(label, "t"));
  EXPECT_EQ(label.Caption(), "kept");
  EXPECT_EQ(label.Layer(), 9);
  EXPECT_EQ(label.ShadowDx(), 0);
  EXPECT_EQ(changes.count, 1);

  // A caption whose end never comes.
  WriteRaw(" <custtextlbl sig=\"DARAVoriz\" id=\"t\">\r\n   <caption>open");
  TCustomTextLabel open;
  EXPECT_FALSE(Load(open, "t"));
  EXPECT_EQ(open.Caption(), "");
}

TEST_F(TextLabelXml, FileErrorsSurfaceAsInOutErrors) {
  TCustomTextLabel label;
  // A TextFile that was never opened with Reset or Rewrite makes both reading and writing throw
  // EInOutError.
  TextFile closed(path_);
  EXPECT_THROW(label.ReadFromOpenXMLFile(closed, ""), EInOutError);
  EXPECT_THROW(label.WriteToOpenXMLFile(closed, false, "", 0), EInOutError);
}

}  // namespace
}  // namespace vrk
