// Image viewports in a viewing area over a fixed pair of screens, without
// a display: the new-study message once per change of study, the
// tag-value probe against pydicom, pinning, full screen and a viewport
// destroyed in full screen, and the mouse state machine driven by window
// messages: activation, the drag threshold, panning through the transform,
// windowing as the engine computes it, the popup hook and the double click.
#include "bundle_fixture.h"
#include "viewarea_fixture.h"

#include "modelcore/patient.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/menumsgs.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/surface.h"
#include "platform/ui/input.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

namespace {

using NTest::CTestDeskTop;
using NTest::CTestViewingArea;
using NTest::CTestViewport;

// Exercises image viewports by sending them window messages and reading back their state, context,
// selection and type. The fixture builds a desktop, a viewing area and a series area with two
// viewports, and paints both once so that they accept input. Tests then put a CT image into a
// viewport and click, drag, resize or pin. Observers that attach for their own lifetime count or
// record the messages sent out meanwhile. Studies are held by the tests, so viewports must let go
// of them before they are destroyed.
class CNewStudies : public TIObserver<CMsgNewStudy> {
public:
    // Observers register with the message class, not with one viewport, so the destructor has to
    // sign off or a later message would reach a dead object.
    CNewStudies() { CMsgNewStudy::AttachObserver(this); }
    ~CNewStudies() { CMsgNewStudy::DetachObserver(this); }
    void OnNotify(const CMsgNewStudy& message) override {
        seen.push_back({message.GetStudy(), message.GetPreviousStudy()});
    }
    // The new study comes first and the one it replaces second; null stands for no study on that
    // side.
    std::vector<std::pair<CDStudy*, CDStudy*>> seen;
};

class CResizes : public TIObserver<CMsgSizeViewport> {
public:
    CResizes() { CMsgSizeViewport::AttachObserver(this); }
    ~CResizes() { CMsgSizeViewport::DetachObserver(this); }
    void OnNotify(const CMsgSizeViewport&) override { ++count; }
    int count = 0;
};

class Viewport : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        // No button bars: the viewing part of the window is its monitor.
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
        // Two viewports side by side in the left window.
        m_series = new CUISeriesArea;
        sub->AddSeriesArea(m_series);
        // The area's window frames the viewports with 3 pixels all round.
        ASSERT_TRUE(m_series->Create(CRect(97, 97, 503, 253), {CRect(100, 100, 300, 250), CRect(300, 100, 500, 250)}));
        for (int i = 0; i < 2; ++i) {
            // The cast is unchecked: it relies on the test viewing area having its series areas
            // filled with test viewports.
            m_viewports[i] = static_cast<CTestViewport*>(m_series->GetViewportAt(i));
            // Input is disabled until the first paint, so the mouse tests depend on this message.
            m_viewports[i]->SendMessage(WM_PAINT);
        }
        m_ct = NTest::CtStudy();
    }
    void TearDown() override {
        // The desktop closes here, while m_ct is still alive; members are destroyed after
        // TearDown, so the viewports never outlive the study they show.
        CloseDeskAndPump(m_desk);
        NTest::CDeskTest::TearDown();
    }
    ref_ptr<CVImageContext> Context(CDStudy* study) {
        // Each call makes a new context, even for the same image, which lets a test tell a change
        // of context from a change of study.
        return new CVImageContext(NTest::FirstImage(study), 0, static_cast<IVContextLoader*>(nullptr));
    }
    // Shows the CT slice in viewport i and paints it once.
    CTestViewport* Showing(int i) {
        CTestViewport* viewport = m_viewports[i];
        // The temporary reference ends with this statement, so the viewport must hold its own for
        // the context to stay valid.
        viewport->SetImageContext(Context(m_ct.get()).get());
        viewport->SendMessage(WM_PAINT);
        return viewport;
    }
    // Packs x into the low word and y into the high word, as mouse messages expect; WM_SIZE reads
    // the same layout as width and height.
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

    CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    CUISeriesArea* m_series = nullptr;
    CTestViewport* m_viewports[2] = {};
    std::unique_ptr<CDStudy> m_ct;
};

