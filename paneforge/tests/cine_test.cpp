// Cines in viewports without a display, over a 20-slice CT series made by
// tests/ct_series.py: what each step shows is checked against pydicom's
// order by Slice Location; the frame slider's marks, snapping and selection
// driven by the mouse messages it gets from the window layer. Linked cines
// over pydicom's CT5N and a copy shifted 10 mm (tests/cinelink_peer.py):
// each follower's frame against numpy's argmin; XA biplane pairs made by
// dcmodify.
#include "hanging_fixture.h"
#include "viewarea_fixture.h"

#include "basecraft/gkey.h"
#include "layoutrules/layout.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/cinelink.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/sliderctrl.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/cinecmd.h"
#include "pixelvane/cinecontext.h"
#include "platform/ui/input.h"
#include "platform/userinput.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using NTest::CGenerated;
using NTest::CTestViewingArea;
using NTest::CTestViewport;
using NTest::Generated;
using NTest::Shown;

// A desktop of one group with a viewing area, CT sorted by Slice Location.
class CCineDeskTest : public NTest::CDeskTest {
protected:
    // The sort rule for CT is set before a study is loaded, since the frame numbers the tests
    // expect count along Slice Location.
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey();
        NTest::SortCtBySliceLocation();
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
    }
    void TearDown() override {
        // The desktop closes while m_study is still alive: the study is a member of the fixture
        // and goes only after TearDown, so the area's plain pointer to it stays valid until then.
        CloseDeskAndPump(m_desk);
        NTest::CDeskTest::TearDown();
    }
    // The study becomes the area's one study.
    void ShowStudy(std::unique_ptr<CDStudy> study) {
        // The fixture keeps ownership; the list handed to the area holds just the raw pointer.
        m_study = std::move(study);
        RG<CDStudy*> list;
        list.Add(m_study.get());
        ASSERT_TRUE(m_area->SetStudyList(list));
    }

    NTest::CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study;
};

class CCineTest : public CCineDeskTest {
protected:
    void SetUp() override {
        CCineDeskTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // code below could use an area that was never created.
        if (HasFatalFailure()) return;
        const CGenerated& ct20 = Generated(20, 2);
        // Indexed by series, then by frame: m_order[1][6] names the image expected at frame 6 of
        // the second series.
        m_order = ct20.order;
        ShowStudy(NTest::LoadGenerated(ct20));
    }
    // A series area of cols viewports of 100 x 120 pixels side by side.
    CUISeriesArea* Row(int cols) {
        auto* area = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(area);
        RG<CRect> rects;
        for (int c = 0; c < cols; ++c) rects.Add(CRect(100 + 100 * c, 100, 200 + 100 * c, 220));
        EXPECT_TRUE(area->Create(CRect(), rects));
        return area;
    }
    // Looks the stack up in the study information on each call. The returned reference keeps the
    // stack alive after the local array is gone, and its address can be compared with a stack's
    // GetOriginal.
    ref_ptr<CUIContextStack> Stack(int index) {
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
        return ref_ptr<CUIContextStack>(stacks[index]);
    }
    static CTestViewport* At(CUISeriesArea* area, int i) { return static_cast<CTestViewport*>(area->GetViewportAt(i)); }
    // The frame a cine viewport shows, checked against pydicom's order.
    void ExpectFrame(CUIViewport* viewport, int series, int frame) {
        CVCineContext* cine = viewport->GetCineContext();
        ASSERT_TRUE(cine);
        EXPECT_EQ(cine->GetCurrentFrameIndex(), frame);
        EXPECT_EQ(Shown(viewport), m_order[static_cast<std::size_t>(series)][static_cast<std::size_t>(frame)]);
        if (viewport->HasCineCtrl()) {
            EXPECT_EQ(viewport->GetCineCtrl()->GetPos(), frame);
        }
    }

    std::vector<std::vector<std::string>> m_order;
};

class ViewportCine : public CCineTest {};
class CineSlider : public NTest::CDeskTest {};

