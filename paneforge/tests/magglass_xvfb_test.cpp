// The magnifying glass on a real X display of two RandR monitors (Xvfb),
// over a viewport that shows pydicom's CT_small: a first opening is 301 x
// 301 at the point with zoom 2.0 and its slider control at 21 (a press
// beside the thumb pages the zoom on), and its picture equals the
// engine's absolute-zoom render of that spot (screen grabs within 1 grey
// level); the desktop's command opens it at the pointer; the slider's
// scroll codes zoom; a right drag beyond 3 pixels
// windows the glass, which then keeps its own window; a right click offers
// the image's window/level presets, and one chosen windows the glass; dragging the aerial view's
// locator with xdotool pans the viewport to the locator's centre; moved by
// xdotool across two desktop windows, the glass snaps into the one under
// its centre; closing writes its size and zoom (read with sqlite3).
#include "deskonx_fixture.h"
#include "editors_fixture.h"
#include "viewarea_fixture.h"

#include "paneforge/viewing/magglass.h"
#include "paneforge/viewing/mgviewport.h"
#include "pixelvane/surface.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/trackbar.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The engine's picture of a context, drawn as a viewport draws it, without texts.
class CEngineView : public CVViewport {
public:
    CRect GetDisplayRect() const override {
        CRect r;
        GetClientRect(&r);
        return r;
    }
    std::unique_ptr<CVSurface> CreateSurfaceX(bool onScreen, bool colour, CSize size) override {
        std::unique_ptr<CVSurface> surface = CVViewport::CreateSurfaceX(onScreen, colour, size);
        surface->SetShowPermanentAnnot(false);
        return surface;
    }
    int paints = 0;
    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint() {
        CPaintDC dc(this);
        DrawDIB(&dc, GetDisplayRect());
        ++paints;
    }
};

BEGIN_MESSAGE_MAP(CEngineView, CVViewport)
ON_WM_PAINT()
END_MESSAGE_MAP()

class MagGlassOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare sqlite3 >/dev/null"), 0)
            << "xdotool, ImageMagick and sqlite3 are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        for (const wchar_t* group : {L"Group 0", L"Group 1"}) {
            MonitorsKey(group).SetTagCString(L"MonitorLayout", L"1 1");
            MonitorsKey(group).SetTagBool(L"IsColor", true);
        }
        StartOnX();
        // The title's message comes from the language bundle beside the library.
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        m_desk = NewRoot(DeskKey(L"1,2"));
        ASSERT_EQ(m_desk->GetDeskTopWndCount(), 2);
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)) && Visible(m_desk->GetDeskTopWnd(1)); }));
        // One 400 x 400 viewport on the left monitor showing the CT slice.
        CUIViewingSubArea* subArea = m_area->GetViewingSubArea(0);
        const CRect monitor = subArea->GetVirtualRect();
        auto* series = new CUISeriesArea;
        subArea->AddSeriesArea(series);
        RG<CRect> rects;
        rects.Add(CRect(monitor.left + 100, 100, monitor.left + 500, 500));
        CRect outer = rects[0];
        outer.InflateRect(3, 3);
        ASSERT_TRUE(series->Create(outer, rects));
        m_viewport = series->GetViewportAt(0);
        m_study = NTest::CtStudy();
        m_viewport->SetImageContext(ref_ptr<CVImageContext>(new CVImageContext(NTest::FirstImage(m_study.get()), 0,
                                                                               static_cast<IVContextLoader*>(nullptr)))
                                        .get());
        m_viewport->Invalidate(FALSE);
        ASSERT_TRUE(Pump([&] { return m_viewport->GetSurface() != nullptr; }));
    }
    void TearDown() override {
        NTest::CDeskOnXTest::TearDown();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    static CUIMagGlass* FindGlass() {
        for (CWnd* wnd : NUi::GetTopLevelWindows())
            if (auto* glass = dynamic_cast<CUIMagGlass*>(wnd)) return glass;
        return nullptr;
    }
    // Over the viewport the glass shows a picture: it waits for it.
    CUIMagGlass* Open(CPoint at, bool aerial, bool overViewport = true) {
        CUIMagGlass::CreateMagGlass(m_desk, at, aerial);
        CUIMagGlass* glass = FindGlass();
        EXPECT_NE(glass, nullptr);
        if (glass && overViewport) {
            EXPECT_TRUE(Pump([&] { return glass->GetMagViewport()->GetSurface() != nullptr; }));
        }
        return glass;
    }
    void Xdo(const std::string& args, const std::function<bool()>& done = nullptr) {
        ASSERT_EQ(NTest::Run("xdotool " + args), 0) << args;
        if (done) {
            EXPECT_TRUE(Pump(done, 15)) << "xdotool " << args;
        }
        Pump([] { return false; }, 0.1);
    }
    static std::string Title(CWnd* wnd) {
        CString title;
        wnd->GetWindowText(title);
        return title.ToUtf8();
    }
    static std::string At(CPoint p) { return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y); }

    NTest::CTestViewingArea* m_area = nullptr;
    CUIViewport* m_viewport = nullptr;
    std::unique_ptr<CDStudy> m_study;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

