#!/bin/sh
# Runs a test program as the unprivileged user nobody (setpriv), on the
# display the caller set up: the sheet a user who is no local
# administrator sees. Needs root to switch; 77 (skipped) without it.
# Usage: as_plain_user.sh PROGRAM [ARGUMENTS...]
set -eu
[ "$(id -u)" = 0 ] || { echo 'switching to an unprivileged user needs root'; exit 77; }
command -v setpriv >/dev/null || { echo 'setpriv (util-linux) is missing'; exit 1; }
out=${LV_XVFB_OUT:-/tmp}/plain
mkdir -p "$out/runtime" "$out/root"
chown -R 65534:65534 "$out"
chmod 700 "$out/runtime"
export XDG_RUNTIME_DIR="$out/runtime" LV_XVFB_OUT="$out" LUMIVUE_ROOT="$out/root" HOME="$out" TMPDIR="$out"
exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
