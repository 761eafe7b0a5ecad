// Hanging and paging on a real X display (Xvfb, see
// platform/tests/xvfb_monitors.sh): while xdotool holds Shift, one page down
// pages every series area of the screen, without it only the active one; a
// 2 x 2 protocol over two monitors of one group matches committed pictures;
// CT_small hung turned to "P\R" shows pydicom's windowed pixels, turned by
// numpy; corner texts look as committed before and after a wheel notch,
// and a burst of notches paints once.
#include "hanging_fixture.h"
#include "deskonx_fixture.h"
#include "viewarea_fixture.h"

#include "paneforge/viewing/seriesareawnd.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/surface.h"
#include "platform/ui/wnd.h"
#include "testsupport/pnm.h"
#include "testsupport/shotcompare.h"
#include "widgetry/fontinfo.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using NTest::Area;
using NTest::CTestViewingArea;

// Desktops on the display whose CT series are sorted by Slice Location.
class CHangOnXTest : public NTest::CDeskOnXTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MachineKey();
        NTest::SortCtBySliceLocation();
    }
    // A viewing area on a desktop of the left monitor, alone in its group,
    // or of both monitors in one group.
    void OpenArea(bool oneGroup) {
        if (oneGroup) {
            MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        } else {
            MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
            MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        }
        StartOnX();
        m_desk = NewRoot(DeskKey(L"1"));
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_EQ(m_area->GetViewingSubAreaCount(), 1);
        ASSERT_EQ(m_area->GetViewingSubArea(0)->GetWindowCount(), oneGroup ? 2 : 1);
        ASSERT_TRUE(Pump([&] { return m_desk->GetDeskTopWnd(0)->IsWindowVisible(); }));
    }
    CUISeriesArea* HungArea(int index) const { return m_area->GetViewingSubArea(0)->GetSeriesArea(index); }
    // Once every viewport of the areas painted.
    bool AllPainted() {
        return Pump([&] {
            CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
            for (int a = 0; a < sub->GetAreaChildCount(); ++a)
                for (int i = 0; i < HungArea(a)->GetViewportCount(); ++i)
                    if (!HungArea(a)->GetViewportAt(i)->IsWindowEnabled()) return false; // not painted yet
            return true;
        });
    }

    // Within 10 % per pixel of the committed picture (LV_UPDATE_REFERENCE=1
    // replaces it).
    void ExpectPicture(const std::string& grab, const std::string& reference) {
        const std::string committed = std::string(LV_VIEWAREA_SHOTS) + "/" + reference;
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + committed + "'"), 0);
            return;
        }
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 0));
    }
    // The monitor's picture.
    std::string GrabMonitor(CWnd* wnd, const std::string& name) {
        return GrabRect(CCtlMonitorSystem::Instance()->GetMonitorForWindow(wnd).GetRect(), name);
    }

    CTestViewingArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study; // outlives the desktop
};

class PagingOnX : public CHangOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        CHangOnXTest::SetUp();
        OpenArea(false);
    }
    void TearDown() override {
        NTest::Run("xdotool keyup shift");
        NTest::CDeskOnXTest::TearDown();
    }
    // The first shown position of each series area.
    std::vector<std::string> FirstShown() const {
        std::vector<std::string> shown;
        for (int i = 0; i < 3; ++i) shown.push_back(NTest::Shown(HungArea(i)->GetViewportAt(0)));
        return shown;
    }
};

