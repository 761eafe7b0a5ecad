#!/bin/sh
# Opens the layout menu of the shot program on a fresh Xvfb display, grabs
# it as it opens and with the pointer over the seventh miniature (second
# column, second row), compares both grabs with their reference pictures
# (fewer than 60 pixels apart by more than 10%: the selected
# miniature carries its name in the system's font), then clicks that
# miniature and checks that its command (19791) came back.
# Usage: layoutmenu_shot.sh PROGRAM REFERENCE-FOLDER OUTPUT-FOLDER
# With LV_UPDATE_REFERENCE=1 the grabs replace the references.
set -eu
program=$1
references=$2
out=$3

. "$(dirname "$0")/../../platform/tests/xvfb_session.sh"

"$program" >"$out/program.txt" 2>&1 &
pid=$!
tries=0
until grep -q tracking "$out/program.txt"; do
  tries=$((tries + 1))
  if [ "$tries" -ge 600 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "the menu was not opened"; cat "$out/program.txt"; kill "$pid" 2>/dev/null; exit 1
  fi
  sleep 0.1
done

# The menu's part of the screen once two grabs agree and it shows more than the window behind it.
grab() {
  import -window root -crop 260x320+10+10 +repage "$out/previous.png"
  n=0
  while :; do
    sleep 0.2
    import -window root -crop 260x320+10+10 +repage "$out/$1.png"
    if same "$out/$1.png" "$out/previous.png" &&
      [ "$(identify -format %k "$out/$1.png")" -gt 2 ]; then
      break
    fi
    n=$((n + 1))
    if [ "$n" -ge 150 ]; then echo "the menu's picture never settled"; break; fi
    cp "$out/$1.png" "$out/previous.png"
  done
}

grab unselected
# The seventh miniature: second column (after 106 pixels and the 1 pixel
# between columns), second row; the menu's frame adds a few pixels.
xdotool mousemove 185 110
sleep 0.3
grab selected

status=0
for shot in unselected selected; do
  if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
    cp "$out/$shot.png" "$references/layoutmenu_$shot.png"
    continue
  fi
  within "$out/$shot.png" "$references/layoutmenu_$shot.png" 10% 60 "$out/${shot}_diff.png" || status=1
done

xdotool click 1
wait "$pid" || { echo "the program failed"; status=1; }
cat "$out/program.txt"
grep -q "^chosen 19791$" "$out/program.txt" || { echo "the click did not choose command 19791"; status=1; }
exit $status
