#!/bin/sh
# The tour (run by xvfb_monitors.sh):
#   program_tour_xvfb_test.sh LUMIVUE-PROGRAM REPORTS-MODULE ADD-DATA-CLIENT CT-DUMP
# The program on a fresh data root, with the reporting module and Direct
# View on, is driven through every menu of its menu bar, the popups of its
# panes and the dialogs and sheets of the steps below, each sheet page by
# page (Ctrl+Page Down). The program writes the texts it shows to a file
# (LV_UI_TEXTLOG): each menu must open and each window show within a bound
# (a step that takes more than 2 s is named as slow), and no text may be a
# raw resource key ("ids..." or a bare number) nor any page blank. The key
# screens are compared with their pictures in shots/ (LV_UPDATE_REFERENCE=1
# writes them). With the DCMTK study in the store, the worklist pane's
# popup over its row offers the study's report, which opens. The study is
# opened, and each submenu of the Image menu opens over it and runs each
# item that the menu's log does not give as greyed, each drawing tool too
# (the tour draws nothing: the next click on the menu bar ends the tool and
# opens the menu). The connection service runs beside the store's, and nothing
# waited for it in vain. Then the program ends in order (what the items
# changed saved) and nothing crashed.
set -u
program=$1
reports=$2
add_data=$3
ct_dump=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"
. "$here/../../platform/tests/xvfb_pictures.sh"
. "$here/uitexts.sh"

# The steps. A step opens a window and waits for it, names it by its X
# window name (an extended regular expression), compares it with
# shots/tour_SHOT.png (- none), turns its PAGES pages (- none) and
# closes it with the key CLOSE (- leaves it open for the next step). OPEN
# is "menu TITLE|ITEM" (the item of a menu-bar menu, texts as the menus
# have them), "keys KEYS" (the keys in the window the step before left
# open), "here" (that window as it is: on the page it was left at) or
# "modal NAME" (the window the step before left open, NAME, is
# modal: the menu bars of both monitors' frames open nothing under it).
steps() {
  cat <<'EOF'
menu &Viewer|&Configure Viewer...;^Viewer Configuration$;viewer_config;11;-
here;^Viewer Configuration$;viewer_statuses;-;-
modal ^Viewer Configuration$;-;-;-;Escape
menu &Viewer|&Hanging Protocols...;^Hanging protocols \(Viewer\)$;hp_manager;-;-
keys alt+n;^Hanging-protocol editor \(Viewer\)$;hp_editor;-;Escape
keys Escape;-;-;-;-
menu &Viewer|&Calibrate Monitors...;^15042$;calibration;-;Escape
menu &Viewer|Direct View from &Origin...;^Direct View;direct_view;-;Escape
menu &Reports|Reporting &Configuration...;^Reports Configuration$;reports_config;3;-
here;^Reports Configuration$;reports_config_last;-;Escape
menu &Tools|&Preferences...;^User preferences$;preferences;-;Escape
EOF
}
# The popups: where a right-click opens one (left monitor): the viewing
# area and the worklist pane's rows.
popups="600,400 700,892"

