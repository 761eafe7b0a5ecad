#!/bin/sh
# The viewer's keys after its dialogs and popups (run by xvfb_monitors.sh):
#   program_keys_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# A closed dialog gives the viewer's window back its activation, and an
# activated desktop window puts new shortcut tables in place of its old
# ones; the windows that translate shortcuts (the worklist's list, the
# tool-tab cards) go on with the new. The program runs on a fresh data root
# with the DCMTK study in its worklist; after each of Tools > Preferences
# (closed with Esc), Tools > Customize (OK) and a right-click on the
# tool-tab panel (Esc) the list takes 20 Down and Up keys, and the program
# runs on and ends in order.
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

# The program's visible windows (its two monitor windows, a menu or dialog above them).
window_count() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Nothing the sanitizers or the crash handler report, and the program runs.
# Opens the Tools menu (left monitor): true once it shows. The program
# takes the click after the keys before it, so a menu that shows says that
# the program handled them and runs on.
tools_menu() {
  xdotool mousemove 114 7 click 1
  wait_for '[ "$(window_count)" -gt 2 ] || ! running' && running
}
# A program that has gone ends the test: the steps after would only wait.
go_on_if_running() {
  running && return 0
  fail "the program has gone"
  kill "$pid" 2>/dev/null
  exit 1
}
# An item of the open Tools menu.
tools_item() { xdotool mousemove 165 "$1" click 1; }
# The key in the window of that name: without a window manager a dialog
# takes no focus of its own. Then waits until the dialog has gone.
key_in_dialog() {
  dialog=$1
  wait_for 'xdotool search --onlyvisible --name "$dialog"' || fail "no window $dialog"
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "$dialog" | tail -1)" 2>/dev/null
  xdotool key "$2"
  wait_for '! xdotool search --onlyvisible --name "$dialog"' || fail "$dialog did not close"
}
# A click on the study's row in the left monitor's window, which has the
# keyboard, then Down and Up, 20 keys in all.
keys_in_list() {
  xdotool windowfocus --sync "$(viewer_window)" 2>/dev/null
  xdotool mousemove 700 892 click 1
  xdotool key --delay 50 Down Up Down Up Down Up Down Up Down Up Down Up Down Up Down Up Down Up Down Up
}

fresh_root keys
start
wait_viewer
service=$(ps --ppid "$pid" -o pid=,comm= | awk '/lumivue_dbserv/ { print $1 }')
check "AddData on the program's pipe takes the DCMTK study" '[ "$(add_ct_study)" = 2.25.500 ]'
check "the worklist pane lists it (shots/worklist_one_study_rows.png)" \
  'wait_for "rows_match $here/shots/worklist_one_study_rows.png 200" 60'

echo "== Tools > Preferences, closed with Esc"
tools_menu || fail "no Tools menu"
tools_item 48
key_in_dialog "^User preferences$" Escape
keys_in_list
check "after 20 keys in the list the program runs on (its Tools menu opens)" tools_menu
go_on_if_running

echo "== Tools > Customize, closed with OK"
tools_item 28
key_in_dialog "^Customize$" Return
keys_in_list
check "after 20 keys in the list the program runs on (its Tools menu opens)" tools_menu
go_on_if_running

echo "== a right-click on the tool-tab panel, then Esc"
# The menu goes with a click on its title.
xdotool mousemove 114 7 click 1
wait_for '[ "$(window_count)" = 2 ]' || fail "the Tools menu did not close"
xdotool mousemove 1100 700 click 3
xdotool key Escape
keys_in_list
check "after 20 keys in the list the program runs on (its Tools menu opens)" tools_menu
go_on_if_running

echo "== the program ends in order, and its service with it"
tools_item 48
key_in_dialog "^User preferences$" Escape
close_window viewer_window
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 0, and nothing crashed" \
  '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'
check "the service ended with the program" 'wait_for "[ -n \"$service\" ] && ! kill -0 $service" 50'

echo "$failures failure(s)"
[ "$failures" = 0 ]
