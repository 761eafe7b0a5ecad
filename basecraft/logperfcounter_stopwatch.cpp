/*
 * Adds up the time of repeated runs. Lap and Stop both measure through Measure and differ in what
 * follows: a new start time or a halt. Start after Stop opens a new span on top of the kept total,
 * while Reset clears it.
 */
#include "basecraft/logperfcounter_stopwatch.h"

#include "basecraft/eventlog.h"

#include <ostream>

CGStopWatch::CGStopWatch(const CString& description, bool start) : m_strDescription(description) {
    if (start) Start();
}

CGStopWatch::~CGStopWatch() {
    if (m_bRunning) Stop(true, 0);
}

void CGStopWatch::Start() {
    if (m_bRunning) return;
    m_bRunning = true;
    m_start = COstrelTick::GetCurrent();
}

void CGStopWatch::Lap(bool log, int line) {
    if (!m_bRunning) return;
    Measure(log, line);
    m_start = COstrelTick::GetCurrent();
}

void CGStopWatch::Stop(bool log, int line) {
    if (!m_bRunning) return;
    Measure(log, line);
    m_bRunning = false;
    m_start = COstrelTick(0);
}

void CGStopWatch::Reset() {
    m_bRunning = false;
    m_start = m_lap = m_total = COstrelTick(0);
}

void CGStopWatch::Measure(bool log, int line) {
    m_lap = COstrelTick::GetCurrent() - m_start;
    m_total += m_lap;
    if (!log || !NGEventLog::IsBeingLogged(NGEventLog::Information)) return;
    CString text = m_strDescription;
    if (line != 0) text.Format(L"%s:%d", m_strDescription, line);
    using NGEventLog::CMessage;
    // Equal times mean that earlier laps added nothing, so the lap time is left out. A first lap
    // of 40 ms gives the short message; a second of 25 ms reports a total of 65 and a lap of 25.
    if (m_lap == m_total)
        NGEventLog::Log(NGEventLog::Information, 10629, CMessage(L"%1 : total time: %2 ms") << text << m_total);
    else
        NGEventLog::Log(NGEventLog::Information, 10630,
                        CMessage(L"%1 : total time: %2 ms; lap time: %3 ms") << text << m_total << m_lap);
}

std::wostream& operator<<(std::wostream& os, const CGStopWatch& watch) {
    return os << watch.GetDescr().GetString() << L": lap time: " << watch.GetLapTime() << L" ms; total time: "
              << watch.GetTotalTime() << L" ms";
}
