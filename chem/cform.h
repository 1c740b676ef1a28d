#pragma once

// TMolForm: one molecular formula as a short list of element entries, parsed
// from text, written back, weighed, compared and drawn with subscript counts
// and superscript isotope masses; it also carries the state of the formula
// search by mass.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// Most entries a formula holds.
constexpr int kMaxFormulaEntries = 20;

// A formula as entries 1..NumAtoms (index 0 unused), each an element, its
// isotope (nominal) mass and its count. The same element may appear in
// several entries. Masses are 16-bit: the nominal masses of the heaviest
// elements pass 255.
struct TFormulaRec {
  // Number of entries.
  std::int32_t NumAtoms = 0;
  // Atomic number of each entry.
  std::array<std::uint8_t, kMaxFormulaEntries + 1> AtNum{};
  // Isotope (nominal) mass of each entry.
  std::array<std::uint16_t, kMaxFormulaEntries + 1> AtWgt{};
  std::array<std::uint16_t, kMaxFormulaEntries + 1> AtCnt{};  // a large structure passes 255
};

// When isotope masses are written: never, for isotopes other than the most abundant, or always.
enum TIsotVisib : std::uint8_t { ivNone, ivSpecial, ivAlways };

// A molecular formula: parsed from text (MolFormula), written back, weighed, compared and drawn
// with subscript counts; it also runs the formula search by mass.
class TMolForm : public TGraphicControl {
public:
  // An empty formula owned by owner, which deletes it.
  explicit TMolForm(TComponent* owner);
  std::string ClassName() const override { return "TMolForm"; }
  // Smallest size: the formula with its sub- and superscripts.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arLabel; }
  std::string AccessibleValue() const override { return AsString(0); }
  void Assign(const TPersistent* source) override;

  // Alignment of the formula in the control.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // Background colour.
  TColor ColorBkg() const { return colorBkg_; }
  void SetColorBkg(TColor value);
  // Text colour.
  TColor ColorTxt() const { return colorTxt_; }
  void SetColorTxt(TColor value);
  // When isotope masses are drawn.
  TIsotVisib IsotopeVis() const { return isotopeVis_; }
  void SetIsotopeVis(TIsotVisib value);
  // The formula with isotope masses written out ("1H2 16O "); setting it
  // parses the text with ScanMolFormula.
  std::string MolFormula() const { return AsString(1); }
  void SetMolFormula(const std::string& value);
  // The text last given to MolFormula, drawn as it stands by ShowAsText.
  const std::string& FormulaText() const { return text_; }
  // Whether the formula text is drawn as it stands rather than formatted.
  bool ShowAsText() const { return showAsText_; }
  void SetShowAsText(bool value);
  // The background is left to the parent; only the characters are drawn.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // Hydrogen of mass 2 is drawn "D" rather than H with its mass.
  bool UseDeuterium() const { return useDeuterium_; }
  void SetUseDeuterium(bool value);

  // Entries 1..NumAtoms; reads out of range give 0, writes are ignored.
  int GetNumAtoms() const { return formula_.NumAtoms; }
  void SetNumAtoms(int n);  // 1..20 only
  // Atomic number of entry i.
  int GetAtNum(int i) const;
  void SetAtNum(int i, int z);  // z in 1..103 only
  // Isotope (nominal) mass of entry i.
  int GetAtWgt(int i) const;
  void SetAtWgt(int i, int mass);  // 0..65535 only
  // Count of entry i.
  int GetAtCnt(int i) const;
  void SetAtCnt(int i, int count);  // 0..255 only
  // The entries as a record.
  const TFormulaRec& Formula() const { return formula_; }

