#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   ./test.sh             the whole product (GUI tests under xvfb-run when there is no display)
#   ./test.sh --sanitize  the JUCE-free engine libraries and their tests under ASan + UBSan
# Any further arguments are passed to ctest (for example: -L kxoVecLib, -R Fft).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
. scripts/ccache-env.sh

./scripts/install-deps.sh

mode=normal
if [ "${1:-}" = "--sanitize" ]; then
  mode=sanitize
  shift
fi

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

if [ "$mode" = sanitize ]; then
  build=build-asan
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRYV_WITH_JUCE=OFF -DRYV_SANITIZE=ON \
        -DRYV_BUILD_BENCH=OFF -DRYV_WERROR="$werror" >/dev/null
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=build
  cmake -S . -B "$build" -DRYV_WERROR="$werror" >/dev/null
fi

cmake --build "$build" -j"$jobs"

run_ctest=(ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run_ctest[@]}"
else
  "${run_ctest[@]}"
fi
