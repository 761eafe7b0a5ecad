#!/bin/sh
# The PACS session's log-offs (run by xvfb_monitors.sh):
#   program_logoff_xvfb_test.sh LUMIVUE-PROGRAM WEB-STANDIN TICKET-STANDIN SIGN-XML SIGNING-KEY ADD-DATA CT-DUMP
# The program, with "AuthorityType" "Pacs", logs on with the smart card
# against the PACS web stand-in: the card is the ticket library's stand-in,
# which reads a ticket while a token folder exists, and the privileges map to
# roles by a signed settings file. Left idle for the configured idle time
# with a study open, the user is logged off: the study is no longer shown,
# the session's text is, the audit trail has the log-off under the card's
# user, and the log-on runs again (the card still in: the user is back, the
# viewer's desktop still up). The card taken
# out logs the user off too; with no card (and no signed challenge) nobody
# logs on, and the program ends. The session's warning's "Save and log off"
# logs off with the work saved, and the log-on runs again.
set -u
built=$1
standin=$2
ticket=$3
sign_xml=$4
signing_key=$5
add_data=$6
ct_dump=$7
here=$(cd "$(dirname "$0")" && pwd)
. "$here/programtest.sh"
. "$here/viewertest.sh"
. "$here/pacstest.sh"

# The answers of a smart-card PACS: the mode, then each log-on accepted
# with the user 555 and one default role profile; no session time from
# the service (the settings' then), no configuration service.
python3 - "$web/script.json" <<'PY'
import json, sys
soap = ('<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/'
        'envelope/"><soapenv:Body>%s</soapenv:Body></soapenv:Envelope>')
ns = "http://pacssecurity.service.fenwold"
def response(operation, inner):
    return {"status": 200, "body": soap % ('<ns1:%sResponse xmlns:ns1="%s">%s</ns1:%sResponse>'
                                          % (operation, ns, inner, operation))}
mode = response("getAuthenticationMode", "<getAuthenticationModeReturn>SPINE</getAuthenticationModeReturn>")
urp = ('<spineURPInfo><isDefaultURP>true</isDefaultURP><isValidForPacs>true</isValidForPacs><urpid>42</urpid>'
       '<orgnization>"RX1"</orgnization><rolecode>"R8000"</rolecode><roleDesc>"Clinical Practitioner"</roleDesc>'
       '</spineURPInfo>')
accepted = response("authenticateSpine", "<authenticateSpineReturn><statusCode>SUCCESS</statusCode><userID>555"
                    "</userID><password>kpw</password><privileges><privileges>B0082</privileges></privileges>"
                    "<spineURPInfo>" + urp + "</spineURPInfo><sessionTimeRemaining>0</sessionTimeRemaining>"
                    "<maxIdleTime>0</maxIdleTime></authenticateSpineReturn>")
json.dump({"/axis/services/PacsSecuritySvc": [mode, accepted, mode, accepted, mode],
           "/axis/services/SpineConfigurationSvc": [{"status": 404, "body": "none"}]}, open(sys.argv[1], "w"))
PY
start_standin

# The card: the ticket stand-in reads "ticket-card" while the token folder
# holds "card".
card="$roots/card"
mkdir -p "$card/tokens/card" "$card/ticket"
printf 'directories.tokendir = %s/tokens\n' "$card" >"$card/softhsm2.conf"
export SOFTHSM2_CONF="$card/softhsm2.conf" LV_TICKET_STANDIN="$card/ticket"

# The privileges: B0082 gives the roles a reading user needs.
cat >"$install/GateKeepSettings.xml" <<'XML'
<settings>
  <privilegesmapping>
    <privileges2permissions><privilege name="B0082"/></privileges2permissions>
    <privileges2roles>
      <role name="StudyViewer"><privilege name="B0082"/></role>
      <role name="StudyCreator"><privilege name="B0082"/></role>
      <role name="StudyModifier"><privilege name="B0082"/></role>
      <role name="StudyExporter"><privilege name="B0082"/></role>
    </privileges2roles>
  </privilegesmapping>
  <permissionmapping><permissions2role/></permissionmapping>
  <signature code=""/>
</settings>
XML
key_pair=$(openssl rsa -in "$signing_key" -outform MSBLOB 2>/dev/null | base64 -w0)
"$sign_xml" "$install/GateKeepSettings.xml" "$key_pair" || fail "the privilege mapping was not signed"

# The session: idle for 10 s at the most, a warning 3 s before, the card
# polled every 500 ms, no heartbeat within the test.
pacs='SOFTWARE\Ostrel\Vestral\8.0\PACS'
spine_root() {
  pacs_root "$1"
  set_value "$pacs" SpineTicketLibrary 1 "$ticket"
  set_value "$pacs" GateKeepSettingsFileName 1 GateKeepSettings.xml
  set_value "$pacs" SpineIdleTimeout 4 10000
  set_value "$pacs" SpineIdleTimeoutWarningPeriod 4 3000
  set_value "$pacs" SpineSessionTimeout 4 3600000
  set_value "$pacs" SpineSmartcardPollingInterval 4 500
  set_value "$pacs" SpineHeartbeatInterval 4 3600000
}
idle_box() { xdotool search --onlyvisible --name "^Logged off$" 2>/dev/null | tail -1; }
logons() { grep -c "Spine authentication process started" "$log"; }

