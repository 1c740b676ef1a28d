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

For the ring search it writes fixtures/rings/<name>.mol (V3000 past 999
atoms) and fixtures/rings/rings.txt, one line per ring system:

  name atoms bonds cyclomatic sssr sizes minring inrings

cyclomatic is bonds - atoms + fragments; sssr the size of RDKit's
symmetrised smallest set of smallest rings, and sizes its ring sizes
ascending (a cage's set holds more rings than the cyclomatic number: a
basis chooses among rings of equal size; "-" where RDKit misses an atom's
smallest ring, as in a random graph of atoms of three bonds); minring and
inrings list per atom, comma-separated, the smallest ring size (0 for none),
by a search in breadth from the atom, and the number of rings of RDKit's set
the atom belongs to ("-" where that set is larger than the cyclomatic number
or not trusted).
"""
import math
import os
import random
from rdkit import Chem
from rdkit.Chem import AllChem, Descriptors
from rdkit.Geometry import Point3D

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


# ---- Ring systems ------------------------------------------------------------

RINGS = os.path.join(HERE, "fixtures", "rings")

SIDE_CHAINS = {"G": "", "A": "C", "V": "C(C)C", "L": "CC(C)C", "F": "Cc2ccccc2", "S": "CO",
               "Y": "Cc2ccc(O)cc2", "W": "Cc2c[nH]c3ccccc23", "K": "CCCCN", "D": "CC(=O)O"}


def cyclic_peptide(sequence):
    """Head-to-tail: the first residue's N bonded to the last one's carbonyl C."""
    parts = []
    for i, code in enumerate(sequence):
        side = SIDE_CHAINS[code]
        alpha = "C(%s)" % side if side else "C"
        if i == 0:
            parts.append("N%%99%sC(=O)" % alpha)
        elif i == len(sequence) - 1:
            parts.append("N%sC%%99=O" % alpha)
        else:
            parts.append("N%sC(=O)" % alpha)
    return "".join(parts)


def graph_molecule(points, bonds):
    """Carbon atoms at the given positions, single bonds between them."""
    mol = Chem.RWMol()
    for _ in points:
        mol.AddAtom(Chem.Atom(6))
    for a, b in bonds:
        mol.AddBond(a, b, Chem.BondType.SINGLE)
    mol = mol.GetMol()
    Chem.SanitizeMol(mol)
    conf = Chem.Conformer(len(points))
    for i, p in enumerate(points):
        conf.SetAtomPosition(i, Point3D(*p))
    conf.Set3D(any(p[2] != 0 for p in points))
    mol.AddConformer(conf, assignId=True)
    return mol


def hexagon_flake(columns, rows):
    """A patch of fused hexagons, columns x rows, with its atoms as lattice points."""
    points, index, bonds = [], {}, set()

    def atom(x, y):
        key = (round(x, 3), round(y, 3))
        if key not in index:
            index[key] = len(points)
            points.append((x, y, 0.0))
        return index[key]

    h = math.sqrt(3) / 2
    for r in range(rows):
        for c in range(columns):
            cx, cy = 1.5 * c, 2 * h * r + (h if c % 2 else 0)
            ring = [atom(cx + math.cos(math.pi * k / 3), cy + math.sin(math.pi * k / 3)) for k in range(6)]
            for k in range(6):
                a, b = ring[k], ring[(k + 1) % 6]
                bonds.add((min(a, b), max(a, b)))
    return points, sorted(bonds)


def stone_wales(points, bonds):
    """Turns the bond nearest the middle by 90 degrees: two hexagon pairs become 5-7-7-5."""
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    neighbours = {i: set() for i in range(len(points))}
    for a, b in bonds:
        neighbours[a].add(b)
        neighbours[b].add(a)

    def inner(bond):
        a, b = bond
        return len(neighbours[a]) == 3 and len(neighbours[b]) == 3 and abs(points[a][1] - points[b][1]) < 1e-6

    a, b = min((bd for bd in bonds if inner(bd)),
               key=lambda bd: (points[bd[0]][0] + points[bd[1]][0] - 2 * cx) ** 2 +
               (points[bd[0]][1] + points[bd[1]][1] - 2 * cy) ** 2)
    if points[a][0] > points[b][0]:
        a, b = b, a
    # a left of b: a keeps its upper neighbour and takes b's upper one; b the lower ones.
    a_down = min((n for n in neighbours[a] if n != b), key=lambda n: points[n][1])
    b_up = max((n for n in neighbours[b] if n != a), key=lambda n: points[n][1])
    result = set(bonds)
    result -= {(min(a, a_down), max(a, a_down)), (min(b, b_up), max(b, b_up))}
    result |= {(min(a, b_up), max(a, b_up)), (min(b, a_down), max(b, a_down))}
    return points, sorted(result)


def polyhedron(vertices):
    """The edges of a polyhedron whose edges are its shortest vertex distances."""
    def d2(p, q):
        return sum((x - y) ** 2 for x, y in zip(p, q))
    shortest = min(d2(p, q) for i, p in enumerate(vertices) for q in vertices[i + 1:])
    bonds = [(i, j) for i in range(len(vertices)) for j in range(i + 1, len(vertices))
             if d2(vertices[i], vertices[j]) < shortest * 1.01]
    return graph_molecule(vertices, bonds)


def fullerene60():
    phi = (1 + math.sqrt(5)) / 2
    base = [(0, 1, 3 * phi), (1, 2 + phi, 2 * phi), (phi, 2, phi ** 3)]
    points = set()
    for p in base:
        for sx in (1, -1):
            for sy in (1, -1):
                for sz in (1, -1):
                    q = (p[0] * sx, p[1] * sy, p[2] * sz)
                    for k in range(3):  # even permutations: the cyclic ones
                        points.add(tuple(round(v, 6) for v in q[k:] + q[:k]))
    return polyhedron([tuple(0.7 * v for v in p) for p in sorted(points)])


def dodecahedrane():
    phi = (1 + math.sqrt(5)) / 2
    points = [(x, y, z) for x in (1, -1) for y in (1, -1) for z in (1, -1)]
    for a in (1, -1):
        for b in (1, -1):
            points += [(0, a / phi, b * phi), (a / phi, b * phi, 0), (a * phi, 0, b / phi)]
    return polyhedron(points)


def random_cubic(n, seed):
    """A random graph of atoms of three bonds (the fuzz case's size): many rings of equal length through every atom."""
    rng = random.Random(seed)
    while True:
        stubs = [i for i in range(n) for _ in range(3)][n * 3 % 2:]  # an odd count: one atom of two bonds
        rng.shuffle(stubs)
        bonds = set()
        ok = True
        for i in range(0, len(stubs), 2):
            a, b = stubs[i], stubs[i + 1]
            if a == b or (min(a, b), max(a, b)) in bonds:
                ok = False
                break
            bonds.add((min(a, b), max(a, b)))
        if ok:
            points = [(math.cos(2 * math.pi * i / n) * n / 6, math.sin(2 * math.pi * i / n) * n / 6, 0)
                      for i in range(n)]
            return graph_molecule(points, sorted(bonds))


def ring_molecules():
    yield "cubane", Chem.MolFromSmiles("C12C3C4C1C5C2C3C45")
    yield "prismane", Chem.MolFromSmiles("C12C3C1C4C2C34")
    yield "adamantane", Chem.MolFromSmiles("C1C2CC3CC1CC(C2)C3")
    yield "dodecahedrane", dodecahedrane()
    yield "fullerene60", fullerene60()
    for name, columns, rows in (("flake100", 8, 5), ("flake300", 14, 10), ("flake600", 20, 14),
                                ("flake1000", 26, 18)):
        yield name, graph_molecule(*hexagon_flake(columns, rows))
    yield "stone_wales", graph_molecule(*stone_wales(*hexagon_flake(12, 8)))
    for n in (65, 70, 120, 200):
        yield "macrocycle%d" % n, Chem.MolFromSmiles("C1" + "C" * (n - 1) + "1")
    yield "macrocycle70_fused", Chem.MolFromSmiles("C1" + "C" * 60 + "c2ccc(cc2)" + "C" * 5 + "1")
    residues = "GAVLFSYWKD"
    for n in (20, 22, 30, 40):
        yield "cyclopeptide%d" % n, Chem.MolFromSmiles(cyclic_peptide((residues * 4)[:n]))
    yield "cubic313", random_cubic(313, 313)


def shortest_rings(mol):
    """The shortest ring through each atom, by a search in breadth that labels
    every atom with the neighbour of the start it was reached through."""
    result = []
    for start in mol.GetAtoms():
        s = start.GetIdx()
        dist, branch, queue = {s: 0}, {}, [s]
        for u in queue:
            for n in mol.GetAtomWithIdx(u).GetNeighbors():
                v = n.GetIdx()
                if v not in dist:
                    dist[v] = dist[u] + 1
                    branch[v] = v if u == s else branch[u]
                    queue.append(v)
        best = 0
        for b in mol.GetBonds():
            u, v = b.GetBeginAtomIdx(), b.GetEndAtomIdx()
            if s in (u, v) or u not in dist or branch[u] == branch[v]:
                continue
            if best == 0 or dist[u] + dist[v] + 1 < best:
                best = dist[u] + dist[v] + 1
        result.append(best)
    return result


def ring_line(name, mol):
    fragments = len(Chem.GetMolFrags(mol))
    cyclomatic = mol.GetNumBonds() - mol.GetNumAtoms() + fragments
    sssr = Chem.GetSymmSSSR(mol)
    info = mol.GetRingInfo()
    shortest = shortest_rings(mol)
    # RDKit's rings hold a minimum cycle basis where every atom's smallest ring is among them.
    trusted = shortest == [info.MinAtomRingSize(a.GetIdx()) for a in mol.GetAtoms()]
    exact = trusted and len(sssr) == cyclomatic
    sizes = ",".join(str(s) for s in sorted(len(r) for r in sssr)) if trusted else "-"
    minring = ",".join(str(s) for s in shortest)
    inrings = ",".join(str(info.NumAtomRings(a.GetIdx())) for a in mol.GetAtoms()) if exact else "-"
    return "%s %d %d %d %d %s %s %s" % (name, mol.GetNumAtoms(), mol.GetNumBonds(), cyclomatic, len(sssr), sizes,
                                        minring or "-", inrings or "-")


def main_rings():
    os.makedirs(RINGS, exist_ok=True)
    lines = []
    for name, mol in ring_molecules():
        if mol.GetNumConformers() == 0:
            AllChem.Compute2DCoords(mol)
        mol.SetProp("_Name", name)
        block = Chem.MolToMolBlock(mol)
        with open(os.path.join(RINGS, name + ".mol"), "w") as f:
            f.write(block)
        back = Chem.MolFromMolBlock(block, removeHs=False)
        lines.append(ring_line(name, back))
    with open(os.path.join(RINGS, "rings.txt"), "w") as f:
        f.write("# name atoms bonds cyclomatic sssr sizes minring inrings (written by make_real_fixtures.py with RDKit)\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
    main_rings()
