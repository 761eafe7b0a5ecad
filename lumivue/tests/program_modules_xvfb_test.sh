#!/bin/sh
# The modules of the embedded default on an X display (run by web_xvfb.sh):
#   program_modules_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# A fresh data root starts the reporting module beside the viewer and the
# tools, with its report pages found beside the program, a recorder that is
# an ISO image under the data root and cines in motion JPEG; the thumbnail
# index's series menu speaks the user's language (German). An installation
# whose settings come from an older start gains the modules it lacks and
# keeps its own values; a module removed after it was offered stays
# removed. Settings read and written with sqlite3.
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

. "$here/machinekeys.sh"

# drop_key KEY: the key, its sub-keys and their values go.
drop_key() {
  below="$paths, d(id) as (select id from p where p.path = '$app\\$1' union all
    select k.id from keys k join d on k.parent = d.id)"
  machine "$below delete from vals where key in (select id from d)"
  machine "$below delete from keys where id in (select id from d)"
}
# Each start after the first logs into an emptied log.
restart() { : >"$log"; start; }
# A page of the default profile, its path read with "/" for "\\".
page_exists() { [ -f "$(value 'Modules\Reports\Profiles\Default' "$1" | tr '\\' /)" ]; }
module_started() { grep -q "	$1: module successfully initialized" "$log"; }
# Ends the program as a user does: its window closed, the exit question answered.
end_program() {
  close_window viewer_window
  wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "$1: no exit question"
  press_on "^Lumivue$"
  wait_for finished || { fail "$1: the program did not end"; kill "$pid"; }
  reap
  check "$1: it ends with 0, and nothing crashed" \
    '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'
}

echo "== a fresh data root"
fresh_root fresh
start
wait_viewer
for module in Common Reports ToolSuite Viewing; do
  check "the module $module starts" "module_started $module"
done
programdir=$(dirname "$program")
check "the program's folder is PROGRAMDIR" \
  '[ "$(machine "select cast(data as text) from vals where folded = '\''programdir'\''")" = "$programdir" ]'
check "the default profile's HTML page lies beside the program" 'page_exists HtmlScriptFile'
check "the structured-report page lies beside the program" 'page_exists XmlScriptFile'
check "the default profile's word-processor document lies beside the program" 'page_exists WordTemplateFile'
check "the default profile's browser page lies beside the program" 'page_exists BrowserURL'
check "cines are written as motion JPEG" '[ "$(value "Modules\Viewing" ExportAviFourCC)" = MJPG ]'
check "the recorder is an ISO image under the data root" \
  '[ "$(value "Modules\Viewing" BurnRecorder)" = "stdio:$root/cdburn.iso" ] && [ -d "$root/cdburn" ]'
end_program fresh

echo "== the thumbnail index's series menu in German"
# The user's language, a value of the user's layer.
sqlite3 "$root/user/registry.db" "insert or replace into vals(key, name, folded, type, data)
  select id, 'Language', 'language', 1, 'de-de' from keys where folded = '8.0' and parent =
  (select id from keys where folded = 'lumivue' and parent = (select id from keys where folded = 'ostrel'))"
restart
wait_viewer
check "AddData on the program's pipe takes the DCMTK study" '[ "$(add_ct_study)" = 2.25.500 ]'
wait_for 'xdotool mousemove 700 892 click --repeat 2 --delay 80 1; sleep 1; grep -q "loading IOD" "$log"' 30 ||
  fail "the study did not open"
# The series' thumbnail, right-clicked until its menu shows.
menu_grab="$LV_XVFB_OUT/thumbsheet_menu_de.png"
menu_shows() {
  xdotool key Escape mousemove 150 900 click 3
  sleep 1
  import -window root -crop 200x100+150+895 +repage "$menu_grab" && apart "$menu_grab" "$1" && [ "$n" -le 150 ]
}
check "the menu shows its German texts, no text ids (shots/thumbsheet_menu_de.png)" \
  'wait_for "menu_shows $here/shots/thumbsheet_menu_de.png" 10'
xdotool key Escape
end_program german

echo "== settings from an older start"
# The reporting module unknown to that start, a compressor of the user's own.
drop_key 'Modules\Reports'
machine "delete from vals where folded = 'offeredmodules'"
set_value 'Modules\Viewing' ExportAviFourCC XVID
restart
wait_viewer
check "the reporting module joins it and starts" "module_started Reports"
check "the user's compressor stays" '[ "$(value "Modules\Viewing" ExportAviFourCC)" = XVID ]'
check "every module is offered" \
  '[ "$(machine "select hex(data) from vals where folded = '\''offeredmodules'\''")" = \
     "$(printf "Viewing\000ToolSuite\000Reports\000" | od -An -tx1 | tr -d " \n" | tr a-f A-F)" ]'
end_program older

echo "== a module removed after it was offered"
drop_key 'Modules\Reports'
restart
wait_viewer
check "the reporting module stays removed" '! module_started Reports && [ -z "$(value "Modules\Reports" Filename)" ]'
check "the viewer starts" "module_started Viewing"
end_program removed

echo "$failures failure(s)"
[ "$failures" = 0 ]
