#!/bin/sh
# An HTML report kept over a restart, on an X display (run by web_xvfb.sh):
#   program_htmlreport_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# The default profile set to the HTML report page: the page shows in the
# viewer's report area, the text typed there with xdotool is saved when the
# program closes, and after a restart the study's report area shows it
# again (against the committed grab shots/html_report.png).
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

. "$here/machinekeys.sh"

. "$here/reportarea.sh"

echo "== the HTML page, written in"
fresh_root html
start
wait_viewer
kill "$pid"
reap
set_value 'Modules\Reports\Profiles\Default' ControlTypeStructured 'Container with HTML'
: >"$log"
start
wait_viewer
check "AddData on the program's pipe takes the DCMTK study" '[ "$(add_ct_study)" = 2.25.500 ]'
open_study written
# The page with the patient's name in its head, its text empty.
check "the report area shows the page (shots/html_report_empty.png)" \
  'wait_for "area_shows page $here/shots/html_report_empty.png 150" 150'
xdotool mousemove 480 930 click 1
sleep 0.5
xdotool type --delay 30 "Kept over a restart"
check "the typed text shows" 'wait_for "typed_shows page" 50'
close_saving_report
check "it ends with 0, and nothing crashed" \
  '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'

echo "== after a restart"
: >"$log"
start
wait_viewer
open_study restarted
check "the study's report area shows the text written before (shots/html_report.png)" \
  'wait_for "area_shows kept $here/shots/html_report.png 150" 150'
check "the program runs" running
kill "$pid"
reap

echo "$failures failure(s)"
[ "$failures" = 0 ]
