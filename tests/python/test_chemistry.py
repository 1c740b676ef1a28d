"""Structures against RDKit where it computes the same, SD records, drawing, and the corpus."""
import re
from collections import Counter

import pytest

import vrk
from conftest import CHEM_FIXTURES, CORPUS, corpus

MOLFILES = sorted(CHEM_FIXTURES.glob("*.mol"))


def element_counts(formula):
    """{"C": 8, "H": 10, ...} of a formula, deuterium counted as hydrogen."""
    counts = Counter()
    for symbol, count in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        counts["H" if symbol == "D" else symbol] += int(count or 1)
    return counts


def rdkit_counts(mol):
    counts = Counter()
    for atom in mol.GetAtoms():
        counts[atom.GetSymbol()] += 1
        counts["H"] += atom.GetTotalNumHs()
    return +counts


def cyclomatic(mol):
    from rdkit import Chem

    return mol.GetNumBonds() - mol.GetNumAtoms() + len(Chem.GetMolFrags(mol))


def rdkit_molecule(path):
    Chem = pytest.importorskip("rdkit.Chem")
    return Chem.MolFromMolFile(str(path), sanitize=True, removeHs=False)


@pytest.mark.parametrize("path", MOLFILES, ids=[p.stem for p in MOLFILES])
def test_formula_weights_and_rings_match_rdkit(path):
    mol = rdkit_molecule(path)
    from rdkit import Chem
    from rdkit.Chem import Descriptors

    s = vrk.Structure.from_molfile(path)
    assert s.n_atoms == mol.GetNumAtoms()
    assert element_counts(s.formula()) == rdkit_counts(mol)
    if not any(atom.GetIsotope() for atom in mol.GetAtoms()):  # the suite weighs by element
        assert s.mol_weight() == pytest.approx(Descriptors.MolWt(mol), abs=0.05)
        assert s.exact_weight() == pytest.approx(Descriptors.ExactMolWt(mol), abs=0.01)
    assert s.fragment_count() == len(Chem.GetMolFrags(mol))
    assert s.ring_count() == cyclomatic(mol)
    # The suite's rings are a ring basis: as many as the cyclomatic number,
    # where the peer's symmetrised set adds a ring to some cages (cubane 6).
    assert len(s.rings()) == cyclomatic(mol)
    sssr = len(Chem.GetSSSR(mol))
    if sssr == cyclomatic(mol):
        assert len(s.rings()) == sssr


def test_formula_of_caffeine():
    s = vrk.Structure.from_molfile(CHEM_FIXTURES / "caffeine.mol")
    assert s.formula() == "C8H10N4O2"
    assert s.nominal_weight() == 194
    assert s.count("double bonds") > 0
    assert sorted(len(r) for r in s.rings()) == [5, 6]


def test_atoms_bonds_and_hydrogens():
    s = vrk.Structure.from_molfile(CHEM_FIXTURES / "benzene_aromatic.mol")
    assert s.symbols == ["C"] * 6 and s.atomic_numbers.tolist() == [6] * 6
    assert s.coordinates.shape == (6, 3)
    assert len(s.bonds) == 6 and all(1 <= a < b <= 6 for a, b, _ in s.bonds)
    assert [s.hydrogens(a) for a in range(1, 7)] == [1] * 6
    assert s.missing_hydrogens() == 6
    with pytest.raises(vrk.ArgumentError, match="^atom"):
        s.hydrogens(7)


def test_substructure_search():
    benzene = vrk.Structure.from_molfile(CHEM_FIXTURES / "benzene_aromatic.mol")
    naphthalene = vrk.Structure.from_molfile(CHEM_FIXTURES / "naphthalene.mol")
    assert naphthalene.contains(benzene, bond_types=False)
    assert not benzene.contains(naphthalene, bond_types=False)
    assert len(naphthalene.match(benzene, bond_types=False)) == 6
    assert benzene.match(naphthalene) == []


def test_molblock_round_trip(tmp_path):
    s = vrk.Structure.from_molfile(CHEM_FIXTURES / "caffeine.mol")
    again = vrk.Structure.from_molblock(s.to_molblock())
    assert again.formula() == s.formula() and again.bonds == s.bonds
    path = tmp_path / "caffeine.mol"
    s.write_molfile(path)
    assert vrk.Structure.from_molfile(path).formula() == "C8H10N4O2"


def test_v3000():
    s = vrk.Structure.from_molfile(CORPUS / "cstruct" / "fixture-nitrobenzene_v3000.mol")
    assert s.formula() == "C6H5NO2"


def test_sd_file_yields_refused_records_and_goes_on(tmp_path):
    good = (CHEM_FIXTURES / "caffeine.mol").read_text()
    path = tmp_path / "mixed.sdf"
    path.write_text(good + "$$$$\nbroken\n\n\n  x  y\nM  END\n$$$$\n" + good + "> <MELTP>\n238\n\n$$$$\n")
    records = list(vrk.read_sd(path))
    assert [r.number for r in records] == [1, 2, 3]
    assert [r.ok for r in records] == [True, False, True]
    assert records[1].structure is None and records[1].error.startswith("line")
    assert records[2].properties == {"MELTP": 238.0}
    assert records[2].structure.formula() == "C8H10N4O2"


