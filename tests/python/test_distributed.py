"""Batch analysis on a local Dask cluster: the serial results, a worker lost
mid-batch, failing files, JSON lines and the analyser's cache."""

from __future__ import annotations

import json
import os
import shutil
import signal
import subprocess

import pytest

import ryvbeat
import audio_fixtures as af
from ryvbeat.distributed import analyze_files

distributed = pytest.importorskip("distributed")
from dask.distributed import Client, LocalCluster  # noqa: E402


@pytest.fixture(scope="module")
def catalogue(tmp_path_factory):
    """A dozen short files of different tempi and meters."""
    folder = tmp_path_factory.mktemp("catalogue")
    paths = []
    for i in range(12):
        pattern = af.Pattern(bpm=90.0 + 7 * i, beats_per_bar=3 + i % 2, seconds=21.0, seed=10 + i)
        path = folder / f"track{i:02d}.wav"
        af.write_wav16(path, af.render(pattern), pattern.sample_rate)
        paths.append(str(path))
    return paths


@pytest.fixture(scope="module")
def serial(catalogue):
    return [ryvbeat.analyze_file(p).to_dict() for p in catalogue]


@pytest.fixture(scope="module")
def client():
    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=":0")
    with Client(cluster) as c:
        yield c
    cluster.close()


def test_two_workers_give_exactly_the_serial_results(client, catalogue, serial, tmp_path):
    output = tmp_path / "results.jsonl"
    results = analyze_files(catalogue, client=client, output=output)
    assert results == serial
    lines = [json.loads(line) for line in output.read_text().splitlines()]
    assert sorted(lines, key=lambda r: r["file"]) == serial


def test_a_worker_killed_mid_batch_changes_nothing(client, catalogue, serial):
    killed = []

    def kill_a_busy_worker(index, record):
        if killed:
            return
        busy = [addr for addr, tasks in client.processing().items() if tasks]
        if not busy:
            return
        pid = client.run(os.getpid, workers=[busy[0]])[busy[0]]
        os.kill(pid, signal.SIGKILL)
        killed.append(pid)

    # One file per task, so there is work left to lose when the first result arrives.
    results = analyze_files(catalogue, client=client, batch_seconds=0.0, on_result=kill_a_busy_worker)
    assert killed, "no worker was busy when the first result arrived"
    assert results == serial


def test_a_failing_file_is_reported_and_the_batch_goes_on(client, catalogue, serial, tmp_path):
    broken = tmp_path / "broken.wav"
    broken.write_bytes(b"RIFF" + b"\0" * 100)
    paths = catalogue[:3] + [str(broken), str(tmp_path / "missing.flac")] + catalogue[3:5]
    results = analyze_files(paths, client=client)
    assert [r["status"] for r in results] == ["ok"] * 3 + ["error"] * 2 + ["ok"] * 2
    assert results[4]["error"] == "File not found."
    assert results[:3] + results[5:] == serial[:5]


def test_the_analysers_cache_is_shared(client, catalogue, serial, tmp_path, program):
    cache = tmp_path / "cache"
    first = analyze_files(catalogue[:4], client=client, cache_dir=cache)
    assert [r["cache"] for r in first] == ["stored"] * 4
    # The analyser reads what the workers stored, and the workers what it stored.
    done = subprocess.run([program, "analyze", "--format", "jsonl", "--quiet", "--engine", "v3", "--cache", str(cache),
                           *catalogue[:6]], capture_output=True, text=True, check=True)
    cli = [json.loads(line) for line in done.stdout.splitlines()]
    assert [r["cache"] for r in cli] == ["hit"] * 4 + ["stored"] * 2
    again = analyze_files(catalogue[:6], client=client, cache_dir=cache)
    assert [r["cache"] for r in again] == ["hit"] * 6
    for record, plain in zip(again, serial):
        assert {**record, "cache": "off"} == plain


def test_without_a_client_the_local_cores_are_used(catalogue, serial):
    assert analyze_files(catalogue[:2]) == serial[:2]


def test_relative_names_are_opened_from_this_folder_and_kept(client, catalogue, serial, monkeypatch):
    """The workers started in another folder; they still find the files, named as given."""
    folder = os.path.dirname(catalogue[0])
    monkeypatch.chdir(folder)
    names = [os.path.basename(p) for p in catalogue[:2]]
    results = analyze_files(names, client=client)
    assert [r["file"] for r in results] == names
    assert [{**r, "file": p} for r, p in zip(results, catalogue)] == serial[:2]


class PoisonPlugin:
    """Makes every worker, also each one started in place of a dead one, die
    on a batch that holds a file named poison*: a file that crashes the engine."""

    name = "poison"

    def setup(self, worker) -> None:
        import ryvbeat.distributed as batch

        real = batch._analyze_batch

        def poisoned(items, options):
            if any(os.path.basename(name).startswith("poison") for _, _, name in items):
                os._exit(1)
            return real(items, options)

        batch._analyze_batch = poisoned


def test_a_file_that_kills_every_worker_is_reported_and_the_rest_done(catalogue, serial, tmp_path):
    import dask

    poison = tmp_path / "poison.wav"
    shutil.copyfile(catalogue[0], poison)
    paths = [catalogue[0], str(poison), catalogue[1]]
    # Dask gives up on a task at the first worker it kills, so the test loses few workers.
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}):
        cluster = LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address=":0")
        with cluster, Client(cluster) as c:
            c.register_worker_plugin(PoisonPlugin())
            # One worker: the first batch holds the first file and the poison.
            results = analyze_files(paths, client=c, batch_seconds=60.0)
    assert [r["status"] for r in results] == ["ok", "error", "ok"]
    assert results[1]["error"] == "The worker analysing this file died repeatedly."
    assert results[1]["file"] == str(poison)
    assert [results[0], results[2]] == serial[:2]
