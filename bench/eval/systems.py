"""The systems the evaluation runs: our engine (every version the `ryvbeat`
command-line analyser offers: 4 where it is built in, 3 and 0) and the peers.
Each one analyses one file in one process (two for aubio, whose tempo and
beats are separate tools) and returns the same record:

    status      "ok", or "error" with `error` saying why
    tempo       its own overall tempo in BPM (0: none)
    beats       beat times in seconds, at the level it calls beats
    downbeats   downbeat times, or None where the system finds no downbeats
    bar_s       its bar length in seconds over the whole piece (its median grid
                interval times bar_units), or None where it has no meter
    bar_grid    the times its bars are counted on (its beats; our half-beat marks)
    bar_units   grid intervals per bar (0: no meter); the score judges the meter
                bar by bar from these two (bar_length.py)
    meter       its meter as it states it ("8 (4/4)", "4, given", "3"), or ""
    cpu_s       user + system time of its processes, start-up and decoding included
    wall_s      their wall time

A process that exits with an unexpected status, prints what cannot be read or
runs past TIMEOUT_S is an error; so is our analyser's own refusal ("error"
status in its JSON).
"""

import json
import os
import re
import resource
import shutil
import subprocess
import time

import numpy as np

TIMEOUT_S = 600


class RunError(Exception):
    pass


