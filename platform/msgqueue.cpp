#include "platform/msgqueue.h"

#include "platform/lasterror.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <unordered_map>

namespace NPlat {

namespace {

std::atomic<UndeliveredHandler> g_undelivered{nullptr};

struct CThreadQueues {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<CMessageQueue>> queues;
};

CThreadQueues& ThreadQueues() {
    static auto* queues = new CThreadQueues; // never destroyed: threads may outlive static destruction
    return *queues;
}

} // namespace

CMessageQueue::CMessageQueue() : m_event(CreateEvent(true, false)) {
    if (!m_event) throw std::bad_alloc();
}

CMessageQueue::~CMessageQueue() {
    for (const MSG& msg : Close()) DisposeUndelivered(msg);
    CloseHandle(m_event);
}

bool CMessageQueue::Post(const MSG& msg) {
    std::function<void()> wake;
    {
        std::lock_guard lock(m_lock);
        if (m_closed) {
            SetLastError(EPIPE);
            return false;
        }
        m_messages.push_back(msg);
        SetEvent(m_event);
        wake = m_wake;
    }
    if (wake) wake();
    return true;
}

void CMessageQueue::SetWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(m_lock);
    m_wake = std::move(wake);
}

bool CMessageQueue::Peek(MSG* msg, bool remove) {
    std::lock_guard lock(m_lock);
    if (m_messages.empty()) return false;
    *msg = m_messages.front();
    if (remove) {
        m_messages.pop_front();
        if (m_messages.empty()) ResetEvent(m_event);
    }
    return true;
}

std::vector<MSG> CMessageQueue::Close() {
    std::lock_guard lock(m_lock);
    m_closed = true;
    std::vector<MSG> rest(m_messages.begin(), m_messages.end());
    m_messages.clear();
    ResetEvent(m_event);
    return rest;
}

bool CMessageQueue::IsClosed() const {
    std::lock_guard lock(m_lock);
    return m_closed;
}

bool CMessageQueue::Withdraw(UINT message) {
    std::lock_guard lock(m_lock);
    const auto gone = std::erase_if(m_messages, [message](const MSG& m) { return !m.hwnd && m.message == message; });
    if (m_messages.empty()) ResetEvent(m_event);
    return gone > 0;
}

int CMessageQueue::GetCount() const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_messages.size());
}

void SetUndeliveredHandler(UndeliveredHandler handler) { g_undelivered.store(handler); }

void DisposeUndelivered(const MSG& msg) {
    if (UndeliveredHandler handler = g_undelivered.load()) handler(msg);
}

void RegisterThreadQueue(DWORD threadId, std::shared_ptr<CMessageQueue> queue) {
    CThreadQueues& t = ThreadQueues();
    std::lock_guard lock(t.lock);
    t.queues[threadId] = std::move(queue);
}

void UnregisterThreadQueue(DWORD threadId, const CMessageQueue* queue) {
    std::shared_ptr<CMessageQueue> gone; // released outside the lock
    CThreadQueues& t = ThreadQueues();
    std::lock_guard lock(t.lock);
    auto it = t.queues.find(threadId);
    if (it != t.queues.end() && it->second.get() == queue) {
        gone = std::move(it->second);
        t.queues.erase(it);
    }
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return PostToThread(threadId, msg);
}

bool PostToThread(DWORD threadId, const MSG& msg) {
    std::shared_ptr<CMessageQueue> queue;
    {
        CThreadQueues& t = ThreadQueues();
        std::lock_guard lock(t.lock);
        auto it = t.queues.find(threadId);
        if (it != t.queues.end()) queue = it->second;
    }
    if (!queue) {
        SetLastError(EINVAL);
        return false;
    }
    return queue->Post(msg);
}

} // namespace NPlat
