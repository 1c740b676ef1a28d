#!/usr/bin/python3
"""Writes the fixtures of charged species, salts, isotopes, radicals, molecules
with explicit hydrogens (up to 300 atoms) and V3000 files with RDKit, once.

Run with the system Python (python3-rdkit): /usr/bin/python3 make_real_fixtures.py
It writes fixtures/real/<name>.mol (V3000 where the name ends in _v3000),
fixtures/real/real.sdf (every molecule, V2000 and V3000 records mixed) and
fixtures/real/expected.txt, one line per molecule with what RDKit reads from
the file it wrote:

  name atoms bonds charges isotopes radicals formula hydrogens weight

charges, isotopes and radicals list atom:value (1-based, "-" for none;
radicals as the file's "M  RAD" value: 2 for one unpaired electron, 3 for
two); formula lists the heavy atoms as Z:mass:count in order of first
appearance (mass the isotope, or 0 for none); hydrogens is the total number
of hydrogens, stored and implicit; weight is the average molecular weight
with every isotope label removed (the weight of the elements).
"""
import os
from rdkit import Chem
from rdkit.Chem import AllChem, Descriptors

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures", "real")

PEPTIDE = "GAVLIFWMSTCYNQDEKRHP"

MOLECULES = [
    # Charged species and salts
    ("nitrobenzene", "c1ccccc1[N+](=O)[O-]"),
    ("sodium_acetate", "CC(=O)[O-].[Na+]"),
    ("ammonium_chloride", "[NH4+].[Cl-]"),
    ("tetramethylammonium_bromide", "C[N+](C)(C)C.[Br-]"),
    ("glycine_zwitterion", "[NH3+]CC(=O)[O-]"),
    ("pyridinium_chloride", "c1cc[nH+]cc1.[Cl-]"),
    ("calcium_chloride", "[Ca+2].[Cl-].[Cl-]"),
    ("sodium_sulfate", "[O-]S(=O)(=O)[O-].[Na+].[Na+]"),
    ("methyl_isocyanide", "C[N+]#[C-]"),
    ("trimethylsulfonium_iodide", "C[S+](C)C.[I-]"),
    ("potassium_phenolate", "[O-]c1ccccc1.[K+]"),
    # Isotopes
    ("methanol_13c", "[13CH3]O"),
    ("heavy_water", "[2H]O[2H]"),
    ("ethanol_18o", "CC[18OH]"),
    ("aniline_15n", "c1ccccc1[15NH2]"),
    ("benzoic_acid_14c", "c1ccccc1[14C](=O)O"),
    ("uranium_hexafluoride_235", "F[235U](F)(F)(F)(F)F"),
    # Radicals
    ("methyl_radical", "[CH3]"),
    ("tempo", "CC1(C)CCCC(C)(C)N1[O]"),
    ("hydroxyl_radical", "[OH]"),
    ("methylene_triplet", "[CH2]"),
    # Explicit hydrogens
    ("cholesterol_h", "CC(C)CCCC(C)C1CCC2C1(CCC3C2CC=C4C3(CCC(C4)O)C)C"),
    ("caffeine_h", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"),
    ("peptide_h", None),
    ("peptide20_h", None),
    # V3000 files
    ("cholesterol_h_v3000", "CC(C)CCCC(C)C1CCC2C1(CCC3C2CC=C4C3(CCC(C4)O)C)C"),
    ("nitrobenzene_v3000", "c1ccccc1[N+](=O)[O-]"),
    ("aniline_15n_v3000", "c1ccccc1[15NH2]"),
    ("tempo_v3000", "CC1(C)CCCC(C)(C)N1[O]"),
    ("peptide20_h_v3000", None),
]


def molecule(name, smiles):
    if name.startswith("peptide20"):
        mol = Chem.AddHs(Chem.MolFromSequence(PEPTIDE[:17]))
    elif name.startswith("peptide"):
        mol = Chem.AddHs(Chem.MolFromSequence("YGGFL"))
    else:
        mol = Chem.MolFromSmiles(smiles)
        if name.endswith("_h") or "_h_" in name:
            mol = Chem.AddHs(mol)
    AllChem.Compute2DCoords(mol)
    mol.SetProp("_Name", name)
    return mol


def listed(pairs):
    return ",".join("%d:%d" % p for p in pairs) or "-"


def expected_line(name, mol):
    charges = [(a.GetIdx() + 1, a.GetFormalCharge()) for a in mol.GetAtoms() if a.GetFormalCharge()]
    isotopes = [(a.GetIdx() + 1, a.GetIsotope()) for a in mol.GetAtoms() if a.GetIsotope()]
    radicals = [(a.GetIdx() + 1, a.GetNumRadicalElectrons() + 1) for a in mol.GetAtoms()
                if a.GetNumRadicalElectrons()]
    species = []
    for a in mol.GetAtoms():
        if a.GetAtomicNum() == 1:
            continue
        key = (a.GetAtomicNum(), a.GetIsotope())
        for s in species:
            if s[0] == key:
                s[1] += 1
                break
        else:
            species.append([key, 1])
    formula = ",".join("%d:%d:%d" % (k[0], k[1], n) for k, n in species)
    hydrogens = sum(a.GetTotalNumHs() for a in mol.GetAtoms() if a.GetAtomicNum() != 1)
    hydrogens += sum(1 for a in mol.GetAtoms() if a.GetAtomicNum() == 1)
    plain = Chem.Mol(mol)
    for a in plain.GetAtoms():
        a.SetIsotope(0)
    weight = Descriptors.MolWt(plain)
    return "%s %d %d %s %s %s %s %d %.4f" % (name, mol.GetNumAtoms(), mol.GetNumBonds(), listed(charges),
                                             listed(isotopes), listed(radicals), formula, hydrogens, weight)


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = []
    sdf = []
    for name, smiles in MOLECULES:
        mol = molecule(name, smiles)
        v3000 = name.endswith("_v3000")
        block = Chem.MolToMolBlock(mol, forceV3000=v3000)
        with open(os.path.join(OUT, name + ".mol"), "w") as f:
            f.write(block)
        sdf.append(block + "> <NAME>\n%s\n\n$$$$\n" % name)
        # What RDKit itself reads back from the file it wrote.
        back = Chem.MolFromMolBlock(block, removeHs=False)
        lines.append(expected_line(name, back))
    with open(os.path.join(OUT, "real.sdf"), "w") as f:
        f.write("".join(sdf))
    with open(os.path.join(OUT, "expected.txt"), "w") as f:
        f.write("# name atoms bonds charges isotopes radicals formula hydrogens weight"
                " (written by make_real_fixtures.py with RDKit)\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
