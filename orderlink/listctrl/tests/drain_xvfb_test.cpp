// Update drains that wait while the user works, on a real X display: the
// pointer's motion over a window (xdotool) counts as work; while the user
// works, a drain asked for when the user is idle is put off in steps of
// 500 ms and applied 10 s after it was first posted (virtual time); a forced
// update drains at once.
#include "listctrlfixture.h"

#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "platform/userinput.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using NTest::CListCtrlTest;

class DrainOnX : public CListCtrlTest {
protected:
    void SetUp() override {
        CListCtrlTest::SetUp();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
    }
    void TearDown() override {
        StopPointer();
        for (CWnd* wnd : NUi::GetTopLevelWindows()) wnd->DestroyWindow();
        NTest::PumpUntil(m_app, [] { return false; }, 0.1);
        CListCtrlTest::TearDown();
        NUi::RemoveQtBackend();
    }
    // Moves the pointer back and forth over the window until stopped.
    void StartPointer() {
        // One xdotool chaining many moves: no gap of a process start between them.
        std::string moves;
        for (int i = 0; i < 1500; ++i) moves += i % 2 ? " mousemove 200 150 sleep 0.02" : " mousemove 100 100 sleep 0.02";
        std::string pid;
        ASSERT_EQ(NTest::Run("xdotool" + moves + " >/dev/null 2>&1 & echo $!", &pid), 0);
        m_pointer = std::atoi(pid.c_str());
    }
    void StopPointer() {
        if (m_pointer > 0) ::kill(m_pointer, SIGTERM);
        m_pointer = 0;
    }
    bool PumpFor(double seconds) { return NTest::PumpUntil(m_app, [] { return false; }, seconds); }
    std::unique_ptr<NDcm::CSet> Add(const wchar_t* uid) {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::CTag(0x3109, 0x10EF), L"ADD");
        set->InsertValue(NDcm::CTag(0x0020, 0x000D), uid);
        return set;
    }
    bool Listed(const wchar_t* uid) {
        const auto uids = StudyUids();
        return std::find(uids.begin(), uids.end(), CString(uid)) != uids.end();
    }

    CWinApp m_app;
    int m_pointer = 0;
};

TEST_F(DrainOnX, AnIdleDrainWaitsWhileThePointerMovesAndAForcedOneDoesNot) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, WC_WND, L"Drain probe", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    window.ShowWindow(SW_SHOW);
    MakeController();
    // The toolkit's pending events first, as a loop takes input queued
    // before a posted message, then the messages of the user-interface thread.
    // While the user works, an input is noted right before those messages, so
    // that the controller's look at the user's last 100 ms finds it however
    // long the pointer's events take through xdotool and the X server on a
    // loaded machine.
    bool userWorks = false;
    auto pump = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            bool any = false;
            while (m_app.GetMessagePump().PeekMessage(m_app)) {
                m_app.PumpMessage();
                any = true;
            }
            if (userWorks) NPlat::NoteUserInput(QS_MOUSEMOVE);
            NMessageImpl::DispatchMessages();
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    };
    m_entry = Entry();
    ASSERT_TRUE(m_ctrl->SetList(m_entry.get()));
    ASSERT_TRUE(pump([&] { return m_ctrl->IsValid(); }));
    // Past the window of the forced update at construction.
    m_clock->Advance(6000);

    StartPointer();
    ASSERT_TRUE(pump([] { return (GetQueueStatus(QS_MOUSEMOVE) >> 16) != 0; })) << "no pointer motion reached the window";
    auto working = [] { return (GetQueueStatus(0xB7) >> 16) != 0; };
    userWorks = true;
    ASSERT_TRUE(pump(working));
    // The change comes as a RIS event on the plug-in's thread, as it does
    // in use, while this thread goes on taking the user's input.
    std::thread raiser([&] { m_script->raise("ADD", "8.1"); });
    const bool settled = pump([&] { return m_clock->ArmedDelays() == 1 || Listed(L"8.1"); });
    raiser.join();
    ASSERT_TRUE(settled);
    ASSERT_FALSE(Listed(L"8.1")) << "drained at once while the user worked";
    int reposts = 1;
    // Every 500 ms of virtual time the drain comes back and is put off again.
    for (int waited = 500; waited < 10000; waited += 500) {
        ASSERT_TRUE(pump(working));
        m_clock->Advance(500);
        ASSERT_TRUE(pump([&] { return m_clock->ArmedDelays() == 1 || Listed(L"8.1"); })) << waited;
        ASSERT_FALSE(Listed(L"8.1")) << "applied after " << waited << " ms while the user worked";
        ++reposts;
    }
    m_clock->Advance(500);
    ASSERT_TRUE(pump([&] { return Listed(L"8.1"); }));
    EXPECT_EQ(reposts, 20);
    EXPECT_EQ(m_clock->ArmedDelays(), 0);

    // A forced update drains at once, pointer or not.
    m_ctrl->ForceUpdate();
    raiser = std::thread([&] { m_script->raise("ADD", "8.2"); });
    const bool forced = pump([&] { return Listed(L"8.2"); });
    raiser.join();
    ASSERT_TRUE(forced);
    EXPECT_EQ(m_clock->ArmedDelays(), 0);
    // Once the pointer rests, the user is idle again.
    StopPointer();
    userWorks = false;
    EXPECT_TRUE(pump([&] { return !working(); }));
}

} // namespace
