#!/bin/sh
# The start's PACS log-on (run by xvfb_monitors.sh):
#   program_logon_xvfb_test.sh LUMIVUE-PROGRAM WEB-STANDIN
# The program, in a folder of its own whose application data folder holds
# the PACS server settings, starts with "AuthorityType" "Pacs" against the
# PACS web stand-in (HTTPS, its certificate from a CA that openssl makes
# here): the log-on dialog shows while the start waits for it; a wrong
# password typed with xdotool is refused with the access-denied box, the
# right one is accepted and the viewer's desktop follows; both attempts are
# in the audit trail under the user's name, and no password is in the log,
# the audit trail or the settings. With the stand-in stopped (it takes
# connections and answers nothing) the attempt ends with the same box
# within the configured time-out, and the start ends after Cancel. A
# display that goes away under the dialog ends the program. A certificate
# of a CA the workstation does not trust: nothing is sent.
set -u
built=$1
standin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"
. "$here/pacstest.sh"

# The stand-in: the PACS uses its own accounts; SecuritySvc refuses the
# first log-on and accepts the next.
cat >"$web/script.json" <<'JSON'
{"/axis/services/PacsSecuritySvc": [{"status": 200, "body": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body><ns1:getAuthenticationModeResponse xmlns:ns1=\"http://pacssecurity.service.fenwold\"><getAuthenticationModeReturn>Kelv</getAuthenticationModeReturn></ns1:getAuthenticationModeResponse></soapenv:Body></soapenv:Envelope>"}],
 "/axis/services/SecuritySvc": [{"status": 500, "body": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body><soapenv:Fault><faultcode>soapenv:Server.userException</faultcode><faultstring>InvalidLoginException</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>"},
   {"status": 200, "body": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body></soapenv:Body></soapenv:Envelope>"}]}
JSON
start_standin

logon_dialog() { xdotool search --onlyvisible --name "^PACS Login dialog$" 2>/dev/null | tail -1; }
denied_box() { xdotool search --onlyvisible --name "^Access denied$" 2>/dev/null | tail -1; }
# Keys in the log-on dialog, which has no window manager to give it focus,
# and clicks at its controls: the password's edit, Login and Cancel.
keys_in_dialog() { xdotool windowfocus --sync "$(logon_dialog)" 2>/dev/null; xdotool key --delay 60 "$@"; }
type_in_dialog() { xdotool windowfocus --sync "$(logon_dialog)" 2>/dev/null; xdotool type --delay 60 "$1"; }
click_in_dialog() { xdotool mousemove --window "$(logon_dialog)" "$1" "$2" click 1; }
password_edit() { click_in_dialog 246 95; }
login() { click_in_dialog 196 164; }
cancel() { click_in_dialog 304 164; }

echo "== a wrong and then the right password"
pacs_root logon
start
wait_for '[ -n "$(logon_dialog)" ] || finished' || fail "no log-on dialog"
check "the log-on dialog shows while the start waits, and the program runs" 'running && [ -n "$(logon_dialog)" ]'
check "the dialog is drawn (not one colour)" \
  'import -window "$(logon_dialog)" "$LV_XVFB_OUT/logon.png" && [ "$(convert "$LV_XVFB_OUT/logon.png" -format %k info:)" -gt 8 ]'
# The focus starts in the user name's edit.
type_in_dialog anna
password_edit
type_in_dialog wrong-pw
login
wait_for '[ -n "$(denied_box)" ] || ! running' || fail "no access-denied box"
press_return "$pid"
wait_for '[ -z "$(denied_box)" ]' || fail "the box did not close"
check "the wrong password is refused with text 1110, and the log says so once the box has closed" \
  'wait_for "grep -q \"logon for user anna failed: 1110\" \"$log\""'
# The password emptied and typed anew.
password_edit
keys_in_dialog End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
type_in_dialog anna-pw
login
wait_viewer
check "the right password is accepted and the viewer's desktop follows" 'running && grep -q "Workstation started" "$log"'
check "the service was sent anna's two passwords in turn" \
  '[ "$(grep -o "<in1[^<]*>[^<]*<" "$web/requests.jsonl" | sed "s/.*>//; s/<//" | paste -sd" ")" = "wrong-pw anna-pw" ]'
check "both attempts are in the audit trail under anna" \
  '[ "$(audit)" = "1:anna:Authentication failure,0:anna:Authentication" ]'
check "no password in the log, the audit trail or the settings" \
  '! grep -rq -e wrong-pw -e anna-pw "$log" "$root/audit.db" "$root/registry" "$root/user"'
close_window viewer_window
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "the program ends in order" '[ "$code" -eq 0 ]'

echo "== the stand-in stopped: it takes connections and answers nothing"
pacs_root stopped
kill -STOP "$web_pid"
start
wait_for '[ -n "$(logon_dialog)" ] || finished' 600 || fail "no log-on dialog"
check "the mode's request ended at its time-out, the PACS's own accounts taken" \
  'grep -q "No access control type specified" "$log" && running'
type_in_dialog anna
password_edit
type_in_dialog anna-pw
began=$(date +%s)
login
wait_for '[ -n "$(denied_box)" ] || ! running' 600 || fail "no access-denied box"
took=$(($(date +%s) - began))
# Four phases of 2 s at the most, and time for a loaded machine.
check "the attempt is refused within the time-out (${took}s)" '[ -n "$(denied_box)" ] && [ "$took" -le 30 ]'
press_return "$pid"
wait_for '[ -z "$(denied_box)" ]' || fail "the box did not close"
check "the log says why" 'wait_for "grep -q \"logon for user anna failed: 1110\" \"$log\""'
cancel
wait_for finished || { fail "the start did not end after Cancel"; kill "$pid"; }
reap
check "nobody logged on: the start ends, and says so" \
  '[ "$code" -ne 0 ] && grep -q "Nobody is logged on to the PACS: the start ends" "$log"'
check "the refused attempt is in the audit trail under anna" '[ "$(audit)" = "1:anna:Authentication failure" ]'
check "no password in the log" '! grep -q anna-pw "$log"'

echo "== the display goes away while the log-on dialog waits: the program ends at once"
kill -CONT "$web_pid"
pacs_root display_gone
own_display display_gone
start
wait_for '[ -n "$(logon_dialog)" ] || finished' || fail "no log-on dialog"
display_away
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "it ends with 1, says why, and nothing crashed" \
  '[ "$code" = 1 ] && grep -q "The display is gone" "$root/out.txt" && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'

echo "== a PACS whose certificate comes from a CA the workstation does not trust: nothing is sent to it"
pacs_root untrusted
set_value 'SOFTWARE\Ostrel\Vestral\8.0' SoapCAFile 1 "$certs/other.pem"
sent=$(wc -l <"$web/requests.jsonl")
start
wait_for '[ -n "$(logon_dialog)" ] || finished' || fail "no log-on dialog"
type_in_dialog anna
password_edit
type_in_dialog anna-pw
login
wait_for '[ -n "$(denied_box)" ] || ! running' || fail "no access-denied box"
press_return "$pid"
wait_for '[ -z "$(denied_box)" ]' || fail "the box did not close"
cancel
wait_for finished || { fail "the start did not end after Cancel"; kill "$pid"; }
reap
check "nothing reached the stand-in, the log tells the failed requests" \
  '[ "$(wc -l <"$web/requests.jsonl")" = "$sent" ] && grep -q "Obtaining the authentication type failed" "$log" &&
   grep -q "logon for user anna failed: 1110" "$log"'
check "nobody logged on: the start ends" '[ "$code" -ne 0 ]'

[ "$failures" -eq 0 ] && echo "all passed"
[ "$failures" -eq 0 ]
