#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
#   ./run.sh               analyse the example song that ships with the project
#   ./run.sh FILE... [OPT] analyse the given files (any `ryvbeat analyze` option may follow)
#   ./run.sh --app [FILE]  open the demonstration application (and analyse FILE)
# Build messages go to standard error, so standard output holds only the results.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"
root=$(pwd)
. scripts/ccache-env.sh
. scripts/build-helpers.sh
./scripts/install-deps.sh
ryv_configure build

if [ "${1:-}" = "--app" ]; then
  cmake --build build -j"$(nproc)" --target ryvBEATDemo >&2
  shift
  cd "$caller"
  exec "$root/build/ryvBEATDemo/ryvBEATDemo" "$@"
fi

cmake --build build -j"$(nproc)" --target ryvbeat >&2
if [ $# -eq 0 ]; then
  exec ./build/tools/ryvbeat/ryvbeat analyze examples/example-song.flac
fi
cd "$caller"
exec "$root/build/tools/ryvbeat/ryvbeat" analyze "$@"
