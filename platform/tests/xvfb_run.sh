#!/bin/sh
# Runs a command on a fresh Xvfb display and stops the server afterwards.
# The server picks a free display number itself (-displayfd): xvfb-run -a
# looks for a free number before starting its server, so two tests starting
# at once could both take the same one and one of them failed to start.
# Usage: xvfb_run.sh "SERVER-ARGUMENTS" COMMAND [ARGUMENTS...]
set -eu
server_args=$1
shift
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/deps.sh installs it)"; exit 1; }

number_file=$(mktemp)
# shellcheck disable=SC2086 # the server arguments are words by design
Xvfb -displayfd 3 $server_args 3>"$number_file" 2>"$number_file.log" &
server=$!
stop() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$number_file" "$number_file.log"
}
trap 'stop; exit 143' TERM INT HUP

# The number arrives once the server accepts clients; a loaded machine may
# take a while, a dead server never sends it.
tries=0
while ! grep -q '^[0-9][0-9]*$' "$number_file"; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb failed to start:"
    tail -n 5 "$number_file.log"
    stop
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ]; then
    echo "Xvfb sent no display number within 120 s"
    stop
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(cat "$number_file")"
export DISPLAY
unset XAUTHORITY

rc=0
"$@" || rc=$?
stop
exit "$rc"
