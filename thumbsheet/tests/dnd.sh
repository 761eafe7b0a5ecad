#!/bin/sh
# Two containers of the thumbnail index control in two processes
# (thumbsheet_dnd_probe), each creating it by its ProgID after the module
# registered itself, A on the left monitor refusing drops and B on the
# right one taking them, on the display of platform/tests/xvfb_monitors.sh,
# driven by xdotool:
# - Shift and the right button on a cell near the right edge of each
#   window open the zoom window, kept on that window's monitor although
#   its place at the cell's centre would reach past the monitor's edge;
# - image A.0 dragged from A and let go over each half of B's first and
#   last image gives B exactly one CheckDrop and one DoDrop per drag, the
#   DoDrop naming the image the dropped ones go in front of (none after
#   the right half of the last image), and A no drop at all.
# Usage (inside xvfb_monitors.sh): dnd.sh PROBE MODULE TMX
set -eu
probe=$1
module=$2
tmx=$3
out=$LV_XVFB_OUT
pidA=
pidB=

fail() {
  echo "FAILED: $*"
  for n in A B; do
    echo "--- $n printed:"
    cat "$out/$n.txt" 2>/dev/null || true
  done
  kill $pidA $pidB 2>/dev/null || true
  exit 1
}
# await FILE PATTERN COUNT: until the file has COUNT lines matching (10 s at most).
await() {
  tries=0
  until [ "$(grep -c "$2" "$1" 2>/dev/null || true)" -ge "$3" ]; do
    sleep 0.1
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "no $3 lines \"$2\" in $(basename "$1")"
  done
}
count() { grep -c "$2" "$out/$1.txt" || true; }
# cell NAME I: the cell's screen rectangle, as the probe printed it.
cell() { sed -n "s/^cell $2 //p" "$out/$1.txt"; }

export LUMIVUE_ROOT="$out/root"
mkdir -p "$LUMIVUE_ROOT"
"$probe" register "$module" >"$out/register.txt" 2>&1 || { cat "$out/register.txt"; fail "registering failed"; }
# The windows' fonts are the same whatever language the machine speaks.
LC_ALL=C.UTF-8 "$probe" show "$tmx" A 960 100 refuse >"$out/A.txt" 2>&1 &
pidA=$!
LC_ALL=C.UTF-8 "$probe" show "$tmx" B 2880 100 allow >"$out/B.txt" 2>&1 &
pidB=$!
await "$out/A.txt" '^cell 3 ' 1
await "$out/B.txt" '^cell 3 ' 1

# zoom NAME MONITOR-LEFT MONITOR-RIGHT: the zoom window over the cell
# furthest right stays on the monitor.
zoom() {
  name=$1 mleft=$2 mright=$3
  best=0
  for i in 0 1 2 3; do
    set -- $(cell "$name" $i)
    [ "$3" -gt "$best" ] && { best=$3; x=$((($1 + $3) / 2)); y=$((($2 + $4) / 2)); }
  done
  size=200
  [ $((x + size)) -gt "$mright" ] || fail "the cell is too far from the monitor's edge to tell"
  xdotool mousemove "$x" "$y" keydown shift mousedown 3
  await "$out/$name.txt" '^zoom ' 1
  xdotool mouseup 3 keyup shift
  set -- $(sed -n 's/^zoom //p' "$out/$name.txt" | tail -n 1)
  echo "$name's zoom over ($x, $y): $1 $2 $3 $4, on a monitor from $mleft to $mright"
  [ "$1" -ge "$mleft" ] && [ "$3" -le "$mright" ] && [ $(($3 - $1)) -eq "$size" ] || fail "the zoom window left its monitor"
}
zoom A 0 1280
zoom B 1280 3200

# drop CELL HALF AFTER: A.0 dragged onto that half of B's cell.
set -- $(cell A 0)
ax=$((($1 + $3) / 2))
ay=$((($2 + $4) / 2))
drop() {
  target=$1 half=$2 after=$3
  set -- $(cell B "$target")
  if [ "$half" = left ]; then bx=$(($1 + 3)); else bx=$(($3 - 3)); fi
  by=$((($2 + $4) / 2))
  checks=$(count B '^checkdrop ')
  drops=$(count B '^dodrop ')
  xdotool mousemove "$ax" "$ay" mousedown 1 mousemove $((ax + 8)) "$ay"
  sleep 0.3
  xdotool mousemove "$bx" "$by"
  await "$out/B.txt" '^checkdrop ' $((checks + 1))
  # B's answer reaches A before the button comes up.
  sleep 0.5
  xdotool mouseup 1
  await "$out/B.txt" '^dodrop ' $((drops + 1))
  sleep 0.3
  [ "$(count B '^checkdrop ')" -eq $((checks + 1)) ] || fail "not exactly one CheckDrop for the $half half of cell $target"
  [ "$(count B '^dodrop ')" -eq $((drops + 1)) ] || fail "not exactly one DoDrop for the $half half of cell $target"
  line=$(grep '^dodrop ' "$out/B.txt" | tail -n 1)
  echo "$half half of B's cell $target: $line"
  [ "$line" = "dodrop A.0 s-B $after" ] || fail "expected \"dodrop A.0 s-B $after\""
  grep '^checkdrop ' "$out/B.txt" | tail -n 1 | grep -qx 'checkdrop A.0 s-B' || fail "CheckDrop named the wrong images or series"
}
drop 0 left B.0
drop 0 right B.1
drop 3 left B.3
drop 3 right -
[ "$(count A '^dodrop ')" -eq 0 ] || fail "A, which refuses, got a drop"

for n in A B; do
  # A search that meets a window going away under it (the drag's own) ends
  # with an X error and finds nothing: it is asked again.
  id=
  for try in 1 2 3; do
    id=$(xdotool search --onlyvisible --name "^Drops $n\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.3
  done
  [ -n "$id" ] || fail "window $n is gone"
  xdotool windowfocus --sync "$id" key Escape
done
for pid in $pidA $pidB; do
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "a probe ended with $status"
done
echo "drag and drop between two processes passed"