TEST_F(MagGlassOnX, FirstOpeningIs301AtThePointWithZoom2AndShowsTheEngineAbsoluteZoomThere) {
    const CPoint at(250, 200);
    CUIMagGlass* glass = Open(at, false);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(WindowRect(glass), CRect(at, CSize(301, 301)));
    EXPECT_DOUBLE_EQ(glass->GetZoomFactor(), 2.0);
    EXPECT_EQ(glass->GetSliderPos(), 21);
    EXPECT_EQ(Title(glass), "Magnifier 2.0x");
    EXPECT_EQ(glass->GetExStyle() & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    CMGViewport* mag = glass->GetMagViewport();
    EXPECT_EQ(mag->GetDlgCtrlID(), static_cast<int>(CUIMagGlass::kViewportId));
    CRect client;
    mag->GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(301, 301 - CUIMagGlass::kSliderHeight)) << "the slider keeps the bottom 25 pixels";
    EXPECT_EQ(mag->GetSource(), m_viewport->GetStaticContext());
    // The zoom slider: a trackbar control in the bottom strip, its thumb at the zoom's position.
    auto* slider = dynamic_cast<CSliderCtrl*>(glass->GetDlgItem(static_cast<int>(CUIMagGlass::kSliderId)));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsWindowVisible());
    EXPECT_EQ(slider->GetStyle() & TBS_NOTICKS, TBS_NOTICKS);
    EXPECT_EQ(slider->GetRangeMin(), 1);
    EXPECT_EQ(slider->GetRangeMax(), 101);
    EXPECT_EQ(slider->GetPos(), 21);
    CRect glassClient, strip;
    glass->GetClientRect(&glassClient);
    slider->GetWindowRect(&strip);
    glass->ScreenToClient(&strip);
    EXPECT_EQ(strip, CRect(0, glassClient.bottom - CUIMagGlass::kSliderHeight, glassClient.right, glassClient.bottom));

    // The engine's own render: the spot under the glass's centre, zoomed absolutely by twice the viewport's scale.
    CPoint centre = client.CenterPoint();
    mag->ClientToScreen(&centre);
    m_viewport->ScreenToClient(&centre);
    const CVTransform& transform = m_viewport->GetSurface()->GetTransform();
    const double scale = std::min(std::fabs(transform.GetScale().x), std::fabs(transform.GetScale().y));
    auto* host = new CFrameWnd;
    const CRect hostRect(CPoint(1500, 100), client.Size());
    ASSERT_TRUE(host->Create(nullptr, L"Engine", WS_POPUP | WS_VISIBLE, hostRect));
    CEngineView engine;
    ASSERT_TRUE(engine.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), client.Size()), host, 1));
    ref_ptr<CVImageContext> reference(
        new CVImageContext(NTest::FirstImage(m_study.get()), 0, static_cast<IVContextLoader*>(nullptr)));
    reference->SetAnnotLevel(ANNOT_LEVEL_NONE);
    engine.SetImageContext(reference.get());
    reference->SetWindowLevel(m_viewport->GetStaticContext()->GetWindowLevel(true));
    engine.SetPannedImageCenter(transform.ToImage({static_cast<double>(centre.x), static_cast<double>(centre.y)}));
    engine.SetZoom(CVZoom(CVZoom::ABSOLUTE, 2.0 * scale));
    engine.Invalidate(FALSE);
    ASSERT_TRUE(Pump([&] { return engine.paints > 0; }));

    CRect shown;
    mag->GetWindowRect(&shown);
    const std::string glassShot = GrabRect(shown, "magglass");
    const std::string engineShot = GrabRect(WindowRect(&engine), "magglass_engine");
    std::string out;
    // One grey level of 255 is 0.39 %.
    EXPECT_TRUE(NTest::ShotWithin(glassShot, engineShot, 0, "0.4%"));
    // And it is a picture, not two blanks.
    NTest::Run("convert '" + glassShot + "' -format '%[fx:maxima.r>0.2]' info: 2>&1", &out);
    EXPECT_EQ(out, "1") << glassShot << " is dark";
    engine.DestroyWindow();
    host->DestroyWindow();
}

