#!/usr/bin/env python3
"""Writes a language bundle from readable sources.

A source is a JSON object with any of:
  "LanguageVersion": "1"
  "strings":    {"<id>": "text", ...}
  "dialogs":    {"<id>": {"style": [names or numbers], "exStyle": [...],
                          "rect": [x, y, cx, cy], "caption": "...",
                          "font": ["face", points], "weight": 400,
                          "italic": false,
                          "controls": [{"class": "Static", "id": 1000,
                                        "text": "", "style": [...],
                                        "exStyle": [...],
                                        "rect": [x, y, cx, cy]}, ...]}}
  "bitmaps":    {"<id>": "file.bmp"}      (BMP; mask colour 0x808000)
  "animations": {"<id>": "file.gif"}      (GIF or animated PNG)
  "menus":      {"<id>": [{"text": "...", "id": 100, "flags": [names]},
                          {"separator": true},
                          {"text": "...", "items": [...]}, ...]}
                (an item with "items" opens a popup; flags MF_GRAYED,
                MF_CHECKED, MF_RADIOCHECK)
  "toolbars":   {"<id>": {"size": [cx, cy], "items": [command ids, 0 a separator]}}
                (stored as the toolkit reads it: version 1, width, height,
                item count and the items, 16-bit words each)
Files are named relative to their source. Several sources merge into one
bundle; an id given twice is an error. With --cpp the bundle is written as
a C++ source that defines it as a byte array (a bundle built into a
library), else as the bundle file itself.

usage: gen_langbundle.py [--cpp SYMBOL] OUTPUT SOURCE...
"""
import json
import os
import struct
import sys

MAGIC = b"LVRB"
FORMAT = 1
LANGUAGE_VERSION, STRING, DIALOG, BITMAP, ANIMATION, MENU, TOOLBAR = 1, 2, 3, 4, 5, 6, 7
MENU_FLAGS = {"MF_GRAYED": 0x1, "MF_CHECKED": 0x8, "MF_RADIOCHECK": 0x200}
MF_SEPARATOR, MF_POPUP = 0x800, 0x10
MAX_MENU_DEPTH = 8

STYLES = {
    "WS_OVERLAPPED": 0x00000000, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000,
    "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000, "WS_CAPTION": 0x00C00000,
    "WS_BORDER": 0x00800000, "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000,
    "WS_HSCROLL": 0x00100000, "WS_SYSMENU": 0x00080000, "WS_THICKFRAME": 0x00040000,
    "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000,
    "DS_SETFONT": 0x40, "DS_MODALFRAME": 0x80, "DS_NOIDLEMSG": 0x100, "DS_CONTROL": 0x400,
    "DS_CENTER": 0x800,
    "SS_LEFT": 0x0, "SS_CENTER": 0x1, "SS_RIGHT": 0x2, "SS_ICON": 0x3, "SS_BITMAP": 0xE,
    "SS_NOTIFY": 0x100, "SS_NOPREFIX": 0x80,
    "SS_OWNERDRAW": 0xD, "SS_ETCHEDHORZ": 0x10,
    "BS_PUSHBUTTON": 0x0, "BS_DEFPUSHBUTTON": 0x1, "BS_CHECKBOX": 0x2, "BS_AUTOCHECKBOX": 0x3,
    "BS_RADIOBUTTON": 0x4, "BS_AUTORADIOBUTTON": 0x9, "BS_BITMAP": 0x80, "BS_PUSHLIKE": 0x1000,
    "ES_LEFT": 0x0, "ES_MULTILINE": 0x4, "ES_AUTOVSCROLL": 0x40, "ES_AUTOHSCROLL": 0x80, "ES_READONLY": 0x800,
    "ES_WANTRETURN": 0x1000, "ES_PASSWORD": 0x20,
    "ACS_CENTER": 0x1, "ACS_TRANSPARENT": 0x2, "ACS_AUTOPLAY": 0x4, "LVS_REPORT": 0x1, "CBS_DROPDOWNLIST": 0x3,
    "TCS_OWNERDRAWFIXED": 0x2000, "ES_NUMBER": 0x2000,
    "UDS_SETBUDDYINT": 0x2, "UDS_ALIGNRIGHT": 0x4, "UDS_AUTOBUDDY": 0x10, "UDS_ARROWKEYS": 0x20,
    "UDS_NOTHOUSANDS": 0x80,
    "CBS_DROPDOWN": 0x2, "CBS_SORT": 0x100, "LBS_NOTIFY": 0x1, "BS_GROUPBOX": 0x7,
    "WS_EX_CONTROLPARENT": 0x00010000, "WS_EX_TOPMOST": 0x00000008, "WS_EX_APPWINDOW": 0x00040000,
    "DS_SYSMODAL": 0x2, "CBS_OWNERDRAWFIXED": 0x10, "CBS_HASSTRINGS": 0x200,
    "LBS_OWNERDRAWFIXED": 0x10, "LBS_HASSTRINGS": 0x40,
    "TBS_HORZ": 0x0, "TBS_VERT": 0x2, "TBS_AUTOTICKS": 0x1, "TBS_NOTICKS": 0x10, "BS_OWNERDRAW": 0xB,
}
CLASSES = {"Button", "Static", "Edit", "ComboBox", "ListBox", "SysAnimate32", "msctls_progress32",
           "SysTabControl32", "SysListView32", "msctls_updown32", "msctls_trackbar32", "LvWebBrowser",
           "LvCheckListBox"}


