#!/usr/bin/env bash
# Re-blesses the golden results of the engines (tests/ryvBEAT/ryvBEAT/golden/): builds
# ryvBEATGoldenWriter, lets it rewrite every file from the engines as they are now, and shows the
# diff against the committed files for review. Commit the files together with the change that
# moved them, and say in the commit message which results moved and why.
#   scripts/bless-golden.sh [SONG ...]     (default: every golden song)
# Environment: BUILD_DIR (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/ccache-env.sh
. scripts/build-helpers.sh

build=${BUILD_DIR:-build}
golden=tests/ryvBEAT/ryvBEAT/golden
[ -f "$build/CMakeCache.txt" ] || ryv_configure "$build"
cmake --build "$build" -j2 --target ryvBEATGoldenWriter
writer=$(find "$build" -type f -name ryvBEATGoldenWriter -perm -u+x | head -n 1)
[ -n "$writer" ] || { echo "bless-golden: ryvBEATGoldenWriter not found in $build" >&2; exit 1; }

"$writer" "$golden" "$@" >/dev/null
git add -N "$golden"
if git diff --quiet -- "$golden"; then
  echo "bless-golden: no golden result changed" >&2
else
  git --no-pager diff --stat -- "$golden"
  git --no-pager diff -U1 -- "$golden"
fi