// Takes one viewport through a whole cine: refused, started paused at the stack's position 3,
// stepped, run at changing speeds and stopped. The parts build on each other's state, so their
// order matters.
TEST_F(ViewportCine, TwentyFramesStepWrapKeepTheirRangeAndSpeed) {
    CUISeriesArea* area = Row(1);
    area->DisplayStack(Stack(0), 3);
    CTestViewport* viewport = At(area, 0);
    {
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        // The refusal must also leave one log entry with this number. The block ends the capture
        // before the cine is started for real.
        EXPECT_FALSE(area->StartCine(viewport)) << "the viewport allows no cine";
        EXPECT_EQ(log.Logged(13379).size(), 1u);
    }
    viewport->allowCine = true;
    ASSERT_TRUE(area->StartCine(viewport));
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeCine);
    EXPECT_EQ(area->GetContextStack(), nullptr) << "a lone viewport's area gives its stack to the cine";
    CVCineContext* cine = viewport->GetCineContext();
    ASSERT_TRUE(cine);
    EXPECT_TRUE(cine->IsCinePaused());
    EXPECT_TRUE(viewport->HasCineCtrl()) << "a paused cine shows its slider";
    EXPECT_TRUE(viewport->IsStatic());
    ExpectFrame(viewport, 0, 3);

    // While the cine lasts, the viewport's stack view is the cine controller itself, so Navigate
    // and SelectFrame below drive the cine and not a plain stack.
    IStackView* view = viewport->GetStackView();
    ASSERT_EQ(view, viewport->GetCineController());
    // Each case starts at the frame the one before left: 3, 2, 0, 19, 0, 19, 18. Setting the range
    // 5 to 9 does not move frame 18; the next step enters the range at 5, and from there steps
    // wrap between 5 and 9. Selecting frame 12 directly works although it lies outside the range.
    struct Case {
        const char* name;
        std::function<void()> step;
        int frame;
    } const cases[] = {
        {"back one", [&] { view->Navigate(false, scrollImage); }, 2},
        {"to the first", [&] { view->Navigate(false, scrollEnd); }, 0},
        {"back from the first wraps", [&] { view->Navigate(false, scrollPage); }, 19},
        {"on from the last wraps", [&] { view->Navigate(true, scrollImage); }, 0},
        {"to the last", [&] { view->Navigate(true, scrollEnd); }, 19},
        {"previous frame", [&] { viewport->PrevFrame(); }, 18},
        {"range 5 to 9 leaves the frame", [&] { cine->SetFrameMinMax(5, 9); }, 18},
        {"next frame from outside the range", [&] { viewport->NextFrame(); }, 5},
        {"previous frame at the range's start", [&] { viewport->PrevFrame(); }, 9},
        {"next frame at the range's end", [&] { viewport->NextFrame(); }, 5},
        {"next frame inside the range", [&] { viewport->NextFrame(); }, 6},
        {"select frame 12 of the stack", [&] {
             // The frame is named by its image and the frame index within that image, the same
             // pair that is refused below for an image of the other series.
             const CVImageContext* frame = cine->GetFrame(12);
             ASSERT_TRUE(view->CanSelectFrame(frame->GetImage(), frame->GetFrameIndex()));
             view->SelectFrame(frame->GetImage(), frame->GetFrameIndex());
         }, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        ExpectFrame(viewport, 0, c.frame);
    }
    const CVImageContext* other = Stack(1)->GetImageContexts()[0];
    EXPECT_FALSE(view->CanSelectFrame(other->GetImage(), other->GetFrameIndex())) << "a frame of another series";
    // Opens the range to all 20 frames again, so the speed checks do not run under the narrow one.
    cine->SetFrameMinMax(0, 19);

    // The user's steps change a running cine's speed, kept within 1 to 200.
    struct Speed {
        int from;
        bool up;
        int to;
    } const speeds[] = {{200, true, 200}, {199, true, 200}, {1, false, 1}, {2, false, 1}, {1, true, 2}};
    // The same Navigate call that moves a paused cine by one image changes the speed of a running
    // one, so the cine has to run before the speed cases.
    viewport->SetCinePaused(false);
    EXPECT_FALSE(viewport->IsStatic());
    for (const Speed& s : speeds) {
        viewport->SetCineSpeed(s.from);
        view->Navigate(s.up, scrollImage);
        EXPECT_EQ(cine->GetSpeed(), s.to) << s.from << (s.up ? " up" : " down");
    }
    EXPECT_TRUE(viewport->CanChangeCineMode(CINE_ON, CINE_DOWN));
    viewport->SetCinePaused(true);

    // Taking the controller away ends the cine and returns the stack it had checked out. That
    // stack is not the study's own object but points to it through GetOriginal.
    ref_ptr<CUIContextStack> stopped = viewport->SetCineController(nullptr);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->GetOriginal(), Stack(0).get());
    EXPECT_FALSE(stopped->IsCheckedOut()) << "the stack is given back";
    EXPECT_EQ(viewport->GetType(), CUIViewport::typeImage);
    EXPECT_FALSE(viewport->HasCineCtrl());
}

TEST_F(ViewportCine, OnlyTheFullScreenViewportStepsAndWaitingInputSkipsTheStep) {
    // The second viewport shows the next image of the same stack, so the two cines start at frames
    // 0 and 1 and can be told apart.
    CUISeriesArea* area = Row(2);
    area->DisplayStack(Stack(0), 0);
    CTestViewport* left = At(area, 0);
    CTestViewport* right = At(area, 1);
    left->allowCine = right->allowCine = true;
    ASSERT_TRUE(area->StartCine(left));
    ASSERT_TRUE(area->StartCine(right));
    ExpectFrame(left, 0, 0);
    ExpectFrame(right, 0, 1);
    // The message answers 1 when it was dealt with and 0 when the step was put off because input
    // waits.
    EXPECT_EQ(left->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 1);
    EXPECT_EQ(right->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 1);
    ExpectFrame(left, 0, 1);
    ExpectFrame(right, 0, 2);

    CUIViewingAreaWnd* wnd = m_area->GetViewingAreaWndForChild(right);
    ASSERT_TRUE(wnd);
    wnd->SetFullScreen(right);
    // With the right viewport full screen, the left one still answers 1 but stays at frame 1,
    // while the right one goes from 2 to 3.
    EXPECT_EQ(left->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 1);
    EXPECT_EQ(right->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 1);
    ExpectFrame(left, 0, 1);
    ExpectFrame(right, 0, 3);

    // Marks a key as waiting. The next step must give way to it: the answer is 0 and the frame
    // stays at 3.
    NPlat::NoteUserInput(QS_KEY);
    EXPECT_EQ(right->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 0) << "a key waits";
    ExpectFrame(right, 0, 3);
    wnd->SetFullScreen(nullptr);
}

