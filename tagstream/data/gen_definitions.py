#!/usr/bin/env python3
"""Writes the toolkit's definition files "service.xml", "dcmiod.xml" (with
"dcmiod.tab", the same model in a form that is quicker to read) and
"dicomdir.xml" (with "dicomdir.tab" likewise) from the standard's tables,
and "dcmiodearly.tab", the lines of "dcmiod.tab" that a study's load and its
first image need (the levels of a few tags in each IOD).

Sources:
- GDCM's XML copy of the standard (Debian's libgdcm-tools installs it in
  /usr/share/gdcm-3.0/XML): Part3.xml gives the modules, macros and IOD
  module tables, and the directory record keys;
- pydicom's UID dictionary (Debian's python3-pydicom) gives the SOP classes
  and transfer syntaxes with their names.

Which SOP classes there are comes from pydicom: every storage SOP class it
knows, retired ones included, is written to all three files; the script
stops when one has no IOD or no directory record type below. GDCM's copy of
PS3.3 is older than pydicom's UID list: a SOP class whose IOD table GDCM
lacks gets an IOD built from the general modules of its kind (see
NEWER_IODS), mandatory only where every IOD of that kind makes a module
mandatory, so that no valid object is refused for want of a module the
table could not tell us about.

Only top-level attributes go into the files: the toolkit checks and copies
the elements of a data set, not those inside sequence items. Includes of
macros at the top level are expanded; an include that applies only under a
condition turns types 1 and 2 into 1C and 2C.

Run it by hand after a new GDCM or pydicom; the files are kept in the tree
so that builds need neither:
    python3 gen_definitions.py OUTPUT_FOLDER [--gdcm FOLDER]
"""
import argparse
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr, escape

from pydicom._uid_dict import UID_dictionary
from pydicom.datadict import tag_for_keyword

NS_SERVICE = "http://www.lumivue.org/schemas/service"
NS_DCMIOD = "http://www.lumivue.org/schemas/dcmiod"
NS_DICOMDIR = "http://www.lumivue.org/schemas/dicomdir"

STORAGE_ROOT = "1.2.840.10008.5.1.4.1.1."


def uid_key(uid):
    return [int(p) for p in uid.split(".")]


def uid_name(uid):
    return UID_dictionary[uid][0]


def is_retired(uid):
    return UID_dictionary[uid][3] == "Retired"


def storage_sop_classes():
    """Every storage SOP class pydicom knows: SOP classes named "... Storage"
    other than the DICOMDIR's own class and storage commitment, which are no
    storage service classes."""
    out = []
    for uid, entry in UID_dictionary.items():
        name = entry[0]
        if entry[1] != "SOP Class" or "Storage" not in name:
            continue
        if name.startswith("Storage Commitment") or name == "Media Storage Directory Storage":
            continue
        out.append(uid)
    return sorted(out, key=uid_key)


def s(suffix):
    return STORAGE_ROOT + suffix


# --- service.xml ------------------------------------------------------------

UNCOMPRESSED_TS = ["1.2.840.10008.1.2.1", "1.2.840.10008.1.2", "1.2.840.10008.1.2.2"]

# What objects may arrive in: the uncompressed forms, the compressions of
# the standard that the codec framework reads, and the workstation's own
# private compressions.
STORAGE_TS = UNCOMPRESSED_TS + [
    "1.2.840.10008.1.2.1.99",   # deflated explicit VR little endian
    "1.2.840.10008.1.2.4.50",
    "1.2.840.10008.1.2.4.51",
    "1.2.840.10008.1.2.4.57",
    "1.2.840.10008.1.2.4.70",
    "1.2.840.10008.1.2.4.80",
    "1.2.840.10008.1.2.4.81",
    "1.2.840.10008.1.2.4.90",
    "1.2.840.10008.1.2.4.91",
    "1.2.840.10008.1.2.4.100",
    "1.2.840.10008.1.2.5",
]
PRIVATE_TS = [
    ("1.2.999.31.4107.4.2.1.1", "Ostrel JPEG 8 bit"),
    ("1.2.999.31.4107.4.2.1.2", "Ostrel JPEG 12 bit"),
    ("1.2.999.31.4107.4.5.27.1", "Ostrel Clarivo"),
    ("1.2.999.31.4107.4.5.20.20", "Ostrel Pressivo 20"),
    ("1.2.999.31.4107.4.5.20.21", "Ostrel Pressivo 21"),
    ("1.2.999.31.4107.4.5.20.22", "Ostrel Pressivo 22"),
    ("1.2.999.31.4107.4.5.20.23", "Ostrel Pressivo 23"),
    ("1.2.999.31.4107.4.5.20.29", "Ostrel Pressivo 29"),
    ("1.2.999.31.4107.4.4.1", "Ostrel Zlib"),
    ("2.16.840.1.999903.1.2.2", "Pressivo"),
]

VERIFICATION = ["1.2.840.10008.1.1"]
QR_FIND = ["1.2.840.10008.5.1.4.1.2.1.1", "1.2.840.10008.5.1.4.1.2.2.1", "1.2.840.10008.5.1.4.1.2.3.1"]
WORKLIST_FIND = ["1.2.840.10008.5.1.4.31"]
QR_MOVE = ["1.2.840.10008.5.1.4.1.2.1.2", "1.2.840.10008.5.1.4.1.2.2.2", "1.2.840.10008.5.1.4.1.2.3.2",
           "1.2.840.10008.5.1.4.1.2.4.2"]
