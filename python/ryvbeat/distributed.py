"""Batch analysis of many files with Dask: the cores of this machine, or any
Dask cluster.

    from dask.distributed import Client
    from ryvbeat.distributed import analyze_files

    client = Client("tcp://scheduler:8786")          # or None: this machine's cores
    results = analyze_files(paths, client=client, cache_dir="/shared/ryvbeat-cache",
                            output="results.jsonl")

Every worker runs the analyser's own file path (``ryvbeat.analyze_file``), so
each result is the JSON object that ``ryvbeat analyze --format jsonl`` writes
for that file, and the lines written to ``output`` are the analyser's lines.

Files travel as paths, not bytes: every worker must see them (and the cache
folder) at the same absolute path as this process, on shared storage, and must
have this package installed. Relative paths are taken against this process's
working folder; results name the files as given.
"""

from __future__ import annotations

import json
import math
import os
from typing import IO, Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

from . import _analyze_file_raw, _tempo_range, _check_name, beat_lists, engine_version, engines

__all__ = ["analyze_files", "ANALYSIS_SPEED", "BATCH_SECONDS"]

#: Seconds of audio one core analyses per second of work, decoding included:
#: about 700 per CPU second for 16-bit stereo WAV at 44.1 kHz in a worker on
#: the development machine (bench/python/distributed_throughput.py); lower,
#: since a core shared with other work gives less than a CPU second per second.
ANALYSIS_SPEED = 500.0
#: Work per batch: long enough that scheduling costs little beside it, short
#: enough that a lost worker costs little and the cores stay evenly busy.
BATCH_SECONDS = 4.0

# Bytes per second of audio, to guess a file's length from its size without
# opening it on the client (uncompressed: 16-bit stereo at 44.1 kHz).
_BYTES_PER_SECOND = {
    ".wav": 176400.0, ".wave": 176400.0, ".aif": 176400.0, ".aiff": 176400.0, ".aifc": 176400.0,
    ".flac": 100000.0, ".ogg": 20000.0, ".oga": 20000.0, ".mp3": 24000.0,
}
# A file the client cannot see counts as a song of this length.
_UNSEEN_FILE_SECONDS = 240.0

Record = Dict[str, Any]


def _estimated_work_seconds(path: str) -> float:
    try:
        size = os.path.getsize(path)
    except OSError:
        return _UNSEEN_FILE_SECONDS / ANALYSIS_SPEED
    rate = _BYTES_PER_SECOND.get(os.path.splitext(path)[1].lower(), 176400.0)
    return size / rate / ANALYSIS_SPEED


def _batches(paths: Sequence[str], batch_seconds: float, workers: int) -> List[List[int]]:
    """Indices of @paths in consecutive batches of about @batch_seconds of
    work, and at least two batches per worker when there are enough files,
    so no core waits while another works through a long batch."""
    if not paths:
        return []
    most_per_batch = max(1, math.ceil(len(paths) / (2 * max(1, workers))))
    batches: List[List[int]] = [[]]
    work = 0.0
    for index, path in enumerate(paths):
        if batches[-1] and (work >= batch_seconds or len(batches[-1]) >= most_per_batch):
            batches.append([])
            work = 0.0
        batches[-1].append(index)
        work += _estimated_work_seconds(path)
    return batches


def _error_record(path: str, message: str, options: Dict[str, Any]) -> Record:
    """The analyser's JSON object for a file that failed."""
    engine, beat_list = options["engine"], options["beat_list"]
    return {
        "file": os.fsencode(path).decode("utf-8", "replace"), "status": "error", "error": message, "warnings": [], "format": "",
        "duration_s": 0.0, "length_samples": 0, "sample_rate": 0, "channels": 0,
        "engine": engine, "engine_version": engine_version(), "tempo_bpm": 0, "tempo_text": "0.0 BPM",
        "tempo_straight_bpm": 0, "initial_tempo_bpm": 0, "time_signature_index": 0,
        "time_signature": None, "first_downbeat": 0, "beat_list": beat_list, "mark_count": 0,
        "marks": [], "beat_count": 0, "beats": [],
        "cache": "not stored" if options["cache_dir"] else "off",
    }


def _analyze_batch(items: List[Tuple[int, str, str]], options: Dict[str, Any]) -> List[Tuple[int, str]]:
    """Runs on a worker: the analyser's JSON line of every file of one batch
    (index, absolute path, name as given). A file that fails gives its error
    line; the batch goes on."""
    lines = []
    for index, path, name in items:
        try:
            raw = _analyze_file_raw(path, options["engine"], options["beat_list"], options["min_bpm"],
                                    options["max_bpm"], options["cache_dir"], name)
            line = raw["json"]
        except Exception as error:  # noqa: BLE001 - one bad file must not stop the batch
            line = json.dumps(_error_record(name, f"{type(error).__name__}: {error}", options))
        lines.append((index, line))
    return lines


class _Output:
    """Where JSON lines go as they arrive: nothing, a file we open, or the caller's stream."""

    def __init__(self, output: Union[None, str, os.PathLike, IO[str]]) -> None:
        self._own = isinstance(output, (str, os.PathLike))
        self._stream: Optional[IO[str]] = open(output, "w", encoding="utf-8") if self._own else output

    def write(self, line: str) -> None:
        if self._stream is not None:
            self._stream.write(line + "\n")
            self._stream.flush()

    def close(self) -> None:
        if self._own and self._stream is not None:
            self._stream.close()


