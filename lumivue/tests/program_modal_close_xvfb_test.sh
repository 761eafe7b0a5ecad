#!/bin/sh
# The viewer's window closed while a box is up (run by xvfb_monitors.sh):
#   program_modal_close_xvfb_test.sh LUMIVUE-PROGRAM
# A close of the viewer's monitor windows (as a window manager sends it)
# while the exit question, or Tools > Preferences, is up is not acted on
# (the program logs so): no second question, the window stays, and the
# question's yes ends the program with 0. Under Preferences no question
# shows; the dialog then closes, the program runs on, and a later close
# asks the question and ends the program in order.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

window_count() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
crashed() { grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"; }
running() { ! finished && ! crashed; }
question_count() { xdotool search --onlyvisible --name "^Lumivue$" 2>/dev/null | wc -l; }
# How many closes the program has not acted on while a box was up.
ignored() { grep -c "Window close ignored" "$log"; }
preferences() { xdotool search --onlyvisible --name "^User preferences$" 2>/dev/null | tail -1; }

# Starts the program on a fresh data root of that name and waits for the
# viewer; $viewer becomes its left monitor window once the start is through
# (see close_window), known before any box stands above it.
start_viewer() {
  fresh_root "$1"
  start
  wait_viewer
  wait_for 'grep -q "Main has thread ID" "$log"' || fail "the start did not finish"
  viewer=$(viewer_window)
  right=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sed -n 2p)
}
monitor() { echo "$viewer"; }
right_monitor() { echo "$right"; }
# Yes to the exit question; the program ends with 0 and nothing crashed.
ends_on_yes() {
  press_on "^Lumivue$"
  wait_for finished || { fail "the program did not end"; kill "$pid"; }
  reap
  check "$1" '[ "$code" = 0 ] && ! crashed'
}

echo "== the window closed again while the exit question is up, then yes"
start_viewer twice
close_window monitor
wait_for '[ "$(question_count)" -gt 0 ] || ! running' || fail "no exit question"
close_window monitor
# Either the program says it did not act on the close, or the window has
# gone, or a second question shows.
wait_for '[ "$(ignored)" = 1 ] || ! xdotool getwindowname "$viewer" || [ "$(question_count)" -gt 1 ] || ! running'
check "the second close was not acted on: one question, the window kept" \
  '[ "$(ignored)" = 1 ] && [ "$(question_count)" = 1 ] && xdotool getwindowname "$viewer" >/dev/null 2>&1'
ends_on_yes "one exit question ended the program with 0, and nothing crashed"

echo "== the right monitor's window closed while the exit question is up, then yes"
start_viewer other
close_window monitor
wait_for '[ "$(question_count)" -gt 0 ] || ! running' || fail "no exit question"
close_window right_monitor
wait_for '[ "$(ignored)" = 1 ] || ! xdotool getwindowname "$right" || [ "$(question_count)" -gt 1 ] || ! running'
check "the close was not acted on: one question, the window kept" \
  '[ "$(ignored)" = 1 ] && [ "$(question_count)" = 1 ] && xdotool getwindowname "$right" >/dev/null 2>&1'
ends_on_yes "one exit question ended the program with 0, and nothing crashed"

echo "== the viewer's window closed while Tools > Preferences is up"
start_viewer preferences
xdotool mousemove 114 7 click 1
wait_for '[ "$(window_count)" -gt 2 ] || ! running' || fail "no Tools menu"
xdotool mousemove 165 48 click 1
wait_for '[ -n "$(preferences)" ]' || fail "no preferences dialog"
close_window monitor
wait_for '[ "$(ignored)" = 1 ] || [ "$(question_count)" -gt 0 ] || ! running'
check "no exit question showed under the dialog" '[ "$(question_count)" = 0 ]'
if [ "$(question_count)" = 0 ] && running; then
  xdotool windowfocus --sync "$(preferences)" 2>/dev/null
  xdotool key Escape
  wait_for '[ -z "$(preferences)" ] || ! running'
  check "the dialog closed, and the program runs on" '[ -z "$(preferences)" ] && running'
fi
if [ "$(question_count)" = 0 ] && running; then
  echo "== a later close asks the exit question and ends the program"
  close_window monitor
  wait_for '[ "$(question_count)" -gt 0 ] || ! running' || fail "no exit question"
  ends_on_yes "it ends with 0, and nothing crashed"
else
  kill "$pid" 2>/dev/null
  reap
fi

echo "$failures failure(s)"
[ "$failures" = 0 ]
