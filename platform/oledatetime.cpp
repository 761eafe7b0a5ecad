#include "platform/oledatetime.h"

#include "platform/wintime.h"

#include <cmath>

namespace {

const long long kOleEpochDays = NPlat::DaysFromCivil(1899, 12, 30);
constexpr double kMinDate = -657434.0; // 0100-01-01
constexpr double kMaxDate = 2958465.99999999; // 9999-12-31 23:59:59

} // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > (month == 2 && leap ? 29 : kDays[month - 1]) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const long long days =
        NPlat::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpochDays;
    const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    m_dt = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    m_status = valid;
    return 0;
}

bool COleDateTime::Decode(Fields* f) const {
    if (m_status != valid || !(m_dt >= kMinDate && m_dt <= kMaxDate)) return false;
    // Whole seconds, rounded, counted from the epoch with the time of day
    // always positive (a negative DATE keeps its fraction as the time).
    double days = std::trunc(m_dt);
    double frac = std::fabs(m_dt - days);
    long long secs = std::llround(frac * 86400.0);
    long long dayNum = static_cast<long long>(days);
    if (secs >= 86400) {
        secs -= 86400;
        dayNum += m_dt >= 0 ? 1 : -1;
    }
    int y;
    unsigned mo, d;
    NPlat::CivilFromDays(dayNum + kOleEpochDays, &y, &mo, &d);
    f->year = y;
    f->month = static_cast<int>(mo);
    f->day = static_cast<int>(d);
    f->hour = static_cast<int>(secs / 3600);
    f->minute = static_cast<int>(secs / 60 % 60);
    f->second = static_cast<int>(secs % 60);
    const long long unixDays = dayNum + kOleEpochDays;
    f->dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7) + 1; // 1970-01-01 was a Thursday
    return true;
}

int COleDateTime::GetYear() const {
    Fields f;
    return Decode(&f) ? f.year : -1;
}
int COleDateTime::GetMonth() const {
    Fields f;
    return Decode(&f) ? f.month : -1;
}
int COleDateTime::GetDay() const {
    Fields f;
    return Decode(&f) ? f.day : -1;
}
int COleDateTime::GetHour() const {
    Fields f;
    return Decode(&f) ? f.hour : -1;
}
int COleDateTime::GetMinute() const {
    Fields f;
    return Decode(&f) ? f.minute : -1;
}
int COleDateTime::GetSecond() const {
    Fields f;
    return Decode(&f) ? f.second : -1;
}
int COleDateTime::GetDayOfWeek() const {
    Fields f;
    return Decode(&f) ? f.dayOfWeek : -1;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
    Fields f;
    if (!Decode(&f)) return false;
    st.wYear = static_cast<unsigned short>(f.year);
    st.wMonth = static_cast<unsigned short>(f.month);
    st.wDay = static_cast<unsigned short>(f.day);
    st.wHour = static_cast<unsigned short>(f.hour);
    st.wMinute = static_cast<unsigned short>(f.minute);
    st.wSecond = static_cast<unsigned short>(f.second);
    st.wMilliseconds = 0;
    st.wDayOfWeek = static_cast<unsigned short>(f.dayOfWeek - 1);
    return true;
}