class BundleError(Exception):
    pass


def ident(key, where):
    try:
        value = int(key, 0) if isinstance(key, str) else int(key)
    except ValueError:
        raise BundleError(f"{where}: id {key!r} is no number")
    if not 0 <= value <= 0xFFFFFFFF:
        raise BundleError(f"{where}: id {key!r} is out of range")
    return value


def style(names, where):
    value = 0
    for name in names or []:
        if isinstance(name, int):
            value |= name
        elif name in STYLES:
            value |= STYLES[name]
        else:
            raise BundleError(f"{where}: unknown style {name!r}")
    return value & 0xFFFFFFFF


def text(s):
    data = s.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def rect(r, where):
    if not (isinstance(r, list) and len(r) == 4 and all(isinstance(v, int) for v in r)):
        raise BundleError(f"{where}: rect must be [x, y, cx, cy]")
    if r[2] < 0 or r[3] < 0 or max(abs(v) for v in r) > 0x7FFF:
        raise BundleError(f"{where}: rect {r} is out of range")
    return struct.pack("<4i", *r)


def dialog(d, where):
    face, points = d.get("font", ["", 8])
    if not 1 <= points <= 200:
        raise BundleError(f"{where}: font size {points} is out of range")
    out = struct.pack("<II", style(d.get("style"), where), style(d.get("exStyle"), where))
    out += rect(d["rect"], where)
    out += struct.pack("<iiB", points, d.get("weight", 400), 1 if d.get("italic") else 0)
    out += text(d.get("caption", "")) + text(face)
    controls = d.get("controls", [])
    out += struct.pack("<I", len(controls))
    for c in controls:
        cw = f"{where} control {c.get('id')}"
        if c.get("class") not in CLASSES:
            raise BundleError(f"{cw}: unknown class {c.get('class')!r}")
        out += text(c["class"]) + struct.pack("<I", ident(c["id"], cw)) + text(c.get("text", ""))
        out += struct.pack("<II", style(c.get("style"), cw), style(c.get("exStyle"), cw))
        out += rect(c["rect"], cw)
    return out


