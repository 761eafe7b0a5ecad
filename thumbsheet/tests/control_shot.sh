#!/bin/sh
# The thumbnail index control in a container on a fresh Xvfb display, the
# container knowing it only by its ProgID (control_shot_main.cpp):
# - DllRegisterServer writes the class's keys into the registry store,
#   shown here by sqlite3 from the store's file;
# - the container creates the control, adds two studies of three series
#   and answers every RequestThumbnail with DCMTK's dcm2pnm BMP files of
#   pydicom's samples made into packed DIBs (8-bit grey with 256 colours
#   in biClrUsed, 24-bit colour), and a 100 x 50 picture; the window
#   matches its reference picture, and the 100 x 50 picture lies in its
#   64 x 64 box at (1, 17), 64 x 32 pixels (ImageMagick's trim);
# - a real click on the scroll bar's lower arrow scrolls the content by a
#   tenth of the window's height;
# - after DllUnregisterServer the class is unknown (REGDB_E_CLASSNOTREG).
# Usage: control_shot.sh PROGRAM MODULE TMX REFERENCE-FOLDER OUTPUT-FOLDER
# With LV_UPDATE_REFERENCE=1 the grab replaces the reference picture.
set -eu
program=$1
module=$2
tmx=$3
refs=$4
out=$5
samples=/usr/lib/python3/dist-packages/pydicom/data/test_files

for tool in Xvfb xdotool import compare convert dcm2pnm sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
[ -f "$samples/CT_small.dcm" ] || { echo "pydicom's sample files are missing (scripts/deps.sh installs python3-pydicom)"; exit 1; }
. "$(dirname "$0")/../../platform/tests/xvfb_session.sh"
export LUMIVUE_ROOT="$out/root"
mkdir -p "$LUMIVUE_ROOT"

. "$(dirname "$0")/dibs.sh"
# The 100 x 50 picture: one colour, so that its drawn bounds are plain.
convert -size 100x50 xc:'#E08020' -type TrueColor BMP3:"$out/wide.bmp"
tail -c +15 "$out/wide.bmp" >"$out/wide.dib"

. "$(dirname "$0")/../../platform/tests/xvfb_compare.sh"
pid=
"$program" register "$module" >"$out/program.txt" 2>&1 || fail "registering failed"
"$program" register "$module" >>"$out/program.txt" 2>&1 || fail "registering again failed"
store=$(find "$LUMIVUE_ROOT" -type f -name '*.db' | head -n 1)
[ -n "$store" ] || fail "no registry file under $LUMIVUE_ROOT"
sqlite3 "$store" "WITH RECURSIVE p(id, path) AS (
    SELECT id, name FROM keys WHERE name = 'HKEY_CLASSES_ROOT'
    UNION ALL SELECT k.id, p.path || '\\' || k.name FROM keys k JOIN p ON k.parent = p.id)
  SELECT p.path, coalesce(v.name, ''), coalesce(v.data, '') FROM p LEFT JOIN vals v ON v.key = p.id
  WHERE p.path LIKE '%THUMBSHEET%' OR p.path LIKE '%{0CB50FA9-0A74-4254-8D5B-776AB0C560C5}%'
  ORDER BY p.path, v.name;" >"$out/keys.txt"
cat "$out/keys.txt"
key='HKEY_CLASSES_ROOT\CLSID\{0CB50FA9-0A74-4254-8D5B-776AB0C560C5}'
for line in \
  'HKEY_CLASSES_ROOT\THUMBSHEET.ThumbSheetCtrl.2||Ostrel Pictorial Control 6.0' \
  'HKEY_CLASSES_ROOT\THUMBSHEET.ThumbSheetCtrl.2\CLSID||{0CB50FA9-0A74-4254-8D5B-776AB0C560C5}' \
  "$key||Ostrel Pictorial Control 6.0" \
  "$key\\InprocServer32||$module" \
  "$key\\InprocServer32|ThreadingModel|Apartment" \
  "$key\\MiscStatus\\1||131473" \
  "$key\\ProgID||THUMBSHEET.ThumbSheetCtrl.2" \
  "$key\\ToolboxBitmap32||$module, 1" \
  "$key\\TypeLib||{925D806F-ECD0-455A-A86A-6D8EA6D4323D}" \
  "$key\\Version||1.0" \
  "$key\\Control||"; do
  grep -qxF "$line" "$out/keys.txt" || fail "the registry lacks: $line"
