#!/usr/bin/env python3
"""Times Python's csv module on the file bench_csv writes: the file read, decoded from UTF-8 and
split into rows of str cells, as CSV::TCsv::LoadFromFile does.

    bench_csv_python.py FILE [ROUNDS]

Prints one line: "python_csv_ms <best milliseconds per load> rows <count>".
"""

import csv
import io
import sys
import time


def load(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    return list(csv.reader(io.StringIO(text, newline="")))


def main():
    path = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    best = None
    rows = 0
    for _ in range(rounds):
        start = time.perf_counter()
        rows = len(load(path))
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print("python_csv_ms %.1f rows %d" % (best * 1000.0, rows))


if __name__ == "__main__":
    main()
