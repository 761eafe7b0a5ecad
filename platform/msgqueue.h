// Message queues: the queue of each framework thread, reached by thread id,
// and queues that stand in for windows. A message that is thrown away
// undelivered goes to the handler of the layer that filled it, so that the
// object it carries is freed.
#pragma once

#include "platform/sync.h"
#include "platform/types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using HWND = void*;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr UINT WM_USER = 0x0400;

namespace NPlat {

class CMessageQueue {
public:
    CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;
    // What is still queued is thrown away undelivered.
    ~CMessageQueue();

    // False, with nothing queued, once the queue is closed.
    bool Post(const MSG& msg);
    // The oldest message; with remove it is taken out.
    bool Peek(MSG* msg, bool remove);
    // Takes out the queued thread messages (no window) of that kind
    // unhandled; what they carry stays the poster's. False for none.
    bool Withdraw(UINT message);
    // Later posts fail; returns what was still queued, oldest first.
    std::vector<MSG> Close();
    bool IsClosed() const;
    int GetCount() const;
    // Signalled while messages are queued, so that a loop can wait for them
    // together with its other handles.
    HANDLE GetEvent() const { return m_event; }
    // Called on the posting thread after each message was queued, so that
    // a loop that does not wait on GetEvent() (a window toolkit's) wakes up.
    void SetWakeHandler(std::function<void()> wake);

private:
    mutable std::mutex m_lock;
    std::deque<MSG> m_messages;
    bool m_closed = false;
    HANDLE m_event;
    std::function<void()> m_wake;
};

using UndeliveredHandler = void (*)(const MSG& msg);
// Set once by the layer that puts objects into messages.
void SetUndeliveredHandler(UndeliveredHandler handler);
void DisposeUndelivered(const MSG& msg);

// A thread's queue is reachable by its id from registration until unregistration.
void RegisterThreadQueue(DWORD threadId, std::shared_ptr<CMessageQueue> queue);
void UnregisterThreadQueue(DWORD threadId, const CMessageQueue* queue);
// False when the thread has no open queue; the caller keeps what the message carries.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The same for a message to a window of that thread (msg.hwnd set).
bool PostToThread(DWORD threadId, const MSG& msg);

} // namespace NPlat
