#!/usr/bin/env bash
# Renders vamp/sonic-visualiser-beats.png: Sonic Visualiser (Debian
# `sonic-visualiser`, with `xvfb`, `imagemagick`) opens the example song with a
# session that adds the plug-in's Beats and Bars layers, under a virtual X
# server, with settings of its own (no welcome dialog, no audio, no network).
# Run after building ryvbeat-vamp.so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config/sonic-visualiser"
cat > "$work/home/.config/sonic-visualiser/Sonic Visualiser.conf" <<'CONF'
[General]
network-permission-4.5.1=false

[Preferences]
run-vamp-plugins-in-process=true
view-font-size=10
network-permission-4.5.1=false
CONF
# Sonic Visualiser reads its sessions bzip2-compressed.
sed "s#@SONG@#$root/examples/example-song.flac#" "$root/vamp/sonic-visualiser-session.xml" | bzip2 -c > "$work/beats.sv"
export VAMP_PATH="$root/build/vamp" HOME="$work/home"
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  sonic-visualiser --no-audio --no-osc "$1/beats.sv" >"$1/sv.log" 2>&1 & pid=$!
  sleep 20
  import -window root "$1/screen.png"
  kill $pid' sh "$work"
convert "$work/screen.png" -crop 853x533+0+0 +repage "$root/vamp/sonic-visualiser-beats.png"
echo "wrote vamp/sonic-visualiser-beats.png"
