#!/usr/bin/env bash
# Installs the package from the checkout with pip, as the README says, into a
# throw-away virtual environment that sees Debian's packages, then analyses a
# generated signal with it from outside the checkout.
#   install_check.sh ROOT BUILD_DIR
set -euo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
RYVBEAT_BUILD_DIR="$build" "$work/venv/bin/python" -m pip install --no-build-isolation --no-index -q "$root/python"
cd "$work"
"$work/venv/bin/python" - "$work/venv" "$root/tests/python" <<'PY'
import sys

venv, fixtures = sys.argv[1:3]
sys.path.append(fixtures)
import audio_fixtures as af  # noqa: E402
import ryvbeat  # noqa: E402

assert ryvbeat.__file__.startswith(venv), ryvbeat.__file__
pattern = af.Pattern(bpm=120.0, beats_per_bar=4)
analysis = ryvbeat.analyze(af.render(pattern), pattern.sample_rate)
assert abs(analysis.tempo - 120.0) < 2.0, analysis
print("installed:", ryvbeat.__file__, analysis)
PY
