// CGStopWatch: a named millisecond stopwatch that logs its total time, and
// its lap time once there is more than one measurement.
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/cstring.h"

#include <iosfwd>

class CGStopWatch {
public:
    explicit CGStopWatch(const CString& description, bool start = true);
    CGStopWatch(const CGStopWatch&) = default;
    CGStopWatch& operator=(const CGStopWatch&) = default;
    // A running stopwatch is stopped and logs.
    ~CGStopWatch();

    // Nothing when running.
    void Start();
    // Adds the time since the start or the last lap to the total and goes
    // on; nothing when not running. With log, the times are logged, under
    // "description:line" when line is not 0.
    void Lap(bool log = true, int line = 0);
    // As Lap, then stops.
    void Stop(bool log = true, int line = 0);
    // Zero times, stopped.
    void Reset();

    bool IsRunning() const { return m_bRunning; }
    COstrelTick GetLapTime() const { return m_lap; }
    COstrelTick GetTotalTime() const { return m_total; }
    const CString& GetDescr() const { return m_strDescription; }

private:
    void Measure(bool log, int line);

    CString m_strDescription;
    bool m_bRunning = false;
    COstrelTick m_start{0};
    COstrelTick m_lap{0};
    COstrelTick m_total{0};
};

// description + ": lap time: " + lap + " ms; total time: " + total + " ms".
std::wostream& operator<<(std::wostream& os, const CGStopWatch& watch);
