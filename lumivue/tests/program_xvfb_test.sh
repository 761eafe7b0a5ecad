#!/bin/sh
# The workstation program on an X display (run by xvfb_monitors.sh), each
# case on a data root of its own:
#   program_xvfb_test.sh LUMIVUE-PROGRAM MAIN-FRAME-MODULE ADD-DATA-CLIENT CT-DUMP
# The stores are read back with sqlite3, the windows found and driven with
# xdotool, the service child seen with ps.
set -u
program=$1
frame_module=$2
add_data=$3
ct_dump=$4
here=$(cd "$(dirname "$0")" && pwd)
bin=$(dirname "$program")
. "$here/programtest.sh"
. "$here/viewertest.sh"

press_return() { w=$(window_of "$1"); xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key Return; }
the_frame() { xdotool search --onlyvisible --name "^Lumivue test frame$" 2>/dev/null | tail -1; }
value_in() { sqlite3 "$1" "SELECT data FROM vals WHERE name = '$2'"; }
# A module key below the application key's "Modules", written as the store keeps it.
add_module() {
  sqlite3 "$root/registry/machine.db" "INSERT INTO keys (parent, name, folded) SELECT id, '$1', lower('$1') FROM keys
    WHERE folded = 'modules' AND parent = (SELECT id FROM keys WHERE folded = '8.0');
    INSERT INTO vals (key, name, folded, type, data) SELECT id, 'Filename', 'filename', 1, '$2' FROM keys WHERE name = '$1';"
}

echo "== the embedded default: the viewer's desktop, the store's service, closed by its window"
fresh_root fresh
start
wait_viewer
check "LV_START, then the viewer's window as main window, then Workstation started" \
  'in_order "LV_START|32429]|Workstation started"'
check "the store's service runs as the program's child" '[ "$(service_children $pid)" = 1 ]'
service=$(ps --ppid "$pid" -o pid=,comm= | awk '/lumivue_dbserv/ { print $1 }')
# Each visible window's place and size, "x,y WxH" a line.
geometries() {
  for w in $(xdotool search --onlyvisible --pid "$1"); do
    xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x "," y " " w "x" h }'
  done
}
check "the defaults name both monitors for the viewer" \
  '[ "$(value_in "$root/registry/machine.db" "Monitor ID(s)")" = "1 2" ]'
check "a viewer frame fills the left monitor" 'geometries $pid | grep -qx "0,0 1280x1024"'
check "a viewer frame fills the right monitor" 'geometries $pid | grep -qx "1280,0 1920x1200"'
# The empty viewer desktop on both monitors against the committed grab,
# grabbed again until the windows have painted; at most 2000 pixels (the
# account's name in the status bar) may differ.
grab="$LV_XVFB_OUT/empty_viewer.png"
screen_matches() { import -window root "$grab" && apart "$grab" "$here/shots/empty_viewer.png" && [ "$n" -le 2000 ]; }
# A grab and its compare take a second or more: 60 tries.
check "the screen shows the empty viewer desktop on both monitors (shots/empty_viewer.png)" 'wait_for screen_matches 60'
# A second start while the viewer's window is the main window: the
# viewer's monitor window answers the foreground message, so the second
# ends quietly (a box would keep it waiting for its OK).
first=$pid
start
wait_for finished || { fail "the second start beside the viewer did not end"; kill "$pid"; }
reap
check "a second start beside the viewer ends with 1 and shows nothing" \
  '[ "$code" = 1 ] && ! grep -q "Only one" "$root/out.txt"'
pid=$first
# The DCMTK study told to the running program's service: the service
# takes it whole (its Study Instance UID comes back). The worklist pane
# follows the store's change events: its rows, grabbed before and after,
# differ, and the new row is the committed grab's.
grab_rows "$LV_XVFB_OUT/rows_before.png"
stored=$(stored_study)
check "AddData on the program's pipe takes the DCMTK study (2.25.500)" '[ "$(add_ct_study)" = 2.25.500 ]'
check "the worklist pane then lists the study" 'wait_for "rows_differ_from $LV_XVFB_OUT/rows_before.png 200" 60'
check "its row shows the patient and date (shots/worklist_one_study_rows.png)" \
  'wait_for "rows_match $here/shots/worklist_one_study_rows.png 200" 60'
