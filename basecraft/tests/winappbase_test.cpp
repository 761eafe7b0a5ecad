/*
 * Drives the application base without a real user interface: messages are posted or scripted, Run
 * is called, and recorders show what was delivered, on which thread and in what order. CTestMsg
 * counts its live instances, and the fixture's TearDown demands zero, so a message left
 * undelivered must still have been deleted. The remaining tests cover idle counting, the reaction
 * to an uncaught exception, the naming of the main thread and the replaceable message box.
 * Observers, hooks and registered objects are process-wide, so whatever a test attaches must be
 * gone before its locals are.
 */
#include "basecraft/appmessages.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/lockswait.h"
#include "basecraft/terminatemgr.h"
#include "basecraft/throb.h"
#include "basecraft/winappbase.h"
#include "basecraft/winappbase_msgbox.h"
#include "basecraft/winappbase_pump.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace winappbase_test {

using NTest::CLogCapture;

// An application whose framework idle processing is recorded.
class CTestApp : public CGWinAppBase {
public:
    CTestApp() : CGWinAppBase(L"Lumivue Test") {}
    std::vector<long> frameworkIdle;

protected:
    // Recorded before the base class runs, so a pass is listed even if it reports no more work.
    BOOL OnFrameworkIdle(long count) override {
        frameworkIdle.push_back(count);
        return CGWinAppBase::OnFrameworkIdle(count);
    }
};

// A posted message that counts its instances and runs a function when delivered.
class CTestMsg : public TMsg<CTestMsg> {
public:
    CTestMsg() { ++s_alive; }
    ~CTestMsg() override { --s_alive; }
    // Atomic because messages are created on worker threads as well as on the main thread.
    static inline std::atomic<int> s_alive{0};
};

// Attached for exactly its own lifetime. By default the first delivery ends the loop with
// quitCode; with fail set it throws instead and the quit is not reached.
class CMsgRecorder : public TIObserver<CTestMsg> {
public:
    CMsgRecorder() { CTestMsg::AttachObserver(this); }
    ~CMsgRecorder() { CTestMsg::DetachObserver(this); }
    void OnNotify(const CTestMsg&) override {
        threads.push_back(NPlat::GetCurrentThreadId());
        if (fail) throw CGArgumentException(L"the menu command failed");
        if (quit) CGWinAppBase::PostQuitMessage(quitCode);
    }
    std::vector<DWORD> threads;
    bool fail = false;
    bool quit = true;
    int quitCode = 0;
};

class CIdleRecorder : public TIObserver<CGMsgIdle> {
public:
    void OnNotify(const CGMsgIdle& msg) override {
        counts.push_back(msg.GetCount());
        // The size is at least 1 here, so the default stopAfter of 0 never matches and the
        // observer keeps recording. Otherwise it detaches itself first and then ends the loop.
        if (counts.size() == stopAfter) {
            CGMsgIdle::DetachObserver(this);
            CGWinAppBase::PostQuitMessage(0);
        }
    }
    std::vector<long> counts;
    std::size_t stopAfter = 0;
};

// The application base leaves the process as it found it.
class WinAppBase : public NTest::CRegistryTest {
protected:
    void TearDown() override {
        // Closes a channel that a test opened with InitMsg, before the live messages are counted.
        NMessageImpl::ExitMsg();
        NGMessageBox::SetHook(nullptr);
        EXPECT_EQ(CTestMsg::s_alive.load(), 0) << "every message is delivered or deleted";
        NTest::CRegistryTest::TearDown();
    }
};

TEST_F(WinAppBase, MessagesPostedBeforeTheChannelAreDeliveredOnTheMainThread) {
    CTestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    CMsgRecorder recorder;
    recorder.quitCode = 7;
    // Neither InitMsg nor Run has been called yet, so the message has to wait in the main thread's
    // queue. Its delivery then makes the recorder quit with 7.
    std::thread worker([] { EXPECT_TRUE((new CTestMsg)->Post()); });
    worker.join();
    EXPECT_EQ(app.Run(), 7) << "the exit code of WM_QUIT";
    EXPECT_EQ(recorder.threads, std::vector<DWORD>{NPlat::GetCurrentThreadId()});
}

