/*
 * Keeps the register of held locks and decides whether there is one at all. GetLockList reads the
 * setting on first use and publishes either a recording list or one that does nothing; the lock
 * classes then add and remove themselves through it. The recording list stores each lock beside
 * its thread id in parallel vectors guarded by m_cs, and DumpLocks turns them into an error text.
 * ResetLockList clears the published pointer, so the next use chooses again.
 */
#include "basecraft/lockslist.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/locks.h"
#include "basecraft/throb.h"
#include "platform/winthread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

// Erases the same index from both vectors, since a lock and its thread are matched by position
// alone. A lock that is not found is ignored, as happens when it was acquired while another list
// was in use.
template <class T>
void RemoveFirst(std::vector<const T*>& locks, std::vector<DWORD>& threads, const T* lock) {
    for (std::size_t i = 0; i < locks.size(); ++i) {
        if (locks[i] == lock) {
            locks.erase(locks.begin() + static_cast<std::ptrdiff_t>(i));
            threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// The library key's "LogLocks", stored as false when it is missing.
bool ReadLogLocks() {
    CGKey key;
    // If the key cannot be opened, the value is not read and logging stays off.
    return key.OpenVestral(CString(), false) && key.GetTagBool(L"LogLocks", false, true);
}

// Null means that no choice has been made yet.
std::atomic<ILockList*> g_list{nullptr};
std::mutex g_creating;

} // namespace

void CLockList::AddMultiLock(const CGVestralMultiLock* lock) {
    // CCritSecLock rather than CGVestralSingleLock, which would register itself here and recurse.
    CCritSecLock guard(m_cs);
    m_multiLocks.push_back(lock);
    m_multiThreads.push_back(NPlat::GetCurrentThreadId());
}

void CLockList::AddSingleLock(const CGVestralSingleLock* lock) {
    CCritSecLock guard(m_cs);
    m_singleLocks.push_back(lock);
    // Lock calls this on the thread that has just acquired the object, so the current id is the
    // holder's.
    m_singleThreads.push_back(NPlat::GetCurrentThreadId());
}

void CLockList::RemoveMultiLock(const CGVestralMultiLock* lock) {
    CCritSecLock guard(m_cs);
    RemoveFirst(m_multiLocks, m_multiThreads, lock);
}

void CLockList::RemoveSingleLock(const CGVestralSingleLock* lock) {
    CCritSecLock guard(m_cs);
    RemoveFirst(m_singleLocks, m_singleThreads, lock);
}

CString CLockList::BuildDump(unsigned count, const HANDLE* handles, const wchar_t* caller) const {
    // Held for the whole dump: a listed lock being released has to wait in its Remove call, so its
    // pointer stays valid meanwhile.
    CCritSecLock guard(m_cs);
    std::wostringstream os;
    // Stays in force for the stream, so the thread ids after each "0x" come out in hexadecimal.
    os << std::hex;
    os << caller << L": lock failed for thread 0x" << NPlat::GetCurrentThreadId() << L" while waiting for handle(s)";
    for (unsigned h = 0; h < count; ++h) {
        // Stays 0, printed as "thread 0x0", when no listed lock holds the handle, typically for
        // the terminate event at the end of the array.
        DWORD holder = 0;
        bool found = false;
        for (std::size_t i = 0; i < m_singleLocks.size() && !found; ++i) {
            // The flag is checked too, because Unlock clears it shortly before the entry is
            // removed.
            if (m_singleLocks[i]->GetHandle() == handles[h] && m_singleLocks[i]->IsLocked()) {
                holder = m_singleThreads[i];
                found = true;
            }
        }
        for (std::size_t i = 0; i < m_multiLocks.size() && !found; ++i) {
            const CGVestralMultiLock* lock = m_multiLocks[i];
            // Stops before the terminate event, which is no object of the lock. The listing
            // further down runs to GetHandleCount() and shows that event with lock=0.
            for (int k = 0; k < lock->GetObjectCount() && !found; ++k) {
                if (lock->GetHandle(k) == handles[h] && lock->IsLocked(k)) {
                    holder = m_multiThreads[i];
                    found = true;
                }
            }
        }
        os << L"\n" << handles[h] << L" locked by thread 0x" << holder;
    }
    os << L"\nSingle-locks in the system:";
    for (std::size_t i = 0; i < m_singleLocks.size(); ++i) {
        const CGVestralSingleLock* lock = m_singleLocks[i];
        os << L"\naddr=" << static_cast<const void*>(lock) << L", handle=" << lock->GetHandle() << L", lock="
           << (lock->IsLocked() ? 1 : 0) << L"; thread=0x" << m_singleThreads[i] << L" ["
           << GetThrobDescription(m_singleThreads[i]).GetString() << L"]";
    }
    os << L"\nMulti-locks in the system:";
    for (std::size_t i = 0; i < m_multiLocks.size(); ++i) {
        const CGVestralMultiLock* lock = m_multiLocks[i];
        os << L"\naddr=" << static_cast<const void*>(lock) << L"; thread=0x" << m_multiThreads[i] << L" ["
           << GetThrobDescription(m_multiThreads[i]).GetString() << L"]";
        for (int k = 0; k < lock->GetHandleCount(); ++k)
            os << L"\n\thandle=" << lock->GetHandle(k) << L", lock=" << (lock->IsLocked(k) ? 1 : 0);
    }
    return CString(os.str());
}

void CLockList::DumpLocks(unsigned count, const HANDLE* handles, const wchar_t* caller) {
    const CString text = BuildDump(count, handles, caller ? caller : L"");
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10632, NGEventLog::CMessage(L"%1") << text);
}

ILockList& GetLockList() {
    // Never destroyed: static destructors that run late may still take locks.
    static CLockListNull& s_null = *new CLockListNull;
    if (ILockList* list = g_list.load(std::memory_order_acquire)) return *list;
    // Reading the setting may take locks itself, and another thread may be
    // reading it now: both go on with the do-nothing list rather than wait.
    thread_local bool t_reading = false;
    // This test must precede try_lock, which a thread may not call on a std::mutex it already
    // owns.
    if (t_reading) return s_null;
    std::unique_lock creating(g_creating, std::try_to_lock);
    // The do-nothing list is returned but not published, so a later call tries again.
    if (!creating.owns_lock()) return s_null;
    // Another thread may have published its choice between the first load and taking the mutex.
    if (ILockList* list = g_list.load(std::memory_order_acquire)) return *list;
    t_reading = true;
    const bool logLocks = ReadLogLocks();
    t_reading = false;
    ILockList* list = &s_null;
    if (logLocks) {
        // Kept to the end: locks of other threads may still reach an earlier list.
        static auto* s_lists = new std::vector<std::unique_ptr<CLockList>>;
        // g_creating is still held, so the vector needs no lock of its own.
        s_lists->push_back(std::make_unique<CLockList>());
        list = s_lists->back().get();
    }
    // The release pairs with the acquire loads above: a thread that sees the pointer also sees the
    // finished list.
    g_list.store(list, std::memory_order_release);
    return *list;
}

void ResetLockList() { g_list.store(nullptr, std::memory_order_release); }
