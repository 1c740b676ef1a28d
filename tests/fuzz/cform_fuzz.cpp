// Molecular formula texts (TMolForm): ScanMolFormula, ReadFromString and the
// part scanner from every position; what reads whole writes and reads back the same.
#include "fuzz.h"

#include "chem/cform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > 1024)
    return 0;  // the part scanner from every start is quadratic
  vrk::fuzz::EnsurePlatform();
  const std::string text(vrk::fuzz::Text(data, size));
  vrk::TMolForm form(nullptr);
  if (form.ScanMolFormula(text) && form.AsString(1).find_first_not_of(' ') != std::string::npos) {
    // An entry counted 0 (a multiplier 0 or none) is written empty and so is
    // not read back; the rest is, and from then on the text stays the same.
    vrk::TMolForm back(nullptr);
    vrk::fuzz::Require(back.ScanMolFormula(form.AsString(1)));
    vrk::fuzz::Require(back.NominalMolWgt() == form.NominalMolWgt());
    const std::string written = back.AsString(1);
    vrk::TMolForm again(nullptr);
    vrk::fuzz::Require(again.ScanMolFormula(written));
    vrk::fuzz::Require(again.AsString(1) == written);
    (void)form.ChemMolWgt();
    (void)form.ExactMolWgt();
    (void)form.NominalMolWgt();
  }
  vrk::fuzz::Require(form.GetNumAtoms() >= 0 && form.GetNumAtoms() <= vrk::kMaxFormulaEntries);
  vrk::TMolForm plain(nullptr);
  plain.ReadFromString(text);
  vrk::fuzz::Require(plain.GetNumAtoms() >= 0 && plain.GetNumAtoms() <= vrk::kMaxFormulaEntries);
  for (int start = 1; start <= static_cast<int>(text.size()) + 1; ++start) {
    int pos = start;
    int atNum = 0, mass = 0, count = 0;
    vrk::TMolForm::ScanNextFormPart(text, pos, atNum, mass, count);
    vrk::fuzz::Require(pos >= start && pos <= static_cast<int>(text.size()) + 1);
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::EnsurePlatform();
  vrk::TMolForm form(nullptr);
  int n = 0;
  for (const char* text : {"C6H12O6", "C H3 (C H2)4 C O O H", "13C2D6O", "Na Cl", "C17H19NO3Br2"}) {
    form.ScanMolFormula(text);
    vrk::fuzz::WriteSeed(dir, "formula-" + std::to_string(++n) + ".txt", form.AsString(1));
  }
  vrk::fuzz::WriteSeed(dir, "parentheses.txt", "Ca3(PO4)2");
}
