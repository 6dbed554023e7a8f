#!/usr/bin/env python3
"""Turns the results of evaluate.py into a markdown report and plots.

    report.py OUTDIR RESULTS.json... [--robustness RESULTS.json] [--elapsed-s SECONDS]

One section per musical corpus (summary, per-meter table, tempo-ratio counts,
our engine's own figures, per-file tables, plots), the robustness rows, and the
digests that show whether two runs rendered and scored the same. Writes
OUTDIR/report.md, OUTDIR/fmeasure-CORPUS.png and OUTDIR/tempo-CORPUS.png and
prints the summary tables.
"""

import argparse
import hashlib
import json
import os
import platform
import subprocess

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402
import numpy as np  # noqa: E402

METERS = ["4/4", "3/4", "2/4", "6/8", "12/8", "5/4", "7/8"]
# Tempo ratios named in the counts; the rest is "other"
RATIOS = [(1.0, "×1"), (2.0, "×2"), (0.5, "×½"), (3.0, "×3"), (1 / 3, "×⅓"), (1.5, "×3/2"), (2 / 3, "×2/3")]
RATIO_TOLERANCE = 0.04
OURS = ("v4", "v3", "v0")


def machine():
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    distro = ""
    try:
        with open("/etc/os-release") as f:
            distro = next(line.split("=", 1)[1].strip().strip('"') for line in f if line.startswith("PRETTY_NAME"))
    except (OSError, StopIteration):
        pass
    return f"{os.cpu_count()} cores, {cpu}, {distro}, {platform.system()} {platform.release()}"


def git_rev():
    try:
        return subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                              cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    except OSError:
        return "?"


def mean(values):
    values = [float(v) for v in values if v is not None]
    return float(np.mean(values)) if values else float("nan")


def pct(x):
    return "n/a" if x != x else f"{100 * x:.1f}"


def running(results):
    return [s for s in results["systems"] if not s["missing"]]


def summary(rows, key):
    s = [r[key]["score"] for r in rows]
    cpu = sum(r[key]["result"]["cpu_s"] for r in rows)
    return {
        "f": mean(x["beats"]["f"] for x in s),
        "cmlt": mean(x["beats"]["cmlt"] for x in s),
        "amlt": mean(x["beats"]["amlt"] for x in s),
        "acc1": mean(x["tempo"]["acc1"] for x in s),
        "acc2": mean(x["tempo"]["acc2"] for x in s),
        "db": mean(x["downbeat_f"] for x in s),
        "bar": mean(x["bar_ok"] for x in s),
        "failures": sum(x["failed"] for x in s),
        "cpu": cpu,
        "wall": sum(r[key]["result"]["wall_s"] for r in rows),
        "xrt": sum(r["piece"]["duration_s"] for r in rows) / cpu if cpu > 0 else float("nan"),
    }


def meter_label(system):
    if system["key"] == "qm":
        return "4, given"
    return ""


