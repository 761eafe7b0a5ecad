#!/bin/sh
# The local worklist's lists defined through its dialogs, as a user does,
# and shown in the viewer's worklist pane (run by xvfb_monitors.sh):
#   program_worklists_xvfb_test.sh LUMIVUE-PROGRAM CT-DUMP
# Real peers on loopback ports of their own: Orthanc holding two studies
# that storescu sent (a study list over the DICOM node), DCMTK's wlmscpfs
# with two worklist files that dump2dcm wrote (a Modality Worklist), and a
# folder of two studies that dcmmkdir indexed (a media list). Each list is
# added in Worklist > Configure Lists, chosen in the pane's popup (Lists,
# the last one) and queried; its rows are read from the screen against
# their committed grab, beside what findscu answers. Without Direct View a
# medium's study is not viewed. A new start, Direct View on, shows the list
# chosen last; a medium's study opens from it (against its committed grab),
# read from the medium, which stays as it was; a file gone is named in the
# log, and a broken DICOMDIR gives the viewer's boxes. With the connection
# service's port and both nodes as its origins (Orthanc and DCMTK's
# dcmqrscp, each naming the workstation's AE title as a move destination),
# a node's study opens from its list: moved into the store, shown against
# its committed grab, and listed in the store's index afterwards. Leaving
# it shows no box: the store keeps it marked as seen, and a distance drawn
# on it is kept there as a presentation state (dcmpschk, pydicom).
set -u
program=$1
ct_dump=$2
add_data=unused
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"

for tool in Orthanc wlmscpfs findscu storescu dump2dcm dcmmkdir echoscu; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "$tool is missing: scripts/deps.sh installs it"; exit 1; }
done
orthanc=$(command -v Orthanc || echo /usr/sbin/Orthanc)

# A free loopback port from 11000 up, drawn at random.
free_port() {
  python3 -c 'import random, socket
while True:
    p = random.randint(11000, 30000)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p)); print(p); break
    except OSError:
        pass
    finally:
        s.close()'
}

