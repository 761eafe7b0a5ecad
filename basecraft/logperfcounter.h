// Timing of code sections with the high-resolution counter. A section
// counter (CLogReleasePerfCounter, active only while the performance log
// exists; CLogPerfCounter2, always active) times the span from its
// construction to its stop and adds it to a named cumulative counter; while
// recording is on, each section also enters a shared table of nested
// timings. CLogReleasePerfCounter::DumpResults writes the cumulative
// counters to the performance log as semicolon-separated lines.
// CLogPerfCounter3 measures one interval in milliseconds.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <iosfwd>

namespace NLogPerf {

// The high-resolution counter, in ticks of GetFrequency() per second.
LONGLONG QueryCounter();
LONGLONG GetFrequency();
double ToMilliseconds(LONGLONG ticks);
// Replaces the counter (tests that need exact times); null restores the system's.
void SetCounterSource(LONGLONG (*source)());

} // namespace NLogPerf

// A named running total of sections: calls and ticks. Counters are as a
// rule static objects of the code they time; the name is not copied. One
// counter serves sections that run on one thread at a time.
class CLogCumuPerfCounterBase {
public:
    CLogCumuPerfCounterBase(const CLogCumuPerfCounterBase&) = delete;
    CLogCumuPerfCounterBase& operator=(const CLogCumuPerfCounterBase&) = delete;

    const wchar_t* GetName() const { return m_pszName; }
    DWORD GetCalls() const { return m_nCalls.load(std::memory_order_relaxed); }
    LONGLONG GetTotal() const { return m_nTotal.load(std::memory_order_relaxed); }
    void Add(LONGLONG ticks);
    void Reset();

protected:
    explicit CLogCumuPerfCounterBase(const wchar_t* name) : m_pszName(name) {}
    ~CLogCumuPerfCounterBase() = default;

private:
    const wchar_t* m_pszName;
    std::atomic<DWORD> m_nCalls{0};
    std::atomic<LONGLONG> m_nTotal{0};
};

// The totals of CLogPerfCounter2 sections; never dumped.
class CLogCumuPerfCounter : public CLogCumuPerfCounterBase {
public:
    explicit CLogCumuPerfCounter(const wchar_t* name);
    ~CLogCumuPerfCounter();
};

// The totals of CLogReleasePerfCounter sections, listed by DumpResults in
// the order the counters were made.
class CLogReleaseCumuPerfCounter : public CLogCumuPerfCounterBase {
public:
    explicit CLogReleaseCumuPerfCounter(const wchar_t* name);
    ~CLogReleaseCumuPerfCounter();
};

// One timed section. A section is stopped once: by Stop() or else by the
// destructor; every stop counts one call in the cumulative counter.
class CLogPerfSection {
public:
    CLogPerfSection(const CLogPerfSection&) = delete;
    CLogPerfSection& operator=(const CLogPerfSection&) = delete;

    // The start value while the section runs, the elapsed ticks after it stopped.
    LONGLONG GetValue() const { return m_nTicks; }
    // Divides the ticks, for averages.
    CLogPerfSection& operator/=(double divisor);

protected:
    CLogPerfSection() = default;
    ~CLogPerfSection() = default;
    void StartSection(const wchar_t* name, CLogCumuPerfCounterBase* total);
    void StopSection();

    // Whether recording is on, and its switch.
    static bool IsRecording();
    static void SetRecording(bool on);

private:
    int m_nIndex = -1;
    LONGLONG m_nTicks = 0;
    CLogCumuPerfCounterBase* m_pTotal = nullptr;
    bool m_bRunning = false;
};

// The ticks in milliseconds, "%8.2f".
std::wostream& operator<<(std::wostream& os, const CLogPerfSection& counter);

class CLogReleasePerfCounter : public CLogPerfSection {
public:
    // Starts the section when the performance log exists; else does nothing
    // now and at its stop.
    explicit CLogReleasePerfCounter(const wchar_t* name, CLogReleaseCumuPerfCounter* total = nullptr);
    ~CLogReleasePerfCounter();
    void Stop();

    // Switches recording, only while the performance log exists.
    static void SetRecord(bool on);
    // Empties the performance log and writes the cumulative counters to it
    // ("func;# call;ms/call;total (ms)", then one line per counter), which
    // start again from 0; with withTable also the recorded sections to the
    // process log, indented by nesting. The table is emptied. Nothing
    // without the performance log.
    static void DumpResults(bool withTable);
};

class CLogPerfCounter2 : public CLogPerfSection {
public:
    explicit CLogPerfCounter2(const wchar_t* name, CLogCumuPerfCounter* total = nullptr);
    ~CLogPerfCounter2();
    void Stop();

    static void SetRecord(bool on);
    // Its totals are not dumped: nothing happens.
    static void DumpResults(bool withTable);
};

// One interval, from construction, in milliseconds.
class CLogPerfCounter3 {
public:
    CLogPerfCounter3() : m_nStart(NLogPerf::QueryCounter()) {}
    double GetTiming() const;

private:
    LONGLONG m_nStart;
};