QR_GET = ["1.2.840.10008.5.1.4.1.2.1.3", "1.2.840.10008.5.1.4.1.2.2.3", "1.2.840.10008.5.1.4.1.2.3.3",
          "1.2.840.10008.5.1.4.1.2.4.3", "1.2.840.10008.5.1.4.1.2.5.3"]


def ts_name(uid):
    for private, name in PRIVATE_TS:
        if private == uid:
            return name
    return uid_name(uid)


def write_service(path, storage):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Written by gen_definitions.py: the services the workstation offers. -->",
             '<service:service_class_list xmlns:service="%s">' % NS_SERVICE]

    def service_class(name, sops, syntaxes):
        lines.append("  <service:service_class name=%s>" % quoteattr(name))
        for uid in sops:
            # A retired query model is named so that its UID reads well,
            # but not accepted.
            accept = "no" if uid in QR_FIND + QR_MOVE + QR_GET and is_retired(uid) else "yes"
            lines.append("    <service:sop name=%s uid=%s accept=%s/>" % (quoteattr(uid_name(uid)), quoteattr(uid), quoteattr(accept)))
        for uid in syntaxes:
            lines.append("    <service:ts name=%s uid=%s accept=\"yes\"/>" % (quoteattr(ts_name(uid)), quoteattr(uid)))
        lines.append("  </service:service_class>")

    service_class("verification", VERIFICATION, UNCOMPRESSED_TS)
    service_class("storage", storage, STORAGE_TS + [uid for uid, _ in PRIVATE_TS])
    service_class("find", QR_FIND, UNCOMPRESSED_TS)
    service_class("find", WORKLIST_FIND, UNCOMPRESSED_TS)
    service_class("move", QR_MOVE, UNCOMPRESSED_TS)
    service_class("get", QR_GET, UNCOMPRESSED_TS)
    lines.append("</service:service_class_list>")
    write(path, lines)


# --- the standard's module tables -----------------------------------------

class Part3:
    def __init__(self, path):
        root = ET.parse(path).getroot()
        self.tables = {}
        self.modules = {}
        self.iods = {}
        for el in root:
            if el.tag in ("module", "macro"):
                # Includes spell some table names in another case than
                # their tables ("Table C.7-17A" for the table C.7-17a).
                self.tables.setdefault(el.get("table", "").upper(), el)
                if el.tag == "module" and el.get("ref"):
                    self.modules.setdefault(el.get("ref"), el)
            elif el.tag == "iod":
                self.iods.setdefault(el.get("name"), el)

    def resolve(self, ref):
        m = re.search(r"Table\s*([A-Z]?\.?[0-9][0-9A-Za-z.\-]*)", ref)
        if not m:
            return None
        key = m.group(1).rstrip(".").upper()
        candidates = [key]
        if "." in key:
            head, _, tail = key.rpartition(".")
            candidates.append(head + "-" + tail)
        for c in candidates:
            if c in self.tables:
                return self.tables[c]
        return None

    def top_level(self, table, conditional=False, stack=()):
        """(group, element, type) of the table's top-level attributes."""
        out = []
        if id(table) in stack:
            return out
        for child in table:
            if child.tag == "entry":
                if child.get("name", "").startswith(">"):
                    continue
                group, elem = child.get("group"), child.get("element")
                if not group or not elem:
                    continue
                kind = child.get("type", "").strip()
                if conditional and kind in ("1", "2"):
                    kind += "C"
                out.append((group.upper().replace("XX", "xx"), elem.upper(), kind))
            elif child.tag == "include":
                ref = child.get("ref", "")
                if ref.startswith(">") or ref.startswith("&gt;"):
                    continue
                target = self.resolve(ref)
                if target is None:
                    continue
                out += self.top_level(target, conditional or " if " in ref, stack + (id(table),))
        return out


def strongest(entries):
    """One entry per tag, the strictest type kept, in first-seen order."""
    rank = {"1": 0, "2": 1}
    kept = {}
    order = []
    for group, elem, kind in entries:
        key = (group, elem)
        if key not in kept:
            kept[key] = kind
            order.append(key)
        elif rank.get(kind, 2) < rank.get(kept[key], 2):
            kept[key] = kind
    return [(g, e, kept[(g, e)]) for g, e in order]


def module_name(raw):
    name = raw.strip().lstrip("–- ").strip()
    for suffix in (" Module Attributes", " MODULE ATTRIBUTES", " Module"):
        if name.endswith(suffix):
            name = name[: -len(suffix)]
    return name


# --- dcmiod.xml -----------------------------------------------------------