TEST_F(ViewportCine, WheelAndSliderStepThePausedCine) {
    CUISeriesArea* area = Row(1);
    area->DisplayStack(Stack(0), 5);
    CTestViewport* viewport = At(area, 0);
    viewport->allowCine = true;
    ASSERT_TRUE(area->StartCine(viewport));
    // The wheel message below goes to the desktop window, not to the viewport, so the viewport
    // must be the active one to receive the step.
    viewport->Activate(true);
    CWnd* deskWnd = m_desk->GetDeskTopWnd(0);
    // Deltas 60, 60, -120 navigate by 0, 1 and -1: a positive step goes back.
    for (const auto& [delta, frame] : std::vector<std::pair<short, int>>{{60, 5}, {60, 4}, {-120, 5}}) {
        // The delta travels in the high word; the cast keeps the bits of a negative one, so -120
        // is sent as 65416. The first 60 is half a notch and moves nothing, the second completes
        // it and steps back to 4.
        deskWnd->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
        ExpectFrame(viewport, 0, frame);
    }

    // The slider's thumb pauses a running cine and shows its frame; a new
    // selection becomes the cine range.
    ASSERT_TRUE(viewport->HasCineCtrl());
    CUISliderCtrl* slider = viewport->GetCineCtrl();
    CRect client, strip;
    viewport->GetClientRect(&client);
    slider->GetWindowRect(&strip);
    // The slider reports screen coordinates; they are turned into the viewport's own so that the
    // strip can be compared with its client area. It must fill the right edge from top to bottom.
    viewport->ScreenToClient(&strip);
    EXPECT_EQ(strip, CRect(client.right - viewport->GetCineCtrlWidth(), 0, client.right, client.bottom));
    EXPECT_EQ(viewport->GetDisplayRect().right, strip.left) << "the image leaves the slider its strip";
    // The cine has to run here, or the pause that the thumb message causes could not be seen.
    viewport->SetCinePaused(false);
    // Sends what the slider would send to its parent: the code in the low word, position 12 in the
    // high word and the slider's handle.
    viewport->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), reinterpret_cast<LPARAM>(slider->m_hWnd));
    EXPECT_TRUE(viewport->GetCineContext()->IsCinePaused());
    ExpectFrame(viewport, 0, 12);
    slider->SetSelection(4, 14);
    // The position word is 0, so the range 4 to 14 can only come from the slider's selection. The
    // marks then follow the new range, both ends included.
    viewport->SendMessage(WM_VSCROLL, MAKEWPARAM(CUISliderCtrl::SB_SELECTIONCHANGED, 0), reinterpret_cast<LPARAM>(slider->m_hWnd));
    int first = 0, last = 0;
    viewport->GetCineContext()->GetFrameMinMax(&first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(4, 14));
    EXPECT_TRUE(slider->IsMarked(4) && slider->IsMarked(14) && !slider->IsMarked(3) && !slider->IsMarked(15));
}

TEST_F(ViewportCine, AProtocolsCineViewportStartsAtItsStacksStartPosition) {
    // The second series was active at slice 6: the walk of pending stacks starts there.
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({NTest::Area(1, 1, 1)}).get(), nullptr));
    // Belongs to the first layout, so it serves just to set the starting state; after the second
    // protocol the viewport is fetched again from the sub-area.
    CUISeriesArea* before = m_area->GetViewingSubArea(0)->GetSeriesArea(0);
    before->DisplayStack(Stack(1), 6);
    before->GetViewportAt(0)->Activate(true);

    // The three values of CineProp come back below as a paused cine, speed 12 and direction up.
    // The protocol starts the cine itself, without a call to StartCine.
    const std::wstring layout = L"[L LayoutName(\"cine\") SplitNone [S No(1) SplitNone "
                                L"[V No(1) CineProp(Manual,12,Up) V] S] L]";
    ref_ptr<CVLayout> cine(new CVLayout(CString(layout.c_str()), CCtlMonitorConfig{1, 2}));
    ASSERT_TRUE(cine->IsValid()) << cine->GetLastParseError().ToUtf8();
    ASSERT_TRUE(m_area->ApplyHangingProtocol(cine.get(), nullptr));
    CUIViewport* viewport = m_area->GetViewingSubArea(0)->GetSeriesArea(0)->GetViewportAt(0);
    ASSERT_EQ(viewport->GetType(), CUIViewport::typeCine);
    // Series index 1 and frame 6 are where the earlier layout stood, so the protocol's cine
    // neither falls back to the first series nor starts at frame 0.
    ExpectFrame(viewport, 1, 6);
    CVCineContext* context = viewport->GetCineContext();
    EXPECT_TRUE(context->IsCinePaused()) << "type Manual";
    EXPECT_EQ(context->GetSpeed(), 12);
    EXPECT_EQ(context->GetDirection(), CINE_UP);
}

