#include "tagstream/datetimetext.h"

#include "platform/oledatetime.h"
#include "platform/wintime.h"

#include <cmath>
#include <cwchar>

namespace NDcm::NDateTime {
namespace {

COleDateTime Invalid() {
    COleDateTime value;
    value.SetStatus(COleDateTime::invalid);
    return value;
}

// The fraction from the first "." on, as milliseconds rounded down. The
// guard keeps binary rounding from taking a millisecond off: ".29" is 290,
// not 289.999... rounded down.
WORD Milliseconds(const CString& text) {
    const int dot = text.Find(L'.');
    double fraction = 0;
    if (dot < 0 || std::swscanf(text.GetString() + dot, L" %lf", &fraction) != 1) return 0;
    const double ms = std::floor(fraction * 1000.0 + 1e-6);
    // Not range-checked, but kept within what the field can hold.
    return ms >= 0 && ms <= 65535 ? static_cast<WORD>(ms) : 0;
}

// A DT text up to its UTC offset ("&ZZXX"): the scan of the fields would
// otherwise read the offset's sign and first digit as one more field.
CString WithoutOffset(const CString& text) {
    for (int i = 1; i < text.GetLength(); ++i)
        if (text[i] == L'+' || text[i] == L'-') return text.Left(i);
    return text;
}

bool ReadTime(const wchar_t* text, int* hour, int* minute, int* second) {
    int fraction = 0;
    // Every form of PS3.5: HHMMSS.FFFFFF down to HH, and the older form with colons.
    if (std::swscanf(text, L"%2d%2d%2d.%d", hour, minute, second, &fraction) == 4) return true;
    if (std::swscanf(text, L"%2d%2d%2d", hour, minute, second) == 3) return true;
    if (std::swscanf(text, L"%2d%2d", hour, minute) == 2) return true;
    if (std::swscanf(text, L"%2d:%2d:%2d.%d", hour, minute, second, &fraction) == 4) return true;
    if (std::swscanf(text, L"%2d:%2d:%2d", hour, minute, second) == 3) return true;
    if (std::swscanf(text, L"%2d:%2d", hour, minute) == 2) return true;
    *minute = *second = 0;
    return std::swscanf(text, L"%2d", hour) == 1;
}

} // namespace

bool GetDateTimeFromString(SYSTEMTIME* out, CString text, EVR vr) {
    *out = SYSTEMTIME{};
    text.TrimLeft();
    if (text.IsEmpty()) return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    switch (vr) {
    case EVR_DT:
        if (std::swscanf(WithoutOffset(text).GetString(), L"%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute,
                         &second) < 3)
            return false;
        break;
    case EVR_DA:
        if (std::swscanf(text.GetString(), L"%4d%2d%2d", &year, &month, &day) != 3 &&
            std::swscanf(text.GetString(), L"%4d.%2d.%2d", &year, &month, &day) != 3)
            return false;
        break;
    case EVR_TM:
        if (!ReadTime(text.GetString(), &hour, &minute, &second)) return false;
        break;
    default: return false;
    }
    out->wYear = static_cast<WORD>(year);
    out->wMonth = static_cast<WORD>(month);
    out->wDay = static_cast<WORD>(day);
    out->wHour = static_cast<WORD>(hour);
    out->wMinute = static_cast<WORD>(minute);
    out->wSecond = static_cast<WORD>(second);
    out->wMilliseconds = vr == EVR_DA ? 0 : Milliseconds(text);
    return true;
}

COleDateTime GetOleDateTimeFromString(CString text, EVR vr) {
    SYSTEMTIME st;
    if (!GetDateTimeFromString(&st, text, vr)) return Invalid();
    COleDateTime value;
    if (vr == EVR_TM) {
        if (value.SetTime(st.wHour, st.wMinute, st.wSecond) != 0) return Invalid();
        return value;
    }
    // Valid only when the value gives back the fields it was made from.
    value = COleDateTime(st);
    SYSTEMTIME back;
    if (value.GetStatus() != COleDateTime::valid || !value.GetAsSystemTime(back) || back.wYear != st.wYear ||
        back.wMonth != st.wMonth || back.wDay != st.wDay || back.wHour != st.wHour || back.wMinute != st.wMinute ||
        back.wSecond != st.wSecond)
        return Invalid();
    return value;
}

CString GetStringFromDateTime(const COleDateTime& value, EVR vr) {
    if (value.GetStatus() != COleDateTime::valid) return CString();
    const CString date = FormatString(L"%04d%02d%02d", value.GetYear(), value.GetMonth(), value.GetDay());
    const CString time = FormatString(L"%02d%02d%02d", value.GetHour(), value.GetMinute(), value.GetSecond());
    switch (vr) {
    case EVR_DA: return date;
    case EVR_TM: return time;
    case EVR_DT: return date + time;
    default: return CString();
    }
}

bool GetDateTimeRange(CString text, EVR vr, COleDateTime* from, COleDateTime* to) {
    if (vr != EVR_DA && vr != EVR_TM && vr != EVR_DT) return false;
    const int dash = text.Find(L'-');
    if (dash < 0) {
        *from = GetOleDateTimeFromString(text, vr);
        if (to) *to = Invalid();
        return from->GetStatus() == COleDateTime::valid;
    }
    if (!to) return false;
    // An empty end is open: a valid 0.
    const auto end = [vr](CString part) {
        return part.Trim().IsEmpty() ? COleDateTime() : GetOleDateTimeFromString(part, vr);
    };
    *from = end(text.Left(dash));
    *to = end(text.Mid(dash + 1));
    return from->GetStatus() == COleDateTime::valid || to->GetStatus() == COleDateTime::valid;
}

bool ParseFormattedString(CString text, EVR vr, const std::function<bool(const COleDateTime&)>& set) {
    if (text.IsEmpty()) return true;
    if (vr != EVR_DA) return false;
    COleDateTime date;
    if (!ParseLocalDate(text, &date)) return false;
    return set(date);
}

} // namespace NDcm::NDateTime