TEST_F(Viewport, TheFrameTakesTheBorderAndTheFirstPaintEnablesInput) {
    CTestViewport* viewport = m_viewports[0];
    CRect window, client;
    viewport->GetWindowRect(&window);
    viewport->GetClientRect(&client);
    EXPECT_EQ(window.Size(), CSize(200, 150));
    // The client area is 4 pixels smaller each way than the 200 by 150 window, which is a border
    // of 2 pixels on every side.
    EXPECT_EQ(client, CRect(0, 0, 196, 146));
    EXPECT_EQ(viewport->GetDlgCtrlID(), 100);
    EXPECT_TRUE(viewport->IsWindowEnabled()) << "painted once in SetUp";
    // The fixture's viewports are painted already, so the state before a first paint needs a
    // viewport made here.
    auto fresh = std::make_unique<CTestViewport>();
    ASSERT_EQ(fresh->Create(CRect(0, 0, 50, 50), m_area->GetViewingSubArea(0)->GetWindow(0)), 1);
    EXPECT_FALSE(fresh->IsWindowEnabled()) << "a viewport takes no input before its first paint";
    fresh->SendMessage(WM_PAINT);
    EXPECT_TRUE(fresh->IsWindowEnabled());
}

TEST_F(Viewport, AResizeIsToldToTheModulesObservingIt) {
    CResizes resizes;
    // The size goes from 200 by 150 to 150 by 100. The observer attached after SetUp, so sizing
    // done while the fixture was built is not counted.
    m_viewports[0]->MoveWindow(100, 100, 150, 100);
    EXPECT_EQ(resizes.count, 1);
}

TEST_F(Viewport, ANewStudyIsToldOncePerChangeOfStudy) {
    CNewStudies news;
    CTestViewport* viewport = m_viewports[0];
    ref_ptr<CVImageContext> first = Context(m_ct.get());
    viewport->SetImageContext(first.get());
    viewport->SetImageContext(first.get()); // the same context: icons only
    ref_ptr<CVImageContext> second = Context(m_ct.get()); // another context of the same study
    viewport->SetImageContext(second.get());
    // Three calls, one message: the repeated context and the second context of the same study both
    // count as no change.
    ASSERT_EQ(news.seen.size(), 1U);
    EXPECT_EQ(news.seen[0], std::make_pair(m_ct.get(), static_cast<CDStudy*>(nullptr)));
    auto other = NTest::CtStudy();
    viewport->SetImageContext(Context(other.get()).get());
    // Clearing tells of a change to no study. It also releases the other study, a local that is
    // destroyed before TearDown closes the viewports.
    viewport->Clear();
    ASSERT_EQ(news.seen.size(), 3U);
    EXPECT_EQ(news.seen[1], std::make_pair(other.get(), m_ct.get()));
    EXPECT_EQ(news.seen[2], std::make_pair(static_cast<CDStudy*>(nullptr), other.get()));
}

TEST_F(Viewport, TheTagProbeAnswersMinusOneMinusTwoAndTheLengthOfTheValue) {
    CTestViewport* viewport = m_viewports[0];
    // The tag travels in lParam with the group in the high word and the element in the low one, so
    // 0x00100010 is (0010,0010), the patient's name. Negative answers are kept for failures, which
    // leaves zero and up for lengths.
    EXPECT_EQ(viewport->SendMessage(CUIViewport::WM_TAG_VALUE_PROBE, 0, 0x00100010), -1) << "no image";
    Showing(0);
    EXPECT_EQ(viewport->SendMessage(CUIViewport::WM_TAG_VALUE_PROBE, 0, 0x00431234), -2) << "a tag it lacks";
    std::string out;
    // The expected length comes from an independent reader of the CT file, so the probe is not
    // measured against the same parser it uses.
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"import pydicom; print(len(str(pydicom.dcmread('" +
                             NTest::kPydicomTestFiles + "CT_small.dcm').PatientName)))\"",
                         &out),
              0)
        << out;
    // The printed number ends in a line break, which stol ignores.
    EXPECT_EQ(viewport->SendMessage(CUIViewport::WM_TAG_VALUE_PROBE, 0, 0x00100010), std::stol(out));
}