# A double-click on the row opens the study in the left viewport with its
# corner texts; the annotation card's Distance then draws a distance by
# press, drag and release on the image (each step against its grab).
# (The last grab of each lies beside the output under the shot's name.)
region_is() {
  import -window root -crop "$1" +repage "$LV_XVFB_OUT/$2" && apart "$LV_XVFB_OUT/$2" "$here/shots/$2" && [ "$n" -le "$3" ]
}
viewport="968x754+4+60"
xdotool mousemove 700 892 click --repeat 2 --delay 80 1
check "a double-click on the row opens the study with its corner texts (shots/study_opened.png)" \
  'wait_for "region_is $viewport study_opened.png 100" 60'
# At rest with the study open the program spends next to no processor
# time: its user and system ticks over three seconds (a card that repainted
# itself over and over took most of a core).
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
rest_from=$(ticks)
sleep 3
rest_ticks=$(($(ticks) - rest_from))
check "at rest with the study open it spends under a tenth of a core ($rest_ticks ticks in 3 s)" \
  '[ "$rest_ticks" -lt $((3 * $(getconf CLK_TCK) / 10)) ]'
xdotool mousemove 1263 239 click 1
check "the annotation card shows (shots/annotation_card.png)" 'wait_for "region_is 250x150+990+78 annotation_card.png 100" 60'
xdotool mousemove 1174 156 click 1 mousemove 300 310 mousedown 1 mousemove 448 408 mousemove 592 505 mouseup 1
check "the distance drawn shows 0.94 mm (shots/study_distance.png)" \
  'wait_for "region_is $viewport study_distance.png 100" 60'
# The mask card's Box, then a box drawn over the image's first pixel (the
# 2 x 2 image at 375 screen pixels a pixel, from 113,62, below the menu bar): a shutter that
# leaves that pixel alone (with the distance over it).
xdotool mousemove 1263 275 click 1
check "the mask card shows" 'wait_for "region_is 250x150+990+78 mask_card.png 100" 60'
xdotool mousemove 1055 140 click 1 mousemove 154 164 mousedown 1 mousemove 300 310 mousemove 448 456 mouseup 1
check "the box shutter shows as drawn (shots/study_shutter_drawn.png)" \
  'wait_for "region_is $viewport study_shutter_drawn.png 100" 60'
key_in() { [ "$(sqlite3 "$root/registry/machine.db" "SELECT count(*) FROM keys WHERE name = '$1'")" -gt 0 ]; }
check "the corner-text templates were read (seeded)" 'key_in ViewportAnnotations && key_in CT'
check "the thumbnail control is registered" 'key_in THUMBSHEET.ThumbSheetCtrl.2'
check "the user's name came from the account" '[ -n "$(value_in "$root/user/registry.db" UserName)" ]'
check "defaults: AuthorityType None" '[ "$(value_in "$root/registry/machine.db" AuthorityType)" = None ]'
check "defaults: the viewer module beside the program" \
  '[ "$(sqlite3 "$root/registry/machine.db" "SELECT data FROM vals JOIN keys ON keys.id = vals.key WHERE keys.name = '"'Viewing'"' AND vals.folded = '"'filename'"'")" = "$bin/libViewing.so" ]'
check "a missing installer is logged (32425)" 'grep -q "32425\].*install: file not found" "$log"'
# Closing the frame asks whether to exit; OK ends the program.
check "defaults: a serial number for the installation" \
  'value_in "$root/registry/machine.db" SerialNumber | grep -Eqx "[1-9][0-9]{8}"'
# Closing the frame asks what of the changed study is saved (Save, the
# default button, saves the distance), then whether to exit; OK ends it.
close_window viewer_window
wait_for 'xdotool search --onlyvisible --name "^Save Data$"' || fail "no Save Data question"
press_on "^Save Data$"
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "closing the viewer ends with 0" '[ "$code" = 0 ]'
check "LV_STOP, Workstation stopped, LV_END in order" 'in_order "Workstation started|LV_STOP|Workstation stopped|LV_END"'
check "the service ended with the program" '! kill -0 "$service" 2>/dev/null'
check "FirstTimeUser is gone" '[ -z "$(value_in "$root/user/registry.db" FirstTimeUser)" ]'
# The store service merged the saved change into the study's folder: a
# presentation state that DCMTK's and dicom3tools' checkers pass, listed in
# the folder's DICOMDIR (pydicom's FileSet loads both objects), its line in
# image pixels where it was drawn (the 2 x 2 image at 384 screen pixels a
# pixel) and its UID made from the installation's serial number.
pr=$(find "$stored" -name 'PR*.DCM' | head -1)
check "the distance is saved as a presentation state that dcmpschk passes" \
  '[ -n "$pr" ] && dcmpschk "$pr" 2>&1 | grep -q "Test passed"'