def run_timed(cmd, accepted=(0,), env=None):
    """Runs cmd; returns (stdout, stderr, wall seconds, CPU seconds of the child)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    try:
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
                              timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raise RunError(f"ran past {TIMEOUT_S} s")
    finally:
        wall = time.perf_counter() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if proc.returncode not in accepted:
        raise RunError(f"exit status {proc.returncode}: {proc.stderr.strip()[-300:]}")
    return proc.stdout, proc.stderr, wall, cpu


def _median_ibi(beats):
    return float(np.median(np.diff(beats))) if len(beats) > 1 else 0.0


def _record(**kw):
    rec = {"status": "ok", "error": "", "tempo": 0.0, "beats": np.array([]), "downbeats": None, "bar_s": None,
           "bar_grid": np.array([]), "bar_units": 0,
           "meter": "", "cpu_s": 0.0, "wall_s": 0.0}
    rec.update(kw)
    # A system with a meter states its bar through its grid; one without has no bar_units.
    if "bar_units" in kw:
        rec["bar_s"] = rec["bar_units"] * _median_ibi(rec["bar_grid"]) if rec["bar_units"] > 0 else 0.0
    return rec


def _debian_version(package):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
        return out.stdout.strip() or "?"
    except OSError:
        return "?"


def _node_version():
    try:
        return subprocess.run(["node", "--version"], capture_output=True, text=True).stdout.strip() or "?"
    except OSError:
        return "?"


class System:
    key = ""
    label = ""
    # Whether its downbeats and meter columns apply (shown as n/a otherwise)
    has_downbeats = False
    has_meter = False
    note = ""

    def available(self):
        """None, or why the system cannot run here."""
        return None

    def version(self):
        return ""

    def analyse(self, path):
        t = {"cpu_s": 0.0, "wall_s": 0.0}
        try:
            rec = self._analyse(path, t)
        except (RunError, ValueError, KeyError, TypeError, json.JSONDecodeError) as e:
            rec = _record(status="error", error=str(e))
        rec["cpu_s"], rec["wall_s"] = t["cpu_s"], t["wall_s"]
        return rec

    def _run(self, cmd, t, accepted=(0,), env=None):
        out, _, wall, cpu = run_timed(cmd, accepted, env)
        t["cpu_s"] += cpu
        t["wall_s"] += wall
        return out


class Ours(System):
    has_downbeats = True
    has_meter = True

    def __init__(self, ryvbeat, engine, label):
        self.ryvbeat, self.engine, self.label, self.key = ryvbeat, engine, label, engine

    def available(self):
        return None if os.access(self.ryvbeat, os.X_OK) else f"{self.ryvbeat} is not built"

    def version(self):
        try:
            rev = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                                 cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
        except OSError:
            rev = "?"
        return f"commit {rev}"

    def _analyse(self, path, t):
        # Exit status 1 means the file failed; its result says why.
        out = self._run([self.ryvbeat, "analyze", path, "--format", "json", "--engine", self.engine,
                         "--jobs", "1", "--quiet"], t, accepted=(0, 1))
        result = json.loads(out)["files"][0]
        marks = np.array([b["time_s"] for b in result.get("marks", [])], dtype=float)
        ts = int(result.get("time_signature_index") or 0)
        fd = int(result.get("first_downbeat") or 0)
        # Marks lie half a beat apart: the beats are the marks in the phase of the first downbeat.
        beats = marks[fd % 2::2] if len(marks) else marks
        downbeats = marks[fd::ts] if ts > 0 and fd >= 0 else np.array([])
        rec = _record(
            status="ok" if result["status"] != "error" else "error",
            error=result.get("error", ""),
            tempo=float(result.get("tempo_bpm") or 0.0),
            beats=beats, downbeats=downbeats,
            bar_grid=marks, bar_units=ts,
            meter=f"{ts} ({result.get('time_signature', '')})" if ts > 0 else "none",
        )
        rec.update({"marks": marks, "ts_index": ts, "first_downbeat": fd,
                    "app_downbeats": np.array([b for i, b in enumerate(marks) if ts > 0 and (i + 1) % ts == fd])})
        return rec


class Aubio(System):
    key, label = "aubio", "aubio"
    note = "beats of `aubiotrack`, tempo of `aubio tempo`; time is both processes"

    def available(self):
        return None if shutil.which("aubiotrack") and shutil.which("aubio") else "aubio-tools not installed"

    def _analyse(self, path, t):
        beats = np.array([float(x) for x in self._run(["aubiotrack", "-i", path], t).split()], dtype=float)
        out = self._run(["aubio", "tempo", path], t)
        # It prints "unknown" where it finds no tempo.
        try:
            tempo = float(out.split()[0])
        except (IndexError, ValueError):
            tempo = 0.0
        return _record(tempo=tempo, beats=beats)

    def version(self):
        return "aubio-tools " + _debian_version("aubio-tools")


class QmBarBeat(System):
    key, label = "qm", "QM bar-and-beat tracker"
    has_downbeats = True
    has_meter = True
    beats_per_bar = 4
    note = "meter not estimated: given 4 beats per bar"

    def __init__(self, host):
        self.host = host

    def available(self):
        return None if os.access(self.host, os.X_OK) else f"{self.host} is not built"

    def version(self):
        return "libqm-dsp " + _debian_version("libqm-dsp0")

    def _analyse(self, path, t):
        out = json.loads(self._run([self.host, path, "--beats-per-bar", str(self.beats_per_bar)], t))
        beats = np.array([b["time_s"] for b in out["beats"]], dtype=float)
        downbeats = np.array([b["time_s"] for b in out["beats"] if b["beat"] == 1], dtype=float)
        return _record(tempo=float(out["tempo_bpm"]), beats=beats, downbeats=downbeats,
                       bar_grid=beats, bar_units=self.beats_per_bar, meter=f"{self.beats_per_bar}, given")


class NodePeer(System):
    def __init__(self, script, node_path):
        self.script, self.node_path = script, node_path

    def available(self):
        if not shutil.which("node"):
            return "node not installed"
        if not os.path.isdir(self.node_path):
            return f"npm packages not installed in {self.node_path}"
        return None

    def version(self):
        try:
            with open(os.path.join(self.node_path, self.package, "package.json")) as f:
                version = json.load(f)["version"]
        except (OSError, ValueError, KeyError):
            version = "?"
        return f"{self.package} {version}, node {_node_version()}"

    def _node(self, path, t):
        env = dict(os.environ, NODE_PATH=self.node_path)
        return json.loads(self._run(["node", self.script, path], t, env=env))


class Essentia(NodePeer):
    key, label = "essentia", "Essentia RhythmExtractor2013"
    package = "essentia.js"
    has_meter = True
    note = "multi-feature beat tracker and Meter on the beatogram, essentia.js (WebAssembly) in Node"

    def _analyse(self, path, t):
        out = self._node(path, t)
        beats = np.array(out["beats"], dtype=float)
        meter = float(out.get("meter") or 0.0)
        return _record(tempo=float(out["tempo_bpm"]), beats=beats,
                       bar_grid=beats, bar_units=meter,
                       meter=f"{meter:g}" if meter > 0 else "none")


class MusicTempo(NodePeer):
    key, label = "music-tempo", "music-tempo"
    package = "music-tempo"
    note = "BeatRoot port from npm, in Node"

    def _analyse(self, path, t):
        out = self._node(path, t)
        return _record(tempo=float(out["tempo_bpm"]), beats=np.array(out["beats"], dtype=float))


# Our engine versions, newest first; each runs where the analyser offers it.
OUR_ENGINES = ("v4", "v3", "v0")


def offered_engines(ryvbeat):
    """The engine versions `ryvbeat analyze --help` names after --engine (for
    example "v4|v3|v0"); v3 and v0 when it cannot be asked, so that a missing
    build is reported as such by `Ours.available`."""
    try:
        out = subprocess.run([ryvbeat, "analyze", "--help"], capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return ["v3", "v0"]
    found = re.search(r"--engine\s+([\w|]+)", out.stdout + out.stderr)
    names = found.group(1).split("|") if found else []
    return [e for e in OUR_ENGINES if e in names] or ["v3", "v0"]


def all_systems(ryvbeat, qm_host, js_dir, node_path):
    return [
        *(Ours(ryvbeat, e, f"ryvBEAT {e}") for e in offered_engines(ryvbeat)),
        Aubio(),
        QmBarBeat(qm_host),
        Essentia(os.path.join(js_dir, "essentia-rhythm.js"), node_path),
        MusicTempo(os.path.join(js_dir, "music-tempo.js"), node_path),
    ]