TEST_F(Viewport, PinningKeepsACopyAndFullScreenGivesTheViewportBackOrForgetsItWhenItGoes) {
    CTestViewport* viewport = Showing(0);
    CVImageContext* shown = viewport->GetImageContext();
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeImage);
    viewport->SetPin(true);
    EXPECT_EQ(viewport->GetType(), CUIViewport::typePinned);
    // Pinning swaps in another context object on the same image, so later changes to the original
    // context do not have to reach the pinned one.
    EXPECT_NE(viewport->GetImageContext(), shown);
    EXPECT_EQ(viewport->GetImageContext()->GetImage(), NTest::FirstImage(m_ct.get()));
    viewport->SetPin(false);
    // Unpinning leaves the viewport empty; it does not bring back the image shown before the pin.
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeEmpty);

    CUIViewingAreaWnd* wnd = m_area->GetViewingAreaWndForChild(viewport);
    ASSERT_NE(wnd, nullptr);
    CRect before;
    viewport->GetWindowRect(&before);
    wnd->SetFullScreen(viewport);
    EXPECT_TRUE(wnd->IsFullScreenModeActive());
    CRect middle, now;
    wnd->GetViewingAreaRect(&middle);
    // GetWindowRect answers in screen coordinates, so the viewing rectangle has to be converted
    // before the two can be compared.
    wnd->ClientToScreen(&middle);
    viewport->GetWindowRect(&now);
    EXPECT_EQ(now, middle);
    // The point (400, 200) lies inside the second viewport, which spans 300 to 500 by 100 to 250,
    // so it would answer if full screen did not silence it.
    EXPECT_EQ(m_viewports[1]->GetViewport(CPoint(400, 200)), nullptr) << "only the full-screen viewport answers";
    wnd->SetFullScreen(nullptr);
    viewport->GetWindowRect(&now);
    EXPECT_EQ(now, before);

    wnd->SetFullScreen(viewport);
    viewport->DestroyWindow();
    EXPECT_FALSE(wnd->IsFullScreenModeActive()) << "nothing is left to restore";
    // Leaving full screen again must be harmless when the viewport it would restore is gone;
    // getting past this line is the check.
    wnd->SetFullScreen(nullptr);

    // Closing the desktop deletes the viewports before the windows that
    // hold them; one of them full screen leaves nothing to restore either.
    wnd->SetFullScreen(m_viewports[1]);
    ASSERT_TRUE(wnd->IsFullScreenModeActive());
    m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
    // The test closed the desktop itself, so the pointer is cleared to keep TearDown from using
    // it.
    m_desk = nullptr;
}

TEST_F(Viewport, AClickIntoAnInactiveViewportOnlyActivatesItAndPanningStartsBeyondThreePixels) {
    Showing(0);
    CTestViewport* viewport = Showing(1);
    // Activating the first viewport makes the second one inactive, which is the starting point the
    // first click needs.
    m_viewports[0]->Activate(true);
    ASSERT_FALSE(viewport->IsActive());
    viewport->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50));
    EXPECT_TRUE(viewport->IsActive());
    EXPECT_FALSE(m_viewports[0]->IsActive());
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateIdle) << "the first click only activates";
    viewport->SendMessage(WM_LBUTTONUP, 0, At(50, 50));

    CVImageContext* context = viewport->GetImageContext();
    const NVTransform::CSizeImg start = context->GetImageOffset();
    viewport->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50));
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateLeftDown);
    // Moves by exactly 3 pixels on both axes, right and up, which is the largest distance that
    // still counts as a click.
    viewport->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(53, 47));
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateLeftDown) << "3 pixels are no drag";
    EXPECT_EQ(context->GetImageOffset(), start);
    ASSERT_NE(viewport->GetSurface(), nullptr);
    // The scale is read before the drag because it turns screen pixels into image units for the
    // expected offset.
    const NVTransform::CScale scale = viewport->GetSurface()->GetTransform().GetScale();
    viewport->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(54, 50));
    EXPECT_EQ(viewport->GetState(), CUIViewport::statePanning);
    const NVTransform::CSizeImg moved = context->GetImageOffset();
    // The pan covers the full 4 pixels from the press at x 50, not the 1 pixel since the last move
    // at 53, so the distance spent on reaching the threshold is not lost. At a scale of 2, for
    // instance, the image would shift by 2 units.
    EXPECT_DOUBLE_EQ(moved.cx - start.cx, 4 / scale.x);
    EXPECT_DOUBLE_EQ(moved.cy - start.cy, 0.0);
    // The size sent equals the present client size, so the message alone ends the pan, whether or
    // not anything changed.
    viewport->SendMessage(WM_SIZE, SIZE_RESTORED, At(196, 146));
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateIdle) << "a resize ends the pan";
    viewport->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50));
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateLeftDown);
    viewport->SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateIdle) << "focus loss ends it";
}

