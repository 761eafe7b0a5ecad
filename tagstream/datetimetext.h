// NDcm::NDateTime: DICOM dates (DA), times (TM) and date-times (DT) as text
// and as date-time values, the date-range form "from-to" of query keys, and
// a date typed by a user in the local format. The value class of the
// toolkit offers these as its date getters and setters.
#pragma once

#include "platform/cstring.h"
#include "tagstream/vr.h"

#include <functional>

class COleDateTime;
struct SYSTEMTIME;

namespace NDcm::NDateTime {

// Reads the fields of a DA, TM or DT text into out (day of week 0; fields
// not range-checked); milliseconds from the fraction of TM and DT. False for
// an empty text, a text of another form and any other VR.
bool GetDateTimeFromString(SYSTEMTIME* out, CString text, EVR vr);
// The date-time value of a DA, TM (a time of day on 1899-12-30) or DT text;
// whole seconds. Invalid, with the value 0, when the text does not read or
// names no real date or time.
COleDateTime GetOleDateTimeFromString(CString text, EVR vr);
// DA "YYYYMMDD", TM "HHMMSS", DT both; empty for a value that is not valid
// and for any other VR.
CString GetStringFromDateTime(const COleDateTime& value, EVR vr);
// A single value, or a range "from-to" whose open end is a valid 0. For a
// single value, to (when given) becomes invalid and the result is whether
// from is valid; a range needs to and is true when either end is valid.
// False for other VRs.
bool GetDateTimeRange(CString text, EVR vr, COleDateTime* from, COleDateTime* to);
// A date as the user's locale writes it (or ISO "YYYY-MM-DD"); false when it
// does not read as a real date.
bool ParseLocalDate(CString text, COleDateTime* date);
// An empty text changes nothing and succeeds. For DA a date in the user's
// format is handed to set, whose result is returned; false for any other VR
// and for a text that is no date.
bool ParseFormattedString(CString text, EVR vr, const std::function<bool(const COleDateTime&)>& set);

} // namespace NDcm::NDateTime