// ---- the slider ----------------------------------------------------------------------------

class CSliderParent : public CWnd {
public:
    std::vector<std::pair<int, int>> scrolled; // code, position
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        // Notes each scroll message in order before the normal handling. The position is read as a
        // signed 16-bit number.
        if (message == WM_VSCROLL) scrolled.emplace_back(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

// The point of the slider at a (fractional) value of its range.
CPoint At(const CUISliderCtrl& slider, double value) {
    // The slider is vertical, but its channel rectangle is given as if it lay flat, so left and
    // width here run along y. x = 16 is the middle of the 32 pixel wide control.
    CRect channel;
    slider.GetChannelRect(&channel);
    // Leaves two pixels free at both ends of the channel. The value is placed in proportion: 4.5
    // in a range of 0 to 9 falls halfway. The range needs more than one position, since its length
    // is the divisor.
    const double width = channel.Width() - 4;
    const int min = slider.GetRangeMin(), max = slider.GetRangeMax();
    return CPoint(16, channel.left + 2 + static_cast<int>(std::lround((value - min) * width / (max - min))));
}

// Checks marks, snapping, a thumb drag and selection drags on one slider, with the parent
// recording what it is told. Later parts rely on the marks 2, 3 and 7 left by the first.
TEST_F(CineSlider, MarksFollowTheRangeThumbDragsSnapAndTheSelectionNeverRunsBackwards) {
    CSliderParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 200, 300), nullptr, 0));
    CUISliderCtrl slider;
    EXPECT_EQ(slider.GetMarkCount(), 101) << "a new slider spans 0 to 100";
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS | TBS_VERT | TBS_LEFT | TBS_ENABLESELRANGE,
                              CRect(0, 0, 32, 236), &parent, 100));
    // Both ends count, so 0 to 9 gives ten marks.
    slider.SetRange(0, 9);
    ASSERT_EQ(slider.GetMarkCount(), 10);
    for (int p : {2, 3, 7}) slider.SetMark(p, true);
    slider.SetMark(12, true); // outside: ignored
    // Positions 0 to 4 go and the marks move with their values, not their places in the list: 7
    // stays marked. When the range grows back, 2 and 3 return unmarked, which is why they are set
    // again afterwards.
    slider.SetRange(5, 9);
    EXPECT_EQ(slider.GetMarkCount(), 5) << "five marks dropped at the front";
    EXPECT_TRUE(slider.IsMarked(7));
    EXPECT_FALSE(slider.IsMarked(5));
    slider.SetRange(0, 9);
    EXPECT_EQ(slider.GetMarkCount(), 10);
    EXPECT_FALSE(slider.IsMarked(2)) << "positions that come back are unmarked";
    for (int p : {2, 3}) slider.SetMark(p, true);

    // Snapping: marked 2, 3 and 7.
    struct Snap {
        // The nearest marked position wins, measured from the exact point. 4.7 is 1.7 from 3 and
        // 2.3 from 7, so it gives 3; at 5.3 the distances swap and it gives 7. Values beyond the
        // outermost marks go to 2 or 7.
        double value;
        int position;
    } const snaps[] = {{0, 2}, {1.2, 2}, {2.6, 3}, {4.7, 3}, {5.3, 7}, {6.4, 7}, {9, 7}};
    for (const Snap& s : snaps) {
        int position = -1;
        EXPECT_TRUE(slider.SnappedPositionAt(At(slider, s.value), &position));
        EXPECT_EQ(position, s.position) << "at " << s.value;
    }

    // A drag of the thumb over unmarked positions lands on marked ones.
    slider.SetPos(3);
    CRect thumb;
    slider.GetThumbRect(&thumb);
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(thumb.CenterPoint().x), static_cast<WORD>(thumb.CenterPoint().y)));
    EXPECT_EQ(slider.GetDragMode(), CUISliderCtrl::dragThumb);
    // 8.8 lies past the last mark, so the thumb stops at 7.
    const CPoint far = At(slider, 8.8);
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(far.x), static_cast<WORD>(far.y)));
    EXPECT_EQ(slider.GetPos(), 7);
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(far.x), static_cast<WORD>(far.y)));
    EXPECT_EQ(slider.GetDragMode(), CUISliderCtrl::dragNone);
    // The press, the move and the release report one message each; the closing one carries
    // position 0, not the thumb's.
    const std::vector<std::pair<int, int>> thumbMoves{{SB_THUMBPOSITION, 3}, {SB_THUMBPOSITION, 7}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(parent.scrolled, thumbMoves);

    // Presses beside the thumb move the selection's start or end, which
    // stop at the other end.
    slider.SetSelection(2, 6);
    slider.SetPos(5);
    // The cases run on from each other, beginning with 2 to 6. Pressing at 1 gives 1 to 6;
    // dragging the start to 8.6 stops it at the end, 6 to 6; pressing at 8 gives 6 to 8; dragging
    // the end to 0.2 stops it at the start, 6 to 6. Positions 1 and 8 are unmarked, so the
    // selection does not snap as the thumb does.
    struct Press {
        double down, to;
        CUISliderCtrl::EDragMode mode;
        int start, end;
    } const presses[] = {
        {1, 1, CUISliderCtrl::dragSelStart, 1, 6},
        {0.4, 8.6, CUISliderCtrl::dragSelStart, 6, 6},
        {8.0, 8.0, CUISliderCtrl::dragSelEnd, 6, 8},
        {8.6, 0.2, CUISliderCtrl::dragSelEnd, 6, 6},
    };
    for (const Press& p : presses) {
        parent.scrolled.clear();
        const CPoint down = At(slider, p.down), to = At(slider, p.to);
        slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(down.x), static_cast<WORD>(down.y)));
        EXPECT_EQ(slider.GetDragMode(), p.mode);
        slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(to.x), static_cast<WORD>(to.y)));
        slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(to.x), static_cast<WORD>(to.y)));
        int start = 0, end = 0;
        slider.GetSelection(start, end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(p.start, p.end)) << p.down << " to " << p.to;
        // Has to be an ASSERT, because front() on an empty list is undefined.
        ASSERT_FALSE(parent.scrolled.empty());
        EXPECT_EQ(parent.scrolled.front().first, CUISliderCtrl::SB_SELECTIONCHANGED);
        EXPECT_EQ(slider.GetPos(), 5) << "the thumb stays";
    }
    // The child window goes before its parent, and both go before the local objects behind them
    // are destroyed.
    slider.DestroyWindow();
    parent.DestroyWindow();
}