# click_in NAME X Y: a click at X,Y inside the last visible window of that
# name (a dialog lies where its owner is, on either monitor).
click_in() {
  w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
  [ -n "$w" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
shows() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# until_shown NAME COMMAND: the command, again while the window of that
# name has not come (a click before a dialog takes input is lost).
until_shown() {
  tries=0
  while ! shows "$1"; do
    tries=$((tries + 1))
    [ $tries -gt 30 ] && return 1
    eval "$2"
    wait_for "shows '$1'" 10
  done
}
until_gone() {
  tries=0
  while shows "$1"; do
    tries=$((tries + 1))
    [ $tries -gt 30 ] && return 1
    eval "$2"
    wait_for "! shows '$1'" 10
  done
}
# type_in NAME X Y TEXT: the text into the edit at X,Y of the window.
type_in() { click_in "$1" "$2" "$3" && xdotool key ctrl+a && xdotool type --delay 20 "$4"; }

main_dlg="^Configure Lumivue Default HIS/RIS Implementation$"
psl_dlg="^Patient/Study List$"
source_dlg="^Source$"
dwl_dlg="^DICOM Worklist$"
results_box="^Loading Studies$"

# Worklist > Configure Lists, by its keys (Alt+W, then F) in the left
# monitor's frame, wherever other modules' menus put the menu.
open_config() {
  until_shown "$main_dlg" 'xdotool windowfocus --sync "$(viewer_window)" 2>/dev/null; xdotool key alt+w;
    wait_for "[ \$(windows) -gt 2 ]" 10; xdotool key f'
}
close_config() { until_gone "$main_dlg" 'click_in "$main_dlg" 334 282'; }
# study_list DESCRIPTION TYPE-ROW FIELDS...: a study list of one source,
# its kind the TYPE-ROW-th entry of the source dialog's drop-down list;
# each field "Y=TEXT" typed into the edit at that height.
study_list() {
  description=$1 type_row=$2
  shift 2
  until_shown "$psl_dlg" 'click_in "$main_dlg" 130 22; click_in "$main_dlg" 505 142' || return 1
  type_in "$psl_dlg" 270 20 "$description"
  until_shown "$source_dlg" 'click_in "$psl_dlg" 373 94' || return 1
  before=$(windows)
  click_in "$source_dlg" 263 21
  # The drop-down list opens below the field, one entry every 20 pixels.
  wait_for '[ "$(windows)" -gt "$before" ]' 25 || return 1
  click_in "$source_dlg" 170 $((22 + 20 * type_row))
  for field in "$@"; do
    type_in "$source_dlg" 165 "${field%%=*}" "${field#*=}"
  done
  until_gone "$source_dlg" 'click_in "$source_dlg" 171 169' || return 1
  until_gone "$psl_dlg" 'click_in "$psl_dlg" 205 193'
}
# The pane's popup: Lists, the last list (the one added last).
show_last_list() {
  xdotool mousemove 700 950 click 3
  wait_for '[ "$(windows)" -gt 2 ]' 50 || return 1
  xdotool key l Up Return
}
# A query of the pane's list with TEXT in the patient's name field.
query_names() {
  xdotool mousemove "$1" 871 click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
}

# Closes the viewer's frame, answers the exit question where the program
# asks it, and reaps the program into $code.
close_viewer() {
  wait_for '[ -n "$(viewer_window)" ]' || fail "no viewer window to close"
  python3 "$here/closewindow.py" "$(viewer_window)"
  wait_for 'finished || shows "^Lumivue$"'
  finished || press_on "^Lumivue$"
  wait_for finished || { import -window root "$LV_XVFB_OUT/not_ended.png"; fail "the program did not end"; kill "$pid"; }
  reap
}

peers="$roots/peers"
mkdir -p "$peers"

echo "== the peers: Orthanc with two studies, wlmscpfs with two worklist items, a medium of two studies"
node_port=$(free_port)
# The port of the connection service's storage SCP, which both nodes know
# under the workstation's AE title as a move destination.
cn_port=$(free_port)
cat >"$peers/orthanc.json" <<EOF
{ "Name": "LvWorklists", "StorageDirectory": "$peers/orthanc", "IndexDirectory": "$peers/orthanc",
  "DicomAet": "ORTHWL", "DicomPort": $node_port, "HttpServerEnabled": false, "RemoteAccessAllowed": false,
  "DicomModalities": { "lumivue": [ "OSTREL_DICOM40", "127.0.0.1", $cn_port ] },
  "DicomCheckCalledAet": false, "DicomAlwaysAllowEcho": true, "DicomAlwaysAllowStore": true,
  "DicomAlwaysAllowFind": true, "Plugins": [] }
EOF
"$orthanc" "$peers/orthanc.json" >"$peers/orthanc.log" 2>&1 &
orthanc_pid=$!
wl_port=$(free_port)
mkdir -p "$peers/wl/WLAE"
touch "$peers/wl/WLAE/lockfile"
for n in 1 2; do
  cat >"$peers/wl$n.txt" <<EOF
(0008,0005) CS [ISO_IR 100]
(0008,0050) SH [ACCWL$n]
(0010,0010) PN [Wl^Patient$n]
(0010,0020) LO [WP$n]
(0010,0030) DA [19800101]
(0010,0040) CS [F]
(0020,000d) UI [2.25.80$n]
(0032,1060) LO [CT Head $n]
(0040,1001) SH [RP$n]
(0040,0100) SQ (Sequence with explicit length #=1)
  (fffe,e000) na (Item with explicit length #=6)
    (0008,0060) CS [CT]
    (0040,0001) AE [CTSCANNER]
    (0040,0002) DA [2024030$n]
    (0040,0003) TM [090000]
    (0040,0007) LO [Step $n]
    (0040,0009) SH [SPS$n]
  (fffe,e00d) na (ItemDelimitationItem for re-encoding)
(fffe,e0dd) na (SequenceDelimitationItem for re-encoding)
EOF
  dump2dcm -q "$peers/wl$n.txt" "$peers/wl/WLAE/item$n.wl" || fail "dump2dcm made no worklist file"
done
wlmscpfs -dfp "$peers/wl" "$wl_port" >"$peers/wlmscpfs.log" 2>&1 &
wl_pid=$!
# dcmqrscp as a second node, its host table naming the workstation.
qr_port=$(free_port)
mkdir -p "$peers/qr"
cat >"$peers/dcmqrscp.cfg" <<EOF
NetworkTCPPort = $qr_port
MaxPDUSize = 16384
MaxAssociations = 16
HostTable BEGIN
lumivue = (OSTREL_DICOM40, 127.0.0.1, $cn_port)
HostTable END
VendorTable BEGIN
VendorTable END
AETable BEGIN
QRSCP $peers/qr RW (100, 1024mb) ANY
AETable END
EOF
dcmqrscp -c "$peers/dcmqrscp.cfg" >"$peers/dcmqrscp.log" 2>&1 &
qr_pid=$!
stop_peers() {
  kill "$orthanc_pid" "$wl_pid" "$qr_pid" 2>/dev/null
  wait "$orthanc_pid" "$wl_pid" "$qr_pid" 2>/dev/null
}
# One study of the CT dump as a file: UIDs from the number, the patient's name.
study_file() {
  sed -e "s/2\.25\.501/$1.1/; s/2\.25\.500/$1/; s/2\.25\.510/$1.2/; s/Peer^Ct/$2/; s/\[P1\]/[$3]/" "$ct_dump" >"$peers/s.txt" &&
    dump2dcm -q -g +te "$peers/s.txt" "$4"
}
for n in 1 2; do study_file "2.25.70$n" "Node^Patient$n" "NP$n" "$peers/node$n.dcm" || fail "no node study"; done
study_file 2.25.703 "Qr^Patient" QP1 "$peers/qr1.dcm" || fail "no study for dcmqrscp"
check "Orthanc listens" 'wait_for "echoscu -aec ORTHWL 127.0.0.1 $node_port" 100'
check "storescu stores both studies in Orthanc" \
  'storescu -aec ORTHWL 127.0.0.1 "$node_port" "$peers/node1.dcm" "$peers/node2.dcm"'
node_names=$(findscu -S -aec ORTHWL 127.0.0.1 "$node_port" -k QueryRetrieveLevel=STUDY -k PatientName \
  -k StudyInstanceUID 2>&1 | sed -n 's/.*(0010,0010) PN \[\([^]]*\)\].*/\1/p' | tr -d ' ' | sort | tr '\n' ' ')
check "findscu finds the two studies in Orthanc" '[ "$node_names" = "Node^Patient1 Node^Patient2 " ]'
check "dcmqrscp listens" 'wait_for "echoscu -aec QRSCP 127.0.0.1 $qr_port" 100'
check "storescu stores a study in dcmqrscp" 'storescu -aec QRSCP 127.0.0.1 "$qr_port" "$peers/qr1.dcm"'
check "wlmscpfs listens" 'wait_for "echoscu -aec WLAE 127.0.0.1 $wl_port" 100'
wl_names=$(findscu -W -aec WLAE 127.0.0.1 "$wl_port" -k PatientName -k PatientID 2>&1 |
  sed -n 's/.*(0010,0010) PN \[\([^]]*\)\].*/\1/p' | tr -d ' ' | sort | tr '\n' ' ')
check "findscu -W gets the two worklist items" '[ "$wl_names" = "Wl^Patient1 Wl^Patient2 " ]'
medium="$peers/medium"
mkdir -p "$medium/IMAGES"
for n in 1 2; do study_file "2.25.90$n" "Media^Patient$n" "MP$n" "$medium/IMAGES/IM$n" || fail "no media study"; done
check "dcmmkdir indexes the medium" '(cd "$medium" && dcmmkdir -q +id . IMAGES/IM1 IMAGES/IM2)'

fresh_root worklists
start
wait_viewer
check "the defaults give the workstation its own AE title" \
  '[ "$(sqlite3 "$root/registry/machine.db" "select data from vals where name = '"'"'AETitle'"'"'")" = OSTREL_DICOM40 ]'

echo "== a study list over the DICOM node, defined through the dialogs"
check "Worklist > Configure Lists opens the local worklist's configuration" open_config
check "the list of one DICOM Server source is added" \
  'study_list "Node Studies" 2 "51=127.0.0.1" "80=ORTHWL" "139=$node_port"'
check "OK closes the configuration" close_config
check "the pane's popup shows the new list, which queries the node" show_last_list
check "the pane lists the two studies findscu finds (shots/worklists_node_rows.png)" \
  'wait_for "rows_match $here/shots/worklists_node_rows.png 200" 100'
cp "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/worklists_node_rows.png"
import -window root "$LV_XVFB_OUT/worklists_node_screen.png"

echo "== a failed View of a node's study leaves the empty viewer open"
check "a double-click on the node's first study shows why it is not viewed" \
  'xdotool mousemove 700 892 click --repeat 2 --delay 100 1 && wait_for "shows \"\$results_box\"" 100'
# While the box is up the frames take no input: more double-clicks on the
# row start no second load, and the box stays the only one.
boxes() { xdotool search --onlyvisible --name "$results_box" 2>/dev/null | wc -l; }
for again in 1 2 3; do xdotool mousemove 700 892 click --repeat 2 --delay 80 1; done
check "more double-clicks on the row while it shows open no second box" \
  '! wait_for "[ \$(boxes) -gt 1 ]" 25 && [ "$(boxes)" = 1 ]'
[ "$(boxes)" = 1 ] ||
  { echo "  $(boxes) boxes show (worklists_boxes.png)"; import -window root "$LV_XVFB_OUT/worklists_boxes.png"; }
check "the box closes" 'until_gone "$results_box" "press_on \"\$results_box\""'
# The pane's popup opens only once the viewer has handled what the failed
# load left it (a modal exit question would hold it back).
check "the viewer takes the pane's popup again" \
  'xdotool mousemove 700 950 click 3 && wait_for "[ \$(windows) -gt 2 ] || shows \"^Lumivue\$\"" 50 &&
   [ "$(windows)" -gt 2 ]'
check "and asks nothing: no exit question, the program runs" '! shows "^Lumivue$" && ! finished'
xdotool windowfocus --sync "$(xdotool search --onlyvisible --pid "$pid" | tail -1)" 2>/dev/null
xdotool key Escape
wait_for '[ "$(windows)" -le 2 ]' 50 || fail "the popup did not close"

echo "== a Modality Worklist, defined through the dialogs"
check "Worklist > Configure Lists opens again" open_config
check "the worklist of wlmscpfs is added" \
  'until_shown "$dwl_dlg" "click_in \"\$main_dlg\" 232 22; click_in \"\$main_dlg\" 505 142" &&
   type_in "$dwl_dlg" 240 20 "Modality Worklist" && type_in "$dwl_dlg" 240 72 127.0.0.1 &&
   type_in "$dwl_dlg" 240 98 WLAE && type_in "$dwl_dlg" 155 125 "$wl_port" &&
   until_gone "$dwl_dlg" "click_in \"\$dwl_dlg\" 146 169"'
check "OK closes the configuration" close_config
check "the pane's popup shows the worklist" show_last_list
# A worklist waits for its query: typed again until the pane has taken it.
check "a query of the patients' names goes to the worklist" \
  'wait_for "query_names 720 Wl\\* && grep -q \"Querying DICOM Modality Worklist SCP\" \"\$log\"" 50'
check "the pane lists the two items findscu -W gets (shots/worklists_mwl_rows.png)" \
  'wait_for "rows_match $here/shots/worklists_mwl_rows.png 200" 100'
cp "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/worklists_mwl_rows.png"
import -window root "$LV_XVFB_OUT/worklists_mwl_screen.png"
check "the log counts them" 'grep -q "SCP answered with 2 scheduled procedures" "$log"'

echo "== a media list over the DICOMDIR folder, defined through the dialogs"
check "Worklist > Configure Lists opens again" open_config
check "the list of one DICOM Volume source is added" 'study_list "Media Studies" 3 "51=$medium"'
check "OK closes the configuration" close_config
check "the pane's popup shows the media list" show_last_list
check "the pane lists the medium's two studies (shots/worklists_media_rows.png)" \
  'wait_for "rows_match $here/shots/worklists_media_rows.png 200" 100'
cp "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/worklists_media_rows.png"
import -window root "$LV_XVFB_OUT/worklists_media_screen.png"
# Direct View is off: a study the store does not hold is not viewed.
check "without Direct View a double-click on the medium's first study shows why it is not viewed" \
  'xdotool mousemove 700 892 click --repeat 2 --delay 100 1 && wait_for "shows \"\$results_box\"" 100 &&
   until_gone "$results_box" "press_on \"\$results_box\"" && running'

echo "== the lists are kept"
check "the three definitions are in the machine's settings" \
  '[ "$(sqlite3 "$root/registry/machine.db" "select count(*) from vals where name = '"'"'Description'"'"' and
     data in ('"'"'Node Studies'"'"', '"'"'Modality Worklist'"'"', '"'"'Media Studies'"'"')")" = 3 ]'
close_viewer
check "closing the viewer ends with 0" '[ "$code" = 0 ]'
check "nothing crashed" '! grep -Eq "Sanitizer|runtime error" "$root/out.txt"'

echo "== a new start shows the list chosen last"
# Direct View on (the Machine page's check box), so that a study the store
# does not hold is read from where its list found it.
app='Software\Ostrel\Lumivue\8.0'
registry_set "$root/user/registry.db" "HKEY_CURRENT_USER\\$app\\Modules\\Viewing\\DirectView" Enabled 4 1
# The connection service receives on its port and knows both nodes as
# origins; a node's study is retrieved from Direct View's retrieve AE title.
machine_db="$root/registry/machine.db"
cn_key="HKEY_LOCAL_MACHINE\\$app\\ConnectionService"
registry_set "$machine_db" "$cn_key" Port 4 "$cn_port"
origin() {
  for value in "UID 1 $4" "Name 1 $2" "AETitle 1 $2" "HostName 1 127.0.0.1" "Port 4 $3"; do
    set -- "$1" "$2" "$3" "$4" $value
    registry_set "$machine_db" "$cn_key\\Origins\\$1" "$5" "$6" "$7"
  done
}
origin Orthanc ORTHWL "$node_port" 2.25.601
origin Archive QRSCP "$qr_port" 2.25.602
retrieve_from() {
  registry_set "$root/user/registry.db" "HKEY_CURRENT_USER\\$app\\Modules\\Viewing\\DirectView" RetrieveAETitle 1 "$1"
}
retrieve_from ORTHWL
start
wait_viewer
# No row has the caret's frame before the list is used.
check "the pane lists the medium's two studies again (shots/worklists_media_rows_again.png)" \
  'wait_for "rows_match $here/shots/worklists_media_rows_again.png 200" 100'
cp "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/worklists_media_rows_again.png"

echo "== a medium's study viewed from the media list"
region_is() {
  import -window root -crop "$1" +repage "$LV_XVFB_OUT/$2" && apart "$LV_XVFB_OUT/$2" "$here/shots/$2" && [ "$n" -le "$3" ]
}
viewport="968x754+4+60"
medium_sums() { (cd "$medium" && find . -type f | sort | xargs md5sum); }
medium_sums >"$peers/medium.sums"
xdotool mousemove 700 892 click --repeat 2 --delay 100 1
check "a double-click on its first study shows the image from the medium (shots/worklists_media_study.png)" \
  'wait_for "region_is $viewport worklists_media_study.png 100" 60'
import -window root "$LV_XVFB_OUT/worklists_media_study_screen.png"
check "the viewer read the medium's file and wrote nothing there" '[ "$(medium_sums)" = "$(cat "$peers/medium.sums")" ]'
check "the store got no copy of it: its index lists no folder of it" \
  '[ ! -e "$root/store/2.25.901" ] && [ "$(sqlite3 "$root/store/folders.db" "SELECT count(*) FROM Folder WHERE StudyUid = '"'2.25.901'"'")" = 0 ]'

echo "== a medium whose file is missing, and one whose DICOMDIR is broken"
# view_fails ROW-Y: a double-click on that row brings the Direct View box
# that the study cannot be read (grabbed), then the viewer's box that
# nothing could be loaded; each closes, and the program runs on.
view_fails() {
  xdotool mousemove 700 "$1" click --repeat 2 --delay 100 1 && wait_for "shows '^Direct View\$'" 100 &&
    import -window root "$LV_XVFB_OUT/worklists_media_failed_box.png" &&
    until_gone "^Direct View\$" "press_on '^Direct View\$'" &&
    wait_for "shows '^Viewer\$'" 100 && until_gone "^Viewer\$" "press_on '^Viewer\$'" &&
    [ "$(windows)" -le 2 ] && running
}
mv "$medium/IMAGES/IM2" "$peers/IM2"
medium_sums >"$peers/medium.sums"
# The record of the missing file is shown without pixels: its viewport
# says on black that the image cannot be drawn, and the log names the file.
check "the second study, its file gone, opens with the missing file named in the log" \
  'xdotool mousemove 700 908 click --repeat 2 --delay 100 1 &&
   wait_for "grep -q \"IMAGES/IM2: cannot open file\" \"\$log\"" 100 && running'
check "its viewport tells that the image cannot be drawn (shots/worklists_media_missing.png)" \
  'wait_for "region_is $viewport worklists_media_missing.png 100" 60'
import -window root "$LV_XVFB_OUT/worklists_media_missing_screen.png"
check "the log tells why: the image has no pixels to draw" 'grep -q "Empty image (0 pixels to draw)" "$log"'
check "the first study still opens" 'xdotool mousemove 700 892 click --repeat 2 --delay 100 1 &&
  wait_for "region_is $viewport worklists_media_study.png 100" 60'
cp "$medium/DICOMDIR" "$peers/DICOMDIR.good"
head -c 300 "$peers/DICOMDIR.good" >"$medium/DICOMDIR"
medium_sums >"$peers/medium.sums"
check "with the DICOMDIR cut short the first study is not shown: a box says so" 'view_fails 892'
check "the medium is as it was left: nothing was written there" '[ "$(medium_sums)" = "$(cat "$peers/medium.sums")" ]'
check "and the log tells what failed" 'grep -q "failed to find study 2.25.901 in DICOMDIR" "$log"'

# view_node STUDY-UID SHOT: a double-click on the pane's first row shows
# the node's study as the committed grab has it, once the connection
# service has moved it into the store, which lists it afterwards (its
# image, "<study>.1", in a file of the study's folder, as dcmdump reads it).
folder_of() { sqlite3 "$root/store/folders.db" "SELECT Path FROM Folder WHERE StudyUid = '$1'"; }
in_store() {
  [ "$(sqlite3 "$root/store/folders.db" "SELECT count(*) FROM Folder WHERE StudyUid = '$1'")" = 1 ] &&
    find "$(folder_of "$1")" -type f ! -name DICOMDIR -exec dcmdump -q +P 0008,0018 {} + 2>/dev/null |
    grep -q "\[$1\.1\]"
}
view_node() {
  xdotool mousemove 700 892 click --repeat 2 --delay 100 1
  check "a double-click on the node's first study shows its image, moved from the node (shots/$2)" \
    "wait_for 'region_is $viewport $2 100' 300"
  import -window root "$LV_XVFB_OUT/${2%.png}_screen.png"
  check "the study is local afterwards: its file in the store, whose index lists it" "wait_for 'in_store $1' 300"
}
echo "== a study of Orthanc viewed from the node list"
check "the pane's popup shows the node list again, which queries the node" \
  'xdotool mousemove 700 950 click 3 && wait_for "[ \$(windows) -gt 2 ]" 50 && xdotool key l Up Up Up Return'
check "the pane lists the two studies of Orthanc again (shots/worklists_node_rows.png)" \
  'wait_for "rows_match $here/shots/worklists_node_rows.png 200" 100'
view_node 2.25.701 worklists_node_study.png

# leave_node_study NAME [save]: closing the viewer leaves the moved study:
# it is in the store already, so only the user's work on it is saved there
# (with "save", a Save Data question comes first and its default, Save,
# is taken), and no box says that the changes could not be saved (the
# screen grabbed as NAME_left.png).
save_box="^Save Changes$"
leave_node_study() {
  python3 "$here/closewindow.py" "$(viewer_window)"
  if [ "${2:-}" = save ]; then
    check "closing the viewer asks what of the study's work is saved" 'wait_for "shows \"^Save Data\$\"" 100' &&
      press_on "^Save Data$"
  fi
  wait_for 'finished || shows "^Lumivue$" || shows "$save_box"' 100
  import -window root "$LV_XVFB_OUT/${1}_left.png"
  check "leaving the moved study shows no box that the changes could not be saved" '! shows "$save_box"'
  check "and logs no failed save or update" '! grep -Eq ":(3224[0-3]|1113[5-7])\]" "$log"'
  shows "$save_box" && { kill "$pid"; wait_for finished; }
  finished || press_on "^Lumivue$"
  wait_for finished || { fail "the program did not end"; kill "$pid"; }
  reap
}
leave_node_study orthanc
check "it ends with 0, and nothing crashed" '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error" "$root/out.txt"'
check "the store keeps the study marked as seen, in its folder's DICOMDIR (pydicom)" \
  '/usr/bin/python3 - "$(folder_of 2.25.701)/DICOMDIR" <<"PY"
import sys, pydicom
ds = pydicom.dcmread(sys.argv[1])
studies = [r for r in ds.DirectoryRecordSequence if r.DirectoryRecordType == "STUDY"]
status = [r[0x3109, 0x1002].value for r in studies if (0x3109, 0x1002) in r]
status = [v.decode() if isinstance(v, bytes) else v for v in status]
sys.exit(0 if len(studies) == 1 and [v.strip() for v in status] == ["SEEN"] else 1)
PY'

echo "== a study of dcmqrscp viewed from a node list of its own"
retrieve_from QRSCP
start
wait_viewer
check "Worklist > Configure Lists opens" open_config
check "the list of dcmqrscp is added" 'study_list "Archive Studies" 2 "51=127.0.0.1" "80=QRSCP" "139=$qr_port"'
check "OK closes the configuration" close_config
check "the pane's popup shows the new list" show_last_list
check "the pane lists the study of dcmqrscp (shots/worklists_qr_rows.png)" \
  'wait_for "rows_match $here/shots/worklists_qr_rows.png 200" 100'
view_node 2.25.703 worklists_qr_study.png
# The annotation card's Distance, then a distance drawn by press, drag and
# release on the moved study's image: work of the user, which leaving saves.
xdotool mousemove 1263 239 click 1
check "the annotation card shows (shots/annotation_card.png)" 'wait_for "region_is 250x150+990+78 annotation_card.png 100" 60'
xdotool mousemove 1174 156 click 1 mousemove 300 310 mousedown 1 mousemove 448 408 mousemove 592 505 mouseup 1
check "a distance is drawn on the image" 'wait_for "! region_is $viewport worklists_qr_study.png 100" 60'
leave_node_study dcmqrscp save
check "it ends with 0, and nothing crashed" '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error" "$root/out.txt"'
# The distance is kept in the store beside the moved image: a presentation
# state of the image that dcmpschk passes, indexed by the store and listed
# with the image in the study folder's DICOMDIR (pydicom's FileSet).
qr_pr=$(find "$(folder_of 2.25.703)" -name 'PR*' -type f | head -1)
check "the distance is kept as a presentation state that dcmpschk passes" \
  '[ -n "$qr_pr" ] && dcmpschk "$qr_pr" 2>&1 | grep -q "Test passed"'
check "it draws one line on the moved image" \
  '/usr/bin/python3 - "$qr_pr" <<"PY"
import sys, pydicom
ds = pydicom.dcmread(sys.argv[1])
(line,) = [o for g in ds.GraphicAnnotationSequence for o in g.get("GraphicObjectSequence", [])]
(ref,) = [i for s in ds.ReferencedSeriesSequence for i in s.ReferencedImageSequence]
sys.exit(0 if line.GraphicType == "POLYLINE" and ref.ReferencedSOPInstanceUID == "2.25.703.1" else 1)
PY'
check "the store's index lists it with the image" \
  '[ "$(sqlite3 "$root/store/folders.db" "SELECT count(*) FROM Image WHERE StudyUid = '"'2.25.703'"'")" = 2 ]'
check "the study folder's DICOMDIR lists the image and the state" \
  '/usr/bin/python3 -c "import sys; from pydicom.fileset import FileSet; sys.exit(len(FileSet(sys.argv[1])) != 2)" "$(folder_of 2.25.703)/DICOMDIR"'
stop_peers

echo "$failures failure(s)"
[ "$failures" = 0 ]
