#!/usr/bin/env bash
# The whole test suite, JUCE parts included, under AddressSanitizer + UndefinedBehaviorSanitizer
# (gcc, Debug), in its own build directory build-rely-asan.
#   scripts/sanitize-all.sh [ctest arguments...]   e.g. -L ControllableLib, -R Engine
# Leaks are reported; JUCE's own singletons that live until exit are not ours and are suppressed
# by scripts/sanitize-lsan.supp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RYV_SANITIZE_BUILD_DIR:-$root/build-rely-asan}"
jobs="${RYV_JOBS:-2}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRYV_WITH_JUCE=ON -DRYV_SANITIZE=ON -DRYV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-lsan.supp"
run=(ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE stress "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  "${run[@]}"
fi