  // Replaces the entries by the formula text, with one level of parentheses
  // and a multiplier after ")". Parsing stops at the first part that does
  // not read (an unknown symbol, a count or mass that does not fit, a count
  // times multiplier beyond 255, a 21st entry), keeping the entries before
  // it. True when the whole text was read with its parentheses paired and
  // named at least one element.
  bool ScanMolFormula(const std::string& text);
  // As ScanMolFormula without parentheses, which end the text.
  bool ReadFromString(const std::string& text);
  // Reads one element part from the 1-based pos: an optional isotope mass,
  // the symbol (all letters in a row) and an optional count. pos is left on
  // the character that ended the part. False for an empty or unknown symbol
  // and for a mass or count that does not fit its entry.
  static bool ScanNextFormPart(std::string_view text, int& pos, int& atNum, int& mass, int& count);

  // Every entry as ChemElem followed by a blank; mode 1 writes isotope masses
  // and, so that the text reads back, a count of 1 before a further entry.
  std::string AsString(int mode) const;
  // "C6", "D" for hydrogen of mass 2, "13C6" in mode 1; empty for an unknown
  // element or a count below 1.
  static std::string ChemElem(int atNum, int mass, int count, int mode);
  // By element: the entries' isotope masses do not enter the two reals.
  // ChemMolWgt sums the average atomic weights (ChemAtWeight, the table of
  // 1961), ExactMolWgt the exact masses of each element's most abundant
  // isotope (ExactAtWeight); only NominalMolWgt sums the entries' own isotope
  // masses. Example: "D2O" weighs 18.0153 and 18.0106 like "H2O", but its
  // nominal weight is 20; "13C6" weighs as "C6", 72.0669.
  double ChemMolWgt() const;
  // Exact mass by each element's most abundant isotope.
  double ExactMolWgt() const;
  // Nominal mass, by the entries' own isotope masses.
  int NominalMolWgt() const;
  // 0 the same species and counts, 1 this contains other, 2 other contains
  // this, -1 neither; -2 when either has no entries.
  int CompareTo(const TMolForm& other) const;
  // Removes every entry.
  void Clear();
  // Repaints the formula.
  void ShowIt() { Redraw(); }

  // ---- Search by mass ----------------------------------------------------------
  // MaxFormula names the elements, their order, isotope masses and highest
  // counts; MinFormula gives the lowest count at each position.
  bool InitFindFormula(double mass, double tolerance, const TFormulaRec& minFormula, const TFormulaRec& maxFormula);
  // Each call leaves the next fitting formula as the displayed one, from the
  // highest counts downwards; false when the range is exhausted (the next
  // call starts again) or the search was abandoned.
  bool FindFormulaNominalMass(bool checkPlausibility) { return FindFormulaIntern(true, checkPlausibility); }
  bool FindFormulaExactMass(bool checkPlausibility) { return FindFormulaIntern(false, checkPlausibility); }
  // Every 65536 combinations the search advances ProcStat, calls
  // MathFeedBackProc when assigned and abandons the call when AbortMathProc
  // is set, clearing it; the counters stay, so the next call goes on.
  bool FindFormulaIntern(bool nominal, bool checkPlausibility);
  bool FindAborted() const { return findAborted_; }
  // Mass searched for, and its tolerance.
  double TargetMass() const { return targetMass_; }
  // Tolerance of the mass searched for.
  double Tolerance() const { return tolerance_; }

protected:
  void AssignTo(TPersistent* dest) const override;
  void Paint() override;
  void CMFontChanged() override { Redraw(); }

private:
  void Redraw();
  bool AppendEntry(int atNum, int mass, int count);
  bool StepCounters();
  bool Plausible() const;

  TAlignment alignment_ = taCenter;
  TColor colorBkg_ = clBtnFace;
  TColor colorTxt_ = clBlack;
  TFormulaRec formula_;
  std::array<int, kMaxFormulaEntries + 1> counters_{};
  double targetMass_ = 0;
  double tolerance_ = 0.05;
  TFormulaRec minFormula_;
  TFormulaRec maxFormula_;
  bool findAborted_ = false;
  bool rangeExhausted_ = false;
  bool useDeuterium_ = true;
  bool showAsText_ = false;
  bool transparent_ = false;
  TIsotVisib isotopeVis_ = ivSpecial;
  std::string text_ = "H2O";
};

}  // namespace vrk
