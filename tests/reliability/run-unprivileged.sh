#!/usr/bin/env bash
# Runs a test program as the unprivileged user "nobody": the cases about file permissions cannot
# fail for root, so a root run of the suite repeats them this way.
#   run-unprivileged.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when not root, without setpriv, or when nobody cannot reach the program.
set -u
prog="$1"
shift
[ "$(id -u)" -eq 0 ] || exit 77
command -v setpriv >/dev/null || exit 77
uid=$(id -u nobody 2>/dev/null) || exit 77
gid=$(id -g nobody)
as_nobody=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
"${as_nobody[@]}" test -x "$prog" || { echo "nobody cannot run $prog; skipped" >&2; exit 77; }

# A home of its own: JUCE puts its temporary files under it.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown "$uid:$gid" "$home"
cd "$home"
"${as_nobody[@]}" env HOME="$home" TMPDIR="$home" "$prog" "$@"