# The IOD tables of GDCM's copy and the SOP classes each serves.
GDCM_IODS = {
    "CR Image IOD Modules": [s("1")],
    "CT Image IOD Modules": [s("2")],
    "MR Image IOD Modules": [s("4")],
    "NM Image IOD Modules": [s("20")],
    "US Image IOD Modules": [s("6.1")],
    "US Multi Frame Image IOD Modules": [s("3.1")],
    "SC Image IOD Modules": [s("7")],
    "Multi Frame Single Bit SC Image IOD Modules": [s("7.1")],
    "Multi Frame Grayscale Byte SC Image IOD Modules": [s("7.2")],
    "Multi Frame Grayscale Word SC Image IOD Modules": [s("7.3")],
    "Multi Frame True Color SC Image IOD Modules": [s("7.4")],
    "X Ray Angiographic Image IOD Modules": [s("12.1")],
    "XRF Image IOD Modules": [s("12.2")],
    "RT Image IOD Modules": [s("481.1")],
    "RT Dose IOD Modules": [s("481.2")],
    "RT Structure Set IOD Modules": [s("481.3")],
    "RT Plan IOD Modules": [s("481.5")],
    "PET Image IOD Modules": [s("128")],
    "Digital X Ray Image IOD Modules": [s("1.1"), s("1.1.1")],
    "Digital Mammography X Ray Image IOD Modules": [s("1.2"), s("1.2.1")],
    "Digital Intra Oral X Ray Image IOD Modules": [s("1.3"), s("1.3.1")],
    "RT Beams Treatment Record IOD Modules": [s("481.4")],
    "RT Brachy Treatment Record IOD Modules": [s("481.6")],
    "RT Treatment Summary Record IOD Modules": [s("481.7")],
    "VL Endoscopic Image IOD Modules": [s("77.1.1")],
    "VL Microscopic Image IOD Modules": [s("77.1.2")],
    "VL Slide Coordinates Microscopic Image IOD Modules": [s("77.1.3")],
    "VL Photographic Image IOD Modules": [s("77.1.4")],
    "Video Endoscopic Image IOD Modules": [s("77.1.1.1")],
    "Video Microscopic Image IOD Modules": [s("77.1.2.1")],
    "Video Photographic Image IOD Modules": [s("77.1.4.1")],
    "Grayscale Softcopy Presentation State IOD Modules": [s("11.1")],
    "Color Softcopy Presentation State IOD Modules": [s("11.2")],
    "Pseudo Color Softcopy Presentation State IOD Modules": [s("11.3")],
    "Blending Softcopy Presentation State IOD Modules": [s("11.4")],
    "Basic Voice Audio IOD Modules": [s("9.4.1")],
    "12 Lead ECG IOD Modules": [s("9.1.1")],
    "General ECG IOD Modules": [s("9.1.2")],
    "Ambulatory ECG IOD Modules": [s("9.1.3")],
    "Hemodynamic IOD Modules": [s("9.2.1")],
    "Basic Cardiac EP IOD Modules": [s("9.3.1")],
    "Basic Text SR IOD Modules": [s("88.11")],
    "Enhanced SR IOD Modules": [s("88.22")],
    "Comprehensive SR IOD Modules": [s("88.33")],
    "Key Object Selection Document IOD Modules": [s("88.59")],
    "Mammography CAD SR IOD Modules": [s("88.50")],
    "Chest CAD SR IOD Modules": [s("88.65")],
    "Procedure Log IOD Modules": [s("88.40")],
    "X Ray Radiation Dose SR IOD Modules": [s("88.67")],
    "Enhanced MR Image IOD Modules": [s("4.1")],
    "MR Spectroscopy IOD Modules": [s("4.2")],
    "Raw Data IOD Modules": [s("66")],
    "Enhanced CT Image IOD Modules": [s("2.1")],
    "Spatial Registration IOD Modules": [s("66.1")],
    "Deformable Spatial Registration IOD Modules": [s("66.3")],
    "Spatial Fiducials IOD Modules": [s("66.2")],
    "Ophthalmic Photography 8 Bit Image IOD Modules": [s("77.1.5.1")],
    "Ophthalmic Photography 16 Bit Image IOD Modules": [s("77.1.5.2")],
    "Stereometric Relationship IOD Modules": [s("77.1.5.3")],
    "Hanging Protocol IOD Modules": ["1.2.840.10008.5.1.4.38.1"],
    "Encapsulated PDF IOD Modules": [s("104.1")],
    "Encapsulated CDA IOD Modules": [s("104.2")],
    "Real World Value Mapping IOD Modules": [s("67")],
    "Enhanced X Ray Angiographic Image IOD Modules": [s("12.1.1")],
    "Enhanced X Ray RF Image IOD Modules": [s("12.2.1")],
    "RT Ion Plan IOD Modules": [s("481.8")],
    "RT Ion Beams Treatment Record IOD Modules": [s("481.9")],
    "Segmentation IOD Modules": [s("66.4")],
    "Ophthalmic Tomography Image IOD Modules": [s("77.1.5.4")],
    "X Ray 3D Angiographic Image IOD Modules": [s("13.1.1")],
    "X Ray 3D Craniofacial Image IOD Modules": [s("13.1.2")],
}

# Module compositions, as (module reference, information entity, usage).
PATIENT_STUDY = [("C.7.1.1", "Patient", "M"), ("C.7.1.3", "Patient", "U"), ("C.7.2.1", "Study", "M"),
                 ("C.7.2.2", "Study", "U"), ("C.7.2.3", "Study", "U")]
SERIES = [("C.7.3.1", "Series", "M"), ("C.7.3.2", "Series", "U")]


def sop_common(ie):
    return [("C.12.1", ie, "M"), ("C.12.2", ie, "U")]


def equipment(enhanced):
    return [("C.7.5.1", "Equipment", "M"), ("C.7.5.2", "Equipment", "M" if enhanced else "U")]


