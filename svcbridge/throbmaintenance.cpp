/*
 * Runs maintenance steps on a worker thread: one after an initial delay, then one whenever a check
 * time comes or the thread is woken. Init reads the check times and the delay and decides whether
 * there is work, and Main relies on all three, so Init has to come first. Between steps Main asks
 * NextWait how long to sleep, and Wakeup cuts that sleep short through the event m_wake. Time is
 * read and waited for through m_clock alone, so a clock given to the constructor controls the
 * whole schedule.
 */
#include "svcbridge/throbmaintenance.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "platform/nls.h"
#include "platform/sync.h"
#include "platform/wintime.h"

#include <cmath>
#include <cwchar>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr DWORD kDayMs = 86400u * 1000u;

// The clock of the system and the waits of the foundation.
class CSystemClock : public IMaintenanceClock {
public:
    COleDateTime Now() override {
        SYSTEMTIME st;
        NPlat::GetLocalTime(&st);
        st.wMilliseconds = 0;
        return COleDateTime(st);
    }
    DWORD Wait(HANDLE event, DWORD milliseconds) override {
        return VestralWaitForSingleObject(event, COstrelTick(milliseconds), false);
    }
    void Pause(DWORD milliseconds) override { NPlat::Sleep(milliseconds); }
};

// Created on first use and kept until the program ends, so the reference stored in m_clock stays
// valid.
IMaintenanceClock& SystemClock() {
    static CSystemClock s_clock;
    return s_clock;
}

CString LocalTimeText(const COleDateTime& moment) {
    SYSTEMTIME st{};
    return moment.GetAsSystemTime(st) ? NPlat::GetTimeFormatW(st) : CString();
}

} // namespace

CSThrobMaintenance::CSThrobMaintenance(const CString& name, const CString& prefix, IMaintenanceClock* clock)
    : CGThrob(name, prefix, COINIT_MULTITHREADED), m_clock(clock ? *clock : SystemClock()) {}

CSThrobMaintenance::~CSThrobMaintenance() = default;

// The event stays signalled until Main resets it, so a wake-up during the initial delay brings the
// first step forward.
void CSThrobMaintenance::Wakeup() const { m_wake.SetEvent(); }

bool CSThrobMaintenance::Init(const CGKey* key) {
    RG<CString> entries;
    if (!key || !key->GetTagRGCString(&entries, L"CheckTimes", true)) return false;
    // Read once, so that all entries are compared with the same moment.
    const COleDateTime now = m_clock.Now();
    m_checkTimes.clear();
    for (int index = 0; index < entries.GetSize(); ++index) {
        const CString& entry = entries[index];
        int hour = 0, minute = 0;
        if (std::swscanf(entry.GetString(), L"%d:%d", &hour, &minute) != 2) {
            NGEventLog::LogIf(NGEventLog::Error, 10999, [&] {
                return NGEventLog::CMessage(L"Could not read CheckTime(%1) = %2") << index << entry;
            });
            continue;
        }
        COleDateTime moment(now.GetYear(), now.GetMonth(), now.GetDay(), hour, minute, 0);
        if (moment.GetStatus() != COleDateTime::valid || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
            NGEventLog::LogIf(NGEventLog::Error, 10998,
                              [&] { return NGEventLog::CMessage(L"%1: ignoring illegal time") << entry; });
            continue;
        }
        // m_dt counts days. At 14:00 an entry of 13:30 moves to tomorrow, while 18:00 stays today;
        // an entry equal to the present moment is not moved and is due at once.
        if (moment.m_dt < now.m_dt) moment.m_dt += 1.0;
        NGEventLog::LogIf(NGEventLog::Information, 10997, [&] {
            return NGEventLog::CMessage(L"Set check time(%1) to: %2")
                   << FormatString(L"%2d", index) << LocalTimeText(moment);
        });
        m_checkTimes.push_back(moment);
    }
    DWORD delay = 16;
    key->GetTagDWORD(&delay, L"CheckAfterTimeSpan");
    m_initialDelay = delay;
    NGEventLog::LogIf(NGEventLog::Information, 11000, [&] {
        return NGEventLog::CMessage(L"Initial delay for maintenance: %1 s") << static_cast<unsigned long>(delay);
    });
    // With a delay of 0 InitMaintenance is not called at all. Having nothing to maintain does not
    // make Init fail; Main then logs it and returns 0.
    m_enabled = m_initialDelay != 0 && InitMaintenance(key);
    return CGThrob::Init(key);
}

// At 23:00 with a check time of 01:30 the difference is about 0.104167 days, rounded to 9000 s,
// and the result is 9,000,000 ms. Rounding matters because fractions of a day are inexact in a
// double, and cutting them off could lose a second. Without check times the wait is a full day,
// which the log shows as 00h00m00s.
DWORD CSThrobMaintenance::NextWait() {
    double wait = 1.0; // days
    for (COleDateTime& checkTime : m_checkTimes) {
        const COleDateTime now = m_clock.Now();
        if (checkTime.m_dt < now.m_dt) checkTime.m_dt += 1.0;
        wait = std::min(wait, checkTime.m_dt - now.m_dt);
    }
    // A check time still behind after a day's move (the machine slept, a
    // step took more than a day) is due now: it catches up a day per step.
    const double seconds = std::max(0.0, std::round(wait * kSecondsPerDay));
    const auto whole = static_cast<unsigned long>(seconds);
    NGEventLog::LogIf(NGEventLog::Information, 11005, [&] {
        return NGEventLog::CMessage(L"Waiting for: %1")
               << FormatString(L"%02luh%02lum%02lus", (whole / 3600) % 24, (whole / 60) % 60, whole % 60);
    });
    return std::min(kDayMs, static_cast<DWORD>(whole * 1000u));
}

int CSThrobMaintenance::Main() {
    NGEventLog::LogIf(NGEventLog::Information, 11001, [&] {
        return NGEventLog::CMessage(L"Waiting for: %1 s") << static_cast<unsigned long>(m_initialDelay);
    });
    if (!m_enabled) {
        NGEventLog::LogIf(NGEventLog::Information, 11002, NGEventLog::CMessage(L"No useful maintenance criteria"));
        return 0;
    }
    // The longest wait the foundation takes that is not for good.
    const unsigned long long initial = std::min<unsigned long long>(m_initialDelay * 1000ull, 0x7FFFFFFEull);
    // The result is not needed: a wake-up and a timeout both lead to a step, and a stop is seen by
    // the loop's condition.
    m_clock.Wait(m_wake, static_cast<DWORD>(initial));
    while (!VestralIsTerminateEventSignaled()) {
        NGEventLog::LogIf(NGEventLog::Information, 11003, NGEventLog::CMessage(L"Starting maintenance"));
        // An exception ends only this step; the thread goes on to wait for the next one.
        try {
            DoMaintenance();
        } catch (...) {
            NGException::DumpCatchAll(L"maintenance", L".\\throbmaintenance", 134);
        }
        NGEventLog::LogIf(NGEventLog::Information, 11004, NGEventLog::CMessage(L"Finished maintenance"));
        // A wake-up that came during the step is dropped.
        m_wake.ResetEvent();
        // The clock counts whole seconds and NextWait moves on only times already past. Without
        // this pause a step done within its own second would find its check time still due and run
        // again. A wake-up during the pause is kept, since the event was reset before it.
        m_clock.Pause(1000);
        m_clock.Wait(m_wake, NextWait());
    }
    return 1;
}
