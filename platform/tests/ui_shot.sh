#!/bin/sh
# Shows the screenshot program's dialog on a fresh Xvfb display, grabs it
# with ImageMagick's import once its painting has settled, closes it with
# the Escape key and compares the grab with the reference picture:
# fewer than 300 pixels may differ by more than 10%.
# Usage: ui_shot.sh PROGRAM REFERENCE.png OUTPUT-FOLDER [WINDOW-TITLE [PROGRAM-ARGUMENT]]
# (the title defaults to "Study transfer").
# With LV_UPDATE_REFERENCE=1 the grab replaces the reference.
set -eu
program=$1
reference=$2
out=$3
title=${4:-Study transfer}
argument=${5:-}

. "$(dirname "$0")/xvfb_session.sh"

if [ -n "$argument" ]; then "$program" "$argument" >"$out/program.txt" 2>&1 & else "$program" >"$out/program.txt" 2>&1 & fi
pid=$!
id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
if [ -z "$id" ]; then
  echo "the dialog did not appear"; cat "$out/program.txt"; kill "$pid" 2>/dev/null; exit 1
fi
# Painting goes on after the window maps: wait until two grabs agree.
import -window "$id" "$out/previous.png"
tries=0
while :; do
  sleep 0.2
  import -window "$id" "$out/shot.png"
  if compare -metric AE "$out/shot.png" "$out/previous.png" /dev/null 2>/dev/null; then break; fi
  tries=$((tries + 1))
  if [ "$tries" -ge 50 ]; then echo "the dialog's picture never settled"; break; fi
  cp "$out/shot.png" "$out/previous.png"
done

# Real input: Escape cancels the dialog, and the program exits with 0.
xdotool windowfocus --sync "$id"
xdotool key Escape
status=0
wait "$pid" || status=$?
cat "$out/program.txt"
if [ "$status" -ne 0 ]; then echo "the program ended with $status, not by the dialog's Cancel"; exit 1; fi

if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
  cp "$out/shot.png" "$reference"
  echo "reference updated: $reference"
  exit 0
fi
ae=$(compare -metric AE -fuzz 10% "$out/shot.png" "$reference" "$out/diff.png" 2>&1 >/dev/null || true)
echo "pixels differing by more than 10%: $ae"
case "$ae" in
  '' | *[!0-9]*) echo "compare failed: $ae"; exit 1 ;;
esac
[ "$ae" -lt 300 ]
