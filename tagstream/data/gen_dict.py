#!/usr/bin/env python3
"""Writes the toolkit's data dictionary "dict.dat" from the DICOM data
dictionary that pydicom ships (Debian's python3-pydicom).

One line per tag:  DATA_ELEM(gggg , eeee , VR , "Description")
Private tags:      PRIVATE_ELEM(gggg , eeee , VR , creator, "Description")

Rules for the VR column:
- a tag with several VRs that lists both US and SS gets "XS": the data set
  picks SS or US from its Pixel Representation;
- otherwise, when OW is among them, OW (what implicit-VR streams carry);
- otherwise the first one listed;
- item and delimitation tags, which have no VR, get UN.
Repeating groups: the curve and overlay groups 50xx and 60xx are written
once, as group 5000 and 6000 (the toolkit folds the others onto them); other
masks are written out tag by tag when they stand for at most 256 tags and
left out otherwise.
"""
import argparse
import sys

from pydicom._dicom_dict import DicomDictionary, RepeatersDictionary

# Private creators and their elements that the workstation uses by name:
# (group, element, VR, creator, description). A creator line is the one
# with element 00bb; its description is the creator's text, and the
# elements (gggg,bbxx) after it belong to its block. The workstation's
# creators are named "LUMIVUE_gggg_bb" after their group and block.
PRIVATE = [
    (0x3109, 0x0010, "LO", "LUMIVUE_3109_10", "LUMIVUE_3109_10"),
    (0x3109, 0x1001, "LT", "LUMIVUE_3109_10", "Study Folder"),
    (0x3109, 0x1002, "SH", "LUMIVUE_3109_10", "Study Summary Status"),
    (0x3109, 0x1008, "LO", "LUMIVUE_3109_10", "Study Origin Name"),
    (0x3109, 0x100A, "DA", "LUMIVUE_3109_10", "Study Receive Date"),
    (0x3109, 0x100B, "TM", "LUMIVUE_3109_10", "Study Receive Time"),
    (0x3109, 0x1011, "LO", "LUMIVUE_3109_10", "Access Answer"),
    (0x3109, 0x1012, "LO", "LUMIVUE_3109_10", "Audit User Name"),
    # When a report fetch was asked for, beside the user who asked.
    (0x3109, 0x1013, "DA", "LUMIVUE_3109_10", "Audit Date"),
    (0x3109, 0x1014, "TM", "LUMIVUE_3109_10", "Audit Time"),
    (0x3109, 0x1020, "UI", "LUMIVUE_3109_10", "Worklist Identifier"),
    (0x3109, 0x1028, "LT", "LUMIVUE_3109_10", "Audit Event Text"),
    (0x3109, 0x1029, "LO", "LUMIVUE_3109_10", "Access Name"),
    (0x3109, 0x1034, "LO", "LUMIVUE_3109_10", "Requested Compression"),
    (0x3109, 0x1042, "LO", "LUMIVUE_3109_10", "Audit Computer Name"),
    (0x3109, 0x1044, "LT", "LUMIVUE_3109_10", "Series Folder"),
    (0x3109, 0x1045, "LT", "LUMIVUE_3109_10", "File Location"),
    (0x3109, 0x1046, "IS", "LUMIVUE_3109_10", "Highest Series Number in Study"),
    # RIS change notifications: the list they concern, the update action
    # ("ADD", "REMOVE", "CHANGE") and the UID a changed study had before.
    (0x3109, 0x1037, "UI", "LUMIVUE_3109_10", "Previous Study Instance UID"),
    (0x3109, 0x10EE, "UI", "LUMIVUE_3109_10", "RIS List UID"),
    (0x3109, 0x10EF, "LO", "LUMIVUE_3109_10", "RIS Update Action"),
    (0x3109, 0x0012, "LO", "LUMIVUE_3109_12", "LUMIVUE_3109_12"),
    (0x3109, 0x1212, "LO", "LUMIVUE_3109_12", "Study Origin Site"),
    # The command that registers a study's import with the database service
    # ("REGISTER") and withdraws it ("UNREGISTER").
    (0x3109, 0x1230, "CS", "LUMIVUE_3109_12", "Import Registration"),
    # The image's own state: annotations, image transform, image context
    # and the marker of the images of version 5.1.
    (0x3101, 0x0010, "LO", "LUMIVUE_3101_10", "LUMIVUE_3101_10"),
    (0x3101, 0x1020, "SQ", "LUMIVUE_3101_10", "Annotation Sequence"),
    # The legacy annotations in the annotation sequence's items (read only):
    # one annotation per item, its points in patient coordinates.
    (0x3103, 0x0010, "LO", "LUMIVUE_3103_10", "LUMIVUE_3103_10"),
    (0x3103, 0x1010, "LO", "LUMIVUE_3103_10", "Legacy Annotation Keyword"),
    (0x3103, 0x1030, "US", "LUMIVUE_3103_10", "Legacy Annotation Color"),
    (0x3103, 0x1050, "CS", "LUMIVUE_3103_10", "Legacy Annotation Line Style"),
    (0x3103, 0x1060, "SQ", "LUMIVUE_3103_10", "Legacy Annotation Point Sequence"),
    (0x3103, 0x10E0, "IS", "LUMIVUE_3103_10", "Legacy Annotation Frame Number"),
    (0x3105, 0x0010, "LO", "LUMIVUE_3105_10", "LUMIVUE_3105_10"),
    (0x3105, 0x1010, "FD", "LUMIVUE_3105_10", "Legacy Annotation Point"),
    (0x3105, 0x1020, "LT", "LUMIVUE_3105_10", "Legacy Annotation Point Text"),
    (0x3107, 0x0010, "LO", "LUMIVUE_3107_10", "LUMIVUE_3107_10"),
    (0x3107, 0x1010, "UN", "LUMIVUE_3107_10", "Image Transform 1"),
    (0x3107, 0x1020, "UN", "LUMIVUE_3107_10", "Image Transform 2"),
    (0x3107, 0x1030, "UN", "LUMIVUE_3107_10", "Image Transform 3"),
    (0x3107, 0x1040, "UN", "LUMIVUE_3107_10", "Image Transform 4"),
    (0x3107, 0x1050, "UN", "LUMIVUE_3107_10", "Image Transform 5"),
    (0x3107, 0x1060, "UN", "LUMIVUE_3107_10", "Image Transform 6"),
    (0x3109, 0x0011, "LO", "LUMIVUE_3109_11", "LUMIVUE_3109_11"),
    (0x3109, 0x1110, "UN", "LUMIVUE_3109_11", "Image Context 1"),
    (0x3109, 0x1120, "UN", "LUMIVUE_3109_11", "Image Context 2"),
    (0x3109, 0x1130, "UN", "LUMIVUE_3109_11", "Image Context 3"),
    (0x3109, 0x1140, "UN", "LUMIVUE_3109_11", "Image Context 4"),
    (0x3109, 0x1150, "UN", "LUMIVUE_3109_11", "Image Context 5"),
    (0x3109, 0x1160, "UN", "LUMIVUE_3109_11", "Image Context 6"),
    (0x3109, 0x1170, "UN", "LUMIVUE_3109_11", "Image Context 7"),
    (0x3109, 0x1180, "UN", "LUMIVUE_3109_11", "Image Context 8"),
    (0x3109, 0x1190, "UN", "LUMIVUE_3109_11", "Image Context 9"),
    (0x3111, 0x0010, "LO", "LUMIVUE_3111_10", "LUMIVUE_3111_10"),
    (0x3111, 0x1001, "UN", "LUMIVUE_3111_10", "Private Tags Version 5.1"),
    # Where the enterprise archive keeps an object: a path on its server
    # ("D:\share\..."), in its image query answers.
    (0x3113, 0x0010, "LO", "LUMIVUE_3113_10", "LUMIVUE_3113_10"),
    (0x3113, 0x1023, "LT", "LUMIVUE_3113_10", "Archive File Path"),
    # The key text of a study that a RIS knows without a Study Instance UID.
    (0x3115, 0x0017, "LO", "LUMIVUE_3115_17", "LUMIVUE_3115_17"),
    (0x3115, 0x1701, "LT", "LUMIVUE_3115_17", "Study Key Text"),
    # The PACS's reference of an image (XML text) in image query results.
    (0x3115, 0x1702, "LT", "LUMIVUE_3115_17", "Image Reference Text"),
    # Whether the PACS holds exam notes for a study ("Y" or "N").
    (0x3115, 0x1703, "CS", "LUMIVUE_3115_17", "Exam Notes Flag"),
    # The reports URL of the user logged on to the PACS, which text
    # templates show; set for the process, never stored in a data set.
    (0x3115, 0x1704, "LT", "LUMIVUE_3115_17", "Reports URL"),
    # The study store's record of the keys an object lacks and of the UIDs
    # removed from a container, in DICOMDIR records.
    (0x4103, 0x0010, "LO", "LUMIVUE_4103_10", "LUMIVUE_4103_10"),
    (0x4103, 0x1001, "AT", "LUMIVUE_4103_10", "Absent Keys"),
    (0x4103, 0x1002, "UI", "LUMIVUE_4103_10", "Removed Items"),
    # A stored annotation's kind (also a presentation state's rectangular
    # shutter drawn as an ellipse), text, colour, line style, label and
    # history, and the pseudo-colour palette of a window setting in a
    # presentation state.
    (0x4105, 0x0010, "LO", "LUMIVUE_4105_10", "LUMIVUE_4105_10"),
    (0x4105, 0x1001, "CS", "LUMIVUE_4105_10", "Shutter Form"),
    (0x4105, 0x1002, "LT", "LUMIVUE_4105_10", "Annotation Text"),
    (0x4105, 0x1005, "US", "LUMIVUE_4105_10", "Annotation Color"),
    (0x4105, 0x1006, "CS", "LUMIVUE_4105_10", "Annotation Line Style"),
    (0x4105, 0x1007, "LO", "LUMIVUE_4105_10", "Annotation Label Prefix"),
    (0x4105, 0x1008, "LO", "LUMIVUE_4105_10", "Annotation Creator"),
    (0x4105, 0x1009, "DA", "LUMIVUE_4105_10", "Annotation Creation Date"),
    (0x4105, 0x100A, "TM", "LUMIVUE_4105_10", "Annotation Creation Time"),
    (0x4105, 0x100B, "SQ", "LUMIVUE_4105_10", "Annotation Modifier Sequence"),
    (0x4105, 0x100C, "LO", "LUMIVUE_4105_10", "Annotation Modifier"),
    (0x4105, 0x100D, "DA", "LUMIVUE_4105_10", "Annotation Modification Date"),
    (0x4105, 0x100E, "TM", "LUMIVUE_4105_10", "Annotation Modification Time"),
    (0x4105, 0x100F, "LO", "LUMIVUE_4105_10", "Palette Name"),
    (0x4105, 0x1010, "IS", "LUMIVUE_4105_10", "Annotation Label Number"),
    # An image's spine label.
    (0x4111, 0x0010, "LO", "LUMIVUE_4111_10", "LUMIVUE_4111_10"),
    (0x4111, 0x1001, "LO", "LUMIVUE_4111_10", "Spine Label"),
    (0x4107, 0x0010, "LO", "LUMIVUE_4107_10", "LUMIVUE_4107_10"),
    (0x4107, 0x1001, "SQ", "LUMIVUE_4107_10", "Palette Color Lookup Table Sequence"),
    (0x4113, 0x0010, "LO", "LUMIVUE_4113_10", "LUMIVUE_4113_10"),
    (0x4113, 0x1010, "IS", "LUMIVUE_4113_10", "Number of Study Related Images"),
    # The cutlines shown with a presentation state's images.
    (0x4113, 0x1011, "IS", "LUMIVUE_4113_10", "Cutlines Show"),
    # Whether a stored cutline set is shown: 1 or 0.
    (0x4113, 0x1012, "IS", "LUMIVUE_4113_10", "Cutline Set Visible"),
    # "Y": a presentation state's modality LUT is not applied.
    (0x0029, 0x0013, "LO", "LUMIVUE_0029_13", "LUMIVUE_0029_13"),
    (0x0029, 0x1360, "CS", "LUMIVUE_0029_13", "Modality LUT Off"),
]


