#!/bin/sh
# Runs a command as a user who is neither root nor an administrator but a
# member of LV_USER, the group the full configuration asks of such a user:
# the user nobody (viewing/tests/as_plain_user.sh), listed in LV_USER in a
# copy of /etc/group that a mount namespace of its own shows in place of
# the machine's, which stays as it is. Needs root to switch; without it the
# command runs as the caller.
# Usage: as_lv_user.sh COMMAND [ARGUMENTS...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
plain="$here/../../viewing/tests/as_plain_user.sh"
[ "$(id -u)" = 0 ] || exec "$@"
if [ "${LV_USER_GROUP:-}" != 1 ]; then
  groups=$(mktemp)
  trap 'rm -f "$groups"' EXIT
  { grep -v '^LV_USER:' /etc/group; echo "LV_USER:x:$(awk -F: 'BEGIN { g = 60000 } $3 >= g { g = $3 + 1 } END { print g }' /etc/group):nobody"; } >"$groups"
  chmod 644 "$groups"
  LV_USER_GROUP=1 unshare --mount --propagation private sh -c 'mount --bind "$1" /etc/group && shift && exec sh "$0" "$@"' \
    "$0" "$groups" "$@"
  exit
fi
exec sh "$plain" "$@"
