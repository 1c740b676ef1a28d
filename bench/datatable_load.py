#!/usr/bin/python3
"""The peer of the datatable_load benchmark: pandas.read_csv on its ASC files.

Reads one file name a line from standard input, reads the file's body (after
the four header lines, the column names as the header) as the data table does,
and answers each with one line: the seconds read_csv took, rows and columns.
Run by the benchmark with the system's interpreter, where Debian's pandas is.
"""
import sys
import time

import pandas as pd


def main():
    for line in sys.stdin:
        name = line.rstrip("\n")
        if not name:
            continue
        start = time.perf_counter()
        frame = pd.read_csv(name, sep="\t", skiprows=4, header=0)
        seconds = time.perf_counter() - start
        print("%.9f %d %d" % (seconds, frame.shape[0], frame.shape[1]), flush=True)


if __name__ == "__main__":
    main()
