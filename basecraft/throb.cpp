#include "basecraft/throb.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/datetime.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "basecraft/messages.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Every CGThrob that exists, and the list the final clean-up took out of it.
struct CThreadList {
    std::mutex lock;
    std::vector<CGThrob*> threads;
    std::vector<CGThrob*>* cleaning = nullptr;
};

CThreadList& Threads() {
    static auto* list = new CThreadList; // never destroyed: threads may outlive static destruction
    return *list;
}

// How many threads were made with each prefix.
struct CPrefixCounts {
    std::mutex lock;
    std::map<std::wstring, int> counts;
};

CPrefixCounts& PrefixCounts() {
    static auto* counts = new CPrefixCounts;
    return *counts;
}

// The stand-in for the thread's COM initialisation: the apartment entered
// and how often, so that unbalanced overrides are still reported.
thread_local int t_apartment = -1;
thread_local int t_comCount = 0;

void Erase(std::vector<CGThrob*>& list, CGThrob* thread) {
    auto it = std::find(list.begin(), list.end(), thread);
    if (it != list.end()) list.erase(it);
}

struct CPriorityName {
    const wchar_t* text;
    int priority;
};

constexpr CPriorityName kPriorities[] = {
    {L"IDLE", THREAD_PRIORITY_IDLE},
    {L"LOWEST", THREAD_PRIORITY_LOWEST},
    {L"BELOW_NORMAL", THREAD_PRIORITY_BELOW_NORMAL},
    {L"NORMAL", THREAD_PRIORITY_NORMAL},
    {L"ABOVE_NORMAL", THREAD_PRIORITY_ABOVE_NORMAL},
    {L"HIGHEST", THREAD_PRIORITY_HIGHEST},
};

} // namespace

CGThrob::CGThrob(const CString& name, const CString& prefix, tagCOINIT apartment)
    : m_strName(name), m_strPrefix(prefix), m_apartment(apartment) {
    {
        CPrefixCounts& p = PrefixCounts();
        std::lock_guard lock(p.lock);
        int& made = p.counts[prefix.GetString()];
        if (made > 0) m_strPrefix.Format(L"%s-%d", prefix, made);
        ++made;
    }
    LogIf(NGEventLog::Information, 10633, [&] { return CMessage(L": invokes thread: %1") << m_strPrefix; });
    CThreadList& list = Threads();
    std::lock_guard lock(list.lock);
    list.threads.push_back(this);
}

CGThrob::~CGThrob() {
    m_bDestroying = true;
    if (m_hThread && m_nThreadID != NPlat::GetCurrentThreadId()) {
        TerminateThread(0);
        // A thread that would not stop still runs on this object: freeing it
        // now would pull it from under the thread, so wait for its end.
        if (!IsThreadTerminated(0)) NPlat::WaitForSingleObject(m_hThread, INFINITE);
    }
    CThreadList& list = Threads();
    std::lock_guard lock(list.lock);
    Erase(list.threads, this);
    if (list.cleaning) Erase(*list.cleaning, this);
}

bool CGThrob::CreateThreadEx(const CGKey* key, bool suspended) {
    CGKey settings;
    const bool haveSettings = key && settings.OpenIfExists(*key, m_strName);
    if (Init(haveSettings ? &settings : nullptr) && CreateThread(CREATE_SUSPENDED, 0)) {
        m_threadIdSeen = m_nThreadID;
        m_handleSeen = m_hThread;
        if (haveSettings) {
            const CString text = settings.GetTagCString(L"Priority", CString());
            int priority = THREAD_PRIORITY_NORMAL;
            if (!text.IsEmpty()) {
                if (GetThreadPriorityFromStr(&priority, text))
                    SetThreadPriority(priority);
                else
                    LogIf(NGEventLog::Error, 10635,
                          [&] { return CMessage(L"%1: illegal thread priority for %2") << text << GetDescription(); });
            }
        }
        if (suspended) return true;
        return ResumeThread() != 0xFFFFFFFF;
    }
    LogIf(NGEventLog::Error, 10634, [&] { return CMessage(L"failed to create thread: %1") << GetDescription(); });
    Delete();
    return false;
}

