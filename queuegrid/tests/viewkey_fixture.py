#!/usr/bin/env python3
"""Writes worklist view keys straight into a user layer file with sqlite3,
in the form the registry layer keeps them, as another program or an older
version could have left them.

usage: viewkey_fixture.py <layer file> <key path>

The key path starts at the root row (HKEY_CURRENT_USER\\...); missing keys
on it are made. Each case below becomes a sub-key of that key, named by the
case; a key that exists already is emptied first.
"""
import sqlite3
import sys

REG_SZ, REG_DWORD, REG_MULTI_SZ = 1, 4, 7


def text(value):
    return (REG_SZ, value)


def dword(value):
    return (REG_DWORD, value)


def lines(*entries):
    # A list is its entries, each followed by a NUL (the final terminator of
    # the registry form is not kept).
    return (REG_MULTI_SZ, "".join(e + "\0" for e in entries))


IDENTITY = {
    "Description": text("Fixture"),
    "UID": text("1.2.826.0.1.3680043.2.1"),
    "ListUID": text("1.2.826.0.1.3680043.2.2"),
    "PollTime": dword(5000),
}

# name -> (values, {sub-key: values})
CASES = {
    # Everything but the description: read in full, yet not loaded.
    "NoDescription": (
        {k: v for k, v in IDENTITY.items() if k != "Description"} | {
            "ReconnectTime": dword(7000),
            "Filter": lines('0x00080061 "anything" 1 "CT,MR"'),
            "DoInitialQuery": dword(1),
            "InitialQuery": lines("0x00100010 Smith^John Paul*"),
            "QueryFields": lines('0x00100020 "Patient number"'),
        },
        {},
    ),
    # Query fields and observe settings, but no initial query: the default
    # query settings apply, and take the observe settings with them.
    "NoInitialQuery": (
        IDENTITY | {
            "DoInitialQuery": dword(1),
            "QueryFields": lines('0x00100020 "Patient number"'),
            "ObserveTag": dword(0x00100020),
            "ObserveValue": text("ID-7"),
            "ObserveFile": text("ding.wav"),
        },
        {},
    ),
    # No sorting: the headers' own sort keys are dropped on reading.
    "SortNone": (
        IDENTITY | {
            "SortType": dword(0),
            "DoInitialQuery": dword(1),
            "InitialQuery": lines("0x00080020 20230315"),
            "QueryFields": lines('0x00080020 ""'),
            "ObserveTag": dword(0x00100020),
            "ObserveValue": text("ID-7"),
        },
        {
            "8": {"Column0": text("0x00100010 200 0"), "Sort0": text("0x00100010 0")},
            "9": {"Column0": text("0x00080020 90 0"), "Sort0": text("0x00080020 1")},
            "InitialSort": {"Sort0": text("0x00080020 1")},
        },
    ),
    # Private tags of the (3109,00xx) form in every list, next to tags that
    # keep their element.
    "PrivateTags": (
        IDENTITY | {
            "Filter": lines('0x31090020 "" 1 ""', '0x31090120 "Other" 0 "A,B\\\\C,*"'),
            "DoInitialQuery": dword(1),
            "InitialQuery": lines("0x31090008 Origin A", "0x31091029 z"),
            "QueryFields": lines('0x31090020 "Done"'),
        },
        {
            "9": {"Column0": text("0x00080020 90 0"), "Sort0": text("0x00080020 1")},
            "InitialSort": {"Sort0": text("0x31090020 1"), "Sort1": text("0x31090120 0")},
        },
    ),
    # A filter line whose flag is no number ends the filters; unreadable
    # query lines are skipped.
    "BadLines": (
        IDENTITY | {
            "Filter": lines('0x00080061 "" 1 "CT"', '0x00100040 "" yes "M"', '0x00100010 "" 1 ""'),
            "DoInitialQuery": dword(1),
            "InitialQuery": lines("junk", "0x00100010 Doe"),
            "QueryFields": lines("0x00100020", "-1 \"\"", '0x00100010 ""'),
        },
        {},
    ),
}


def fold(name):
    return name.lower()


def child(db, parent, name):
    row = db.execute("SELECT id FROM keys WHERE parent=? AND folded=?", (parent, fold(name))).fetchone()
    if row:
        return row[0]
    return db.execute("INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)", (parent, name, fold(name))).lastrowid


def write_key(db, parent, name, values, subkeys=None):
    key = child(db, parent, name)
    db.execute("DELETE FROM vals WHERE key=?", (key,))
    for value_name, (kind, data) in values.items():
        db.execute("INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?)",
                   (key, value_name, fold(value_name), kind, data))
    for sub, sub_values in (subkeys or {}).items():
        write_key(db, key, sub, sub_values)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    db = sqlite3.connect(sys.argv[1], timeout=60)
    with db:
        parent = 0
        for part in sys.argv[2].split("\\"):
            parent = child(db, parent, part)
        for name, (values, subkeys) in CASES.items():
            write_key(db, parent, name, values, subkeys)
    db.close()


if __name__ == "__main__":
    main()