TEST_F(Viewport, ARightDragWindowsAsTheEngineSaysAndARightClickOpensThePopup) {
    CTestViewport* viewport = Showing(0);
    viewport->Activate(true);
    CVImageContext* context = viewport->GetImageContext();
    viewport->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(60, 60));
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateRightDown);
    // A release without a drag in between opens the popup, at the point of the click.
    viewport->SendMessage(WM_RBUTTONUP, 0, At(60, 60));
    EXPECT_EQ(viewport->popups, 1);
    EXPECT_EQ(viewport->popupAt, CPoint(60, 60));

    viewport->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(60, 60));
    // The expected window is worked out before the move, since the drag changes the very context
    // it starts from. The arguments are the distances of the drag: 70 - 60 = 10 and 55 - 60 = -5.
    const CDWindowLevel expected = CUIViewport::GetNewWindowLevel(context, 10, -5);
    viewport->SendMessage(WM_MOUSEMOVE, MK_RBUTTON, At(70, 55));
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateWindowing);
    const CDWindowLevel& now = context->GetWindowLevel(false);
    EXPECT_DOUBLE_EQ(now.GetCenter(), expected.GetCenter());
    EXPECT_DOUBLE_EQ(now.GetWidth(), expected.GetWidth());
    viewport->SendMessage(WM_RBUTTONUP, 0, At(70, 55));
    // The count still stands at 1 from the earlier click: once a drag has become windowing, its
    // release must not count as a right click.
    EXPECT_EQ(viewport->popups, 1) << "windowing opens no menu";
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateIdle);
}

TEST_F(Viewport, ADoubleClickPinsAndUnpins) {
    CTestViewport* viewport = Showing(0);
    viewport->Activate(true);
    viewport->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 40));
    EXPECT_EQ(viewport->GetType(), CUIViewport::typePinned);
    viewport->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 40));
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeEmpty);
    viewport->EnablePin(false);
    // The unpinning double click left the viewport empty, so the image has to be shown again
    // before the disabled pin can be tried.
    Showing(0);
    viewport->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(40, 40));
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeImage);
}

// A list with one more study adds only that one and keeps what the
// viewports show; a list that drops one clears the screen first.
TEST_F(Viewport, TheStudyListGrowsWhileItKeepsItsStudiesAndStartsAgainOtherwise) {
    std::unique_ptr<CDStudy> mr = NTest::FileStudy("MR_small.dcm");
    ASSERT_TRUE(m_area->SetStudyList({m_ct.get()}));
    CTestViewport* viewport = Showing(0);
    CVImageContext* shown = viewport->GetImageContext();
    EXPECT_EQ(m_area->GetCurrentReport(), CString());
    ASSERT_TRUE(m_area->SetStudyList({m_ct.get(), mr.get()}));
    RG<CDStudy*> studies;
    ASSERT_TRUE(m_area->GetStudyList(&studies));
    EXPECT_EQ(studies, (RG<CDStudy*>{m_ct.get(), mr.get()}));
    // The same context object must still be there; a reload of the same image would show up as a
    // different pointer.
    EXPECT_EQ(viewport->GetImageContext(), shown) << "adding a study kept the screen";
    EXPECT_EQ(m_area->GetCurrentReport(), CString()) << "two studies give no report";
    EXPECT_EQ(m_area->FindImage(NTest::FirstImage(mr.get())->GetInstanceUID()), NTest::FirstImage(mr.get()));

    // The CT study on screen is not in the new list, so its image must vanish from the viewport
    // and from the area's lookup, while the MR study stays.
    ASSERT_TRUE(m_area->SetStudyList({mr.get()}));
    ASSERT_TRUE(m_area->GetStudyList(&studies));
    EXPECT_EQ(studies, (RG<CDStudy*>{mr.get()}));
    EXPECT_EQ(viewport->GetImageContext(), nullptr) << "a dropped study clears the screen";
    EXPECT_EQ(m_area->FindImage(NTest::FirstImage(m_ct.get())->GetInstanceUID()), nullptr);
}

