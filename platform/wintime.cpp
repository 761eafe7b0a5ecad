#include "platform/wintime.h"

#include <algorithm>
#include <ctime>

namespace NPlat {

// Howard Hinnant's public-domain civil calendar algorithms.
long long DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int* year, unsigned* month, unsigned* day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(y + (m <= 2));
    *month = m;
    *day = d;
}

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

const long long kDaysFrom1601To1970 = 134774;

long long LocalOffsetSeconds(long long unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

// v shifted by a number of seconds; false when the result leaves the range
// of FILETIME values (0 to 2^63 - 1) that the conversions accept.
bool ShiftBySeconds(ULONGLONG v, long long seconds, FILETIME* out) {
    if (v >= 0x8000000000000000ULL) return false;
    long long shifted;
    if (__builtin_add_overflow(static_cast<long long>(v), seconds * static_cast<long long>(kFileTimeUnitsPerSecond),
                               &shifted) ||
        shifted < 0)
        return false;
    *out = ToFileTime(static_cast<ULONGLONG>(shifted));
    return true;
}

long long UnixSecondsOf(ULONGLONG v) {
    return static_cast<long long>(v / kFileTimeUnitsPerSecond) -
           static_cast<long long>(kUnixEpochAsFileTime / kFileTimeUnitsPerSecond);
}

} // namespace

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* ft) {
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return false;
    const long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
    const ULONGLONG ms = ((static_cast<ULONGLONG>(days) * 24 + st.wHour) * 60 + st.wMinute) * 60000ULL +
                         st.wSecond * 1000ULL + st.wMilliseconds;
    *ft = ToFileTime(ms * 10000ULL);
    return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* st) {
    const ULONGLONG v = ToU64(ft);
    if (v >= 0x8000000000000000ULL) return false;
    const ULONGLONG ms = v / 10000ULL;
    const auto days = static_cast<long long>(ms / 86400000ULL);
    const ULONGLONG rest = ms % 86400000ULL;
    int y;
    unsigned m, d;
    CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rest / 3600000ULL);
    st->wMinute = static_cast<WORD>(rest / 60000ULL % 60);
    st->wSecond = static_cast<WORD>(rest / 1000ULL % 60);
    st->wMilliseconds = static_cast<WORD>(rest % 1000ULL);
    return true;
}

bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME* local) {
    const ULONGLONG v = ToU64(utc);
    return ShiftBySeconds(v, LocalOffsetSeconds(UnixSecondsOf(v)), local);
}

bool LocalFileTimeToFileTime(const FILETIME& local, FILETIME* utc) {
    const ULONGLONG v = ToU64(local);
    const long long approxUnix = UnixSecondsOf(v);
    return ShiftBySeconds(v, -LocalOffsetSeconds(approxUnix - LocalOffsetSeconds(approxUnix)), utc);
}

bool LocalTimeToUnixSeconds(const SYSTEMTIME& local, long long* seconds) {
    if (local.wMonth < 1 || local.wMonth > 12 || local.wDay < 1 || local.wDay > DaysInMonth(local.wYear, local.wMonth) ||
        local.wHour > 23 || local.wMinute > 59 || local.wSecond > 59)
        return false;
    // The local time as if it were UTC; solved for u in t = u + offset(u).
    // mktime cannot serve: glibc's answer for a repeated hour depends on
    // the calls made before.
    const long long t = DaysFromCivil(local.wYear, local.wMonth, local.wDay) * 86400 + local.wHour * 3600 +
                        local.wMinute * 60 + local.wSecond;
    const long long a = LocalOffsetSeconds(t);
    const long long u1 = t - a;
    const long long t1 = u1 + LocalOffsetSeconds(u1);
    long long b;
    if (t1 == t) {
        // A repeated hour has a second, earlier solution; the earlier one is taken.
        const long long u2 = u1 - 86400;
        b = LocalOffsetSeconds(u2);
        if (a == b) {
            *seconds = u1;
            return true;
        }
    } else {
        b = t1 - u1;
    }
    const long long u2 = t - b;
    if (u2 + LocalOffsetSeconds(u2) == t) {
        *seconds = u2;
    } else if (t1 == t) {
        *seconds = u1;
    } else {
        // A skipped time takes the offset from before the change.
        *seconds = std::max(u1, u2);
    }
    return true;
}

bool UnixSecondsToLocalTime(long long seconds, SYSTEMTIME* local) {
    const time_t t = static_cast<time_t>(seconds);
    tm fields{};
    if (!localtime_r(&t, &fields) || fields.tm_year + 1900 < 1 || fields.tm_year + 1900 > 30827) return false;
    local->wYear = static_cast<WORD>(fields.tm_year + 1900);
    local->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    local->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    local->wDay = static_cast<WORD>(fields.tm_mday);
    local->wHour = static_cast<WORD>(fields.tm_hour);
    local->wMinute = static_cast<WORD>(fields.tm_min);
    local->wSecond = static_cast<WORD>(std::min(fields.tm_sec, 59));
    local->wMilliseconds = 0;
    return true;
}

ULONGLONG NowUtcFileTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochAsFileTime + static_cast<ULONGLONG>(ts.tv_sec) * kFileTimeUnitsPerSecond +
           static_cast<ULONGLONG>(ts.tv_nsec) / 100ULL;
}

void GetSystemTime(SYSTEMTIME* st) { FileTimeToSystemTime(ToFileTime(NowUtcFileTime()), st); }

void GetLocalTime(SYSTEMTIME* st) {
    FILETIME local;
    if (!FileTimeToLocalFileTime(ToFileTime(NowUtcFileTime()), &local)) local = ToFileTime(NowUtcFileTime());
    FileTimeToSystemTime(local, st);
}

} // namespace NPlat
