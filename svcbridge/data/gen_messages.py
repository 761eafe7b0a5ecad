#!/usr/bin/python3
"""Writes the message and record classes of one service catalogue.

  gen_messages.py TABLE OUTDIR NAME CATALOGUE

TABLE is a layout table (see svcbridge/database/data/messages.txt for its
form); the script writes OUTDIR/NAME.h and OUTDIR/NAME.cpp: one CDRecord
class per record and one CDMessage class per message, and the catalogue
array CATALOGUE (code, version, fixed size, variable-area start, log ids,
slot offsets, factory) with its records. Before writing anything it checks
every offset of the table against the layout rule of the blocks: flag bytes
first (one presence bit per optional field), then each slot at the next
multiple of its alignment (4-byte numbers and 8-byte references at
multiples of 4, 2-byte numbers at even offsets, texts anywhere), the fixed
size the end of the last slot rounded up to the widest alignment (at least
4 for a message, whose head holds 32-bit numbers).
"""
import os
import re
import sys

# type: (C++ type, slot width, alignment)
SCALARS = {
    "C16": ("CD_OSTREL_CHAR<16>", 16, 1),
    "C64": ("CD_OSTREL_CHAR<64>", 64, 1),
    "C256": ("CD_OSTREL_CHAR<256>", 256, 1),
    "UI": ("CD_OSTREL_UI", 64, 1),
    "PN": ("CD_OSTREL_PN", 64, 1),
    "DA": ("CD_OSTREL_DA", 8, 1),
    "TM": ("CD_OSTREL_TM", 16, 1),
    "DT": ("CD_OSTREL_DT", 26, 1),
    "IS": ("CD_OSTREL_NRS<12, int>", 12, 1),
    "U16": ("CD_OSTREL_NR<unsigned short int, unsigned int>", 2, 2),
    "U32": ("CD_OSTREL_NR<unsigned int, unsigned int>", 4, 4),
    "ST": ("CD_OSTREL_STRING<_OSTREL_ST, 1024>", 8, 4),
    "OB": ("CD_OSTREL_OB", 8, 4),
}


class Fail(Exception):
    pass


def field_type(token, records):
    if token in SCALARS:
        return SCALARS[token]
    if token.startswith("VM:") and token[3:] in SCALARS:
        return ("CD_OSTREL_VM<%s>" % SCALARS[token[3:]][0], 8, 4)
    if token.startswith("SQ:"):
        if token[3:] not in records:
            raise Fail("list of a record not declared before: " + token)
        return ("CD_OSTREL_SQ<%s>" % token[3:], 8, 4)
    raise Fail("unknown field type " + token)


def parse(path):
    entries, records, current = [], {}, None
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        text, _, comment = raw.partition("#")
        words = text.split()
        if not words:
            continue
        try:
            if words[0] == "record":
                current = {"kind": "record", "name": words[1], "fixed": int(words[2]), "fields": []}
                entries.append(current)
                records[current["name"]] = current
            elif words[0] == "message":
                name, code, version, fixed, read_id, write_id = words[1:7]
                if len(code) != 4:
                    raise Fail("a code has four characters: " + code)
                current = {"kind": "message", "name": name, "code": code, "version": int(version, 0),
                           "fixed": int(fixed), "read": int(read_id), "write": int(write_id), "fields": []}
                entries.append(current)
            elif words[0] == "same":
                source = next((e for e in entries if e["name"] == words[1]), None)
                if source is None or current is None:
                    raise Fail("no class " + words[1] + " above")
                current["fields"] = [dict(f) for f in source["fields"]]
            else:
                offset, token, member = int(words[0]), words[1], words[2]
                optional = len(words) > 3 and words[3] == "opt"
                cpp, width, align = field_type(token, records)
                kind = "s" if token == "ST" else "r" if align == 4 and width == 8 else "i" if token == "IS" else "n" if token in ("U16", "U32") else "t"
                current["fields"].append({"offset": offset, "type": cpp, "width": width, "align": align,
                                          "member": member, "optional": optional, "comment": comment.strip(),
                                          "kind": kind})
        except (Fail, ValueError, IndexError, TypeError) as error:
            raise Fail("%s:%d: %s" % (path, number, error))
    return entries


def check(entry):
    optional = [f for f in entry["fields"] if f["optional"]]
    for bit, f in enumerate(optional):
        f["bit"] = bit
    flag_bytes = (len(optional) + 7) // 8
    if entry["kind"] == "message":
        if flag_bytes > 1:
            raise Fail(entry["name"] + ": a message has at most one flag byte")
        at, widest = 12 + flag_bytes, 4
    else:
        at, widest = flag_bytes, 1
    for f in entry["fields"]:
        at = (at + f["align"] - 1) // f["align"] * f["align"]
        if f["offset"] != at:
            raise Fail("%s.%s: offset %d, the layout puts it at %d" % (entry["name"], f["member"], f["offset"], at))
        at += f["width"]
        widest = max(widest, f["align"])
    fixed = (at + widest - 1) // widest * widest
    if fixed != entry["fixed"]:
        raise Fail("%s: fixed size %d, the layout gives %d" % (entry["name"], entry["fixed"], fixed))
    entry["variable"] = (fixed + 7) // 8 * 8
    entry["flags"] = flag_bytes


def bit_name(member):
    name = re.sub(r"^m_", "", member)
    return "bit" + name[0].upper() + name[1:]


