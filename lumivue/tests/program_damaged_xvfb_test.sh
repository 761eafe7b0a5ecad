#!/bin/sh
# The program on data roots that are damaged or odd (run by
# xvfb_monitors.sh): each settings or study-list database cut in half,
# overwritten with random bytes or with text gives a start that says so in
# a box and the log, keeps the damaged file aside and lists the study on
# disk, as does an empty study list; a data root without its log folder
# gets it; a relative LUMIVUE_ROOT is that folder, not the user's own data
# root.
#   program_damaged_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

one_study="$here/shots/worklist_one_study_rows.png"
listed() { rows_match "$one_study" 200; }
ends() { kill "$pid" 2>/dev/null; reap; }

# The data root keeps its own path in its settings (the log's folder, say):
# every case runs on the one path, made afresh from the template.
echo "== the template: a data root whose store holds DCMTK's study"
fresh_root case
start
wait_viewer
check "AddData takes the study" '[ "$(add_ct_study)" = 2.25.500 ]'
check "the study is listed (shots/worklist_one_study_rows.png)" 'wait_for listed 60'
ends
rm -f "$log"
cp -a "$root" "$roots/template"
from_template() {
  rm -rf "${roots:?}/case"
  cp -a "$roots/template" "$roots/case"
  use_root case
}
# What a case leaves, beside the grabs.
keep_case() { cp -a "$root" "$LV_XVFB_OUT/$1"; }

# damage FILE KIND
damage() {
  size=$(stat -c %s "$1")
  case "$2" in
  halved) truncate -s $((size / 2)) "$1" ;;
  random) head -c "$size" /dev/urandom >"$1" ;;
  text) printf '[Settings]\nROOT=/nowhere\nthis is no database\n' >"$1" ;;
  esac
}

for file in registry/machine.db user/registry.db store/folders.db; do
  for kind in halved random text; do
    name=$(echo "$file-$kind" | tr / _)
    echo "== $file $kind"
    from_template
    damage "$root/$file" "$kind"
    rm -f "$root/$file-wal" "$root/$file-shm"
    start
    wait_for 'xdotool search --onlyvisible --name "^Lumivue Workstation$" || finished' && ! finished ||
      fail "no box about the damaged file"
    import -window root "$LV_XVFB_OUT/$name-box.png" 2>/dev/null
    press_on "^Lumivue Workstation$"
    wait_viewer
    check "the log names the damaged file and where it is kept" \
      'grep -q "32430\] $root/$file is damaged: it is kept as $root/$file.damaged-" "$log"'
    check "the damaged file is kept aside as it was" \
      '[ "$(ls "$root/$file".damaged-* | grep -cv -- "-wal$\|-shm$")" = 1 ]'
    check "a sound file takes its place" \
      '[ "$(sqlite3 "$root/$file" "PRAGMA quick_check")" = ok ]'
    check "the study on disk is listed" 'wait_for listed 60'
    ends
    keep_case "$name"
  done
done

echo "== an empty study list: the study folders on disk are listed"
from_template
: >"$root/store/folders.db"
rm -f "$root/store/folders.db-wal" "$root/store/folders.db-shm"
start
wait_viewer
check "the study on disk is listed" 'wait_for listed 60'
check "the list names its folder again" \
  '[ "$(sqlite3 "$root/store/folders.db" "SELECT StudyUid FROM Folder")" = 2.25.500 ]'
ends

echo "== a data root without its log folder gets it made"
from_template
rm -rf "$root/log"
start
wait_viewer
check "the log is written in the data root" 'grep -q "Workstation started" "$log"'
ends

echo "== a relative LUMIVUE_ROOT is the folder below the current one"
from_template
(cd "$roots" && LUMIVUE_ROOT=case HOME="$roots/home" XDG_DATA_HOME="$roots/home/data" \
  exec "$program" >"$root/out.txt" 2>&1) &
pid=$!
wait_viewer
check "the study of that root is listed" 'wait_for listed 60'
check "nothing went to the user's own data root" '[ ! -e "$roots/home/data/lumivue" ]'
ends

echo "$failures failure(s)"
[ "$failures" = 0 ]