TEST_F(MagGlassOnX, TheDesktopsCommandOpensTheGlassAtThePointer) {
    Xdo(At(CPoint(300, 250)));
    EXPECT_TRUE(m_desk->OnCmdMsg(10013, CN_COMMAND, nullptr, nullptr));
    CUIMagGlass* glass = FindGlass();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(WindowRect(glass), CRect(CPoint(300, 250), CSize(301, 301)));
    EXPECT_FALSE(glass->IsAerial());
}

TEST_F(MagGlassOnX, SliderScrollCodesZoomAndClosingWritesSizeAndZoom) {
    CUIMagGlass* glass = Open(CPoint(250, 200), false);
    ASSERT_NE(glass, nullptr);
    // A press right of the thumb pages the control on by 20 positions, and the glass zooms to 3.0.
    CSliderCtrl* slider = glass->GetSlider();
    ASSERT_NE(slider, nullptr);
    CRect thumb;
    slider->GetThumbRect(&thumb);
    const LPARAM click = MAKELPARAM(static_cast<WORD>(thumb.right + 40), static_cast<WORD>(thumb.CenterPoint().y));
    slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, click);
    slider->SendMessage(WM_LBUTTONUP, 0, click);
    EXPECT_EQ(slider->GetPos(), 41);
    EXPECT_EQ(glass->GetSliderPos(), 41);
    EXPECT_DOUBLE_EQ(glass->GetZoomFactor(), 3.0);
    EXPECT_EQ(Title(glass), "Magnifier 3.0x");

    struct Case {
        int code;
        int pos;
        int slider;
        double zoom;
        const char* title;
    };
    const Case cases[] = {
        {SB_THUMBTRACK, 101, 101, 6.0, "Magnifier 6.0x"},   // the right end
        {SB_THUMBPOSITION, 1, 1, 1.0, "Magnifier 1.0x"},    // the left end
        {SB_THUMBTRACK, 4, 4, 1.15, "Magnifier 1.1x"},      // the thumb stays where it was dropped
        {SB_THUMBTRACK, 41, 41, 3.0, "Magnifier 3.0x"},
        {SB_LINEUP, 80, 41, 3.0, "Magnifier 3.0x"},          // other codes are ignored
        {SB_ENDSCROLL, 0, 41, 3.0, "Magnifier 3.0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        glass->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, c.pos), 0);
        EXPECT_EQ(glass->GetSliderPos(), c.slider);
        EXPECT_EQ(glass->GetSlider()->GetPos(), c.slider) << "the control's thumb follows";
        EXPECT_DOUBLE_EQ(glass->GetZoomFactor(), c.zoom);
        EXPECT_EQ(Title(glass), c.title);
    }
    glass->MoveWindow(250, 200, 340, 320);
    glass->SendMessage(WM_CLOSE);
    EXPECT_EQ(FindGlass(), nullptr) << "closing destroys the glass";

    std::string out;
    const std::string query = "SELECT v.name || '=' || v.data FROM vals v WHERE v.folded LIKE 'magglass%' ORDER BY 1";
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "MagGlassHeight=320\nMagGlassWidth=340\nMagGlassZoom=3\n");

    // The next glass opens as the last one closed.
    glass = Open(CPoint(200, 150), false);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(WindowRect(glass), CRect(CPoint(200, 150), CSize(340, 320)));
    EXPECT_DOUBLE_EQ(glass->GetZoomFactor(), 3.0);
    EXPECT_EQ(glass->GetSliderPos(), 41);
    glass->SendMessage(WM_CLOSE);

    // An aerial view keeps its size but leaves the magnifier's zoom alone.
    glass = Open(CPoint(200, 150), true);
    ASSERT_NE(glass, nullptr);
    glass->MoveWindow(200, 150, 250, 240);
    glass->SendMessage(WM_CLOSE);
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "MagGlassHeight=240\nMagGlassWidth=250\nMagGlassZoom=3\n");
}

