#!/usr/bin/env bash
# Accuracy and speed evaluation, end to end:
#   1. installs what is missing (the project's packages plus the evaluation's own),
#   2. builds the command-line analyser `ryvbeat` and every Google Benchmark executable,
#   3. generates the corpora (MIDI from mma, audio from fluidsynth, ground truth from the MIDI; every
#      random choice seeded) and checks every render against the checksums stored with the corpus:
#      gm-grooves and gm-drift (the corpora engines are tuned on) and groove-lab (kept apart, for
#      reporting only),
#   4. runs our engine (every version the analyser offers: 4 where built in, 3 and 0) and the peers
#      (aubio, the QM bar-and-beat tracker, Essentia's RhythmExtractor2013 and music-tempo) over
#      them, interleaved and timed, plus silence and noise,
#   5. scores everything with mir_eval and writes a markdown report with plots,
#   6. runs the Google Benchmark suites.
#
#   ./bench.sh                  everything
#   ./bench.sh --accuracy       steps 1-5 only
#   ./bench.sh --benchmarks     steps 1, 2 and 6 only (extra arguments go to every benchmark,
#                               for example --benchmark_filter=Fft)
#   ./bench.sh --checks         the development check renders instead (CHECKS in
#                               bench/eval/corpora: gm-csound, gm-jitter, gm-tempi, gm-harmony,
#                               gm-nodrums, gm-library, gm-arranger): rendered and checked as in step 3, then
#                               versions 4 and 3 of our engine scored on each (bench/eval/quick_eval.py)
#
# Environment: BENCH_BUILD_DIR (default: build), BENCH_JOBS (default: nproc).
# Results: $BENCH_BUILD_DIR/eval/report.md, fmeasure-*.png, tempo-*.png, results-*.json, corpora/;
#          $BENCH_BUILD_DIR/eval/benchmarks/<name>.json and benchmarks.txt;
#          with --checks $BENCH_BUILD_DIR/eval/checks/<corpus>.txt and checks.txt (the summaries).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
. scripts/ccache-env.sh
. scripts/build-helpers.sh
started=$(date +%s)

mode=all
case "${1:-}" in
  --accuracy) mode=accuracy; shift ;;
  --benchmarks) mode=benchmarks; shift ;;
  --checks) mode=checks; shift ;;
esac

build=${BENCH_BUILD_DIR:-build}
jobs=${BENCH_JOBS:-$(nproc)}
out="$build/eval"
# The Debian interpreter: mir_eval, numpy, matplotlib and mido come as Debian packages.
py=/usr/bin/python3

# The project's packages plus the peers: aubio, the QM bar-and-beat tracker (libqm-dsp, through our
# host, which reads audio with libsndfile), and Node for the npm peers.
eval_packages=(mma fluidsynth fluid-soundfont-gm timgm6mb-soundfont csound-soundfont python3-mir-eval python3-mido aubio-tools
               musescore-general-soundfont-small
               python3-aubio python3-matplotlib python3-numpy libqm-dsp-dev libsndfile1-dev)
command -v node >/dev/null || eval_packages+=(nodejs)
command -v npm >/dev/null || eval_packages+=(npm)
./scripts/install-deps.sh "${eval_packages[@]}"

# Ask CMake's file API for the target list, so the benchmarks can be found.
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
ryv_configure "$build"
mkdir -p "$out"

# The names in a list of bench/eval/corpora (MUSICAL, CHECKS).
corpus_names() {
  "$py" -c "import sys; sys.path.insert(0, 'bench/eval'); import corpora; print(*corpora.$1)"
}

if [ "$mode" = checks ]; then
  cmake --build "$build" -j"$jobs" --target ryvbeat
  checks_started=$(date +%s)
  mkdir -p "$out/checks"
  : > "$out/checks.txt"
  for corpus in $(corpus_names CHECKS); do
    "$py" bench/eval/make_corpus.py "$corpus" "$out/corpora/$corpus" --jobs "$jobs"
    "$py" bench/eval/quick_eval.py "$out/corpora/$corpus" --ryvbeat "$build/tools/ryvbeat/ryvbeat" \
      --engines v4,v3 --pieces --jobs "$jobs" > "$out/checks/$corpus.txt"
    # The per-piece lines are for reading failures; the summary holds each engine's headline row.
    { echo "== $corpus"; grep -A1 '^v[0-9]:' "$out/checks/$corpus.txt" | grep -v '^--'; } | tee -a "$out/checks.txt"
  done
  echo "bench: check renders scored in $out/checks.txt and $out/checks/ in $(( $(date +%s) - checks_started )) s" >&2
  exit 0
fi

# The QM tracker's host: a plain compiler line, kept out of the CMake project so CI needs no qm-dsp.
bench/peers/qm-host/build.sh "$build/peers/qm-host"

if [ "$mode" != benchmarks ]; then
  cmake --build "$build" -j"$jobs" --target ryvbeat
  # The npm peers, at the versions of the lock file, into the build tree.
  npm_dir="$build/peers/npm"
  mkdir -p "$npm_dir"
  if ! cmp -s bench/peers/js/package-lock.json "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules" ]; then
    cp bench/peers/js/package.json bench/peers/js/package-lock.json "$npm_dir/"
    (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  peers=(--ryvbeat "$build/tools/ryvbeat/ryvbeat" --qm-host "$build/peers/qm-host" --js-dir bench/peers/js
         --node-path "$npm_dir/node_modules")
  eval_started=$(date +%s)
  rm -f "$out"/results-*.json
  results=()
  for corpus in $(corpus_names MUSICAL); do
    "$py" bench/eval/make_corpus.py "$corpus" "$out/corpora/$corpus" --jobs "$jobs"
    "$py" bench/eval/evaluate.py "$out/corpora/$corpus" "$out/results-$corpus.json" "${peers[@]}"
    results+=("$out/results-$corpus.json")
  done
  "$py" bench/eval/make_corpus.py robustness "$out/corpora/robustness"
  "$py" bench/eval/evaluate.py "$out/corpora/robustness" "$out/robustness.json" "${peers[@]}"
  "$py" bench/eval/report.py "$out" "${results[@]}" --robustness "$out/robustness.json" \
    --elapsed-s $(( $(date +%s) - eval_started ))
  echo "bench: report in $out/report.md; corpora and evaluation took $(( $(date +%s) - eval_started )) s," \
       "bench.sh $(( $(date +%s) - started )) s so far" >&2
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
