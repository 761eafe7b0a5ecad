#!/bin/sh
# Runs a test program as a user who is no local administrator, on the
# display the caller set up: the sheet such a user sees. Root switches to
# the unprivileged user nobody (setpriv, uid and gid 65534, no other
# groups); any other caller is a plain user already and runs the program
# as it is, unless it is in a group that makes it an administrator (sudo,
# wheel, admin), which only root could drop: that run is skipped (77, which
# the run's skip log lists).
# Usage: as_plain_user.sh PROGRAM [ARGUMENTS...]
set -eu
out=${LV_XVFB_OUT:-/tmp}/plain
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo 'setpriv (util-linux) is missing'; exit 1; }
  as_plain="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  for group in $(id -Gn); do
    case "$group" in
    sudo | wheel | admin)
      echo "the caller is an administrator (group $group) and only root can run a program as a plain user"
      exit 77
      ;;
    esac
  done
  as_plain=""
fi
mkdir -p "$out/runtime" "$out/root"
[ -z "$as_plain" ] || chown -R 65534:65534 "$out"
chmod 700 "$out/runtime"
export XDG_RUNTIME_DIR="$out/runtime" LV_XVFB_OUT="$out" LUMIVUE_ROOT="$out/root" HOME="$out" TMPDIR="$out"
# shellcheck disable=SC2086 # the command and its options, split on purpose
exec $as_plain "$@"
