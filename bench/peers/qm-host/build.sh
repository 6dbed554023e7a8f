#!/usr/bin/env bash
# Builds the QM bar-and-beat tracker host: build.sh OUTPUT
# Needs libqm-dsp-dev and libsndfile1-dev (bench.sh installs both).
set -euo pipefail
here=$(dirname "$0")
out=${1:?usage: build.sh OUTPUT}
mkdir -p "$(dirname "$out")"
c++ -O2 -std=c++17 -Wall -Wextra -isystem /usr/include/qm-dsp -o "$out" "$here/qm-host.cpp" -lqm-dsp -lsndfile
