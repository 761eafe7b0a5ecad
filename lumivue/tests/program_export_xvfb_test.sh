#!/bin/sh
# The viewer's exports on a fresh data root, as a user meets them (run by
# xvfb_monitors.sh):
#   program_export_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# A series of three CT images that DCMTK wrote is opened in the viewer and
# exported through the menus with the embedded defaults only: an image
# saved as JPEG into the burn folder "<data root>/cdburn" is burned into
# the ISO image "<data root>/cdburn.iso", which xorriso lists, and a
# second one joins it there; a cine exported as AVI is a motion JPEG file
# of three frames to ffprobe. After each export no dialog stays open.
set -u
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"
. "$here/uitexts.sh"

windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
# The newest of the program's visible windows that are not among the given ones.
new_window() { windows | grep -vxF "$1" | tail -1; }
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
texts="$LV_XVFB_OUT/texts.txt"
export LV_UI_TEXTLOG="$texts"
# Clicks ITEM of the menu-bar menu TITLE, or of the popup that a
# right-click at @X,Y opens (left monitor). Each step waits for the
# program's answer (a loaded machine may take long): the menu's items are
# written before its window shows, so the click waits for the window too.
menu_item() {
  before=$(lines)
  shown=$(windows)
  case "$1" in
    @*) at=${1#@}; set -- "${at%,*}" "${at#*,}" 3 "$2" ;;
    *)
      xy=$(centre_of "$(last_of titles)" "$1")
      [ -n "$xy" ] || { fail "no menu-bar title $1"; return 1; }
      set -- $xy 1 "$2"
      ;;
  esac
  item=$4
  xdotool mousemove "$1" "$2" click "$3"
  wait_for 'since "$before" | grep -q "^items"' ||
    { fail "the menu did not open"; return 1; }
  xy=$(centre_of "$(last_of items)" "$item")
  [ -n "$xy" ] || { fail "no item $item in the menu"; return 1; }
  wait_for 'popup=$(new_window "$shown"); [ -n "$popup" ]' || { fail "the menu's window did not show"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  set -- $xy
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
# Names the file in the Save As dialog (its name field has the focus).
save_as() {
  wait_for '[ -n "$(window_named "^Save As$")" ]' || { fail "no Save As dialog"; return 1; }
  xdotool windowfocus --sync "$(window_named "^Save As$")" 2>/dev/null
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  # The name field's completer may show its list of the folder late and
  # take a Return for itself: while the dialog stays, Return again.
  for again in 1 2 3 4; do
    xdotool key Return
    wait_for '[ -z "$(window_named "^Save As$")" ]' 50 && return 0
    xdotool windowfocus --sync "$(window_named "^Save As$")" 2>/dev/null
  done
  wait_for '[ -z "$(window_named "^Save As$")" ]' || {
    import -window root "$LV_XVFB_OUT/save_as_stays.png"
    fail "the Save As dialog stays (save_as_stays.png)"
  }
}
# Only the two monitor windows are left: no dialog, no message box.
settled() { wait_for '[ "$(windows | wc -l)" = 2 ]'; }

# A series of three images, each its own SOP instance and number.
add_series() {
  study="$root/dcmtk"
  mkdir -p "$study/SUB"
  for i in 1 2 3; do
    sed -e "s/^(0008,0018) UI \[2.25.501\]/(0008,0018) UI [2.25.501.$i]/" -e "s/^(0020,0013) IS \[1\]/(0020,0013) IS [$i]/" \
      -e '/^(0008,0050)/a (0008,0090) PN [Ref^Doc]' "$ct_dump" >"$root/ct$i.txt"
    (cd "$study" && dump2dcm -q -g +te "$root/ct$i.txt" "SUB/CT$i") || fail "DCMTK made no image $i"
  done
  (cd "$study" && dcmmkdir -q +id . SUB/CT1 SUB/CT2 SUB/CT3) || fail "DCMTK made no DICOMDIR"
  "$add_data" "$study" 2.25.500 "$(stored_study)" 2>"$root/adddata.txt"
}

# The cases: NAME;MENU|ITEM;FILE;CHECK: the menu-bar menu's title or @X,Y
# for the popup there (the viewport), the file named in the Save As
# dialog, and what the export must have made (waited for).
cases() {
  cat <<'EOF'
burn;&Image|Export as &JPEG...;$root/cdburn/image.jpg;burned image.jpg
burn again;&Image|Export as &JPEG...;$root/cdburn/again.jpg;burned again.jpg image.jpg
avi;@600,400|Export &AVI...;$root/cine.avi;motion_jpeg
EOF
}
# burned FILE...: the ISO image holds just these files, sorted, and none
# is left in the burn folder itself.
burned() {
  xorriso -indev "$root/cdburn.iso" -find / -type f 2>/dev/null | sort >"$LV_XVFB_OUT/iso.txt"
  [ "$(cat "$LV_XVFB_OUT/iso.txt")" = "$(printf "'/%s'\n" "$@")" ] && [ -z "$(ls -A "$root/cdburn")" ]
}
motion_jpeg() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames -of csv=p=0 \
    "$root/cine.avi" >"$LV_XVFB_OUT/avi.txt" 2>&1
  [ "$(cat "$LV_XVFB_OUT/avi.txt")" = "mjpeg,3" ]
}

fresh_root export
start
wait_viewer
check "AddData on the program's pipe takes the DCMTK series" '[ "$(add_series)" = 2.25.500 ]'
check "the worklist pane lists it" 'wait_for "rows_match $here/shots/worklist_one_study_rows.png 200"'
# A double-click on its row opens it; once more only when nothing opened
# for a minute (the double-click was lost): a second one that came while
# the study was opening would open it twice.
opened() { grep -q "loading IOD" "$log"; }
for click in 1 2; do
  xdotool mousemove 700 892 click --repeat 2 --delay 80 1
  wait_for opened && break
done
opened || fail "the study did not open"
wait_for 'last_of titles | grep -q " &Image|"' || fail "no Image menu"
cases | while IFS=';' read -r name item file test; do
  file=$(eval echo "$file")
  echo "== $name: ${item#*|} into $file"
  menu_item "${item%%|*}" "${item#*|}" || continue
  save_as "$file"
  # A JPEG asks its quality first.
  case "$name" in
    burn*)
      wait_for '[ -n "$(window_named "^Image Quality$")" ]' || fail "$name: no quality asked"
      press_on "^Image Quality$"
      ;;
  esac
  # The burn ends on its own once xorriso has written the image.
  check "$name: $test" "wait_for '$test'"
  check "$name: no dialog stays open" settled
  running || { fail "the program has gone"; break; }
done | tee "$LV_XVFB_OUT/cases.txt"
failures=$((failures + $(grep -c "^FAILED" "$LV_XVFB_OUT/cases.txt")))
echo "== the program ends in order"
close_window viewer_window
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 0, and nothing crashed" \
  '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'
echo "$failures failure(s)"
[ "$failures" = 0 ]