// ---- linked cines ----------------------------------------------------------------------------

const std::string kCt5n = NTest::kPydicomTestFiles + "dicomdirtests/98892001/CT5N";

// The files of a folder as one study, sorted once all are in.
std::unique_ptr<CDStudy> FolderStudy(const std::vector<std::string>& folders) {
    auto study = std::make_unique<CDStudy>();
    // Holds the sorting back until the batch ends, which happens as the function returns. Its raw
    // pointer is still good then: returning the study moves the owning pointer, not the study
    // itself.
    CDStudy::CImageBatch batch(study.get());
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // These two names are not images. Any other entry in the folder has to load, or the
            // test fails.
            if (entry.path().filename() == "done" || entry.path().filename() == "lock") continue;
            EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(entry.path().string()))));
        }
    }
    return study;
}

class CineLink : public CCineDeskTest {
protected:
    void SetUp() override {
        CCineDeskTest::SetUp();
        // A static local, so the script makes the data once per test program however many tests
        // use this fixture. A failure is reported in the test that ran first.
        static const bool made = [] {
            std::string out;
            EXPECT_EQ(NTest::Run(Peer() + " make " + Data() + " 2>&1", &out), 0) << out;
            return true;
        }();
        (void)made;
    }
    static std::string Peer() { return std::string(LV_PYDICOM_PYTHON) + " " + LV_CINELINK_PEER; }
    static std::string Data() { return std::string(LV_CT_SERIES_DIR) + "/cinelink"; }
    void Show(const std::vector<std::string>& folders) { ShowStudy(FolderStudy(folders)); }
    // The stack of the series that holds the file.
    ref_ptr<CUIContextStack> StackOf(const std::string& file) {
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
        for (const ref_ptr<CUIContextStack>& stack : stacks)
            for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts())
                if (context->GetImage()->GetURL().ToUtf8() == file) return stack;
        ADD_FAILURE() << "no stack holds " << file;
        return ref_ptr<CUIContextStack>();
    }
    // A series area of one viewport, the n-th from the left, showing the stack at a position.
    CTestViewport* Viewport(int n, ref_ptr<CUIContextStack> stack, int position) {
        auto* area = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(area);
        RG<CRect> rects;
        rects.Add(CRect(10 + 110 * n, 100, 110 + 110 * n, 220));
        EXPECT_TRUE(area->Create(CRect(), rects));
        area->DisplayStack(stack, position);
        auto* viewport = static_cast<CTestViewport*>(area->GetViewportAt(0));
        viewport->allowCine = true;
        return viewport;
    }
    // Lists the files in the stack's frame order, so a place in the list is a frame index.
    static std::vector<std::string> Files(CUIViewport* viewport) {
        std::vector<std::string> files;
        for (const ref_ptr<CVImageContext>& context : viewport->GetContextStack()->GetImageContexts())
            files.push_back(context->GetImage()->GetURL().ToUtf8());
        return files;
    }
};