def summary_table(results):
    rows = results["rows"]
    lines = ["| system | beat F (70 ms) | CMLt | AMLt | tempo Acc1 (4 %) | tempo Acc2 | downbeat F | meter (bar length) "
             "| × real time | failures |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for sy in running(results):
        s = summary(rows, sy["key"])
        meter = pct(s["bar"]) + (f" ({meter_label(sy)})" if meter_label(sy) else "")
        lines.append(f"| {sy['label']} | {pct(s['f'])} | {pct(s['cmlt'])} | {pct(s['amlt'])} | {pct(s['acc1'])} | "
                     f"{pct(s['acc2'])} | {pct(s['db'])} | {meter} | {s['xrt']:.0f} | {s['failures']} |")
    for sy in results["systems"]:
        if sy["missing"]:
            lines.append(f"| {sy['label']} | not run: {sy['missing']} | | | | | | | | |")
    return lines


def per_meter_table(results):
    rows = results["rows"]
    systems = running(results)
    keys = [s["key"] for s in systems]
    # A new engine version must not lose beat F in any meter class: its difference to v3, per meter
    compare = "v4" in keys and "v3" in keys
    lines = ["| meter | files | " + " | ".join(s["label"] for s in systems) + (" | v4 − v3 beat F |" if compare else " |"),
             "|---|---|" + "---|" * (len(systems) + compare)]
    for m in METERS:
        sub = [r for r in rows if r["piece"]["meter"] == m]
        if not sub:
            continue
        cells = []
        for sy in systems:
            s = summary(sub, sy["key"])
            cells.append(f"{pct(s['f'])} / {pct(s['amlt'])} / {pct(s['acc2'])}")
        if compare:
            cells.append(f"{100 * (summary(sub, 'v4')['f'] - summary(sub, 'v3')['f']):+.1f}")
        lines.append(f"| {m} | {len(sub)} | " + " | ".join(cells) + " |")
    return lines


def ratio_name(ratio):
    if ratio <= 0:
        return "none"
    for factor, name in RATIOS:
        if abs(ratio / factor - 1.0) <= RATIO_TOLERANCE:
            return name
    return "other"


def ratio_table(results):
    names = [n for _, n in RATIOS] + ["other", "none"]
    lines = ["| system | " + " | ".join(names) + " |", "|---|" + "---|" * len(names)]
    for sy in running(results):
        counts = {n: 0 for n in names}
        for r in results["rows"]:
            counts[ratio_name(r[sy["key"]]["score"]["tempo"]["ratio"])] += 1
        lines.append(f"| {sy['label']} | " + " | ".join(str(counts[n]) for n in names) + " |")
    return lines


def ours_table(results):
    rows = results["rows"]
    lines = ["| system | meter index right | F of raw marks vs beats | F vs half-beat grid | "
             "downbeat F, app's indicator rule |", "|---|---|---|---|---|"]
    for sy in running(results):
        if sy["key"] not in OURS:
            continue
        s = [r[sy["key"]]["score"] for r in rows]
        lines.append(f"| {sy['label']} | {pct(mean(x['meter_ok'] for x in s))} | {pct(mean(x['raw']['f'] for x in s))} | "
                     f"{pct(mean(x['raw_half']['f'] for x in s))} | "
                     f"{pct(mean(x['downbeat_f_app_rule'] for x in s))} |")
    return lines


def offset_table(results):
    lines = ["| system | files | median offset ms | 10th / 90th percentile ms |", "|---|---|---|---|"]
    for sy in running(results):
        key = sy["key"]
        offs = [r[key]["score"]["offset_s"] for r in results["rows"]
                if r[key]["score"]["tempo"]["acc1"] and r[key]["score"]["beats"]["f"] > 0.9
                and r[key]["score"]["offset_s"] is not None]
        if offs:
            p10, p90 = np.percentile(offs, [10, 90]) * 1000
            lines.append(f"| {sy['label']} | {len(offs)} | {1000 * np.median(offs):+.1f} | {p10:+.1f} / {p90:+.1f} |")
    return lines


def newest_ours(results):
    """The key of the newest version of our engine in this run, or None."""
    keys = [s["key"] for s in running(results)]
    return next((k for k in OURS if k in keys), None)


def worse_than_peers(results):
    peers = [s for s in running(results) if s["key"] not in OURS]
    key = newest_ours(results)
    if key is None or not peers:
        return ["- (not run)"]
    lines = []
    for r in results["rows"]:
        ours = r[key]["score"]
        best = max(peers, key=lambda s: r[s["key"]]["score"]["beats"]["f"])
        peer = r[best["key"]]["score"]
        if ours["beats"]["f"] < peer["beats"]["f"] - 0.05:
            p = r["piece"]
            lines.append(f"- {p['name']} ({p['meter']}, {p['style']}, {p['tempo_bpm']:.0f} BPM): {key} beat F "
                         f"{ours['beats']['f']:.2f} at {r[key]['result']['tempo']:.1f} BPM "
                         f"({ratio_name(ours['tempo']['ratio'])}); best peer {best['label']} "
                         f"{peer['beats']['f']:.2f} at {r[best['key']]['result']['tempo']:.1f} BPM"
                         + (" (the piece changes tempo)" if p["tempo_changes"] else ""))
    return lines or ["- none"]


def per_file_tables(results):
    systems = running(results)
    head = "| file | meter | true BPM | " + " | ".join(s["key"] for s in systems) + " |"
    rule = "|---|---|---|" + "---|" * len(systems)
    bpm, fm = [head, rule], [head, rule]
    for r in results["rows"]:
        p = r["piece"]
        lead = f"| {p['name']} | {p['meter']} | {p['tempo_bpm']:.1f} | "
        bpm.append(lead + " | ".join(f"{r[s['key']]['result']['tempo']:.1f}" for s in systems) + " |")
        fm.append(lead + " | ".join(f"{r[s['key']]['score']['beats']['f']:.2f}"
                                    + ("" if r[s["key"]]["result"]["status"] == "ok" else " (failed)")
                                    for s in systems) + " |")
    return bpm, fm


def robustness_table(results):
    rows = {r["piece"]["name"]: r for r in results["rows"]}
    lines = ["| system | silence: tempo | silence: beats | white noise: tempo | white noise: beats | |",
             "|---|---|---|---|---|---|"]
    for sy in running(results):
        cells, invents = [], False
        for name in ("silence", "white_noise"):
            res = rows[name][sy["key"]]["result"]
            tempo = "none" if res["tempo"] <= 0 else f"{res['tempo']:.1f}"
            if res["status"] != "ok":
                tempo += " (refused)"
            cells += [tempo, str(len(res["beats"]))]
            if name == "silence" and (res["tempo"] > 0 or len(res["beats"]) > 0):
                invents = True
        mark = "**invents a tempo on silence**" if invents else ""
        lines.append(f"| {sy['label']} | " + " | ".join(cells) + f" | {mark} |")
    return lines


def scores_digest(all_results):
    """A digest of everything a run computes except its times: equal digests
    mean equal tempi, beats and scores."""
    h = hashlib.sha256()
    for results in all_results:
        for r in results["rows"]:
            for key, entry in sorted(r.items()):
                if key == "piece":
                    continue
                res = {k: v for k, v in entry["result"].items() if k not in ("cpu_s", "wall_s")}
                h.update(json.dumps([r["piece"]["name"], key, res, entry.get("score")], sort_keys=True).encode())
    return h.hexdigest()


def plots(results, outdir):
    name = results["corpus"]["name"]
    rows = results["rows"]
    systems = running(results)
    x = np.arange(len(rows))
    width = 0.8 / max(1, len(systems))
    fig, ax = plt.subplots(figsize=(max(10, len(rows) * 0.45), 5))
    for i, sy in enumerate(systems):
        ax.bar(x + (i - (len(systems) - 1) / 2) * width, [r[sy["key"]]["score"]["beats"]["f"] for r in rows],
               width, label=sy["label"])
    ax.set_xticks(x)
    ax.set_xticklabels([r["piece"]["name"] for r in rows], rotation=90, fontsize=7)
    ax.set_ylabel("beat F-measure (70 ms)")
    ax.set_ylim(0, 1)
    ax.legend(fontsize=7, ncol=3)
    fig.tight_layout()
    fig.savefig(os.path.join(outdir, f"fmeasure-{name}.png"), dpi=100)
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(6.5, 6))
    true = np.array([r["piece"]["tempo_bpm"] for r in rows])
    for sy in systems:
        est = np.array([r[sy["key"]]["result"]["tempo"] for r in rows])
        ax.scatter(true, np.where(est > 0, est, np.nan), label=sy["label"], s=14)
    grid = np.array([40, 400])
    for factor, style in ((1, "-"), (2, "--"), (0.5, "--"), (3, ":"), (1 / 3, ":")):
        ax.plot(grid, grid * factor, style, color="grey", linewidth=0.7)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlim(50, 260)
    ax.set_ylim(20, 600)
    ax.set_xticks([60, 80, 100, 120, 150, 180, 240])
    ax.set_yticks([30, 60, 100, 150, 200, 300, 500])
    for axis in (ax.xaxis, ax.yaxis):
        axis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
        axis.set_minor_formatter(matplotlib.ticker.NullFormatter())
    ax.set_title("lines: ×1, ×2 and ×½ (dashed), ×3 and ×⅓ (dotted)", fontsize=9)
    ax.set_xlabel("true tempo (BPM)")
    ax.set_ylabel("estimated tempo (BPM)")
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(os.path.join(outdir, f"tempo-{name}.png"), dpi=100)
    plt.close(fig)