TEST_F(PagingOnX, ShiftHeldByXdotoolPagesEveryArea) {
    const NTest::CGenerated& four = NTest::Generated(10, 4);
    m_study = NTest::LoadGenerated(four);
    ASSERT_TRUE(m_area->SetStudyList(RG<CDStudy*>{m_study.get()}));
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({Area(1, 2, 1), Area(2, 2, 1), Area(3, 2, 1)}).get(),
                                             nullptr));
    const auto at = [&](int position) {
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) expected.push_back(four.order[static_cast<std::size_t>(i)][position]);
        return expected;
    };
    ASSERT_EQ(FirstShown(), at(0));

    // A click gives the middle area's first viewport the focus and activates it.
    CUIViewport* viewport = HungArea(1)->GetViewportAt(0);
    ASSERT_TRUE(Pump([&] { return viewport->IsWindowEnabled(); })) << "the viewport never painted";
    CRect client;
    viewport->GetClientRect(&client);
    viewport->ClientToScreen(&client);
    ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(client.CenterPoint().x) + " " +
                         std::to_string(client.CenterPoint().y) + " click 1"),
              0);
    ASSERT_TRUE(Pump([&] { return viewport->IsActive(); }));

    ASSERT_EQ(NTest::Run("xdotool keydown shift"), 0);
    ASSERT_TRUE(Pump([] { return GetKeyState(VK_SHIFT) < 0; })) << "Shift never reached the window";
    EXPECT_TRUE(m_area->PageUpDown(false, scrollPage));
    EXPECT_EQ(FirstShown(), at(2)) << "every area paged";
    ASSERT_EQ(NTest::Run("xdotool keyup shift"), 0);
    ASSERT_TRUE(Pump([] { return GetKeyState(VK_SHIFT) >= 0; }));
    EXPECT_TRUE(m_area->PageUpDown(false, scrollPage));
    EXPECT_EQ(FirstShown(), (std::vector<std::string>{four.order[0][2], four.order[1][4], four.order[2][2]}));
}

// Hanging over one group of two monitors of unequal width (1280 and 1920
// pixels): a 2 x 2 protocol takes the four series in study order, each
// area of the left column straddles the border with a window on each
// monitor, and each monitor looks like its committed picture.
class HangingOnX : public CHangOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v import compare >/dev/null"), 0)
            << "ImageMagick is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        CHangOnXTest::SetUp();
        OpenArea(true);
    }
};

TEST_F(HangingOnX, TwoByTwoProtocolHangsInStudyOrderAcrossTheBorderAndMatchesTheCommittedPictures) {
    const NTest::CGenerated& four = NTest::Generated(10, 4);
    m_study = NTest::LoadGenerated(four);
    ASSERT_TRUE(m_area->SetStudyList(RG<CDStudy*>{m_study.get()}));
    // Two rows of two series areas, each with three viewports in a row.
    ASSERT_TRUE(m_area->ApplyHangingProtocol(
        NTest::Grid({{Area(1, 3, 1), Area(2, 3, 1)}, {Area(3, 3, 1), Area(4, 3, 1)}}).get(), nullptr));
    CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
    ASSERT_EQ(sub->GetAreaChildCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("area " + std::to_string(i));
        EXPECT_EQ(NTest::ShownBy(HungArea(i)), NTest::Slice(four.order[static_cast<std::size_t>(i)], 0, 3));
    }
    // The left column (x 0 to 1600 of 3200) crosses the border at 1280: its
    // areas have a window on each monitor. Their first two viewports (0 to
    // 1066) lie on the left monitor, the third (1066 to 1600) mostly on the
    // right one. The right column lies on the right monitor alone.
    for (int i : {0, 2}) {
        SCOPED_TRACE("area " + std::to_string(i));
        CUISeriesArea* across = HungArea(i);
        ASSERT_EQ(across->GetSeriesAreaWndCount(), 2);
        EXPECT_EQ(sub->GetViewingAreaWndForChild(across->GetSeriesAreaWnd(0)), sub->GetWindow(0));
        EXPECT_EQ(sub->GetViewingAreaWndForChild(across->GetSeriesAreaWnd(1)), sub->GetWindow(1));
        ASSERT_EQ(across->GetViewportCount(), 3);
        EXPECT_EQ(across->GetViewportAt(0)->GetParent(), across->GetSeriesAreaWnd(0));
        EXPECT_EQ(across->GetViewportAt(1)->GetParent(), across->GetSeriesAreaWnd(0));
        EXPECT_EQ(across->GetViewportAt(2)->GetParent(), across->GetSeriesAreaWnd(1));
    }
    for (int i : {1, 3}) {
        ASSERT_EQ(HungArea(i)->GetSeriesAreaWndCount(), 1) << i;
        EXPECT_EQ(sub->GetViewingAreaWndForChild(HungArea(i)->GetSeriesAreaWnd(0)), sub->GetWindow(1)) << i;
    }

    ASSERT_TRUE(AllPainted()) << "a viewport never painted";
    for (int m = 0; m < 2; ++m) {
        const std::string name = "hung_monitor" + std::to_string(m);
        ExpectPicture(GrabMonitor(sub->GetWindow(m), name), name + ".png");
    }
}

