// Messages sent to a window of another thread. The sender blocks until the
// window's thread has run the handler; while it waits it runs what other
// threads send to its own windows, so that two threads sending to each
// other do not deadlock. The window's thread is woken through its message
// queue and runs the calls from its loop (or from its own wait).
#include "platform/ui/wndstate.h"

#include "platform/cstring.h"
#include "platform/eventlog.h"
#include "platform/winthread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace NUi {

namespace {

struct CInbox;

struct CSentCall {
    MSG msg;
    LRESULT result = 0;
    bool taken = false; // the window's thread has started it
    bool done = false;
    std::shared_ptr<CInbox> replyTo;
};

// A thread's calls to run and the replies to its own calls; one condition
// for both, since a waiting sender must react to either.
struct CInbox {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<CSentCall>> calls;
    int waiting = 0; // sends of the thread that wait for their reply
};

struct CInboxes {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<CInbox>> byThread;
};

CInboxes& Inboxes() {
    static auto* inboxes = new CInboxes; // threads may outlive static destruction
    return *inboxes;
}

std::shared_ptr<CInbox> InboxOf(DWORD thread) {
    CInboxes& all = Inboxes();
    std::lock_guard guard(all.lock);
    std::shared_ptr<CInbox>& inbox = all.byThread[thread];
    if (!inbox) inbox = std::make_shared<CInbox>();
    return inbox;
}

// The calling thread's inbox; at the thread's end the calls still waiting
// in it are answered with 0, so that no sender waits for ever.
struct CThreadInbox {
    std::shared_ptr<CInbox> inbox;
    DWORD thread = 0;
    ~CThreadInbox() {
        if (!inbox) return;
        {
            CInboxes& all = Inboxes();
            std::lock_guard guard(all.lock);
            all.byThread.erase(thread);
        }
        std::deque<std::shared_ptr<CSentCall>> left;
        {
            std::lock_guard guard(inbox->lock);
            left.swap(inbox->calls);
        }
        for (const auto& call : left) {
            std::lock_guard guard(call->replyTo->lock);
            call->done = true;
            call->replyTo->changed.notify_all();
        }
    }
};

thread_local CThreadInbox t_inbox;

CInbox& OwnInbox() {
    if (!t_inbox.inbox) {
        t_inbox.thread = NPlat::GetCurrentThreadId();
        t_inbox.inbox = InboxOf(t_inbox.thread);
    }
    return *t_inbox.inbox;
}

void Refuse(const MSG& msg, const wchar_t* why) {
    CString text;
    text.Format(L"Message 0x%04X sent to window %p from another thread was not delivered: %s", msg.message, msg.hwnd,
                why);
    NPlat::ReportEvent(L"lumivue", NPlat::EEventType::Error, 0, text);
}

} // namespace

LRESULT SendAcrossThreads(DWORD thread, const MSG& msg, DWORD takeUpMs, bool* withdrawn) {
    const auto start = std::chrono::steady_clock::now();
    auto call = std::make_shared<CSentCall>();
    call->msg = msg;
    CInbox& own = OwnInbox();
    call->replyTo = t_inbox.inbox;
    // Waiting before the call can be seen: the target's handler may send
    // back to this thread's windows at once, and must find it waiting.
    {
        std::lock_guard guard(own.lock);
        ++own.waiting;
    }
    struct CLeave {
        CInbox& inbox;
        ~CLeave() {
            std::lock_guard guard(inbox.lock);
            --inbox.waiting;
        }
    } leave{own};
    const std::shared_ptr<CInbox> target = InboxOf(thread);
    {
        std::lock_guard guard(target->lock);
        target->calls.push_back(call);
    }
    MSG wake;
    wake.message = WM_LV_RUNSENT;
    // A thread without a loop is reached only while it waits for a send of its own.
    const bool posted = NPlat::PostToThread(thread, wake);
    {
        std::lock_guard guard(target->lock);
        if (!posted && target->waiting == 0) {
            std::erase(target->calls, call);
            Refuse(msg, L"the window's thread runs no message loop");
            return 0;
        }
        target->changed.notify_all();
    }
    std::unique_lock lock(own.lock);
    while (!call->done) {
        if (!own.calls.empty()) {
            lock.unlock();
            try {
                RunSentMessages();
            } catch (...) {
                lock.lock();
                throw;
            }
            lock.lock();
            continue;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        auto slice = std::chrono::milliseconds(100);
        if (takeUpMs != INFINITE) {
            const auto left = std::chrono::milliseconds(takeUpMs) - waited;
            slice = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(left), std::chrono::milliseconds(1),
                               slice);
        }
        own.changed.wait_for(lock, slice);
        if (call->done) break;
        const bool late =
            takeUpMs != INFINITE && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(takeUpMs);
        // A window that went before its thread took the call gets nothing;
        // a call not taken up in time is withdrawn.
        const bool gone = !FindState(msg.hwnd);
        std::lock_guard guard(target->lock);
        if (!call->taken && (late || gone)) {
            std::erase(target->calls, call);
            if (withdrawn) *withdrawn = true;
            return 0;
        }
    }
    return call->result;
}

void RunSentMessages() {
    CInbox& inbox = OwnInbox();
    for (;;) {
        std::shared_ptr<CSentCall> call;
        {
            std::lock_guard guard(inbox.lock);
            if (inbox.calls.empty()) return;
            call = inbox.calls.front();
            inbox.calls.pop_front();
            call->taken = true;
        }
        // The reply goes even when the handler throws.
        struct CReply {
            CSentCall& call;
            LRESULT result = 0;
            ~CReply() {
                std::lock_guard guard(call.replyTo->lock);
                call.result = result;
                call.done = true;
                call.replyTo->changed.notify_all();
            }
        } reply{*call};
        CWnd* wnd = CWnd::FromHandle(call->msg.hwnd);
        if (wnd) reply.result = wnd->SendMessage(call->msg.message, call->msg.wParam, call->msg.lParam);
    }
}

} // namespace NUi
