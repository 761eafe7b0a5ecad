#!/bin/sh
# Shows the miniature program's window on a fresh Xvfb display, grabs it
# with ImageMagick's import once its painting has settled, closes it with
# the Escape key and compares the grab with the reference pictures: the
# part without text (top, 180 rows) exactly, the part with text within
# 10% (fewer than 50 pixels apart).
# Usage: miniature_shot.sh PROGRAM REFERENCE-FOLDER OUTPUT-FOLDER
# With LV_UPDATE_REFERENCE=1 the grab's parts replace the references.
set -eu
program=$1
references=$2
out=$3
title="Layout miniatures"
argument=

. "$(dirname "$0")/../../platform/tests/xvfb_session.sh"

. "$(dirname "$0")/../../platform/tests/xvfb_grab.sh"

convert "$out/shot.png" -crop 520x180+0+0 +repage "$out/shapes.png"
convert "$out/shot.png" -crop 520x180+0+180 +repage "$out/texts.png"
if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
  cp "$out/shapes.png" "$references/miniature_shapes.png"
  cp "$out/texts.png" "$references/miniature_texts.png"
  echo "references updated in $references"
  exit 0
fi
status=0
within "$out/shapes.png" "$references/miniature_shapes.png" 0 1 "$out/shapes_diff.png" || status=1
within "$out/texts.png" "$references/miniature_texts.png" 10% 50 "$out/texts_diff.png" || status=1
exit $status
