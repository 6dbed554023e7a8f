#!/usr/bin/env bash
# Regenerates examples/example-song.flac: synthesised by make-example-song.py,
# compressed losslessly with flac (from scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 scripts/make-example-song.py "$tmp/example-song.wav"
flac --silent --best --force --no-padding -o examples/example-song.flac "$tmp/example-song.wav"
ls -l examples/example-song.flac