def enhanced_image(pixel="M"):
    """Multi-frame images of the enhanced kind: functional groups over image pixels."""
    return (PATIENT_STUDY + SERIES + [("C.7.4.1", "Frame of Reference", "U"), ("C.7.4.2", "Frame of Reference", "U")]
            + equipment(True)
            + [("C.7.6.3", "Image", pixel), ("C.7.6.16", "Image", "M"), ("C.7.6.17", "Image", "U"),
               ("C.7.6.14", "Image", "U"), ("C.7.6.19", "Image", "U"), ("C.11.15", "Image", "U")]
            + sop_common("Image"))


def plain_image():
    return (PATIENT_STUDY + SERIES + [("C.7.4.1", "Frame of Reference", "U")] + equipment(False)
            + [("C.7.6.1", "Image", "M"), ("C.7.6.3", "Image", "M"), ("C.7.6.6", "Image", "U"),
               ("C.11.15", "Image", "U")]
            + sop_common("Image"))


def waveform():
    return (PATIENT_STUDY + SERIES + [("C.7.4.2", "Frame of Reference", "U")] + equipment(False)
            + [("C.10.8", "Waveform", "M"), ("C.10.9", "Waveform", "M"), ("C.7.6.14", "Waveform", "U"),
               ("C.10.10", "Waveform", "U")]
            + sop_common("Waveform"))


def presentation():
    """Volumetric, advanced blending and structured display states."""
    return (PATIENT_STUDY + SERIES + [("C.11.9", "Series", "M"), ("C.7.4.1", "Frame of Reference", "U")]
            + equipment(True) + [("C.11.10", "Presentation State", "U"), ("C.11.6", "Presentation State", "U"),
                                 ("C.11.15", "Presentation State", "U")]
            + sop_common("Presentation State"))


def document(ie):
    """Patient-bound objects of other kinds."""
    return PATIENT_STUDY + SERIES + equipment(False) + sop_common(ie)


def unbound(ie, extra=()):
    """Objects outside any patient: templates, palettes, defined protocols."""
    return list(extra) + sop_common(ie)


def industrial(ie, pixel):
    """Security and non-destructive testing objects: their own modules stand
    where a patient's would, so nothing of the patient is required."""
    mods = [("C.7.1.1", "Patient", "U"), ("C.7.2.1", "Study", "U"), ("C.7.3.1", "Series", "U"),
            ("C.7.5.1", "Equipment", "U")]
    if pixel:
        mods += [("C.7.6.1", "Image", "U"), ("C.7.6.3", "Image", "U"), ("C.7.6.16", "Image", "U")]
    return mods + sop_common(ie)


def retired():
    """Retired classes: objects of old editions, whose module tables differ
    from today's; only what every composite object has is required."""
    return (PATIENT_STUDY + [("C.7.3.1", "Series", "M"), ("C.7.5.1", "Equipment", "U"),
                             ("C.7.6.1", "Image", "U"), ("C.7.6.3", "Image", "U"), ("C.7.6.6", "Image", "U")]
            + [("C.12.1", "Image", "M")])


def like(gdcm_name, changes=None):
    """The composition of an IOD table of GDCM's copy, with usages changed."""
    return ("like", gdcm_name, changes or {})


# SOP classes whose IOD tables GDCM's copy lacks, and how each is built.
NEWER_IODS = {
    # structured reports: the modules of the Comprehensive SR IOD, the dose
    # reports those of the X-Ray Radiation Dose SR IOD
    s("88.34"): like("Comprehensive SR IOD Modules"),
    s("88.35"): like("Comprehensive SR IOD Modules"),
    s("88.69"): like("Comprehensive SR IOD Modules"),
    s("88.70"): like("Comprehensive SR IOD Modules"),
    s("88.71"): like("Comprehensive SR IOD Modules"),
    s("88.72"): like("Comprehensive SR IOD Modules"),
    s("88.74"): like("Comprehensive SR IOD Modules"),
    s("88.75"): like("Comprehensive SR IOD Modules"),
    s("79.1"): like("Comprehensive SR IOD Modules"),
    s("88.68"): like("X Ray Radiation Dose SR IOD Modules"),
    s("88.73"): like("X Ray Radiation Dose SR IOD Modules"),
    s("88.76"): like("X Ray Radiation Dose SR IOD Modules"),
    # presentation states
    s("11.5"): like("Grayscale Softcopy Presentation State IOD Modules", {"C.7.5.2": "M"}),
    s("11.6"): presentation(),
    s("11.7"): presentation(),
    s("11.8"): presentation(),
    s("11.9"): presentation(),
    s("11.10"): presentation(),
    s("11.11"): presentation(),
    s("131"): presentation(),
    # images
    s("2.2"): enhanced_image(),
    s("4.3"): enhanced_image(),
    s("4.4"): enhanced_image(),
    s("6.2"): enhanced_image(),
    s("13.1.3"): enhanced_image(),
    s("13.1.4"): enhanced_image(),
    s("13.1.5"): enhanced_image(),
    s("14.1"): enhanced_image(),
    s("14.2"): enhanced_image(),
    s("128.1"): enhanced_image(),
    s("130"): enhanced_image(),
    s("77.1.5.8"): enhanced_image(),
    s("77.1.6"): enhanced_image(),
    s("30"): enhanced_image(pixel="U"),  # floating-point pixels, not the Image Pixel module
    s("77.1.5.5"): plain_image(),
    s("77.1.5.6"): plain_image(),
    s("77.1.5.7"): plain_image(),
    s("77.1.7"): plain_image(),
    s("81.1"): plain_image(),
    s("82.1"): plain_image(),
    # waveforms
    s("9.4.2"): waveform(),
    s("9.5.1"): waveform(),
    s("9.6.1"): waveform(),
    s("9.6.2"): waveform(),
    s("9.7.1"): waveform(),
    s("9.7.2"): waveform(),
    s("9.7.3"): waveform(),
    s("9.7.4"): waveform(),
    s("9.8.1"): waveform(),
    # encapsulated documents: the modules of the Encapsulated PDF IOD
    s("104.3"): like("Encapsulated PDF IOD Modules"),
    s("104.4"): like("Encapsulated PDF IOD Modules"),
    s("104.5"): like("Encapsulated PDF IOD Modules"),
    # other patient-bound objects
    s("66.5"): document("Surface"),
    s("66.6"): document("Tractography Results"),
    s("68.1"): document("Surface Scan"),
    s("68.2"): document("Surface Scan"),
    s("78.1"): document("Measurements"),
    s("78.2"): document("Measurements"),
    s("78.3"): document("Measurements"),
    s("78.4"): document("Measurements"),
    s("78.5"): document("Measurements"),
    s("78.6"): document("Measurements"),
    s("78.7"): document("Measurements"),
    s("78.8"): document("Measurements"),
    s("80.1"): document("Measurements"),
    s("90.1"): document("Content Assessment Results"),
    s("91.1"): document("Annotation"),
    s("200.2"): document("Procedure Protocol"),
    s("200.8"): document("Procedure Protocol"),
    "1.2.840.10008.5.1.4.34.7": document("Plan"),
    "1.2.840.10008.5.1.4.34.10": document("Plan"),
}
for n in range(10, 23):
    NEWER_IODS[s("481.%d" % n)] = document("Radiotherapy")