def _worker_count(client: Any) -> int:
    try:
        return max(1, sum(client.nthreads().values()))
    except Exception:  # noqa: BLE001 - a client that cannot say yet still gets batches
        return 1


def analyze_files(paths: Iterable[Union[str, os.PathLike]], *, client: Any = None, engine: str = "v3",
                  beat_list: str = "tracked", min_bpm: Optional[float] = None, max_bpm: Optional[float] = None,
                  cache_dir: Optional[Union[str, os.PathLike]] = None,
                  output: Union[None, str, os.PathLike, IO[str]] = None, batch_seconds: float = BATCH_SECONDS,
                  on_result: Optional[Callable[[int, Record], None]] = None) -> List[Record]:
    """Analyses many files on a Dask cluster and returns their results in input order.

    ``client``: a ``dask.distributed.Client``; None starts a local cluster with
    one single-threaded worker process per core for this call.
    ``engine``, ``beat_list``, ``min_bpm``, ``max_bpm``: as ``ryvbeat.analyze_file``.
    ``cache_dir``: the analyser's first-pass cache folder (``ryvbeat analyze
    --cache``); on storage every worker sees, a file any of them analysed
    before is not decoded again.
    ``output``: a path or a text stream; each result is written to it as one
    JSON line (the analyser's ``--format jsonl``) as soon as it arrives, so
    the order of lines is the order of completion.
    ``batch_seconds``: the work per task, estimated from file sizes.
    ``on_result(index, record)``: called in this process for every result as it arrives.

    Each result is the analyser's JSON object for the file. A file that fails
    (unreadable, unsupported, an engine error) gives a record with "status"
    "error" and the sentence in "error"; the batch goes on. When a worker dies,
    Dask runs its batch again elsewhere; the files of a batch that keeps
    losing its workers are run again alone, and a file that still kills its
    worker is reported as failed.
    """
    from dask.distributed import Client, LocalCluster

    path_list = [os.fspath(p) for p in paths]
    engine = _check_name("engine", engine, engines())
    beat_list = _check_name("beat list", beat_list, beat_lists())
    _tempo_range(min_bpm, max_bpm)  # checked here once, not as an error line per file
    options = {"engine": engine, "beat_list": beat_list, "min_bpm": min_bpm, "max_bpm": max_bpm,
               "cache_dir": os.path.abspath(os.fspath(cache_dir)) if cache_dir is not None else None}
    if cache_dir is not None:
        os.makedirs(options["cache_dir"], exist_ok=True)
    sink = _Output(output)
    try:
        if client is not None:
            return _run(client, path_list, options, batch_seconds, sink, on_result)
        with LocalCluster(n_workers=os.cpu_count() or 1, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=":0") as cluster, Client(cluster) as own_client:
            return _run(own_client, path_list, options, batch_seconds, sink, on_result)
    finally:
        sink.close()


def _run(client: Any, path_list: List[str], options: Dict[str, Any], batch_seconds: float, sink: _Output,
         on_result: Optional[Callable[[int, Record], None]]) -> List[Record]:
    """Submits the batches and takes each as it completes. Dask gives up on a
    task (KilledWorker) after it was on several workers that died, but it
    blames every task such a worker held: the files of those tasks are run
    again at the end, one at a time, so a death then is that file's own."""
    from dask.distributed import as_completed
    from distributed.scheduler import KilledWorker

    results: List[Optional[Record]] = [None] * len(path_list)

    def submit(indices: List[int]) -> Any:
        # Workers may run in other folders: they open absolute paths, and report the names as given.
        items = [(i, os.path.abspath(path_list[i]), path_list[i]) for i in indices]
        return client.submit(_analyze_batch, items, options, pure=False)

    def failed(indices: List[int], why: str) -> List[Tuple[int, str]]:
        return [(i, json.dumps(_error_record(path_list[i], why, options))) for i in indices]

    def take(lines: List[Tuple[int, str]]) -> None:
        for index, line in lines:
            record = json.loads(line)
            results[index] = record
            sink.write(line)
            if on_result is not None:
                on_result(index, record)

    def outcome(future: Any, indices: List[int]) -> Optional[List[Tuple[int, str]]]:
        """The batch's lines; None when it was lost with its workers."""
        try:
            return future.result()
        except KilledWorker:
            return None
        except Exception as error:  # noqa: BLE001 - e.g. a worker without this package
            return failed(indices, f"{type(error).__name__}: {error}")

    batches = {submit(b): b for b in _batches(path_list, batch_seconds, _worker_count(client))}
    suspects: List[int] = []
    for future in as_completed(list(batches)):
        lines = outcome(future, batches[future])
        if lines is None:
            suspects.extend(batches[future])
        else:
            take(lines)
    for index in sorted(suspects):
        lines = outcome(submit([index]), [index])
        take(lines if lines is not None else failed([index], "The worker analysing this file died repeatedly."))
    return [r for r in results if r is not None]

