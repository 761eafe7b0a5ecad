// The process-wide cache of reverse look-ups behind CSyncSocket::GetPeerName:
// at most 32 names, most recently used first, each current for 15 minutes.
#include "tagstream/net/syncsocket.h"

#include "basecraft/eventlog.h"
#include "platform/lasterror.h"
#include "platform/socket.h"
#include "platform/tick.h"

#include <chrono>
#include <list>
#include <string>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace NNet {
namespace {

constexpr std::size_t kMaxEntries = 32;
constexpr DWORD kCurrentMs = 900000;
constexpr auto kLockWait = std::chrono::milliseconds(30000);

// The end of the wait for the cache: on the system clock, whose timed lock
// (pthread_mutex_timedlock) ThreadSanitizer follows; it does not follow the
// steady clock's (pthread_mutex_clocklock) and then reports the unlock as wrong.
std::chrono::system_clock::time_point WaitEnd() { return std::chrono::system_clock::now() + kLockWait; }

struct CEntry {
    unsigned long m_address;
    CString m_name;
    DWORD m_lastUse;
};

struct CCache {
    std::recursive_timed_mutex m_lock;
    std::list<CEntry> m_entries;
};

CCache& Cache() {
    static CCache cache;
    return cache;
}

CString Dotted(unsigned long address) { return CString::FromUtf8(NPlat::NSocket::Dotted(address)); }

// The cached name, moved to the front; empty when none is current.
CString Lookup(unsigned long address) {
    CCache& cache = Cache();
    std::unique_lock lock(cache.m_lock, WaitEnd());
    if (!lock) {
        LogIf(NGEventLog::Error, 10487, CMessage(L"failed to claim mutex for hostname resolution"));
        return Dotted(address);
    }
    const DWORD now = NPlat::GetTickCount();
    for (auto it = cache.m_entries.begin(); it != cache.m_entries.end(); ++it) {
        if (it->m_address == address && now - it->m_lastUse < kCurrentMs) {
            it->m_lastUse = now;
            cache.m_entries.splice(cache.m_entries.begin(), cache.m_entries, it);
            return cache.m_entries.front().m_name;
        }
    }
    return CString();
}

} // namespace

CString ResolveHostName(unsigned long address) {
    if (CString name = Lookup(address); !name.IsEmpty()) return name;

    const CString dotted = Dotted(address);
    LogIf(NGEventLog::Information, 10488, [&] { return CMessage(L"%1: resolving hostname") << dotted; });
    std::string host, error;
    CString name;
    if (NPlat::NSocket::ReverseLookup(address, &host, &error)) {
        name = CString::FromUtf8(host);
    } else {
        LogIf(NGEventLog::Information, 10489,
              [&] { return CMessage(L"hostname resolution failed: %1") << CString::FromUtf8(error); });
        name = dotted;
    }

    CCache& cache = Cache();
    std::unique_lock lock(cache.m_lock, WaitEnd());
    if (!lock) {
        LogIf(NGEventLog::Error, 10490, CMessage(L"failed to claim mutex for hostname insertion"));
        return name;
    }
    // Another thread may have resolved the same address meanwhile.
    if (Lookup(address).IsEmpty()) {
        if (cache.m_entries.size() >= kMaxEntries) cache.m_entries.pop_back();
        cache.m_entries.push_front(CEntry{address, name, NPlat::GetTickCount()});
    }
    return name;
}

} // namespace NNet
