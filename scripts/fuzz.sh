#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it.
#   scripts/fuzz.sh [target] [seconds] [corpus folder]
# Targets: part10_fuzz (the Part 10 reader, the default), pdu_fuzz (what a
# peer sends an association); the README's Tests section lists every
# target. The corpus (default build-fuzz/corpus-<target>) stays out of the
# repository; the readers' are seeded with pydicom's sample files, the JPEG
# decoders' with the JPEG frames of pydicom's files, the others start empty.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang; }
target=${1:-part10_fuzz}
seconds=${2:-60}
corpus=${3:-build-fuzz/corpus-$target}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_FUZZ=ON -DLV_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "$target"
mkdir -p "$corpus"
seeds=/usr/lib/python3/dist-packages/pydicom/data
if [ "$target" = part10_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  find "$seeds/test_files" "$seeds/charset_files" -name '*.dcm' -size -2M -exec cp {} "$corpus" \;
fi
if [ "$target" = dicomdir_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  for f in "$seeds"/test_files/dicomdirtests/DICOMDIR* "$seeds"/test_files/dicomdirtests/*/DICOMDIR; do
    cp "$f" "$corpus/$(echo "$f" | tr / _)"
  done
fi
if [ "$target" = jpeg_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  # Each seed: the kind of data (0 grey 8-bit, 1 YBR_FULL_422, 4 grey 12-bit), width and height, the frame.
  /usr/bin/python3 - "$seeds/test_files" "$corpus" <<'PY'
import glob, os, struct, sys
import pydicom
from pydicom.encaps import generate_pixel_data_frame
kinds = {"1.2.840.10008.1.2.4.50": {1: 0, 3: 1}, "1.2.840.10008.1.2.4.51": {1: 4}}
for path in glob.glob(os.path.join(sys.argv[1], "*.dcm")):
    try:
        ds = pydicom.dcmread(path)
        kind = kinds[ds.file_meta.TransferSyntaxUID][ds.SamplesPerPixel]
        frame = next(generate_pixel_data_frame(ds.PixelData, int(ds.get("NumberOfFrames", 1) or 1)))
    except Exception:
        continue
    if ds.Columns > 1024 or ds.Rows > 1024:
        continue
    with open(os.path.join(sys.argv[2], os.path.basename(path) + ".seed"), "wb") as f:
        f.write(struct.pack(">BHH", kind, ds.Columns - 1, ds.Rows - 1) + frame)
PY
fi
if [ "$target" = pdu_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # Requests an acceptor must refuse (form byte 0, then the PDU): even and
  # repeated context ids, more contexts than ids, a maximum PDU length no
  # command fits, control bytes in a title, an unknown PDU type.
  /usr/bin/python3 - "$corpus" <<'PY'
import os, struct, sys
def item(t, body): return struct.pack(">BBH", t, 0, len(body)) + body
def rq(ids, maxlen=16384, calling=b"FUZZER"):
    body = struct.pack(">HH", 1, 0) + b"LUMIVUE".ljust(16) + calling.ljust(16)[:16] + bytes(32)
    body += item(0x10, b"1.2.840.10008.3.1.1.1")
    for i in ids:
        body += item(0x20, bytes([i & 0xFF, 0, 0, 0]) + item(0x30, b"1.2.840.10008.1.1") + item(0x40, b"1.2.840.10008.1.2"))
    body += item(0x50, item(0x51, struct.pack(">I", maxlen)) + item(0x52, b"1.2.3.4"))
    return struct.pack(">BBI", 1, 0, len(body)) + body
seeds = {"even_id": rq([1, 4]), "same_id": rq([3, 3]), "many": rq(range(1, 401, 2)), "max_pdu_1": rq([1], 1),
         "title_lf": rq([1], calling=b"EVIL\nFORGED"), "unknown_pdu": bytes([0x0B, 0, 0, 0, 0, 4, 0, 0, 0, 0]),
         "valid": rq([1, 3])}
for name, pdu in seeds.items():
    with open(os.path.join(sys.argv[1], name + ".seed"), "wb") as f:
        f.write(b"\0" + pdu)
PY
fi
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=64
"build-fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
