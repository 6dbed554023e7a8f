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
"$work/venv/bin/python" - "$work/venv" <<'PY'
import sys

import numpy as np

import ryvbeat

assert ryvbeat.__file__.startswith(sys.argv[1]), ryvbeat.__file__
rate = 22050
clicks = np.zeros(25 * rate, np.float32)
clicks[:: rate // 2] = 1.0  # 120 BPM
analysis = ryvbeat.analyze(clicks, rate)
assert len(analysis) > 0, analysis
print("installed:", ryvbeat.__file__, analysis)
PY
