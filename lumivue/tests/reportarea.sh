# The viewer's report area in the report program tests (sourced after
# programtest.sh): its place on the first monitor, between the thumbnails
# and the worklist pane, the study opened from the worklist pane, and
# grabs of the area compared with a reference, and the close that saves
# the report.
area="330x150+330+840"
open_study() {
  wait_for 'xdotool mousemove 700 892 click --repeat 2 --delay 80 1; sleep 1; grep -q "loading IOD" "$log"' 30 ||
    fail "$1: the study did not open"
}
# area_shows NAME REFERENCE MAX: the area, grabbed as NAME.png, differs from
# the reference in at most MAX pixels.
area_shows() {
  import -window root -crop "$area" +repage "$LV_XVFB_OUT/$1.png" && apart "$LV_XVFB_OUT/$1.png" "$2" && [ "$n" -le "$3" ]
}
# typed_shows BEFORE: the area grabbed now differs from the grab BEFORE.png.
typed_shows() {
  import -window root -crop "$area" +repage "$LV_XVFB_OUT/typed.png" &&
    apart "$LV_XVFB_OUT/typed.png" "$LV_XVFB_OUT/$1.png" && [ "$n" -gt 50 ]
}
# Closes the viewer: the question to save the report is answered with its
# default (save), then the exit question; the exit code goes into $code.
close_saving_report() {
  close_window viewer_window
  check "closing asks to save the report" 'wait_for "xdotool search --onlyvisible --name \"^Save Data$\"" 100'
  press_on "^Save Data$"
  wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
  press_on "^Lumivue$"
  wait_for finished || { fail "the program did not end"; kill "$pid"; }
  reap
}
