#include "pixelvane/cinecmd.h"

#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/lockswait.h"
#include "basecraft/terminatemgr.h"
#include "platform/tick.h"
#include "platform/ui/sendtimeout.h"
#include "platform/ui/wnd.h"

#include <mutex>

namespace {

// How long the worker lets an unanswered frame message wait before it looks
// again whether it was stopped or its thread is being ended; the window's
// thread may be the one that ends it.
constexpr UINT kTakeUpMs = 100;

COstrelTick Now() {
    const DWORD tick = NPlat::GetTickCount();
    return COstrelTick(tick == 0xFFFFFFFFu ? 0x7FFFFFFFu : tick);
}

// Owns the cine queue until the application ends.
class CCmdQueueMgr : public CGTerminateable {
public:
    static CCmdQueueMgr* Instance() {
        std::lock_guard guard(Section());
        if (!s_manager) {
            s_manager = new CCmdQueueMgr;
            CGTerminateMgr::Register(s_manager);
        }
        return s_manager;
    }
    void Terminate() override {
        {
            std::lock_guard guard(Section());
            if (s_manager == this) s_manager = nullptr;
        }
        delete this;
    }
    CCmdQueue* GetQueue() { return &m_queue; }

private:
    static std::mutex& Section() {
        static auto* section = new std::mutex; // outlives static destruction
        return *section;
    }
    CCmdQueue m_queue{L"Cine", L"Cine", COINIT_MULTITHREADED, nullptr};
    inline static CCmdQueueMgr* s_manager = nullptr;
};

} // namespace

#define CINE_LOCK() CGVestralSingleLock lock(this, L"cinecmd", __LINE__)

CVCineCmd::CVCineCmd() : CGCmd(nullptr), m_nextTime(Now()) {}

CCmdQueue* CVCineCmd::GetQueue() { return CCmdQueueMgr::Instance()->GetQueue(); }

void CVCineCmd::Start(CWnd* window, double interval) {
    CINE_LOCK();
    if (m_bRunning || m_bStopped) return;
    m_hWnd = window ? window->m_hWnd : nullptr;
    m_interval = interval;
    m_bRunning = true;
    SubmitCommand();
}

void CVCineCmd::Stop() {
    {
        CINE_LOCK();
        m_bRunning = false;
        m_bStopped = true;
    }
    // Outside our lock: the queue calls OnRemove under its own lock, which
    // then takes ours, so holding ours here could wait on each other.
    GetQueue()->RemoveCommand(this);
}

bool CVCineCmd::IsRunning() const {
    CGVestralSingleLock lock(const_cast<CVCineCmd*>(this), L"cinecmd", __LINE__);
    return m_bRunning;
}

void CVCineCmd::SubmitCommand() {
    const COstrelTick now = Now();
    // A late cine skips the frames it missed rather than racing to catch up.
    if ((m_nextTime - now).GetValue() < 0) m_nextTime = now;
    ResetEvents();
    SetExecutionTime(m_nextTime);
    GetQueue()->AddCommand(ref_ptr<CGCmd>(this));
}

bool CVCineCmd::DoExecute() {
    Run();
    return true;
}

void CVCineCmd::Run() {
    HWND window = nullptr;
    {
        CINE_LOCK();
        window = m_hWnd;
    }
    if (!IsWindow(window)) {
        Stop();
        return;
    }
    {
        CINE_LOCK();
        if (!m_bRunning) return;
        m_nextTime += COstrelTick(static_cast<std::int32_t>(m_interval));
    }
    // Never under our lock: the window's thread may be stopping the cine.
    for (;;) {
        DWORD_PTR answer = 0;
        if (SendMessageTimeout(window, WM_CINE_DISPLAY_NEXT_FRAME, 0, 0, SMTO_NORMAL, kTakeUpMs, &answer)) {
            if (answer == 0) VestralSleep(COstrelTick(0));
            return;
        }
        if (!IsWindow(window)) {
            Stop();
            return;
        }
        if (IsCanceled() || VestralIsTerminateEventSignaled() || !IsRunning()) return;
    }
}

void CVCineCmd::OnRemove() {
    CINE_LOCK();
    if (m_bRunning) SubmitCommand();
}
