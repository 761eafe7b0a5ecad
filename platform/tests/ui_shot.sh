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

. "$(dirname "$0")/xvfb_grab.sh"

if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
  cp "$out/shot.png" "$reference"
  echo "reference updated: $reference"
  exit 0
fi
within "$out/shot.png" "$reference" 10% 300 "$out/diff.png"
