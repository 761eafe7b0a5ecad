#!/bin/sh
# The program's web pages on an X display (run by xvfb_monitors.sh): Study >
# Study Information (Ctrl+I) over a study that DCMTK wrote, for root and for
# a user who is not root, each on a data root of its own; then the pages that
# cannot be shown (a render process killed, the engine's helper program
# missing): an error box, and the program goes on and ends in order.
#   program_browser_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"

# Short data roots of their own (the store's pipe is a socket below the
# root), copied beside the grabs at the end; open to the plain user.
roots=$(mktemp -d /tmp/lvb.XXXXXX)
chmod 755 "$roots"
keep_roots() { cp -r "$roots/." "$LV_XVFB_OUT/" 2>/dev/null; rm -rf "$roots"; }
trap keep_roots EXIT

# The plain user: nobody, whose group is the administrators' (sudo), as a
# user who is no member of LV_USER may not start the workstation.
plain_uid=65534
plain_gid=$(getent group sudo | cut -d: -f3)
as_plain=
if [ "$(id -u)" = 0 ]; then
  [ -n "$plain_gid" ] || { echo "FAILED: no group sudo for the plain user"; exit 1; }
  command -v setpriv >/dev/null || { echo "FAILED: setpriv (util-linux) is missing"; exit 1; }
  as_plain="setpriv --reuid=$plain_uid --regid=$plain_gid --clear-groups"
fi

