#!/usr/bin/python3
"""The module vrk from Python beside its peers, each called from Python on the same data.

Run after ./bench.sh has built the release tree (or name the folder holding the package vrk):

    /usr/bin/python3 bench/python/bench_vrk.py [build/bench/python] [figure ...]

Each figure is the best of several rounds, ours and the peer interleaved; a line gives
both times, their ratio (ours / peer) and the target ratio, and the run ends with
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


def best(function, repeat=1):
    """The shortest time of one call over the rounds (each round the mean of repeat calls)."""
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        for _ in range(repeat):
            function()
        times.append((time.perf_counter() - start) / repeat)
    return min(times)


def compare(label, ours, peer, target, repeat=1):
    t_ours, t_peer = best(ours, repeat), best(peer, repeat)
    ratio = t_ours / t_peer
    ok = ratio <= target
    results.append(ok)
    print("%-34s ours %10.3f ms  peer %10.3f ms  ratio %5.2f  target <= %.2f  %s"
          % (label, t_ours * 1e3, t_peer * 1e3, ratio, target, "ok" if ok else "MISSED"), flush=True)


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


def structures(folder):
    try:
        from rdkit import Chem, RDLogger
    except ImportError:
        print("SD read: RDKit missing, skipped")
        return
    RDLogger.DisableLog("rdApp.*")
    fixtures = ROOT / "tests" / "chem" / "fixtures"
    records = [p.read_text().rstrip("\n") + "\n$$$$\n" for p in sorted(fixtures.glob("*.mol"))]
    path = folder / "many.sdf"
    path.write_text("".join(records) * (2000 // len(records)))
    benzene = vrk.Structure.from_molfile(fixtures / "benzene_aromatic.mol")
    pattern = Chem.MolFromMolFile(str(fixtures / "benzene_aromatic.mol"))

    def ours_rings():
        return [len(r.structure.rings()) for r in vrk.read_sd(path) if r.ok]

    def peer_rings():
        return [m.GetRingInfo().NumRings() for m in Chem.SDMolSupplier(str(path)) if m is not None]

    compare("SD read + rings (2000 records)", ours_rings, peer_rings, 0.5)
    ours_mols = [r.structure for r in vrk.read_sd(path) if r.ok]
    peer_mols = [m for m in Chem.SDMolSupplier(str(path)) if m is not None]
    compare("substructure search (2000)", lambda: [s.contains(benzene, False) for s in ours_mols],
            lambda: [m.HasSubstructMatch(pattern) for m in peer_mols], 0.5)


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