NEWER_IODS.update({
    # outside any patient
    "1.2.840.10008.5.1.4.39.1": unbound("Color Palette", [("C.7.9", "Color Palette", "M"), ("C.11.15", "Color Palette", "U")]),
    "1.2.840.10008.5.1.4.43.1": unbound("Implant Template"),
    "1.2.840.10008.5.1.4.44.1": unbound("Implant Assembly Template"),
    "1.2.840.10008.5.1.4.45.1": unbound("Implant Template Group"),
    s("200.1"): unbound("Procedure Protocol"),
    s("200.3"): unbound("Protocol Approval"),
    s("200.7"): unbound("Procedure Protocol"),
    # security screening and non-destructive testing
    s("501.1"): industrial("Image", True),
    s("501.2.1"): industrial("Image", True),
    s("501.2.2"): industrial("Image", True),
    s("501.3"): industrial("Threat Detection Report", False),
    s("501.4"): industrial("Image", True),
    s("501.5"): industrial("Image", True),
    s("501.6"): industrial("Quadrupole Resonance", False),
    s("601.1"): industrial("Image", True),
    s("601.2"): industrial("Image", True),
})

# Levels of the information entities; any other entity is an instance's.
LEVELS = {"Patient": "PATIENT", "Study": "STUDY", "Series": "SERIES", "Frame of Reference": "SERIES",
          "Equipment": "SERIES"}


class IodWriter:
    def __init__(self, part3):
        self.part3 = part3
        self.module_names = {}   # reference -> unique name
        self.used_names = set()

    def name_of(self, ref):
        if ref not in self.module_names:
            base = module_name(self.part3.modules[ref].get("name", ref))
            name = base if base not in self.used_names else "%s (%s)" % (base, ref)
            self.module_names[ref] = name
            self.used_names.add(name)
        return self.module_names[ref]

    def gdcm_composition(self, iod_name):
        iod = self.part3.iods[iod_name]
        out = []
        for entry in iod:
            ref = entry.get("ref", "")
            if ref not in self.part3.modules:
                print("warning: %s: module %s not in the tables, left out" % (iod_name, ref), file=sys.stderr)
                continue
            usage = entry.get("usage", "U").strip()[:1] or "U"
            out.append((ref, entry.get("ie", "Image"), usage))
        return out

    def composition(self, spec):
        if isinstance(spec, tuple) and spec[0] == "like":
            _, name, changes = spec
            comp = [(ref, ie, changes.get(ref, usage)) for ref, ie, usage in self.gdcm_composition(name)]
            present = {ref for ref, _, _ in comp}
            for ref, usage in changes.items():
                if ref not in present:
                    comp.insert(len(comp) - 1, (ref, "Equipment" if ref.startswith("C.7.5") else "Image", usage))
            return comp
        return spec


