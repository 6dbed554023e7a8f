#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, one after the other.
#   ./fuzz.sh [SECONDS]   run every target SECONDS seconds (default 300)
#   ./fuzz.sh --smoke     a short run of each target, for CI
# Options: --only NAME (one target), --no-juce (engine targets only).
# Corpora grow in build-rely-fuzz/corpus/<target>, seeded from fuzz/corpus/<target>; crashing
# inputs land in build-rely-fuzz/artifacts/<target>/ and make the script fail.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$root/scripts/ccache-env.sh"
. "$root/scripts/build-helpers.sh"
build="${RYV_FUZZ_BUILD_DIR:-$root/build-rely-fuzz}"
seconds=300
only=""
# A fixed seed makes the smoke run repeatable: CI sees the inputs a developer saw.
seed=""
juce=ON
while [[ $# -gt 0 ]]; do
  case "$1" in
    --smoke) seconds=20; seed=1 ;;
    --only) only="$2"; shift ;;
    --no-juce) juce=OFF ;;
    [0-9]*) seconds="$1" ;;
    *) echo "usage: $0 [SECONDS|--smoke] [--only NAME] [--no-juce]" >&2; exit 2 ;;
  esac
  shift
done

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2; exit 1; }

CC=clang CXX=clang++ ryv_configure_source "$root/fuzz" "$build" -DRYV_FUZZ_WITH_JUCE="$juce"
targets=(fuzz_engine)
if [[ "$juce" == ON ]]; then
  while read -r t; do [[ -n "$t" ]] && targets+=("$t"); done < <(cat "$build/juce_fuzzers.txt" 2>/dev/null || true)
fi
[[ -n "$only" ]] && targets=("$only")
cmake --build "$build" -j2 --target "${targets[@]}"

status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [[ -d "$root/fuzz/corpus/$t" ]] && seeds+=("$root/fuzz/corpus/$t")
  # Longest input per target: the engine target turns a few hundred bytes into minutes of audio.
  case "$t" in
    fuzz_engine) max_len=1024 ;;
    fuzz_cache) max_len=8192 ;;
    *) max_len=65536 ;;
  esac
  # JUCE keeps process-wide singletons alive until exit, which the leak check would report.
  leaks=1
  [[ "$t" != fuzz_engine ]] && leaks=0
  echo "== $t: ${seconds} s"
  # -timeout: one input taking longer than this counts as a hang.
  seed_arg=()
  [[ -n "$seed" ]] && seed_arg=(-seed="$seed")
  if ! "$build/$t" "${seed_arg[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$max_len" -len_control=0 \
      -detect_leaks="$leaks" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" \
      >"$build/$t.log" 2>&1; then
    echo "!! $t found a failure; see $build/$t.log and $artifacts" >&2
    grep -E "ERROR|runtime error|contract violated|Assertion" "$build/$t.log" | head -5 >&2 || true
    status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$build/$t.log" | tail -2
done
exit $status
