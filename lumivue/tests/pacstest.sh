# What the program's PACS log-on tests share, sourced after programtest.sh
# and viewertest.sh: a copy of the program's folder that is its application
# data folder ($install, $program), the test CA with the stand-in's
# certificate for 127.0.0.1 and a CA that signed nothing of the stand-in's
# ($certs), the PACS web stand-in ($standin) on its script ($web), values of
# the machine settings and data roots set up for "Pacs". The caller sets
# built (the program) and standin. Sourced, not run.

# Hard links of the build's program folder (a copy where they cannot be
# made): the folder is the program's application data folder.
install="$LV_XVFB_OUT/install"
rm -rf "$install"
cp -al "$(dirname "$built")" "$install" 2>/dev/null || cp -a "$(dirname "$built")" "$install"
program="$install/$(basename "$built")"

certs="$roots/certs"
mkdir -p "$certs"
(cd "$certs" &&
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj /CN=LvTestCA &&
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.pem \
    -days 2 -subj /CN=LvOtherCA &&
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr \
    -subj /CN=127.0.0.1 &&
  echo "subjectAltName=IP:127.0.0.1" >san.ext &&
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
    -extfile san.ext) >"$certs/openssl.txt" 2>&1 || fail "openssl made no certificates"

# The stand-in on the script the caller wrote to $web/script.json; each
# phase of a web-service request waits at most $timeout_ms.
web="$roots/web"
mkdir -p "$web"
timeout_ms=2000
start_standin() {
  python3 "$standin" "$web" "$certs/server.pem" "$certs/server.key" &
  web_pid=$!
  trap 'end_standin; keep_roots; rm -rf "$install"' EXIT
  wait_for '[ -s "$web/port" ]' || fail "the stand-in does not listen"
  port=$(cat "$web/port")
  cat >"$install/serversettings.xml" <<XML
<settings><serversettings><defaulthost value="127.0.0.1:$port"/><webservicestimeout value="$timeout_ms"/></serversettings></settings>
XML
}
end_standin() { kill -CONT "$web_pid" 2>/dev/null; kill "$web_pid" 2>/dev/null; wait "$web_pid" 2>/dev/null; }

# A value of the machine settings, its keys made where missing: KEY-PATH
# (below the machine root, backslashes), NAME, TYPE (1 text, 4 number), DATA.
set_value() {
  python3 - "$root/registry/machine.db" "$@" <<'PY'
import sqlite3, sys
db, path, name, kind, data = sys.argv[1:]
c = sqlite3.connect(db)
key = c.execute("SELECT id FROM keys WHERE parent IS NULL OR parent = 0 ORDER BY id LIMIT 1").fetchone()[0]
for part in path.split("\\"):
    row = c.execute("SELECT id FROM keys WHERE parent = ? AND folded = ?", (key, part.lower())).fetchone()
    if row is None:
        c.execute("INSERT INTO keys (parent, name, folded) VALUES (?, ?, ?)", (key, part, part.lower()))
        row = c.execute("SELECT last_insert_rowid()").fetchone()
    key = row[0]
c.execute("DELETE FROM vals WHERE key = ? AND folded = ?", (key, name.lower()))
c.execute("INSERT INTO vals (key, name, folded, type, data) VALUES (?, ?, ?, ?, ?)",
          (key, name, name.lower(), int(kind), int(data) if kind == "4" else data))
c.commit()
PY
}

# A data root with the embedded default (written before the command line
# is read: an unknown parameter ends that start at its box), then "Pacs"
# and the test CA for the web services.
pacs_root() {
  fresh_root "$1"
  start -settings-only
  wait_for '[ -n "$(window_of $pid)" ] || finished'
  press_return "$pid"
  wait_for finished || { fail "the first start did not end"; kill "$pid"; }
  reap
  set_value 'SOFTWARE\Ostrel\Lumivue\8.0' AuthorityType 1 Pacs
  set_value 'SOFTWARE\Ostrel\Vestral\8.0' SoapCAFile 1 "$certs/ca.pem"
}
press_return() { w=$(window_of "$1"); xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key Return; }
audit() { sqlite3 "$root/audit.db" "SELECT type || ':' || user || ':' || reason FROM audit ORDER BY id" | paste -sd,; }
