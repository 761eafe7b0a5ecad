// The automation checks that look at the program's state: a modal dialog
// over a desktop, and an automation event fired while the program is no
// server.
#include "desk_fixture.h"

#include "common/services/lvcomutils.h"
#include "common/services/systeminfo.h"
#include "comutils_fixture.h"
#include "hostdouble.h"

#include "platform/automationbus.h"

#include <gtest/gtest.h>

namespace {

// Keeps just the two states the event check depends on, the server flag and the event depth. The
// other setters do nothing, and there is no dispatcher to fire events at.
class CComEventApp : public ICOMApp {
public:
    int GetLockCount() override { return 0; }
    int Unlock() override { return 0; }
    void SetUIThreadId(unsigned) override {}
    void SetServerMode(bool serverMode) override { server = serverMode; }
    bool GetServerMode() override { return server; }
    void SetSignalExit(bool) override {}
    bool GetSignalExit() override { return false; }
    // Returns the new depth. Events may nest, so IsInEvent stays true until every enter has been
    // matched by a leave.
    int CountEvent(bool enter) override { return depth += enter ? 1 : -1; }
    bool IsInEvent() override { return depth > 0; }
    void SetEventDispatcher(ILVComApplicationEventDispatcher*) override {}
    ILVComApplicationEventDispatcher* GetEventDispatcher() override { return nullptr; }
    void SetFlagsLocked(bool) override {}
    bool server = false;
    int depth = 0;
};

class ComDesk : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        UseGroups({L"1 1"});
        m_desk = NewRoot(DeskKey(L"Group 0"));
        ASSERT_NE(m_desk->GetWindow(), nullptr);
    }
    void TearDown() override {
        // The dialog exists only in the test that creates it. It is destroyed before the desktop
        // it was shown over is closed.
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        NTest::CDeskTest::TearDown();
    }
    NTest::CTestDeskTop* m_desk = nullptr;
    CWnd m_dialog;
};

TEST_F(ComDesk, ModalDialogRefusesTheCall) {
    NComTest::CHandler handler;
    CWnd* window = m_desk->GetWindow();
    // An enabled desktop has no modal dialog over it, whatever else is up.
    ASSERT_TRUE(m_dialog.CreateEx(0, WC_WND, L"Dialog", WS_POPUP | WS_VISIBLE, CRect(10, 10, 200, 100), nullptr, 0));
    // The pop-up is visible and enabled, but the desktop still takes input, so the call is allowed
    // and no error is recorded.
    EXPECT_EQ(NLVComUtils::HasModalDialog(L"View", m_desk, &handler), S_OK);
    EXPECT_EQ(handler.Last(), "");

    // A disabled desktop together with an enabled pop-up is what counts as a modal dialog. The
    // caller is told to retry later, and the error names the method passed in.
    window->EnableWindow(FALSE);
    EXPECT_EQ(NLVComUtils::HasModalDialog(L"View", m_desk, &handler), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(handler.Last(), "Can not use method View while a modal dialog is on screen");

    // A disabled pop-up is no modal dialog.
    NComTest::CHandler second;
    m_dialog.EnableWindow(FALSE);
    EXPECT_EQ(NLVComUtils::HasModalDialog(L"Query", m_desk, &second), S_OK);
    EXPECT_EQ(second.Last(), "");
    window->EnableWindow(TRUE);
    // Without a desktop there is nothing to check, so the call is allowed.
    EXPECT_EQ(NLVComUtils::HasModalDialog(L"View", nullptr, &second), S_OK);

    // A modal dialog disables the frame that owns it, not the desktop window in it.
    m_dialog.EnableWindow(TRUE);
    CWnd* frame = window->GetTopLevelParent();
    ASSERT_NE(frame, nullptr);
    // If both were the same window, the case below would only repeat the first refusal.
    ASSERT_NE(frame, window) << "the desktop window lies in a frame";
    // The desktop window itself is enabled again by now, so the refusal can only come from looking
    // at its top-level parent.
    frame->EnableWindow(FALSE);
    NComTest::CHandler third;
    EXPECT_EQ(NLVComUtils::HasModalDialog(L"GoBack", m_desk, &third), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(third.Last(), "Can not use method GoBack while a modal dialog is on screen");
    frame->EnableWindow(TRUE);
}

TEST_F(ComDesk, EventOfANonServerProgram) {
    NTest::CHostDouble host;
    CSystemInfo::Init(host.Host());
    // The answer is true only with an application object present, inside an event and not in
    // server mode. The steps change one condition at a time: no application, depth 0, depth 1,
    // server mode on, then off again with the depth back at 0.
    EXPECT_FALSE(NLVComUtils::IsNonServerEventActive());
    CComEventApp app;
    host.SetCOMApp(&app);
    EXPECT_FALSE(NLVComUtils::IsNonServerEventActive());
    app.CountEvent(true);
    EXPECT_TRUE(NLVComUtils::IsNonServerEventActive());
    app.server = true;
    EXPECT_FALSE(NLVComUtils::IsNonServerEventActive());
    app.server = false;
    app.CountEvent(false);
    EXPECT_FALSE(NLVComUtils::IsNonServerEventActive());
    // The host and the application are locals, so the global system information must let go of
    // them before they are destroyed.
    CSystemInfo::Init(nullptr);
}

} // namespace
