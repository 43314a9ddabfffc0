#!/usr/bin/env python3
"""The figures of kmerbank benchmark runs.

  phase_times.py run DIR T0 T1 T2
      One run in DIR (console.log stamped by stamp_lines.py, time.log of
      /usr/bin/time -v, reference.unf): prints its figures as one line of
      name=value pairs. T0..T2 are the epoch seconds around the floor: reading
      reference.fa (T0 to T1), writing the bytes of reference.unf (T1 to T2).
  phase_times.py report NAME FILE [NAME FILE]
      The median of each figure over the runs of each build (FILE holds one
      line per run), side by side; with two builds, the second is the
      baseline and the last column the first build's speed-up over it.
"""
import datetime
import os
import re
import statistics
import sys

# name, label, unit; in the order of the report.
FIGURES = [
    ("whole", "whole run", "s"),
    ("peak", "peak memory (maximum resident set)", "MiB"),
    ("reference", "reference phase (to the time of reference.unf)", "s"),
    ("reading", "  reading reference.fa", "s"),
    ("fold", "  copy to ALTERNATE and fold", "s"),
    ("writing", "  writing reference.unf", "s"),

    ("variants", "variant phase", "s"),
    ("hash", "hash table phase", "s"),
    ("per_kmer", "  per k-mer held", "ns"),
    ("ref_pass", "  reference pass (and sampling ahead)", "s"),
    ("alt_pass", "  alternate pass (what the sampling ahead left)", "s"),
    ("table_file", "  writing kmerbank.unf", "s"),
]


def seconds_of_day(text):
    """ " Wall time: MM-DD-YYYY  HHh MMm SSs mmm" -> seconds of the day."""
    h, m, s, ms = re.search(r"(\d+)h (\d+)m (\d+)s (\d+)", text).groups()
    return int(h) * 3600 + int(m) * 60 + int(s) + int(ms) / 1000


def run_figures(folder, t0, t1, t2):
    lines = [line.rstrip("\n").split("\t", 1) for line in open(os.path.join(folder, "console.log"))]
    stamp = lambda pattern: next(float(t) for t, text in lines if re.search(pattern, text))
    walls = [(float(t), seconds_of_day(text)) for t, text in lines if text.startswith(" Wall time: ")]
    # The stamps count from the stamper's start, the wall-time lines and the
    # file time are of the day: the first wall-time line ties them.
    offset = walls[0][1] - walls[0][0]
    written = datetime.datetime.fromtimestamp(os.stat(os.path.join(folder, "reference.unf")).st_mtime)
    unf_written = (written.hour * 3600 + written.minute * 60 + written.second + written.microsecond / 1e6) - offset
    f = {}
    for l in open(os.path.join(folder, "time.log")):
        if "Elapsed (wall clock)" in l:
            parts = l.rsplit(" ", 1)[1].strip().split(":")
            f["whole"] = sum(float(x) * 60**i for i, x in enumerate(reversed(parts)))
        if "Maximum resident set size" in l:
            f["peak"] = int(l.rsplit(" ", 1)[1]) / 1024
    counts = lambda pattern: [int(text.split()[0]) for t, text in lines if re.search(pattern, text)]
    held = counts(r"k-mers stored in hash table")[-1] + counts(r"duplicate k-mers stored")[0]
    f["reference"] = unf_written - walls[0][0]
    f["reading"] = stamp(r"sections of reference read") - stamp(r"^ Read reference\.fa$")
    f["fold"] = stamp(r"unknown N or n bases in map") - stamp(r"sections of reference read")
    f["writing"] = unf_written - stamp(r"unknown N or n bases in map")
    f["floor"] = t2 - t0
    f["variants"] = walls[1][0] - unf_written
    f["hash"] = walls[2][1] - walls[1][1]
    f["per_kmer"] = f["hash"] / held * 1e9
    f["ref_pass"] = stamp(r"k-mers stored in hash table from reference map") - walls[1][0]
    alternate = [float(t) for t, text in lines if "after adding alternate alleles" in text]
    if alternate:
        f["alt_pass"] = alternate[0] - stamp(r"duplicate k-mers stored")
    f["table_file"] = walls[2][0] - stamp(r"Write map hash table")
    return f


def report(pairs):
    builds = []
    for name, path in pairs:
        runs = [dict((k, float(v)) for k, v in (p.split("=") for p in line.split())) for line in open(path)]
        builds.append((name, runs))
    head = "%-50s" % ("median of %d run(s)" % len(builds[0][1]))
    for name, _ in builds:
        head += " %12s" % name[:12]
    if len(builds) == 2:
        head += " %9s" % "speed-up"
    print(head)
    medians = []
    for key, label, unit in FIGURES:
        values = []
        for _, runs in builds:
            got = [r[key] for r in runs if key in r]
            values.append(statistics.median(got) if got else None)
        medians.append(values)
        if all(v is None for v in values):
            continue
        row = "%-50s" % label
        for v in values:
            shown = "-" if v is None else ("%.0f %s" % (v, unit) if unit in ("MiB", "ns") else "%.2f %s" % (v, unit))
            row += " %12s" % shown
        if len(values) == 2 and None not in values and values[0] >= 0.01:
            row += " %8.2fx" % (values[1] / values[0]) if key != "peak" else " %8.2f" % (values[0] / values[1])
        print(row)
    if len(builds) == 2:
        print("(peak memory: this build's over the baseline's; every other figure: the baseline's time over this build's)")
    # The floor of the reference phase: the machine's, measured before every
    # run of every build, whichever build ran before it.
    floors = [r["floor"] for _, runs in builds for r in runs]
    floor = statistics.median(floors)
    print("floor of the reference phase, reading reference.fa and writing its bytes with dd (median of %d, %.2f to %.2f s): %.2f s"
          % (len(floors), min(floors), max(floors), floor))
    reference = medians[[k for k, _, _ in FIGURES].index("reference")]
    for (name, _), v in zip(builds, reference):
        print("  reference phase of %s / floor: %.2f (target: at most 2.5)" % (name, v / floor))


def main():
    if sys.argv[1] == "run":
        figures = run_figures(sys.argv[2], *(float(x) for x in sys.argv[3:6]))
        print(" ".join("%s=%.6f" % kv for kv in figures.items()))
    else:
        args = sys.argv[2:]
        report(list(zip(args[0::2], args[1::2])))


if __name__ == "__main__":
    main()
