#include "chem/cform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/streams.h"
#include "base/vrkbase.h"
#include "chem/cdata.h"
#include "chem/cdata_p.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr int kMaxCount = std::numeric_limits<std::uint8_t>::max();
constexpr int kMaxMass = std::numeric_limits<std::uint16_t>::max();

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '.'; }

// Adds a digit, remembering when the value passes limit (it then stays put,
// so that a long row of digits cannot overflow).
void AddDigit(int& value, char digit, int limit, bool& overflow)
{
  if (value > limit) {
    overflow = true;
    return;
  }
  value = value * 10 + (digit - '0');
  if (value > limit)
    overflow = true;
}

// The part most formulas are made of: a row of mass digits, one or two
// letters and a row of count digits (either row may be missing), ended by the
// text's end, a letter after a count, a parenthesis or a separator after a
// count. Read straight from start (zero-based); end is the zero-based place
// of the character that ended it. False for anything else, which the general
// scanner reads instead: it gives the same for these parts.
bool ScanPlainPart(std::string_view text, int start, char* symbol, int& symbolLength, int& mass, int& count,
                   int& end)
{
  const int length = static_cast<int>(text.size());
  int i = start;
  mass = 0;
  for (; i < length && IsDigitChar(text[i]); ++i)
    if ((mass = mass * 10 + (text[i] - '0')) > kMaxMass)
      return false;
  symbolLength = 0;
  for (; i < length && symbolLength < 3; ++i) {
    const char c = UpperAscii(text[i]);
    if (!IsUpperLetter(c))
      break;
    if (symbolLength < 2)
      symbol[symbolLength] = c;
    ++symbolLength;
  }
  if (symbolLength == 0 || symbolLength > 2)
    return false;
  count = 0;
  const int countStart = i;
  for (; i < length && IsDigitChar(text[i]); ++i)
    if ((count = count * 10 + (text[i] - '0')) > kMaxCount)
      return false;
  end = i;
  if (i == length)
    return true;
  const char c = UpperAscii(text[i]);
  if (c == '(' || c == ')')
    return true;
  return i > countStart && (IsUpperLetter(c) || IsSeparator(c));
}

// Atomic numbers by upper-cased symbol: first letter A..Z, second letter
// A..Z or none (26); symbols have at most two letters. Built by the compiler:
// a formula's every part reads it, and a table made on first use would be
// asked whether it is made on every read.
using TSymbolTable = std::array<std::array<std::uint8_t, 27>, 26>;

constexpr TSymbolTable kSymbols = [] {
  TSymbolTable t{};
  for (int z = kMaxElement; z >= 1; --z) {  // the first element of a symbol wins
    const char* symbol = detail::kElements[z].symbol;
    const int second = symbol[1] != '\0' ? UpperAscii(symbol[1]) - 'A' : 26;
    t[UpperAscii(symbol[0]) - 'A'][second] = static_cast<std::uint8_t>(z);
  }
  return t;
}();

// The entry of a part read (an upper-case symbol of one or two letters):
// "D" is hydrogen of mass 2; false for a symbol that names no element.
bool PartEntry(const char* symbol, int symbolLength, int writtenMass, int writtenCount, int& atNum, int& mass,
               int& count)
{
  if (symbolLength == 1 && symbol[0] == 'D') {
    atNum = 1;
    mass = writtenMass != 0 ? writtenMass : 2;
  } else {
    const int z = kSymbols[symbol[0] - 'A'][symbolLength == 2 ? symbol[1] - 'A' : 26];
    if (z == 0)
      return false;
    atNum = z;
    mass = writtenMass != 0 ? writtenMass : detail::kElements[z].nominal;
  }
  count = writtenCount != 0 ? writtenCount : 1;
  return true;
}

// The two weights of every atomic number an entry can hold (a byte; 0
// outside the element table, as ChemAtWeight and ExactAtWeight give), read
// with no call and no range test per entry.
struct TWeightTable {
  std::array<double, 256> chemical{};
  std::array<double, 256> exact{};
};

constexpr TWeightTable kWeights = [] {
  TWeightTable t;
  for (int z = 1; z <= kMaxElement; ++z) {
    t.chemical[z] = detail::kElements[z].chemical;
    t.exact[z] = detail::kElements[z].exact;
  }
  return t;
}();

