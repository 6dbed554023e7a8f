#!/usr/bin/env bash
# The tests under AddressSanitizer + UndefinedBehaviorSanitizer (gcc, Debug).
#   scripts/sanitize.sh --engine [ctest arguments...]   the JUCE-free libraries and their tests
#                                                       (build-asan; what CI runs)
#   scripts/sanitize.sh --all [ctest arguments...]      the whole suite, JUCE parts included
#                                                       (build-rely-asan)
# Leaks are reported; JUCE's own singletons that live until exit are not ours and are suppressed
# by scripts/sanitize-lsan.supp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/ccache-env.sh"
. "$root/scripts/build-helpers.sh"

scope=${1:-}
asan_strict=":strict_string_checks=1:detect_stack_use_after_return=1"
case "$scope" in
  --engine) build="$root/build-asan"; juce=OFF; asan_strict="" ;;
  --all) build="${RYV_SANITIZE_BUILD_DIR:-$root/build-rely-asan}"; juce=ON ;;
  *) echo "usage: scripts/sanitize.sh --engine|--all [ctest arguments...]" >&2; exit 2 ;;
esac
shift
jobs="${RYV_JOBS:-$(nproc)}"
werror=OFF
[ -n "${CI:-}" ] && werror=ON

ryv_configure "$build" -DCMAKE_BUILD_TYPE=Debug -DRYV_WITH_JUCE="$juce" -DRYV_SANITIZE=ON \
  -DRYV_BUILD_BENCH=OFF -DRYV_WERROR="$werror"
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1$asan_strict"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-lsan.supp"
ryv_with_display ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE stress "$@"