done
! grep -q 'Insertable' "$out/keys.txt" || fail "the class is registered as insertable"

LC_ALL=C.UTF-8 "$program" show "$out" "$tmx" >>"$out/program.txt" 2>&1 &
pid=$!
id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Thumbnail index host$' | head -n 1)
[ -n "$id" ] || fail "the window did not appear"
# Every frame in view asked and answered (11 requests: the last series lies
# below the window), then the window grabbed until it shows them: the repaint
# that the answers caused may come a little later on a loaded machine.
tries=0
until [ "$(grep -c '^request .* 0$' "$out/program.txt")" -ge 11 ]; do
  sleep 0.1
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || fail "the control did not ask for all its pictures"
done
tries=0
while :; do
  grab control
  [ "${LV_UPDATE_REFERENCE:-}" = 1 ] && break
  differ "$out/control.png" "$refs/thumbsheet_control.png" 5%
  [ "$n" -lt 20 ] && break
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || break
done
reference control thumbsheet_control.png 5% 20
! grep -q '^refused\|^the translation' "$out/program.txt" || fail "the control refused a picture or the translations"

# The 100 x 50 picture inside its cell: the box is the cell less 2 pixels.
set -- $(sed -n 's/^wide cell //p' "$out/program.txt" | tr ',' ' ')
[ $# -eq 4 ] || fail "the program printed no cell for the wide picture"
box=$(grep '^request .*;wide.1 0 ' "$out/program.txt" | tail -n 1 | cut -d' ' -f4,5)
echo "cell of the wide picture: $*; its box: $box"
[ "$box" = "64 64" ] || fail "the wide picture's box is $box, not 64 64"
convert "$out/control.png" -crop "$(($3 - $1 - 2))x$(($4 - $2 - 2))+$(($1 + 1))+$(($2 + 1))" +repage "$out/box.png"
drawn=$(convert "$out/box.png" -bordercolor black -border 1 -trim -format '%wx%h%X%Y' info:)
echo "the wide picture is drawn at $drawn in its cell"
[ "$drawn" = "64x32+1+17" ] || fail "the wide picture is drawn at $drawn, not 64x32+1+17"

# A line down by the bar's arrow, in the bottom right corner.
set -- $(sed -n 's/^client //p' "$out/program.txt")
[ $# -eq 2 ] || fail "the program printed no client size"
width=$1
height=$2
top=$(sed -n 's/^first cell //p' "$out/program.txt" | cut -d, -f2)
xdotool mousemove --window "$id" $((width - 8)) $((height - 8)) click 1
xdotool windowfocus --sync "$id" key p
tries=0
until [ "$(grep -c '^first cell ' "$out/program.txt")" -ge 2 ]; do
  sleep 0.1
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || fail "the program did not print the cell again"
done
now=$(sed -n 's/^first cell //p' "$out/program.txt" | tail -n 1 | cut -d, -f2)
echo "the first cell's top went from $top to $now"
[ "$((top - now))" -eq "$((height / 10))" ] || fail "the arrow scrolled by $((top - now)), not $((height / 10))"

xdotool windowfocus --sync "$id" key Escape
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the container ended with $status"

"$program" unregister "$module" >>"$out/program.txt" 2>&1 || fail "unregistering failed"
grep -q '^progid 0x80040154$' "$out/program.txt" || fail "the ProgID is still known after unregistering"
grep -q '^create 0x80040154$' "$out/program.txt" || fail "the class is still created after unregistering"
echo "control shot passed"