// Parts after "(" or ")" and the text tail: nothing but what the scanner skips.
bool OnlySkippedCharsFrom(std::string_view text, int pos)
{
  for (int i = std::max(pos, 1); i <= static_cast<int>(text.size()); ++i) {
    const char c = UpperAscii(text[i - 1]);
    if (IsUpperLetter(c) || IsDigitChar(c) || c == '(' || c == ')')
      return false;
  }
  return true;
}

}  // namespace

TMolForm::TMolForm(TComponent* owner) : TGraphicControl(owner)
{
  SetBounds(Left(), Top(), 120, 28);
  AppendEntry(1, 1, 2);
  AppendEntry(8, 16, 1);
}

// ---- Properties -----------------------------------------------------------------------

// A transparent control waits for its parent's paint; a hidden one is painted
// when shown, so that parsing and searching in a hidden control draw nothing.
void TMolForm::Redraw()
{
  if (transparent_ || !Visible())
    Invalidate();
  else
    Repaint();
}

void TMolForm::SetAlignment(TAlignment value)
{
  if (value == alignment_)
    return;
  alignment_ = value;
  Redraw();
}

void TMolForm::SetColorBkg(TColor value)
{
  if (value == colorBkg_)
    return;
  colorBkg_ = value;
  Repaint();
}

void TMolForm::SetColorTxt(TColor value)
{
  if (value == colorTxt_)
    return;
  colorTxt_ = value;
  Repaint();
}

void TMolForm::SetIsotopeVis(TIsotVisib value)
{
  if (value == isotopeVis_)
    return;
  isotopeVis_ = value;
  Redraw();
}

void TMolForm::SetShowAsText(bool value)
{
  if (value == showAsText_)
    return;
  showAsText_ = value;
  Redraw();
}

void TMolForm::SetTransparent(bool value)
{
  if (value == transparent_)
    return;
  transparent_ = value;
  Redraw();
}

void TMolForm::SetUseDeuterium(bool value)
{
  if (value == useDeuterium_)
    return;
  useDeuterium_ = value;
  Redraw();
}

void TMolForm::SetMolFormula(const std::string& value)
{
  text_ = value;
  formula_.NumAtoms = 0;
  ScanMolFormula(value);
}

// ---- Entries --------------------------------------------------------------------------

void TMolForm::SetNumAtoms(int n)
{
  if (n >= 1 && n <= kMaxFormulaEntries)
    formula_.NumAtoms = n;
}

int TMolForm::GetAtNum(int i) const { return i >= 1 && i <= formula_.NumAtoms ? formula_.AtNum[i] : 0; }
int TMolForm::GetAtWgt(int i) const { return i >= 1 && i <= formula_.NumAtoms ? formula_.AtWgt[i] : 0; }
int TMolForm::GetAtCnt(int i) const { return i >= 1 && i <= formula_.NumAtoms ? formula_.AtCnt[i] : 0; }

void TMolForm::SetAtNum(int i, int z)
{
  if (i >= 1 && i <= formula_.NumAtoms && z >= 1 && z <= kMaxElement)
    formula_.AtNum[i] = static_cast<std::uint8_t>(z);
}

void TMolForm::SetAtWgt(int i, int mass)
{
  if (i >= 1 && i <= formula_.NumAtoms && mass >= 0 && mass <= kMaxMass)
    formula_.AtWgt[i] = static_cast<std::uint16_t>(mass);
}

void TMolForm::SetAtCnt(int i, int count)
{
  if (i >= 1 && i <= formula_.NumAtoms && count >= 0 && count <= kMaxCount)
    formula_.AtCnt[i] = static_cast<std::uint16_t>(count);
}

bool TMolForm::AppendEntry(int atNum, int mass, int count)
{
  if (formula_.NumAtoms >= kMaxFormulaEntries || count < 0 || count > kMaxCount)
    return false;
  const int i = ++formula_.NumAtoms;
  formula_.AtNum[i] = static_cast<std::uint8_t>(atNum);
  formula_.AtWgt[i] = static_cast<std::uint16_t>(mass);
  formula_.AtCnt[i] = static_cast<std::uint16_t>(count);
  return true;
}

void TMolForm::Clear()
{
  text_.clear();
  formula_ = TFormulaRec{};
  Redraw();
}

// ---- Parsing --------------------------------------------------------------------------