def write_dcmiod(path, part3, storage):
    writer = IodWriter(part3)
    iods = []   # (label, [uids], composition)
    assigned = set()
    for name, uids in GDCM_IODS.items():
        iods.append((name.replace(" Modules", ""), uids, writer.gdcm_composition(name)))
        assigned.update(uids)
    for uid in storage:
        if uid in assigned:
            continue
        spec = NEWER_IODS.get(uid)
        if spec is None:
            if not is_retired(uid):
                sys.exit("no IOD for %s (%s): add it to NEWER_IODS" % (uid, uid_name(uid)))
            spec = retired()
        iods.append((uid_name(uid).replace(" Storage", "") + " IOD", [uid], writer.composition(spec)))
        assigned.add(uid)
    missing = [u for u in storage if u not in assigned]
    if missing:
        sys.exit("no IOD for %s" % missing)
    iods.sort(key=lambda item: uid_key(item[1][0]))

    refs = []
    entities = []
    for _, _, comp in iods:
        for ref, ie, _ in comp:
            if ref not in refs:
                refs.append(ref)
            if ie not in entities:
                entities.append(ie)
    refs.sort(key=lambda r: [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in r.split(".")])

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Written by gen_definitions.py: the information object model of composite objects. -->",
             '<dcmiod:datamodel xmlns:dcmiod="%s">' % NS_DCMIOD, "  <dcmiod:levelmap>"]
    # The same model in tab-separated lines (dcmiod.tab), which the toolkit
    # reads in place of the XML file while it names that file's hash: it
    # costs a fraction of parsing the XML.
    table = []
    for ie in sorted(entities):
        lines.append("    <dcmiod:map ie=%s level=%s/>" % (quoteattr(ie), quoteattr(LEVELS.get(ie, "INSTANCE"))))
        table.append(("map", ie, LEVELS.get(ie, "INSTANCE")))
    lines.append("  </dcmiod:levelmap>")
    for ref in refs:
        lines.append("  <dcmiod:imd name=%s ref=%s>" % (quoteattr(writer.name_of(ref)), quoteattr(ref)))
        row = ["imd", writer.name_of(ref)]
        for group, elem, kind in strongest(part3.top_level(part3.modules[ref])):
            lines.append("    <dcmiod:element tag=\"(%s, %s)\" type=%s/>" % (group, elem, quoteattr(kind)))
            row += ["(%s, %s)" % (group, elem), kind]
        lines.append("  </dcmiod:imd>")
        table.append(row)
    for label, uids, comp in iods:
        lines.append("  <dcmiod:iod name=%s>" % quoteattr(label))
        table.append(("iod", label))
        for uid in uids:
            lines.append("    <dcmiod:sop>%s</dcmiod:sop>" % escape(uid))
            table.append(("sop", uid))
        for ref, ie, usage in comp:
            lines.append("    <dcmiod:module name=%s usage=%s ie=%s/>" % (quoteattr(writer.name_of(ref)), quoteattr(usage), quoteattr(ie)))
            table.append(("module", writer.name_of(ref), usage, ie))
        lines.append("  </dcmiod:iod>")
    lines.append("</dcmiod:datamodel>")
    write(path, lines)
    write_table(os.path.join(os.path.dirname(path), "dcmiod.tab"), lines, table)
    write_table(os.path.join(os.path.dirname(path), "dcmiodearly.tab"), lines, early_cut(table),
                ["the lines of dcmiod.tab that give the levels of the tags",
                 "%s, read in place of dcmiod.xml for them while" % ", ".join(EARLY_TAGS)])


# The tags whose level a study's load and its first image ask of each image's
# IOD (Number of Frames, Shutter Shape, Cassette Orientation and Size): the
# toolkit's list (kEarlyTags of iodmodel.cpp).
EARLY_TAGS = ["(0028, 0008)", "(0018, 1600)", "(0018, 1402)", "(0018, 1403)"]


def early_cut(rows):
    """The rows of dcmiod.tab that the early tags' levels need, as the toolkit
    cuts the table when this one is missing (CutToEarlyTags): each module with
    its early tags alone (an element in a form other than "(gggg, eeee)" kept),
    no module that holds none of them nor any use of one, the level map, the
    IODs and their classes whole."""
    plain = re.compile(r"^\([0-9A-Fa-f]{4}, [0-9A-Fa-f]{4}\)$")
    holds = {}
    kept = []
    for row in rows:
        if row[0] == "imd":
            elements = [(row[i], row[i + 1]) for i in range(2, len(row) - 1, 2)
                        if row[i] in EARLY_TAGS or not plain.match(row[i])]
            holds.setdefault(row[1], bool(elements))
            if elements:
                kept.append([row[0], row[1]] + [field for element in elements for field in element])
    for row in rows:
        if row[0] in ("map", "iod", "sop") or row[0] == "module" and holds.get(row[1]):
            kept.append(row)
    return kept


