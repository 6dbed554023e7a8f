#!/usr/bin/env bash
# Makes the seeds of fuzz_decode (fuzz/corpus/fuzz_decode): one short file per container and codec
# the FFmpeg reader takes, each a second or two of a click track, small enough for -max_len.
#   fuzz/decode/make-seeds.sh
set -euo pipefail
out="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/corpus/fuzz_decode"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
# Clicks every half second over a low tone: something for the engine to find.
ff -f lavfi -i "aevalsrc='0.6*exp(-200*mod(t,0.5))*sin(2*PI*900*t)+0.1*sin(2*PI*55*t)':s=22050:d=1.5" -ac 1 "$tmp/mono.wav"
ff -f lavfi -i "aevalsrc='0.6*exp(-200*mod(t,0.5))*sin(2*PI*900*t)|0.1*sin(2*PI*55*t)':s=44100:d=1" "$tmp/stereo.wav"
lame --quiet -b 32 "$tmp/mono.wav" "$out/lame-mpeg2-mono.mp3"
lame --quiet -b 64 --cbr -t "$tmp/stereo.wav" "$out/cbr-no-info-header.mp3"
ff -i "$tmp/stereo.wav" -c:a aac -b:a 48k "$out/aac-stereo.m4a"
ff -i "$tmp/mono.wav" -c:a aac -b:a 32k -f adts "$out/aac-mono.aac"
ff -i "$tmp/stereo.wav" -c:a libopus -b:a 32k "$out/opus-stereo.opus"
ff -i "$tmp/mono.wav" -c:a libopus -b:a 24k -f webm "$out/opus-mono.webm"
ff -i "$tmp/mono.wav" -c:a wmav2 -b:a 32k "$out/wma-mono.wma"
ff -i "$tmp/mono.wav" -c:a mp2 -b:a 64k "$out/mp2-mono.mp2"
ff -i "$tmp/mono.wav" -c:a ac3 -b:a 64k "$out/ac3-mono.ac3"
ff -f lavfi -i testsrc=size=32x24:rate=2 -i "$tmp/mono.wav" -shortest -c:v mpeg4 -c:a aac -b:a 24k "$out/video-with-audio.mp4"
ls -l "$out"