bool TMolForm::ScanNextFormPart(std::string_view text, int& pos, int& atNum, int& mass, int& count)
{
  const int length = static_cast<int>(text.size());
  pos = std::clamp(pos, 1, length + 1) - 1;  // the character that ended the last part is read again
  char symbol[2] = {};
  int symbolLength = 0;  // every letter in the row counts; only two are kept
  int state = 0;
  int writtenMass = 0;
  int writtenCount = 0;
  bool overflow = false;
  int end = 0;
  const bool plain = ScanPlainPart(text, pos, symbol, symbolLength, writtenMass, writtenCount, end);
  if (plain) {
    pos = end + 1;
  } else {
    symbolLength = 0;
    writtenMass = writtenCount = 0;
  }
  for (bool done = plain; !done;) {
    ++pos;
    const char c = pos <= length ? UpperAscii(text[pos - 1]) : '\0';
    if (c == '\0' || c == '(' || c == ')')
      break;
    const bool letter = IsUpperLetter(c);
    const bool digit = IsDigitChar(c);
    const bool separator = IsSeparator(c);
    switch (state) {
      case 0:
      case 1:
      case 2:
        if (letter) {
          symbol[symbolLength++] = c;
          state = 3;
        } else if (digit) {
          if (state == 2) {
            done = true;
          } else {
            AddDigit(writtenMass, c, kMaxMass, overflow);
            state = 1;
          }
        } else if (separator && state == 1) {
          state = 2;
        }
        break;
      case 3:
      case 4:
        if (letter) {
          if (state == 4)
            done = true;
          else if (symbolLength < 2)
            symbol[symbolLength++] = c;
          else
            symbolLength = 3;  // names no element
        } else if (digit) {
          AddDigit(writtenCount, c, kMaxCount, overflow);
          state = 5;
        } else if (separator) {
          state = 4;
        }
        break;
      default:  // 5, count digits
        if (letter || separator)
          done = true;
        else if (digit)
          AddDigit(writtenCount, c, kMaxCount, overflow);
        break;
    }
  }

  if (symbolLength == 0 || symbolLength > 2 || overflow)
    return false;
  return PartEntry(symbol, symbolLength, writtenMass, writtenCount, atNum, mass, count);
}

bool TMolForm::ScanMolFormula(const std::string& text)
{
  formula_.NumAtoms = 0;
  const int length = static_cast<int>(text.size());
  int pos = 1;
  int multiplier = 1;
  bool complete = true;
  bool open = false;  // parentheses do not nest; a stray one marks the text incomplete
  while (pos <= length) {
    const char c = text[pos - 1];
    if (c == '(') {
      const std::size_t close = text.find(')', pos);
      if (close != std::string::npos) {
        int after = static_cast<int>(close) + 2;
        multiplier = ScanDecimal(text, after);
      }
      complete = complete && !open && close != std::string::npos;
      open = true;
      ++pos;
    } else if (c == ')') {
      complete = complete && open;
      open = false;
      multiplier = 1;
      ++pos;
      ScanDecimal(text, pos);
    } else {
      const int start = pos;
      int atNum = 0, mass = 0, count = 0;
      // The usual part read here, with no call per part; the general scanner
      // reads the rest, and gives the same for these.
      char symbol[2] = {};
      int symbolLength = 0, writtenMass = 0, writtenCount = 0, end = 0;
      bool read = false;
      if (ScanPlainPart(text, pos - 1, symbol, symbolLength, writtenMass, writtenCount, end)) {
        pos = end + 1;
        read = PartEntry(symbol, symbolLength, writtenMass, writtenCount, atNum, mass, count);
      } else {
        read = ScanNextFormPart(text, pos, atNum, mass, count);
      }
      const std::int64_t product = read ? std::int64_t{count} * multiplier : -1;
      if (product < 0 || !AppendEntry(atNum, mass, static_cast<int>(std::min<std::int64_t>(product, kMaxCount + 1)))) {
        complete = complete && OnlySkippedCharsFrom(text, start);  // trailing blanks are no failure
        break;
      }
    }
  }
  Redraw();
  return complete && !open && formula_.NumAtoms > 0;
}

bool TMolForm::ReadFromString(const std::string& text)
{
  formula_.NumAtoms = 0;
  for (int pos = 1;;) {
    const int start = pos;
    int atNum = 0, mass = 0, count = 0;
    if (!ScanNextFormPart(text, pos, atNum, mass, count) || !AppendEntry(atNum, mass, count)) {
      Redraw();
      return formula_.NumAtoms > 0 && OnlySkippedCharsFrom(text, start);
    }
  }
}