def checksum_line(corpus):
    c = corpus.get("checksums", {})
    status = c.get("status", "?")
    text = f"render checksums: **{status}** ({c.get('files', 0)} files, digest `{c.get('digest', '')[:16]}`)"
    if c.get("changed"):
        text += "; changed: " + ", ".join(f"`{x}`" for x in c["changed"])
    return text


def corpus_section(results, outdir):
    rows = results["rows"]
    corpus = results["corpus"]
    audio_s = sum(r["piece"]["duration_s"] for r in rows)
    md = [f"## Corpus {corpus['name']}: {corpus['title']}", "",
          f"{len(rows)} pieces, {audio_s / 60:.1f} min of audio "
          f"({corpus.get('sample_rate', 44100) / 1000:g} kHz stereo), meters: "
          + ", ".join(f"{m} ×{sum(r['piece']['meter'] == m for r in rows)}" for m in METERS
                      if any(r["piece"]["meter"] == m for r in rows))
          + f"; seed {corpus.get('seed')}; {checksum_line(corpus)}.", ""]
    md += summary_table(results)
    md += ["", "### By meter", "", "Beat F / AMLt / tempo Acc2 per written meter.", ""] + per_meter_table(results)
    md += ["", "### Tempo ratios", "", "Files by the ratio of the system's tempo to the true tempo (within 4 %).",
           ""] + ratio_table(results)
    md += ["", "### Our engine's own figures", ""] + ours_table(results)
    md += ["", "### Timing of the beats", "", "Median signed offset of the estimated beats from the true beats, "
           "over the files where the system has the right tempo (Acc1) and beat F above 0.9; a large constant "
           "value means a shifted beat list.", ""] + offset_table(results)
    md += ["", f"### Where {newest_ours(results) or 'our engine'} is worse than the best peer on the file "
           "(beat F lower by more than 0.05)", ""]
    md += worse_than_peers(results)
    bpm, fm = per_file_tables(results)
    md += ["", "### Per file: tempo (BPM)", ""] + bpm + ["", "### Per file: beat F", ""] + fm
    name = corpus["name"]
    md += ["", f"![per-file F-measure](fmeasure-{name}.png)", "", f"![tempo](tempo-{name}.png)", ""]
    plots(results, outdir)
    return md


