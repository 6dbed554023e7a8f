#!/usr/bin/env python3
"""Turns the scores of evaluate.py into a markdown report and plots.

    report.py RESULTS.json OUTDIR

Writes OUTDIR/report.md, OUTDIR/fmeasure.png and OUTDIR/tempo.png.
"""

import json
import os
import platform
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402
import numpy as np  # noqa: E402

SYSTEMS = [("v3", "ryvBEAT v3"), ("v0", "ryvBEAT v0"), ("aubio", "aubio (peer)")]
METERS = ["4/4", "3/4", "2/4", "6/8", "5/4", "7/8"]


def machine():
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{platform.node()}, {os.cpu_count()} cores, {cpu}, {platform.system()} {platform.release()}"


def git_rev():
    try:
        return subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                              cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    except OSError:
        return "?"


def mean(values):
    values = [float(v) for v in values if v is not None]
    return float(np.mean(values)) if values else float("nan")


def summary(rows, key):
    s = [r[key]["score"] for r in rows]
    out = {
        "f": mean(x["beats"]["f"] for x in s),
        "cmlt": mean(x["beats"]["cmlt"] for x in s),
        "amlt": mean(x["beats"]["amlt"] for x in s),
        "acc1": mean(x["tempo"]["acc1"] for x in s),
        "acc2": mean(x["tempo"]["acc2"] for x in s),
        "cpu": sum(r[key]["result"]["cpu_s"] for r in rows),
        "wall": sum(r[key]["result"]["wall_s"] for r in rows),
    }
    if key != "aubio":
        out.update({
            "db": mean(x["downbeat_f"] for x in s),
            "db_app": mean(x["downbeat_f_app_rule"] for x in s),
            "meter": mean(x["meter_ok"] for x in s),
            "bar": mean(x["bar_ok"] for x in s),
            "raw_f": mean(x["raw"]["f"] for x in s),
            "raw_amlt": mean(x["raw"]["amlt"] for x in s),
            "raw_half_f": mean(x["raw_half"]["f"] for x in s),
        })
    return out


def pct(x):
    return "n/a" if x != x else f"{100 * x:.1f}"