// ---- Text and weights -----------------------------------------------------------------

std::string TMolForm::ChemElem(int atNum, int mass, int count, int mode)
{
  if (atNum < 1 || atNum > kMaxElement || count < 1)
    return {};
  std::string text = atNum == 1 && mass == 2 ? "D" : CElemSymb(atNum);
  if (count > 1)
    text += std::to_string(count);
  if (mode == 1)
    text.insert(0, std::to_string(mass));
  return text;
}

std::string TMolForm::AsString(int mode) const
{
  std::string text;
  if (formula_.NumAtoms < 1 || formula_.NumAtoms > kMaxFormulaEntries)
    return text;
  for (int i = 1; i <= formula_.NumAtoms; ++i) {
    text += ChemElem(formula_.AtNum[i], formula_.AtWgt[i], formula_.AtCnt[i], mode);
    // A lone atom followed by a mass would read the mass as its count: "40Ca 16O2".
    if (mode == 1 && formula_.AtCnt[i] == 1 && i < formula_.NumAtoms)
      text += "1";
    text += " ";
  }
  return text;
}

double TMolForm::ChemMolWgt() const
{
  double sum = 0;
  for (int i = 1; i <= formula_.NumAtoms; ++i)
    sum += kWeights.chemical[formula_.AtNum[i]] * formula_.AtCnt[i];
  return sum;
}

double TMolForm::ExactMolWgt() const
{
  double sum = 0;
  for (int i = 1; i <= formula_.NumAtoms; ++i)
    sum += kWeights.exact[formula_.AtNum[i]] * formula_.AtCnt[i];
  return sum;
}

int TMolForm::NominalMolWgt() const
{
  int sum = 0;
  for (int i = 1; i <= formula_.NumAtoms; ++i)
    sum += formula_.AtWgt[i] * formula_.AtCnt[i];
  return sum;
}

int TMolForm::CompareTo(const TMolForm& other) const
{
  if (formula_.NumAtoms < 1 || other.formula_.NumAtoms < 1)
    return -2;
  struct TSpecies {
    int atNum;
    int mass;
    int count;
  };
  std::vector<TSpecies> species;
  auto add = [&species](const TFormulaRec& f, int sign) {
    for (int i = 1; i <= f.NumAtoms; ++i) {
      auto it = std::find_if(species.begin(), species.end(),
                             [&](const TSpecies& s) { return s.atNum == f.AtNum[i] && s.mass == f.AtWgt[i]; });
      if (it == species.end())
        species.push_back({f.AtNum[i], f.AtWgt[i], sign * f.AtCnt[i]});
      else
        it->count += sign * f.AtCnt[i];
    }
  };
  add(formula_, 1);
  add(other.formula_, -1);
  const bool anyNegative = std::any_of(species.begin(), species.end(), [](const TSpecies& s) { return s.count < 0; });
  const bool anyPositive = std::any_of(species.begin(), species.end(), [](const TSpecies& s) { return s.count > 0; });
  if (!anyNegative && !anyPositive)
    return 0;
  if (!anyNegative)
    return 1;
  if (!anyPositive)
    return 2;
  return -1;
}

// ---- Copying --------------------------------------------------------------------------

void TMolForm::Assign(const TPersistent* source)
{
  const auto* src = dynamic_cast<const TMolForm*>(source);
  if (!src) {
    TGraphicControl::Assign(source);
    return;
  }
  alignment_ = src->alignment_;
  colorBkg_ = src->colorBkg_;
  colorTxt_ = src->colorTxt_;
  formula_ = src->formula_;
  counters_ = src->counters_;
  targetMass_ = src->targetMass_;
  tolerance_ = src->tolerance_;
  minFormula_ = src->minFormula_;
  maxFormula_ = src->maxFormula_;
  rangeExhausted_ = src->rangeExhausted_;
  useDeuterium_ = src->useDeuterium_;
  showAsText_ = src->showAsText_;
  transparent_ = src->transparent_;
  text_ = src->text_;
  isotopeVis_ = src->isotopeVis_;
  Redraw();
}

