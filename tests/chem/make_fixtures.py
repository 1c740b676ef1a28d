#!/usr/bin/python3
"""Writes the structure-file fixtures of the chemistry tests with RDKit, once.

Run with the system Python (python3-rdkit): /usr/bin/python3 make_fixtures.py
It writes fixtures/*.mol, fixtures/structures.sdf and fixtures/expected.txt
(one line per structure: name, atoms, bonds, fragments, the ring count
bonds - atoms + fragments, RDKit's symmetrised smallest set of smallest
rings and its ring sizes), which the tests compare with.

For the substructure search it writes fixtures/sub/*.mol (aromatic bonds as
type 4) and fixtures/substructures.txt: query, target, and whether RDKit
finds the query in the target comparing elements and bond types, and
comparing elements only. Both sides are read back from the written files
without sanitising, so RDKit compares exactly what the connection table
holds: element, and the file's bond type. The table's further tests (at
least as many bonds, attribute bits) hold for every injective match and
are off while no attributes are set, so the two notions of equality agree.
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


SUBSTRUCTURE_MOLECULES = {
    "benzene": "c1ccccc1",
    "toluene": "Cc1ccccc1",
    "chloromethane": "ClC",
    "chlorobenzene": "Clc1ccccc1",
    "cyclohexane": "C1CCCCC1",
    "cyclohexene": "C1CCC=CC1",
    "cyclopentane": "C1CCCC1",
    "pentane": "CCCCC",
    "cyclopropane_methanes": "C1CC1.C.C",
    "naphthalene": "c1ccc2ccccc2c1",
    "biphenyl": "c1ccc(cc1)-c1ccccc1",
    "acetic_acid": "CC(=O)O",
    "aspirin": "CC(=O)Oc1ccccc1C(=O)O",
    "phenol": "Oc1ccccc1",
    "pyridine": "c1ccncc1",
    "isobutane": "CC(C)C",
    "neopentane": "CC(C)(C)C",
    "ethanol": "CCO",
    "caffeine": "Cn1cnc2c1c(=O)n(C)c(=O)n2C",
    "propanal": "CCC=O",
    "butane": "CCCC",
}

SUBSTRUCTURE_PAIRS = [
    ("benzene", "toluene"), ("chloromethane", "chlorobenzene"), ("chloromethane", "benzene"),
    ("cyclohexane", "cyclohexene"), ("cyclohexene", "cyclohexane"), ("pentane", "cyclopropane_methanes"),
    ("benzene", "naphthalene"), ("naphthalene", "biphenyl"), ("acetic_acid", "aspirin"), ("phenol", "aspirin"),
    ("pyridine", "benzene"), ("isobutane", "neopentane"), ("neopentane", "isobutane"),
    ("cyclopentane", "cyclohexane"), ("ethanol", "caffeine"), ("propanal", "caffeine"), ("butane", "cyclohexane"),
    ("butane", "isobutane"), ("toluene", "benzene"), ("benzene", "biphenyl"),
]


def substructures():
    folder = os.path.join(OUT, "sub")
    os.makedirs(folder, exist_ok=True)
    for name, smiles in SUBSTRUCTURE_MOLECULES.items():
        mol = Chem.MolFromSmiles(smiles)
        AllChem.Compute2DCoords(mol)
        mol.SetProp("_Name", name)
        with open(os.path.join(folder, name + ".mol"), "w") as f:
            f.write(Chem.MolToMolBlock(mol, kekulize=False))

    def read(name, plain):
        mol = Chem.MolFromMolFile(os.path.join(folder, name + ".mol"), sanitize=False, removeHs=False)
        if plain:
            for bond in mol.GetBonds():
                bond.SetBondType(Chem.BondType.SINGLE)
                bond.SetIsAromatic(False)
            for atom in mol.GetAtoms():
                atom.SetIsAromatic(False)
        mol.UpdatePropertyCache(strict=False)
        return mol

    lines = ["# query target found_with_bond_types found_by_elements (RDKit, written by make_fixtures.py)"]
    for query, target in SUBSTRUCTURE_PAIRS:
        typed = read(target, False).HasSubstructMatch(read(query, False))
        plain = read(target, True).HasSubstructMatch(read(query, True))
        lines.append("%s %s %d %d" % (query, target, typed, plain))
    with open(os.path.join(OUT, "substructures.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    substructures()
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