# A fresh data root, owned by the user who runs the program there.
fresh_root() {
  root="$roots/$1"
  mkdir -p "$root/home" "$root/runtime"
  chmod 700 "$root/runtime"
  [ "$2" = plain ] && [ -n "$as_plain" ] && chown -R "$plain_uid:$plain_gid" "$root"
  log="$root/log/workstation.log"
}
# Starts the program on the root as the named user (root, or plain).
start() {
  runner=
  [ "$1" = plain ] && runner=$as_plain
  shift
  # shellcheck disable=SC2086 # the runner is words
  env "$@" LUMIVUE_ROOT="$root" HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/home" \
    $runner "$program" >"$root/out.txt" 2>&1 &
  pid=$!
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
window_named() { xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | tail -1; }
press_in() { xdotool windowfocus --sync "$1" 2>/dev/null; xdotool key "$2"; }
# Return in the exit question until it has gone: a key pressed while the
# box is still being shown on a busy host may reach it before it takes keys.
# A key goes only to a box that has the focus, never to the window below it.
answer_box() {
  wait_for 'b=$(new_box); [ -z "$b" ] || { xdotool windowfocus --sync "$b" 2>/dev/null && [ "$(xdotool getwindowfocus)" = "$b" ] && xdotool key Return; sleep 1; }; [ -z "$(new_box)" ]' 60
}
running() { kill -0 "$pid" 2>/dev/null && ! finished; }
nothing_crashed() { ! grep -Eq "Sanitizer|runtime error|fatal signal|Running as root" "$root/out.txt"; }

# The study of the DCMTK dump, added through the program's own pipe and
# opened from the worklist pane with a double-click.
open_study() {
  study="$root/dcmtk"
  mkdir -p "$study/SUB"
  (cd "$study" && dump2dcm -q -g +te "$ct_dump" SUB/CT1 && dcmmkdir -q +id . SUB/CT1) || fail "DCMTK made no study"
  [ "$1" = plain ] && [ -n "$as_plain" ] && chown -R "$plain_uid:$plain_gid" "$study"
  # The client reaches the pipe as the program's user.
  runner=
  [ "$1" = plain ] && runner=$as_plain
  # shellcheck disable=SC2086
  wait_for '[ "$(env LUMIVUE_ROOT="$root" XDG_RUNTIME_DIR="$root/runtime" $runner "$add_data" "$study" 2.25.500 \
    "$root/store/2.25.500" 2>>"$root/adddata.txt")" = 2.25.500 ]' 5 || fail "the store did not take the study"
  # Row by row until the study opens: the pane lists it after the store's event.
  wait_for 'xdotool mousemove 700 892 click --repeat 2 --delay 80 1; sleep 1; [ "$(viewport_colours)" -gt 2 ]' 30 || fail "the study did not open"
}
# The number of colours of a region of the screen, and its mean brightness (0 to 1).
colours_of() { import -window root -crop "$1" +repage "$LV_XVFB_OUT/region.png" && convert "$LV_XVFB_OUT/region.png" -format %k info:; }
# 1 for a table of black text on white, rows down the region (the viewer
# behind the dialog is dark; a page that has drawn its first rows alone is
# whiter).
brightness_of() { convert "$LV_XVFB_OUT/region.png" -format "%[fx:mean > 0.7 && mean < 0.97]" info:; }
viewport_colours() { colours_of 400x300+100+100; }
# Study Information's page: the attribute table in the dialog's right part,
# grabbed into the output folder as page_<name>.png.
info_dialog() { window_named "^Patient information$"; }
# The program's message boxes are named as the program, as one of its
# windows always is: a box is a window of that name new since mark_boxes.
named_lumivue() { xdotool search --onlyvisible --pid "$pid" --name "^Lumivue$" 2>/dev/null; }
mark_boxes() { boxes_before=$(named_lumivue); }
new_box() { for w in $(named_lumivue); do echo "$boxes_before" | grep -qx "$w" || echo "$w"; done | tail -1; }
page_shows() {
  w=$(info_dialog)
  [ -n "$w" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$(colours_of "$((WIDTH * 2 / 3))x$((HEIGHT / 2))+$((X + WIDTH / 3))+$((Y + 20))")" -gt 50 ] &&
    [ "$(brightness_of)" = 1 ] && cp "$LV_XVFB_OUT/region.png" "$LV_XVFB_OUT/page_$1.png"
}
open_information() {
  mark_boxes
  press_in "$(windows | head -1)" ctrl+i
  wait_for '[ -n "$(info_dialog)" ]' 50 || { fail "$1: Ctrl+I showed no Study Information"; for w in $(windows); do xdotool getwindowname $w; done; }
}
error_box() { new_box; }
window_names() { for w in $(windows); do xdotool getwindowname "$w"; done | tr '\n' '|'; }
close_program() {
  dialog=$(info_dialog)
  python3 "$here/closewindow.py" "$dialog"
  wait_for '! windows | grep -qx "$dialog"' || fail "$1: Study Information did not close ($(window_names))"
  mark_boxes
  python3 "$here/closewindow.py" "$(windows | head -1)"
  wait_for '[ -n "$(new_box)" ]' || fail "$1: no exit question"
  answer_box || fail "$1: the exit question stayed"
  wait_for finished || { fail "$1: the program did not end"; kill "$pid"; }
  reap
  check "$1: it ends with 0" '[ "$code" = 0 ]'
  check "$1: Workstation started, LV_STOP, LV_END in order" 'in_order "Workstation started|LV_STOP|LV_END"'
  check "$1: nothing crashed" nothing_crashed
}
# The program's render processes: its descendants of type renderer.
renderers() {
  ps -e -o pid=,ppid=,args= | awk -v top="$pid" '{ parent[$1] = $2; if (index($0, "--type=renderer")) r[$1] = 1 }
    END { for (p in r) for (q = parent[p]; q > 1; q = parent[q]) if (q == top) { print p; break } }'
}

for user in root plain; do
  if [ "$user" = root ] && [ "$(id -u)" != 0 ]; then
    echo "== as root: not run, the test runs as $(id -un); the plain user's run follows"
    continue
  fi
  echo "== as $user: Study Information opens its page"
  fresh_root "$user" "$user"
  start "$user"
  wait_for '{ grep -q "Workstation started" "$log" && [ -n "$(windows)" ]; } || finished' && ! finished ||
    fail "$user: no viewer desktop"
  open_study "$user"
  open_information "$user"
  check "$user: the page shows the study's attributes" 'wait_for "page_shows $user" 60'
  check "$user: the program runs on" running
  check "$user: no page failed" '! grep -q "cannot be shown" "$root/out.txt"'
  close_program "$user"
done

if [ "$(id -u)" = 0 ]; then
  echo "== as root: the page's render process killed under it"
  fresh_root killed root
  start root
  wait_for '{ grep -q "Workstation started" "$log" && [ -n "$(windows)" ]; } || finished' && ! finished ||
    fail "killed: no viewer desktop"
  open_study killed
  open_information killed
  check "killed: the page shows the study's attributes" 'wait_for "page_shows killed" 60'
  killed=$(renderers)
  check "the page has a render process" '[ -n "$killed" ]'
  mark_boxes
  # shellcheck disable=SC2086 # the process ids are words
  [ -z "$killed" ] || kill -KILL $killed
  check "its reason is on the error output" \
    'wait_for "grep -q \"cannot be shown: the page.s render process was killed\" \"$root/out.txt\""'
  check "an error box tells of it" 'wait_for "[ -n \"\$(error_box)\" ]"'
  box=$(error_box)
  press_in "$box" Return
  check "the box closes and the program runs on" 'wait_for "! windows | grep -qx $box" && running'
  # The web engine's teardown after a killed render process can hang the
  # program's exit (seen in one run of three): this run is ended by a kill.
  kill -KILL "$pid" 2>/dev/null
  reap
  check "killed: nothing crashed" nothing_crashed
fi

echo "== the engine's helper program missing: an error box, the program goes on"
fresh_root nohelper root
start root QTWEBENGINEPROCESS_PATH="$roots/no-such-folder/QtWebEngineProcess"
wait_for '{ grep -q "Workstation started" "$log" && [ -n "$(windows)" ]; } || finished' && ! finished ||
  fail "no viewer desktop"
open_study root
open_information "no helper"
check "an error box tells why no page comes" 'wait_for "[ -n \"\$(error_box)\" ]"'
check "its reason is on the error output" 'grep -q "cannot be shown: the browser.s helper program QtWebEngineProcess is missing" "$root/out.txt"'
box=$(error_box)
press_in "$box" Return
check "the box closes and the program runs on" 'wait_for "! windows | grep -qx $box" && running'
close_program "no helper"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
