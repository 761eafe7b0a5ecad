#!/bin/sh
# A word-processor report in Writer's window over the report area, on an X display (run by web_xvfb.sh):
#   program_wordreport_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# The default profile set to the shipped word-processor document: opening a
# study starts Writer, whose window stands over the viewer's report area
# (against the committed grab shots/word_report_empty.png) and takes the
# text typed with xdotool; closing asks to save the report, the study's
# report holds the text (read back with dcmdump), the program ends cleanly
# and Writer with it, and after a restart the report area shows the text
# (shots/word_report.png).
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

. "$here/machinekeys.sh"

. "$here/reportarea.sh"
writer_pid() { ps --ppid "$pid" -o pid=,comm= | awk '$2 == "soffice.bin" { print $1 }'; }
# Writer's window that shows: the last one its process maps.
writer_window() { xdotool search --onlyvisible --pid "$(writer_pid)" 2>/dev/null | tail -1; }

echo "== the word-processor document, written in"
fresh_root word
start
wait_viewer
kill "$pid"
reap
set_value 'Modules\Reports\Profiles\Default' ControlTypeStructured 'Container with MS-Word'
: >"$log"
start
wait_viewer
check "AddData on the program's pipe takes the DCMTK study" '[ "$(add_ct_study)" = 2.25.500 ]'
open_study written
check "opening the study shows Writer's window" 'wait_for "[ -n \"\$(writer_window)\" ]" 600'
check "the report area shows the document (shots/word_report_empty.png)" \
  'wait_for "area_shows empty $here/shots/word_report_empty.png 300" 300'
# The caret waits in the report's first field, which Writer's window shows:
# the keys typed into the window go there.
xdotool windowfocus --sync "$(writer_window)"
xdotool type --delay 30 "Kept over a restart"
check "the typed text shows" 'wait_for "typed_shows empty" 50'
writer=$(writer_pid)
close_saving_report
check "it ends with 0, Writer has ended with it, and nothing crashed" \
  '[ "$code" = 0 ] && [ -n "$writer" ] && ! kill -0 "$writer" 2>/dev/null && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'
# The study's objects as dcmdump reads them: its structured report's text.
study_dumps() { find "$(stored_study)" -type f ! -name DICOMDIR -exec dcmdump -q +U8 {} \; 2>/dev/null; }
check "the study's report holds the typed text (dcmdump)" 'study_dumps | grep -q "Kept over a restart"'

echo "== after a restart"
: >"$log"
start
wait_viewer
open_study restarted
check "opening the study shows Writer's window again" 'wait_for "[ -n \"\$(writer_window)\" ]" 600'
check "the report area shows the text written before (shots/word_report.png)" \
  'wait_for "area_shows kept $here/shots/word_report.png 300" 300'
check "the program runs" running
kill "$pid"
reap

echo "$failures failure(s)"
[ "$failures" = 0 ]
