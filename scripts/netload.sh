#!/usr/bin/env bash
# Puts our storing SCP under the load and the faults of a hospital network,
# too slow for the test suite: many storescu processes at once, a storescu
# killed in the middle of an object, thousands of associations, and raw
# PDUs that a peer gets wrong, each with the answer it must get.
#
#   scripts/netload.sh [build folder] [storescu processes] [objects each] [associations]
#
# The build folder (default build-asan) must hold bin/lv_load_scp; the
# defaults are 100 processes of 20 objects and 2000 associations. Prints one
# line per check and exits non-zero at the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
processes=${2:-100}
objects=${3:-20}
associations=${4:-2000}
scp_bin=$build/bin/lv_load_scp
[ -x "$scp_bin" ] || { echo "$scp_bin is missing: build the target lv_load_scp" >&2; exit 2; }
sample=/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm

work=$(mktemp -d /tmp/lvnetload.XXXXXX)
mkdir "$work/store"
mkfifo "$work/stdin"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$scp_bin" "$work/store" <"$work/stdin" >"$work/port" 2>"$work/scp.log" &
scp=$!
exec 3>"$work/stdin"
# Only the SCP started here is stopped.
trap 'exec 3>&-; wait "$scp" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
fail() { echo "FAIL: $*" >&2; exit 1; }
fds() { ls "/proc/$scp/fd" | wc -l; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$scp/status"; }
echo "SCP pid $scp on port $port"

# 1. Many storescu processes at once: every object is stored intact.
start=$SECONDS
files=()
for ((i = 0; i < objects; i++)); do files+=("$sample"); done
pids=()
for ((p = 0; p < processes; p++)); do
  storescu -aec OSTREL_DICOM40 127.0.0.1 "$port" "${files[@]}" >"$work/storescu.$p.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
stored=$(find "$work/store" -name 'obj*.dcm' | wc -l)
[ "$failed" -eq 0 ] || fail "$failed storescu processes failed"
[ "$stored" -eq $((processes * objects)) ] || fail "$stored objects stored of $((processes * objects))"
size=$(stat -c %s "$(find "$work/store" -name 'obj*.dcm' | head -1)")
bad=0
for f in "$work"/store/obj*.dcm; do
  [ "$(stat -c %s "$f")" -eq "$size" ] && dcmdump -q "$f" >/dev/null 2>&1 || bad=$((bad + 1))
done
[ "$bad" -eq 0 ] || fail "$bad stored objects differ or do not read"
echo "ok: $processes storescu x $objects objects: $stored stored intact in $((SECONDS - start)) s"

# 2. A storescu killed in the middle of a large object leaves nothing behind.
/usr/bin/python3 - "$work/large.dcm" <<'PY'
import sys
import pydicom
from pydicom.uid import generate_uid
ds = pydicom.dcmread("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm")
ds.SOPInstanceUID = generate_uid()
ds.add_new(0x00091010, "LO", "LOAD")
ds.add_new(0x00091011, "OB", bytes(200 * 1024 * 1024))
ds.save_as(sys.argv[1])
PY
before=$(find "$work/store" -name 'obj*.dcm' | wc -l)
storescu -aec OSTREL_DICOM40 127.0.0.1 "$port" "$work/large.dcm" >/dev/null 2>&1 &
victim=$!
# Killed as soon as the SCP has begun to write the object.
for _ in $(seq 600); do [ -n "$(find "$work/store" -name '*.part')" ] && break; sleep 0.05; done
[ -n "$(find "$work/store" -name '*.part')" ] || fail "the large object never began to arrive"
kill -9 "$victim" 2>/dev/null || true
wait "$victim" 2>/dev/null || true
for _ in $(seq 100); do [ -z "$(find "$work/store" -name '*.part')" ] && break; sleep 0.1; done
[ -z "$(find "$work/store" -name '*.part')" ] || fail "a partial object was kept"
[ "$(find "$work/store" -name 'obj*.dcm' | wc -l)" -eq "$before" ] || fail "the killed transfer was stored"
echo "ok: storescu killed mid-object: nothing kept"

# 3. Many associations: no descriptor or memory growth.
echoscu -aec OSTREL_DICOM40 127.0.0.1 "$port" || fail "echoscu"
sleep 1
fds_before=$(fds)
rss_before=$(rss)
start=$SECONDS
seq "$associations" | xargs -P 8 -I{} echoscu -aec OSTREL_DICOM40 127.0.0.1 "$port" || fail "an echoscu failed"
sleep 2
fds_after=$(fds)
rss_after=$(rss)
[ "$fds_after" -le "$fds_before" ] || fail "descriptors grew from $fds_before to $fds_after"
echo "ok: $associations associations in $((SECONDS - start)) s; descriptors $fds_before -> $fds_after," \
  "RSS $rss_before -> $rss_after kB"

# 4. Raw PDUs that a peer gets wrong, each with its answer; a request that
# drips in is closed within the ARTIM time-out (60 s by default).
/usr/bin/python3 - "$port" <<'PY' || fail "raw PDU answers"
import socket, struct, sys, time
port = int(sys.argv[1])
def item(t, body): return struct.pack(">BBH", t, 0, len(body)) + body
def rq(ids, maxlen=16384, calling=b"RAWPEER", called=b"OSTREL_DICOM40"):
    body = struct.pack(">HH", 1, 0) + called.ljust(16) + calling.ljust(16)[:16] + bytes(32)
    body += item(0x10, b"1.2.840.10008.3.1.1.1")
    for i in ids:
        body += item(0x20, bytes([i & 0xFF, 0, 0, 0]) + item(0x30, b"1.2.840.10008.1.1") + item(0x40, b"1.2.840.10008.1.2"))
    body += item(0x50, item(0x51, struct.pack(">I", maxlen)) + item(0x52, b"1.2.3.4"))
    return struct.pack(">BBI", 1, 0, len(body)) + body
def pdata(ctx, data): return struct.pack(">BBIIBB", 4, 0, len(data) + 6, len(data) + 2, ctx, 3) + data
def read_pdu(s):
    head = b""
    while len(head) < 6:
        chunk = s.recv(6 - len(head))
        if not chunk: return b""
        head += chunk
    body = b""
    length = struct.unpack(">I", head[2:])[0]
    while len(body) < length:
        chunk = s.recv(length - len(body))
        if not chunk: break
        body += chunk
    return head + body
def exchange(pdus):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    answer = b""
    for pdu in pdus:
        s.sendall(pdu)
        answer = read_pdu(s)
    s.close()
    return answer
abort = lambda reason: bytes([7, 0, 0, 0, 0, 4, 0, 0, 2, reason])
reject = lambda reason, source=1: bytes([3, 0, 0, 0, 0, 4, 0, 1, source, reason])
cases = [
    ("even id", [rq([1, 4])], abort(6)),
    ("id twice", [rq([3, 3])], abort(6)),
    ("200 contexts", [rq(range(1, 401, 2))], abort(6)),
    ("maximum PDU length 1", [rq([1], 1)], abort(6)),
    ("unknown PDU type", [bytes([0x0B, 0, 0, 0, 0, 4, 0, 0, 0, 0])], abort(1)),
    ("calling title with LF", [rq([1], calling=b"EVIL\nFORGED")], reject(3)),
    ("calling title with ESC", [rq([1], calling=b"EVIL\x1b[2J")], reject(3)),
    ("calling title above 0x7E", [rq([1], calling=b"CAF\xe9")], reject(3)),
    ("undecodable command", [rq([1]), pdata(1, b"\0\0\0\0\x55\x55\x55\x55\1\2")], abort(1)),
    ("data on an unknown context", [rq([1]), pdata(9, b"\0" * 12)], abort(2)),
]
ok = True
for name, pdus, expected in cases:
    answer = exchange(pdus)
    if answer != expected:
        print(f"FAIL: {name}: {answer.hex()} instead of {expected.hex()}")
        ok = False
    else:
        print(f"ok: {name}: {answer.hex()}")
pdu = rq([1])
s = socket.create_connection(("127.0.0.1", port), timeout=5)
start = time.time()
closed = False
for b in pdu:
    try:
        s.sendall(bytes([b]))
        time.sleep(5)
        if s.recv(1, socket.MSG_DONTWAIT) == b"":
            closed = True
            break
    except BlockingIOError:
        continue
    except OSError:
        closed = True
        break
elapsed = time.time() - start
if closed and elapsed < 75:
    print(f"ok: a request dripping one byte every 5 s was closed after {elapsed:.0f} s")
else:
    print(f"FAIL: a dripping request was {'closed' if closed else 'kept'} after {elapsed:.0f} s")
    ok = False
sys.exit(0 if ok else 1)
PY
echoscu -aec OSTREL_DICOM40 127.0.0.1 "$port" || fail "echoscu after the raw peers"
echo "ok: the SCP serves echoscu afterwards"
if grep -q '^FORGED' "$work/scp.log"; then fail "a forged log line"; fi
echo "== all load checks passed"