// CT_small (an axial slice: rows run to the patient's left, columns to the
// back) hung with the orientation "P\R", one screen pixel per image pixel
// by pixel replication and a linear window of 300 / 2000: the screen
// shows, within one grey level, what windowed_peer.py makes of pydicom's
// pixels, windowed by pydicom and turned by numpy until the back lies right
// and the patient's right below. The window spans the slice's values (-896
// to 1167) without clipping, so that every pixel tells where it came from,
// and keeps below the grey levels above 240 of which the monitors' palette
// holds only every second one.
class OrientedOnX : public CHangOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v import convert >/dev/null"), 0)
            << "ImageMagick is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        CHangOnXTest::SetUp();
        OpenArea(false);
    }
};

TEST_F(OrientedOnX, CtSmallHungTurnedToPRShowsPydicomsWindowedPixelsTurnedByNumpy) {
    m_study = NTest::CtStudy();
    ASSERT_TRUE(m_area->SetStudyList(RG<CDStudy*>{m_study.get()}));
    ASSERT_TRUE(m_area->ApplyHangingProtocol(
        NTest::Layout({Area(1, 1, 1,
                            L"WindowProp(300,2000,Linear) ZoomProp(Absolute,1.0) AnnotationProp(None) "
                            L"OrientationProp(\"P\\R\")")})
            .get(),
        nullptr));
    ASSERT_TRUE(AllPainted()) << "the viewport never painted";
    CUIViewport* viewport = HungArea(0)->GetViewportAt(0);
    ASSERT_NE(viewport->GetImageContext(), nullptr);
    EXPECT_NE(viewport->GetImageContext()->GetOrient(), CVOrient()) << "not turned";
    // Pixel replication: each screen pixel shows the one image pixel under
    // its centre (interpolation would blend neighbours).
    viewport->GetImageContext()->SetQuality(QUALITY_REPLICATION);
    viewport->Invalidate();

    // Where the image's 128 x 128 pixels lie, through the surface's transform.
    const CVTransform& transform = viewport->GetSurface()->GetTransform();
    const NVTransform::CPointScr a = transform.ToScreen({0, 0}), b = transform.ToScreen({128, 128});
    ASSERT_DOUBLE_EQ(std::abs(b.x - a.x), 128);
    ASSERT_DOUBLE_EQ(std::abs(b.y - a.y), 128);
    CPoint corner(static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)));
    ASSERT_EQ(corner.x, std::min(a.x, b.x)) << "the image lies between screen pixels";
    ASSERT_EQ(corner.y, std::min(a.y, b.y)) << "the image lies between screen pixels";
    viewport->ClientToScreen(&corner);
    const std::string grab = GrabRect(CRect(corner, CSize(128, 128)), "oriented");

    const std::string out = std::getenv("LV_XVFB_OUT") ? std::getenv("LV_XVFB_OUT") : ".";
    std::string output;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_WINDOWED_PEER + " '" + NTest::kPydicomTestFiles +
                             "CT_small.dcm' 'P\\R' 300 2000 '" + out + "/expected.pgm' 2>&1",
                         &output),
              0)
        << output;
    // The red samples: a grey image shows alike in all three.
    ASSERT_EQ(NTest::Run("convert '" + grab + "' -channel R -separate -depth 8 '" + out + "/shown.pgm' 2>&1", &output),
              0)
        << output;
    const std::string expected = NTest::PnmSamples(out + "/expected.pgm");
    const std::string shown = NTest::PnmSamples(out + "/shown.pgm");
    ASSERT_EQ(expected.size(), 128u * 128u);
    ASSERT_EQ(shown.size(), expected.size());
    int worst = 0, off = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int difference = std::abs(static_cast<unsigned char>(shown[i]) - static_cast<unsigned char>(expected[i]));
        worst = std::max(worst, difference);
        if (difference > 1) ++off;
    }
    EXPECT_EQ(off, 0) << "pixels more than one grey level off, the worst by " << worst;
}

