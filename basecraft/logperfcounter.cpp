/*
 * Times sections of code and adds the results to cumulative counters. A section reads the clock at
 * its start and stop, passes the difference to its counter, and while recording is on also fills a
 * row in a shared table that keeps the nesting. DumpResults writes the table to the general log
 * and the release counters to the performance log, then empties both. The table is guarded by the
 * state's own lock, the counter lists by listLock.
 */
#include "basecraft/logperfcounter.h"

#include "basecraft/locks.h"
#include "basecraft/logstream.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/tick.h"

#include <ostream>
#include <vector>

namespace {

LONGLONG SystemCounter() { return NPlat::MonotonicNanoseconds(); }

// Read once when the library is loaded.
const LONGLONG g_frequency = 1000000000;
// Replaceable clock. g_frequency does not change with it, so a replacement must count nanoseconds
// too.
std::atomic<LONGLONG (*)()> g_source{&SystemCounter};

struct CEntry {
    // Only the pointer is kept, so the text must stay valid until the table is dumped or cleared.
    const wchar_t* name;
    int depth;
    // The clock reading at the start until StopSection replaces it with the elapsed time.
    LONGLONG ticks;
};

// The table of timings with the nesting depth, and the lists of cumulative
// counters. Built on first use and never destroyed, since the counters are
// static objects of other libraries too.
struct CPerfState : CGLockableObject {
    CPerfState() { entries.reserve(1024); }

    std::vector<CEntry> entries;
    // Number of recorded sections now open, counted across all threads together.
    int depth = 0;
    // Atomic, so that a section can test it without taking the lock when recording is off.
    std::atomic<bool> record{false};
    CCriticalSection listLock; // the two lists; outside the lock list, since counters are made during loading
    std::vector<CLogCumuPerfCounter*> counters;
    std::vector<CLogReleaseCumuPerfCounter*> releaseCounters;
};

CPerfState& State() {
    // Initialised by whichever call comes first, so a counter constructed during static
    // initialisation already finds the state ready.
    static auto* state = new CPerfState;
    return *state;
}

template <class T>
void Unlist(std::vector<T*>& list, T* counter) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == counter) {
            list.erase(it);
            return;
        }
    }
}

CString Milliseconds(double ms) {
    CString text;
    // Padded to eight characters: 2.5 becomes four spaces and "2.50".
    text.Format(L"%8.2f", ms);
    return text;
}

CString Milliseconds(LONGLONG ticks) { return Milliseconds(NLogPerf::ToMilliseconds(ticks)); }

// A name as one field of the semicolon-separated dump: quoted when it holds
// the separator, a quote or a line break.
CString CsvField(const wchar_t* name) {
    CString field(name ? name : L"");
    if (field.FindOneOf(L";\"\r\n") < 0) return field;
    // Inner quotes are doubled before the outer ones are added, or the outer pair would be doubled
    // as well: a;"b" becomes "a;""b""".
    field.Replace(L"\"", L"\"\"");
    return L"\"" + field + L"\"";
}

} // namespace

namespace NLogPerf {

LONGLONG QueryCounter() { return g_source.load(std::memory_order_relaxed)(); }

LONGLONG GetFrequency() { return g_frequency; }

// With 1000000000 ticks a second, 2500000 ticks give 2.5 ms.
double ToMilliseconds(LONGLONG ticks) { return static_cast<double>(ticks) / static_cast<double>(g_frequency) * 1000.0; }

// Null restores the system clock.
void SetCounterSource(LONGLONG (*source)()) { g_source.store(source ? source : &SystemCounter); }

} // namespace NLogPerf

// ------------------------------------------------------------- cumulative counters

void CLogCumuPerfCounterBase::Add(LONGLONG ticks) {
    // Two separate atomic steps: a reader in between sees the new total with the old number of
    // calls.
    m_nTotal.fetch_add(ticks, std::memory_order_relaxed);
    m_nCalls.fetch_add(1, std::memory_order_relaxed);
}

void CLogCumuPerfCounterBase::Reset() {
    m_nCalls.store(0, std::memory_order_relaxed);
    m_nTotal.store(0, std::memory_order_relaxed);
}

CLogCumuPerfCounter::CLogCumuPerfCounter(const wchar_t* name) : CLogCumuPerfCounterBase(name) {
    CCritSecLock lock(State().listLock);
    // The list keeps the counter's address until the destructor removes it.
    State().counters.push_back(this);
}

CLogCumuPerfCounter::~CLogCumuPerfCounter() {
    CCritSecLock lock(State().listLock);
    Unlist(State().counters, this);
}

CLogReleaseCumuPerfCounter::CLogReleaseCumuPerfCounter(const wchar_t* name) : CLogCumuPerfCounterBase(name) {
    CCritSecLock lock(State().listLock);
    State().releaseCounters.push_back(this);
}

CLogReleaseCumuPerfCounter::~CLogReleaseCumuPerfCounter() {
    CCritSecLock lock(State().listLock);
    Unlist(State().releaseCounters, this);
}

// ------------------------------------------------------------- sections

CLogPerfSection& CLogPerfSection::operator/=(double divisor) {
    // Meant for a stopped section, as m_nTicks holds the start reading while it runs. The fraction
    // is cut off: 7 ticks divided by 2 give 3.
    m_nTicks = static_cast<LONGLONG>(static_cast<double>(m_nTicks) / divisor);
    return *this;
}