# The left viewport (of program_xvfb_test.sh's grabs), and the same of the
# empty viewer desktop.
viewport="968x754+4+60"
convert "$here/shots/empty_viewer.png" -crop "$viewport" +repage "$LV_XVFB_OUT/empty_viewport.png"
viewport_is() { import -window root -crop "$viewport" +repage "$LV_XVFB_OUT/$1" && apart "$LV_XVFB_OUT/$1" "$2" && [ "$n" -le 100 ]; }

echo "== idle with a study open: logged off with the session's text, the study gone, and on again with the card still in"
spine_root idle
start
wait_viewer
check "the card's user is logged on and the viewer's desktop shows" \
  'running && grep -q "Workstation started" "$log" && [ "$(logons)" = 1 ]'
check "AddData takes the DCMTK study, the worklist pane lists it" \
  '[ "$(add_ct_study)" = 2.25.500 ] && wait_for "rows_match $here/shots/worklist_one_study_rows.png 200" 60'
xdotool mousemove 700 892 click --repeat 2 --delay 80 1
check "a double-click on its row opens it" 'wait_for "viewport_is opened.png $here/shots/study_opened.png" 60'
# Nothing is touched now: the idle warning, then the time-out.
wait_for 'grep -q "Maximum idle time reached, logoff command issued" "$log" || ! running' 150 ||
  fail "no idle time-out"
wait_for '[ -n "$(idle_box)" ] || ! running' || fail "no box with the session's text"
check "the box tells the idle time-out, the user is logged off, and the program runs" \
  'running && grep -q "User 555 logged off from the PACS" "$log"'
check "the audit trail has the time-out and the log-off under the card's user" \
  'audit | grep -q "4:[^,]*:Session terminated due to idle timeout,4:555:Logged off$"'
press_on "^Logged off$"
check "the study is no longer shown" 'wait_for "viewport_is closed.png $LV_XVFB_OUT/empty_viewport.png" 60'
wait_for '[ "$(logons)" = 2 ] || ! running' || fail "no second log-on"
check "the log-on runs again after the box: the card's user is back, the viewer's desktop still up" \
  'running && [ "$(logons)" = 2 ] && [ -n "$(viewer_window)" ] && wait_for "audit | grep -q \"Logged off,0:\""'

echo "== the card taken out: logged off, and with no card nobody logs on: the program ends"
rmdir "$card/tokens/card"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "the card's removal logged the user off again, without a box" \
  'in_order "Smart card removal detected, logoff command issued|User 555 logged off from the PACS" &&
   [ "$(grep -c "User 555 logged off from the PACS" "$log")" = 2 ] && [ "$(audit | grep -o "4:555:Logged off" | wc -l)" = 2 ]'
check "no card, no signed challenge: nobody logged on, and the program ends in order, nothing crashed" \
  'in_order "Spine challenge retrieval from CAC failed|Nobody is logged on to the PACS: the program ends|LV_STOP|Workstation stopped|LV_END" &&
   ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'
check "no password in the log" '! grep -q kpw "$log"'

echo "== the session's warning: Save and log off"
mkdir -p "$card/tokens/card"
# The script anew: the stand-in answers from its first replies again.
cp "$web/script.json" "$web/script.new" && mv "$web/script.new" "$web/script.json"
spine_root warning
set_value "$pacs" SpineIdleTimeout 4 3600000
set_value "$pacs" SpineSessionTimeout 4 120000
set_value "$pacs" SpineSessionTimeoutWarningPeriod 4 118000
session_warning() { xdotool search --onlyvisible --name "^Spine session expiration$" 2>/dev/null | tail -1; }
start
wait_viewer
wait_for '[ -n "$(session_warning)" ] || ! running' || fail "no session warning"
first=$(session_warning)
# The warning's "Save and log off" (its third button from the right).
xdotool mousemove --window "$first" 190 284 click 1
wait_for '[ "$(logons)" = 2 ] || ! running' || fail "no second log-on"
check "Save and log off logs the user off with the work saved, and the log-on runs again" \
  'running && in_order "Maximum session time about to be reached, warning dialog displayed|User 555 logged off from the PACS" &&
   wait_for "audit | grep -q \"4:555:Logged off after saving the work,0:\"" && [ -n "$(viewer_window)" ]'
check "the warning of the session that ended is gone" '! xdotool search --onlyvisible --name "^Spine session expiration$" | grep -qx "$first"'
close_window viewer_window
wait_for 'xdotool search --onlyvisible --name "^Lumivue$"' || fail "no exit question"
press_on "^Lumivue$"
wait_for finished || { fail "the program did not end"; kill "$pid"; }
reap
check "the program ends in order" '[ "$code" -eq 0 ] && ! grep -Eq "Sanitizer|runtime error|fatal signal" "$root/out.txt"'

[ "$failures" -eq 0 ] && echo "all passed"
[ "$failures" -eq 0 ]
