#!/usr/bin/env bash
# Installs (apt) everything the build, tests, benchmarks and tools need, plus any
# packages named as arguments (bench.sh names the evaluation's own this way).
#   scripts/install-deps.sh [PACKAGE...]
# Idempotent and quick when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache git
  juce-modules-source
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libgl-dev
  libfftw3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  desktop-file-utils
  python3
  flac lame python3-mido
  libavformat-dev libavcodec-dev libavutil-dev ffmpeg
  vamp-plugin-sdk vamp-examples
  pybind11-dev python3-dev python3-numpy python3-pytest python3-distributed python3-dask
  python3-venv python3-pip python3-setuptools vorbis-tools
)

PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
