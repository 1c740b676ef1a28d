#!/usr/bin/python3
"""Times a peer CSV reader on the numbers the data table loads.

Writes an ASC file of 10 columns for each row count asked for (1,000,000
unless told otherwise), reads its body with pandas.read_csv, and, when the path
of the datatable_load benchmark is given, runs that on the same file and
prints the ratio.

    /usr/bin/python3 bench/datatable_load.py [path/to/datatable_load] [rows...]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

COLUMNS = 10


def write_asc(name, rows):
    values = (np.random.default_rng(12345).random((rows, COLUMNS)) - 0.5) * 2000
    with open(name, "w", newline="") as f:
        f.write("benchmark table\r\n%d\t;nr. of columns\r\n%d\t;nr. of rows\r\n" % (COLUMNS, rows))
        f.write("FALSE TRUE FALSE\t;row attributes, column names, row names\r\n")
        f.write("\t".join("c%d" % c for c in range(1, COLUMNS + 1)) + "\r\n")
    pd.DataFrame(values).to_csv(name, mode="a", sep="\t", header=False, index=False,
                                float_format="%.6f", lineterminator="\r\n")


def time_pandas(name, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        frame = pd.read_csv(name, sep="\t", skiprows=4, header=0)
        best = min(best, time.perf_counter() - start)
    assert frame.shape[1] == COLUMNS
    return best


def time_table(bench, name):
    env = dict(os.environ, VRK_DATATABLE_ASC=name, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([bench, "--benchmark_filter=BM_LoadGivenFile",
                          "--benchmark_repetitions=3", "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["real_time"] for b in runs) / 1000.0  # reported in milliseconds


def compare(bench, rows):
    fd, name = tempfile.mkstemp(suffix=".asc")
    os.close(fd)
    try:
        write_asc(name, rows)
        size = os.path.getsize(name) / 1e6
        peer = time_pandas(name)
        print("file: %d rows x %d columns, %.1f MB" % (rows, COLUMNS, size))
        print("pandas.read_csv:            %.3f s, %.0f MB/s" % (peer, size / peer))
        if bench:
            ours = time_table(bench, name)
            print("TDataTable.LoadFromASCFile: %.3f s, %.0f MB/s" % (ours, size / ours))
            print("ratio ours / pandas:        %.2f" % (ours / peer))
    finally:
        os.remove(name)


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else None
    for rows in [int(a) for a in sys.argv[2:]] or [1_000_000]:
        compare(bench, rows)


if __name__ == "__main__":
    main()