def test_sd_records_match_rdkit():
    Chem = pytest.importorskip("rdkit.Chem")
    path = CHEM_FIXTURES / "structures.sdf"
    ours = [r.structure for r in vrk.read_sd(path) if r.ok]
    theirs = [m for m in Chem.SDMolSupplier(str(path), removeHs=False) if m is not None]
    assert len(ours) == len(theirs)
    assert [s.ring_count() for s in ours] == [cyclomatic(m) for m in theirs]


def test_drawing():
    s = vrk.Structure.from_molfile(CHEM_FIXTURES / "caffeine.mol")
    svg = s._repr_svg_()
    assert svg.lstrip().startswith("<?xml") or "<svg" in svg[:500]
    assert ">N<" in svg.replace(" ", "") or "N" in svg
    png = s.to_png(200, 150, scale=2)
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert int.from_bytes(png[16:20], "big") == 400
    assert s.to_pdf()[:5] == b"%PDF-"
    with pytest.raises(vrk.ArgumentError):
        s.to_png(0, 10)


def test_unreadable_molfile_names_the_file_and_line(tmp_path):
    path = tmp_path / "bad.mol"
    path.write_text("name\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\nnonsense\n")
    with pytest.raises(vrk.FormatError) as raised:
        vrk.Structure.from_molfile(path)
    assert raised.value.filename == str(path) and "line" in str(raised.value)
    with pytest.raises(OSError):
        vrk.Structure.from_molfile(tmp_path / "missing.mol")


@corpus("cstruct")
def test_fuzz_corpus_reads_or_raises(path):
    try:
        s = vrk.Structure.from_molfile(path)
        s.formula(), s.rings(), s.to_molblock()
        # Damaged tables too (a bond listed on one side only) hold themselves.
        assert s.n_atoms == 0 or len(s.match(s, bond_types=False)) == s.n_atoms
    except vrk.Error:
        pass
    for record in vrk.read_sd(path):
        if record.ok:
            record.structure.ring_count()
            assert record.structure.contains(record.structure, bond_types=False) == (record.structure.n_atoms > 0)
        else:
            assert record.error


def unsanitized(Chem, path):
    """The peer's molecule of a molfile as the file gives it: elements and the file's bond types."""
    mol = Chem.MolFromMolFile(str(path), sanitize=False, removeHs=False)
    mol.UpdatePropertyCache(False)
    return mol


SUB = CHEM_FIXTURES / "sub"
TARGETS = sorted(SUB.glob("*.mol")) + sorted((CHEM_FIXTURES / "real").glob("*.mol")) + MOLFILES


def test_substructure_search_agrees_with_rdkit_on_every_pair():
    """Every query of the fixtures in every structure: found where the peer finds it, and the match
    covers the atoms of one of the peer's matches."""
    Chem = pytest.importorskip("rdkit.Chem")
    queries = [(vrk.Structure.from_molfile(p), unsanitized(Chem, p), p.stem) for p in sorted(SUB.glob("*.mol"))]
    pairs = found = 0
    for path in TARGETS:
        ours, theirs = vrk.Structure.from_molfile(path), unsanitized(Chem, path)
        for q_ours, q_theirs, name in queries:
            expected = theirs.HasSubstructMatch(q_theirs)
            assert ours.contains(q_ours) == expected, (name, path.name)
            atoms = ours.match(q_ours)
            if expected:
                covered = {frozenset(m) for m in theirs.GetSubstructMatches(q_theirs, maxMatches=10000)}
                assert frozenset(a - 1 for a in atoms) in covered, (name, path.name)
            else:
                assert atoms == []
            pairs += 1
            found += expected
    assert pairs > 1000 and 0 < found < pairs


def test_charges_and_registry_number_match_rdkit():
    Chem = pytest.importorskip("rdkit.Chem")
    charged = 0
    for path in sorted((CHEM_FIXTURES / "real").glob("*.mol")):
        s = vrk.Structure.from_molfile(path)
        mol = unsanitized(Chem, path)
        assert s.charges.tolist() == [a.GetFormalCharge() for a in mol.GetAtoms()], path.name
        charged += any(s.charges)
    assert charged >= 5
    assert vrk.Structure().cas_number == "0-00-0"


def test_element_symbols_and_weights_match_rdkit():
    Chem = pytest.importorskip("rdkit.Chem")
    table = Chem.GetPeriodicTable()
    unweighed = []
    for z in range(1, 104):
        assert vrk.element_symbol(z) == table.GetElementSymbol(z)
        if vrk.atomic_weight(z) == 0:
            unweighed.append(z)
        else:
            assert vrk.atomic_weight(z) == pytest.approx(table.GetAtomicWeight(z), abs=0.05), z
    # Elements without a stable isotope have no mean weight in the suite's table.
    assert unweighed == [43, 61, 84, 85, 86, 87, 88, 89, 91] + list(range(93, 104))
    assert vrk.element_symbol(0) == "" and vrk.atomic_weight(0) == 0


def test_sd_reader_is_its_own_iterator(tmp_path):
    path = CHEM_FIXTURES / "structures.sdf"
    reader = vrk.SDReader(path)
    assert iter(reader) is reader and reader.filename == str(path)
    records = list(reader)
    assert [r.number for r in records] == list(range(1, len(records) + 1))
    assert all(isinstance(r, vrk.SDRecord) for r in records)
    assert repr(records[0]).startswith("<vrk.SDRecord 1 ")
    with pytest.raises(StopIteration):
        next(reader)
    with pytest.raises(vrk.InOutError):
        vrk.SDReader(tmp_path / "missing.sdf")
