#!/bin/sh
# Opens both display-mode menus of the thumbnail index by a real right
# click (xdotool) in the menu program's window on a fresh Xvfb display,
# translated into German from the test TMX file, grabs the screen around
# each with ImageMagick's import and compares it with its reference
# picture (compare -fuzz 10%, fewer than 100 pixels apart).
# Usage: menu_shot.sh PROGRAM TMX REFERENCE-FOLDER OUTPUT-FOLDER
# With LV_UPDATE_REFERENCE=1 the grabs replace the references.
set -eu
program=$1
tmx=$2
references=$3
out=$4

. "$(dirname "$0")/../../platform/tests/xvfb_session.sh"

for menu in 203 204; do
  "$program" "$tmx" de-de "$menu" >"$out/program_$menu.txt" 2>&1 &
  pid=$!
  id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Thumbnail menus$' | head -n 1)
  if [ -z "$id" ]; then
    echo "the window did not appear"; cat "$out/program_$menu.txt"; kill "$pid" 2>/dev/null; exit 1
  fi
  sleep 0.5
  xdotool mousemove --window "$id" 60 40 click 3
  # The menu is open once the grab around the click changes and then settles.
  import -window root -crop 320x200+40+20 +repage "$out/previous.png"
  tries=0
  while :; do
    sleep 0.3
    import -window root -crop 320x200+40+20 +repage "$out/menu_$menu.png"
    if compare -metric AE "$out/menu_$menu.png" "$out/previous.png" /dev/null 2>/dev/null && [ "$tries" -ge 3 ]; then break; fi
    tries=$((tries + 1))
    if [ "$tries" -ge 40 ]; then echo "the menu's picture never settled"; break; fi
    cp "$out/menu_$menu.png" "$out/previous.png"
  done
  xdotool key Escape
  sleep 0.3
  xdotool windowfocus --sync "$id" key Escape
  status=0
  wait "$pid" || status=$?
  cat "$out/program_$menu.txt"
  if [ "$status" -ne 0 ]; then echo "the program ended with $status"; exit 1; fi
  if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
    cp "$out/menu_$menu.png" "$references/menu_$menu.png"
    continue
  fi
  differing=$(compare -metric AE -fuzz 10% "$out/menu_$menu.png" "$references/menu_$menu.png" "$out/diff_$menu.png" 2>&1 >/dev/null || true)
  echo "menu $menu: $differing pixels differ by more than 10%"
  case "$differing" in '' | *[!0-9]*) echo "compare failed"; exit 1 ;; esac
  [ "$differing" -lt 100 ] || exit 1
done
