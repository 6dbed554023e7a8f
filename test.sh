#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   ./test.sh             the whole product (GUI tests under xvfb-run when there is no display)
#   ./test.sh --sanitize  the JUCE-free engine libraries and their tests under ASan + UBSan
#                         (scripts/sanitize.sh --engine; --all there takes in the JUCE parts too)
# Any further arguments are passed to ctest (for example: -L kxoVecLib, -R Fft).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
. scripts/ccache-env.sh
. scripts/build-helpers.sh

./scripts/install-deps.sh

if [ "${1:-}" = "--sanitize" ]; then
  shift
  exec scripts/sanitize.sh --engine "$@"
fi

jobs=$(nproc)
werror=OFF
[ -n "${CI:-}" ] && werror=ON

ryv_configure build -DRYV_WERROR="$werror"
cmake --build build -j"$jobs"
ryv_with_display ctest --test-dir build --output-on-failure -j"$jobs" "$@"
