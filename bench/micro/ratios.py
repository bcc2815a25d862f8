#!/usr/bin/env python3
"""Prints ratio tables from a Google Benchmark JSON report.

Benchmarks named GROUP/PEER are compared within each GROUP: every peer's CPU
time (and "bytes" counter, when present) divided by that of the reference peer.
usage: bench/micro/ratios.py REPORT.json [REFERENCE_PEER]   (reference default: ours)
"""
import json
import statistics
import sys
from collections import defaultdict


def main():
    report = json.load(open(sys.argv[1]))
    reference = sys.argv[2] if len(sys.argv) > 2 else "ours"
    times = defaultdict(lambda: defaultdict(list))
    sizes = defaultdict(dict)
    for bench in report["benchmarks"]:
        if bench.get("run_type") == "aggregate":
            continue
        group, _, peer = bench["name"].rpartition("/")
        if not group:
            continue
        times[group][peer].append(bench["cpu_time"])
        if "bytes" in bench:
            sizes[group][peer] = bench["bytes"]
    for group in sorted(times):
        peers = times[group]
        if reference not in peers:
            continue
        ours = statistics.median(peers[reference])
        cells = []
        for peer in sorted(peers):
            if peer == reference:
                continue
            t = ours / statistics.median(peers[peer])
            cell = f"{reference}/{peer} time {t:.2f}"
            if reference in sizes[group] and peer in sizes[group]:
                cell += f" size {sizes[group][reference] / sizes[group][peer]:.3f}"
            cells.append(cell)
        print(f"{group:40s} " + "; ".join(cells))


if __name__ == "__main__":
    main()