def source_hash(data):
    """FNV-1a (64 bits) over the bytes taken eight at a time as little-endian
    words, the last padded with zeros, and then over their count: the toolkit
    checks a table against its XML file in an eighth of the steps of FNV-1a
    over bytes, and any change of one word still changes the hash."""
    h = 0xCBF29CE484222325
    for (word,) in struct.iter_unpack("<Q", data + b"\0" * (-len(data) % 8)):
        h = ((h ^ word) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return ((h ^ len(data)) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF


def write_table(path, xml_lines, rows, what=None):
    """A table beside an XML file (dcmiod.tab, dicomdir.tab, dcmiodearly.tab):
    "source" and the hash of the XML file's bytes (source_hash), then the
    XML file's content (or the part of it that the lines of "what" name in
    the table's heading), one entry a line, its fields separated by tabs."""
    xml = ("\n".join(xml_lines) + "\n").encode("utf-8")
    if what is None:
        name = os.path.basename(path)[:-len(".tab")] + ".xml"
        out = ["# Written by gen_definitions.py: %s in tab-separated lines, read in its place while" % name]
    else:
        out = ["# Written by gen_definitions.py: " + what[0]] + ["# " + line for line in what[1:]]
    out += ["# \"source\" is the hash of its bytes (FNV-1a over 64-bit words).", "source\t%016x" % source_hash(xml)]
    for row in rows:
        for field in row:
            if any(c in field for c in "\t\r\n"):
                sys.exit("a tab or line break in %r" % field)
        out.append("\t".join(row))
    write(path, out)


# --- dicomdir.xml ---------------------------------------------------------

# Record types whose keys GDCM's copy has, by key table.
RECORD_TABLES = {
    "PATIENT": "F.5-1", "STUDY": "F.5-2", "SERIES": "F.5-3", "IMAGE": "F.5-4", "RT DOSE": "F.5-19",
    "RT STRUCTURE SET": "F.5-20", "RT PLAN": "F.5-21", "RT TREAT RECORD": "F.5-22", "PRESENTATION": "F.5-23",
    "WAVEFORM": "F.5-24", "SR DOCUMENT": "F.5-25", "KEY OBJECT DOC": "F.5-26", "SPECTROSCOPY": "F.5-27",
    "RAW DATA": "F.5-28", "REGISTRATION": "F.5-29", "FIDUCIAL": "F.5-30", "HANGING PROTOCOL": "F.5-31",
    "ENCAP DOC": "F.5-32", "HL7 STRUC DOC": "F.5-33", "VALUE MAP": "F.5-34", "STEREOMETRIC": "F.5-35",
}
# Newer and retired record types, with their keys by keyword.
INSTANCE_KEYS = ["SpecificCharacterSet", "InstanceNumber", "ContentDate", "ContentTime"]
CONTENT_KEYS = INSTANCE_KEYS + ["ContentLabel", "ContentDescription"]
RECORD_KEYWORDS = {
    "PALETTE": ["SpecificCharacterSet", "ContentLabel", "ContentDescription"],
    "IMPLANT": ["SpecificCharacterSet", "Manufacturer", "ImplantName", "ImplantPartNumber", "ImplantSize"],
    "IMPLANT ASSY": ["SpecificCharacterSet", "ImplantAssemblyTemplateName", "ImplantAssemblyTemplateIssuer",
                     "ProcedureTypeCodeSequence"],
    "IMPLANT GROUP": ["SpecificCharacterSet", "ImplantTemplateGroupName", "ImplantTemplateGroupIssuer"],
    "PLAN": ["SpecificCharacterSet", "InstanceNumber", "ProtocolName"],
    "MEASUREMENT": INSTANCE_KEYS,
    "SURFACE": CONTENT_KEYS,
    "SURFACE SCAN": INSTANCE_KEYS,
    "TRACT": CONTENT_KEYS,
    "ASSESSMENT": CONTENT_KEYS,
    "RADIOTHERAPY": CONTENT_KEYS,
    "ANNOTATION": CONTENT_KEYS,
    "OVERLAY": ["SpecificCharacterSet", "OverlayNumber"],
    "MODALITY LUT": ["SpecificCharacterSet", "LUTNumber"],
    "VOI LUT": ["SpecificCharacterSet", "LUTNumber"],
    "CURVE": ["SpecificCharacterSet", "CurveNumber"],
    "STORED PRINT": ["SpecificCharacterSet", "InstanceNumber"],
}
# Objects outside any patient hang below the root.
ROOT_RECORDS = {"HANGING PROTOCOL", "PALETTE", "IMPLANT", "IMPLANT ASSY", "IMPLANT GROUP", "PLAN"}
# Keys that a record does not copy from its object: the icon is made for the
# record, and a document's content tree is far more than its concept modifiers.
NOT_COPIED = {"00880200", "0040A730"}

# The record type of each storage SOP class that is not an image.
RECORDS = {
    s("481.2"): "RT DOSE", s("481.3"): "RT STRUCTURE SET", s("481.5"): "RT PLAN", s("481.8"): "RT PLAN",
    s("481.4"): "RT TREAT RECORD", s("481.6"): "RT TREAT RECORD", s("481.7"): "RT TREAT RECORD",
    s("481.9"): "RT TREAT RECORD",
    s("4.2"): "SPECTROSCOPY", s("66"): "RAW DATA", s("66.1"): "REGISTRATION", s("66.3"): "REGISTRATION",
    s("66.2"): "FIDUCIAL", s("66.5"): "SURFACE", s("66.6"): "TRACT", s("67"): "VALUE MAP",
    s("68.1"): "SURFACE SCAN", s("68.2"): "SURFACE SCAN", s("77.1.5.3"): "STEREOMETRIC",
    s("88.59"): "KEY OBJECT DOC", s("90.1"): "ASSESSMENT", s("91.1"): "ANNOTATION", s("131"): "PRESENTATION",
    s("8"): "OVERLAY", s("9"): "CURVE", s("129"): "CURVE", s("10"): "MODALITY LUT", s("11"): "VOI LUT",
    "1.2.840.10008.5.1.1.27": "STORED PRINT",
    "1.2.840.10008.5.1.4.38.1": "HANGING PROTOCOL", "1.2.840.10008.5.1.4.39.1": "PALETTE",
    "1.2.840.10008.5.1.4.43.1": "IMPLANT", "1.2.840.10008.5.1.4.44.1": "IMPLANT ASSY",
    "1.2.840.10008.5.1.4.45.1": "IMPLANT GROUP",
    "1.2.840.10008.5.1.4.34.1": "RADIOTHERAPY", "1.2.840.10008.5.1.4.34.7": "RADIOTHERAPY",
    "1.2.840.10008.5.1.4.34.10": "RADIOTHERAPY",
    s("501.3"): "RAW DATA", s("501.6"): "RAW DATA",
}
for n in range(10, 23):
    RECORDS[s("481.%d" % n)] = "RADIOTHERAPY"
for suffix in ("200.1", "200.2", "200.3", "200.7", "200.8"):
    RECORDS[s(suffix)] = "PLAN"


def record_type(uid):
    if uid in RECORDS:
        return RECORDS[uid]
    name = uid_name(uid)
    if uid.startswith(s("9.")):
        return "WAVEFORM"
    if uid.startswith(s("11.")):
        return "PRESENTATION"
    if uid.startswith(s("78.")) or uid == s("80.1"):
        return "MEASUREMENT"
    if uid.startswith(s("104.")):
        return "ENCAP DOC"
    if uid.startswith(s("88.")) or uid == s("79.1"):
        return "SR DOCUMENT"
    images = ("Image", "Segmentation", "Parametric Map", "Map Storage", "AIT", "Tomosynthesis", "Volume")
    if any(word in name for word in images):
        return "IMAGE"
    sys.exit("no record type for %s (%s): add it to RECORDS" % (uid, name))


def keyword_tag(keyword):
    tag = tag_for_keyword(keyword)
    if tag is None:
        sys.exit("unknown keyword %s" % keyword)
    return "%08X" % tag


def record_keys(part3, kind):
    """(tag, type) of the record's keys, ascending; the type is empty for
    record types whose key table GDCM's copy lacks."""
    if kind in RECORD_TABLES:
        table = part3.tables[RECORD_TABLES[kind]]
        keys = [("%s%s" % (g, e), t) for g, e, t in strongest(part3.top_level(table))]
    else:
        keys = [(keyword_tag(k), "") for k in RECORD_KEYWORDS[kind]]
    kept = dict(keys)
    return sorted((t, kept[t]) for t in kept if t not in NOT_COPIED and "x" not in t)


def parent_of(kind):
    return {"PATIENT": "ROOT", "STUDY": "PATIENT", "SERIES": "STUDY"}.get(
        kind, "ROOT" if kind in ROOT_RECORDS else "SERIES")


def uid_tag_of(kind):
    """The tag of the UID that names a record of the kind; empty for a
    patient. An object's is its SOP Instance UID; a record without it names
    the object through Referenced SOP Instance UID in File."""
    return {"PATIENT": "", "STUDY": "0020000D", "SERIES": "0020000E"}.get(kind, "00080018")


def write_dicomdir(path, part3, storage):
    variants = {}
    for uid in storage:
        variants.setdefault(record_type(uid), []).append(uid)
    kinds = ["PATIENT", "STUDY", "SERIES"] + sorted(set(RECORD_TABLES) | set(RECORD_KEYWORDS) - {"PATIENT", "STUDY", "SERIES"})
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Written by gen_definitions.py: the directory record types and the SOP classes each records. -->",
             '<dicomdir:dicomdir xmlns:dicomdir="%s">' % NS_DICOMDIR]
    table = []
    for kind in kinds:
        if kind == "PATIENT":
            attrs = 'type="PATIENT" parent="ROOT"'
        else:
            attrs = "type=%s parent=%s tag_uid=\"%s\"" % (quoteattr(kind), quoteattr(parent_of(kind)), uid_tag_of(kind))
        lines.append("  <dicomdir:dirrec %s>" % attrs)
        # dicomdir.tab: "dirrec", type, parent, UID tag, then each key's tag
        # and type; a "sop" line for each class the type records.
        row = ["dirrec", kind, parent_of(kind), uid_tag_of(kind)]
        for tag, kind_of_key in record_keys(part3, kind):
            if kind_of_key:
                lines.append("    <dicomdir:el tag=\"%s\" type=\"%s\"/>" % (tag, kind_of_key))
            else:
                lines.append("    <dicomdir:el tag=\"%s\"/>" % tag)
            row += [tag, kind_of_key]
        table.append(row)
        for uid in variants.get(kind, []):
            lines.append("    <dicomdir:sop name=%s uid=%s/>" % (quoteattr(uid_name(uid)), quoteattr(uid)))
            table.append(("sop", uid))
        lines.append("  </dicomdir:dirrec>")
    lines.append("</dicomdir:dicomdir>")
    write(path, lines)
    write_table(os.path.join(os.path.dirname(path), "dicomdir.tab"), lines, table)


def write(path, lines):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out", help="folder to write the six files into")
    parser.add_argument("--gdcm", default="/usr/share/gdcm-3.0/XML", help="GDCM's XML folder")
    args = parser.parse_args()
    part3 = Part3(os.path.join(args.gdcm, "Part3.xml"))
    storage = storage_sop_classes()
    write_service(os.path.join(args.out, "service.xml"), storage)
    write_dcmiod(os.path.join(args.out, "dcmiod.xml"), part3, storage)
    write_dicomdir(os.path.join(args.out, "dicomdir.xml"), part3, storage)


if __name__ == "__main__":
    main()