// A 1 x 2 series area of a CT series with a new installation's corner
// texts in yellow on the left monitor (a grey palette group, where the
// yellow becomes a grey): the monitor matches its
// committed pictures before and after a wheel notch from xdotool, which
// pages by one image. Ten notches queued at once page ten images and paint
// each viewport once, not ten times.
class WheelOnX : public CHangOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        CHangOnXTest::SetUp();
        CVAnnotViewport::ResetSettings();
        CVAnnotViewport::InitSettings(MachineKey());
        OpenArea(false);
    }
    void TearDown() override {
        CHangOnXTest::TearDown();
        CVAnnotViewport::ResetSettings();
    }
};

// Counts the paints of the widgets it watches.
class CPaintCounter : public QObject {
public:
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints[watched];
        return false;
    }
};

TEST_F(WheelOnX, CornerTextsMatchTheCommittedPicturesAroundANotchAndABurstPaintsOnce) {
    const NTest::CGenerated& series = NTest::Generated(20, 1);
    m_study = NTest::LoadGenerated(series);
    ASSERT_TRUE(m_area->SetStudyList(RG<CDStudy*>{m_study.get()}));
    ASSERT_TRUE(m_area->ApplyHangingProtocol(NTest::Layout({Area(1, 2, 1)}).get(), nullptr));
    CUISeriesArea* area = HungArea(0);
    ASSERT_EQ(NTest::ShownBy(area), NTest::Slice(series.order[0], 0, 2));
    // Yellow, which the grey palette takes to its nearest grey.
    for (int i = 0; i < 2; ++i) {
        area->GetViewportAt(i)->SetFontInfo(CCtlFontInfo(L"Arial", 140, RGB(255, 255, 0), false));
        area->GetViewportAt(i)->Invalidate();
    }
    ASSERT_TRUE(AllPainted()) << "a viewport never painted";
    ASSERT_EQ(area->GetViewportAt(0)->GetSurface()->GetBitCount(), 8) << "not a palette's surface";
    CUIViewport* active = m_area->GetActiveViewport();
    ASSERT_NE(active, nullptr);
    ExpectPicture(GrabMonitor(active, "wheel_before"), "wheel_before.png");

    CRect client;
    active->GetClientRect(&client);
    active->ClientToScreen(&client);
    const CPoint centre = client.CenterPoint();
    // Button 5: the wheel turned towards the user, on to the next image.
    ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(centre.x) + " " + std::to_string(centre.y) +
                         " click 5"),
              0);
    ASSERT_TRUE(Pump([&] { return NTest::ShownBy(area) == NTest::Slice(series.order[0], 1, 2); }))
        << "the notch paged no image";
    ExpectPicture(GrabMonitor(active, "wheel_after"), "wheel_after.png");

    CPaintCounter counter;
    std::vector<QWidget*> widgets;
    for (int i = 0; i < 2; ++i) {
        CRect r;
        area->GetViewportAt(i)->GetClientRect(&r);
        area->GetViewportAt(i)->ClientToScreen(&r);
        QWidget* widget = QApplication::widgetAt(QPoint(r.CenterPoint().x, r.CenterPoint().y));
        ASSERT_NE(widget, nullptr);
        widget->installEventFilter(&counter);
        widgets.push_back(widget);
    }
    const QPointF global(centre.x, centre.y);
    for (int notch = 0; notch < 10; ++notch)
        QCoreApplication::postEvent(widgets[0], new QWheelEvent(widgets[0]->mapFromGlobal(global), global, QPoint(),
                                                                QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                                Qt::NoScrollPhase, false));
    ASSERT_TRUE(Pump([&] {
        return NTest::ShownBy(area) == NTest::Slice(series.order[0], 11, 2) && counter.paints.size() == 2;
    })) << "the burst did not page ten images and paint both viewports";
    Pump([] { return false; }, 0.5);
    for (QWidget* widget : widgets) {
        EXPECT_EQ(counter.paints[widget], 1);
        widget->removeEventFilter(&counter);
    }
}

} // namespace
