#!/usr/bin/python3
"""Writes the structure-file fixtures of the chemistry tests with RDKit, once.

Run with the system Python (python3-rdkit): /usr/bin/python3 make_fixtures.py
It writes fixtures/*.mol, fixtures/structures.sdf and fixtures/expected.txt
(one line per structure: name, atoms, bonds, fragments, the ring count
bonds - atoms + fragments, RDKit's symmetrised smallest set of smallest
rings and its ring sizes), which the tests compare with.
"""
import os
from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")

MOLECULES = [
    ("benzene", "c1ccccc1"),
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("cubane", "C12C3C4C1C5C2C3C45"),
    ("methylcyclohexane", "CC1CCCCC1"),
    ("sodium_acetate", "CC(=O)[O-].[Na+]"),
    ("spirodecane", "C1CCC2(C1)CCCCC2"),
    ("norbornane", "C1CC2CCC1C2"),
    ("adamantane", "C1C2CC3CC1CC(C2)C3"),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"),
    ("glucose", "OC[C@H]1OC(O)[C@H](O)[C@@H](O)[C@@H]1O"),
    ("chlorobenzene", "Clc1ccccc1"),
    ("nitrobenzene", "[O-][N+](=O)c1ccccc1"),
    ("deuterochloroform", "[2H]C(Cl)(Cl)Cl"),
    ("ethanol_h", "[H]OC([H])([H])C([H])([H])[H]"),
    ("biphenyl", "c1ccc(cc1)-c1ccccc1"),
    ("steroid", "CC12CCC3C(CCC4CC(O)CCC34C)C1CCC2O"),
    ("octane63", "C" * 63),
    ("octane64", "C" * 64),
]


def molecule(name, smiles):
    mol = Chem.MolFromSmiles(smiles, sanitize=True)
    if name == "ethanol_h":
        mol = Chem.AddHs(Chem.MolFromSmiles("CCO"))
    AllChem.Compute2DCoords(mol)
    mol.SetProp("_Name", name)
    return mol


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = []
    writer = Chem.SDWriter(os.path.join(OUT, "structures.sdf"))
    for i, (name, smiles) in enumerate(MOLECULES):
        mol = molecule(name, smiles)
        with open(os.path.join(OUT, name + ".mol"), "w") as f:
            f.write(Chem.MolToMolBlock(mol))
        if name == "benzene":
            with open(os.path.join(OUT, "benzene_aromatic.mol"), "w") as f:
                f.write(Chem.MolToMolBlock(mol, kekulize=False))
        if name != "octane64":
            mol.SetProp("MELTP", "%.1f" % (100.5 + i))
            mol.SetProp("CAS_RN", "7732-18-5")
            writer.write(mol)
        atoms = mol.GetNumAtoms()
        bonds = mol.GetNumBonds()
        fragments = len(Chem.GetMolFrags(mol))
        symm = [len(r) for r in Chem.GetSymmSSSR(mol)]
        lines.append("%s %d %d %d %d %d %s" % (name, atoms, bonds, fragments, bonds - atoms + fragments,
                                             len(symm), ",".join(str(s) for s in sorted(symm)) or "-"))
    writer.close()
    with open(os.path.join(OUT, "expected.txt"), "w") as f:
        f.write("# name atoms bonds fragments rings symm_sssr ring_sizes (written by make_fixtures.py with RDKit)\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