void CGThrob::TerminateThread(COstrelTick timeout) {
    if (!m_hThread || IsThreadTerminated(0)) return;
    if (timeout == COstrelTick(0)) timeout = m_terminateTimeout;
    if (CancelSuspendedThread()) {
        // It never ran, so it ends now without running and cannot drop its own reference.
        NPlat::WaitForSingleObject(m_hThread, INFINITE);
        Delete();
        return;
    }
    SetTerminateEvent();
    if (GetThreadPriority() < THREAD_PRIORITY_ABOVE_NORMAL) SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);

    // The object may go with the thread (its last reference): nothing below uses it once the thread ended.
    const CString description = GetDescription();
    const HANDLE thread = NPlat::DuplicateHandle(m_hThread);
    const bool ended = NPlat::WaitForSingleObject(thread, timeout.ToWaitTime()) == WAIT_OBJECT_0;
    NPlat::CloseHandle(thread);
    if (ended) return;

    // Linux has no safe way to end a thread from outside: it runs on, keeping
    // its reference, and frees the object itself when it ends.
    LogIf(NGEventLog::Warning, 10639, [&] { return CMessage(L"forcefully terminating thread: %1") << description; });
    NPlat::SetLastError(ENOTSUP);
    LogIf(NGEventLog::Error, 10640,
          [&] { return CMessage(L"could not terminate thread: %1 %2") << description << NGUtil::FormatLastError(); });
}

bool CGThrob::IsThreadTerminated(COstrelTick timeout) const {
    return m_hThread && NPlat::WaitForSingleObject(m_hThread, timeout.ToWaitTime()) == WAIT_OBJECT_0;
}

CString CGThrob::GetDescription() const {
    CString text;
    text.Format(L"%s: %s (id = 0x%X handle = 0x%X)", GetPrefix(), m_strName,
                static_cast<unsigned>(m_threadIdSeen.load()),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_handleSeen.load())));
    return text;
}

CString CGThrob::GetPrefix() const {
    std::lock_guard lock(m_prefixLock);
    return m_strPrefix;
}

void CGThrob::SetPrefix(const CString& prefix) {
    {
        std::lock_guard lock(m_prefixLock);
        m_strPrefix = prefix;
    }
    NGEventLog::SetPrefix(prefix);
}

bool CGThrob::VerifyComInitialization() const { return t_comCount > 0 && t_apartment == m_apartment; }

int CGThrob::GetThreadPriorityFromStr(int* priority, const CString& text) {
    for (const CPriorityName& p : kPriorities) {
        if (text.CompareNoCase(p.text) == 0) {
            *priority = p.priority;
            return 1;
        }
    }
    return 0;
}

void CGThrob::FinalThreadCleanup() {
    CThreadList& list = Threads();
    std::vector<CGThrob*> taken;
    {
        std::lock_guard lock(list.lock);
        taken.swap(list.threads);
        list.cleaning = &taken;
    }
    LogIf(NGEventLog::Information, 10641, CMessage(L"Final thread cleanup starting"));
    for (;;) {
        CGThrob* thread = nullptr;
        bool pinned = false;
        {
            // A destroyed thread leaves the taken list under this lock; a
            // counted one is held by a reference while it is terminated.
            std::lock_guard lock(list.lock);
            if (taken.empty()) break;
            thread = taken.back();
            taken.pop_back();
            pinned = thread->TryAddRef();
            // An auto-delete thread without references is dropping its last one: it is ending by itself.
            if (!pinned && thread->m_bAutoDelete) continue;
        }
        if (thread->m_hThread && !thread->IsThreadTerminated(0)) thread->TerminateThread(0);
        if (pinned) thread->Release();
    }
    {
        std::lock_guard lock(list.lock);
        list.cleaning = nullptr;
    }
    LogIf(NGEventLog::Information, 10642, CMessage(L"Final thread cleanup finished"));
}