check "dciodvfy finds no error in it" '[ -n "$pr" ] && ! dciodvfy "$pr" 2>&1 | grep -q "^Error"'
check "the study folder's DICOMDIR lists the image and the state" \
  '/usr/bin/python3 -c "import sys; from pydicom.fileset import FileSet; sys.exit(len(FileSet(sys.argv[1])) != 2)" "$stored/DICOMDIR"'
check "its line runs from (0.51, 0.67) to (1.29, 1.19), its UID from serial $(value_in "$root/registry/machine.db" SerialNumber)" \
  '/usr/bin/python3 - "$pr" "$(value_in "$root/registry/machine.db" SerialNumber)" <<"PY"
import sys, pydicom
ds = pydicom.dcmread(sys.argv[1])
(line,) = [o for g in ds.GraphicAnnotationSequence for o in g.get("GraphicObjectSequence", [])]
want = [0.51, 0.67, 1.29, 1.19]
ok = line.GraphicType == "POLYLINE" and line.GraphicAnnotationUnits == "PIXEL" and \
    all(abs(float(a) - b) < 0.02 for a, b in zip(line.GraphicData, want)) and len(line.GraphicData) == 4
ok = ok and ds.SOPInstanceUID.startswith("1.2.999.31.4107.100.") and ("." + sys.argv[2] + ".") in ds.SOPInstanceUID
sys.exit(0 if ok else 1)
PY'
check "its shutter keeps the first pixel alone; its series is known by its label" \
  '/usr/bin/python3 - "$pr" <<"PY"
import sys, pydicom
ds = pydicom.dcmread(sys.argv[1])
edges = [int(ds.ShutterLeftVerticalEdge), int(ds.ShutterRightVerticalEdge),
         int(ds.ShutterUpperHorizontalEdge), int(ds.ShutterLowerHorizontalEdge)]
ok = ds.ShutterShape == "RECTANGULAR" and edges == [1, 1, 1, 1]
ok = ok and ds.ContentLabel != "" and ds.SeriesDescription == ds.ContentLabel
sys.exit(0 if ok else 1)
PY'

echo "== the next start on that root: the store lists the study it was given, with its saved state"
start
wait_viewer
check "the worklist pane lists the kept study again (shots/worklist_one_study_rows.png)" \
  'wait_for "rows_match $here/shots/worklist_one_study_rows.png 200" 60'
xdotool mousemove 700 892 click --repeat 2 --delay 80 1
check "opened, it shows the saved distance and shutter (shots/study_shutter.png)" \
  'wait_for "region_is $viewport study_shutter.png 100" 60'
close_window viewer_window
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 0, nothing left to save" '[ "$code" = 0 ]'

echo "== no module gives a main window: logged, told, ended in order"
sqlite3 "$root/registry/machine.db" "DELETE FROM vals WHERE key = (SELECT id FROM keys WHERE name = 'Viewing');
  DELETE FROM keys WHERE name = 'Viewing'"
rm -f "$log"
start
wait_for 'grep -q "32428\]" "$log" && xdotool search --onlyvisible --name "^Lumivue Workstation$"' || fail "no message box"
check "no main window is an error in the log" 'grep -q "32428\].*No module gave" "$log"'
service=$(ps --ppid "$pid" -o pid=,comm= | awk '/lumivue_dbserv/ { print $1 }')
press_return "$pid"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "a failed start exits with 1" '[ "$code" = 1 ]'
check "LV_START, LV_STOP and LV_END in order" 'in_order "LV_START|LV_STOP|LV_END"'
check "no 'Workstation started'" '! grep -q "Workstation started" "$log"'
check "the service ended with the program" '[ -n "$service" ] && ! kill -0 "$service" 2>/dev/null'

echo "== a data root too deep for the store's pipe: logged, told at once, ended in order"
fresh_root "$(printf 'deep%.0s' $(seq 1 20))"
start
wait_for 'xdotool search --onlyvisible --name "^Lumivue Workstation$" || finished' || fail "no message box"
check "the reason is logged (32426)" 'grep -q "32426\].*too deep for its pipe" "$log"'
press_return "$pid"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it exits with 1" '[ "$code" = 1 ]'
check "LV_START, LV_STOP and LV_END in order, never started" \
  'in_order "LV_START|LV_STOP|LV_END" && ! grep -q "Workstation started" "$log"'