def declare(entry):
    base = "CDMessage" if entry["kind"] == "message" else "CDRecord"
    out = ["class %s : public %s {" % (entry["name"], base), "public:"]
    bits = [f for f in entry["fields"] if f["optional"]]
    if bits:
        out.append("    // Presence bits of the optional fields.")
        out.append("    enum : int { %s };" % ", ".join("%s = %d" % (bit_name(f["member"]), f["bit"]) for f in bits))
    if entry["kind"] == "message":
        out.append('    static constexpr const char* kCode = "%s";' % entry["code"])
        out.append("    static constexpr std::uint32_t kVersion = 0x%X;" % entry["version"])
    out.append("    static constexpr unsigned long kFixedSize = %d;" % entry["fixed"])
    out.append("    static unsigned long sGetFixedSize() { return kFixedSize; }")
    out.append("")
    out.append("    %s();" % entry["name"])
    out.append("    // Copies what the base holds; the fields start empty.")
    out.append("    %s(const %s& other) : %s(other) {}" % (entry["name"], entry["name"], base))
    out.append("    %s& operator=(const %s&) = delete;" % (entry["name"], entry["name"]))
    if entry["kind"] == "record":
        out.append("    unsigned long GetFixedSize() const override { return kFixedSize; }")
    out.append("")
    for f in entry["fields"]:
        if f["comment"]:
            out.append("    // " + f["comment"])
        out.append("    %s %s;" % (f["type"], f["member"]))
    out.append("")
    out.append("protected:")
    out.append("    std::vector<SField> GetFields() const override;")
    out.append("};")
    return out


def define(entry):
    name = entry["name"]
    out = []
    if entry["kind"] == "message":
        out.append('%s::%s() : CDMessage("%s", 0x%X, %d, %d) {}' % (name, name, entry["code"], entry["version"],
                                                                     entry["read"], entry["write"]))
    else:
        out.append("%s::%s() = default;" % (name, name))
    out.append("std::vector<%s::SField> %s::GetFields() const {" % (name, name))
    items = []
    for f in entry["fields"]:
        bit = f["bit"] if f["optional"] else -1
        if entry["kind"] == "message":
            items.append("{&%s, %d}" % (f["member"], bit))
        else:
            items.append("{&%s, %d, %d}" % (f["member"], bit, f["offset"]))
    out.append("    return {%s};" % ", ".join(items))
    out.append("}")
    return out


def main():
    table, outdir, name, catalogue = sys.argv[1:5]
    try:
        entries = parse(table)
        for entry in entries:
            check(entry)
    except Fail as error:
        sys.exit("gen_messages.py: %s" % error)
    messages = [e for e in entries if e["kind"] == "message"]
    records = [e for e in entries if e["kind"] == "record"]
    os.makedirs(outdir, exist_ok=True)
    header = ["// Generated by svcbridge/data/gen_messages.py from %s; do not edit." % os.path.basename(table),
              "#pragma once", "",
              '#include "fieldkit/blobfield.h"', '#include "fieldkit/charfield.h"', '#include "fieldkit/message.h"',
              '#include "fieldkit/numfield.h"', '#include "fieldkit/record.h"', '#include "fieldkit/sqfield.h"',
              '#include "fieldkit/stringfield.h"', '#include "fieldkit/vmfield.h"',
              '#include "svcbridge/messagecatalogue.h"', "", "#include <cstdint>", "#include <vector>", ""]
    for entry in entries:
        header += declare(entry) + [""]
    header += ["namespace NSvcBridge {", "",
               "extern const SMessageEntry %s[%d];" % (catalogue, len(messages)),
               "extern const SRecordEntry %sRecords[%d];" % (catalogue, len(records)), "",
               "} // namespace NSvcBridge", ""]
    source = ["// Generated by svcbridge/data/gen_messages.py from %s; do not edit." % os.path.basename(table),
              '#include "svcbridge/generated/%s.h"' % name, "", "#include <memory>", ""]
    for entry in entries:
        source += define(entry) + [""]
    source += ["namespace NSvcBridge {", "", "namespace {", ""]
    for entry in entries:
        offsets = ", ".join(str(f["offset"]) for f in entry["fields"]) or ""
        source.append("const unsigned long k%sSlots[] = {%s};" % (entry["name"], offsets or "0"))
        widths = ", ".join(str(f["width"]) for f in entry["fields"])
        source.append("const unsigned long k%sWidths[] = {%s};" % (entry["name"], widths or "0"))
    source += ["", "} // namespace", ""]
    source.append("const SMessageEntry %s[%d] = {" % (catalogue, len(messages)))
    for e in messages:
        source.append('    {"%s", "%s", 0x%X, %d, %d, %d, %d, %d, k%sSlots, k%sWidths, "%s", %d, [] { return std::unique_ptr<CDMessage>(new %s); }},'
                      % (e["name"], e["code"], e["version"], e["fixed"], e["variable"], e["read"], e["write"], e["flags"],
                         e["name"], e["name"], "".join(f["kind"] for f in e["fields"]), len(e["fields"]), e["name"]))
    source.append("};")
    source.append("const SRecordEntry %sRecords[%d] = {" % (catalogue, len(records)))
    for e in records:
        source.append('    {"%s", %d, %d, k%sSlots, k%sWidths, "%s", %d, [] { return std::unique_ptr<CDRecord>(new %s); }},'
                      % (e["name"], e["fixed"], e["flags"], e["name"], e["name"], "".join(f["kind"] for f in e["fields"]),
                         len(e["fields"]), e["name"]))
    source += ["};", "", "} // namespace NSvcBridge", ""]
    for path, lines in ((os.path.join(outdir, name + ".h"), header), (os.path.join(outdir, name + ".cpp"), source)):
        text = "\n".join(lines)
        if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
