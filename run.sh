#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
#   ./run.sh               analyse the example song that ships with the project
#   ./run.sh FILE... [OPT] analyse the given files (any `ryvbeat analyze` option may follow)
#   ./run.sh --app         open the demonstration application
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build >/dev/null

if [ "${1:-}" = "--app" ]; then
  shift
  cmake --build build -j"$(nproc)" --target ryvBEATDemo
  exec ./build/ryvBEATDemo/ryvBEATDemo "$@"
fi

cmake --build build -j"$(nproc)" --target ryvbeat
if [ $# -eq 0 ]; then
  set -- examples/example-song.flac
fi
exec ./build/tools/ryvbeat/ryvbeat analyze "$@"