// The window title names the patient of the studies on show. Each load
// brings a patient object of its own: two studies of one patient (same
// name and ID) are still that patient, two patients are "several".
TEST_F(Viewport, TheTitleNamesTheOnePatientOfTwoLoadsAndSaysSeveralForTwoPatients) {
    // Wraps the file's study in a patient object of its own. When another patient is given, its
    // name and ID are copied over, which imitates a second load of the same person.
    auto underPatient = [](const std::string& file, const CDPatient* as) {
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(NTest::FileStudy(file));
        if (as) {
            patient->SetPatientName(as->GetPatientName());
            patient->SetPatientID(as->GetPatientID());
        }
        return patient;
    };
    const auto ct = underPatient("CT_small.dcm", nullptr);
    const auto sameAsCt = underPatient("MR_small.dcm", ct.get());
    const auto mr = underPatient("MR_small.dcm", nullptr);
    // Were the two files to share an ID, the case of two patients would prove nothing.
    ASSERT_NE(ct->GetPatientID(), mr->GetPatientID());
    const NTest::CPaneForgeBundle bundle;
    auto title = [this] {
        CString text;
        m_desk->GetDeskTopWnd(0)->GetMonitorWnd()->GetWindowText(text);
        return text.ToUtf8();
    };
    const std::string several = " - " + CString(CUIMsgStr(10370, 0)).ToUtf8();
    // Makes sure the text was really found in the resources, so that a missing string cannot match
    // a title that lacks it too.
    ASSERT_EQ(several, " - Several patients");
    // The title shows the name in display form, so the expected text goes through the same
    // conversion instead of using the raw value.
    const std::string name =
        " - " + NVevavAzo::GetDisplayString(NDcm::CTag(0x0010, 0x0010), ct->GetPatientName()).ToUtf8();

    ASSERT_TRUE(m_area->SetStudyList({ct->GetStudy(0), sameAsCt->GetStudy(0)}));
    EXPECT_TRUE(title().ends_with(name)) << title();
    ASSERT_TRUE(m_area->SetStudyList({ct->GetStudy(0), mr->GetStudy(0)}));
    EXPECT_TRUE(title().ends_with(several)) << title();
    // The patients are locals that die before TearDown, so the area is made to drop their studies
    // first.
    m_area->SetStudyList({});
}

// Through the desktop's click table: a Ctrl click adds the viewport to the
// selection, a plain click leaves only the clicked one selected.
TEST_F(Viewport, ClicksSelectThroughTheDesktopsClickTable) {
    // Below the desktop's key, as an administrator sets it up.
    CGKey clicks;
    ASSERT_TRUE(clicks.Open(DeskKey(nullptr), L"MouseClicks", true));
    // Just the Ctrl click gets an entry here; the plain click is left to work without one written
    // by the test.
    clicks.SetTagDWORD(L"CTRL_LEFT", 10580);
    CTestViewport* a = Showing(0);
    CTestViewport* b = Showing(1);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    a->SendMessage(WM_LBUTTONUP, 0, At(20, 20));
    EXPECT_TRUE(a->IsActive() && a->IsSelected());
    // The Ctrl key is told by MK_CONTROL in wParam, which a real click would carry as well.
    b->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(20, 20));
    b->SendMessage(WM_LBUTTONUP, MK_CONTROL, At(20, 20));
    // The clicked viewport becomes active, selected and the anchor at once, while the first stays
    // selected though no longer the one clicked last.
    EXPECT_TRUE(b->IsActive() && b->IsSelected() && b->IsAnchor());
    EXPECT_TRUE(a->IsSelected()) << "the Ctrl click added to the selection";
    EXPECT_EQ(b->GetState(), CUIViewport::stateIdle);
    // The first viewport is still selected at this point, so the plain click must do more than
    // select it: it has to drop the other one.
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    a->SendMessage(WM_LBUTTONUP, 0, At(20, 20));
    EXPECT_TRUE(a->IsActive() && a->IsSelected());
    EXPECT_FALSE(b->IsSelected()) << "a plain click keeps only the clicked viewport";
}

} // namespace