class CTerm : public CGTerminateable {
public:
    explicit CTerm(std::string* log) : m_log(log) {}
    void Terminate() override { *m_log += 'T'; }

private:
    std::string* m_log;
};

class CPreExit : public TIObserver<CGMsgPreExit> {
public:
    explicit CPreExit(std::string* log) : m_log(log) { CGMsgPreExit::AttachObserver(this); }
    ~CPreExit() { CGMsgPreExit::DetachObserver(this); }
    void OnNotify(const CGMsgPreExit&) override { *m_log += 'P'; }

private:
    std::string* m_log;
};

TEST_F(WinAppBase, TheExitGoesPreExitTerminateThreadsThenQueuedMessages) {
    std::string order;
    CTerm first(&order), second(&order);
    CGTerminateMgr::Register(&first);
    CGTerminateMgr::Register(&second);
    CPreExit preExit(&order);
    // A worker that would wait for messages for ever.
    ref_ptr<CGThrob> worker(new CGThrob(L"Idler", L"IDL", COINIT_MULTITHREADED));
    ASSERT_TRUE(worker->CreateThreadEx(nullptr, false));

    CTestApp app;
    NMessageImpl::InitMsg();
    CMsgRecorder recorder;
    // Queued for the user interface, but the quit comes first.
    EXPECT_TRUE((new CTestMsg)->Post());
    EXPECT_TRUE(CGWinAppBase::PostQuitMessage(3));
    EXPECT_EQ(app.Run(), 3);
    // One P, then a T for each of the two registered objects. Both write the same letter, so the
    // order between them is not checked.
    EXPECT_EQ(order, "PTT") << "pre-exit before any terminate";
    // Nothing in this test asks the worker to stop; ending it is part of the exit.
    EXPECT_TRUE(worker->IsThreadTerminated(0));
    EXPECT_TRUE(recorder.threads.empty());
    EXPECT_EQ(CTestMsg::s_alive.load(), 0) << "deleted undelivered";
    EXPECT_EQ(NMessageImpl::GetMessageEvent(), nullptr) << "the channel is gone";
    CGTerminateMgr::Unregister(&first);
    CGTerminateMgr::Unregister(&second);
}

