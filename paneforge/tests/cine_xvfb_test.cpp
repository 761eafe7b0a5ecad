// A cine's frame slider on a real X display (Xvfb), driven by xdotool over
// a 20-slice CT series made by tests/ct_series.py: a thumb dragged over
// unmarked positions lands on the nearest frame of the cine range, a click
// before the thumb moves the range's start, a drag pauses a running cine
// and shows the dragged frame, and the marks are painted as the committed
// picture shows them; a cine step that meets a waiting key is skipped.
#include "deskonx_fixture.h"
#include "hanging_fixture.h"
#include "viewarea_fixture.h"

#include "basecraft/gkey.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/sliderctrl.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/cinecmd.h"
#include "pixelvane/cinecontext.h"
#include "platform/userinput.h"
#include "testsupport/shotcompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class CineOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey();
        NTest::SortCtBySliceLocation();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagBool(L"IsColor", true);
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        StartOnX();
        m_desk = NewRoot(DeskKey(L"1,2"));
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)); }));
        const NTest::CGenerated& ct20 = NTest::Generated(20, 1);
        m_order = ct20.order[0];
        m_study = NTest::LoadGenerated(ct20);
        RG<CDStudy*> list;
        list.Add(m_study.get());
        ASSERT_TRUE(m_area->SetStudyList(list));

        // One 240 x 400 viewport playing a paused cine from slice 0.
        CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
        const CRect monitor = sub->GetVirtualRect();
        auto* series = new CUISeriesArea;
        sub->AddSeriesArea(series);
        RG<CRect> rects;
        rects.Add(CRect(monitor.left + 100, 100, monitor.left + 340, 500));
        ASSERT_TRUE(series->Create(CRect(), rects));
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*m_study).GetStacks(&stacks);
        series->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
        m_viewport = static_cast<NTest::CTestViewport*>(series->GetViewportAt(0));
        m_viewport->allowCine = true;
        ASSERT_TRUE(series->StartCine(m_viewport));
        ASSERT_TRUE(m_viewport->HasCineCtrl());
        ASSERT_TRUE(Pump([&] { return m_viewport->IsWindowEnabled() && m_viewport->GetCineCtrl()->IsWindowVisible(); }));
    }
    // The screen point of the slider at a (fractional) frame.
    CPoint SliderPoint(double frame) const {
        CUISliderCtrl* slider = m_viewport->GetCineCtrl();
        CRect channel;
        slider->GetChannelRect(&channel);
        const double width = channel.Width() - 4;
        CPoint p(18, channel.left + 2 + static_cast<int>(std::lround(frame * width / 19)));
        slider->ClientToScreen(&p);
        return p;
    }
    void Xdo(const std::string& args, const std::function<bool()>& done = nullptr) {
        ASSERT_EQ(NTest::Run("xdotool " + args), 0) << args;
        if (done) {
            EXPECT_TRUE(Pump(done, 10)) << "xdotool " << args;
        }
        Pump([] { return false; }, 0.1);
    }
    static std::string MoveTo(const CPoint& p) {
        return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    CVCineContext* Cine() const { return m_viewport->GetCineContext(); }
    std::pair<int, int> Range() const {
        int first = 0, last = 0;
        Cine()->GetFrameMinMax(&first, &last);
        return {first, last};
    }

    NTest::CTestViewingArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study;
    std::vector<std::string> m_order;
    NTest::CTestViewport* m_viewport = nullptr;
};

