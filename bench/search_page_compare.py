#!/usr/bin/env python3
"""Runs two builds' search page benchmarks (bench_search_page_bench) in interleaved pairs, the one that goes
first alternating, and prints the medians of each side's figures (each run gives the medians of its rounds).

  search_page_compare.py BEFORE AFTER [--pairs 5] [-- options for both programs, e.g. --items 100000]
"""

import json
import statistics
import subprocess
import sys

FIGURES = [
    ("glyph", "keystroke to glyph, median key"),
    ("glyphWorst", "keystroke to glyph, worst key"),
    ("results", "last keystroke to results"),
    ("wait", "window's thread's longest wait"),
    ("wall", "round's wall time"),
    ("cpu", "round's CPU time (process)"),
    ("windowCpu", "round's CPU time (window's thread)"),
]


def run(program, options):
    out = subprocess.run([program, "--json", *options], check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    args = sys.argv[1:]
    options = []
    if "--" in args:
        options = args[args.index("--") + 1:]
        args = args[: args.index("--")]
    pairs = 5
    if "--pairs" in args:
        i = args.index("--pairs")
        pairs = int(args[i + 1])
        del args[i : i + 2]
    before, after = args
    runs = {"before": [], "after": []}
    for p in range(pairs):
        order = [("before", before), ("after", after)]
        if p % 2:
            order.reverse()
        for side, program in order:
            runs[side].append(run(program, options))
            print(f"pair {p + 1} {side}: {json.dumps(runs[side][-1])}", flush=True)
    print(f"medians of {pairs} interleaved pairs (ms):")
    print(f"{'':40} {'before':>10} {'after':>10}")
    for key, label in FIGURES:
        b = statistics.median(r[key] for r in runs["before"])
        a = statistics.median(r[key] for r in runs["after"])
        print(f"{label:40} {b:10.1f} {a:10.1f}")


if __name__ == "__main__":
    main()
