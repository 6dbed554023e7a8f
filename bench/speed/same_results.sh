#!/usr/bin/env bash
# Shows that a change kept every result: runs two builds of the analyser on every WAV file of the
# given folders (recursively) and compares their JSON byte for byte.
#   bench/speed/same_results.sh OLD_RYVBEAT NEW_RYVBEAT FOLDER... [-- ANALYZE_OPTIONS...]
# Example (the engine's memory work was checked this way, with and without tempo ranges):
#   bench/speed/same_results.sh /tmp/ryvbeat-before build/tools/ryvbeat/ryvbeat \
#     /work/corpora/gm-grooves -- --engine v4 --min-bpm 100 --max-bpm 200
# Exit status 0 when every file gives the same JSON, 1 otherwise (the differing files are listed).
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
old=$1 new=$2
shift 2
folders=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  folders+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
options=("$@")

compared=0 differing=0
while IFS= read -r -d '' file; do
  compared=$((compared + 1))
  if ! cmp -s <("$old" analyze "$file" --format json -q "${options[@]}" 2>/dev/null) \
    <("$new" analyze "$file" --format json -q "${options[@]}" 2>/dev/null); then
    differing=$((differing + 1))
    echo "differs: $file"
  fi
done < <(find "${folders[@]}" -name '*.wav' -print0 | sort -z)
echo "$compared files compared, $differing differ"
[ "$differing" -eq 0 ] && [ "$compared" -gt 0 ]