def pick_vr(vr):
    if vr in ("", "NONE"):
        return "UN"
    choices = [v.strip() for v in vr.split(" or ")]
    if len(choices) == 1:
        return choices[0]
    if "US" in choices and "SS" in choices:
        return "XS"
    if "OW" in choices:
        return "OW"
    return choices[0]


def clean(text):
    # Descriptions are 8-bit text between double quotes, never empty.
    if not text:
        return "Retired"
    text = text.replace('"', "'")
    text = text.encode("latin-1", "replace").decode("latin-1")
    return text[:255]


def expand(mask):
    """The tags a repeater mask like '002031xx' stands for."""
    positions = [i for i, c in enumerate(mask) if c == "x"]
    if mask.startswith("50xx") or mask.startswith("60xx"):
        return [int(mask[:2] + "00" + mask[4:], 16)]
    if len(positions) > 2:
        return []
    tags = []
    for n in range(16 ** len(positions)):
        chars = list(mask)
        digits = format(n, "0%dx" % len(positions)) if positions else ""
        for p, d in zip(positions, digits):
            chars[p] = d
        tags.append(int("".join(chars), 16))
    return tags


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    args = parser.parse_args()
    entries = {}
    for mask, (vr, _vm, name, _retired, _kw) in RepeatersDictionary.items():
        for tag in expand(mask.lower()):
            entries.setdefault(tag, (pick_vr(vr), name))
    for tag, (vr, _vm, name, _retired, _kw) in DicomDictionary.items():
        entries[tag] = (pick_vr(vr), name)
    with open(args.out, "w", encoding="latin-1", newline="\n") as f:
        f.write("// DICOM data dictionary of the toolkit, written by gen_dict.py from\n")
        f.write("// pydicom's copy of the standard's dictionary. Do not edit by hand.\n")
        for tag in sorted(entries):
            vr, name = entries[tag]
            f.write('DATA_ELEM(%04X , %04X , %s , "%s")\n' % (tag >> 16, tag & 0xFFFF, vr, clean(name)))
        if PRIVATE:
            f.write("// private creators and elements\n")
        for group, elem, vr, creator, name in PRIVATE:
            f.write('PRIVATE_ELEM(%04X , %04X , %s , %s, "%s")\n' % (group, elem, vr, creator, clean(name)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