void TMolForm::AssignTo(TPersistent* dest) const
{
  if (auto* target = dynamic_cast<TMolForm*>(dest)) {
    target->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(dest);
}

// ---- Search by mass -------------------------------------------------------------------

bool TMolForm::InitFindFormula(double mass, double tolerance, const TFormulaRec& minFormula,
                               const TFormulaRec& maxFormula)
{
  targetMass_ = mass;
  tolerance_ = tolerance;
  minFormula_ = minFormula;
  maxFormula_ = maxFormula;
  maxFormula_.NumAtoms = std::clamp(maxFormula_.NumAtoms, 0, kMaxFormulaEntries);
  for (int i = 1; i <= maxFormula_.NumAtoms; ++i)
    counters_[i] = maxFormula_.AtCnt[i];
  findAborted_ = false;
  rangeExhausted_ = false;
  return true;
}

// Position n changes fastest and every position counts down from its
// maximum to its minimum; true when the carry ran out past position 1.
bool TMolForm::StepCounters()
{
  for (int i = maxFormula_.NumAtoms; i >= 1; --i) {
    if (--counters_[i] >= minFormula_.AtCnt[i])
      return false;
    counters_[i] = maxFormula_.AtCnt[i];
  }
  return true;
}

bool TMolForm::Plausible() const
{
  int h = 0, c = 0, n = 0, halogens = 0;
  int f = 0, cl = 0, br = 0, iodine = 0;
  for (int i = 1; i <= maxFormula_.NumAtoms; ++i) {
    switch (maxFormula_.AtNum[i]) {
      case 1: h = counters_[i]; break;
      case 6: c = counters_[i]; break;
      case 7: n = counters_[i]; break;
      case 9: f = counters_[i]; break;
      case 17: cl = counters_[i]; break;
      case 35: br = counters_[i]; break;
      case 53: iodine = counters_[i]; break;
      default: break;
    }
  }
  halogens = f + cl + br + iodine;
  return h + halogens <= 2 * c + n + 2;
}

bool TMolForm::FindFormulaIntern(bool nominal, bool checkPlausibility)
{
  findAborted_ = false;
  const int n = maxFormula_.NumAtoms;
  if (n < 1 || rangeExhausted_) {
    rangeExhausted_ = false;
    Redraw();
    return false;
  }
  std::array<double, kMaxFormulaEntries + 1> exact{};
  for (int i = 1; i <= n; ++i)
    exact[i] = ExactAtWeight(maxFormula_.AtNum[i]);
  const std::int64_t nominalTarget = nominal ? Round(targetMass_) : 0;

  bool found = false;
  constexpr std::uint32_t kFeedbackInterval = 1u << 16;
  for (std::uint32_t tried = 1;; ++tried) {
    bool fits;
    if (nominal) {
      std::int64_t sum = 0;
      for (int i = 1; i <= n; ++i)
        sum += std::int64_t{maxFormula_.AtWgt[i]} * counters_[i];
      fits = sum == nominalTarget;
    } else {
      double sum = 0;
      for (int i = 1; i <= n; ++i)
        sum += exact[i] * counters_[i];
      fits = std::fabs(sum - targetMass_) < tolerance_;
    }
    if (fits && (!checkPlausibility || Plausible())) {
      found = true;
      formula_.NumAtoms = n;
      for (int i = 1; i <= n; ++i) {
        formula_.AtNum[i] = maxFormula_.AtNum[i];
        formula_.AtWgt[i] = maxFormula_.AtWgt[i];
        formula_.AtCnt[i] = static_cast<std::uint16_t>(counters_[i]);
      }
    }
    const bool exhausted = StepCounters();
    // A hit on the last combination still owes the caller its closing False.
    rangeExhausted_ = found && exhausted;
    if (found || exhausted)
      break;
    if (tried % kFeedbackInterval == 0) {
      ++ProcStat;
      if (MathFeedBackProc)
        MathFeedBackProc(ProcStat);
      if (AbortMathProc) {
        AbortMathProc = false;
        findAborted_ = true;
        break;
      }
    }
  }
  Redraw();
  return found;
}

// ---- Drawing --------------------------------------------------------------------------

void TMolForm::Paint()
{
  if (!Visible() && !IsDesigning())
    return;
  const int normalSize = Font()->Size();
  const int smallSize = static_cast<int>(Round(0.8 * normalSize)) + 1;
  {
    TBitmap probe(1, 1);
    probe.Canvas()->SetFont(Font());
    probe.Canvas()->Font()->SetSize(smallSize);
    const int height = 2 * probe.Canvas()->TextHeight("M");
    if (height != Height()) {
      SetHeight(height);
      TCanvas& screen = *Canvas();
      screen.Brush()->SetStyle(bsSolid);
      screen.Brush()->SetColor(BackgroundColor());
      screen.FillRect(Rect(0, 0, Width(), Height()));
    }
  }
  const int w = Width();
  const int h = Height();
  if (w <= 0 || h <= 0)
    return;

  const TColor background = transparent_ ? clBlack : colorBkg_;
  // Every picture at the screen's ratio, or the formula would be enlarged;
  // text and mask alike, so that the mask still covers the text's pixels.
  const double ratio = Canvas()->DevicePixelRatio();
  TBitmap text(2 * w, h);
  TBitmap mask(2 * w, h);
  auto prepare = [&](TBitmap& bitmap, TColor fill, TColor ink) {
    bitmap.SetDevicePixelRatio(ratio);
    TCanvas& c = *bitmap.Canvas();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(fill);
    c.FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
    c.Brush()->SetStyle(bsClear);
    c.SetFont(Font());
    c.Font()->SetColor(ink);
  };
  prepare(text, background, colorTxt_);
  prepare(mask, clWhite, clBlack);

  int x = 1;
  // Draws into both bitmaps and advances x by the text's width in that size.
  auto put = [&](const std::string& s, int y, int size) {
    for (TBitmap* b : {&text, &mask}) {
      b->Canvas()->Font()->SetSize(size);
      b->Canvas()->TextOut(x, y, s);
    }
    x += text.Canvas()->TextWidth(s);
  };

  if (showAsText_) {
    put(text_, h / 5, normalSize);
  } else {
    for (int i = 1; i <= formula_.NumAtoms; ++i) {
      const int z = formula_.AtNum[i];
      const int mass = formula_.AtWgt[i];
      const int count = formula_.AtCnt[i];
      if (count == 0)
        continue;
      const bool deuterium = useDeuterium_ && z == 1 && mass == 2;
      if (!deuterium &&
          (isotopeVis_ == ivAlways || (isotopeVis_ == ivSpecial && mass != IntAtWeight(z))))
        put(std::to_string(mass), 0, smallSize);
      put(deuterium ? "D" : CElemSymb(z), h / 5, normalSize);
      if (count > 1)
        put(std::to_string(count), h / 4 + smallSize, smallSize);
    }
  }

  // The used columns 1..x-1 placed by the alignment; a text wider than the
  // control loses its left part (right aligned) or both ends (centred).
  const int used = std::max(x - 1, 0);
  int srcLeft = 1;
  int destLeft = 1;
  int span = std::min(used, w - 1);
  if (alignment_ == taRightJustify) {
    span = std::min(used, w);
    srcLeft = 1 + used - span;
    destLeft = w - span;
  } else if (alignment_ == taCenter) {
    span = std::min(used, w);
    srcLeft = 1 + (used - span) / 2;
    destLeft = (w - span) / 2;
  }
  auto place = [&](TBitmap& from, TColor fill) {
    auto picture = std::make_unique<TBitmap>(w, h);
    picture->SetDevicePixelRatio(ratio);
    TCanvas& c = *picture->Canvas();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(fill);
    c.FillRect(Rect(0, 0, w, h));
    if (span > 0)
      c.CopyRect(Rect(destLeft, 0, destLeft + span, h), *from.Canvas(), Rect(srcLeft, 0, srcLeft + span, h));
    return picture;
  };

  TCanvas& screen = *Canvas();
  const auto picture = place(text, background);
  if (!transparent_) {
    screen.Draw(0, 0, picture.get());
    return;
  }
  const auto maskPicture = place(mask, clWhite);
  const TCopyMode mode = screen.CopyMode();
  screen.SetCopyMode(cmSrcAnd);
  screen.Draw(0, 0, maskPicture.get());
  screen.SetCopyMode(cmSrcPaint);
  screen.Draw(0, 0, picture.get());
  screen.SetCopyMode(mode);
}

TPoint TMolForm::MinimumSize() const
{
  // Subscripts hang below the line and superscripts stand above it.
  const TPoint text = TextExtent(text_.empty() ? std::string("CH4") : text_);
  return Point(text.X + 4, text.Y * 3 / 2 + 2);
}

}  // namespace vrk