bool CLogPerfSection::IsRecording() { return State().record.load(); }

void CLogPerfSection::SetRecording(bool on) { State().record.store(on); }

void CLogPerfSection::StartSection(const wchar_t* name, CLogCumuPerfCounterBase* total) {
    // Read before the table is locked, so a recorded section's time includes making its own row.
    m_nTicks = NLogPerf::QueryCounter();
    m_pTotal = total;
    m_bRunning = true;
    CPerfState& state = State();
    if (!state.record.load()) {
        // -1 marks a section without a row; it still adds its time to the total.
        m_nIndex = -1;
        return;
    }
    CGVestralSingleLock lock(&state, L"logperfcounter", __LINE__);
    // An index rather than a pointer, because the vector may move its rows as it grows.
    m_nIndex = static_cast<int>(state.entries.size());
    state.entries.push_back({name, state.depth, m_nTicks});
    // Raised after the row is stored: an outer section gets depth 0 and one started inside it gets
    // 1.
    ++state.depth;
}

void CLogPerfSection::StopSection() {
    // Lets the destructor follow an explicit Stop without counting the section twice.
    if (!m_bRunning) return;
    m_bRunning = false;
    // Taken before the lock, so that waiting for the table is not measured.
    m_nTicks = NLogPerf::QueryCounter() - m_nTicks;
    if (m_pTotal) m_pTotal->Add(m_nTicks);
    if (m_nIndex == -1) return;
    CPerfState& state = State();
    CGVestralSingleLock lock(&state, L"logperfcounter", __LINE__);
    // Undoes the increment of StartSection even if recording was switched off or the table emptied
    // since; m_nIndex, not the recording flag, decides this.
    --state.depth;
    // A dump in between has emptied the table.
    if (static_cast<std::size_t>(m_nIndex) < state.entries.size())
        state.entries[static_cast<std::size_t>(m_nIndex)].ticks = m_nTicks;
    m_nIndex = -1;
}

std::wostream& operator<<(std::wostream& os, const CLogPerfSection& counter) {
    return os << Milliseconds(counter.GetValue()).GetString();
}

CLogReleasePerfCounter::CLogReleasePerfCounter(const wchar_t* name, CLogReleaseCumuPerfCounter* total) {
    if (g_pperformancestrm) StartSection(name, total);
}

// A section that started while the performance log existed is stopped
// even when the log went meanwhile, so that the table stays nested.
CLogReleasePerfCounter::~CLogReleasePerfCounter() { StopSection(); }

void CLogReleasePerfCounter::Stop() { StopSection(); }

void CLogReleasePerfCounter::SetRecord(bool on) {
    if (g_pperformancestrm) SetRecording(on);
}

void CLogReleasePerfCounter::DumpResults(bool withTable) {
    CGLogStream* performance = g_pperformancestrm;
    if (!performance) return;
    performance->Clear();
    CPerfState& state = State();
    CGVestralSingleLock lock(&state, L"logperfcounter", __LINE__);
    if (withTable) {
        for (const CEntry& entry : state.entries) {
            // Keeps the indentation between 0 and 64 tabs.
            const int tabs = entry.depth < 0 ? 0 : entry.depth > 64 ? 64 : entry.depth;
            CString line(L'\t', tabs);
            line += entry.name ? entry.name : L"";
            line += L": " + Milliseconds(entry.ticks) + L" ms\n";
            g_logstrm.WriteString(line);
        }
    }
    CString line;
    line.Format(L"%s;%s;%s;%s\n", L"func", L"# call", L"ms/call", L"total (ms)");
    performance->WriteString(line);
    {
        // Taken while the state's lock is held. Code that needs both must keep this order, or two
        // threads could block each other.
        CCritSecLock listLock(state.listLock);
        for (CLogReleaseCumuPerfCounter* counter : state.releaseCounters) {
            const DWORD calls = counter->GetCalls();
            const double total = NLogPerf::ToMilliseconds(counter->GetTotal());
            // Avoids dividing by zero for a counter that was never used. Three calls totalling 7.5
            // ms give 2.50 per call.
            const double perCall = calls ? total / calls : total;
            line.Format(L"%s;%u;%s;%s\n", CsvField(counter->GetName()), calls, Milliseconds(perCall),
                        Milliseconds(total));
            performance->WriteString(line);
            // Each dump thus covers the time since the previous one.
            counter->Reset();
        }
    }
    // Happens without withTable too. The depth is left alone, because sections still open will
    // lower it when they stop.
    state.entries.clear();
}

// Unlike the release counter, this one starts whether or not a performance log exists.
CLogPerfCounter2::CLogPerfCounter2(const wchar_t* name, CLogCumuPerfCounter* total) { StartSection(name, total); }

CLogPerfCounter2::~CLogPerfCounter2() { StopSection(); }

void CLogPerfCounter2::Stop() { StopSection(); }

void CLogPerfCounter2::SetRecord(bool on) { SetRecording(on); }

void CLogPerfCounter2::DumpResults(bool) {}

// Reads the clock on each call and stops nothing, so repeated calls give the time elapsed so far.
double CLogPerfCounter3::GetTiming() const { return NLogPerf::ToMilliseconds(NLogPerf::QueryCounter() - m_nStart); }
