#!/bin/sh
# The workstation program on a fresh data root (run by xvfb_monitors.sh,
# as root or through as_lv_user.sh as a user who is not): its log holds
# no error line, and a study whose patient's name and description are
# Latin-1 (ISO_IR 100), added while it runs, shows in "Local Studies" with
# its name decoded; the next start on that root logs no error either.
#   program_charset_xvfb_test.sh LUMIVUE-PROGRAM ADD-DATA-CLIENT CT-DUMP
# A desktop session has a session bus: the program runs on one of its own.
set -u
if [ "${LV_CHARSET_BUS:-}" != 1 ]; then
  command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing: scripts/deps.sh installs it"; exit 1; }
  LV_CHARSET_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi
program=$1
add_data=$2
ct_dump=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"

echo "== as $(id -un) ($(id -u))"
. "$here/viewertest.sh"
fresh_root fresh
start
wait_for '{ grep -q "Main has thread ID" "$log" && [ -n "$(xdotool search --onlyvisible --pid $pid)" ]; } || finished' &&
  ! finished || fail "no viewer desktop"
# The worklist pane's rows against the committed grab of the row.
shot="$here/shots/worklist_mueller_rows.png"
grab_rows "$LV_XVFB_OUT/rows_before.png"

# DCMTK writes the study in Latin-1; the importer saves it as a study of
# the store and tells the running program's service of it.
study="$root/dcmtk"
mkdir -p "$study/SUB"
sed -e '1i (0008,0005) CS [ISO_IR 100]' -e 's/^(0010,0010) PN .*/(0010,0010) PN [Müller^Jürgen]/' \
  -e '/^(0008,0050)/a (0008,1030) LO [Schädel nativ]' "$ct_dump" | iconv -f UTF-8 -t ISO-8859-1 >"$root/ct.txt"
(cd "$study" && dump2dcm -q -g +te "$root/ct.txt" SUB/CT1 && dcmmkdir -q +id . SUB/CT1) || fail "DCMTK made no study"
check "DCMTK's file holds the name in Latin-1" \
  'dcmdump +U8 "$study/SUB/CT1" | grep -q "(0010,0010) PN \[Müller^Jürgen\]"'
added=$(date +%s%N)
check "AddData on the program's pipe takes the study (2.25.500)" \
  '[ "$("$add_data" "$study" 2.25.500 "$root/store/2.25.500" 2>"$root/adddata.txt")" = 2.25.500 ]'
# The row as the committed grab shows it, the name decoded. A grab and
# its compare take a tenth of a second or more: 300 tries, well beyond the
# 2 seconds the row takes at most. (LV_UPDATE_REFERENCE=1 writes the grab
# once the rows have changed and stay.)
listed() { grab_rows "$LV_XVFB_OUT/rows.png" && apart "$LV_XVFB_OUT/rows.png" "$shot" && [ "$n" -le 200 ]; }
if [ -n "${LV_UPDATE_REFERENCE:-}" ]; then
  changed() { grab_rows "$LV_XVFB_OUT/rows.png" && apart "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/rows_before.png" && [ "$n" -gt 200 ]; }
  settled() { cp "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/rows_last.png"; grab_rows "$LV_XVFB_OUT/rows.png" &&
    apart "$LV_XVFB_OUT/rows.png" "$LV_XVFB_OUT/rows_last.png" && [ "$n" -eq 0 ]; }
  wait_for changed && wait_for settled 20 && cp "$LV_XVFB_OUT/rows.png" "$shot"
fi
if wait_for listed; then
  echo "ok: the study shows as Müller, Jürgen with its date (shots/worklist_mueller_rows.png)" \
    "$(( ($(date +%s%N) - added) / 1000000 )) ms after AddData began"
else
  fail "the study does not show in Local Studies as shots/worklist_mueller_rows.png has it"
fi

# The service writes its log lines to its standard error, in out.txt.
check "the log of the fresh data root holds no error line" '! grep "<E>" "$log" "$root/out.txt"'
kill "$pid"
reap

echo "== the next start on that root: what the first start left is read without an error"
rm -f "$log"
start
check "the kept study shows again (shots/worklist_mueller_rows.png)" \
  'wait_for listed && wait_for "grep -q \"Main has thread ID\" \"\$log\""'
check "the log holds no error line" '! grep "<E>" "$log" "$root/out.txt"'
kill "$pid"
reap
[ "$failures" = 0 ]