TEST_F(MagGlassOnX, ARightDragBeyondThreePixelsWindowsTheGlassWhichThenNoLongerFollowsTheViewport) {
    CUIMagGlass* glass = Open(CPoint(250, 200), false);
    ASSERT_NE(glass, nullptr);
    CMGViewport* mag = glass->GetMagViewport();
    CVImageContext* shown = mag->GetImageContext();
    CVImageContext* source = m_viewport->GetStaticContext();
    ASSERT_TRUE(shown && source && shown != source);
    const auto width = [](CVImageContext* c) { return c->GetWindowLevel(true).GetWidth(); };
    EXPECT_DOUBLE_EQ(width(shown), width(source));
    CRect client;
    mag->GetClientRect(&client);
    CPoint p = client.CenterPoint();
    mag->ClientToScreen(&p);

    Xdo(At(p) + " mousedown 3", [&] { return mag->GetMode() == CMGViewport::modeRightDown; });
    Xdo(At(CPoint(p.x + 3, p.y - 3)));
    EXPECT_EQ(mag->GetMode(), CMGViewport::modeRightDown) << "3 pixels are still a click";
    Xdo(At(CPoint(p.x + 20, p.y)), [&] { return mag->GetMode() == CMGViewport::modeWindowing; });
    const CDWindowLevel expected = CVViewport::GetNewWindowLevel(shown, 10, 0);
    Xdo(At(CPoint(p.x + 30, p.y)), [&] { return width(shown) == expected.GetWidth(); });
    Xdo("mouseup 3", [&] { return mag->GetMode() == CMGViewport::modeIdle; });
    EXPECT_FALSE(mag->IsFollowingWindowLevel());

    // The viewport's own window no longer reaches the glass.
    source->SetWindowLevel(CVViewport::GetNewWindowLevel(source, 50, 0));
    ASSERT_NE(width(source), expected.GetWidth());
    (new CUIMsgUpdateMagGlass)->Send();
    EXPECT_DOUBLE_EQ(width(shown), expected.GetWidth());
}

TEST_F(MagGlassOnX, ARightClickOffersTheImagesWindowPresetsAndOneChosenWindowsTheGlass) {
    CUIMagGlass* glass = Open(CPoint(250, 200), false);
    ASSERT_NE(glass, nullptr);
    CMGViewport* mag = glass->GetMagViewport();
    CVImageContext* shown = mag->GetImageContext();
    ASSERT_NE(shown, nullptr);
    RGQ<CDWindowLevel> presets;
    mag->GetWindowLevelPresets(&presets);
    ASSERT_GE(presets.GetSize(), 2) << "the CT slice's own window and the modality's presets";
    const int current = mag->GetCurrentWLPreset();
    CRect client;
    mag->GetClientRect(&client);
    CPoint p = client.CenterPoint();
    mag->ClientToScreen(&p);

    // The menu runs its own loop: what it shows is read, and a preset
    // other than the current one clicked, from a timer inside it.
    std::vector<std::pair<UINT, bool>> items; // command and radio mark
    UINT chosen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || chosen) return;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items.emplace_back(a->data().toUInt(), a->isChecked());
        for (QAction* a : menu->actions()) {
            const UINT id = a->data().toUInt();
            if (id >= 10405 && id < 10499 && static_cast<int>(id - 10405) != current) {
                chosen = id;
                const QPoint c = menu->mapToGlobal(menu->actionGeometry(a).center());
                NTest::Run("xdotool mousemove --sync " + std::to_string(c.x()) + " " + std::to_string(c.y()) +
                           " click 1");
                return;
            }
        }
        menu->close();
    });
    timer.start(100);
    Xdo(At(p) + " click 3", [&] { return chosen != 0 && !QApplication::activePopupWidget(); });
    timer.stop();
    ASSERT_NE(chosen, 0u) << "no preset to choose";
    ASSERT_GE(items.size(), 2 + static_cast<std::size_t>(presets.GetSize()));
    EXPECT_EQ(items[0].first, CMGViewport::kCmdInvert);
    EXPECT_EQ(items[1].first, CMGViewport::kCmdShowAnnots);
    for (int k = 0; k < presets.GetSize(); ++k) {
        EXPECT_EQ(items[2 + static_cast<std::size_t>(k)].first, 10405u + static_cast<UINT>(k));
        EXPECT_EQ(items[2 + static_cast<std::size_t>(k)].second, k == current) << "preset " << k;
    }
    const CDWindowLevel expected = mag->GetWLPreset(static_cast<int>(chosen - 10405));
    ASSERT_TRUE(Pump([&] { return shown->GetWindowLevel(false).GetWidth() == expected.GetWidth(); }));
    EXPECT_DOUBLE_EQ(shown->GetWindowLevel(false).GetCenter(), expected.GetCenter());
    EXPECT_FALSE(mag->IsFollowingWindowLevel()) << "the glass keeps the window chosen for it";
}

