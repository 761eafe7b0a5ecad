# What the program's shell tests of the viewer's desktop share, sourced
# after programtest.sh: data roots of their own, the program's windows
# found, the DCMTK study told to its store's service and the worklist
# pane's rows grabbed. The caller sets program (the program), here (its
# tests folder), add_data (the store's importer) and ct_dump (the DCMTK
# dump of a CT image). Sourced, not run.

# The data roots lie in a short folder of their own: the store's pipe is a
# socket below the root, and a socket's path holds only some hundred bytes
# wherever the build tree lies. Copied beside the grabs at the end.
roots=$(mktemp -d /tmp/lvp.XXXXXX)
keep_roots() { cp -r "$roots/." "$LV_XVFB_OUT/" 2>/dev/null; rm -rf "$roots"; }
trap keep_roots EXIT
use_root() {
  root="$roots/$1"
  export LUMIVUE_ROOT="$root"
  log="$root/log/workstation.log"
}
fresh_root() {
  rm -rf "${roots:?}/$1"
  mkdir -p "$roots/$1"
  use_root "$1"
}

# The window the program opened last (a message box over the splash).
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -1; }
# Closes the window that the named function finds once the start is
# through (the framework holds it as the main window from then on; the main
# thread names itself in the log last); asked for only then, as a window
# found earlier may since have been shown anew.
close_window() {
  finder=$1
  wait_for 'grep -q "Main has thread ID" "$log"' || fail "the start did not finish"
  wait_for '[ -n "$($finder)" ]' || fail "no window to close"
  python3 "$here/closewindow.py" "$($finder)"
}
viewer_window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1; }
# Waits until the viewer's desktop shows, or the program has ended.
wait_viewer() {
  wait_for '{ grep -q "Workstation started" "$log" && [ -n "$(window_of $pid)" ]; } || finished' &&
    ! finished || fail "no viewer desktop"
}
service_children() { ps --ppid "$1" -o comm= | grep -c '^lumivue_dbserv'; }

# A study that DCMTK wrote (the dump gains the referring physician that its
# study module lacks, so that dciodvfy can judge what the viewer saves),
# told to the running program's service through the database client's
# AddData on the program's own pipe: the importer saves DCMTK's file set
# as a study of the store (stored_study), then adds that folder. Prints
# what the importer printed: the study's UID when the service took it.
stored_study() { echo "$root/store/2.25.500"; }
add_ct_study() {
  study="$root/dcmtk"
  mkdir -p "$study/SUB"
  sed '/^(0008,0050)/a (0008,0090) PN [Ref^Doc]' "$ct_dump" >"$root/ct.txt"
  (cd "$study" && dump2dcm -q -g +te "$root/ct.txt" SUB/CT1 && dcmmkdir -q +id . SUB/CT1) || fail "DCMTK made no study"
  "$add_data" "$study" 2.25.500 "$(stored_study)" 2>"$root/adddata.txt"
}

# The worklist pane ("Local Studies", first monitor): its rows below the
# column titles and the filter row.
rows="320x110+652+882"
grab_rows() { import -window root -crop "$rows" +repage "$1"; }
# rows_differ_from PICTURE LIMIT and rows_match PICTURE LIMIT: the rows
# grabbed now lie more than LIMIT pixels, or at most LIMIT pixels, apart
# from the picture; neither when the two cannot be compared.
rows_differ_from() { grab_rows "$LV_XVFB_OUT/rows.png" && apart "$LV_XVFB_OUT/rows.png" "$1" && [ "$n" -gt "$2" ]; }
rows_match() { grab_rows "$LV_XVFB_OUT/rows.png" && apart "$LV_XVFB_OUT/rows.png" "$1" && [ "$n" -le "$2" ]; }

# A display of the case's own, which the case takes away under the
# program: own_display NAME starts it and points DISPLAY at it,
# display_away stops it and points DISPLAY back at the shared one.
own_display() {
  displays="$roots/$1.number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displays" 2>/dev/null &
  server=$!
  wait_for 'grep -q "^[0-9][0-9]*$" "$displays"' || fail "the case's Xvfb did not start"
  shared_display=$DISPLAY
  export DISPLAY=":$(cat "$displays")"
}
display_away() {
  kill "$server"
  wait "$server" 2>/dev/null
  export DISPLAY="$shared_display"
}

# registry_set DATABASE KEY NAME TYPE VALUE: a value of the program's
# settings store (1 text, 4 number), its keys made where missing.
registry_set() {
  parent=0
  old=$IFS
  IFS='\'
  for part in $2; do
    folded=$(printf '%s' "$part" | tr 'A-Z' 'a-z')
    sqlite3 "$1" "insert or ignore into keys(parent, name, folded) values($parent, '$part', '$folded');"
    parent=$(sqlite3 "$1" "select id from keys where parent = $parent and folded = '$folded';")
  done
  IFS=$old
  [ "$4" = 4 ] && data=$5 || data="'$5'"
  sqlite3 "$1" "insert or replace into vals(key, name, folded, type, data)
    values($parent, '$3', '$(printf '%s' "$3" | tr 'A-Z' 'a-z')', $4, $data);"
}
