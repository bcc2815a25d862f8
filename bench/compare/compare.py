#!/usr/bin/env python3
"""Times whole-process BMP to PNG conversion by kelvo-convert and its peers on
the same files, interleaved, with medians over repetitions, and prints Markdown
tables of ratios against kelvo-convert (kelvo ÷ peer: below 1 is kelvo ahead).
Called by bench/compare/compare.sh, which builds the programs and the corpus."""
import argparse
import datetime
import math
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LEVEL_NAMES = {1: "speed", 6: "standard", 9: "best"}
LEVELS = (1, 6, 9)
KINDS = [  # file, what it is
    ("photo-path.bmp", "photograph 2560×1600, 24-bit"),
    ("photo-1080.bmp", "photograph 1920×1080, 24-bit"),
    ("screen.bmp", "screenshot-like page 1920×1080, 24-bit"),
    ("palette.bmp", "photograph 1920×1200, 8-bit palette"),
    ("page-1bit.bmp", "A4 text page at 300 dpi, 1-bit"),
    ("diagram-4bit.bmp", "16-colour diagram 2339×1654, 4-bit"),
    ("photo-565.bmp", "photograph 1920×1080, 16-bit 5-6-5"),
    ("photo-alpha32.bmp", "photograph 1920×1080, 32-bit with alpha"),
    ("small.bmp", "photograph 320×200, 24-bit"),
]
PEERS = ("ImageMagick", "netpbm", "optipng", "libpng", "libspng")
PEER_CELLS = " | ".join("÷ " + p for p in PEERS)
PEER_RULE = "---|" * len(PEERS)
# Runs of a few milliseconds drown in the machine's noise: more of them, in turn.
RUNS_PER_REPETITION = {"small.bmp": 9, "page-1bit.bmp": 3, "diagram-4bit.bmp": 3, "screen.bmp": 3}
# netpbm's bmptopnm drops the alpha channel: not the same job on these files.
LOSES_ALPHA = {("netpbm", "photo-alpha32.bmp")}
# ImageMagick and netpbm write the screenshot, which has few colours, as a
# palette PNG: another kind of file, left out of "smallest peer".
REDUCES_COLOURS = {("ImageMagick", "screen.bmp"), ("netpbm", "screen.bmp")}
# The files the engine targets (processor time and size) are about.
ENGINE_TARGET_FILES = ("photo-path.bmp", "photo-1080.bmp", "photo-565.bmp", "photo-alpha32.bmp",
                       "screen.bmp")
BATCH_LEVEL = 6
DEFAULT_LEVEL = 9


