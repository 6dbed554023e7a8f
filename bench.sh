#!/usr/bin/env bash
# Accuracy and speed evaluation, end to end:
#   1. installs what is missing (the project's packages plus the evaluation's own),
#   2. builds the command-line analyser `ryvbeat` and every Google Benchmark executable,
#   3. generates the corpus (MIDI from mma, audio from fluidsynth, ground truth from the MIDI),
#   4. runs our engine (versions 3 and 0) and the peer aubio over it, interleaved and timed,
#   5. scores everything with mir_eval and writes a markdown report with plots,
#   6. runs the Google Benchmark suites.
#
#   ./bench.sh                  everything
#   ./bench.sh --accuracy       steps 1-5 only
#   ./bench.sh --benchmarks     steps 1, 2 and 6 only (extra arguments go to every benchmark,
#                               for example --benchmark_filter=Fft)
#
# Environment: BENCH_BUILD_DIR (default: build), BENCH_JOBS (default: nproc).
# Results: $BENCH_BUILD_DIR/eval/report.md, fmeasure.png, tempo.png, results.json;
#          $BENCH_BUILD_DIR/eval/benchmarks/<name>.json and benchmarks.txt.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

mode=all
case "${1:-}" in
  --accuracy) mode=accuracy; shift ;;
  --benchmarks) mode=benchmarks; shift ;;
esac

build=${BENCH_BUILD_DIR:-build}
jobs=${BENCH_JOBS:-$(nproc)}
out="$build/eval"
# The Debian interpreter: mir_eval, numpy, matplotlib and mido come as Debian packages.
py=/usr/bin/python3

./scripts/install-deps.sh
# The peers: aubio, the QM bar-and-beat tracker (libqm-dsp, through our host, which reads audio
# with libsndfile), and Node for the npm peers.
eval_packages=(mma fluidsynth fluid-soundfont-gm python3-mir-eval python3-mido aubio-tools python3-aubio
               python3-matplotlib python3-numpy libqm-dsp-dev libsndfile1-dev)
missing=()
for p in "${eval_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "bench: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Ask CMake's file API for the target list, so the benchmarks can be found.
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
cmake -S . -B "$build" >/dev/null
mkdir -p "$out"

# The QM tracker's host: a plain compiler line, kept out of the CMake project so CI needs no qm-dsp.
bench/peers/qm-host/build.sh "$build/peers/qm-host"

if [ "$mode" != benchmarks ]; then
  cmake --build "$build" -j"$jobs" --target ryvbeat
  "$py" bench/eval/make_corpus.py "$out/corpus" --jobs "$jobs"
  "$py" bench/eval/evaluate.py "$out/corpus" "$build/tools/ryvbeat/ryvbeat" "$out/results.json"
  "$py" bench/eval/report.py "$out/results.json" "$out"
  echo "bench: report in $out/report.md" >&2
fi

if [ "$mode" != accuracy ]; then
  mapfile -t benches < <("$py" bench/eval/list_benchmarks.py "$build" names)
  cmake --build "$build" -j"$jobs" --target "${benches[@]}"
  mkdir -p "$out/benchmarks"
  : > "$out/benchmarks.txt"
  while read -r exe; do
    name=$(basename "$exe")
    echo "bench: $name" >&2
    "$exe" --benchmark_color=false --benchmark_out="$out/benchmarks/$name.json" --benchmark_out_format=json "$@" \
      | tee -a "$out/benchmarks.txt"
  done < <("$py" bench/eval/list_benchmarks.py "$build" paths)
  echo "bench: benchmark results in $out/benchmarks.txt and $out/benchmarks/" >&2
fi