texts="$LV_XVFB_OUT/texts.txt"
slow="$LV_XVFB_OUT/slow.txt"
: >"$slow"
now_ms() { date +%s%3N; }
# The program's visible windows.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
# Waits until the condition holds (at most 30 s: more is a hang); names a
# wait of more than 2 s.
timed() {
  what=$1
  since=$(now_ms)
  wait_for "$2" 150 || { fail "$what: nothing within 30 s (the program hangs or has gone)"; return 1; }
  took=$(($(now_ms) - since))
  [ "$took" -gt 2000 ] && echo "  $what: ${took} ms" >>"$slow"
  return 0
}
main_window() { windows | head -1; }
# Opens the menu-bar menu TITLE of the left monitor's window; true once its
# texts are written.
open_title() {
  menu=$1
  xy=$(centre_of "$(last_of titles)" "$menu")
  [ -n "$xy" ] || { fail "no menu-bar title $menu"; return 1; }
  before=$(lines)
  set -- $xy
  xdotool mousemove "$1" "$2" click 1
  timed "the menu $menu" 'since "$before" | grep -q "^items"'
}
# Clicks the item ITEM of the popup that opened last (the newest window).
click_item() {
  xy=$(centre_of "$(last_of items)" "$1")
  [ -n "$xy" ] || { fail "no item $1 in the menu"; return 1; }
  popup=$(windows | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  set -- $xy
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
# Escape in the popup that shows (without a window manager it has the
# keyboard only when given it).
close_popup() {
  xdotool windowfocus --sync "$(windows | tail -1)" 2>/dev/null
  xdotool key Escape
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
# The pages of the sheet in the window, as many as it should have: Ctrl+Page
# Down to each next one. A list that has the focus takes the key itself
# (see the README): then Tab moves on to the next control first.
turn_pages() {
  wanted=$3
  count=1
  while [ $count -lt "$wanted" ]; do
    before=$(lines)
    tabs=0
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key ctrl+Next
    while ! wait_for '[ "$(lines)" -gt "$before" ]' 10; do
      tabs=$((tabs + 1))
      [ $tabs -gt 8 ] && { fail "no page of $2 after $(last_of page | cut -f2)"; return 1; }
      xdotool key Tab ctrl+Next
    done
    count=$((count + 1))
  done
  shown=$(awk -F'\t' -v from="$4" 'NR > from && $1 == "page" { print $2 }' "$texts" | sort -u | wc -l)
  check "$2 shows its $wanted pages one by one" '[ "$shown" = "$wanted" ]'
}
shot() {
  picture=$2
  reference="$here/shots/tour_$picture.png"
  grab="$LV_XVFB_OUT/tour_$picture.png"
  # Until two grabs in a row agree: the window may still paint.
  import -window "$1" "$grab.1"
  tries=0
  while [ $tries -lt 20 ]; do
    sleep 0.3
    import -window "$1" "$grab"
    same "$grab" "$grab.1" && break
    mv "$grab" "$grab.1"
    tries=$((tries + 1))
  done
  if [ "${LV_UPDATE_REFERENCE:-}" = 1 ]; then
    cp "$grab" "$reference"
  fi
  check "$picture looks as shots/tour_$picture.png" 'within "$grab" "$reference" 10% 200 "$grab.diff.png"'
}

# only_modal NAME WINDOW: while the modal window shows, a click on the
# menu-bar titles of the frame of each monitor opens no menu, and the
# window stays the only one of its name.
only_modal() {
  modal_name=$1 modal=$2
  before=$(lines)
  for frame in $(windows | head -2); do
    eval "$(xdotool getwindowgeometry --shell "$frame")"
    for title in $(last_of titles | cut -f2 | tr '|' '\n' | awk 'NF { print $5 }'); do
      set -- $(centre_of "$(last_of titles)" "$title")
      xdotool mousemove $((X + $1)) $((Y + $2)) click 1
    done
  done
  # The program has had the clicks once it answers: the sheet still turns
  # its pages (Tab first where a list takes the key).
  xdotool windowfocus --sync "$modal" 2>/dev/null
  xdotool key ctrl+Next
  tabs=0
  while ! wait_for '[ "$(lines)" -gt "$before" ]' 10; do
    tabs=$((tabs + 1))
    [ $tabs -gt 8 ] && { fail "the modal $modal_name does not answer"; return 1; }
    xdotool key Tab ctrl+Next
  done
  check "under the modal $modal_name no frame opens a menu" '! since "$before" | grep -q "^items"'
  check "the modal $modal_name shows once" '[ "$(xdotool search --onlyvisible --name "$modal_name" | wc -l)" = 1 ]'
}

run_step() {
  open=$1 name=$2 picture=$3 pages=$4 close=$5
  opened=$(($(lines) + 0))
  case "$open" in
    modal\ *)
      only_modal "${open#modal }" "$held"
      name=${open#modal }
      ;;
    menu\ *)
      title=${open#menu }
      item=${title#*|}
      title=${title%%|*}
      open_title "$title" || return 1
      click_item "$item" || return 1
      ;;
    keys\ *)
      xdotool windowfocus --sync "$held" 2>/dev/null
      xdotool key ${open#keys }
      ;;
    here) ;;
  esac
  if [ "$name" = - ]; then
    timed "$open closes its window" '! xdotool search --onlyvisible --name "$held_name"'
    return 0
  fi
  timed "$open shows $name" '[ -n "$(window_named "$name")" ]' || return 1
  w=$(window_named "$name")
  echo "ok: $open shows $name"
  [ "$picture" = - ] || shot "$w" "$picture"
  [ "$pages" = - ] || turn_pages "$w" "$name" "$pages" "$opened"
  if [ "$close" = - ]; then
    held=$w held_name=$name
    return 0
  fi
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key "$close"
  timed "$name closes" '[ -z "$(window_named "$name")" ]'
}

end_program() {
  close_window main_window
  # What the Image menu changed in the study open is saved first.
  wait_for 'xdotool search --onlyvisible --name "^(Lumivue|Save Data)$"'
  xdotool search --onlyvisible --name "^Save Data$" >/dev/null 2>&1 && press_on "^Save Data$"
  wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
  press_on "^Lumivue$"
  wait_for finished || { fail "the program did not end"; kill "$pid"; }
  reap
}

echo "== a first start writes the defaults; the reporting module and Direct View are added"
fresh_root tour
start
wait_viewer
end_program
app='Software\Ostrel\Lumivue\8.0'
[ -n "$(sqlite3 "$root/registry/machine.db" "select id from keys where folded = 'reports'")" ] ||
  registry_set "$root/registry/machine.db" "HKEY_LOCAL_MACHINE\\$app\\Modules\\Reports" Filename 1 "$reports"
registry_set "$root/user/registry.db" "HKEY_CURRENT_USER\\$app\\Modules\\Viewing\\DirectView" Enabled 4 1

echo "== every menu of the menu bar"
tour_from=$(now_ms)
export LV_UI_TEXTLOG="$texts"
start
wait_viewer
wait_for 'grep -q "Main has thread ID" "$log" && last_of titles' || fail "no menu bar"
for title in $(last_of titles | cut -f2 | tr '|' '\n' | awk 'NF { print $5 }'); do
  open_title "$title" || continue
  echo "ok: the menu $title opens: $(last_of menu | cut -c1-100)..."
  close_popup
  timed "the menu $title closes" '[ "$(windows | wc -l)" -le 2 ]'
done
for needed in '&Viewer' '&Reports'; do
  check "the menu bar has $needed" 'last_of titles | grep -q " $needed|"'
done

# The entries of the top level of the menu of a "menu" line, one a line:
# KIND STATE TEXT, tab between them, KIND "item" or "submenu", STATE
# "greyed" or "on" (separators left out).
entries() {
  printf '%s\n' "$1" | tr '|' '\n' | tail -n +2 | awk '{
    opened = gsub(/\[/, "["); closed = gsub(/\]/, "]")
    if (depth == 0 && $0 != "-") {
      text = $0; sub(/\[.*$/, "", text); state = ""
      if (match(text, /\{[a-z,]*\}$/)) { state = substr(text, RSTART + 1, RLENGTH - 2); text = substr(text, 1, RSTART - 1) }
      print (opened ? "submenu" : "item") "\t" (state ~ /greyed/ ? "greyed" : "on") "\t" text
    }
    depth += opened - closed
  }'
}
# The texts of the entries of that kind: all of them, or those that are
# not greyed.
all_of() { entries "$1" | awk -F'\t' -v kind="$2" '$1 == kind { print $3 }'; }
enabled() { entries "$1" | awk -F'\t' -v kind="$2" '$1 == kind && $2 == "on" { print $3 }'; }
# open_menu TITLE SUBMENU: the menu-bar menu TITLE, and in it the submenu
# SUBMENU ("-" none); true once the texts of the last are written.
open_menu() {
  first_click "$1" || open_title "$1" || return 1
  [ "$2" = - ] && return 0
  before=$(lines)
  click_item "$2" || return 1
  timed "the submenu $1|$2" 'since "$before" | grep -q "^items"'
}
# The first click on the menu bar opens the menu, also after a drawing tool
# was chosen (the click ends the tool's wait in the viewport and opens the
# menu all the same); a first click that opens nothing fails, and a second
# one carries the tour on.
first_click() {
  [ -n "$(centre_of "$(last_of titles)" "$1")" ] || return 1
  before=$(lines)
  set -- $(centre_of "$(last_of titles)" "$1") "$1"
  xdotool mousemove "$1" "$2" click 1
  since=$(now_ms)
  if wait_for 'since "$before" | grep -q "^items"' 150; then
    took=$(($(now_ms) - since))
    [ "$took" -gt 2000 ] && echo "  the menu $3 after $after: ${took} ms" >>"$slow"
    return 0
  fi
  fail "the menu $3 after $after: the first click opened nothing"
  return 1
}
# Escape in each open menu (or window) beyond the first N windows, the
# newest first.
close_menus() {
  tries=0
  while [ "$(windows | wc -l)" -gt "$1" ] && [ $tries -lt 6 ]; do
    open_now=$(windows | wc -l)
    close_popup
    wait_for '[ "$(windows | wc -l)" -lt "$open_now" ]' 10
    tries=$((tries + 1))
  done
}
# choose ITEM WHAT WINDOWS: the item of the menu that opened last is
# chosen, with WINDOWS windows shown before the menus opened; a window it
# opens is closed with Escape, and so is a mode it starts (a drawing tool
# waits for the mouse). $after names it then.
choose() {
  shown=$3
  menus=$(($(windows | wc -l) - shown))
  click_item "$1" || { close_menus "$shown"; return 1; }
  after=$2
  # A chosen item closes the menus; a window it opens then shows beside
  # the frames. (A menu still open: the item was greyed by the one before.)
  wait_for '[ "$(windows | wc -l)" -lt $((shown + menus)) ]' 10
  close_menus "$shown"
  [ "$(windows | wc -l)" -le "$shown" ] || fail "the window of $after does not close"
  xdotool windowfocus --sync "$(main_window)" 2>/dev/null
  xdotool key Escape
  running && echo "ok: $after"
}
# answers TITLE: the menu-bar menu opens (the program still answers after
# $after) and closes.
answers() {
  if running && { first_click "$1" || open_title "$1"; }; then
    echo "ok: the program answers after $after"
    close_menus 2
  else
    echo "FAILED: the program does not answer after $after"
  fi
}
# run_items TITLE: each item that the input names, one a line, of the
# menu-bar menu is chosen; then the program must still answer: the menu
# opens again for the next item, and once more after the last.
run_items() {
  after="the start"
  while IFS= read -r item; do
    [ -n "$item" ] || continue
    before_windows=$(windows | wc -l)
    open_menu "$1" - || { close_menus "$before_windows"; echo "FAILED: the program does not answer after $after"; continue; }
    choose "$item" "$1|$item" "$before_windows"
  done
  answers "$1"
}

echo "== the Study menu's items, one by one"
# Not its submenus, nor Close Viewer, which ends the viewer; a greyed one
# leaves the menu open.
open_title '&Study' && study_items=$(all_of "$(last_of menu)" item | grep -vx '&Close Viewer')
close_popup
timed "the menu &Study closes" '[ "$(windows | wc -l)" -le 2 ]'
printf '%s\n' "$study_items" | run_items '&Study' | tee "$LV_XVFB_OUT/study.txt"
failures=$((failures + $(grep -c "^FAILED" "$LV_XVFB_OUT/study.txt")))

echo "== the popups"
for place in $popups; do
  before=$(lines)
  xdotool mousemove "${place%,*}" "${place#*,}" click 3
  if timed "the popup at $place" 'since "$before" | grep -q "^items"'; then
    echo "ok: a popup at $place: $(last_of menu | cut -c1-100)..."
    [ "$place" = 600,400 ] && shot "$(windows | tail -1)" popup_viewport
    close_popup
    timed "the popup at $place closes" '[ "$(windows | wc -l)" -le 2 ]'
  fi
done

echo "== the worklist pane's popup over a study of the store"
check "AddData on the program's pipe takes the DCMTK study" '[ "$(add_ct_study)" = 2.25.500 ]'
check "the worklist pane lists it (shots/worklist_one_study_rows.png)" \
  'wait_for "rows_match $here/shots/worklist_one_study_rows.png 200" 60'
report_item="Show &Report..."
# The reporting dialog bears the patient's name.
reports_window="^Peer, Ct$"
xdotool mousemove 700 892 click 1
before=$(lines)
xdotool mousemove 700 892 click 3
if timed "the popup over the study" 'since "$before" | grep -q "^items"'; then
  if [ -n "$(centre_of "$(last_of items)" "$report_item")" ]; then
    echo "ok: it offers the study's report"
    shot "$(windows | tail -1)" popup_study
    click_item "$report_item" &&
      timed "$report_item shows the study's reports" '[ -n "$(window_named "$reports_window")" ]' && {
      xdotool windowfocus --sync "$(window_named "$reports_window")" 2>/dev/null
      xdotool key Escape
      timed "the reports close" '[ -z "$(window_named "$reports_window")" ]' &&
      echo "ok: $report_item opens the study's reports, and Escape closes them"
    }
  else
    fail "it offers the study's report: $(last_of menu | cut -c1-200)"
    close_popup
  fi
  timed "the popup over the study closes" '[ "$(windows | wc -l)" -le 2 ]'
fi

echo "== the dialogs and sheets"
held="" held_name=""
steps | while IFS=';' read -r open name picture pages close; do
  running || { echo "FAILED: the program has gone"; exit 1; }
  run_step "$open" "$name" "$picture" "$pages" "$close" || echo "FAILED: $open"
done | tee "$LV_XVFB_OUT/steps.txt"
failures=$((failures + $(grep -c "^FAILED" "$LV_XVFB_OUT/steps.txt")))

echo "== the connection service"
# The workstation started it beside the store's service: the viewer's
# configuration and the Direct View origins read its origins at once,
# without waiting for a pipe that nobody serves.
check "the connection service runs as the program's child" 'pgrep -P "$pid" -f /lumivue_cnservice >/dev/null'
check "nothing logged that the connection service could not be reached" \
  '! grep -q "Could not connect to Connection Service" "$root/log/workstation.log"'
echo "== the Image menu's submenus, each enabled item on the study open"
echo "  (at $(($(now_ms) - tour_from)) ms)"
xdotool mousemove 700 892 click --repeat 2 --delay 80 1
# Its image and corner texts in the left viewport, as the program tests
# of the viewer see them.
viewport_shows_study() {
  import -window root -crop 968x754+4+60 +repage "$LV_XVFB_OUT/viewport.png" &&
    apart "$LV_XVFB_OUT/viewport.png" "$here/shots/study_opened.png" && [ "$n" -le 100 ]
}
check "a double-click on its row opens the study" 'wait_for viewport_shows_study 60'
shot root study_open
open_title '&Image' && image_submenus=$(enabled "$(last_of menu)" submenu)
close_menus 2
after="the study's opening"
printf '%s\n' "$image_submenus" | { while IFS= read -r submenu; do
  [ -n "$submenu" ] || continue
  open_menu '&Image' "$submenu" || { close_menus 2; echo "FAILED: the program does not answer after $after"; continue; }
  items=$(enabled "$(last_of menu)" item)
  close_menus 2
  echo "  items of $submenu: $(printf '%s\n' "$items" | grep -c .)"
  for item in $(printf '%s\n' "$items" | tr ' ' '~'); do
    item=$(printf '%s' "$item" | tr '~' ' ')
    open_menu '&Image' "$submenu" || { close_menus 2; echo "FAILED: the program does not answer after $after"; continue; }
    choose "$item" "&Image|$submenu|$item" 2
  done
done; answers '&Image'; } | tee "$LV_XVFB_OUT/image.txt"
failures=$((failures + $(grep -c "^FAILED" "$LV_XVFB_OUT/image.txt")))
check "the Image menu's submenus' items ran" '[ "$(grep -c "^ok: &Image|" "$LV_XVFB_OUT/image.txt")" -ge 30 ]'
# Each submenu's enabled items all ran, its drawing tools (Annotations,
# Mask) one after another too.
short=$(awk -F': ' '/^  items of / { sub(/^  items of /, "", $1); want[$1] = $2 }
  /^ok: &Image\|/ { split($0, part, "|"); got[part[2]]++ }
  END { for (s in want) if (got[s] + 0 != want[s]) print s ": " got[s] + 0 " of " want[s] }' "$LV_XVFB_OUT/image.txt")
check "every enabled item of each submenu of the Image menu ran" '[ -z "$short" ]'
[ -n "$short" ] && echo "$short" | sed 's/^/  ran: /'
echo "  ($(grep -c "^ok: &Image|" "$LV_XVFB_OUT/image.txt") items of the Image menu ran at $(($(now_ms) - tour_from)) ms)"

echo "== what was shown"
# A raw key: a text that is an "ids..." name or a bare number (3 digits or more).
# (A menu item's state in braces after its text is the log's, not shown.)
raw=$(cut -f2,4 "$texts" | tr '\t|[]' '\n\n\n\n' | sed 's/&//g; s/{[a-z,]*}$//' |
  grep -Ex 'ids[A-Za-z0-9_]*|[0-9]{3,}' | sort -u)
check "no text is a raw resource key" '[ -z "$raw" ]' || true
[ -n "$raw" ] && echo "$raw" | sed 's/^/  raw: /'
check "the viewer's configuration has its Study statuses page on a fresh data root" \
  'grep -q "^page	Study statuses	" "$texts"'
blank=$(awk -F'\t' '$1 == "page" && $3 == 0 { print $2 }' "$texts" | sort -u)
check "no page is blank" '[ -z "$blank" ]'
[ -n "$blank" ] && echo "$blank" | sed 's/^/  blank: /'
[ -s "$slow" ] && { echo "slow steps (more than 2 s):"; cat "$slow"; }

echo "== the program ends in order"
end_program
check "it ends with 0, and nothing crashed" \
  '[ "$code" = 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'

echo "$failures failure(s)"
[ "$failures" = 0 ]