def measure(argv):
    """Wall seconds, CPU seconds and peak resident bytes of one process (and its
    children). GNU time starts it, as a child forked from this interpreter
    would inherit the interpreter's peak."""
    with open(os.devnull, "wb") as null, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        timed = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv
        start = time.perf_counter()
        pid = os.posix_spawn(timed[0], timed, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, null.fileno(), 1), (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            err.seek(0)
            raise RuntimeError(f"{argv[0]} failed: {err.read().decode(errors='replace')[:300]}")
        kib = int(peak.read().split()[-1])
    return elapsed, usage.ru_utime + usage.ru_stime, kib * 1024


class Tools:
    def __init__(self, args, out_dir):
        self.args = args
        self.out_dir = out_dir

    def out(self, name, source):
        return os.path.join(self.out_dir, name + "-" + os.path.basename(source)[:-4] + ".png")

    def command(self, tool, source, level):
        """The argument vector and the PNG it writes."""
        a = self.args
        if tool.startswith("kelvo"):  # as a user runs it: one job per processor
            argv = [a.kelvo, "--level=" + LEVEL_NAMES[level], "-q", source]
            if tool in ("kelvo -j1", "kelvo zlib -j1"):  # one processor, like the peers
                argv.insert(1, "-j1")
            if tool == "kelvo zlib -j1":  # zlib's own single stream: what the engines gain
                argv.insert(1, "--engine=zlib")
            if tool == "kelvo --verify":
                argv.insert(1, "--verify")
            return argv, source[:-4] + ".png"
        out = self.out(tool, source)
        if tool == "ImageMagick":  # tens: zlib level, units 5: adaptive filtering
            return [a.magick, source, "-quality", f"{level}5", "PNG:" + out], out
        if tool == "netpbm":
            return ["/bin/sh", "-c", 'bmptopnm "$1" 2>/dev/null | pnmtopng -compression "$3" >"$2"',
                    "sh", source, out, str(level)], out
        if tool == "optipng":  # one trial: the level, adaptive filtering, no colour-type reductions
            return ["optipng", "-quiet", "-clobber", "-nx", "-zc", str(level), "-zm", "8", "-zs",
                    "0", "-f", "5", "-out", out, source], out
        if tool == "libpng":
            return [a.libpng, str(level), source, out], out
        if tool == "libspng":
            return [a.libspng, str(level), source, out], out
        raise ValueError(tool)

    def run(self, tool, source, level):
        """Seconds, peak bytes, output bytes; None when the tool cannot do it."""
        argv, out = self.command(tool, source, level)
        try:
            seconds, cpu, peak = measure(argv)
        except RuntimeError as e:
            print(f"  {tool} on {os.path.basename(source)}: {e}", file=sys.stderr)
            return None
        size = os.path.getsize(out)
        os.remove(out)
        return seconds, peak, size, cpu


def median(samples):
    samples = [s for s in samples if s is not None]
    return tuple(statistics.median(s[i] for s in samples) for i in range(4)) if samples else None


def ratio(a, b):
    return f"{a / b:.2f}" if a and b else "—"


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} processors, Linux {platform.release()}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelvo", required=True)
    parser.add_argument("--libpng", required=True)
    parser.add_argument("--libspng", required=True)
    parser.add_argument("--magick", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    corpus = args.corpus
    out_dir = tempfile.mkdtemp(prefix="kelvo-compare-")
    tools = Tools(args, out_dir)
    single = ("kelvo", "kelvo -j1", "kelvo zlib -j1") + PEERS

    # Warm the page cache and the programs' libraries once.
    for tool in single:
        tools.run(tool, os.path.join(corpus, "small.bmp"), 6)

    samples = {}  # (tool, file, level) -> [(s, peak, size)]
    batch = sorted(os.path.join(corpus, "batch", f) for f in os.listdir(os.path.join(corpus, "batch"))
                   if f.endswith(".bmp"))
    batch_samples = {}
    for rep in range(args.repetitions):
        print(f"repetition {rep + 1} of {args.repetitions}", file=sys.stderr)
        for file, _ in KINDS:
            source = os.path.join(corpus, file)
            for _ in range(RUNS_PER_REPETITION.get(file, 1)):
                for level in LEVELS:
                    for tool in single:
                        samples.setdefault((tool, file, level), []).append(
                            tools.run(tool, source, level))
                samples.setdefault(("kelvo --verify", file, DEFAULT_LEVEL), []).append(
                    tools.run("kelvo --verify", source, DEFAULT_LEVEL))
        # The batch: kelvo in one process, the peers one file after another.
        for jobs in (1, 2):
            argv = [args.kelvo, "--level=" + LEVEL_NAMES[BATCH_LEVEL], "-q", f"-j{jobs}"] + batch
            seconds, cpu, peak = measure(argv)
            for f in batch:
                os.remove(f[:-4] + ".png")
            batch_samples.setdefault(f"kelvo -j {jobs}", []).append((seconds, peak, 0, cpu))
        for tool in PEERS:
            total, peak, cpu = 0.0, 0, 0.0
            for f in batch:
                result = tools.run(tool, f, BATCH_LEVEL)
                if result is None:
                    total = None
                    break
                total += result[0]
                peak = max(peak, result[1])
                cpu += result[3]
            batch_samples.setdefault(tool, []).append((total, peak, 0, cpu) if total else None)
    shutil.rmtree(out_dir, ignore_errors=True)

    med = {key: median(v) for key, v in samples.items()}
    print(f"Measured {datetime.date.today().isoformat()} on {machine()}; "
          f"{args.repetitions} repetitions ("
          + ", ".join(f"{f} {n} runs each" for f, n in RUNS_PER_REPETITION.items())
          + "), medians of wall time and peak resident memory of the whole process.\n")
    print("Ratios are kelvo-convert ÷ peer: below 1.00 kelvo-convert is faster, smaller "
          "or leaner.\n")

    print("### Time\n")
    print(f"| file | level | kelvo ms | {PEER_CELLS} | ÷ fastest peer "
          "| kelvo -j1 ÷ fastest peer | kelvo CPU time ÷ least peer's "
          "| kelvo -j1 CPU time ÷ least peer's |")
    print(f"|---|---|---|{PEER_RULE}---|---|---|---|")
    vs_fastest, vs_fastest_one, vs_magick_light, misses, cpu_one = [], [], [], [], []
    for file, what in KINDS:
        for level in LEVELS:
            k = med[("kelvo", file, level)]
            one = med[("kelvo -j1", file, level)]
            peers = {p: med[(p, file, level)] for p in PEERS if (p, file) not in LOSES_ALPHA}
            fastest = min((v[0] for v in peers.values() if v), default=None)
            cells = []
            for p in PEERS:
                v = med[(p, file, level)]
                cell = ratio(k[0], v[0] if v else None)
                cells.append(f"({cell}, no alpha)" if (p, file) in LOSES_ALPHA else cell)
            if fastest:
                vs_fastest.append(k[0] / fastest)
                vs_fastest_one.append(one[0] / fastest)
                if k[0] / fastest > 1.0:
                    misses.append(f"{file} level {level}: {k[0] / fastest:.2f}× the fastest peer")
            light = file in ("small.bmp", "palette.bmp", "page-1bit.bmp", "diagram-4bit.bmp") or level == 1
            if light and peers["ImageMagick"]:
                vs_magick_light.append((file, level, k[0] / peers["ImageMagick"][0]))
            least_cpu = min((v[3] for p, v in peers.items() if v and (p, file) not in LOSES_ALPHA),
                            default=None)
            if least_cpu and file in ENGINE_TARGET_FILES:
                cpu_one.append((file, level, one[3] / least_cpu))
            print(f"| {file} | {level} | {k[0] * 1000:.0f} | " + " | ".join(cells) +
                  f" | {ratio(k[0], fastest)} | {ratio(one[0], fastest)} | "
                  f"{ratio(k[3], least_cpu)} | {ratio(one[3], least_cpu)} |")
    print(f"\nGeometric mean of kelvo ÷ fastest peer: {geomean(vs_fastest):.2f}; "
          f"with -j1 (one processor): {geomean(vs_fastest_one):.2f}\n")

    print("### Peak memory (level 6)\n")
    print(f"| file | kelvo MiB | {PEER_CELLS} |")
    print(f"|---|---|{PEER_RULE}")
    for file, _ in KINDS:
        k = med[("kelvo", file, 6)]
        cells = [ratio(k[1], med[(p, file, 6)][1] if med[(p, file, 6)] else None) for p in PEERS]
        print(f"| {file} | {k[1] / 2**20:.1f} | " + " | ".join(cells) + " |")

    print("\n### Output size\n")
    print(f"| file | level | kelvo KiB | {PEER_CELLS} "
          "| ÷ smallest peer of its kind | kelvo -j1 ÷ that peer | ÷ kelvo --engine=zlib |")
    print(f"|---|---|---|{PEER_RULE}---|---|---|")
    size_misses = []
    for file, _ in KINDS:
        for level in LEVELS:
            k = med[("kelvo", file, level)]
            one = med[("kelvo -j1", file, level)]
            zlib = med[("kelvo zlib -j1", file, level)]
            cells = [ratio(k[2], med[(p, file, level)][2] if med[(p, file, level)] else None)
                     for p in PEERS]
            smallest = min((med[(p, file, level)][2] for p in PEERS
                            if med[(p, file, level)] and (p, file) not in LOSES_ALPHA
                            and (p, file) not in REDUCES_COLOURS),
                           default=None)
            if smallest and file in ENGINE_TARGET_FILES:
                limit = 1.10 if level == 1 else 1.02
                worst = max(k[2], one[2]) / smallest
                if worst > limit:
                    size_misses.append(f"{file} level {level}: {worst:.3f}×")
            print(f"| {file} | {level} | {k[2] / 1024:.0f} | " + " | ".join(cells) +
                  f" | {ratio(k[2], smallest)} | {ratio(one[2], smallest)} "
                  f"| {ratio(k[2], zlib[2] if zlib else None)} |")

    print("\n### The engines against zlib's single stream (kelvo-convert -j1 both)\n")
    print("| file | level | CPU time ÷ --engine=zlib | size ÷ --engine=zlib |")
    print("|---|---|---|---|")
    for file, _ in KINDS:
        for level in LEVELS:
            one = med[("kelvo -j1", file, level)]
            zlib = med[("kelvo zlib -j1", file, level)]
            if one and zlib:
                print(f"| {file} | {level} | {ratio(one[3], zlib[3])} | {ratio(one[2], zlib[2])} |")

    print(f"\n### Batch of {len(batch)} files of 800×600, level {BATCH_LEVEL}\n")
    bmed = {key: median(v) for key, v in batch_samples.items()}
    j1, j2 = bmed["kelvo -j 1"][0], bmed["kelvo -j 2"][0]
    print("| run | seconds | CPU seconds | files/s | kelvo -j 2 throughput ÷ this |")
    print("|---|---|---|---|---|")
    for name, v in bmed.items():
        if v:
            print(f"| {name} | {v[0]:.2f} | {v[3]:.2f} | {len(batch) / v[0]:.1f} | "
                  f"{v[0] / j2:.2f} |")
    fastest_seq = min(v[0] for name, v in bmed.items() if v and name in PEERS)

    print(f"\n### --verify at the default level ({DEFAULT_LEVEL})\n")
    print("| file | kelvo ms | with --verify ms | added | CPU time added |")
    print("|---|---|---|---|---|")
    verify_added = []
    for file, _ in KINDS:
        k, kc = med[("kelvo", file, DEFAULT_LEVEL)][0], med[("kelvo", file, DEFAULT_LEVEL)][3]
        v, vc = (med[("kelvo --verify", file, DEFAULT_LEVEL)][0],
                 med[("kelvo --verify", file, DEFAULT_LEVEL)][3])
        verify_added.append(vc / kc - 1)
        print(f"| {file} | {k * 1000:.0f} | {v * 1000:.0f} | {100 * (v / k - 1):+.0f}% "
              f"| {100 * (vc / kc - 1):+.0f}% |")

    print("\n### Targets\n")
    pixel_bytes = 2560 * 1600 * 3
    peak = med[("kelvo", "photo-path.bmp", 9)][1]
    checks = [
        ("every file and level at most 1.0× the fastest peer", not misses,
         "; ".join(misses) or "all within"),
        ("geometric mean at most 0.9× the fastest peer", geomean(vs_fastest) <= 0.9,
         f"{geomean(vs_fastest):.2f}"),
        ("small, palette and level-1 files at most 0.5× ImageMagick",
         all(r <= 0.5 for _, _, r in vs_magick_light),
         f"worst {max(r for _, _, r in vs_magick_light):.2f}"),
        ("batch: -j 2 at least 1.8× faster than -j 1", j1 / j2 >= 1.8, f"{j1 / j2:.2f}×"),
        ("batch: -j 2 at least 1.8× the fastest peer one file after another",
         fastest_seq / j2 >= 1.8, f"{fastest_seq / j2:.2f}×"),
        ("peak memory for one large file at most pixel bytes + 16 MiB",
         peak <= pixel_bytes + 16 * 2**20,
         f"{peak / 2**20:.1f} MiB against {(pixel_bytes + 16 * 2**20) / 2**20:.1f} MiB"),
        ("--verify adds at most 10% processor time at the default level",
         max(verify_added) <= 0.10,
         f"worst {100 * max(verify_added):+.0f}%"),
        ("-j1 CPU time at most 0.5× the least peer's on photographs and the screenshot",
         all(r <= 0.5 for _, _, r in cpu_one),
         "; ".join(f"{f} {lv}: {r:.2f}" for f, lv, r in cpu_one if r > 0.5) or
         f"worst {max(r for _, _, r in cpu_one):.2f}"),
        ("output at most 1.02× the smallest peer at levels 6 and 9, 1.10× at 1 "
         "(photographs and the screenshot)", not size_misses,
         "; ".join(size_misses) or "all within"),
    ]
    print("| target | met | measured |")
    print("|---|---|---|")
    for name, met, measured in checks:
        print(f"| {name} | {'yes' if met else 'no'} | {measured} |")


if __name__ == "__main__":
    main()
