// The cine commands of a viewer desktop on a real X display, over pydicom's
// CT_small and multi-frames that pydicom writes (common's viewport
// fixture): play with Shift held (xdotool) starts every viewport of the
// area that can run a cine in the active one's direction and skips the one
// that cannot; reverse, pause all, stop and stack cine mode do what they
// should; the cine link by its commands, its slice tolerance kept within
// 50, and a master that cannot lead: the user is told and no link stays.
#include "viewerdesk.h"

#include "toolsuite/commands/cinecommandhandler.h"

#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/cinelink.h"
#include "paneforge/viewing/viewingarea.h"
#include "pixelvane/cinecontext.h"
#include "platform/ui/input.h"
#include "qt_dialog_fixture.h"
#include "testsupport/logcapture.h"

#include <QTimer>

namespace {

using NTest::Xdo;

constexpr UINT kPlay = 10021;
constexpr UINT kPause = 10023;
constexpr UINT kStop = 10024;
constexpr UINT kReverse = 10768;
constexpr UINT kPauseAll = 10770;
constexpr UINT kStackCineMode = 10754;
constexpr UINT kEndLink = 10103;

class CineOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(WriteViewportFixture());
    }
    // Studies 0 CT_small, 1 its VOI LUT copy, 2 the CT multi-frame, 3 the XA multi-frame.
    void NewCineDesk() { ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm", m_dir / "xa.dcm"})); }
    bool Command(UINT id) { return m_desk->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE; }
    static bool Running(CUIViewport* viewport) {
        return viewport->GetCineContext() && !viewport->GetCineContext()->IsCinePaused();
    }
    static int Direction(CUIViewport* viewport) {
        return viewport->GetCineContext() ? viewport->GetCineContext()->GetDirection() : 0;
    }
    CVCineLink* Link() const { return m_desk->area->GetCineLink(); }
    CUICineCommandHandler* Handler() const {
        for (int i = 0; i < m_desk->GetCommandTargetCount(); ++i)
            if (auto* handler = dynamic_cast<CUICineCommandHandler*>(m_desk->GetCommandTarget(i))) return handler;
        return nullptr;
    }
};

TEST_F(CineOnX, PlayWithShiftStartsEveryViewportThatCanAndReverseAndPauseAllFollow) {
    ASSERT_NO_FATAL_FAILURE(NewCineDesk());
    CLVViewport* still = Show(0, 0);
    CLVViewport* ct = Show(2, 1);
    CLVViewport* xa = Show(3, 2);
    ASSERT_TRUE(m_lastSeries->StartCine(xa));
    xa->SetCineDirection(CINE_UP);
    ASSERT_EQ(m_desk->GetActiveViewport(), xa);

    // Shift held on the display while the command comes.
    FocusFrame();
    ASSERT_TRUE(Xdo("keydown shift"));
    ASSERT_TRUE(Pump([] { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }, 10)) << "Shift never arrived";
    EXPECT_TRUE(Command(kPlay));
    ASSERT_TRUE(Xdo("keyup shift"));
    ASSERT_TRUE(Pump([] { return (GetKeyState(VK_SHIFT) & 0x8000) == 0; }, 10)) << "Shift stays down";
    EXPECT_TRUE(Running(xa));
    EXPECT_TRUE(Running(ct)) << "started with the active viewport";
    EXPECT_EQ(Direction(ct), CINE_UP) << "in the active one's direction";
    EXPECT_EQ(still->GetCineContext(), nullptr) << "one frame: its series area refuses a cine";

    // Reverse turns every cine of the area.
    EXPECT_TRUE(Command(kReverse));
    EXPECT_EQ(Direction(xa), CINE_DOWN);
    EXPECT_EQ(Direction(ct), CINE_DOWN);
    xa->SetCineDirection(CINE_BOUNCE);
    EXPECT_TRUE(Command(kReverse));
    EXPECT_EQ(Direction(xa), CINE_BOUNCE) << "a sweep has no reverse";
    EXPECT_EQ(Direction(ct), CINE_DOWN);

    // Pause all pauses every cine while one runs and runs them all when none does.
    EXPECT_TRUE(Command(kPauseAll));
    EXPECT_FALSE(Running(xa));
    EXPECT_FALSE(Running(ct));
    EXPECT_TRUE(Command(kPauseAll));
    EXPECT_TRUE(Running(xa));
    EXPECT_TRUE(Running(ct));

    // Without Shift only the active viewport pauses.
    EXPECT_TRUE(Command(kPause));
    EXPECT_FALSE(Running(xa));
    EXPECT_TRUE(Running(ct));

    // Stop ends the active cine; its area shows the stack again.
    EXPECT_TRUE(Command(kStop));
    EXPECT_EQ(xa->GetCineContext(), nullptr);
    EXPECT_EQ(xa->GetType(), CUIViewport::typeImage);
    ASSERT_NE(xa->GetImageContext(), nullptr);
    EXPECT_TRUE(Running(ct));
    ASSERT_TRUE(m_lastSeries->StartCine(xa)) << "a cine can start again";
}

