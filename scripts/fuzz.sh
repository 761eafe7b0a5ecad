#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it.
#   scripts/fuzz.sh [target] [seconds] [corpus folder]
# Targets: part10_fuzz (the Part 10 reader, the default), image_fuzz (images
# decoded and normalised frame by frame), keynote_fuzz (key-image note
# references and report texts read and edited), filmstack_fuzz (film texts
# and image stacks from DICOM-XML), voi_fuzz (modality transforms, window
# settings, palettes and presentation states), psgroup_fuzz (image contexts
# loaded through a presentation-state group and saved back), transcode_fuzz (objects made by
# the factory, images written transcoded and converted), pdu_fuzz (what a
# peer sends an association), jfifheader_fuzz (JPEG files taken as data
# sets), dicomxml_fuzz (DICOM-XML read back), psmessage_fuzz (print messages
# and the print server's OnMsg), annotfactory_fuzz (annotations made from stored
# items, shutters and legacy marks), layout_fuzz (screen layouts), layoutdef_fuzz (hanging-protocol
# layout definitions read, written, copied and checked), packeddib_fuzz (pictures
# handed to the thumbnail index as packed DIBs), pacsresponse_fuzz (PACS
# responses read), pacsworklist_fuzz (PACS worklist answers read into result
# sets, exam keys of node references), pacsviewstate_fuzz (PACS view states loaded and their
# presentation states repaired), pacsfile_fuzz (PACS archive image files read),
# readdicom_fuzz (images read from a stream frame by frame), loadiod_fuzz (images
# the PACS study loader reads through the image proxy's stream), securityresponse_fuzz (answers of
# the PACS security and configuration web services read), archiveanswers_fuzz (study trees the
# archive's study loader builds from query answers), nhsids_fuzz (the PACS's answer of a patient's
# NHS identifiers read), reportmedia_fuzz (frame-reference links and the PDF index of study media);
# the README's Tests section
# lists every target. The corpus (default build-fuzz/corpus-<target>) stays out of the
# repository; the readers' are seeded with pydicom's sample files, the JPEG
# decoders' with the JPEG frames of pydicom's files, the JPEG file reader's
# with cjpeg's output, the DICOM-XML reader's with our XML of pydicom's
# files; the others start empty.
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
if { [ "$target" = part10_fuzz ] || [ "$target" = image_fuzz ] || [ "$target" = transcode_fuzz ]; } && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  find "$seeds/test_files" "$seeds/charset_files" -name '*.dcm' -size -2M -exec cp {} "$corpus" \;
fi
if [ "$target" = packeddib_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  # DCMTK's BMP files of each depth, less their 14-byte file header.
  for option in +obp +obt +obr; do
    for f in CT_small MR_small SC_rgb_small_odd; do
      dcm2pnm "$option" "$seeds/test_files/$f.dcm" "$corpus/$f$option.bmp" 2>/dev/null || continue
      tail -c +15 "$corpus/$f$option.bmp" > "$corpus/$f$option.dib" && rm "$corpus/$f$option.bmp"
    done
  done
fi
if [ "$target" = voi_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  # Images with windows, palettes and modality transforms, the colour
  # palettes, LUTs and presentation states of DCMTK's tools, palette texts.
  find "$seeds/test_files" -name '*.dcm' -size -300k -exec cp {} "$corpus" \;
  cp "$seeds"/palettes/*.dcm "$corpus"
  dcmmklut -q -b 8 -e 255 -r 9 "$corpus/lut8.dcm" && dcmmklut -q -b 16 -e 300 -f -50 +Tm "$corpus/lutm.dcm" || true
  dcmpsmk -q "$seeds/test_files/MR_small.dcm" "$corpus/ps.dcm" || true
  printf 'Greys\n0, 0, 0\n255 255 255\n' > "$corpus/decimal.txt"; printf '#FF0000\n#00FF00\n' > "$corpus/hex.txt"
fi
if [ "$target" = psgroup_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # States that dcmpsmk made for the target's image, and pydicom's edits of
  # them: frame lists, all-frames and series-wide items, no series references.
  work=$(mktemp -d)
  /usr/bin/python3 pixelvane/tests/psgroup_peer.py make "$work"
  dcmpsmk -q "$work/mf.dcm" "$work/mk_mf.dcm" && dcmpsmk -q "$work/sf1.dcm" "$work/mk_sf1.dcm"
  /usr/bin/python3 pixelvane/tests/psgroup_peer.py edit "$work"
  for f in mk_mf frames series noseries; do cp "$work/$f.dcm" "$corpus/$f.dcm"; done
  rm -rf "$work"
fi
if [ "$target" = pacsviewstate_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # The loader tests' view state.
  cp pixelvane/tests/data/pacs_viewstate.xml "$corpus/seed.xml"
fi
if [ "$target" = annotfactory_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # The factory tests' fixtures: a dcmpsmk state filled with other programs'
  # graphic and text objects, shutters of each shape, images with legacy marks.
  work=$(mktemp -d)
  /usr/bin/python3 inkmarks/tests/annot_peer.py make "$work/img.dcm" 1.2.826.0.1.3680043.71.1 1.2.826.0.1.3680043.71.1.2 1.2.826.0.1.3680043.71.1.2.1
  dcmpsmk -q "$work/img.dcm" "$work/made.dcm"
  /usr/bin/python3 inkmarks/tests/factory_peer.py gsps "$work/made.dcm" "$corpus/mixed.dcm"
  for shape in RECTANGULAR CIRCULAR POLYGONAL 'RECTANGULAR\CIRCULAR'; do
    /usr/bin/python3 inkmarks/tests/factory_peer.py shutter "$corpus/shutter-${shape%%\\*}-$RANDOM.dcm" "$shape"
  done
  for kind in patient portrait landscape unparsable; do
    /usr/bin/python3 inkmarks/tests/factory_peer.py legacy "$corpus/legacy-$kind.dcm" "$kind"
  done
  rm -rf "$work"
fi
if [ "$target" = keynote_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # pydicom's report and a note of ours: a frame list, a shared reference, a description.
  [ -f "$seeds/test_files/test-SR.dcm" ] && cp "$seeds/test_files/test-SR.dcm" "$corpus/seed-sr.dcm"
  code() { printf '(0040,a043) SQ (Sequence with explicit length #=1)\n(fffe,e000) na (Item with explicit length #=3)\n(0008,0100) SH [%s]\n(0008,0102) SH [DCM]\n(0008,0104) LO [%s]\n(fffe,e00d) na\n(fffe,e0dd) na\n' "$1" "$2"; }
  ref() { printf '(fffe,e000) na (Item with explicit length #=3)\n(0008,1150) UI [1.2.840.10008.5.1.4.1.1.7.2]\n(0008,1155) UI [%s]\n%b(fffe,e00d) na\n' "$1" "$2"; }
  {
    printf '(0008,0016) UI [1.2.840.10008.5.1.4.1.1.88.59]\n(0008,0018) UI [2.25.7]\n(0008,0060) CS [KO]\n(0020,000d) UI [2.25.8]\n(0020,000e) UI [2.25.9]\n(0040,a040) CS [CONTAINER]\n'
    code 113000 'Of Interest'
    printf '(0040,a730) SQ (Sequence with explicit length #=3)\n(fffe,e000) na (Item with explicit length #=3)\n(0040,a010) CS [CONTAINS]\n(0040,a040) CS [IMAGE]\n(0008,1199) SQ (Sequence with explicit length #=2)\n'
    ref 2.25.11 '(0008,1160) IS [2\\4]\n'; ref 2.25.12 ''
    printf '(fffe,e0dd) na\n(fffe,e00d) na\n(fffe,e000) na (Item with explicit length #=4)\n(0040,a010) CS [CONTAINS]\n(0040,a040) CS [TEXT]\n'
    code 113012 'Key Object Description'
    printf '(0040,a160) UT [seed]\n(fffe,e00d) na\n(fffe,e0dd) na\n'
  } > "$corpus/seed-ko.txt"
  dump2dcm +te "$corpus/seed-ko.txt" "$corpus/seed-ko.dcm"; rm -f "$corpus/seed-ko.txt"
fi
if [ "$target" = vbscript_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  printf 'Function F(a, b)\r\n\tDim x(2) : ReDim Preserve x(3) : x(1) = a & b\r\n\tF = Mid("abc", 2) & InStr(1, "ab", "b") & (7 \\ 2) & (7 Mod 3)\r\nEnd Function\r\n' > "$corpus/seed0"
  printf 'On Error Resume Next\nSub Rule_Evaluate(d, n)\n\tFor i = 1 To 3 Step 2 : n = n & i : Next\n\tSelect Case n\n\tCase 1, 2\n\t\tn = DateAdd("m", 1, DateSerial(2024, 1, 31))\n\tCase Else\n\t\tDo While i < 9 : i = i + 1 : Loop\n\tEnd Select\nEnd Sub\n' > "$corpus/seed1"
fi
if [ "$target" = template_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # The system's own templates.
  i=0
  for t in '@00100010@' '@00200011@/@00200013@' '@00200013@, @00080023@, @00080033@: @0040A043[0]00080104@' \
      '=== Results Level === @A@ of @B@' 'Series @SeriesIndex@' '@00281050[1]%.2f@' '@00181510@ a@@b'; do
    printf '%s' "$t" > "$corpus/seed$i"; i=$((i + 1))
  done
fi
if [ "$target" = pacsresponse_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # Responses of each kind the client reads: log-on, exam key, exam notes, errors.
  head='<?xml version="1.0"?><nexdataresponse xmlns="x-schema:NexdataSchema.xml" xmlns:dx="http://www.trevane.com/Drevant">'
  i=0
  for body in '<logonresponse><pacs-db-version><major-version>2</major-version><minor-version>1</minor-version></pacs-db-version><group>rad</group></logonresponse>' \
      '<getexamkeyforstudyresponse><rp><exam_ckey>123</exam_ckey></rp></getexamkeyforstudyresponse>' \
      '<dx:dxexamnote id="1">note</dx:dxexamnote>' '<errorresponse hise="6"><log level="ERROR">gone</log></errorresponse>' \
      '<errorresponse hise="x"/>'; do
    printf '%s%s</nexdataresponse>' "$head" "$body" > "$corpus/seed$i"; i=$((i + 1))
  done
fi
if [ "$target" = nhsids_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # A complete answer, and one without the NHS id's authority.
  head='<nexdataresponse xmlns="x-schema:NexdataSchema.xml"><allpatientids><patientid><authority>H1</authority><identifier>P1</identifier></patientid></allpatientids>'
  printf '%s<nhspatientid>9434765919</nhspatientid><nhspatientlocalauthority>NHS</nhspatientlocalauthority></nexdataresponse>' "$head" > "$corpus/seed0"
  printf '%s<nhspatientid>94</nhspatientid></nexdataresponse>' "$head" > "$corpus/seed1"
fi
if [ "$target" = securityresponse_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # An answer for each reader (byte 0) in the middle tier's own namespaces,
  # and the tests' multiRef answer read resolved (bit 7) and as it is.
  /usr/bin/python3 - "$corpus" gatekeep/tests/data/spine_multiref.xml <<'PY'
import os, sys
out = sys.argv[1]
env = ('<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" '
       'xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/"><soapenv:Body>%s</soapenv:Body></soapenv:Envelope>')
pacs, config = "http://pacssecurity.service.fenwold", "http://spineconfiguration.service.fenwold"
def item(k, v): return "<item><key>%s</key><value>%s</value></item>" % (k, v)
def response(op, inner, ns=pacs): return env % ('<ns1:%sResponse xmlns:ns1="%s">%s</ns1:%sResponse>' % (op, ns, inner, op))
urp = ('<spineURPInfo><isDefaultURP>true</isDefaultURP><isValidForPacs>true</isValidForPacs><urpid>"42"</urpid>'
       '<orgnization>"RX1"</orgnization><rolecode>R8000</rolecode><roleDesc>"Clinician"</roleDesc>'
       '<aowCode><aowCode>"A1"</aowCode></aowCode><aow><aow>"Area"</aow></aow><activityCode><activityCode>B0082'
       '</activityCode></activityCode><activities><activities>"Read"</activities></activities><workGroupCode>'
       '<workGroupCode>W9</workGroupCode></workGroupCode><workGroup><workGroup>"Chest"</workGroup></workGroup></spineURPInfo>')
def spine(op, status):
    return response(op, "<%sReturn><statusCode>%s</statusCode><userID>555</userID><password>pw</password><privileges>"
                    "<privileges>B0082</privileges></privileges><spineURPInfo>%s</spineURPInfo><sessionTimeRemaining>"
                    "3600</sessionTimeRemaining><maxIdleTime>20</maxIdleTime></%sReturn>" % (op, status, urp, op))
seeds = {
    0: response("getAuthenticationMode", "<getAuthenticationModeReturn>SPINE</getAuthenticationModeReturn>"),
    1: env % (item("StatusCode", "SUCCESS") + item("userID", "u") + item("fullName", "n") + item("password", "p")),
    2: spine("authenticateSpine", "SUCCESS_USER_LOGGED_IN"),
    3: spine("authenticateSpineFallBack", "SUCCESS_ON_FALLBACK_LOGIN"),
    4: response("requestChallenge", "<requestChallengeReturn>c2lnbg==</requestChallengeReturn>"),
    5: response("assignUserRole", "<assignUserRoleReturn><statusCode>SUCCESS</statusCode><userID>555</userID>"
                "<privileges><privileges>B1</privileges></privileges></assignUserRoleReturn>"),
    6: response("CheckTokenStatus", '<CheckTokenStatusReturn href="#id0"/>').replace(
        "</soapenv:Body>", '<multiRef id="id0">%s</multiRef></soapenv:Body>' % item("tok", "true")),
    7: response("getSiteConfigurations", item("NHSDomainName", "nhs.test"), config),
    8: response("getConfiguredMessages", '<ns1:getConfiguredMessagesReturn>%s%s</ns1:getConfiguredMessagesReturn>'
                % (item("SessionTimeoutWarning", "Ends in"), item("SUCCESS_USER_LOGGED_IN", "Hello")), config),
    9: response("getTimeoutValues", '<ns1:getTimeoutValuesReturn>%s%s</ns1:getTimeoutValuesReturn>'
                % (item("SmartCardPollingInterval", "5"), item("HeartBeatInterval", "2")), config),
    10: env % item("last_login_dt", "2024-05-01"),
}
for reader, text in seeds.items():
    flags = 0x80 if reader in (1, 2, 3, 5, 6) else 0
    with open(os.path.join(out, "seed%02d" % reader), "wb") as f:
        f.write(bytes([reader | flags]) + text.encode())
multiref = open(sys.argv[2], "rb").read()
for pick in (0x82, 0x02):
    with open(os.path.join(out, "multiref%02x" % pick), "wb") as f:
        f.write(bytes([pick]) + multiref)
PY
fi
if [ "$target" = pacsworklist_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # The PACS source tests' worklist answers at patient and study level, and node references.
  for f in queryworklist expandwlnode brokenwlnodes; do
    { printf '\x00'; cat "tasklane/tests/data/pacs/$f.xml"; } > "$corpus/$f-patient"
    { printf '\x02'; cat "tasklane/tests/data/pacs/$f.xml"; } > "$corpus/$f-study"
  done
  printf '\x01<noderef xmlns="x-schema:NexdataSchema.xml" xmlns:ps="http://www.trevane.com/Drevant" refclass="pravel" ps:pky="" ps:eky="12" ps:pidd=""/>' > "$corpus/noderef"
fi
if { [ "$target" = pacsfile_fuzz ] || [ "$target" = readdicom_fuzz ]; } && [ -z "$(ls -A "$corpus")" ]; then
  # The archive files, streams and images of the archive tests' script.
  work=$(mktemp -d)
  /usr/bin/python3 archlink/tests/gen_archive_cases.py "$work" && cp "$work"/*.dcm "$corpus"
  rm -rf "$work"
fi
if [ "$target" = archiveanswers_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # The answers of a study of two series and three objects, as the archive
  # gives them, each file with its filters byte: as they are, with a path
  # that climbs out of the server's shares, with two study answers.
  /usr/bin/python3 - "$corpus" <<'PY'
import os, struct, sys
from pydicom.dataset import Dataset
from pydicom.filebase import DicomBytesIO
from pydicom.filewriter import write_dataset
def data(**values):
    ds = Dataset()
    for name, value in values.items():
        setattr(ds, name, value)
    return ds
def encoded(ds):
    fp = DicomBytesIO()
    fp.is_little_endian, fp.is_implicit_VR = True, False
    write_dataset(fp, ds)
    return fp.getvalue()
def group(sets):
    out = bytes([len(sets)])
    for ds in sets:
        raw = encoded(ds)
        out += struct.pack("<H", len(raw)) + raw
    return out
def image(series, n, sop_class, path, frames=""):
    ds = data(QueryRetrieveLevel="IMAGE", StudyInstanceUID="1.2.3", SeriesInstanceUID=series,
              SOPInstanceUID="%s.%d" % (series, n), SOPClassUID=sop_class, InstanceNumber=str(n),
              NumberOfFrames=frames)
    ds.add_new(0x00020010, "UI", "1.2.840.10008.1.2.1")
    ds.add_new(0x31130010, "LO", "LUMIVUE_3113_10")
    ds.add_new(0x31131023, "LT", path)
    return ds
study = data(QueryRetrieveLevel="STUDY", StudyInstanceUID="1.2.3", PatientName="Fuzz^Seed", PatientID="F1",
             ModalitiesInStudy="CT\\OT", StudyStatusID="READ")
series = [data(QueryRetrieveLevel="SERIES", StudyInstanceUID="1.2.3", SeriesInstanceUID=s, Modality=m,
               SeriesNumber=str(i + 1)) for i, (s, m) in enumerate((("1.2.3.10", "CT"), ("1.2.3.20", "OT")))]
def objects(path):
    return [image("1.2.3.10", 1, "1.2.840.10008.5.1.4.1.1.2", path % "1"),
            image("1.2.3.10", 2, "1.2.840.10008.5.1.4.1.1.2", path % "2"),
            image("1.2.3.20", 1, "1.2.840.10008.5.1.4.1.1.7.2", path % "3", "3")]
seeds = {"study": (0, [study], series, objects("D:\\images\\s\\%s.dcm")),
         "filtered": (3, [study], series, objects("D:\\images\\s\\%s.dcm")),
         "climbs": (0, [study], series, objects("..\\..\\%s")),
         "twostudies": (0, [study, study], series, objects("D:\\images\\%s"))}
for name, (flags, studies, serieses, images) in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(bytes([flags]) + group(studies) + group(serieses) + group(images))
PY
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
if [ "$target" = jfifheader_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # cjpeg's output of small grey and colour pictures, baseline and progressive.
  python3 - "$corpus" <<'PY'
import sys
for name, magic, samples in (("grey", b"P5", 1), ("colour", b"P6", 3)):
    with open(f"{sys.argv[1]}/{name}.pnm", "wb") as f:
        f.write(magic + b"\n24 16\n255\n" + bytes((x * 7 + y * 11 + s * 50) % 256
                for y in range(16) for x in range(24) for s in range(samples)))
PY
  for f in "$corpus"/*.pnm; do
    cjpeg -outfile "${f%.pnm}.jpg" "$f"
    cjpeg -progressive -outfile "${f%.pnm}-progressive.jpg" "$f"
    cjpeg -optimize -restart 1 -outfile "${f%.pnm}-restart.jpg" "$f"
    rm "$f"
  done
fi
if [ "$target" = dicomxml_fuzz ] && [ -z "$(ls -A "$corpus")" ] && [ -d "$seeds" ]; then
  # Our XML of pydicom's smaller sample files.
  find "$seeds/test_files" "$seeds/charset_files" -name '*.dcm' -size -64k -print0 |
    xargs -0 build-fuzz/bin/dicomxml_seeds "$corpus"
fi
if [ "$target" = dbmessage_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # One block of every class of the catalogue (empty lists), query results
  # with nested lists, and one block of each event.
  /usr/bin/python3 - svcbridge/data svcbridge/database/data/messages.txt "$corpus" <<'PY'
import os, struct, sys
sys.path.insert(0, sys.argv[1])
import gen_messages as g
entries = g.parse(sys.argv[2])
for e in entries:
    g.check(e)
messages = [e for e in entries if e["kind"] == "message"]
def seed(name, pick, data):
    with open(os.path.join(sys.argv[3], name), "wb") as f:
        f.write(bytes([pick]) + bytes(data))
def head(e, size):
    block = bytearray(size)
    block[0:4] = e["code"].encode()
    struct.pack_into("<II", block, 4, size, e["version"])
    return block
for i, e in enumerate(messages):
    seed("%02d-%s-%x" % (i, e["code"], e["version"]), 4 + i, head(e, e["variable"]))
    if e["name"] == "CDMOD_RetQuery_01":
        block = head(e, 1144)
        struct.pack_into("<II", block, 12, 0, 1)
        struct.pack_into("<II", block, 24 + 812, 840, 1)
        struct.pack_into("<II", block, 24 + 840 + 100, 952, 2)
        seed("%02d-RDQu-nested" % i, 4 + i, block)
change = bytearray(400)
change[0:5] = b"LOCAL"
struct.pack_into("<I", change, 256, 3)
change[260:265] = change[328:333] = b"1.2.3"
struct.pack_into("<I", change, 396, 400)
seed("event-change", 0, change)
seed("event-folder", 1, bytearray(204))
seed("event-image1", 2, b"AE\\host\\1.2\\1.2.1\\1.2.2\0")
seed("event-image2", 3, b"AE\rhost\r1.2\r1.2.3\r1.1,1.2\r/a.dcm,/b.dcm\0")
PY
fi
if { [ "$target" = cnmessage_fuzz ] || [ "$target" = psmessage_fuzz ]; } && [ -z "$(ls -A "$corpus")" ]; then
  # One block of every class of the catalogue (empty lists and texts), and
  # lists of records and of texts that are not empty. The print target
  # picks a class to read with bit 6 of the first byte and takes the same
  # blocks as requests to its server with bit 7 (the head kept).
  table=svcbridge/connection/data/messages.txt
  [ "$target" = psmessage_fuzz ] && table=svcbridge/print/data/messages.txt
  /usr/bin/python3 - svcbridge/data "$table" "$corpus" "$target" <<'PY'
import os, struct, sys
sys.path.insert(0, sys.argv[1])
import gen_messages as g
entries = g.parse(sys.argv[2])
for e in entries:
    g.check(e)
messages = [e for e in entries if e["kind"] == "message"]
records = {e["name"]: e for e in entries if e["kind"] == "record"}
print_target = sys.argv[4] == "psmessage_fuzz"
def seed(name, pick, data):
    with open(os.path.join(sys.argv[3], name), "wb") as f:
        f.write(bytes([0x40 | pick if print_target else pick]) + bytes(data))
    if print_target:
        with open(os.path.join(sys.argv[3], name + "-request"), "wb") as f:
            f.write(bytes([0x80]) + bytes(data))
for i, e in enumerate(messages):
    block = bytearray(e["variable"])
    block[0:4] = e["code"].encode()
    struct.pack_into("<II", block, 4, len(block), e["version"])
    seed("%02d-%s-%x" % (i, e["code"], e["version"]), i, block)
    # Two items in every list, "1.2" and "3.4" in lists of texts.
    lists = [f for f in e["fields"] if f["kind"] == "r" and f["type"] != "CD_OSTREL_OB"]
    if not lists:
        continue
    full = bytearray(block)
    for f in lists:
        width = records[f["type"][13:-1]]["fixed"] if f["type"].startswith("CD_OSTREL_SQ") else (256 if "256" in f["type"] else 64)
        at = len(full) - e["variable"]
        struct.pack_into("<II", full, f["offset"], at, 2)
        items = bytearray(2 * width + (-2 * width) % 8)
        items[0:3], items[width:width + 3] = b"1.2", b"3.4"
        full += items
    struct.pack_into("<I", full, 4, len(full))
    seed("%02d-%s-%x-lists" % (i, e["code"], e["version"]), i, full)
# Import requests with pydicom's Japanese example as their data set.
try:
    if print_target:
        sys.exit(0)
    import pydicom
    from pydicom.filebase import DicomBytesIO
    i, e = next((i, e) for i, e in enumerate(messages) if e["code"] == "IMPD")
    ds = pydicom.dcmread("/usr/lib/python3/dist-packages/pydicom/data/charset_files/chrH31.dcm")
    fp = DicomBytesIO()
    fp.is_little_endian, fp.is_implicit_VR = True, False
    pydicom.filewriter.write_dataset(fp, ds)
    data = fp.getvalue()
    block = bytearray(e["variable"]) + data + bytes(len(data) % 2)
    block[0:4] = e["code"].encode()
    struct.pack_into("<II", block, 4, len(block), e["version"])
    struct.pack_into("<II", block, 404, 0, len(data))
    seed("%02d-IMPD-japanese" % i, i, block)
except Exception as error:
    print("no import seed:", error)
PY
fi
if [ "$target" = layout_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  i=0
  for t in '{ "Quad" } 2,2' '{ "Split" } (0,0)-(0.5,1) [ 2,1 ] (0.5,0)-(1,1)' \
      '{ "Columns" } 1,3 [ (0,0)-(1,0.5) (0,0.5)-(1,1) ]' '{ "Nest" } [ [ 1,2 ] ]' '{ "E" } (0,0)-(1,1) [ ]' \
      '{ "a\"b" } 99,99 [ 1. ,2 ]'; do
    printf '%s' "$t" > "$corpus/seed$i"; i=$((i + 1))
  done
fi
if [ "$target" = layoutdef_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # Layouts as the writer writes them: every mode, property, criterion and time order.
  printf '[L LayoutName("Chest") SplitNone \r\n\t[S No(0) SplitNone \r\n\t\t[V No(0)  V]\r\n\t S]\r\n L]\r\n' > "$corpus/seed0"
  printf '[L LayoutName("All") SplitHor 2 KeyImagesOnly Study ShowTooltabs HidePictorial ShowSelector HideReports  [S No(1) SplitVer 2 WindowProp(2047.5,400,SigmoidTwo,1.000000,2.000000) ZoomProp(TrueSize,1.000000) AnnotationProp(Full) OrientationProp("A\P") PlugIn("Fusion")  \t\tHangCriteria(0x80060,IsEqualTo,"MR" "CT")  \tTimeOrder(MostRecent)  \t\t[V No(0) PinProp AllCutlineSets  \t\t\tHangCriteria(0x200011,LessThan,"4")  \t\t V] \t\t[V No(1) CineProp(On,10,Bounce) WindowProp(AutoRange) TimeOrder(LeastRecent) V] \t S] \t[ SplitVer 2  \t\t[S No(2) SplitNone  [ SplitHor 2 [V No(0)  V] [V No(1)  V] ] S] \t\t[S No(3) SplitNone  [V No(0)  V] S] \t ]  L] ' > "$corpus/seed1"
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
if [ "$target" = filmstack_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # A display format, a film size, and a stack of two axial slices with
  # shared pixel spacing.
  printf '\000ROW\\2,1,3' > "$corpus/format"
  printf '\0018_5INX11IN\nLANDSCAPE' > "$corpus/size"
  el() { printf '<d:el tag="%s" vr="%s">%s</d:el>' "$1" "$2" "$3"; }
  slice() {
    printf '<slice><d:set>%s%s%s%s%s%s</d:set></slice>' "$(el 00080018 UI "$1")" "$(el 00200032 DS "-8\\-4\\$2")" \
      "$(el 00200037 DS '1\0\0\0\1\0')" "$(el 00280010 US 32)" "$(el 00280011 US 64)" "$(el 00201041 DS "$2")"
  }
  printf '\002<stack xmlns:d="x-schema:DicomSchema.xml"><d:set>%s%s%s</d:set>%s%s</stack>' \
    "$(el 0020000E UI 2.25.2)" "$(el 00200052 UI 2.25.3)" "$(el 00280030 DS '0.5\0.25')" \
    "$(slice 2.25.10 -2)" "$(slice 2.25.11 2)" > "$corpus/stack"
fi
if [ "$target" = subtract_fuzz ] && [ -z "$(ls -A "$corpus")" ]; then
  # The subtraction tests' runs, each behind three heads (landscape, choices, first and last mask frame, shift in
  # quarter pixels, frame shown, split position): the image's own description at landscape 50 and at its own
  # factor, and a mask split at a horizontal line made from the parameters.
  work=$(mktemp -d)
  /usr/bin/python3 common/tests/dsa_fixture.py "$work"
  for f in xa20 xa20_bad xa20_l150 tamrix-12-NAT-NAT run12s run8; do
    { printf '\x32\x00\x00\xff\x00\x00\x05\x00'; cat "$work/$f.dcm"; } > "$corpus/$f-own"
    { printf '\x32\x40\x00\xff\x00\x00\x05\x00'; cat "$work/$f.dcm"; } > "$corpus/$f-ownlandscape"
    { printf '\x32\x07\x00\x01\x02\xfe\x05\x03'; cat "$work/$f.dcm"; } > "$corpus/$f-split"
  done
  rm -rf "$work"
fi
# Fuzzing never reads or writes the configuration of whoever runs it.
export LUMIVUE_ROOT=${LUMIVUE_ROOT:-$PWD/build-fuzz/root}
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=64
"build-fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
