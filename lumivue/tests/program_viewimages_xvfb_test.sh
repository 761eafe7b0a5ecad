#!/bin/sh
# The reporting dialog's "View images" (run by xvfb_monitors.sh):
#   program_viewimages_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# The DCMTK study in the store, its row's popup in the worklist pane gives
# Show Report...; the reporting dialog's View images closes it and the
# viewer's own desktop shows the study (against the grab of the study
# opened by a double-click; the reports, shown again over it, closed), and
# the program ends in order.
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
shows() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
region_is() {
  import -window root -crop "$1" +repage "$LV_XVFB_OUT/$2" && apart "$LV_XVFB_OUT/$2" "$here/shots/$2" && [ "$n" -le "$3" ]
}
viewport="968x754+4+60"
# The reporting dialog bears the patient's name.
reports_window="^Peer, Ct$"
# The popup over the study's row, and its Show Report... by its key.
show_report() {
  xdotool mousemove 700 892 click 1 && xdotool mousemove 700 892 click 3 &&
    wait_for '[ "$(windows)" -gt 2 ]' 50 && xdotool key r && wait_for "shows '$reports_window'" 100
}
# View images: the dialog's first button, at its lower left.
view_images() {
  w=$(xdotool search --onlyvisible --name "$reports_window" | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  import -window root "$LV_XVFB_OUT/viewimages_dialog.png"
  xdotool mousemove $((X + WIDTH * 39 / 400)) $((Y + HEIGHT * 268 / 280)) click 1
}

fresh_root viewimages
start
wait_viewer
check "AddData on the program's pipe takes the DCMTK study" '[ "$(add_ct_study)" = 2.25.500 ]'
check "the worklist pane lists it (shots/worklist_one_study_rows.png)" \
  'wait_for "rows_match $here/shots/worklist_one_study_rows.png 200" 60'
check "the row's popup gives Show Report..., which opens the study's reports" show_report
# The reports, parked while the viewer takes the study, show again over it
# (without View images); Escape closes them.
escape_reports() {
  [ "$(windows)" -gt 2 ] || return 0
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --pid "$pid" | tail -1)" 2>/dev/null
  xdotool key Escape
}
# (They are parked only for a moment, too short to be seen for sure in a
# fast build: what counts is the study in the viewer below.)
check "View images is pressed on the reports" view_images
check "the viewer shows the study, and the reports shown again close (shots/study_opened.png)" \
  'wait_for "escape_reports; [ \$(windows) -le 2 ] && region_is $viewport study_opened.png 100" 60'
import -window root "$LV_XVFB_OUT/viewimages_screen.png"
check "the program runs on" running

# The reports may show again over the viewer after the check above saw
# them parked; the close is then refused while they show: they are closed
# and the viewer is closed again.
refused="Window close ignored: a dialog is open"
close_window viewer_window
wait_for 'shows "^Lumivue$" || finished || grep -q "$refused" "$log"'
if ! finished && ! shows "^Lumivue$" && grep -q "$refused" "$log"; then
  wait_for 'escape_reports; [ $(windows) -le 2 ]' 60
  close_window viewer_window
  wait_for 'shows "^Lumivue$" || finished'
fi
finished || press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 0, and nothing crashed" '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'

echo "$failures failure(s)"
[ "$failures" = 0 ]