// Follows a link from finding its viewports through two masters to its end. The expected frames
// are computed by the Python script from the same files, not by the code under test.
TEST_F(CineLink, FollowersShowTheFrameNumpyPicksForEveryMasterFrame) {
    Show({kCt5n, Data() + "/shifted"});
    const std::string ct5n = kCt5n + "/2062";
    CTestViewport* master = Viewport(0, StackOf(ct5n), 1);
    CTestViewport* shifted = Viewport(1, StackOf(Data() + "/shifted/s0.dcm"), 3);
    CTestViewport* sibling = Viewport(2, StackOf(Data() + "/shifted/s0.dcm"), 0);
    CTestViewport* unlinked = Viewport(3, StackOf(ct5n), 4);
    // The order counts: the link's offsets and master index refer to places in this list, so
    // shifted is 1 and sibling is 2. The viewport named unlinked stays out.
    std::vector<CTestViewport*> linked{master, shifted, sibling};
    std::vector<const CDImage*> shownAtLink;
    // Kept before linking, because the images on show at that moment fix the offsets. The
    // viewports soon show other frames, and the second comparison still needs these.
    for (CTestViewport* viewport : linked) shownAtLink.push_back(viewport->GetImageContext()->GetImage());

    RG<CUIViewport*> found;
    EXPECT_FALSE(CVCineLink::FindLinkableViewports(&found, m_desk, sortSliceLocation)) << "no active viewport";
    master->Activate(true);
    EXPECT_FALSE(CVCineLink::FindLinkableViewports(&found, m_desk, sortSliceLocation)) << "none selected, four in all";
    // With four viewports and no selection there is no clear choice. Once two are selected,
    // exactly those are found, in their order from left to right.
    master->Select(true);
    shifted->Select(true);
    ASSERT_TRUE(CVCineLink::FindLinkableViewports(&found, m_desk, sortSliceLocation));
    ASSERT_EQ(found.GetSize(), 2);
    EXPECT_TRUE(found[0] == master && found[1] == shifted);

    RG<CUIViewport*> viewports;
    for (CTestViewport* viewport : linked) viewports.Add(viewport);
    auto owned = std::make_unique<CVCineLink>(viewports, sortSliceLocation, 0.5, false);
    // The area takes over ownership below; this plain pointer is good for as long as the area
    // keeps the link.
    CVCineLink* link = owned.get();
    m_area->SetCineLink(std::move(owned));
    EXPECT_FALSE(link->IsLinkPresent()) << "no master yet";
    // Naming the master is what puts the link in force and turns the three viewports into paused
    // cines.
    m_area->SetCineLinkMaster(master);
    ASSERT_TRUE(link->IsLinkPresent());
    EXPECT_EQ(link->GetMasterViewportIndex(), 0);
    // Viewports 1 and 2 show the same stack, at positions 3 and 0 when linked, and yet must move
    // together.
    EXPECT_DOUBLE_EQ(link->GetOffset(1), link->GetOffset(2)) << "sibling stacks share one offset";
    for (CTestViewport* viewport : linked) {
        EXPECT_EQ(viewport->GetType(), CUIViewport::typeCine);
        EXPECT_TRUE(viewport->GetCineContext()->IsCinePaused());
        EXPECT_TRUE(viewport->HasCineCtrl()) << "a paused master: every slider shows";
    }

    // Each master frame of its range, in order and round again, against numpy.
    const auto expectFollowing = [&](const std::vector<CTestViewport*>& order) {
        std::ostringstream request;
        request << "{\"viewports\": [";
        for (std::size_t v = 0; v < order.size(); ++v) {
            const std::vector<std::string> files = Files(order[v]);
            // The order passed in may differ from that of linked, so the viewport's place there is
            // looked up to find its image.
            const auto at = std::find(linked.begin(), linked.end(), order[v]) - linked.begin();
            int shown = -1;
            for (std::size_t f = 0; f < files.size(); ++f)
                if (CString::FromUtf8(files[f]) == shownAtLink[static_cast<std::size_t>(at)]->GetURL()) shown = static_cast<int>(f);
            request << (v ? ", " : "") << "{\"shown\": " << shown << ", \"files\": [";
            for (std::size_t f = 0; f < files.size(); ++f) request << (f ? ", " : "") << "\"" << files[f] << "\"";
            request << "]}";
        }
        request << "]}";
        std::string out;
        ASSERT_EQ(NTest::Run(Peer() + " follow '" + request.str() + "' 2>&1", &out), 0) << out;
        const std::vector<std::string> lines = NTest::NonEmptyLines(out);
        ASSERT_GE(lines.size(), 2u);
        int first = 0, last = 0;
        // The first line holds the range; each later line begins with the master's frame, followed
        // by one frame per follower in the order of the request.
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "range %d %d", &first, &last), 2) << lines[0];
        CVCineContext* cine = order[0]->GetCineContext();
        int low = -1, high = -1;
        cine->GetFrameMinMax(&low, &high);
        EXPECT_EQ(std::make_pair(low, high), std::make_pair(first, last)) << "the range all stacks cover";
        // Puts the master on the first frame of the range, so that it and the script's lines
        // advance in step.
        order[0]->SetCurrentFrameIndex(first);
        // The second round proves the wrap: the step after the last line of the first round must
        // bring the master and its followers back to the first.
        for (int round = 0; round < 2; ++round)
            for (std::size_t line = 1; line < lines.size(); ++line) {
                std::istringstream expected(lines[line]);
                int frame = -1;
                expected >> frame;
                EXPECT_EQ(cine->GetCurrentFrameIndex(), frame);
                for (std::size_t v = 1; v < order.size(); ++v) {
                    int follower = -1;
                    expected >> follower;
                    EXPECT_EQ(order[v]->GetCineContext()->GetCurrentFrameIndex(), follower)
                        << "master frame " << frame << ", follower " << v;
                    const RGR<CVImageContext>& frames = order[v]->GetContextStack()->GetImageContexts();
                    // Checked before the frame is used as an index; a line that is too short also
                    // ends here. The UID below then shows that the image was changed too, not just
                    // the index.
                    ASSERT_TRUE(follower >= 0 && follower < frames.GetSize());
                    EXPECT_EQ(Shown(order[v]), frames[follower]->GetImage()->GetInstanceUID().ToString().ToUtf8());
                }
                order[0]->NextFrame();
            }
    };
    {
        SCOPED_TRACE("CT5N master");
        expectFollowing(linked);
    }

    // A playing master hides the sliders and keeps the followers moving.
    master->SetCinePaused(false);
    EXPECT_FALSE(link->IsMasterPaused());
    for (CTestViewport* viewport : linked) EXPECT_FALSE(viewport->HasCineCtrl());
    EXPECT_FALSE(shifted->IsStatic()) << "a paused follower of a playing master";
    master->SetCinePaused(true);
    EXPECT_TRUE(shifted->IsStatic());
    EXPECT_TRUE(shifted->HasCineCtrl());

    // An unlinked viewport made active leaves the master; a follower made active takes over.
    unlinked->Activate(true);
    EXPECT_EQ(link->GetMasterViewportIndex(), 0);
    shifted->Activate(true);
    EXPECT_EQ(link->GetMasterViewportIndex(), 1);
    {
        SCOPED_TRACE("shifted master");
        // The same check with the new master in front; the script works out the range and frames
        // afresh from its side.
        expectFollowing({shifted, master, sibling});
    }

    // A linked viewport that goes (a new layout) ends the link.
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({NTest::Area(1, 1, 1)}).get(), nullptr));
    // The area has dropped the link, so the plain pointer from above must not be used from here
    // on.
    EXPECT_EQ(m_area->GetCineLink(), nullptr);
}