bool CGThrob::Init(const CGKey*) {
    if (m_bAutoDelete && !m_bHoldingItself) {
        AddRef();
        m_bHoldingItself = true;
    }
    return true;
}

int CGThrob::Main() {
    while (!IsTerminateEventSignaled()) {
        DispatchThreadMessages();
        NGCrashHandler::RunGuarded([this] { ExecuteAction(); });
    }
    return 0;
}

void CGThrob::ExecuteAction() { VestralWaitForSingleObject(GetMessageEvent(), INFINITE_TICK, false); }

int CGThrob::DispatchThreadMessages() {
    int ran = 0;
    for (int waiting = GetQueuedMessageCount(); ran < waiting; ++ran) {
        MSG msg;
        if (!PeekMessage(&msg, true)) break;
        NGCrashHandler::RunGuarded([&msg] {
            if (!NMessageImpl::DispatchThreadMessage(msg)) NPlat::DisposeUndelivered(msg);
        });
    }
    return ran;
}

bool CGThrob::InitInstance() {
    NGCrashHandler::PrepareThread();
    m_threadIdSeen = m_nThreadID;
    m_handleSeen = m_hThread;
    SetPrefix(GetPrefix());
    LogIf(NGEventLog::Information, 10636, [&] { return CMessage(L"starting thread: %1") << GetDescription(); });
    if (t_comCount == 0) {
        t_apartment = m_apartment;
        t_comCount = 1;
        m_bComInitialized = true;
        return true;
    }
    if (t_apartment != m_apartment) {
        LogIf(NGEventLog::Error, 13511,
              CMessage(L"COM initialization was already performed with different Apartment model"));
        return false;
    }
    ++t_comCount; // counted like a successful call, to be balanced by ExitInstance
    LogIf(NGEventLog::Error, 13512, CMessage(L"COM initialization was already performed"));
    return false;
}

int CGThrob::Run() {
    if (!VerifyComInitialization()) {
        LogIf(NGEventLog::Error, 13516, CMessage(L"CGThrob::InitInstance was overridden but not called from override"));
        return -1;
    }
    NGCrashHandler::RunGuarded([this] { Main(); });
    int exitCode = 0;
    if (!NGCrashHandler::RunGuarded([this, &exitCode] { exitCode = ExitInstance(); }))
        exitCode = static_cast<int>(NPlat::GetLastError());
    if (t_comCount > 0)
        LogIf(
            NGEventLog::Error, 13517,
            CMessage(L"COM is still initialized. Was CGThrob::ExitInstance overridden but not called from override?"));
    return exitCode;
}

int CGThrob::ExitInstance() {
    MSG msg;
    while (PeekMessage(&msg, true)) {
        if (msg.message != 0)
            LogIf(NGEventLog::Information, 10637,
                  [&] { return CMessage(L"thread queue non-empty: removing message 0x%1") << Hexify(msg.message, 8); });
        NPlat::DisposeUndelivered(msg);
    }
    if (!VerifyComInitialization()) LogIf(NGEventLog::Error, 13514, CMessage(L"COM was already uninitialized"));
    if (t_comCount > 0 && --t_comCount == 0) t_apartment = -1;
    if (t_comCount > 0) LogIf(NGEventLog::Error, 13515, CMessage(L"COM initialization/uninitialization is unbalanced"));
    LogIf(NGEventLog::Information, 10638, [&] { return CMessage(L"stopping thread: %1") << GetDescription(); });
    m_bComInitialized = false;
    return 0;
}

void CGThrob::Delete() {
    // The framework's own deletion is not used: the object goes with its last reference.
    if (m_bAutoDelete && m_bHoldingItself.exchange(false) && !m_bDestroying) Release();
}

CString GetThrobDescription(DWORD threadId) {
    CThreadList& list = Threads();
    std::lock_guard lock(list.lock);
    for (const CGThrob* thread : list.threads)
        if (thread->m_threadIdSeen.load() == threadId) return thread->GetDescription();
    return CString(L"<Unknown>");
}
