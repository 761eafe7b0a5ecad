// CGDateTime: a local date and time in FILETIME units (100 ns since 1601),
// read from a clock that never steps backwards while the process runs.
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/wintime.h"

#include <iosfwd>

class COleDateTime;

class CGDateTime {
public:
    // The current local time.
    CGDateTime();
    explicit CGDateTime(const FILETIME& ft) : m_value(NPlat::ToU64(ft)) {}
    explicit CGDateTime(ULONGLONG value) : m_value(value) {}
    explicit CGDateTime(const SYSTEMTIME& st);

    CGDateTime& operator=(const FILETIME& ft) {
        m_value = NPlat::ToU64(ft);
        return *this;
    }
    CGDateTime& operator=(const SYSTEMTIME& st);

    void ToSystemTime(SYSTEMTIME* st) const;
    void ToFileTime(FILETIME* ft) const { *ft = NPlat::ToFileTime(m_value); }
    ULONGLONG GetValue() const { return m_value; }
    int GetMilliSeconds() const;
    // "YYYY-MM-DD hh:mm:ss.mmm", or "hh:mm:ss.mmm" without the date.
    CString ToString(bool withDate) const;
    // Takes the value as UTC and gives the local time; invalid when a step fails.
    COleDateTime ToOleDateTime() const;

    CGDateTime& operator+=(COstrelTick tick);
    CGDateTime& operator-=(COstrelTick tick);

    friend auto operator<=>(const CGDateTime&, const CGDateTime&) = default;

private:
    ULONGLONG m_value = 0;
};

std::wostream& operator<<(std::wostream& os, const CGDateTime& t);

// A number printed in lower-case hexadecimal, zero-padded to a width.
struct Hexify {
    Hexify(unsigned long value, int width) : m_value(static_cast<std::uint32_t>(value)), m_width(width) {}
    std::uint32_t m_value;
    int m_width;
};

std::wostream& operator<<(std::wostream& os, const Hexify& h);
