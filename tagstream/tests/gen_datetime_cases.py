#!/usr/bin/env python3
"""Writes random DICOM DA, TM and DT texts with what Python's datetime makes of them.

Every form of PS3.5 is drawn (DA YYYYMMDD and the older YYYY.MM.DD; TM from
HH to HHMMSS.FFFFFF and the older HH:MM:SS.FFFFFF; DT from YYYYMMDD to
YYYYMMDDHHMMSS.FFFFFF with an optional &ZZXX offset), with fields now and
then out of range. Python's datetime decides whether the fields name a real
date and time (years 100 to 9999, the range of the date values under test)
and writes the expected text back.

One case per line, tab-separated:
  VR  text  valid(0/1)  year month day hour minute second  milliseconds  text-back
The time of a TM value lies on 1899-12-30; an invalid case has zeros and an
empty text-back.

Usage: gen_datetime_cases.py OUTPUT [COUNT] [SEED]
"""

import datetime
import os
import random
import sys
import tempfile

OLE_DAY = datetime.date(1899, 12, 30)


def fraction(rng):
    digits = rng.randint(1, 6)
    return "".join(rng.choice("0123456789") for _ in range(digits))


def date_fields(rng):
    """A real date most of the time; else fields that may or may not be one."""
    if rng.random() < 0.85:
        day = datetime.date(100, 1, 1) + datetime.timedelta(days=rng.randrange(3615546))
        return day.year, day.month, day.day
    return rng.randint(100, 9999), rng.randint(0, 13), rng.choice([0, 1, 28, 29, 30, 31, 32, rng.randint(1, 31)])


def time_fields(rng):
    if rng.random() < 0.9:
        return rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)
    return rng.randint(0, 30), rng.randint(0, 65), rng.randint(0, 65)


def make_date(year, month, day):
    try:
        return datetime.date(year, month, day)
    except ValueError:
        return None


def make_time(hour, minute, second, micro):
    try:
        return datetime.time(hour, minute, second, micro)
    except ValueError:
        return None


def micro_of(frac):
    return int(frac.ljust(6, "0")) if frac else 0


def da_case(rng):
    y, m, d = date_fields(rng)
    sep = "." if rng.random() < 0.2 else ""
    text = "%04d%s%02d%s%02d" % (y, sep, m, sep, d)
    value = make_date(y, m, d)
    if value is None:
        return "DA", text, None, 0, ""
    if sep == "":
        assert datetime.datetime.strptime(text, "%Y%m%d").date() == value
    return "DA", text, datetime.datetime.combine(value, datetime.time()), 0, value.isoformat().replace("-", "")


def tm_case(rng):
    h, m, s = time_fields(rng)
    form = rng.randrange(7)
    frac = fraction(rng) if form in (3, 6) else ""
    colon = form >= 4
    if form == 0:
        text, m, s = "%02d" % h, 0, 0
    elif form == 1 or form == 4:
        text, s = ("%02d:%02d" if colon else "%02d%02d") % (h, m), 0
    else:
        text = ("%02d:%02d:%02d" if colon else "%02d%02d%02d") % (h, m, s)
        if frac:
            text += "." + frac
    value = make_time(h, m, s, micro_of(frac))
    if value is None:
        return "TM", text, None, 0, ""
    return "TM", text, datetime.datetime.combine(OLE_DAY, value), value.microsecond // 1000, value.isoformat(timespec="seconds").replace(":", "")


def dt_case(rng):
    y, m, d = date_fields(rng)
    h, mi, s = time_fields(rng)
    parts = rng.randrange(4)  # date only, +HH, +HHMM, +HHMMSS
    text = "%04d%02d%02d" % (y, m, d)
    if parts == 0:
        h = mi = s = 0
    elif parts == 1:
        text += "%02d" % h
        mi = s = 0
    elif parts == 2:
        text += "%02d%02d" % (h, mi)
        s = 0
    else:
        text += "%02d%02d%02d" % (h, mi, s)
    frac = fraction(rng) if parts == 3 and rng.random() < 0.5 else ""
    if frac:
        text += "." + frac
    if rng.random() < 0.3:
        text += "%s%02d%02d" % (rng.choice("+-"), rng.randint(0, 14), rng.choice([0, 30, 45]))
    day = make_date(y, m, d)
    clock = make_time(h, mi, s, micro_of(frac))
    if day is None or clock is None:
        return "DT", text, None, 0, ""
    value = datetime.datetime.combine(day, clock)
    return "DT", text, value, value.microsecond // 1000, value.date().isoformat().replace("-", "") + value.time().isoformat(timespec="seconds").replace(":", "")


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20240229)
    makers = [da_case, tm_case, dt_case]
    lines = []
    for i in range(count):
        vr, text, value, ms, back = makers[i % 3](rng)
        if value is None:
            fields = "0 0 0 0 0 0"
        else:
            fields = "%d %d %d %d %d %d" % (value.year, value.month, value.day, value.hour, value.minute, value.second)
        lines.append("\t".join([vr, text, "1" if value else "0", fields, str(ms), back]))
    fd, temp = tempfile.mkstemp(prefix=".datetime", dir=os.path.dirname(os.path.abspath(out)))
    # Readable by every user, as the build's other files (mkstemp makes it the owner's alone).
    os.fchmod(fd, 0o644)
    with os.fdopen(fd, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(temp, out)


if __name__ == "__main__":
    main()