def main_table(rows):
    audio_s = sum(r["piece"]["duration_s"] for r in rows)
    peer = summary(rows, "aubio")
    lines = ["| system | beat F (70 ms) | CMLt | AMLt | tempo Acc1 (4%) | tempo Acc2 (×2, ×3) | downbeat F | meter | "
             "bar length | CPU s | × real time | speed vs aubio |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for key, label in SYSTEMS:
        s = summary(rows, key)
        ratio = peer["cpu"] / s["cpu"] if s["cpu"] > 0 else float("nan")
        lines.append(f"| {label} | {pct(s['f'])} | {pct(s['cmlt'])} | {pct(s['amlt'])} | {pct(s['acc1'])} | "
                     f"{pct(s['acc2'])} | {pct(s.get('db', float('nan')))} | {pct(s.get('meter', float('nan')))} | "
                     f"{pct(s.get('bar', float('nan')))} | {s['cpu']:.1f} | {audio_s / s['cpu']:.0f} | "
                     f"{ratio:.2f} |")
    return lines


def per_meter_table(rows):
    lines = ["| meter | files | F v3 | F v0 | F aubio | AMLt v3 | AMLt v0 | AMLt aubio | Acc2 v3 | Acc2 v0 | "
             "Acc2 aubio | meter v3 | downbeat F v3 |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for m in METERS:
        sub = [r for r in rows if r["piece"]["meter"] == m]
        if not sub:
            continue
        s = {k: summary(sub, k) for k, _ in SYSTEMS}
        lines.append(f"| {m} | {len(sub)} | {pct(s['v3']['f'])} | {pct(s['v0']['f'])} | {pct(s['aubio']['f'])} | "
                     f"{pct(s['v3']['amlt'])} | {pct(s['v0']['amlt'])} | {pct(s['aubio']['amlt'])} | "
                     f"{pct(s['v3']['acc2'])} | {pct(s['v0']['acc2'])} | {pct(s['aubio']['acc2'])} | "
                     f"{pct(s['v3']['meter'])} | {pct(s['v3']['db'])} |")
    return lines


def per_file_table(rows):
    lines = ["| file | meter | true BPM | v3 BPM | v0 BPM | aubio BPM | F v3 | F v0 | F aubio | AMLt v3 | "
             "AMLt aubio | v3 index (want) | v3 downbeat F | v3 offset ms | aubio offset ms |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    from evaluate import EXPECTED_INDEX
    for r in rows:
        p = r["piece"]
        v3, v0, au = r["v3"], r["v0"], r["aubio"]

        def ms(x):
            return "–" if x is None else f"{1000 * x:+.0f}"

        lines.append(
            f"| {p['name']} | {p['meter']} | {p['tempo_bpm']:.1f} | {v3['result']['tempo']:.1f} | "
            f"{v0['result']['tempo']:.1f} | {au['result']['tempo']:.1f} | {v3['score']['beats']['f']:.2f} | "
            f"{v0['score']['beats']['f']:.2f} | {au['score']['beats']['f']:.2f} | {v3['score']['beats']['amlt']:.2f} | "
            f"{au['score']['beats']['amlt']:.2f} | {v3['result']['ts_index']} ({EXPECTED_INDEX[p['meter']]}) | "
            f"{v3['score']['downbeat_f']:.2f} | {ms(v3['score']['offset_s'])} | {ms(au['score']['offset_s'])} |")
    return lines


def diagnose(score):
    """A short reading of one file's scores: what kind of error it shows."""
    ratio = score["tempo"]["ratio"]
    if ratio <= 0:
        return "no tempo"
    for factor, name in ((1.0, None), (2.0, "double-tempo octave error"), (0.5, "half-tempo octave error"),
                         (3.0, "triple-tempo error"), (1 / 3.0, "third-tempo error"),
                         (1.5, "3:2 error (the even pulse across a compound or triple grouping)"),
                         (2 / 3.0, "2:3 error (the even pulse across a compound or triple grouping)")):
        if abs(ratio / factor - 1.0) <= 0.04:
            if name:
                return name
            return "right tempo, wrong phase or lost tracking" if score["beats"]["amlt"] < 0.8 else "right tempo"
    return f"tempo at a ratio of {ratio:.3f}, which is not an octave (tempo or beat-count fault)"


def worse_than_peer(rows):
    lines = []
    for key, label in SYSTEMS[:2]:
        for r in rows:
            ours, peer = r[key]["score"], r["aubio"]["score"]
            reasons = []
            if ours["beats"]["f"] < peer["beats"]["f"] - 0.05:
                reasons.append(f"beat F {ours['beats']['f']:.2f} < {peer['beats']['f']:.2f}")
            if ours["beats"]["amlt"] < peer["beats"]["amlt"] - 0.05:
                reasons.append(f"AMLt {ours['beats']['amlt']:.2f} < {peer['beats']['amlt']:.2f}")
            if peer["tempo"]["acc2"] and not ours["tempo"]["acc2"]:
                reasons.append(f"tempo {r[key]['result']['tempo']:.1f} vs aubio {r['aubio']['result']['tempo']:.1f} "
                               f"(true {r['piece']['tempo_bpm']:.1f})")
            if reasons:
                lines.append(f"- {label}, {r['piece']['name']} ({r['piece']['meter']}, {r['piece']['style']}): "
                             + "; ".join(reasons) + f"; suggests: {diagnose(ours)}"
                             + (" (the piece changes tempo; truth = median)" if r["piece"]["tempo_changes"] else ""))
    return lines or ["- none"]


def plots(rows, outdir):
    names = [r["piece"]["name"] for r in rows]
    x = np.arange(len(rows))
    fig, ax = plt.subplots(figsize=(max(10, len(rows) * 0.35), 5))
    for i, (key, label) in enumerate(SYSTEMS):
        ax.bar(x + (i - 1) * 0.27, [r[key]["score"]["beats"]["f"] for r in rows], 0.27, label=label)
    ax.set_xticks(x)
    ax.set_xticklabels(names, rotation=90, fontsize=7)
    ax.set_ylabel("beat F-measure (70 ms)")
    ax.set_ylim(0, 1)
    ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(outdir, "fmeasure.png"), dpi=100)
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(6.5, 6))
    true = np.array([r["piece"]["tempo_bpm"] for r in rows])
    for key, label in SYSTEMS:
        est = np.array([r[key]["result"]["tempo"] for r in rows])
        ax.scatter(true, np.where(est > 0, est, np.nan), label=label, s=18)
    grid = np.array([40, 400])
    for factor, style in ((1, "-"), (2, "--"), (0.5, "--"), (3, ":"), (1 / 3, ":")):
        ax.plot(grid, grid * factor, style, color="grey", linewidth=0.7)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlim(50, 200)
    ax.set_ylim(20, 600)
    ax.set_xticks([60, 80, 100, 120, 150, 180])
    ax.set_yticks([30, 60, 100, 150, 200, 300, 500])
    for axis in (ax.xaxis, ax.yaxis):
        axis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
        axis.set_minor_formatter(matplotlib.ticker.NullFormatter())
    ax.set_title("lines: ×1, ×2 and ×½ (dashed), ×3 and ×⅓ (dotted)", fontsize=9)
    ax.set_xlabel("true tempo (BPM)")
    ax.set_ylabel("estimated tempo (BPM)")
    ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(outdir, "tempo.png"), dpi=100)
    plt.close(fig)


