/*
 * Holds the language-indexed text tables, the change-notifying label, crosshair and date-label
 * records, XML text escaping, and mark and frame drawing. A custom text label writes one element
 * per line; reading goes back through ReadLabelTag and AttributeReader, and ApplyXMLElement
 * dispatches on the tag index. EscapeXMLText and ResolveXMLEntities form the pair used for
 * captions and font names. Marks pass through DrawMark, which draws codes from 48 up as text and
 * otherwise runs DrawShapeMark with either the whole-pixel MarkPen or the sub-pixel MarkPenF. Both
 * pens share MarkBrush and the same coordinates relative to the centre.
 */
#include "base/vrkbase.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/streams.h"
#include "base/stringl.h"
#include "platform/printers.h"

namespace vrk {

// The French February keeps its trailing blank: texts written with it rely on it.
const std::string_view MonthShort[kLanguageCount][13] = {
    {"", "M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12"},
    {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"", "Jän", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"", "jan", "fév", "mar", "avr", "mai", "juin", "jul", "aoû", "sep", "oct", "nov", "déc"},
    {"", "Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"},
};

// Rows follow the language index shared by the tables here, and row 0 holds neutral codes. Column
// 0 is empty, so a month number from 1 to 12 picks its name directly.
const std::string_view MonthLong[kLanguageCount][13] = {
    {"", "M01", "M02", "M03", "M04", "M05", "M06", "M07", "M08", "M09", "M10", "M11", "M12"},
    {"", "January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    {"", "Jänner", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
     "Oktober", "November", "Dezember"},
    {"", "janvier", "février ", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
     "octobre", "novembre", "décembre"},
    {"", "enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
     "octubre", "noviembre", "diciembre"},
};

// Days run from Monday as 1 to Sunday as 7. Column 0 is empty, as in the month tables.
const std::string_view WeekDayShort[kLanguageCount][8] = {
    {"", "D01", "D02", "D03", "D04", "D05", "D06", "D07"},
    {"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
    {"", "Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
    {"", "lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
    {"", "lun", "mar", "mie", "jue", "vie", "sab", "dom"},
};

const std::string_view WeekDayLong[kLanguageCount][8] = {
    {"", "D01", "D02", "D03", "D04", "D05", "D06", "D07"},
    {"", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
    {"", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
    {"", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"},
};

// Indexed by the number itself, 0 to 12, so NumWords[lang][7] is the word for seven in that
// language.
const std::string_view NumWords[kLanguageCount][13] = {
    {"N00", "N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N11", "N12"},
    {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
     "eleven", "twelve"},
    {"null", "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn",
     "elf", "zwölf"},
    {"zéro", "celui", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix",
     "onze", "douze"},
    {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez",
     "once", "doce"},
};

const std::string_view LanguageID[kLanguageCount][kLanguageCount] = {
    {"???", "???", "???", "???", "???"},
    {"???", "English", "German", "French", "Spanish"},
    {"???", "englisch", "deutsch", "französisch", "spanisch"},
    {"???", "anglais", "allemand", "français", "espagnol"},
    {"???", "inglés", "alemán", "francés", "español"},
};

// Uses the same language index as the other tables; language 0 has no code.
const std::string_view ISO639_2Char[kLanguageCount] = {"??", "en", "de", "fr", "es"};
const std::string_view ISO639_3Char[kLanguageCount] = {"???", "eng", "ger", "fre", "spa"};

// Indexed by a byte's value. Only 160 to 255 have an entity, and every lower code gives an empty
// text.
const std::string_view HTMLLat1Entities[256] = {
    // codes 0..159 have no entry
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    /* 160 */ "&nbsp;", "&iexcl;", "&cent;", "&pound;", "&curren;", "&yen;", "&brvbar;", "&sect;",
    /* 168 */ "&uml;", "&copy;", "&ordf;", "&laquo;", "&not;", "&shy;", "&reg;", "&macr;",
    /* 176 */ "&deg;", "&plusmn;", "&sup2;", "&sup3;", "&acute;", "&micro;", "&para;", "&middot;",
    /* 184 */ "&cedil;", "&sup1;", "&ordm;", "&raquo;", "&frac14;", "&frac12;", "&frac34;", "&iquest;",
    /* 192 */ "&Agrave;", "&Aacute;", "&Acirc;", "&Atilde;", "&Auml;", "&Aring;", "&AElig;", "&Ccedil;",
    /* 200 */ "&Egrave;", "&Eacute;", "&Ecirc;", "&Euml;", "&Igrave;", "&Iacute;", "&Icirc;", "&Iuml;",
    /* 208 */ "&ETH;", "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;", "&Otilde;", "&Ouml;", "&times;",
    /* 216 */ "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;", "&Uuml;", "&Yacute;", "&THORN;", "&szlig;",
    /* 224 */ "&agrave;", "&aacute;", "&acirc;", "&atilde;", "&auml;", "&aring;", "&aelig;", "&ccedil;",
    /* 232 */ "&egrave;", "&eacute;", "&ecirc;", "&euml;", "&igrave;", "&iacute;", "&icirc;", "&iuml;",
    /* 240 */ "&eth;", "&ntilde;", "&ograve;", "&oacute;", "&ocirc;", "&otilde;", "&ouml;", "&divide;",
    /* 248 */ "&oslash;", "&ugrave;", "&uacute;", "&ucirc;", "&uuml;", "&yacute;", "&thorn;", "&yuml;",
};

std::int32_t ProcStat = 0;
TMathFeedBackProc MathFeedBackProc = nullptr;
bool AbortMathProc = false;

// ==== Text label, crosshair and date/time label records ============================

namespace {

// Seventeen significant digits bring every double back unchanged; the
// exponent form keeps the look of files written with four digits.
std::string PositionText(double x) { return strff(x, 25, -1); }

// Indexes out of range, negative ones included, give an empty string instead of reading past the
// table. An enum value with no name therefore writes an empty attribute.
template <std::size_t N>
std::string NameOf(const std::string_view (&names)[N], int index) {
  return index >= 0 && index < static_cast<int>(N) ? std::string(names[index]) : std::string();
}

// Eight digits keep the flag of system colours; readers take six as well.
std::string ColorText(TColor color) { return "$" + Hex(color, 8); }

// Bit i of the style is named by xmlFontStyle[i], and the words are joined by single blanks. With
// bits 0 and 2 set, the first and third words come out. A style with no bits gives an empty
// string.
std::string FontStyleWords(TFontStyles style) {
  std::string words;
  for (int i = 0; i < 4; ++i) {
    if ((style & (1u << i)) == 0) continue;
    if (!words.empty()) words += ' ';
    words += xmlFontStyle[i];
  }
  return words;
}

// Each blank-separated word that StringIx finds at an index ix above 0 sets bit ix - 1; other
// words are skipped. from = to + 1 steps past the blank, which ends the loop after the last word.
TFontStyles ParseFontStyle(std::string_view words) {
  TFontStyles style = 0;
  std::size_t from = 0;
  while (from < words.size()) {
    std::size_t to = words.find(' ', from);
    if (to == std::string_view::npos) to = words.size();
    const int ix = StringIx(words.substr(from, to - from), xmlFontStyle);
    if (ix > 0) style |= 1u << (ix - 1);
    from = to + 1;
  }
  return style;
}

// Each tag's position in this list is its LabelTag value, so the list and the enum below must keep
// the same order.
constexpr std::string_view kLabelTags[] = {
    "posxy", "colors",     "shadowofs", "layer", "transparent", "visible",      "alignment",
    "attachmode", "font", "style",     "caption", "/custtextlbl", "dummy"};
enum LabelTag {
  ltPosXY, ltColors, ltShadowOfs, ltLayer, ltTransparent, ltVisible, ltAlignment,
  ltAttachMode, ltFont, ltStyle, ltCaption, ltEnd, ltUnknown
};
// Lies below every tag index, so the read loop can tell end of input apart from any tag.
constexpr int kEndOfInput = -1;

// The common tag reader, except that an element's contents run only to the
// next ">" and are cut at "</": each of the label's elements is one line.
int ReadLabelTag(TextFile& f, std::string& attributes, std::string& contents) {
  // Cleared first, so a self-closing or closing tag reports no contents.
  contents.clear();
  // Each call yields the next byte as 0 to 255, or -1 at the end of the file.
  const detail::TNextByte next = [&]() -> int {
    return f.Eof() ? -1 : static_cast<unsigned char>(f.ReadChar());
  };
  std::string name;
  bool selfClosing = false;
  if (!detail::ReadTag(next, name, attributes, selfClosing)) return kEndOfInput;
  // Only an opening tag has contents. For "<caption>A&amp;B</caption>" the loop collects
  // "A&amp;B</caption", consuming the closing tag too, and the cut below leaves "A&amp;B".
  if (!selfClosing && !name.empty() && name[0] != '/') {
    int c;
    while ((c = next()) >= 0 && c != '>') contents += static_cast<char>(c);
    // If the file ends before the element's ">", the result is end of input, not a tag.
    if (c < 0) return kEndOfInput;
    // find gives npos when there is no "</", and min then keeps the whole text.
    contents.resize(std::min(contents.find("</"), contents.size()));
  }
  return detail::LookUpTag(name, kLabelTags);
}

// Attributes left out of an element keep the label's values.
struct AttributeReader {
  // Held as a reference, so the reader must not outlive the attribute string it was built on.
  const std::string& attributes;

  std::string Text(std::string_view name) const { return ScanForXMLAttrib(attributes, name); }
  // The typed readers store into value only when the attribute text is not empty, and they return
  // whether they stored. Scanning starts at position 1.
  bool Real(std::string_view name, double& value) const {
    const std::string text = Text(name);
    int pos = 1;
    if (!text.empty()) value = ScanFPNum(text, true, dsBoth, pos);
    return !text.empty();
  }
  bool Integer(std::string_view name, int& value) const {
    const std::string text = Text(name);
    int pos = 1;
    if (!text.empty()) value = ScanDecimal(text, pos);
    return !text.empty();
  }
  bool Color(std::string_view name, TColor& value) const {
    const std::string text = Text(name);
    int pos = 1;
    if (!text.empty()) value = ScanHex(text, pos);
    return !text.empty();
  }
  // Only the number 1 makes the flag true; any other number makes it false. A missing attribute
  // leaves the flag unchanged.
  void Flag(std::string_view name, bool& value) const {
    int n = 0;
    if (Integer(name, n)) value = n == 1;
  }
  // A name found at an index ix above 0 becomes enum value ix - 1. An unknown or missing name
  // leaves the value unchanged.
  template <typename Enum>
  void Named(std::string_view name, TStringViewList names, Enum& value) const {
    const int ix = StringIx(Text(name), names);
    if (ix > 0) value = static_cast<Enum>(ix - 1);
  }
};

// The name is unescaped after reading, matching the EscapeXMLText used by the writer. A size of
// zero or less is ignored, so the font keeps its size.
void ReadFontElement(TFont& font, const AttributeReader& in) {
  const std::string name = in.Text("name");
  if (!name.empty()) font.SetName(ResolveXMLEntities(name));
  int size = 0;
  if (in.Integer("size", size) && size > 0) font.SetSize(size);
  TColor color = 0;
  if (in.Color("color", color)) font.SetColor(color);
  // Unlike the other attributes, the style is always set. Without a style attribute,
  // ParseFontStyle gets an empty text and clears every style bit.
  font.SetStyle(ParseFontStyle(in.Text("style")));
}

}  // namespace

// The label creates this font and owns it for its whole life; SetTxtLblFont relies on it being
// there.
TCustomTextLabel::TCustomTextLabel() : font_(std::make_unique<TFont>()) {}

// Setters report through here after they store a value. OnChange receives the label itself and may
// be unset, in which case nothing happens.
void TCustomTextLabel::Changed() {
  if (OnChange) OnChange(this);
}

void TCustomTextLabel::SetTxtLblPosX(double value) {
  posX_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblPosY(double value) {
  posY_ = value;
  Changed();
}

// A layer outside 1 to 16 is dropped with no change notice. TCrossHair clamps such a value
// instead.
void TCustomTextLabel::SetTxtLblLayer(int value) {
  if (value < 1 || value > 16) return;
  layer_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDx(int value) {
  shadowDx_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDy(int value) {
  shadowDy_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorShadow(TColor value) {
  colorShadow_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblAlignment(TAlignment value) {
  alignment_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblVertAlignment(TVerticalAlignment value) {
  vertAlignment_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblScreenPos(TTxtLblAttachMode value) {
  attachMode_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorBkg(TColor value) {
  colorBkg_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorBrd(TColor value) {
  colorBorder_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblTranspar(bool value) {
  transparent_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblFont(const TFont* value) {
  if (value == nullptr) return;  // the label always keeps a font
  // The font is copied through Assign, so the label keeps its own font object and the caller keeps
  // value.
  font_->Assign(value);
  Changed();
}

void TCustomTextLabel::SetTxtLblCaption(const std::string& value) {
  caption_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblMode(TTxtLblMode value) {
  mode_ = value;
  Changed();
}

void TCustomTextLabel::SetTxtLblVisible(bool value) {
  visible_ = value;
  Changed();
}

// Writes one element per line, indented two blanks deeper than indent, between the header from
// WriteXMLStateHeader and the closing tag. One-line elements are the form that ReadLabelTag
// expects.
void TCustomTextLabel::WriteToOpenXMLFile(TextFile& f, bool createHeader, std::string_view dataID,
                                          int indent) const {
  const std::string in = MultiChar(' ', indent);
  WriteXMLStateHeader(f, createHeader, in, "TCustomTextLabel", "custtextlbl", "1.0", dataID);
  auto element = [&](const std::string& text) { f.WriteLn(in + "  " + text); };
  element("<posxy x=" + PositionText(posX_) + " y=" + PositionText(posY_) + " />");
  // The caption is escaped, so a ">" inside it cannot end the element early when ReadLabelTag
  // reads up to the next ">".
  element("<caption>" + EscapeXMLText(caption_) + "</caption>");
  element("<colors brd=" + ColorText(colorBorder_) + " bg=" + ColorText(colorBkg_) +
          " shdw=" + ColorText(colorShadow_) + " />");
  element("<shadowofs dx=" + IntToStr(shadowDx_) + " dy=" + IntToStr(shadowDy_) + " />");
  element("<layer val=" + IntToStr(layer_) + " />");
  element("<transparent val=" + BoolToStr(transparent_, 3) + " />");
  element("<visible val=" + BoolToStr(visible_, 3) + " />");
  // NameOf writes an empty value for an enum value outside its name table.
  element("<alignment horiz=" + NameOf(xmlAlignment, alignment_) +
          " vert=" + NameOf(xmlVerticalAlignment, vertAlignment_) + " />");
  element("<attachmode val=" + NameOf(xmlTxtLblAttachMode, attachMode_) + " />");
  // The font name is quoted and escaped like the caption, and ReadFontElement unescapes it.
  element("<font name=\"" + EscapeXMLText(font_->Name()) + "\" size=" + IntToStr(font_->Size()) +
          " color=" + ColorText(font_->Color()) + " style=\"" + FontStyleWords(font_->Style()) +
          "\" />");
  element("<style val=" + NameOf(xmlTxtLblMode, mode_) + " />");
  f.WriteLn(in + "</custtextlbl>");
}

// Reads elements until "</custtextlbl>" or the end of input and applies each one as it arrives.
// Their order in the file does not matter, and a cut-off file keeps the elements read so far.
// Returns false when the root is not found, which changes nothing and sends no notice, or when the
// closing tag never comes.
bool TCustomTextLabel::ReadFromOpenXMLFile(TextFile& f, std::string_view dataID) {
  if (!FindXMLStateRoot(f, "custtextlbl", dataID)) return false;
  bool complete = false;
  std::string attributes, contents;
  while (true) {
    const int tag = ReadLabelTag(f, attributes, contents);
    if (tag == kEndOfInput) break;
    if (tag == ltEnd) {
      complete = true;
      break;
    }
    ApplyXMLElement(tag, attributes, contents);
  }
  // Sends one notice for the whole read, even when the read ended early.
  Changed();
  return complete;
}

// Tags not handled below, such as "dummy" or any unlisted name, are ignored.
void TCustomTextLabel::ApplyXMLElement(int tag, const std::string& attributes,
                                       const std::string& contents) {
  const AttributeReader in{attributes};
  switch (tag) {
    case ltPosXY:
      in.Real("x", posX_);
      in.Real("y", posY_);
      break;
    case ltColors:
      in.Color("brd", colorBorder_);
      in.Color("bg", colorBkg_);
      in.Color("shdw", colorShadow_);
      break;
    case ltShadowOfs:
      in.Integer("dx", shadowDx_);
      in.Integer("dy", shadowDy_);
      break;
    case ltLayer: {
      int layer = 0;
      // As in SetTxtLblLayer, a value outside 1 to 16 keeps the old layer.
      if (in.Integer("val", layer) && layer >= 1 && layer <= 16) layer_ = layer;
      break;
    }
    case ltTransparent: in.Flag("val", transparent_); break;
    case ltVisible: in.Flag("val", visible_); break;
    case ltAlignment:
      in.Named("horiz", xmlAlignment, alignment_);
      in.Named("vert", xmlVerticalAlignment, vertAlignment_);
      break;
    case ltAttachMode: in.Named("val", xmlTxtLblAttachMode, attachMode_); break;
    case ltStyle: in.Named("val", xmlTxtLblMode, mode_); break;
    case ltFont: ReadFontElement(*font_, in); break;
    // The caption is the only element whose contents are used.
    case ltCaption: caption_ = ResolveXMLEntities(contents); break;
    default: break;
  }
}

// A source of another type goes to the base Assign. A crosshair source has its seven fields
// copied, followed by one notice; OnChange itself is not copied.
void TCrossHair::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCrossHair*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  posX_ = other->posX_;
  posY_ = other->posY_;
  color_ = other->color_;
  mode_ = other->mode_;
  lineType_ = other->lineType_;
  lineWid_ = other->lineWid_;
  layer_ = other->layer_;
  Changed();
}

void TCrossHair::Changed() {
  if (OnChange) OnChange(this);
}

void TCrossHair::SetCrossHPosX(double value) {
  posX_ = value;
  Changed();
}

void TCrossHair::SetCrossHPosY(double value) {
  posY_ = value;
  Changed();
}

void TCrossHair::SetCrossHColor(TColor value) {
  color_ = value;
  Changed();
}

void TCrossHair::SetCrossHMode(TCrossHMode value) {
  mode_ = value;
  Changed();
}

void TCrossHair::SetCrossHLineType(TPenStyle value) {
  lineType_ = value;
  Changed();
}

void TCrossHair::SetCrossHLineWid(int value) {
  lineWid_ = value;
  Changed();
}

void TCrossHair::SetCrossHLayer(int value) {
  // Clamped: 0 becomes 1 and 20 becomes 16. The notice is sent in either case.
  layer_ = std::clamp(value, 1, 16);
  Changed();
}

// Works like TCrossHair::Assign: copies the seven format fields and then notifies once.
void TDTLabel::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TDTLabel*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  timeFormat_ = other->timeFormat_;
  dateSeparator_ = other->dateSeparator_;
  timeSeparator_ = other->timeSeparator_;
  yearLength_ = other->yearLength_;
  monthName_ = other->monthName_;
  dateOrder_ = other->dateOrder_;
  dateForTime_ = other->dateForTime_;
  Changed();
}

void TDTLabel::Changed() {
  if (OnChange) OnChange(this);
}

namespace {

// Sends a change notice only when the value actually differs, so setting the same value twice
// notifies once.
template <typename T>
void StoreIfDifferent(T& field, T value, TDTLabel& label) {
  if (field == value) return;
  field = value;
  label.Changed();
}

}  // namespace

// Unlike the setters that use StoreIfDifferent, this one and SetDAteOrder notify even when the
// value is unchanged.
void TDTLabel::SetTimeFormat(TTimeFormat value) {
  timeFormat_ = value;
  Changed();
}

void TDTLabel::SetDateSeparator(char value) { StoreIfDifferent(dateSeparator_, value, *this); }
void TDTLabel::SetTimeSeparator(char value) { StoreIfDifferent(timeSeparator_, value, *this); }
void TDTLabel::SetYearLength(TYearLength value) { StoreIfDifferent(yearLength_, value, *this); }
void TDTLabel::SetMonthName(bool value) { StoreIfDifferent(monthName_, value, *this); }

void TDTLabel::SetDAteOrder(TDateOrder value) {
  dateOrder_ = value;
  Changed();
}

void TDTLabel::SetDateForTime(TDateForTime value) { StoreIfDifferent(dateForTime_, value, *this); }

// ---- XML text escapes ---------------------------------------------------------------

namespace {

// Encodes one code point as one to four UTF-8 bytes. For 0xE9, 0xE9 >> 6 = 3 gives 0xC3 and 0xE9 &
// 0x3F = 0x29 gives 0xA9. The callers here pass only codes up to 0x10FFFF.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Not a character: what NumericReference gives for malformed digits.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The code of a numeric reference's digits ("233" or "xE9"), kNoCharacter
// when they are malformed or name no character. "&#0;" is the NUL that
// EscapeXMLText writes for one.
char32_t NumericReference(std::string_view digits) {
  // Only a lowercase "x" marks hex, so "X41" fails as a decimal digit.
  const bool hex = digits.starts_with('x');
  if (hex) digits.remove_prefix(1);
  if (digits.empty()) return kNoCharacter;
  char32_t code = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return kNoCharacter;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
    // The check runs after each digit, so the value stays within 32 bits: at most 0x10FFFF * 16 +
    // 15 before the test. For example, "x110000" fails on its last digit.
    if (code > 0x10FFFF) return kNoCharacter;
  }
  // Surrogate halves are not characters on their own and have no UTF-8 form.
  if (code >= 0xD800 && code <= 0xDFFF) return kNoCharacter;
  return code;
}

// The text an entity's name between "&" and ";" stands for; false when unknown.
bool ResolveEntity(std::string_view name, std::string& out) {
  // Named entities are matched case-sensitively, so "AMP" is unknown.
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kNamed) {
    if (name != entity) continue;
    out += c;
    return true;
  }
  if (!name.starts_with('#')) return false;
  const char32_t code = NumericReference(name.substr(1));
  if (code == kNoCharacter) return false;
  AppendUtf8(out, code);
  return true;
}

}  // namespace

namespace {

// What a character becomes in escaped text; empty for a character that stays.
std::string_view XMLEscapeOf(char c, char (&numeric)[6]) {
  // Only &, <, > and " get named escapes; the apostrophe stays as it is.
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: break;
  }
  // Bytes from 32 up stay as they are, including 128 to 255, so UTF-8 text passes through
  // unchanged.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 32)
    return {};
  // Control bytes become decimal references; tab (9) gives "&#9;". The longest, "&#31;", takes
  // five bytes and the NUL takes the sixth. The returned view points into numeric and stays valid
  // until the next call that uses it.
  const int n = std::snprintf(numeric, sizeof numeric, "&#%u;", static_cast<unsigned>(u));
  return {numeric, static_cast<std::size_t>(n)};
}

}  // namespace

// Escapes each character through XMLEscapeOf and copies the plain runs between escapes with one
// append each. For "a<b" it adds "a", then "&lt;", then "b".
void AppendEscapedXMLText(std::string& out, std::string_view s) {
  char numeric[6];
  std::size_t plain = 0;  // start of the run of characters that stay
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::string_view escape = XMLEscapeOf(s[i], numeric);
    if (escape.empty())
      continue;
    out.append(s, plain, i - plain);
    out += escape;
    plain = i + 1;
  }
  out.append(s, plain);
}

// Gives the length AppendEscapedXMLText would add, without building the text. Each escaped
// character adds its escape's length minus the one byte it replaces, so "a<b" gives 3 + 3 = 6.
std::size_t EscapedXMLTextLength(std::string_view s) {
  char numeric[6];
  std::size_t length = s.size();
  for (const char c : s)
    if (const std::string_view escape = XMLEscapeOf(c, numeric); !escape.empty())
      length += escape.size() - 1;
  return length;
}

std::string EscapeXMLText(std::string_view s) {
  std::string out;
  // s.size() is only a lower bound; escapes grow the string past it.
  out.reserve(s.size());
  AppendEscapedXMLText(out, s);
  return out;
}

// Turns named and numeric references back into text, writing numeric ones as UTF-8. An "&" that
// starts no known entity is copied as it is, and scanning resumes at the next character.
std::string ResolveXMLEntities(std::string_view s) {
  // "&#x10FFFF;" is the longest reference; looking no further keeps long
  // texts with many bare "&" linear.
  constexpr std::size_t kLongestName = 8;
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    // semi counts from the character after "&". For "&amp;x" it is 3, and the step below skips 3 +
    // 2 = 5 characters to land on "x".
    const std::size_t semi = s.substr(i + 1, kLongestName + 1).find(';');
    if (semi != std::string_view::npos && ResolveEntity(s.substr(i + 1, semi), out)) {
      i += semi + 2;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// ==== Drawing helpers ================================================================

void DrawRectangle(TCanvas& canvas, int left, int top, int right, int bottom) {
  // Traces the outline as one path that returns to its start, drawing all four sides in the
  // current pen.
  canvas.MoveTo(left, top);
  canvas.LineTo(left, bottom);
  canvas.LineTo(right, bottom);
  canvas.LineTo(right, top);
  canvas.LineTo(left, top);
}

// fsSimple draws one rectangle in frameColor. The other styles draw two nested bevels, each made
// of an upper-left corner and a lower-right corner with colours taken from the table below. Any
// other style draws nothing. The pen keeps the last colour set.
void DrawFrame(TCanvas& canvas, TFrameStyle frameStyle, int left, int top, int right, int bottom,
               TColor hiLightColor, TColor lightColor, TColor shadowColor, TColor dkShadowColor,
               TColor frameColor) {
  if (frameStyle == fsSimple) {
    canvas.Pen()->SetColor(frameColor);
    DrawRectangle(canvas, left, top, right, bottom);
    return;
  }
  struct Bevel {
    TColor outerUL, outerLR, innerUL, innerLR;
  };
  Bevel b;
  switch (frameStyle) {
    case fsRaised: b = {hiLightColor, dkShadowColor, lightColor, shadowColor}; break;
    case fsLowered: b = {shadowColor, hiLightColor, dkShadowColor, lightColor}; break;
    case fsEmbossed: b = {hiLightColor, shadowColor, shadowColor, hiLightColor}; break;
    case fsEngraved: b = {shadowColor, hiLightColor, hiLightColor, shadowColor}; break;
    default: return;
  }
  auto corner = [&](TColor color, int x0, int y0, int x1, int y1, int x2, int y2) {
    canvas.Pen()->SetColor(color);
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  // The outer corners run along left/top and right/bottom, each reaching one pixel past its far
  // end (right + 1, left - 1). The inner pair sits one pixel inside them.
  corner(b.outerUL, left, bottom, left, top, right + 1, top);
  corner(b.outerLR, right, top + 1, right, bottom, left - 1, bottom);
  corner(b.innerUL, left + 1, bottom - 1, left + 1, top + 1, right, top + 1);
  corner(b.innerLR, right - 1, top + 2, right - 1, bottom - 1, left, bottom - 1);
}

namespace {

// 7 x 7 patterns of the marks drawn pixel by pixel on screen, top row first,
// bit 0 the rightmost column.
struct BitMark {
  // The number of the mark this pattern serves; Bits searches by it.
  std::uint8_t mark;
  // Bits reads bit k of row r as the dot at dx = 3 - k, dy = r - 4, so bit 3 of the fourth row is
  // the centre.
  std::uint8_t rows[7];
};
// DrawShapeMark sends only marks 1 to 6, 18 and 25 to Bits, and only on screen.
constexpr BitMark kBitMarks[] = {
    {1, {0x00, 0x00, 0x08, 0x1C, 0x08, 0x00, 0x00}},
    {2, {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00}},
    {3, {0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08}},
    {4, {0x00, 0x00, 0x14, 0x08, 0x14, 0x00, 0x00}},
    {5, {0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00}},
    {6, {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41}},
    {18, {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55}},
    {25, {0x63, 0x77, 0x3E, 0x1C, 0x3E, 0x77, 0x63}},
};

// What a mark's filled and hollow shapes do to the brush.
class MarkBrush {
public:
  explicit MarkBrush(TCanvas& canvas) : canvas_(canvas) {}
  // Filled shapes take the pen colour for the brush, so outline and inside match. Both calls
  // change the canvas's brush, and DrawMark restores it afterwards.
  void Filled() {
    canvas_.Brush()->SetColor(canvas_.Pen()->Color());
    canvas_.Brush()->SetStyle(bsSolid);
  }
  void Hollow() { canvas_.Brush()->SetStyle(bsClear); }

protected:
  TCanvas& canvas_;
};

// Draws one mark's shapes with coordinates relative to its centre.
class MarkPen : public MarkBrush {
public:
  // x and y are the mark's centre in whole pixels.
  MarkPen(TCanvas& canvas, int x, int y) : MarkBrush(canvas), x_(x), y_(y) {}

  // A character mark centred in the canvas's font.
  void Character(std::uint8_t code);

  // Sets exactly one pixel in the pen colour, whatever the pen's width.
  void Dot(int dx, int dy) { canvas_.SetPixels(x_ + dx, y_ + dy, canvas_.Pen()->Color()); }
  void Dots(const std::vector<TPoint>& offsets) {
    for (const TPoint& d : offsets) Dot(d.X, d.Y);
  }
  void Line(int dx0, int dy0, int dx1, int dy1) {
    canvas_.MoveTo(x_ + dx0, y_ + dy0);
    canvas_.LineTo(x_ + dx1, y_ + dy1);
  }
  // The first point only moves the pen; lines then join the remaining points in order.
  void Lines(std::initializer_list<TPoint> points) {
    const TPoint* p = points.begin();
    canvas_.MoveTo(x_ + p->X, y_ + p->Y);
    for (++p; p != points.end(); ++p) canvas_.LineTo(x_ + p->X, y_ + p->Y);
  }
  void Rectangle(int dl, int dt, int dr, int db) {
    canvas_.Rectangle(x_ + dl, y_ + dt, x_ + dr, y_ + db);
  }
  void Ellipse(int dl, int dt, int dr, int db) {
    canvas_.Ellipse(x_ + dl, y_ + dt, x_ + dr, y_ + db);
  }
  void Polygon(std::initializer_list<TPoint> points) {
    std::vector<TPoint> absolute;
    for (const TPoint& p : points) absolute.push_back({x_ + p.X, y_ + p.Y});
    canvas_.Polygon(absolute);
  }

private:
  int x_;
  int y_;
};

// The same shapes about a position between pixels, through the canvas's
// sub-pixel forms. Whole pixels (dots, the filled square) become their
// squares, so that at a whole position the mark covers what MarkPen sets.
class MarkPenF : public MarkBrush {
public:
  // x and y may lie between pixels. A whole value is a pixel's centre, which is why the squares
  // below run from -0.5 to +0.5 around it.
  MarkPenF(TCanvas& canvas, double x, double y) : MarkBrush(canvas), x_(x), y_(y) {}

  void Character(std::uint8_t code);

  void Dot(int dx, int dy) { Dots(std::vector<TPoint>{TPoint{dx, dy}}); }
  // One polygon for all the squares, each reached from a common anchor and
  // left back to it: the paths there and back cover nothing, and squares
  // side by side join without the seam two smoothed edges would leave.
  void Dots(const std::vector<TPoint>& offsets) {
    // With no offsets nothing is drawn, and no anchor is read from an empty list.
    if (offsets.empty()) return;
    std::vector<TPointF> outline;
    const TPointF anchor{x_ + offsets[0].X - 0.5, y_ + offsets[0].Y - 0.5};
    for (const TPoint& d : offsets) {
      const double l = x_ + d.X - 0.5, t = y_ + d.Y - 0.5;
      outline.insert(outline.end(), {anchor, {l, t}, {l + 1, t}, {l + 1, t + 1}, {l, t + 1}, {l, t}});
    }
    outline.push_back(anchor);
    Area(outline, canvas_.Pen()->Color());
  }
  void Line(int dx0, int dy0, int dx1, int dy1) {
    canvas_.PolylineF({{x_ + dx0, y_ + dy0}, {x_ + dx1, y_ + dy1}});
  }
  void Lines(std::initializer_list<TPoint> points) {
    std::vector<TPointF> absolute;
    for (const TPoint& p : points) absolute.push_back({x_ + p.X, y_ + p.Y});
    canvas_.PolylineF(absolute);
  }
  // Filled in the brush: the pixels dl..dr - 1 by dt..db - 1 as the int form covers them.
  void Rectangle(int dl, int dt, int dr, int db) {
    // For example, dl = -1 and dr = 2 give l = x - 1.5 and r = x + 1.5, covering pixels -1 to 1.
    const double l = x_ + dl - 0.5, t = y_ + dt - 0.5, r = x_ + dr - 0.5, b = y_ + db - 0.5;
    Area({{l, t}, {r, t}, {r, b}, {l, b}}, canvas_.Brush()->Color());
  }
  void Ellipse(int dl, int dt, int dr, int db) { canvas_.EllipseF(x_ + dl, y_ + dt, x_ + dr, y_ + db); }
  void Polygon(std::initializer_list<TPoint> points) {
    std::vector<TPointF> absolute;
    for (const TPoint& p : points) absolute.push_back({x_ + p.X, y_ + p.Y});
    canvas_.PolygonF(absolute);
  }

private:
  // An area in one colour with no outline; the caller's pen comes back.
  void Area(const std::vector<TPointF>& outline, TColor color) {
    TPen& pen = *canvas_.Pen();
    const TPenStyle style = pen.Style();
    canvas_.Brush()->SetColor(color);
    canvas_.Brush()->SetStyle(bsSolid);
    // The cleared pen keeps a border off the area. The brush is left as set here, for DrawMark to
    // restore.
    pen.SetStyle(psClear);
    canvas_.PolygonF(outline);
    pen.SetStyle(style);
  }

  double x_;
  double y_;
};

// Looks up the mark's pattern and draws every set bit as a dot in one Dots call, which MarkPenF
// turns into a single polygon.
template <typename Pen>
void Bits(Pen& m, int mark) {
  const auto* entry = std::find_if(std::begin(kBitMarks), std::end(kBitMarks),
                                   [&](const BitMark& b) { return b.mark == mark; });
  std::vector<TPoint> dots;
  for (int r = 1; r <= 7; ++r)
    for (int k = 0; k <= 6; ++k)
      if ((entry->rows[r - 1] >> k) & 1) dots.push_back({3 - k, r - 4});
  m.Dots(dots);
}

// Sets the brush filled or hollow by the flag, then draws the polygon. A hollow triangle shows
// only its outline in the pen.
template <typename Pen>
void Triangle(Pen& m, bool filled, std::initializer_list<TPoint> points) {
  if (filled) m.Filled();
  else m.Hollow();
  m.Polygon(points);
}

// Draws marks 0 to 47 with coordinates relative to the centre, using the same code for both pens.
// On screen, marks 1 to 6, 18 and 25 use pixel patterns; on a printer they are drawn with lines
// and dots. Unknown marks draw nothing.
template <typename Pen>
void DrawShapeMark(Pen& m, int mark, bool printer) {
  switch (mark) {
    case 0: m.Dot(0, 0); return;
    case 1: case 2: case 3: {
      if (!printer) return Bits(m, mark);
      // Mark 1 gives a = 2, a cross of two lines from -2 to 2; mark 3 reaches 4.
      const int a = mark + 1;
      m.Line(-a, 0, a, 0);
      m.Line(0, -a, 0, a);
      return;
    }
    case 4: case 5: case 6: {
      if (!printer) return Bits(m, mark);
      // Marks 4 to 6 give a = 2 to 4, a diagonal cross of that half size.
      const int a = mark - 2;
      m.Line(-a, -a, a, a);
      m.Line(-a, a, a, -a);
      return;
    }
    case 7: case 8: case 9: {
      const int a = mark - 6;
      m.Filled();
      // Right and bottom lie one past the last pixel, so mark 8 gives a = 2 and covers the 5 x 5
      // pixels from -2 to 2.
      m.Rectangle(-a, -a, a + 1, a + 1);
      return;
    }
    case 10: case 11: case 12: {
      const int a = mark - 9;
      // Draws hollow squares as one closed path, with a = 1 to 3 for marks 10 to 12.
      m.Lines({{-a, -a}, {-a, a}, {a, a}, {a, -a}, {-a, -a}});
      return;
    }
    case 13: case 14: case 15: {
      const int a = mark - 12;
      m.Filled();
      m.Polygon({{-a, 0}, {0, a}, {a, 0}, {0, -a}});
      return;
    }
    case 16: case 17: {
      // Marks 16 and 17 are hollow circles with a = 2 and a = 3.
      const int a = mark - 14;
      m.Hollow();
      m.Ellipse(-a, -a, a + 1, a + 1);
      return;
    }
    case 18:
      if (!printer) return Bits(m, mark);
      // Dots where i + j is even form a 7 x 7 checkerboard of 25 dots, centre included.
      for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 7; ++j)
          if ((i + j) % 2 == 0) m.Dot(i - 4, j - 4);
      return;
    case 19: m.Lines({{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}}); return;
    case 20: case 21: {
      // Marks 20 and 21 give a = 3 and a = 4: two lines from the centre toward (-a, a) and (a, a).
      const int a = mark - 17;
      m.Line(0, 0, -a, a);
      m.Line(0, 0, a, a);
      return;
    }
    case 22: case 23: {
      // Marks 22 and 23 give a = 3 and a = 4: the same two lines, toward negative dy.
      const int a = mark - 19;
      m.Line(0, 0, -a, -a);
      m.Line(0, 0, a, -a);
      return;
    }
    case 24: m.Filled(); m.Ellipse(-3, -3, 4, 4); return;
    case 25:
      if (!printer) return Bits(m, mark);
      m.Line(-3, -3, 3, 3);
      m.Line(-3, -2, 2, 3);
      m.Line(-2, -3, 3, 2);
      m.Line(-3, 3, 3, -3);
      m.Line(-3, 2, 2, -3);
      m.Line(-2, 3, 3, -2);
      return;
    case 26: m.Filled(); m.Ellipse(-2, -2, 3, 3); return;
    case 27: m.Hollow(); m.Ellipse(-2, -2, 2, 2); return;
    case 28: m.Filled(); m.Ellipse(-2, -2, 2, 2); return;
    case 29: case 30: case 31: case 32: {
      // Marks 29 and 30 are filled with a = 2 and a = 3; marks 31 and 32 are hollow with the same
      // sizes.
      const int a = mark <= 30 ? mark - 27 : mark - 29;
      Triangle(m, mark <= 30, {{-a, 0}, {0, a}, {a, 0}});
      return;
    }
    // In each pair of triangle marks from here to 47, the second mark is the filled one.
    case 33: case 34: Triangle(m, mark == 34, {{-4, -3}, {0, 4}, {4, -3}}); return;
    case 35: case 36: Triangle(m, mark == 36, {{-4, 3}, {0, -4}, {4, 3}}); return;
    case 37:
      m.Line(-3, 0, 4, 0);
      m.Line(0, 0, 0, -8);
      return;
    case 38:
      m.Line(-3, -2, 4, -2);
      m.Line(-3, 2, 4, 2);
      m.Line(0, -2, 0, 2);
      return;
    case 39:
      m.Hollow();
      m.Ellipse(-3, -3, 4, 4);
      m.Line(-3, 0, 4, 0);
      m.Line(0, -3, 0, 4);
      return;
    case 40: case 41: Triangle(m, mark == 41, {{3, -2}, {-2, 0}, {3, 2}}); return;
    case 42: case 43: Triangle(m, mark == 43, {{4, -3}, {-3, 0}, {4, 3}}); return;
    case 44: case 45: Triangle(m, mark == 45, {{-3, -2}, {2, 0}, {-3, 2}}); return;
    case 46: case 47: Triangle(m, mark == 47, {{-4, -3}, {3, 0}, {-4, 3}}); return;
    default: return;
  }
}

// Marks from 48 up are characters of the Windows Latin-1 code page, whose
// codes 128..159 name these characters (the five it leaves out keep their code).
constexpr char16_t kWindowsLatin1High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Codes below 128 and from 160 up keep their own code points, so mark 48 becomes "0". Codes 128 to
// 159 go through the table.
std::string CharMarkText(std::uint8_t code) {
  std::string text;
  AppendUtf8(text, code >= 128 && code < 160 ? kWindowsLatin1High[code - 128] : code);
  return text;
}

// Centred by subtracting integer halves of the text's extent, so text 7 pixels wide starts at x -
// 3.
void MarkPen::Character(std::uint8_t code) {
  const std::string text = CharMarkText(code);
  const TSize size = canvas_.TextExtent(text);
  canvas_.TextOut(x_ - size.cx / 2, y_ - size.cy / 2, text);
}

void MarkPenF::Character(std::uint8_t code) {
  const std::string text = CharMarkText(code);
  const TSize size = canvas_.TextExtent(text);
  // Works the same at a sub-pixel position. The text takes the font's colour, not the pen's.
  canvas_.TextOutF(x_ - size.cx / 2, y_ - size.cy / 2, text);
}

// Filled marks paint in the pen colour and hollow ones clear the brush; the
// caller's brush comes back whole, its style included.
template <typename Pen>
void DrawMark(TCanvas& canvas, std::uint8_t mark, Pen&& m) {
  // Marks from 48 up are text and do not touch the brush.
  if (mark >= 48) {
    m.Character(mark);
    return;
  }
  // The brush's colour and style are saved before the shape is drawn, because Filled and Hollow
  // change both.
  TBrush& brush = *canvas.Brush();
  const TColor color = brush.Color();
  const TBrushStyle style = brush.Style();
  // IsPrinter decides between lines and pixel patterns for the marks that have both forms.
  DrawShapeMark(m, mark, canvas.IsPrinter());
  brush.SetColor(color);
  brush.SetStyle(style);
}

}  // namespace

void DrawMarkOnCanvas(TCanvas& canvas, std::uint8_t mark, int x, int y) {
  // Always draws with MarkPen in whole pixels, whatever the canvas's sub-pixel mode.
  DrawMark(canvas, mark, MarkPen(canvas, x, y));
}

void DrawMarkOnCanvasF(TCanvas& canvas, std::uint8_t mark, double x, double y) {
  // Without sub-pixel drawing, the position rounds half up: 2.5 becomes 3 and -2.5 becomes -2. A
  // NaN fails the bound test, so it draws nothing, and the bound keeps the conversion within int.
  if (!canvas.SubPixel()) {
    // Far beyond any picture the mark is simply not there.
    if (std::abs(x) < 1e9 && std::abs(y) < 1e9)
      DrawMarkOnCanvas(canvas, mark, static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
    return;
  }
  // Infinite or NaN positions draw nothing; finite ones pass on unrounded.
  if (std::isfinite(x) && std::isfinite(y))
    DrawMark(canvas, mark, MarkPenF(canvas, x, y));
}

std::unique_ptr<TBitmap> CreateMarkAsBitmap(std::uint8_t mark, TColor markColor, TColor bkgColor,
                                            int size) {
  // Clamped to 0 to 255. The side is 2 * size + 7, so size 0 gives a 7 x 7 bitmap centred at 3, 3,
  // the size of the pixel patterns, and each step of size adds a pixel on every side.
  size = std::clamp(size, 0, 255);
  const int side = 2 * size + 7;
  auto bitmap = std::make_unique<TBitmap>(side, side);
  TCanvas& canvas = *bitmap->Canvas();
  // The pen also takes the background colour, so the rectangle's outline does not frame the mark.
  canvas.Pen()->SetColor(bkgColor);
  canvas.Brush()->SetColor(bkgColor);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Rectangle(0, 0, side, side);
  canvas.Pen()->SetColor(markColor);
  // Character marks are text: they take the mark colour from the font.
  canvas.Font()->SetColor(markColor);
  DrawMarkOnCanvas(canvas, mark, size + 3, size + 3);
  // The bitmap passes to the caller, who owns it.
  return bitmap;
}

// Copies the bitmap pixel for pixel onto the printer canvas at x, y, at its own size, then puts
// back the printer's copy mode.
void PrintBitmap(TBitmap& bitmap, int x, int y) {
  TCanvas& printer = *Printer().Canvas();
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  // A plain copy of every pixel, whatever the canvas's copy mode or the
  // bitmap's transparency.
  const TCopyMode mode = printer.CopyMode();
  printer.SetCopyMode(cmSrcCopy);
  printer.CopyRect(Bounds(x, y, w, h), *bitmap.Canvas(), Rect(0, 0, w, h));
  printer.SetCopyMode(mode);
}

}  // namespace vrk