echo "== a store's service that ends at its start: logged, told, ended in order"
# A file where the store's folder belongs: the service cannot open its
# study list and ends, while the program loads its modules meanwhile.
fresh_root store_file
: >"$root/store"
start
wait_for 'xdotool search --onlyvisible --name "^Lumivue Workstation$" || finished' || fail "no message box"
check "the service's end is logged (32426)" 'grep -q "32426\].*lumivue_dbservice: the local study store.s service could not be started" "$log"'
check "the box is the only window shown" '[ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" = 1 ]'
press_return "$pid"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it exits with 1" '[ "$code" = 1 ]'
check "LV_START, LV_STOP and LV_END in order, never started" \
  'in_order "LV_START|LV_STOP|LV_END" && ! grep -q "Workstation started\|Workstation stopped" "$log"'
use_root fresh

echo "== a start module's main frame: started, second starts, closed by the window"
add_module MainFrame "$frame_module"
# The per-user installer beside the program: for three seconds it watches
# the log for LV_START, which a start that waits for it cannot write yet,
# then writes its marker: "ran", or "late" when the start went on. The
# program folder is shared with the other program tests, which may start
# meanwhile: it does nothing for a program of another data root.
installer="$bin/install"
cat >"$installer" <<INSTALLER
#!/bin/sh
[ "\$LUMIVUE_ROOT" = "$root" ] || exit 0
for _ in \$(seq 15); do
  grep -q LV_START "$log" 2>/dev/null && { echo late >"$root/installer-ran"; exit 0; }
  sleep 0.2
done
echo ran >"$root/installer-ran"
INSTALLER
chmod 755 "$installer"
rm -f "$log"
start
first=$pid
wait_for '[ -n "$(the_frame)" ] && grep -q "Workstation started" "$log"' || fail "no main frame"
check "LV_START, then Workstation started" 'in_order "LV_START|Workstation started"'
check "the installer ran before the start went on" '[ "$(cat "$root/installer-ran" 2>/dev/null)" = ran ] && in_order "LV_START"'
check "the service runs as the program's child" '[ "$(service_children $first)" = 1 ]'
service=$(ps --ppid "$first" -o pid=,comm= | awk '/lumivue_dbserv/ { print $1 }')
# A second start: the first comes to the front, the second ends quietly.
xdotool windowminimize --sync "$(the_frame)" 2>/dev/null || true
start
wait_for finished || { fail "the second start did not end"; kill "$pid"; }
reap
check "the second start ends with 1" '[ "$code" = 1 ]'
check "the first frame was asked to the front and is shown" \
  'grep -q "Test frame brought to the front" "$log" && [ -n "$(the_frame)" ]'
check "the second start showed nothing" '[ ! -s "$root/out.txt" ] || ! grep -q "Only one" "$root/out.txt"'
# A first that does not answer: the second says so.
kill -STOP "$first"
start
wait_for '[ -n "$(window_of $pid)" ]' || fail "no 'Only one application' box"
check "the box is the second's" '[ -n "$(window_of $pid)" ]'
press_return "$pid"
wait_for finished || { fail "the second start did not end after its box"; kill "$pid"; }
reap
kill -CONT "$first"
pid=$first
check "the first lives on after the second gave up on it" 'kill -0 "$first" && [ -n "$(the_frame)" ]'
close_window the_frame
wait_for finished || { fail "closing the frame did not end the program"; kill "$pid"; }
reap
check "closing the frame ends with 0" '[ "$code" = 0 ]'
check "LV_STOP, Workstation stopped, LV_END in order" 'in_order "Workstation started|LV_STOP|Workstation stopped|LV_END"'
check "the service ended with the program" '! kill -0 "$service" 2>/dev/null'
check "FirstTimeUser is gone" '[ -z "$(value_in "$root/user/registry.db" FirstTimeUser)" ]'

echo "== the main frame closed while the start goes on: the program ends in order"
rm -f "$log"
LV_TEST_FRAME_CLOSES=1 start
wait_for finished || { fail "the program went on without its window"; kill "$pid"; }
reap
check "it ends with 0 or 1 by itself" '[ "$code" = 0 ] || [ "$code" = 1 ]'
check "LV_START, LV_STOP, LV_END in order" 'in_order "LV_START|LV_STOP|LV_END"'
check "no frame is left" '[ -z "$(the_frame)" ]'
# The service knows this case's data root by its environment.
services_of_root() {
  for p in $(pgrep "${1:-lumivue_dbserv}"); do
    grep -qz "^LUMIVUE_ROOT=$root\$" "/proc/$p/environ" 2>/dev/null && echo "$p"
  done
}
check "the service ended with the program" '[ -z "$(services_of_root)" ]'
check "the connection service ended with it" '[ -z "$(services_of_root lumivue_cnserv)" ]'