def main():
    results_path, outdir = sys.argv[1:3]
    with open(results_path) as f:
        results = json.load(f)
    rows = results["rows"]
    audio_s = sum(r["piece"]["duration_s"] for r in rows)
    md = [f"# Beat, tempo and meter evaluation", "",
          f"{results['created']}, commit {git_rev()}, {machine()}.", "",
          f"Corpus: {len(rows)} generated pieces, {audio_s / 60:.1f} min of audio "
          f"(44.1 kHz stereo), meters: "
          + ", ".join(f"{m} ×{sum(r['piece']['meter'] == m for r in rows)}" for m in METERS) + ".", "",
          "## Summary", ""]
    md += main_table(rows)
    md += ["",
           "All figures in percent except times. Beat metrics from mir_eval (beats before 5 s trimmed, as is "
           "standard). For our engine the beats are every second mark in the phase of the first downbeat. "
           "Tempo: Acc1 within 4 %, Acc2 also at ×2, ×½, ×3, ×⅓. Meter: the time-signature index equals the "
           "eighth notes per bar of the written meter (6/8 → 6, displayed 3/4). Bar length: index × mark "
           "spacing within 4 % of the true bar. CPU s: user + system time of the processes over the whole "
           "corpus (ours: `ryvbeat analyze`, decoding included; aubio: `aubiotrack`), measured interleaved in "
           "this run; speed vs aubio = aubio CPU time / ours (above 1: faster than aubio).", "",
           "## Raw marks (half a beat apart) of our engine", "",
           "| system | F vs beats | AMLt vs beats | F vs half-beat grid | downbeat F, app's indicator rule |",
           "|---|---|---|---|---|"]
    for key, label in SYSTEMS[:2]:
        s = summary(rows, key)
        md.append(f"| {label} | {pct(s['raw_f'])} | {pct(s['raw_amlt'])} | {pct(s['raw_half_f'])} | {pct(s['db_app'])} |")
    md += ["", "## Timing of the beats", "",
           "Median signed offset of the estimated beats from the true beats, over the files where the "
           "system has the right tempo (Acc1) and beat F above 0.9; a large constant value would mean a "
           "shifted beat list.", "", "| system | files | median offset ms | 10th / 90th percentile ms |",
           "|---|---|---|---|"]
    for key, label in SYSTEMS:
        offs = [r[key]["score"]["offset_s"] for r in rows
                if r[key]["score"]["tempo"]["acc1"] and r[key]["score"]["beats"]["f"] > 0.9
                and r[key]["score"]["offset_s"] is not None]
        if offs:
            p10, p90 = np.percentile(offs, [10, 90]) * 1000
            md.append(f"| {label} | {len(offs)} | {1000 * np.median(offs):+.1f} | {p10:+.1f} / {p90:+.1f} |")
    md += ["", "## By meter", ""] + per_meter_table(rows)
    md += ["", "## Where we are worse than the peer", ""] + worse_than_peer(rows)
    md += ["", "## Per file", "", "Offset: median signed distance from each true beat (after 5 s) to the "
           "nearest estimated beat; a constant non-zero value would mean a shifted beat list.", ""]
    md += per_file_table(rows)
    md += ["", "![per-file F-measure](fmeasure.png)", "", "![tempo](tempo.png)", ""]
    plots(rows, outdir)
    with open(os.path.join(outdir, "report.md"), "w") as f:
        f.write("\n".join(md))
    print("\n".join(main_table(rows)))


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    main()
