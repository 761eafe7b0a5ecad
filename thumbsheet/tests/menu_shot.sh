#!/bin/sh
# Opens both display-mode menus of the thumbnail index by a real right
# click (xdotool) in the menu program's window on a fresh Xvfb display,
# translated into German from the test TMX file, grabs the screen around
# each with ImageMagick's import and compares it with its reference
# picture (fewer than 100 pixels apart by more than 10%).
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
  # The window is ready once its picture stops changing; the menu is open
  # once the picture differs from that and then settles. A click that came
  # before the window took input is repeated.
  grab() { import -window root -crop 320x200+40+20 +repage "$1"; }
  grab "$out/before.png"
  tries=0
  while :; do
    sleep 0.3
    grab "$out/now.png"
    if same "$out/now.png" "$out/before.png"; then break; fi
    cp "$out/now.png" "$out/before.png"
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then echo "the window's picture never settled"; break; fi
  done
  xdotool mousemove --window "$id" 60 40 click 3
  cp "$out/before.png" "$out/previous.png"
  tries=0
  settled=0
  while :; do
    sleep 0.3
    grab "$out/menu_$menu.png"
    if ! same "$out/menu_$menu.png" "$out/before.png"; then
      if same "$out/menu_$menu.png" "$out/previous.png"; then settled=$((settled + 1)); else settled=0; fi
      if [ "$settled" -ge 2 ]; then break; fi
    elif [ $((tries % 10)) -eq 9 ]; then
      xdotool mousemove --window "$id" 60 40 click 3
    fi
    cp "$out/menu_$menu.png" "$out/previous.png"
    tries=$((tries + 1))
    if [ "$tries" -ge 200 ]; then echo "the menu never opened and settled"; break; fi
  done
  # Escape closes the menu; once it is gone, Escape in the window ends the
  # program (sent again if the window had not taken it).
  xdotool key Escape
  tries=0
  while :; do
    sleep 0.3
    grab "$out/now.png"
    if same "$out/now.png" "$out/before.png"; then break; fi
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then echo "the menu did not close"; break; fi
  done
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ $((tries % 25)) -eq 0 ]; then xdotool windowfocus --sync "$id" key Escape 2>/dev/null || true; fi
    sleep 0.2
    tries=$((tries + 1))
    if [ "$tries" -ge 300 ]; then echo "the program did not end"; kill "$pid"; break; fi
  done
  status=0
  wait "$pid" || status=$?
  cat "$out/program_$menu.txt"
  if [ "$status" -ne 0 ]; then echo "the program ended with $status"; exit 1; fi
  if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
    cp "$out/menu_$menu.png" "$references/menu_$menu.png"
    continue
  fi
  within "$out/menu_$menu.png" "$references/menu_$menu.png" 10% 100 "$out/diff_$menu.png" || exit 1
done
