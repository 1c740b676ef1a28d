#!/usr/bin/python3
"""The module vrk from Python beside its peers, each called from Python on the same data.

Run after ./bench.sh has built the release tree (or name the folder holding the package vrk):

    /usr/bin/python3 bench/python/bench_vrk.py [build/bench/python] [figure ...]

Each figure is the median of BENCH_ROUNDS (default 5) rounds, ours and the peer interleaved
(the call overhead: the best round); a line gives both times, their ratio (ours / peer) and
the target ratio, and the run ends with
"python bench: N met, N NOT MET" over the targets. Peers (pandas, RDKit, NumPy, pyproj) come from
Debian's packages; a figure whose peer is missing is skipped.
"""
import os
import pathlib
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else
                str(ROOT / "build" / "bench" / "python"))
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

import numpy as np  # noqa: E402

import vrk  # noqa: E402

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "5"))
results = []


def timed(function, repeat=1):
    """Seconds of one call: the mean of repeat calls."""
    start = time.perf_counter()
    for _ in range(repeat):
        function()
    return (time.perf_counter() - start) / repeat


def best(function, repeat=1):
    """The shortest time of one call over the rounds."""
    return min(timed(function, repeat) for _ in range(ROUNDS))


def compare(label, ours, peer, target, repeat=1, note=""):
    """The median times of ours and the peer over rounds that alternate between the two."""
    t_ours, t_peer = [], []
    for _ in range(ROUNDS):
        t_ours.append(timed(ours, repeat))
        t_peer.append(timed(peer, repeat))
    t_ours, t_peer = sorted(t_ours)[ROUNDS // 2], sorted(t_peer)[ROUNDS // 2]
    ratio = t_ours / t_peer
    ok = ratio <= target
    results.append(ok)
    print("%-34s ours %10.3f ms  peer %10.3f ms  ratio %5.2f  target <= %.2f  %s%s"
          % (label, t_ours * 1e3, t_peer * 1e3, ratio, target, "ok" if ok else "MISSED", note), flush=True)


def absolute(label, ours, limit_seconds, repeat):
    t = best(ours, repeat)
    ok = t <= limit_seconds
    results.append(ok)
    print("%-34s ours %10.3f us  limit %.1f us  %s" % (label, t * 1e6, limit_seconds * 1e6, "ok" if ok else "MISSED"),
          flush=True)


def asc_load(folder):
    import pandas as pd

    rng = np.random.default_rng(1)
    for rows in (10_000, 200_000):
        table = vrk.DataTable(10, rows)
        table.values[:, :] = np.round(rng.normal(size=(rows, 10)) * 1000, 3)
        table.column_names = ["c%d" % i for i in range(10)]
        path = folder / ("table%d.asc" % rows)
        table.write_asc(path)
        compare("ASC load %d x 10" % rows, lambda: vrk.read_asc(path),
                lambda: pd.read_csv(path, sep="\t", skiprows=4, header=0), 0.5)


# The drug-like molecules of the C++ benchmarks (bench/chem_molecules.h), made the same way by RDKit
# from a fixed seed: ring systems, chains and functional groups (charged ones among them) joined at
# random, half of them with their hydrogens stored as atoms, laid out in 2-D, written as V2000 records.
BLOCKS = ["c1ccccc1", "c1ccncc1", "C1CCNCC1", "C1CCOCC1", "C1CC1", "c1ccc2ccccc2c1", "c1cnc[nH]1", "c1ccsc1",
          "C1CCCCC1", "C1CCNC1", "c1ccc2[nH]ccc2c1", "c1cc2ccccc2o1", "O=C1CCCN1", "C(=O)O", "C(=O)N", "C(=O)OC",
          "N", "O", "Cl", "F", "Br", "I", "C", "CC", "CCC", "CC(C)C", "C(F)(F)F", "S(=O)(=O)N", "OC", "C#N",
          "[N+](=O)[O-]", "C(=O)[O-]", "[NH3+]", "C=C", "NC(=O)N", "P(=O)(O)O", "S", "C=O", "[Si](C)(C)C", "N=N"]
MOLECULES = 2000
MAX_ATOMS = 150


def molecules_sd(path):
    import random

    from rdkit import Chem
    from rdkit.Chem import rdDepictor

    blocks = [Chem.MolFromSmiles(s) for s in BLOCKS]
    rng = random.Random(20261213)

    def free_atom(mol):
        free = [a.GetIdx() for a in mol.GetAtoms() if a.GetTotalNumHs() > 0]
        return rng.choice(free) if free else -1

    def molecule():
        while True:
            mol = Chem.RWMol()
            heavy = rng.randint(6, 70)
            while mol.GetNumAtoms() < heavy:
                block = rng.choice(blocks)
                if mol.GetNumAtoms() == 0:
                    mol.InsertMol(block)
                    mol.UpdatePropertyCache(False)
                    continue
                at, to = free_atom(mol), free_atom(block)
                if at < 0:
                    break
                if to < 0:
                    continue
                offset = mol.GetNumAtoms()
                mol.InsertMol(block)
                mol.AddBond(at, offset + to, Chem.BondType.SINGLE)
                mol.UpdatePropertyCache(False)
            try:
                Chem.SanitizeMol(mol)
            except Exception:  # the blocks joined broke a valence rule
                continue
            if rng.randint(0, 1):
                with_h = Chem.AddHs(mol)
                if with_h.GetNumAtoms() <= MAX_ATOMS:
                    mol = with_h
            rdDepictor.Compute2DCoords(mol)
            return mol

    writer = Chem.SDWriter(str(path))
    for i in range(MOLECULES):
        mol = molecule()
        mol.SetProp("_Name", "molecule %d" % (i + 1))
        writer.write(mol)
    writer.close()


# The queries of the C++ substructure benchmark: propan-1-ol's skeleton C-C-C-O, an amide O=C-N,
# a chlorine on a carbon, and a Kekule benzene ring.
def query(atoms, bonds):
    lines = ["query", "", "", "%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds))]
    lines += ["%10.4f    0.0000    0.0000 %-3s 0  0  0  0  0  0  0  0  0  0  0  0" % (i, a)
              for i, a in enumerate(atoms)]
    lines += ["%3d%3d%3d  0" % b for b in bonds] + ["M  END", ""]
    return "\n".join(lines)


QUERIES = [query("CCCO", [(1, 2, 1), (2, 3, 1), (3, 4, 1)]),
           query("OCN", [(1, 2, 2), (2, 3, 1)]),
           query(["Cl", "C"], [(1, 2, 1)]),
           query("CCCCCC", [(1, 2, 2), (2, 3, 1), (3, 4, 2), (4, 5, 1), (5, 6, 2), (6, 1, 1)])]


def structures(folder):
    try:
        from rdkit import Chem, RDLogger
    except ImportError:
        print("SD read: RDKit missing, skipped")
        return
    RDLogger.DisableLog("rdApp.*")
    path = folder / "molecules.sdf"
    molecules_sd(path)

    # Each reads every record and finds its smallest set of smallest rings, as a user of either would.
    def ours_rings():
        return [len(r.structure.rings()) for r in vrk.read_sd(path) if r.ok]

    def peer_rings():
        return [m.GetRingInfo().NumRings() for m in Chem.SDMolSupplier(str(path)) if m is not None]

    same = ours_rings() == peer_rings()
    compare("SD read + rings (%d molecules)" % MOLECULES, ours_rings, peer_rings, 0.5,
            note="" if same else "  (ring counts DIFFER)")

    # Both compare elements and the file's bond types: the peer reads without sanitising, as
    # the C++ benchmark does. Timed: one call per molecule and query, as a list comprehension.
    ours_mols = [r.structure for r in vrk.read_sd(path) if r.ok]
    peer_mols = list(Chem.SDMolSupplier(str(path), sanitize=False, removeHs=False))
    for m in peer_mols:
        m.UpdatePropertyCache(False)
    ours_queries = [vrk.Structure.from_molblock(q) for q in QUERIES]
    peer_queries = [Chem.MolFromMolBlock(q, sanitize=False, removeHs=False) for q in QUERIES]
    for q in peer_queries:
        q.UpdatePropertyCache(False)

    def ours_search():
        return [[s.contains(q) for s in ours_mols] for q in ours_queries]

    def peer_search():
        return [[m.HasSubstructMatch(q) for m in peer_mols] for q in peer_queries]

    hits = ours_search()
    same = hits == peer_search()
    compare("substructure search (4 x %d)" % MOLECULES, ours_search, peer_search, 0.5,
            note="  hits %s%s" % (" ".join(str(sum(h)) for h in hits), "" if same else " (hits DIFFER)"))


def fourier():
    rng = np.random.default_rng(2)
    for exponent in range(6, 21, 2):
        n = 2**exponent
        x = rng.normal(size=n)
        repeat = max(1, 2**16 // n)
        compare("FFT 2^%d" % exponent, lambda: vrk.fft(x), lambda: np.fft.fft(x), 1.0, repeat)


def call_overhead():
    x = np.arange(10.0)
    absolute("one call on 10 elements", lambda: vrk.quartiles(x), 2e-6, 20000)


def calibration():
    try:
        from pyproj import Transformer
    except ImportError:
        print("calibration: pyproj missing, skipped")
        return
    miller = "+proj=mill +R=6378000 +lon_0=10"
    to_map = Transformer.from_crs("EPSG:4326", miller, always_xy=True)
    to_geo = Transformer.from_crs(miller, "EPSG:4326", always_xy=True)
    # A 1000 x 1000 image of 500 m pixels centred on 46 N, 10 E, calibrated from the projection.
    e0, n0 = to_map.transform(10.0, 46.0)
    e0, n0 = e0 - 250_000, n0 + 250_000
    cal = vrk.Calibration(1000, 1000, "miller")
    for lat in np.linspace(44, 48, 5):
        for lon in np.linspace(5, 15, 5):
            e, n = to_map.transform(lon, lat)
            cal.add_point(lat, lon, int(round((e - e0) / 500)), int(round((n0 - n) / 500)))
    y, x = np.mgrid[0:1000, 0:1000]
    x, y = x.ravel().astype(np.int32), y.ravel().astype(np.int32)
    e, n = e0 + x * 500.0, n0 - y * 500.0
    compare("calibration 10^6 pixels -> lat/lon", lambda: cal.to_positions(x, y),
            lambda: to_geo.transform(e, n), 1.0)


def main():
    wanted = [a for a in sys.argv[2:]] or ["asc", "sd", "fft", "call", "calibration"]
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        if "asc" in wanted:
            asc_load(folder)
        if "sd" in wanted:
            structures(folder)
        if "fft" in wanted:
            fourier()
        if "call" in wanted:
            call_overhead()
        if "calibration" in wanted:
            calibration()
    # A missed target is reported, not an error, as in the other benchmarks.
    print("python bench: %d met, %d NOT MET" % (results.count(True), results.count(False)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