echo "== an installer that others may change is not run"
chmod 775 "$installer"
rm -f "$root/installer-ran" "$log"
start
wait_for 'xdotool search --onlyvisible --name "^Lumivue test frame$"' || fail "no main frame"
check "a group-writable installer is not run (32427)" '[ ! -f "$root/installer-ran" ] && grep -q "32427\]" "$log"'
close_window the_frame
wait_for finished || { fail "closing the frame did not end the program"; kill "$pid"; }
reap
rm -f "$installer"

echo "== a work folder that cannot be made ends the start in order"
sqlite3 "$root/registry/machine.db" "INSERT INTO vals (key, name, folded, type, data) SELECT id, 'WorkDirectory',
  'workdirectory', 1, '/proc/no/such/WORK' FROM keys WHERE folded = '8.0'"
rm -f "$log"
start
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "the start ends with 1" '[ "$code" = 1 ]'
check "LV_START, LV_STOP, LV_END in order, never started" \
  'in_order "LV_START|LV_STOP|LV_END" && ! grep -q "Workstation started" "$log"'
check "no main frame was made" '[ -z "$(the_frame)" ]'
sqlite3 "$root/registry/machine.db" "DELETE FROM vals WHERE folded = 'workdirectory'"

echo "== a serial number that cannot seed UIDs ends the start in order"
serial=$(value_in "$root/registry/machine.db" SerialNumber)
sqlite3 "$root/registry/machine.db" "UPDATE vals SET data = '12x' WHERE folded = 'serialnumber'"
rm -f "$log"
start
wait_for 'xdotool search --onlyvisible --name "^Lumivue Workstation$" || finished' || fail "no message box"
check "the number is logged as illegal (10650)" 'grep -q "10650\].*12x" "$log"'
press_return "$pid"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it exits with 1, never started" '[ "$code" = 1 ] && ! grep -q "Workstation started" "$log"'
sqlite3 "$root/registry/machine.db" "UPDATE vals SET data = '$serial' WHERE folded = 'serialnumber'"

echo "== the command line"
# parameters | a message box | the main frame
while IFS='|' read -r parameters box frame_shown; do
  rm -f "$log"
  # shellcheck disable=SC2086 # the parameters are words
  start $parameters
  if [ "$box" = box ]; then
    wait_for '[ -n "$(window_of $pid)" ] || finished' && [ -n "$(window_of $pid)" ] || fail "$parameters: no message box"
    press_return "$pid"
  fi
  if [ "$frame_shown" = frame ]; then
    wait_for 'xdotool search --onlyvisible --name "^Lumivue test frame$"' || fail "$parameters: no main frame"
    close_window the_frame
  fi
  wait_for finished || { fail "$parameters: the program did not end"; kill "$pid"; }
  reap
  if [ "$frame_shown" = frame ]; then want=0; else want=1; fi
  check "$parameters: exit $want" '[ "$code" = "$want" ]'
  if [ "$frame_shown" = frame ]; then check "$parameters: started" 'grep -q "LV_START" "$log"'
  else check "$parameters: not started" '! grep -q "LV_START" "$log" 2>/dev/null'; fi
done <<'CASES'
-x|box|
-nosuch|box|
-RegServer|box|
-EMBEDDING||frame
/dicomviewer||frame
CASES

echo "== the display goes away under the viewer: the program ends at once, its service with it, the stores whole"
fresh_root display_gone
own_display display_gone
start
wait_viewer
service=$(ps --ppid "$pid" -o pid=,comm= | awk '/lumivue_dbserv/ { print $1 }')
display_away
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 1" '[ "$code" = 1 ]'
check "it says why, and nothing crashed" \
  'grep -q "The display is gone" "$root/out.txt" && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'
check "the service ended with the program" 'wait_for "[ -n \"$service\" ] && ! kill -0 $service" 50'
whole_stores() {
  for db in $(find "$root" -name "*.db"); do
    [ "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok ] || return 1
  done
}
check "every store passes sqlite3's integrity check" whole_stores

echo "$failures failure(s)"
[ "$failures" = 0 ]