TEST_F(WinAppBase, FaultActionDecidesWhatAnUncaughtExceptionDoes) {
    // A missing value, 0 and the unknown 9 behave alike: log and return -1. The value 1 adds the
    // box, and 2 lets the exception out of Run.
    struct Case {
        int action; // -1: not configured
        bool messageBox;
        bool thrownOn;
    } cases[] = {{-1, false, false}, {0, false, false}, {1, true, false}, {2, false, true}, {9, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CGKey key = MachineKey();
        if (c.action >= 0)
            key.SetTagInt(L"FaultAction", c.action);
        else
            key.DeleteTag(L"FaultAction");
        CLogCapture log(m_dir / ("log" + std::to_string(c.action) + ".txt"));
        std::vector<std::string> boxes;
        NGMessageBox::SetHook([&](const CString& text, const CString& caption, UINT type) {
            // Caption, text and type in one string, so a single comparison covers them; the
            // caption is the name given to the application's constructor.
            boxes.push_back(caption.ToUtf8() + "|" + text.ToUtf8() + "|" + std::to_string(type));
            return NGMessageBox::IDOK;
        });
        CTestApp app;
        CMsgRecorder recorder;
        recorder.fail = true;
        // Waits in the queue until Run delivers it; the recorder then throws from inside the loop.
        EXPECT_TRUE((new CTestMsg)->Post());
        bool thrown = false;
        int result = 0;
        try {
            result = app.Run();
        } catch (const CGArgumentException& e) {
            thrown = true;
            EXPECT_EQ(e.GetMessage(), L"the menu command failed");
        }
        EXPECT_EQ(thrown, c.thrownOn);
        if (!c.thrownOn) {
            EXPECT_EQ(result, -1);
        }
        // Two error lines are expected whatever FaultAction says: one describing the exception
        // caught, one saying that the main thread failed.
        EXPECT_EQ(log.Count({"<E>", "[UN,", ":10543]", "Caught CGException"}), 1) << log.Text();
        EXPECT_EQ(log.Count({"<E>", ":10661] uncaught exception in main thread"}), 1) << log.Text();
        if (c.messageBox) {
            EXPECT_EQ(
                boxes,
                std::vector<std::string>{
                    "Lumivue Test|An internal error occurred in the application. It must terminate immediately.|16"});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(WinAppBase, IdleObserversGetEachPassAndTheFrameworkTakesOverWhenTheyGo) {
    CTestApp app;
    CIdleRecorder idle;
    CGMsgIdle::AttachObserver(&idle);
    for (long count : {0L, 1L, 2L}) EXPECT_TRUE(app.OnIdle(count));
    EXPECT_EQ(idle.counts, (std::vector<long>{0, 1, 2}));
    EXPECT_TRUE(app.frameworkIdle.empty()) << "not while idle observers exist";
    CGMsgIdle::DetachObserver(&idle);
    EXPECT_TRUE(app.OnIdle(3));
    // The framework's second pass reports no more work. It was given 4 but sees 1, because its
    // count is taken from the pass at which it took over: 3 became 0.
    EXPECT_FALSE(app.OnIdle(4));
    EXPECT_EQ(app.frameworkIdle, (std::vector<long>{0, 1})) << "its own count starts again from 0";

    // In the loop: the first observer's kick starts idle time with counts from 0.
    CIdleRecorder looped;
    // Five passes give the counts 0 to 4; the observer then detaches itself and quits, which is
    // why none is left at the end.
    looped.stopAfter = 5;
    CGMsgIdle::AttachObserver(&looped);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(looped.counts, (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(CGMsgIdle::HasObservers());
}

TEST_F(WinAppBase, WhichMessagesStartANewIdlePhase) {
    CTestApp app;
    int window = 0;
    // Any non-null address will do as a window handle here; it only has to differ from null and
    // from the channel's window.
    const HWND someWindow = &window;
    struct Case {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        BOOL idle;
    } without[] = {
        {someWindow, 0x0200, 0, 0}, // mouse move, nothing held
        {someWindow, 0x0200, 1, 1}, // mouse move with a button held
        {someWindow, 0x00A0, 0, 0}, // non-client mouse move
        {someWindow, 0x0113, 0, 0}, // timer
        {someWindow, 0x000F, 0, 0}, // paint
        {someWindow, 0x0100, 0, 1}, // a key
        {nullptr, WM_USER, 0, 0}, // a posted thread message, while the channel does not exist
        {nullptr, WM_KICKIDLE, 0, 1}, // the idle kick
    };
    for (Case c : without) {
        MSG msg;
        msg.hwnd = c.hwnd;
        msg.message = c.message;
        msg.wParam = c.wParam;
        EXPECT_EQ(app.IsIdleMessage(&msg), c.idle) << std::hex << c.message;
    }
    NMessageImpl::InitMsg();
    MSG thread;
    thread.message = WM_USER;
    // The same message gave 0 in the table above; opening the channel is what changes the answer.
    // Posts then travel through the channel's window, and there WM_USER starts no new idle phase.
    EXPECT_TRUE(app.IsIdleMessage(&thread)) << "with the channel, thread messages are ordinary";
    MSG channel = thread;
    channel.hwnd = GetMessageWindowHandle();
    ASSERT_NE(channel.hwnd, nullptr);
    EXPECT_FALSE(app.IsIdleMessage(&channel));
}

// A pump that plays a script: a gap lets the loop find no message waiting.
class CScriptPump : public IGMessagePump {
public:
    explicit CScriptPump(std::deque<UINT> script) : m_script(std::move(script)) {}
    static constexpr UINT kGap = 0xFFFF;
    // A gap or an empty script reads as no message waiting, so the loop goes on with idle passes
    // until OnIdle returns false and then calls PumpMessage.
    bool PeekMessage(CWinApp&) override { return !m_script.empty() && m_script.front() != kGap; }
    bool PumpMessage(CWinApp&, MSG* msg) override {
        while (!m_script.empty() && m_script.front() == kGap) m_script.pop_front();
        *msg = MSG();
        // A used-up script quits with code 0, so a loop that pumps too often ends with the wrong
        // result instead of hanging.
        if (m_script.empty()) {
            msg->message = WM_QUIT;
            return false;
        }
        msg->hwnd = this;
        msg->message = m_script.front();
        m_script.pop_front();
        if (msg->message == WM_QUIT) {
            // Run must hand this code back, which tells a scripted quit from a used-up script.
            msg->wParam = 11;
            return false;
        }
        return true;
    }

private:
    std::deque<UINT> m_script;
};

TEST_F(WinAppBase, TheLoopRunsIdlePassesBetweenMessagesOfAnyPump) {
    CTestApp app;
    constexpr UINT kGap = CScriptPump::kGap;
    // Traced: the first gap gives passes 0 and 1, the second of which reports no more work. The
    // key 0x0100 starts a new phase, again 0 and 1. The timer 0x0113 does not, so the third gap
    // adds nothing before the quit.
    app.SetMessagePump(std::make_unique<CScriptPump>(std::deque<UINT>{kGap, 0x0100, kGap, 0x0113, kGap, WM_QUIT}));
    EXPECT_EQ(app.Run(), 11);
    // Idle at the start and after the key; the timer starts no new phase.
    EXPECT_EQ(app.frameworkIdle, (std::vector<long>{0, 1, 0, 1}));
}

TEST_F(WinAppBase, TheMainThreadIsNamedOnceTheMainWindowExists) {
    CLogCapture log(m_dir / "log.txt");
    CTestApp app;
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(log.Count({":10660]"}), 0) << "no main window yet";
    int window = 0;
    // The pointer is only compared with null and must not be followed, as no window is behind it.
    app.m_pMainWnd = reinterpret_cast<CWnd*>(&window);
    app.m_bUserCtrl = false;
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(log.Count({":10660]"}), 0) << "started for automation";
    app.m_bUserCtrl = true;
    EXPECT_TRUE(app.InitInstance());
    char id[16];
    // Eight hex digits with leading zeros, as the log line prints them.
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(NPlat::GetCurrentThreadId()));
    EXPECT_EQ(log.Count({"<I>", "[UN,Main:10660] Main has thread ID 0x" + std::string(id)}), 1) << log.Text();
    // Naming the thread also sets the event log's prefix, which is why the line above already
    // reads "UN,Main".
    EXPECT_EQ(NGEventLog::GetPrefix(), L"Main");
    // Cleared so that the application's destructor does not find a pointer that leads to no
    // window.
    app.m_pMainWnd = nullptr;
}

TEST_F(WinAppBase, TheMessageBoxWritesToStandardErrorUntilReplaced) {
    testing::internal::CaptureStderr();
    // Without a hook, Show prints caption and text on one line and answers IDOK at once, without
    // waiting.
    EXPECT_EQ(NGMessageBox::Show(L"Stop.", L"Lumivue", NGMessageBox::MB_ICONSTOP), NGMessageBox::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lumivue: Stop.\n");
    int shown = 0;
    // The hook's return value becomes the result of Show, here 1 from the first call.
    NGMessageBox::SetHook([&](const CString&, const CString&, UINT) { return ++shown; });
    EXPECT_EQ(NGMessageBox::Show(L"x", L"y", 0), 1);
    // SetHook hands back the hook it replaces without calling it, so the counter stays at 1. That
    // hook refers to a local and must not be used after this test.
    const NGMessageBox::CHook previous = NGMessageBox::SetHook(nullptr);
    EXPECT_TRUE(previous);
    EXPECT_EQ(shown, 1);
}

} // namespace winappbase_test
