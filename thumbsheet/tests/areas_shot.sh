#!/bin/sh
# Shows the thumbnail index's areas in the probe's window on a fresh Xvfb
# display, fed with pictures that DCMTK's dcm2pnm writes as BMP files from
# pydicom's samples (less their 14-byte file header; the 8-bit ones state
# their 256 colours in biClrUsed), and checks the window's grabs
# (ImageMagick's import and compare, platform/tests/xvfb_compare.sh):
# - the areas match their reference picture;
# - the Japanese header shows the same glyphs as its text drawn in Noto
#   Sans CJK JP, and with font merging off it does not;
# - a real left press on the series header sinks it (reference picture),
#   and its release restores the first picture exactly and sends the
#   header's command (100).
# Usage: areas_shot.sh PROGRAM TMX REFERENCE-FOLDER OUTPUT-FOLDER
# With LV_UPDATE_REFERENCE=1 the grabs replace the reference pictures.
set -eu
program=$1
tmx=$2
refs=$3
out=$4
samples=/usr/lib/python3/dist-packages/pydicom/data/test_files

for tool in Xvfb xdotool import compare convert dcm2pnm; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
[ -f "$samples/CT_small.dcm" ] || { echo "pydicom's sample files are missing (scripts/deps.sh installs python3-pydicom)"; exit 1; }
. "$(dirname "$0")/../../platform/tests/xvfb_session.sh"

. "$(dirname "$0")/dibs.sh"

# The window's fonts are the same whatever language the machine speaks.
LC_ALL=C.UTF-8 "$program" "$tmx" "$out" >"$out/program.txt" 2>&1 &
pid=$!
. "$(dirname "$0")/../../platform/tests/xvfb_compare.sh"
id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Thumbnail areas$' | head -n 1)
[ -n "$id" ] || fail "the window did not appear"

# ink NAME: the ink of the region the program printed under that name,
# cut to its bounds, in $out/NAME.png.
ink() {
  set -- "$1" $(sed -n "s/^$1 //p" "$out/program.txt")
  [ $# -eq 5 ] || fail "the program printed no region for $1"
  # Inside the header's 3-D frame.
  convert "$out/areas.png" -crop "$(($4 - $2 - 2))x$(($5 - $3 - 2))+$(($2 + 1))+$(($3 + 1))" +repage -trim +repage \
    "$out/$(echo "$1" | tr ' ' _).png"
}

grab areas
reference areas thumbsheet_areas.png 5% 20

ink "japanese merged"
ink "japanese unmerged"
ink "japanese noto"
differ "$out/japanese_merged.png" "$out/japanese_noto.png"
echo "pixels of the merged header apart from Noto Sans CJK JP's glyphs: $n"
[ "$n" -eq 0 ] || fail "the Japanese header does not show Noto Sans CJK JP's glyphs"
# Other glyphs leave ink of another size, or ink of the same size more than
# 100 pixels apart.
unmerged=$(identify -format %wx%h "$out/japanese_unmerged.png")
noto=$(identify -format %wx%h "$out/japanese_noto.png")
echo "ink of the unmerged header: $unmerged, of Noto Sans CJK JP's glyphs: $noto"
if [ "$unmerged" = "$noto" ]; then
  differ "$out/japanese_unmerged.png" "$out/japanese_noto.png"
  echo "pixels of the unmerged header apart from Noto Sans CJK JP's glyphs: $n"
  [ "$n" -gt 100 ] || fail "without font merging the Japanese header still shows the CJK glyphs"
fi

set -- $(sed -n 's/^series header //p' "$out/program.txt")
[ $# -eq 4 ] || fail "the program printed no series header"
xdotool mousemove --window "$id" $(($1 + 30)) $(($2 + 8)) mousedown 1
grab pressed
reference pressed thumbsheet_areas_pressed.png 5% 20
differ "$out/areas.png" "$out/pressed.png"
echo "pixels changed by the press: $n"
[ "$n" -gt 0 ] || fail "the press changed nothing"
xdotool mouseup 1
grab released
differ "$out/areas.png" "$out/released.png"
echo "pixels changed by the press and release: $n"
[ "$n" -eq 0 ] || fail "the released header is not as before ($n pixels differ)"
tries=0
until grep -q '^command 100$' "$out/program.txt"; do
  sleep 0.1
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || fail "the release sent no command 100"
done

xdotool windowfocus --sync "$id" key Escape
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
echo "areas shot passed"
