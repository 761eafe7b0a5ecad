// Calendar time records of the system's interfaces: FILETIME (100 ns since
// 1601-01-01) and SYSTEMTIME (broken-down fields), with their conversions.
#pragma once

#include "platform/types.h"

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

namespace NPlat {

constexpr ULONGLONG kFileTimeUnitsPerSecond = 10000000ULL;
// 1601-01-01 to 1970-01-01 in FILETIME units.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;

inline ULONGLONG ToU64(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME ToFileTime(ULONGLONG v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(long long days, int* year, unsigned* month, unsigned* day);

// False for out-of-range fields (year 1601 to 30827); wDayOfWeek is ignored.
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* ft);
// False for values of 2^63 and above; fills wDayOfWeek.
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* st);
// Treats the value as UTC and shifts it by the local zone's offset at that moment.
bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME* local);
bool LocalFileTimeToFileTime(const FILETIME& local, FILETIME* utc);

// Seconds since 1970-01-01 00:00 UTC of a local calendar time (wMilliseconds
// and wDayOfWeek ignored), daylight saving as the zone has it at that time;
// a time the clock skips or repeats takes the offset from before the change.
// False when the C library cannot convert it.
bool LocalTimeToUnixSeconds(const SYSTEMTIME& local, long long* seconds);
// The local calendar time of seconds since 1970-01-01 00:00 UTC; false when
// the C library cannot convert it.
bool UnixSecondsToLocalTime(long long seconds, SYSTEMTIME* local);

// The wall clock as UTC FILETIME units.
ULONGLONG NowUtcFileTime();
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);

} // namespace NPlat
