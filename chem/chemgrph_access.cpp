/*
 * Builds the diagram's accessibility texts: a description from the structure's name, atom count
 * and molecular formula, a caption from the name alone, and a minimum size three times the extent
 * of a sample label.
 */
#include "chem/chemgrph.h"

#include "chem/cform.h"

namespace vrk {

std::string TChemGraph::AccessibleDescription() const
{
  const TCTab* structure = Structure();
  if (!structure || structure->NAtoms() == 0)
    return "No structure";
  std::string formula;
  TFormulaRec record;
  // A failed formula calculation leaves formula empty, so the description then ends after the atom
  // count.
  if (structure->CalcMolecularFormula(record))
    for (int i = 1; i <= record.NumAtoms; ++i)
      formula += TMolForm::ChemElem(record.AtNum[i], record.AtWgt[i], record.AtCnt[i], 0);
  std::string text = structure->StrucName().empty() ? "Structure" : "Structure " + structure->StrucName();
  text += ", " + std::to_string(structure->NAtoms()) + " atoms";
  if (!formula.empty())
    text += ", formula " + formula;
  return text;
}

std::string TChemGraph::CaptionForAccessibility() const
{
  return Structure() ? Structure()->StrucName() : std::string();
}

TPoint TChemGraph::MinimumSize() const
{
  // Room for an atom label and a bond either side of it.
  const TPoint label = TextExtent("NH3+");
  return Point(3 * label.X, 3 * label.Y);
}

}  // namespace vrk
