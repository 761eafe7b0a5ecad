/*
 * Keeps a time as one count of 100 ns units and converts it to and from calendar fields, text and
 * tick offsets. The current time is computed from a base pair of clock readings, so a change of
 * the system clock or time zone during the run does not show in it. Calendar conversions go
 * through SYSTEMTIME, and a failed one yields zero, zeroed fields or an invalid status rather than
 * an error.
 */
#include "basecraft/datetime.h"

#include "platform/oledatetime.h"
#include "platform/tick.h"

#include <iomanip>
#include <ostream>

namespace {

// The local time and the monotonic clock, taken together once when the
// library loads; "now" is that time plus the monotonic time elapsed since,
// so time stamps of one run never go backwards.
struct ClockBase {
    ULONGLONG localAtStart;
    long long monoMsAtStart;

    static long long MonoMs() { return NPlat::MonotonicNanoseconds() / 1000000LL; }

    ClockBase() : monoMsAtStart(MonoMs()) {
        SYSTEMTIME st;
        NPlat::GetLocalTime(&st);
        FILETIME ft;
        NPlat::SystemTimeToFileTime(st, &ft);
        localAtStart = NPlat::ToU64(ft);
    }
};

// A function-local static, so a static initializer elsewhere that asks for the time before
// g_loadBase is set still finds a constructed base.
const ClockBase& Base() {
    static const ClockBase base;
    return base;
}

// Taken at load, as the clock's definition asks.
[[maybe_unused]] const ClockBase& g_loadBase = Base();

// Milliseconds to 100 ns units: 1500 ms gives 15,000,000. An infinite tick counts as 0xFFFFFFFF
// ms, about 49.7 days, so adding it gives a finite time.
ULONGLONG TickUnits(COstrelTick tick) {
    const ULONGLONG ms =
        tick.IsInfinite() ? 0xFFFFFFFFULL : static_cast<ULONGLONG>(static_cast<std::int64_t>(tick.GetValue()));
    return ms * 10000ULL;
}

} // namespace

CGDateTime::CGDateTime() {
    const ClockBase& b = Base();
    const long long elapsed = ClockBase::MonoMs() - b.monoMsAtStart;
    m_value = b.localAtStart + static_cast<ULONGLONG>(elapsed) * 10000ULL;
}

CGDateTime::CGDateTime(const SYSTEMTIME& st) { *this = st; }

CGDateTime& CGDateTime::operator=(const SYSTEMTIME& st) {
    FILETIME ft;
    m_value = NPlat::SystemTimeToFileTime(st, &ft) ? NPlat::ToU64(ft) : 0;
    return *this;
}

void CGDateTime::ToSystemTime(SYSTEMTIME* st) const {
    // Zeroed fields on failure keep ToString defined; it then prints 0000-00-00 00:00:00.000.
    if (!NPlat::FileTimeToSystemTime(NPlat::ToFileTime(m_value), st)) *st = SYSTEMTIME{};
}

int CGDateTime::GetMilliSeconds() const {
    SYSTEMTIME st;
    ToSystemTime(&st);
    return st.wMilliseconds;
}

CString CGDateTime::ToString(bool withDate) const {
    SYSTEMTIME st;
    ToSystemTime(&st);
    if (withDate)
        return FormatString(L"%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                            st.wSecond, st.wMilliseconds);
    return FormatString(L"%.2d:%.2d:%.2d.%.3d", st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

COleDateTime CGDateTime::ToOleDateTime() const {
    COleDateTime result;
    result.SetStatus(COleDateTime::invalid);
    FILETIME local;
    SYSTEMTIME st;
    if (!NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(m_value), &local) || !NPlat::FileTimeToSystemTime(local, &st))
        return result;
    COleDateTime ole(st);
    if (ole.GetStatus() != COleDateTime::valid) return result;
    // The fields must survive the round trip through COleDateTime to the second, otherwise the
    // invalid result is returned; milliseconds are not compared.
    if (ole.GetYear() != st.wYear || ole.GetMonth() != st.wMonth || ole.GetDay() != st.wDay ||
        ole.GetHour() != st.wHour || ole.GetMinute() != st.wMinute || ole.GetSecond() != st.wSecond)
        return result;
    return ole;
}

CGDateTime& CGDateTime::operator+=(COstrelTick tick) {
    m_value += TickUnits(tick);
    return *this;
}

CGDateTime& CGDateTime::operator-=(COstrelTick tick) {
    m_value -= TickUnits(tick);
    return *this;
}

std::wostream& operator<<(std::wostream& os, const CGDateTime& t) { return os << t.ToString(true).Str(); }

std::wostream& operator<<(std::wostream& os, const Hexify& h) {
    // The width applies to the next output only, but base and fill persist, so they are set back
    // to decimal and space, whatever the caller had before. 0x1F at width 8 prints 0000001f; a
    // longer number is not cut.
    os << std::hex << std::setfill(L'0') << std::setw(h.m_width) << h.m_value << std::dec << std::setfill(L' ');
    return os;
}