TEST_F(CineOnX, XdotoolDragsSnapClicksMoveTheRangeAndADragPausesTheCine) {
    Cine()->SetFrameMinMax(5, 14);
    Cine()->SetCurrentFrameIndex(5);
    ASSERT_TRUE(Pump([&] { return m_viewport->GetCineCtrl()->GetPos() == 5; }));

    // The thumb dragged to 17.6, past the range, lands on its last frame.
    Xdo(MoveTo(SliderPoint(5)) + " mousedown 1",
        [&] { return m_viewport->GetCineCtrl()->GetDragMode() == CUISliderCtrl::dragThumb; });
    Xdo(MoveTo(SliderPoint(11.2)), [&] { return Cine()->GetCurrentFrameIndex() == 11; });
    Xdo(MoveTo(SliderPoint(17.6)), [&] { return Cine()->GetCurrentFrameIndex() == 14; });
    Xdo("mouseup 1", [&] { return m_viewport->GetCineCtrl()->GetDragMode() == CUISliderCtrl::dragNone; });
    EXPECT_EQ(NTest::Shown(m_viewport), m_order[14]);

    // A click before the thumb moves the range's start to the frame under it.
    Xdo(MoveTo(SliderPoint(8)) + " click 1", [&] { return Range().first == 8; });
    EXPECT_EQ(Range(), std::make_pair(8, 14));
    EXPECT_EQ(Cine()->GetCurrentFrameIndex(), 14) << "the thumb stays";
    // Dragged past the end, the start stops there instead of crossing it.
    Xdo(MoveTo(SliderPoint(2)) + " mousedown 1",
        [&] { return m_viewport->GetCineCtrl()->GetDragMode() == CUISliderCtrl::dragSelStart; });
    Xdo(MoveTo(SliderPoint(19)), [&] { return Range().first == 14; });
    Xdo("mouseup 1");
    EXPECT_EQ(Range(), std::make_pair(14, 14));
    Cine()->SetFrameMinMax(3, 16);

    // The marks: the range 3 to 16 of 20 frames, the thumb at frame 14.
    CRect strip;
    m_viewport->GetCineCtrl()->GetWindowRect(&strip);
    const std::string grab = GrabRect(strip, "cine_slider");
    const std::string committed = std::string(LV_VIEWAREA_SHOTS) + "/cine_slider.png";
    if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
        ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + committed + "'"), 0);
    } else {
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 0, "0"));
    }

    // A running cine: the drag pauses it and shows the dragged frame.
    // One frame a second: the thumb stands still long enough after a step
    // for the press to find it.
    m_viewport->SetCineSpeed(1);
    m_viewport->SetCinePaused(false);
    ASSERT_FALSE(Cine()->IsCinePaused());
    ASSERT_TRUE(Pump([&] { return Cine()->GetCurrentFrameIndex() != 14; })) << "the cine does not run";
    // On a loaded machine the thumb may step on between reading its place
    // and the press, which then lands on the channel: the range is put back
    // and the press tried again.
    bool paused = false;
    for (int attempt = 0; attempt < 5 && !paused; ++attempt) {
        Cine()->SetFrameMinMax(3, 16);
        CRect thumb;
        m_viewport->GetCineCtrl()->GetThumbRect(&thumb);
        CPoint centre = thumb.CenterPoint();
        m_viewport->GetCineCtrl()->ClientToScreen(&centre);
        ASSERT_EQ(NTest::Run("xdotool " + MoveTo(centre) + " mousedown 1"), 0);
        paused = Pump([&] { return Cine()->IsCinePaused(); }, 5);
        if (!paused) Xdo("mouseup 1");
    }
    ASSERT_TRUE(paused) << "no press found the thumb";
    Xdo(MoveTo(SliderPoint(10)), [&] { return Cine()->GetCurrentFrameIndex() == 10; });
    Xdo("mouseup 1");
    EXPECT_TRUE(Cine()->IsCinePaused());
    EXPECT_EQ(Cine()->GetCurrentFrameIndex(), 10);
    EXPECT_EQ(NTest::Shown(m_viewport), m_order[10]);
}

TEST_F(CineOnX, AStepThatMeetsAKeyOfXdotoolIsSkipped) {
    Cine()->SetCurrentFrameIndex(4);
    m_viewport->Activate(true);
    CRect client;
    m_viewport->GetClientRect(&client);
    m_viewport->ClientToScreen(&client);
    Xdo(MoveTo(client.CenterPoint()));
    ASSERT_EQ(NTest::Run("xdotool key shift"), 0);
    ASSERT_TRUE(Pump([] { return (GetQueueStatus(QS_KEY) >> 16) != 0; }, 10)) << "the key never came";
    EXPECT_EQ(m_viewport->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 0);
    EXPECT_EQ(Cine()->GetCurrentFrameIndex(), 4);
    // Once the user rests, the steps go on.
    ASSERT_TRUE(Pump([] { return (GetQueueStatus(QS_INPUT) >> 16) == 0; }));
    EXPECT_EQ(m_viewport->SendMessage(WM_CINE_DISPLAY_NEXT_FRAME), 1);
    EXPECT_EQ(Cine()->GetCurrentFrameIndex(), 5);
}

} // namespace