def overview_table(all_results):
    names = [r["corpus"]["name"] for r in all_results]
    labels = []
    for results in all_results:
        labels += [s["label"] for s in running(results) if s["label"] not in labels]
    lines = ["| system | " + " | ".join(names) + " |", "|---|" + "---|" * len(names)]
    for label in labels:
        cells = []
        for results in all_results:
            sy = next((s for s in running(results) if s["label"] == label), None)
            if sy is None:
                cells.append("not run")
                continue
            s = summary(results["rows"], sy["key"])
            cells.append(f"{pct(s['f'])} / {pct(s['acc2'])} / {pct(s['db'])} / {pct(s['bar'])}")
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return lines


def systems_section(results):
    lines = ["| system | version | how it runs |", "|---|---|---|"]
    for sy in results["systems"]:
        lines.append(f"| {sy['label']} | {sy['version']} | {sy['note'] or 'ryvbeat analyze, one process per file'}"
                     + (f"; **not run: {sy['missing']}**" if sy["missing"] else "") + " |")
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("outdir")
    ap.add_argument("results", nargs="+")
    ap.add_argument("--robustness")
    ap.add_argument("--elapsed-s", type=float)
    args = ap.parse_args()
    all_results = []
    for path in args.results:
        with open(path) as f:
            all_results.append(json.load(f))
    robust = None
    if args.robustness:
        with open(args.robustness) as f:
            robust = json.load(f)
    first = all_results[0]
    md = ["# Beat, tempo and meter evaluation", "",
          f"{first['created']}, commit {git_rev()}, {machine()}"
          + (f"; whole evaluation {args.elapsed_s / 60:.1f} min wall time" if args.elapsed_s else "") + ".", "",
          "## Systems", ""] + systems_section(first)
    if len(all_results) > 1:
        md += ["", "## Overview, per corpus", "",
               "Beat F / tempo Acc2 / downbeat F / meter (bar length) of every system on each corpus; the "
               "sections below give every figure.", ""] + overview_table(all_results)
    md += ["", "Figures in percent except × real time. Beat F-measure (70 ms), CMLt and AMLt from mir_eval, beats "
           "before 5 s trimmed. Our engine's beats are every second mark in the phase of the first downbeat. "
           "Tempo: each system's own overall tempo; Acc1 within 4 %, Acc2 also at ×2, ×½, ×3, ×⅓. Downbeat F "
           "at 70 ms, n/a for systems without downbeats. Meter (bar length): the system's beats per bar times "
           "its median beat period within each true bar within 4 % of that bar, on at least half of the "
           "piece's bars; the QM tracker does not estimate the meter and "
           "is given 4 beats per bar. × real time: audio duration over the user + system CPU time of the "
           "system's whole processes (start-up and decoding included), all systems interleaved file by file in "
           "this run. Failures: files where the system exited with an error, printed nothing usable or refused "
           "the file.", ""]
    for results in all_results:
        md += corpus_section(results, args.outdir)
    if robust:
        md += ["## Robustness", "", "Input without a beat: 30 s of digital silence and of white noise (-20 dBFS, "
               "seeded). The right answer is no tempo; \"refused\" means the system exited with an error.", "",
               checksum_line(robust["corpus"]) + ".", ""] + robustness_table(robust)
    digest = scores_digest(all_results + ([robust] if robust else []))
    md += ["", "## Reproducibility", "",
           "Equal digests in two runs mean identical renders (corpus) and identical tempi, beats and scores "
           "(everything but the times).", ""]
    for results in all_results + ([robust] if robust else []):
        md.append(f"- corpus {results['corpus']['name']}: `{results['corpus'].get('checksums', {}).get('digest', '')}`")
    md.append(f"- scores: `{digest}`")
    with open(os.path.join(args.outdir, "report.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    for results in all_results:
        print(f"{results['corpus']['name']}:")
        print("\n".join(summary_table(results)))
    if robust:
        print("\n".join(robustness_table(robust)))
    for results in all_results + ([robust] if robust else []):
        print(f"corpus digest {results['corpus']['name']}: {results['corpus'].get('checksums', {}).get('digest', '')}")
    print(f"scores digest: {digest}")


if __name__ == "__main__":
    main()
