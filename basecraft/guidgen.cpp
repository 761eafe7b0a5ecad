#include "basecraft/guidgen.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidclock.h"
#include "platform/cruntime.h"
#include "platform/syncobjects.h"
#include "platform/winthread.h"
#include "platform/wintime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <thread>

std::unique_ptr<CGUidGenerator> CGUidGenerator::s_qtype;
CCriticalSection CGUidGenerator::s_sect;

namespace {

const wchar_t kRoot[] = L"1.2.999.31.4107.";
constexpr int kMaxGeneratedUidLength = 64;
constexpr long long kFileTimeUnitsPerMs = 10000;

// The time stamps come from a clock that never runs backwards while the
// process lives: the monotonic clock plus the largest offset to the wall
// clock seen so far. It is the wall clock (UTC) as long as that only moves
// forward; when the wall clock is stepped back, the stamps go on from where
// they were instead of repeating earlier ones. Thread ids are reused, so
// this, and not the thread's own record alone, is what keeps a later thread
// with the same number from repeating a stamp.
std::atomic<long long> g_wallOffset{std::numeric_limits<long long>::min()};
std::atomic<NGUidClock::WallClock> g_wallClock{&NPlat::NowUtcFileTime};

long long MonotonicFileTimeUnits() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

// FILETIME units (100 ns since 1601-01-01 UTC).
long long NowUnits() {
    const long long mono = MonotonicFileTimeUnits();
    const long long offset = static_cast<long long>(g_wallClock.load()()) - mono;
    long long known = g_wallOffset.load();
    while (offset > known && !g_wallOffset.compare_exchange_weak(known, offset)) {}
    return mono + std::max(known, offset);
}

// The largest stamp handed out in this process. A thread starts above it,
// so that a thread that got the id of an ended one does not repeat that
// one's last stamp within the same millisecond.
std::atomic<long long> g_highestStamp{0};

// The stamp (milliseconds since 1601) of the last UID created on this
// thread, by everything else the UID reads: UIDs that differ elsewhere
// (another data type, another generator) may share a millisecond, so a
// series and its first object made together need not wait for the clock.
// A thread's first stamp of each kind is above the largest handed out in
// the process when the thread began.
struct SThreadStamps {
    long long floor = -1;
    std::map<CString, long long> last;
};
thread_local SThreadStamps t_stamps;

long long NextStamp(const CString& rest) {
    if (t_stamps.floor < 0) t_stamps.floor = g_highestStamp.load();
    long long& lastStamp = t_stamps.last.try_emplace(rest, t_stamps.floor).first->second;
    long long units = NowUnits();
    // Waits for the next millisecond rather than a whole one from now.
    while (units / kFileTimeUnitsPerMs <= lastStamp) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(100 * ((lastStamp + 1) * kFileTimeUnitsPerMs - units)));
        units = NowUnits();
    }
    const long long now = units / kFileTimeUnitsPerMs;
    lastStamp = now;
    long long highest = g_highestStamp.load();
    while (now > highest && !g_highestStamp.compare_exchange_weak(highest, now)) {}
    return now;
}

CString FormatStamp(long long ms) {
    SYSTEMTIME st;
    NPlat::FileTimeToSystemTime(NPlat::ToFileTime(static_cast<ULONGLONG>(ms * kFileTimeUnitsPerMs)), &st);
    return FormatString(L"%04d%02d%02d%02d%02d%02d%03d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                        st.wMilliseconds);
}

void LogError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

} // namespace

NGUidClock::WallClock NGUidClock::SetWallClock(WallClock clock) {
    return g_wallClock.exchange(clock ? clock : &NPlat::NowUtcFileTime);
}

CGUidGenerator* CGUidGenerator::Instance() {
    // Always under the lock: an unlocked first test of the pointer would be
    // a data race, and the lock costs nothing next to making a UID.
    CCritSecLock lock(s_sect);
    if (!s_qtype) s_qtype = std::make_unique<CGUidGenerator>();
    return s_qtype.get();
}

CGUidGenerator::CGUidGenerator() = default;

bool CGUidGenerator::IsValidNumber(const CString& text) {
    if (text.IsEmpty() || text[0] == L'0') return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}

bool CGUidGenerator::Init(CString applicationId, CString serialNumber) {
    if (m_initialised) return true;
    if (!IsValidNumber(applicationId)) {
        LogError(10649, NGEventLog::CMessage(L"%1: UID generator: illegal application ID") << applicationId);
        return false;
    }
    if (!IsValidNumber(serialNumber)) {
        LogError(10650, NGEventLog::CMessage(L"%1: UID generator: illegal serial number") << serialNumber);
        return false;
    }
    m_applicationId = applicationId;
    m_serialNumber = serialNumber;
    m_processNumber = static_cast<DWORD>(NPlat::CurrentProcessId()) + 1;
    m_initialised = true;
    return true;
}

bool CGUidGenerator::CreateUid(CGUID* uid, CString dataType) {
    *uid = CGUID();
    if (!m_initialised) {
        LogError(10651, NGEventLog::CMessage(L"UID generator: not initialized"));
        return false;
    }
    if (!IsValidNumber(dataType)) {
        LogError(10652, NGEventLog::CMessage(L"%1: UID generator: invalid data type") << dataType);
        return false;
    }
    // The stamp always has 17 digits: what comes before it is known first.
    constexpr int kStampLength = 17;
    const CString head = FormatString(L"%u.%u.%s.", m_processNumber, NPlat::GetCurrentThreadId() + 1, m_serialNumber);
    const int tailLength = head.GetLength() + kStampLength;
    CString prefix = kRoot;
    // When room runs short the application id goes first, then the data
    // type; the tail always stays whole.
    if (tailLength + prefix.GetLength() + m_applicationId.GetLength() + 1 <= kMaxGeneratedUidLength)
        prefix += m_applicationId + L".";
    if (tailLength + prefix.GetLength() + dataType.GetLength() + 1 <= kMaxGeneratedUidLength) prefix += dataType + L".";
    const CString rest = prefix + head;
    const CString text = rest + FormatStamp(NextStamp(rest));
    if (text.GetLength() > kMaxGeneratedUidLength) {
        LogError(10653, NGEventLog::CMessage(L"%1: UID generator: UID too long") << text);
        return false;
    }
    *uid = CGUID(text);
    return true;
}

CGUID CGUidGenerator::CreateUID(CString dataType) {
    CGUID uid;
    return CreateUid(&uid, dataType) ? uid : CGUID();
}

CGUID CGUidGenerator::GetDeviceUid() const {
    if (!m_initialised) {
        LogError(13230, NGEventLog::CMessage(L"UID generator: not initialized"));
        return CGUID();
    }
    return CGUID((kRoot + m_applicationId + L"." + m_serialNumber).Left(kMaxGeneratedUidLength));
}
