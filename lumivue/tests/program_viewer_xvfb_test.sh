#!/bin/sh
# The program's viewer configuration, "lumivue -dicomviewer MOUNT-POINT", on
# an X display (run by xvfb_monitors.sh):
#   program_viewer_xvfb_test.sh LUMIVUE-PROGRAM MEDIUM-CONFIG CT-DUMP SIGNING-KEY
# The medium is an ISO 9660 image made by xorriso from a file set that
# DCMTK's dcmmkdir indexed, with the signed "registry.xml" that
# MEDIUM-CONFIG writes from the data root's settings. Mounting the image
# would need root and a kernel that reads ISO 9660, which test machines
# need not have, so xorriso extracts the image's content into a folder that
# the platform's test variable presents as an optical drive's mount point.
# The study list is read from the screen against its committed grab.
set -u
program=$1
medium_config=$2
ct_dump=$3
signing_key=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"

# A short data root (the store's pipe is a socket below it), copied beside
# the grabs at the end; the extracted medium is read-only, as a disc is.
root=$(mktemp -d /tmp/lvv.XXXXXX)
keep_root() { chmod -R u+w "$root"; cp -r "$root/." "$LV_XVFB_OUT/" 2>/dev/null; rm -rf "$root"; }
trap keep_root EXIT
export LUMIVUE_ROOT="$root"
# The viewer's private data folder, and with it its log, is made below TMPDIR.
export TMPDIR="$root/tmp"
mkdir -p "$TMPDIR"

viewer_log() { find "$TMPDIR" -path '*/lumivue-viewer-*/log/workstation.log' | head -1; }
viewer_window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1; }
medium_sums() { (cd "$medium" && find . -type f -exec sha256sum {} + | sort); }

echo "== a plain folder is no optical drive: 32633, and the start ends"
plain="$root/plain folder"
mkdir -p "$plain"
log="$root/log/workstation.log"
start -dicomviewer "$plain/"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 1" '[ "$code" = 1 ]'
check "the folder, kept whole, is no drive's mount point" 'grep -q "No drive is mounted at $plain\$" "$log"'
check "then 32633, and the start ends in order, never started" \
  'in_order "LV_START|32633] The CD-ROM could not be locked. Exited the application.|LV_STOP|LV_END" &&
   ! grep -q "Workstation started" "$log"'

echo "== the medium: DCMTK's file set with the signed settings, an ISO image of it, its content extracted"
set_dir="$root/set"
mkdir -p "$set_dir/SUB"
(cd "$set_dir" && dump2dcm -q -g +te "$ct_dump" SUB/CT1 && dcmmkdir -q +id . SUB/CT1) || fail "DCMTK made no file set"
key_pair=$(openssl rsa -in "$signing_key" -outform MSBLOB 2>/dev/null | base64 -w0)
check "the settings of the data root are written as the medium's signed registry.xml" \
  '"$medium_config" "$set_dir/registry.xml" "$key_pair"'
check "xorriso makes the ISO image" 'xorriso -as mkisofs -quiet -r -J -V LVDISC -o "$root/disc.iso" "$set_dir"'
# A mount point with a blank, as desktops name a disc's by its label.
medium="$root/media/LV DISC"
mkdir -p "$medium"
check "xorriso extracts the image's content" \
  'xorriso -osirrox on -indev "$root/disc.iso" -extract / "$medium" 2>/dev/null && [ -f "$medium/DICOMDIR" ]'
check "the image holds the DICOMDIR that dcmdump reads" 'dcmdump -q "$medium/DICOMDIR" | grep -q "Peer^Ct"'
chmod -R a-w "$medium"
before=$(medium_sums)

echo "== the medium's folder without the test variable: no optical drive either"
start -dicomviewer "$medium"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
log=$(viewer_log)
check "it ends with 1" '[ "$code" = 1 ]'
check "the medium's settings were taken (its log is in the viewer's own data folder)" '[ -n "$log" ]'
check "no drive is mounted there: 32633, never started" \
  'grep -q "No drive is mounted at $medium\$" "$log" && grep -q "32633] The CD-ROM could not be locked" "$log" &&
   ! grep -q "Workstation started" "$log"'
rm -rf "${TMPDIR:?}"/*

echo "== the medium's folder as an optical drive's mount point: the viewer lists the medium's study"
export LV_TEST_OPTICAL_MEDIA="$medium"
start -dicomviewer "$medium/"
wait_for '[ -n "$(viewer_log)" ] && grep -q "Main has thread ID" "$(viewer_log)" || finished' && ! finished ||
  fail "the viewer did not start"
log=$(viewer_log)
check "the drive is locked, then the start goes on" 'in_order "LV_START|The drive $medium is locked|Workstation started"'
# The services read the medium's keys as the program does: each is started
# with its signed registry.xml, which it verifies itself.
started_with_document() { pgrep -P "$pid" -af "/$1" | grep -qF -- "--config $medium/"; }
check "the database and connection services are started with the medium's registry.xml" \
  'wait_for "started_with_document lumivue_dbservice && started_with_document lumivue_cnservice" 150'
# The worklist pane ("Local Studies", first monitor) is the medium's list:
# its one row is the medium's study (the data root's store holds none),
# as the local store's list shows the same study in the program's test.
grab="$LV_XVFB_OUT/medium_rows.png"
rows_match() {
  import -window root -crop 320x110+652+882 +repage "$grab" &&
    apart "$grab" "$here/shots/worklist_one_study_rows.png" && [ "$n" -le 200 ]
}
check "the pane lists the medium's study (shots/worklist_one_study_rows.png)" 'wait_for rows_match 60'
check "the store of the data root holds no study" \
  '[ -z "$(find "$root/store" \( -name DICOMDIR -o -name "*.DCM" \) 2>/dev/null)" ]'
wait_for '[ -n "$(viewer_window)" ]' || fail "no viewer window to close"
python3 "$here/closewindow.py" "$(viewer_window)"
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "closing the viewer ends with 0" '[ "$code" = 0 ]'
check "the drive is unlocked at the exit" 'in_order "Workstation started|LV_STOP|The drive $medium is unlocked|LV_END"'
check "nothing on the medium changed" '[ "$(medium_sums)" = "$before" ]'
check "nothing crashed" '! grep -Eq "Sanitizer|runtime error" "$root/out.txt"'

echo "$failures failure(s)"
[ "$failures" = 0 ]