// Links a long and a short stack and checks that the master is confined to what both have, while
// the follower keeps its full range.
TEST_F(CineLink, TheMasterPlaysOnlyThePositionsEveryStackCovers) {
    // Instance Numbers 0..99 and 20..59, both viewports at number 30: equal offsets.
    Show({Data() + "/numbers"});
    // Finds the frame with Instance Number 30: index 30 in the stack that starts at 0, index 10 in
    // the one that starts at 20. Gives -1 if there is none.
    const auto at30 = [](const ref_ptr<CUIContextStack>& stack) {
        for (int i = 0; i < stack->GetCount(); ++i) {
            int number = -1;
            if (stack->GetImageContexts()[i]->GetImage()->GetImageNumber(&number) && number == 30) return i;
        }
        return -1;
    };
    const ref_ptr<CUIContextStack> hundred = StackOf(Data() + "/numbers/n0_000.dcm");
    const ref_ptr<CUIContextStack> forty = StackOf(Data() + "/numbers/n1_020.dcm");
    CTestViewport* master = Viewport(0, hundred, at30(hundred));
    CTestViewport* follower = Viewport(1, forty, at30(forty));
    RG<CUIViewport*> viewports;
    viewports.Add(master);
    viewports.Add(follower);
    m_area->SetCineLink(std::make_unique<CVCineLink>(viewports, sortImageNumber, 0.0, false));
    m_area->SetCineLinkMaster(master);
    CVCineLink* link = m_area->GetCineLink();
    ASSERT_TRUE(link && link->IsLinkPresent());
    // The offset is the sort value of the image on show, here its number, not its index: 30 for
    // both although they stand at frames 30 and 10.
    EXPECT_DOUBLE_EQ(link->GetOffset(0), 30);
    EXPECT_DOUBLE_EQ(link->GetOffset(1), 30);
    int first = -1, last = -1;
    master->GetCineContext()->GetFrameMinMax(&first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(20, 59)) << "the frames of numbers 20 and 59";
    follower->GetCineContext()->GetFrameMinMax(&first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 39)) << "a follower keeps all its frames";
    // Frame 59 is the master's last allowed one. The next step goes to 20, number 20, which is the
    // follower's frame 0; the step back returns to 59, the follower's frame 39.
    master->SetCurrentFrameIndex(59);
    master->NextFrame();
    EXPECT_EQ(master->GetCineContext()->GetCurrentFrameIndex(), 20) << "the master wraps inside the range";
    EXPECT_EQ(follower->GetCineContext()->GetCurrentFrameIndex(), 0);
    master->PrevFrame();
    EXPECT_EQ(follower->GetCineContext()->GetCurrentFrameIndex(), 39);

    // The user stops the master's cine: the link ends.
    master->SetCineController(nullptr);
    EXPECT_EQ(m_area->GetCineLink(), nullptr);
}