TEST_F(MagGlassOnX, DraggingTheAerialLocatorPansTheViewportToItsCentre) {
    // Zoomed in, the viewport shows a part of the slice: the locator outlines it.
    m_viewport->SetZoom(CVZoom(CVZoom::RELATIVE, 3.0));
    m_viewport->Invalidate(FALSE);
    m_viewport->UpdateWindow();
    CUIMagGlass* glass = Open(CPoint(200, 150), true);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(Title(glass), "Aerial");
    CMGViewport* mag = glass->GetMagViewport();
    CRect client;
    mag->GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(301, 301)) << "no slider in aerial mode";
    EXPECT_EQ(glass->GetSlider(), nullptr);
    EXPECT_EQ(glass->GetDlgItem(static_cast<int>(CUIMagGlass::kSliderId)), nullptr);
    ASSERT_NE(mag->GetLocator(), nullptr);
    ASSERT_TRUE(Pump([&] { return !mag->GetLocatorRect().IsRectEmpty(); }));
    const CRect locator = mag->GetLocatorRect();
    EXPECT_LT(locator.Width(), client.Width() / 2) << "a three-fold zoom shows a third of the slice";

    const auto centreOf = [](CMGViewport::CLocator* l) {
        const NVTransform::CPointImg a = l->GetImagePosition(0), b = l->GetImagePosition(2);
        return NVTransform::CPointImg{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    const NVTransform::CPointImg before = centreOf(mag->GetLocator());
    const NVTransform::CSizeImg moved = mag->GetLocator()->ToImage(CSize(30, 20));
    CPoint grab = locator.CenterPoint();
    mag->ClientToScreen(&grab);
    Xdo(At(grab) + " mousedown 1", [&] { return mag->GetMode() == CMGViewport::modeDragLocator; });
    Xdo(At(CPoint(grab.x + 10, grab.y + 5)));
    Xdo(At(CPoint(grab.x + 30, grab.y + 20)));
    EXPECT_EQ(mag->GetMode(), CMGViewport::modeDragLocator);
    const NVTransform::CPointImg dropped = centreOf(mag->GetLocator());
    EXPECT_NEAR(dropped.x, before.x + moved.cx, 1e-9);
    EXPECT_NEAR(dropped.y, before.y + moved.cy, 1e-9);
    Xdo("mouseup 1", [&] { return mag->GetMode() == CMGViewport::modeIdle; });

    const NVTransform::CPointImg panned = m_viewport->GetStaticContext()->GetPannedImageCenter();
    EXPECT_NEAR(panned.x, dropped.x, 1e-9);
    EXPECT_NEAR(panned.y, dropped.y, 1e-9);
    // The viewport painted its new part, and the locator outlines that part again.
    const NVTransform::CPointImg after = centreOf(mag->GetLocator());
    EXPECT_NEAR(after.x, panned.x, 1.0);
    EXPECT_NEAR(after.y, panned.y, 1.0);
}

TEST_F(MagGlassOnX, OnTwoMonitorsTheGlassSnapsIntoTheDesktopWindowUnderItsCentre) {
    const CRect left = WindowRect(m_desk->GetDeskTopWnd(0));
    const CRect right = WindowRect(m_desk->GetDeskTopWnd(1));
    ASSERT_EQ(left.right, right.left);
    // Opened across the border, it moves inside the window under the point.
    CUIMagGlass* glass = Open(CPoint(left.right - 100, 300), false, false);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(WindowRect(glass), CRect(CPoint(left.right - 301, 300), CSize(301, 301)));
    EXPECT_EQ(glass->GetMaxSize(), CSize(left.Width() / 2, left.Height() / 2));

    struct Case {
        int x;
        int y;
        CRect expected;
        const char* what;
    };
    const Case cases[] = {
        {left.right - 100, 300, CRect(CPoint(right.left, 300), CSize(301, 301)), "centre on the right"},
        {left.right - 200, 300, CRect(CPoint(left.right - 301, 300), CSize(301, 301)), "centre on the left"},
        {right.left + 100, right.bottom - 200, CRect(CPoint(right.left + 100, right.bottom - 301), CSize(301, 301)),
         "over the bottom"},
        {right.left + 50, 40, CRect(CPoint(right.left + 50, 40), CSize(301, 301)), "inside already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // (Qt's titles are found by the name getwindowname reads, not by search --name.)
        const std::string move = "for w in $(xdotool search --class lumivue); do [ \"$(xdotool getwindowname $w)\" = "
                                 "'Magnifier 2.0x' ] && xdotool windowmove $w " +
                                 std::to_string(c.x) + " " + std::to_string(c.y) + "; done; true";
        ASSERT_EQ(NTest::Run(move), 0);
        EXPECT_TRUE(Pump([&] { return WindowRect(glass) == c.expected; }, 15));
        EXPECT_EQ(WindowRect(glass), c.expected);
    }
}

} // namespace
