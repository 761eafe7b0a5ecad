#include "basecraft/messages.h"

#include "basecraft/lockswait.h"
#include "platform/winthread.h"

#include <mutex>

namespace {

// A message sent to the user-interface thread: the sender waits for it,
// and the queue holds a shared reference, so that a sender that gives up
// leaves nothing dangling.
struct CSendRecord {
    enum EState { Queued, Running, Done };

    CGMsgBase* message = nullptr;
    bool owned = false;
    std::mutex lock;
    EState state = Queued;
    bool abandoned = false;
    bool result = false;
    HANDLE done = NPlat::CreateEvent(true, false);

    ~CSendRecord() { NPlat::CloseHandle(done); }

    void Finish(bool ok) {
        std::lock_guard guard(lock);
        state = Done;
        result = ok;
        NPlat::SetEvent(done);
    }
};

using CSendHolder = std::shared_ptr<CSendRecord>;

struct CChannel {
    DWORD uiThread = NPlat::GetCurrentThreadId();
    NPlat::CMessageQueue queue;
};

std::mutex g_lock; // guards the two below
std::shared_ptr<CChannel> g_channel;
std::function<void()> g_wake;

std::shared_ptr<CChannel> Channel() {
    std::lock_guard guard(g_lock);
    return g_channel;
}

void Wake() {
    std::function<void()> wake;
    {
        std::lock_guard guard(g_lock);
        wake = g_wake;
    }
    if (wake) wake();
}

bool PostToChannel(CGMsgBase* message, CSendHolder* record) {
    const std::shared_ptr<CChannel> channel = Channel();
    if (!channel) return false;
    MSG msg;
    msg.message = WM_USER;
    msg.wParam = reinterpret_cast<WPARAM>(message);
    msg.lParam = reinterpret_cast<LPARAM>(record);
    if (!channel->queue.Post(msg)) return false;
    Wake();
    return true;
}

// Runs a message taken from the channel on the user-interface thread.
void Deliver(const MSG& msg) {
    if (!msg.lParam) {
        if (msg.wParam) reinterpret_cast<CGMsgBase*>(msg.wParam)->Send();
        return;
    }
    const std::unique_ptr<CSendHolder> holder(reinterpret_cast<CSendHolder*>(msg.lParam));
    CSendRecord& record = **holder;
    {
        std::lock_guard guard(record.lock);
        if (record.abandoned) {
            if (record.owned) delete record.message;
            return;
        }
        record.state = CSendRecord::Running;
    }
    struct CFinish {
        CSendRecord& record;
        bool ok = false;
        ~CFinish() { record.Finish(ok); }
    } finish{record};
    if (record.message) record.message->Send();
    finish.ok = true;
}

// A message thrown away undelivered: what it carries is freed, a waiting sender is answered with false.
void FreeUndelivered(const MSG& msg) {
    // A window's own WM_USER messages carry no message object.
    if (msg.message != WM_USER || msg.hwnd) return;
    if (!msg.lParam) {
        delete reinterpret_cast<CGMsgBase*>(msg.wParam);
        return;
    }
    const std::unique_ptr<CSendHolder> holder(reinterpret_cast<CSendHolder*>(msg.lParam));
    CSendRecord& record = **holder;
    if (record.owned) delete record.message;
    record.Finish(false);
}

[[maybe_unused]] const bool g_registered = (NPlat::SetUndeliveredHandler(&FreeUndelivered), true);

bool SendThroughChannel(CGMsgBase* message, bool owned) {
    const std::shared_ptr<CChannel> channel = Channel();
    if (!channel) {
        if (owned) delete message;
        return false;
    }
    if (channel->uiThread == NPlat::GetCurrentThreadId()) {
        if (message) message->Send();
        return true;
    }
    auto record = std::make_shared<CSendRecord>();
    record->message = message;
    record->owned = owned;
    auto* holder = new CSendHolder(record);
    if (!PostToChannel(message, holder)) {
        delete holder;
        if (owned) delete message;
        return false;
    }
    // The terminate event of a sender that must stop ends the wait, unless
    // the user-interface thread is already running the message.
    if (VestralWaitForSingleObject(record->done, INFINITE_TICK, false) != WAIT_OBJECT_0) {
        std::lock_guard guard(record->lock);
        if (record->state == CSendRecord::Queued) {
            record->abandoned = true;
            return false;
        }
    }
    NPlat::WaitForSingleObject(record->done, INFINITE);
    std::lock_guard guard(record->lock);
    return record->result;
}

} // namespace

bool CGMsgBase::Post(CWinThread* thread) {
    std::unique_ptr<CGMsgBase> self(this);
    const WPARAM wParam = reinterpret_cast<WPARAM>(this);
    bool posted;
    if (thread) {
        posted = NPlat::PostThreadMessage(thread->m_nThreadID, WM_USER, wParam, 0);
    } else {
        posted = PostToChannel(this, nullptr);
        if (!posted) {
            CWinThread* app = NPlat::GetAppThread();
            posted = app && NPlat::PostThreadMessage(app->m_nThreadID, WM_USER, wParam, 0);
        }
    }
    if (posted) self.release();
    return posted;
}

namespace NMessageImpl {

void KickIdle() {
    if (CWinThread* app = NPlat::GetAppThread()) NPlat::PostThreadMessage(app->m_nThreadID, WM_KICKIDLE, 0, 0);
}

void InitMsg() {
    std::lock_guard guard(g_lock);
    if (!g_channel) g_channel = std::make_shared<CChannel>();
}

bool PostMessageW(std::unique_ptr<CGMsgBase> message) {
    if (!PostToChannel(message.get(), nullptr)) return false;
    message.release();
    return true;
}

bool SendMessageW(std::unique_ptr<CGMsgBase> message) { return SendThroughChannel(message.release(), true); }

bool SendMessageW(CGMsgBase& message) { return SendThroughChannel(&message, false); }

int DispatchMessages() {
    const std::shared_ptr<CChannel> channel = Channel();
    if (!channel || channel->uiThread != NPlat::GetCurrentThreadId()) return 0;
    int ran = 0;
    for (int waiting = channel->queue.GetCount(); ran < waiting; ++ran) {
        MSG msg;
        if (!channel->queue.Peek(&msg, true)) break;
        Deliver(msg);
    }
    return ran;
}

HANDLE GetMessageEvent() {
    const std::shared_ptr<CChannel> channel = Channel();
    return channel ? channel->queue.GetEvent() : nullptr;
}

void SetWakeHandler(std::function<void()> wake) {
    std::lock_guard guard(g_lock);
    g_wake = std::move(wake);
}

void ExitMsg() {
    std::shared_ptr<CChannel> channel;
    {
        std::lock_guard guard(g_lock);
        channel.swap(g_channel);
    }
    if (!channel) return;
    for (const MSG& msg : channel->queue.Close()) FreeUndelivered(msg);
}

bool DispatchThreadMessage(const MSG& msg) {
    if (msg.message != WM_USER) return false;
    if (msg.wParam) reinterpret_cast<CGMsgBase*>(msg.wParam)->Send();
    return true;
}

} // namespace NMessageImpl