TEST_F(CineOnX, StackCineModeKeepsSpeedDirectionAndPause) {
    ASSERT_NO_FATAL_FAILURE(NewCineDesk());
    CLVViewport* ct = Show(2, 0);
    ASSERT_TRUE(m_lastSeries->StartCine(ct));
    CVCineContext* cine = ct->GetCineContext();
    ASSERT_NE(cine, nullptr);
    cine->SetSpeed(17);
    ct->SetCineDirection(CINE_UP);
    ct->SetCinePaused(true);
    ASSERT_NE(ct->GetCineController(), nullptr);
    const bool multiStack = ct->GetCineController()->IsMultiStack();
    EXPECT_TRUE(Command(kStackCineMode));
    ASSERT_NE(ct->GetCineController(), nullptr);
    EXPECT_EQ(ct->GetCineController()->IsMultiStack(), multiStack) << "the study has one stack";
    ASSERT_NE(ct->GetCineContext(), nullptr);
    EXPECT_EQ(ct->GetCineContext()->GetSpeed(), 17);
    EXPECT_EQ(ct->GetCineContext()->GetDirection(), CINE_UP);
    EXPECT_TRUE(ct->GetCineContext()->IsCinePaused());
}

TEST_F(CineOnX, TheLinkCommandsAndTheSliceTolerance) {
    ASSERT_NO_FATAL_FAILURE(NewCineDesk());
    CLVViewport* ct = Show(2, 0);
    CLVViewport* xa = Show(3, 1);
    ASSERT_EQ(m_desk->GetActiveViewport(), xa);
    m_desk->GetKeyUser().SetTagDouble(L"CineLinkSliceTolerance", 80.0);

    // Multi-frames line up by their frame index only (10105); 10104 finds nothing to link.
    const struct {
        UINT command;
        bool linked;
        int method;
    } steps[] = {
        {10104, false, 0}, {10105, true, sortIndexNumber}, {10105, false, 0},
        {10105, true, sortIndexNumber}, {kEndLink, false, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_TRUE(Command(s.command));
        ASSERT_EQ(Link() != nullptr, s.linked);
        if (!s.linked) continue;
        EXPECT_EQ(Link()->GetCineLinkMethod(), s.method);
        EXPECT_EQ(Link()->GetMasterViewport(), xa);
        EXPECT_EQ(Link()->GetSliceTolerance(), 50.0) << "80 kept within 50";
        EXPECT_TRUE(Link()->IsLinked(ct));
    }
    // The same method again keeps the link as it is.
    ASSERT_TRUE(Handler()->LinkCines(sortIndexNumber));
    CVCineLink* link = Link();
    EXPECT_TRUE(Handler()->LinkCines(sortIndexNumber));
    EXPECT_EQ(Link(), link);
}

TEST_F(CineOnX, AMasterThatCannotLeadIsReportedAndLeavesNoLink) {
    ASSERT_NO_FATAL_FAILURE(NewCineDesk());
    CLVViewport* ct = Show(2, 0);
    CLVViewport* xa = Show(3, 1);
    CLVViewport* still = Show(0, 2);
    // The two cines are chosen; the active viewport is not among them.
    ct->Select(true);
    xa->Select(true);
    still->Select(false);
    ASSERT_EQ(m_desk->GetActiveViewport(), still);
    CString caption;
    std::string texts;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CDialog* box = NTest::ShownDialog();
        if (!box) return;
        timer.stop();
        box->GetWindowText(caption);
        for (CWnd* child = box->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            CString text;
            child->GetWindowText(text);
            texts += text.ToUtf8() + "|";
        }
        CWnd* ok = box->GetDlgItem(IDOK);
        box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                         reinterpret_cast<LPARAM>(ok ? ok->m_hWnd : nullptr));
    });
    timer.start(10);
    {
        NTest::CLogCapture log(m_dir / "link.log");
        EXPECT_FALSE(Handler()->LinkCines(sortIndexNumber));
    }
    timer.stop();
    EXPECT_EQ(NTest::LoggedIn(m_dir / "link.log", 11404).size(), 1u) << "the failure is in the log once";
    EXPECT_EQ(caption, CString(L"Cine link")) << "the user was told";
    EXPECT_NE(texts.find("The cine link cannot be made"), std::string::npos) << texts;
    EXPECT_EQ(Link(), nullptr) << "no link stays to stop the other viewports";
    // The cines it paused still play and pause.
    ct->SetCinePaused(false);
    EXPECT_TRUE(Running(ct));
}

} // namespace