def menu(items, where, depth=0):
    """A menu as its item count, then each item's flags, id and text, a
    popup's items following its own."""
    if not isinstance(items, list):
        raise BundleError(f"{where}: a menu is a list of items")
    if depth >= MAX_MENU_DEPTH:
        raise BundleError(f"{where}: menus nest deeper than {MAX_MENU_DEPTH}")
    out = struct.pack("<I", len(items))
    for n, item in enumerate(items):
        iw = f"{where} item {n}"
        flags = 0
        for name in item.get("flags", []):
            if name not in MENU_FLAGS:
                raise BundleError(f"{iw}: unknown flag {name!r}")
            flags |= MENU_FLAGS[name]
        if item.get("separator"):
            out += struct.pack("<II", flags | MF_SEPARATOR, 0) + text("")
        elif "items" in item:
            out += struct.pack("<II", flags | MF_POPUP, 0) + text(item["text"]) + menu(item["items"], iw, depth + 1)
        else:
            out += struct.pack("<II", flags, ident(item["id"], iw)) + text(item["text"])
    return out


def toolbar(t, where):
    size, items = t.get("size", [16, 15]), t.get("items", [])
    if len(size) != 2 or not all(isinstance(v, int) and 0 < v < 0x10000 for v in size):
        raise BundleError(f"{where}: size must be two sizes in pixels")
    if not all(isinstance(v, int) and 0 <= v < 0x10000 for v in items) or len(items) >= 0x10000:
        raise BundleError(f"{where}: items must be 16-bit command ids")
    return struct.pack(f"<HHHH{len(items)}H", 1, size[0], size[1], len(items), *items)


def binary(path, kind, where):
    with open(path, "rb") as f:
        data = f.read()
    ok = data.startswith(b"BM") if kind == BITMAP else (
        data.startswith(b"GIF8") or (data.startswith(b"\x89PNG\r\n\x1a\n") and b"acTL" in data))
    if not ok:
        raise BundleError(f"{where}: {path} is no {'BMP' if kind == BITMAP else 'GIF or animated PNG'} file")
    return data


def build(sources):
    entries = {}
    version = None
    for source in sources:
        with open(source, encoding="utf-8") as f:
            doc = json.load(f)
        base = os.path.dirname(source)
        if "LanguageVersion" in doc:
            if version is not None:
                raise BundleError(f"{source}: LanguageVersion given twice")
            version = str(doc["LanguageVersion"])
        for section, kind in (("strings", STRING), ("dialogs", DIALOG), ("bitmaps", BITMAP),
                              ("animations", ANIMATION), ("menus", MENU), ("toolbars", TOOLBAR)):
            for key, value in doc.get(section, {}).items():
                where = f"{source}: {section} {key}"
                i = ident(key, where)
                if (kind, i) in entries:
                    raise BundleError(f"{where}: id given twice")
                if kind == STRING:
                    data = value.encode("utf-8")
                elif kind == DIALOG:
                    data = dialog(value, where)
                elif kind == MENU:
                    data = menu(value, where)
                elif kind == TOOLBAR:
                    data = toolbar(value, where)
                else:
                    data = binary(os.path.join(base, value), kind, where)
                entries[(kind, i)] = data
    out = [MAGIC, struct.pack("<II", FORMAT, len(entries) + (version is not None))]
    if version is not None:
        v = version.encode("utf-8")
        out.append(struct.pack("<HHII", LANGUAGE_VERSION, 0, 0, len(v)) + v)
    for (kind, i), data in sorted(entries.items()):
        out.append(struct.pack("<HHII", kind, 0, i, len(data)) + data)
    return b"".join(out)


def main(argv):
    symbol = None
    if len(argv) > 1 and argv[1] == "--cpp":
        symbol = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    output, sources = argv[1], argv[2:]
    try:
        bundle = build(sources)
    except (BundleError, OSError, KeyError, ValueError, TypeError) as e:
        sys.stderr.write(f"gen_langbundle: {e}\n")
        return 1
    if symbol:
        body = ",".join(str(b) for b in bundle)
        content = ("// Generated by scripts/gen_langbundle.py: a bundle built into its library.\n"
                   "#include <cstddef>\n\n"
                   f"extern const unsigned char {symbol}[] = {{{body}}};\n"
                   f"extern const std::size_t {symbol}Size = sizeof({symbol});\n")
        data = content.encode("utf-8")
    else:
        data = bundle
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