// Sets the limit for repeated values: with five equal locations in ten images the location cannot
// link, with four it can.
TEST_F(CineLink, FiveEqualLocationsOfTenAreNoLinkMethodFourAre) {
    Show({Data() + "/ten5", Data() + "/ten4"});
    CTestViewport* five = Viewport(0, StackOf(Data() + "/ten5/t0.dcm"), 0);
    CTestViewport* four = Viewport(1, StackOf(Data() + "/ten4/t0.dcm"), 0);
    struct Case {
        CUIViewport* viewport;
        ESortSeries method;
        bool valid;
        const char* name;
    } const cases[] = {
        {five, sortSliceLocation, false, "five of ten share the first location"},
        {four, sortSliceLocation, true, "four of ten"},
        {five, sortIndexNumber, true, "the index always serves"},
        {five, sortImageNumber, true, "numbers 1 to 10"},
        {four, sortStageView, false, "no stages in a CT"},
    };
    // The refusal concerns the method, not the viewport: the stack refused by location is accepted
    // by index and by image number, whose values do not repeat.
    for (const Case& c : cases) EXPECT_EQ(CVCineLink::IsValidLinkMethod(c.viewport, c.method), c.valid) << c.name;
    // Without a viewport even the index, which otherwise serves for any stack here, is refused.
    EXPECT_FALSE(CVCineLink::IsValidLinkMethod(nullptr, sortIndexNumber));
}

TEST_F(CineLink, AnXaBiplanePairMadeByDcmodifyGetsOffsetZero) {
    NTest::CTempDir dir;
    const std::string folder = dir / "xa";
    std::filesystem::create_directories(folder);
    // a and b name each other as planes A and B; c claims plane B of an image that is not there.
    struct Plane {
        // The unique identifier also gives the series one, with .1 added, so each file becomes a
        // series and a stack of its own.
        const char* name;
        const char* uid;
        const char* plane;
        const char* other;
    } const planes[] = {{"a", "2.25.9001", "BIPLANE A", "2.25.9002"},
                        {"b", "2.25.9002", "BIPLANE B", "2.25.9001"},
                        {"c", "2.25.9003", "BIPLANE B", "2.25.9999"}};
    for (const Plane& p : planes) {
        const std::string file = folder + "/" + p.name + ".dcm";
        // Copies a CT file and rewrites it as an XA image: -m changes values, -i inserts the image
        // type and the reference to the other plane, and -nb leaves no backup file in the folder,
        // which is read as a whole later. The single quotes keep the backslashes that separate the
        // parts of the image type.
        ASSERT_EQ(NTest::Run("cp " + NTest::kPydicomTestFiles + "CT_small.dcm " + file + " && dcmodify -nb -m " +
                             "'(0008,0016)=1.2.840.10008.5.1.4.1.1.12.1' -m '(0008,0018)=" + p.uid +
                             "' -m '(0008,0060)=XA' -i '(0008,0008)=ORIGINAL\\PRIMARY\\" + p.plane +
                             "' -m '(0020,000e)=" + p.uid + ".1' -i '(0008,1140)[0].(0008,1150)=" +
                             "1.2.840.10008.5.1.4.1.1.12.1' -i '(0008,1140)[0].(0008,1155)=" + p.other + "' " + file +
                             " 2>&1"),
                  0)
            << p.name;
    }
    std::string out;
    // Reads one file back first, so that wrong offsets below cannot come from edits that never
    // took hold.
    NTest::Run("dcmdump +P 0008,0008 +P 0008,1155 " + folder + "/a.dcm 2>&1", &out);
    ASSERT_NE(out.find("BIPLANE A"), std::string::npos) << out;
    ASSERT_NE(out.find("2.25.9002"), std::string::npos) << out;
    Show({folder});
    CTestViewport* a = Viewport(0, StackOf(folder + "/a.dcm"), 0);
    CTestViewport* b = Viewport(1, StackOf(folder + "/b.dcm"), 0);
    CTestViewport* c = Viewport(2, StackOf(folder + "/c.dcm"), 0);
    // Builds a link that is never given to the area and reads both offsets before it is destroyed,
    // so the pairs can be tried one after the other. The last argument turns on biplane mode.
    const auto offsets = [](CUIViewport* x, CUIViewport* y) {
        RG<CUIViewport*> viewports;
        viewports.Add(x);
        viewports.Add(y);
        CVCineLink link(viewports, sortIndexNumber, 0.0, true);
        EXPECT_TRUE(link.IsBiplaneMode());
        return std::make_pair(link.GetOffset(0), link.GetOffset(1));
    };
    // Tried in both orders, since either plane may come first in the list.
    EXPECT_EQ(offsets(a, b), std::make_pair(0.0, 0.0)) << "the pair lines up unshifted";
    EXPECT_EQ(offsets(b, a), std::make_pair(0.0, 0.0));
    // Without the pair each viewport's offset is its position: image 0 of series 0, 1 or 2 of the study.
    const std::pair<double, double> unpaired = offsets(a, c);
    EXPECT_NE(unpaired.first, unpaired.second) << "a and c are no pair";
    // Taking the remainder by 100000 removes the series part of an offset and leaves the image
    // part. The two remainders add up to 0 because both viewports show image 0.
    EXPECT_EQ(std::fmod(unpaired.first, 100000.0) + std::fmod(unpaired.second, 100000.0), 0.0);
}

} // namespace
