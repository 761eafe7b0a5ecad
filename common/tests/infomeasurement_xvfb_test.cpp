// The measurement information windows on a real X display of two RandR
// monitors (Xvfb), beside an application viewport that shows pydicom's
// CT_small: placement beside the viewport and the cascade of five windows;
// a viewport near its frame's left edge gets its window on the right;
// dragged by xdotool onto the other monitor a window closes, dragged partly
// out of its own it is pulled back; the profile window grabbed with import
// matches its committed picture, and a profile without samples shows the
// bare area; the statistics text or message 30679; the pin keeps a window
// over a hidden image, unpinning closes it; activating one region closes
// the unpinned window of another.
#include "deskonx_fixture.h"
#include "viewarea_fixture.h"

#include "common/desktop/lvviewport.h"
#include "common/imagesettings/lvinfomeasprofile.h"
#include "common/imagesettings/lvinfomeasroi.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/annot.h"
#include "pixelvane/statistics.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/shotcompare.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// The small caption height of the window layer: the cascade's step.
constexpr int kInfoTestCaption = 17;
// A quarter of the rescale factor 100.
constexpr int kInfoTestMargin = 25;

// A measurement whose statistics the test sets (none: they cannot be computed).
class CInfoTestAnnot : public CVAnnot {
public:
    static inline const NVAnnot::INFO kProfileInfo{NVAnnot::TYPE_PROFILE, 0, true, false};
    static inline const NVAnnot::INFO kRectangleInfo{NVAnnot::TYPE_RECTANGLE, 0, true, false};

    CInfoTestAnnot(const NVAnnot::INFO& info, NVAnnot::EROIType role)
        : CVAnnot(info, std::make_unique<CVAnnot::CSettings>(role)) {}
    static ref_ptr<CInfoTestAnnot> Profile() { return new CInfoTestAnnot(kProfileInfo, NVAnnot::ROI_NONE); }
    static ref_ptr<CInfoTestAnnot> Region(NVAnnot::EROIType role = NVAnnot::ROI_MEASURE) {
        return new CInfoTestAnnot(kRectangleInfo, role);
    }
    void Bind(CVImageContext* context) { StoreImageContext(context); }

    std::optional<CVStatistics> statistics;

    ref_ptr<CVAnnot> CreateCopy() override { return nullptr; }
    ref_ptr<CVAnnot> CreateCopyTransformed(const CVTransform&) override { return nullptr; }
    bool IsVisible() const override { return true; }
    bool GetVisibleFlag() const override { return true; }
    void SetVisibleFlag(bool) override {}
    void SetInitialScreenPos(CVImageContext*, CPoint, UINT) override {}
    UINT GetDistanceSquare(CPoint) const override { return 0; }
    HICON GetCursor(CPoint) const override { return nullptr; }
    void Draw() override {}
    void InvalidateSurface() override {}
    void Move(CSize, CPoint) override {}
    void OnMoveCompleted() override {}
    void FixatePoint() override {}
    CRect GetRectImgROI() override { return CRect(); }
    NVTransform::CSizeImg GetSizeImg() override { return {}; }
    bool ComputeStatistics(CVStatistics* out) const override {
        if (!statistics) return false;
        *out = *statistics;
        return true;
    }
    void SetText(const CString&) override {}
    bool IsInTextEditArea(CPoint) const override { return false; }
    std::unique_ptr<CMenu> CreatePopupMenu() override { return nullptr; }
    void WriteTo(NDcm::CSet*, const CVOrient&, bool) const override {}
    bool ReadFrom(const NDcm::CSet&, const CVDisplayedArea&) override { return false; }
    void CopyStateFrom(const CVAnnot*) override {}
    void ApplyShutter() override {}
    bool ReadShutterFrom(const CDDicomIOD*) override { return false; }
    void WriteShutterTo(CDDicomIOD*) const override {}
    bool Equals(const CVAnnot* other) const override { return other == this; }
};

// Statistics of a line with these samples.
CVStatistics InfoTestProfile(std::initializer_list<double> samples) {
    CVStatistics s;
    for (double v : samples) {
        s.m_profile.Add(v);
        ++s.m_count;
        s.m_sum += v;
        s.m_min = std::min(s.m_min, v);
        s.m_max = std::max(s.m_max, v);
    }
    return s;
}

class CInfoTestViewport : public CLVViewport {
public:
    using CLVViewport::ActivateAnnot;
    using CLVViewport::DestroyAnnotInfoWindow;
    using CLVViewport::HasInfoWindow;
};

class CInfoTestArea : public NTest::CTestViewingArea {
public:
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CInfoTestViewport>();
    }
};

class InfoWindowsOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        for (const wchar_t* group : {L"Group 0", L"Group 1"}) {
            MonitorsKey(group).SetTagCString(L"MonitorLayout", L"1 1");
            MonitorsKey(group).SetTagBool(L"IsColor", true);
        }
        StartOnX();
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"});
        m_desk = NewRoot(DeskKey(L"1,2"));
        ASSERT_EQ(m_desk->GetDeskTopWndCount(), 2);
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CInfoTestArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)) && Visible(m_desk->GetDeskTopWnd(1)); }));
        CLVDlgInfoMeasurement::ResetCascade();
        m_study = NTest::CtStudy();
    }
    void TearDown() override {
        // Every window ends with its desktop.
        NTest::CDeskOnXTest::TearDown();
        EXPECT_EQ(CLVViewport::GetInfoWindows().GetSize(), 0);
        NTagWidgetsTest::RemoveBundles(m_bundles);
    }
    // A viewport of the given screen rectangle on the left monitor, showing the CT slice.
    CInfoTestViewport* AddViewport(const CRect& screen) {
        CUIViewingSubArea* subArea = m_area->GetViewingSubArea(0);
        const CRect monitor = subArea->GetVirtualRect();
        auto* series = new CUISeriesArea;
        subArea->AddSeriesArea(series);
        RG<CRect> rects;
        CRect inside = screen;
        inside.OffsetRect(monitor.left, 0);
        rects.Add(inside);
        CRect outer = rects[0];
        outer.InflateRect(3, 3);
        EXPECT_TRUE(series->Create(outer, rects));
        auto* viewport = dynamic_cast<CInfoTestViewport*>(series->GetViewportAt(0));
        EXPECT_NE(viewport, nullptr);
        if (!viewport) return nullptr;
        viewport->SetImageContext(ref_ptr<CVImageContext>(new CVImageContext(NTest::FirstImage(m_study.get()), 0,
                                                                             static_cast<IVContextLoader*>(nullptr)))
                                      .get());
        return viewport;
    }
    // The window of the annotation as the viewport opens it when the annotation is activated.
    CLVDlgInfoMeasurement* Activate(CInfoTestViewport* viewport, CInfoTestAnnot* annot) {
        annot->Bind(viewport->GetStaticContext());
        viewport->ActivateAnnot(annot);
        for (CLVDlgInfoMeasurement* window : CLVViewport::GetInfoWindows())
            if (window->GetAnnot() == annot) {
                EXPECT_TRUE(Pump([&] { return Visible(window); }));
                return window;
            }
        ADD_FAILURE() << "no window for the annotation";
        return nullptr;
    }
    static bool IsOpen(const CLVDlgInfoMeasurement* window) {
        for (CLVDlgInfoMeasurement* open : CLVViewport::GetInfoWindows())
            if (open == window) return true;
        return false;
    }
    // Whether the annotation has a window open (a closed window's object may
    // be reused by the next one: the annotation tells them apart).
    static bool HasOpen(const CVAnnot* annot) {
        for (CLVDlgInfoMeasurement* open : CLVViewport::GetInfoWindows())
            if (open->GetAnnot() == annot) return true;
        return false;
    }
    static std::string Text(CWnd* wnd) {
        CString text;
        wnd->GetWindowText(text);
        return text.ToUtf8();
    }
    void Xdo(const std::string& args) {
        ASSERT_EQ(NTest::Run("xdotool " + args), 0) << args;
        Pump([] { return false; }, 0.2);
    }
    // Drags the window by a point of its client area to the screen point.
    void Drag(CLVDlgInfoMeasurement* window, CPoint client, CPoint to) {
        window->ClientToScreen(&client);
        Xdo("mousemove --sync " + std::to_string(client.x) + " " + std::to_string(client.y) + " mousedown 1");
        Xdo("mousemove --sync " + std::to_string((client.x + to.x) / 2) + " " + std::to_string((client.y + to.y) / 2));
        Xdo("mousemove --sync " + std::to_string(to.x) + " " + std::to_string(to.y) + " mouseup 1");
    }

    CInfoTestArea* m_area = nullptr;
    std::unique_ptr<CDStudy> m_study;
    NTagWidgetsTest::BundleList m_bundles;
};

TEST_F(InfoWindowsOnX, OpenBesideTheViewportAndCascadeFiveTimes) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    const CRect screen = WindowRect(viewport);
    std::vector<ref_ptr<CInfoTestAnnot>> annots;
    std::vector<CRect> rects;
    for (int i = 0; i < 5; ++i) {
        annots.push_back(CInfoTestAnnot::Region());
        annots.back()->Bind(viewport->GetStaticContext());
        auto* window = new CLVInfoMeasROI(viewport, annots.back().get());
        ASSERT_TRUE(window->GetSafeHwnd());
        EXPECT_EQ(Text(window), "Statistics");
        rects.push_back(WindowRect(window));
        // The window is the viewport's and deletes itself.
        window->DestroyWindow();
    }
    // Left of the viewport, by the margin, centred on it.
    EXPECT_EQ(rects[0].right, screen.left - kInfoTestMargin);
    EXPECT_EQ(rects[0].top, (screen.top + screen.bottom) / 2 - rects[0].Height() / 2);
    // Each next one a caption lower and further right (the frame's left half); the fifth starts again.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].TopLeft(),
                  CPoint(rects[0].left + kInfoTestCaption * i, rects[0].top + kInfoTestCaption * i))
            << "window " << i + 1;
    EXPECT_EQ(rects[4], rects[0]);
}

TEST_F(InfoWindowsOnX, NearTheFrameLeftEdgeTheWindowOpensOnTheRightTwiceTheSizeForAProfile) {
    CInfoTestViewport* viewport = AddViewport(CRect(40, 300, 440, 700));
    ASSERT_NE(viewport, nullptr);
    const CRect screen = WindowRect(viewport);
    ref_ptr<CInfoTestAnnot> region = CInfoTestAnnot::Region();
    ref_ptr<CInfoTestAnnot> profile = CInfoTestAnnot::Profile();
    CLVDlgInfoMeasurement* roi = Activate(viewport, region.get());
    ASSERT_NE(roi, nullptr);
    const CRect roiRect = WindowRect(roi);
    EXPECT_EQ(roiRect.left, screen.right + kInfoTestMargin);
    // The profile window is the template at twice its size, in the cascade's second step.
    CLVDlgInfoMeasurement* line = Activate(viewport, profile.get());
    ASSERT_NE(line, nullptr);
    const CRect lineRect = WindowRect(line);
    EXPECT_EQ(lineRect.Size(), CSize(roiRect.Width() * 2, roiRect.Height() * 2));
    // Its centre lies right of the frame's centre: the step goes left and down.
    EXPECT_EQ(lineRect.TopLeft(), CPoint(screen.right + kInfoTestMargin - kInfoTestCaption,
                                         (screen.top + screen.bottom) / 2 - lineRect.Height() / 2 + kInfoTestCaption));
    EXPECT_EQ(Text(line), "Profile");
}

TEST_F(InfoWindowsOnX, DraggedOntoTheOtherMonitorClosesDraggedPartlyOutIsPulledBack) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    ref_ptr<CInfoTestAnnot> region = CInfoTestAnnot::Region();
    CLVDlgInfoMeasurement* window = Activate(viewport, region.get());
    ASSERT_NE(window, nullptr);
    // Grabbed in the free strip under the pin, left of the text.
    const CPoint grip(10, 40);
    const CRect monitor = WindowRect(m_desk->GetDeskTopWnd(0)->GetMonitorWnd());

    // Partly beyond the monitor's right edge, its centre still on it.
    CRect before = WindowRect(window);
    Drag(window, grip, CPoint(monitor.right - 150, 400));
    ASSERT_TRUE(IsOpen(window));
    ASSERT_TRUE(Pump([&] { return WindowRect(window).right <= monitor.right; }))
        << "at " << WindowRect(window).right << ", the monitor ends at " << monitor.right;
    EXPECT_EQ(WindowRect(window).Size(), before.Size());
    EXPECT_GT(WindowRect(window).left, before.left) << "it was moved";

    // Its centre on the right monitor: it closes.
    Drag(window, grip, CPoint(monitor.right + 300, 400));
    EXPECT_TRUE(Pump([&] { return !IsOpen(window); }));
}

TEST_F(InfoWindowsOnX, ProfileMatchesItsPictureAndWithoutSamplesShowsTheBareArea) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    ref_ptr<CInfoTestAnnot> profile = CInfoTestAnnot::Profile();
    profile->statistics = InfoTestProfile({120, 180, 260, 300, 240, 150, 90, 60, 110, 200});
    CLVDlgInfoMeasurement* window = Activate(viewport, profile.get());
    ASSERT_NE(window, nullptr);
    CRect client;
    window->GetClientRect(&client);
    window->ClientToScreen(&client);
    // The graph with its labels, right of the pin (whose focus frame is the window manager's business).
    CRect graph = client;
    graph.left = WindowRect(window->GetDlgItem(static_cast<int>(CLVDlgInfoMeasurement::kPinId))).right + 2;
    const std::string grab = GrabRect(graph, "info_profile");
    const std::string committed = std::string(LV_COMMON_SHOTS) + "/info_profile.png";
    std::string why;
    const int pixels = NTest::PixelsApart(grab, committed, &why);
    EXPECT_GE(pixels, 0) << why;
    EXPECT_LE(pixels, 40) << grab << " against " << committed;

    // A line running off the image: its samples there stay in the area,
    // nothing is drawn below it between the ends' labels.
    CVStatistics offImage = InfoTestProfile({100, 200, 150});
    offImage.m_profile.InsertAt(1, CVStatistics::kNoSample);
    profile->statistics = offImage;
    CLVViewport::UpdateInfoWindows();
    CRect edit = WindowRect(window->GetDlgItem(static_cast<int>(CLVDlgInfoMeasurement::kTextId)));
    const CRect below(edit.left + 20, edit.bottom + 1, edit.right - 20, client.bottom);
    const std::string under = GrabRect(below, "info_profile_below");
    std::string belowColours;
    NTest::Run("convert '" + under + "' -format %k info:", &belowColours);
    EXPECT_EQ(belowColours, "1") << under;

    // No samples: the dark area alone, one colour inside its edge.
    profile->statistics = CVStatistics();
    CLVViewport::UpdateInfoWindows();
    CRect area = WindowRect(window->GetDlgItem(static_cast<int>(CLVDlgInfoMeasurement::kTextId)));
    area.DeflateRect(2, 2);
    const std::string bare = GrabRect(area, "info_profile_bare");
    std::string colours;
    NTest::Run("convert '" + bare + "' -format %k info:", &colours);
    EXPECT_EQ(colours, "1") << bare;
    // Without statistics the area takes the button face.
    profile->statistics.reset();
    CLVViewport::UpdateInfoWindows();
    const std::string none = GrabRect(area, "info_profile_none");
    std::string face;
    NTest::Run("convert '" + none + "' -format '%[hex:p{1,1}]' info:", &face);
    std::string dark;
    NTest::Run("convert '" + bare + "' -format '%[hex:p{1,1}]' info:", &dark);
    EXPECT_NE(face, dark) << "the button face, not the dark grey";
}

TEST_F(InfoWindowsOnX, StatisticsShowTheirTextOrTheMessageThatThereAreNone) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    CVStatistics computed = InfoTestProfile({10, 20, 30});
    computed.m_area = 12.5;
    struct CCase {
        const char* what;
        std::optional<CVStatistics> statistics;
        std::string expected;
    };
    const CCase cases[] = {
        {"computed", computed, computed.GetFormattedValue().ToUtf8()},
        {"not computable", std::nullopt, CString(CUIMsgStr(CLVDlgInfoMeasurement::kNoStatistics, 0)).ToUtf8()},
    };
    ref_ptr<CInfoTestAnnot> region = CInfoTestAnnot::Region();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        region->statistics = c.statistics;
        CLVDlgInfoMeasurement* window = Activate(viewport, region.get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Text(window->GetDlgItem(static_cast<int>(CLVDlgInfoMeasurement::kTextId))), c.expected);
    }
    EXPECT_EQ(cases[1].expected, "No statistics available");
}

TEST_F(InfoWindowsOnX, TheTitleNamesTheLabelOnlyWhenTheImageShowsLabels) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    struct CCase {
        bool showLabels;
        int labelNumber; // 0: none
        bool profile;
        const char* title;
    };
    const CCase cases[] = {
        {true, 3, false, "Measurement: 3"}, {true, 7, true, "Measurement: 7"}, {true, 0, false, "Statistics"},
        {false, 3, false, "Statistics"},    {false, 3, true, "Profile"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.title);
        viewport->GetStaticContext()->SetShowAnnotLabels(c.showLabels);
        ref_ptr<CInfoTestAnnot> annot = c.profile ? CInfoTestAnnot::Profile() : CInfoTestAnnot::Region();
        if (c.labelNumber) annot->InitUserInfo(c.labelNumber);
        CLVDlgInfoMeasurement* window = Activate(viewport, annot.get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Text(window), c.title);
        window->DestroyWindow();
    }
}

TEST_F(InfoWindowsOnX, PinnedSurvivesItsImageHiddenUnpinningCloses) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    CUIViewingMgr* manager = viewport->GetViewingMgr();
    ASSERT_NE(manager, nullptr);
    ref_ptr<CVImageContext> context(viewport->GetStaticContext());
    ref_ptr<CInfoTestAnnot> region = CInfoTestAnnot::Region();
    CLVDlgInfoMeasurement* window = Activate(viewport, region.get());
    ASSERT_NE(window, nullptr);
    CWnd* pin = window->GetDlgItem(static_cast<int>(CLVDlgInfoMeasurement::kPinId));
    ASSERT_NE(pin, nullptr);
    const CPoint centre = WindowRect(pin).CenterPoint();
    const std::string click =
        "mousemove --sync " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " click 1";
    Xdo(click);
    ASSERT_TRUE(Pump([&] { return window->IsPinned(); }));

    // Another image's hiding and the showing of this one change nothing; its hiding neither, while pinned.
    manager->NotifyShowImage(context, true);
    manager->NotifyShowImage(context, false);
    Pump([] { return false; }, 0.2);
    ASSERT_TRUE(IsOpen(window));

    // The pointer is still there (a synchronous move to its own place would wait for ever).
    Xdo("click 1");
    EXPECT_TRUE(Pump([&] { return !IsOpen(window); })) << "unpinning closes";

    // Unpinned, its image's hiding closes it.
    ref_ptr<CInfoTestAnnot> other = CInfoTestAnnot::Region();
    CLVDlgInfoMeasurement* second = Activate(viewport, other.get());
    ASSERT_NE(second, nullptr);
    manager->NotifyShowImage(context, false);
    EXPECT_FALSE(IsOpen(second));
}

TEST_F(InfoWindowsOnX, ActivatingOneRegionClosesTheUnpinnedWindowOfAnother) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    // Which annotations have a window at all.
    struct CKind {
        const char* what;
        ref_ptr<CInfoTestAnnot> annot;
        bool has;
    };
    const CKind kinds[] = {
        {"profile", CInfoTestAnnot::Profile(), true},
        {"region", CInfoTestAnnot::Region(), true},
        {"shutter", CInfoTestAnnot::Region(NVAnnot::ROI_SHUTTER), false},
        {"window region", CInfoTestAnnot::Region(NVAnnot::ROI_WINDOW), false},
        {"plain rectangle", CInfoTestAnnot::Region(NVAnnot::ROI_NONE), false},
    };
    for (const CKind& k : kinds) EXPECT_EQ(viewport->HasInfoWindow(k.annot.get()), k.has) << k.what;
    EXPECT_FALSE(viewport->HasInfoWindow(nullptr));
    EXPECT_FALSE(viewport->CreateInfoDialog(kinds[2].annot.get()));

    ref_ptr<CInfoTestAnnot> a = CInfoTestAnnot::Region();
    ref_ptr<CInfoTestAnnot> b = CInfoTestAnnot::Region();
    ref_ptr<CInfoTestAnnot> c = CInfoTestAnnot::Region();
    ASSERT_NE(Activate(viewport, a.get()), nullptr);
    CLVDlgInfoMeasurement* second = Activate(viewport, b.get());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(HasOpen(a.get()));
    ASSERT_TRUE(HasOpen(b.get()));
    // Activating its own annotation again keeps the one window.
    EXPECT_EQ(Activate(viewport, b.get()), second);
    EXPECT_EQ(CLVViewport::GetInfoWindows().GetSize(), 1);
    // Pinned, it stays when another is activated.
    second->GetPin()->SetPushed(true);
    ASSERT_NE(Activate(viewport, c.get()), nullptr);
    EXPECT_TRUE(HasOpen(b.get()));
    EXPECT_TRUE(HasOpen(c.get()));
    EXPECT_EQ(CLVViewport::GetInfoWindows().GetSize(), 2);
    // A shutter has no window: activating it closes none.
    viewport->ActivateAnnot(kinds[2].annot.get());
    EXPECT_TRUE(HasOpen(c.get()));
    EXPECT_EQ(CLVViewport::GetInfoWindows().GetSize(), 2);
}

TEST_F(InfoWindowsOnX, AWindowDoesNotOutliveItsViewport) {
    // A viewport of its own, which the test can take away (a layout change does).
    auto viewport = std::make_unique<CInfoTestViewport>();
    ASSERT_TRUE(viewport->Create(CRect(400, 300, 800, 700), m_desk->GetDeskTopWnd(0)));
    ref_ptr<CInfoTestAnnot> region = CInfoTestAnnot::Region();
    ASSERT_NE(Activate(viewport.get(), region.get()), nullptr);
    // A top-level window is not destroyed with a child that owns it: the viewport's going closes it.
    viewport.reset();
    EXPECT_FALSE(HasOpen(region.get()));
}

TEST_F(InfoWindowsOnX, EveryWayOfClosingEndsTheWindowAndItsObject) {
    CInfoTestViewport* viewport = AddViewport(CRect(500, 300, 900, 700));
    ASSERT_NE(viewport, nullptr);
    struct CWay {
        const char* what;
        std::function<void(CLVDlgInfoMeasurement*, CInfoTestAnnot*)> act;
        bool closes;
    };
    const CWay ways[] = {
        {"system close", [](CLVDlgInfoMeasurement* w, CInfoTestAnnot*) { w->SendMessage(WM_SYSCOMMAND, 0xF060); },
         true},
        {"system close, last variant",
         [](CLVDlgInfoMeasurement* w, CInfoTestAnnot*) { w->SendMessage(WM_SYSCOMMAND, 0xF06F); }, true},
        {"another system command (restore)",
         [](CLVDlgInfoMeasurement* w, CInfoTestAnnot*) { w->SendMessage(WM_SYSCOMMAND, 0xF120); }, false},
        {"the window manager's close", [](CLVDlgInfoMeasurement* w, CInfoTestAnnot*) { w->SendMessage(WM_CLOSE); },
         true},
        {"a desktop hidden",
         [this](CLVDlgInfoMeasurement*, CInfoTestAnnot*) {
             (new CUIMsgDeskTopHidden(m_desk->GetDeskTopWnd(1)))->Send();
         },
         true},
        {"its annotation deleted",
         [viewport](CLVDlgInfoMeasurement*, CInfoTestAnnot* annot) { viewport->DestroyAnnotInfoWindow(annot); }, true},
        {"another annotation deleted",
         [viewport](CLVDlgInfoMeasurement*, CInfoTestAnnot*) {
             ref_ptr<CInfoTestAnnot> other = CInfoTestAnnot::Region();
             viewport->DestroyAnnotInfoWindow(other.get());
         },
         false},
    };
    for (const CWay& way : ways) {
        SCOPED_TRACE(way.what);
        ref_ptr<CInfoTestAnnot> annot = CInfoTestAnnot::Region();
        CLVDlgInfoMeasurement* window = Activate(viewport, annot.get());
        ASSERT_NE(window, nullptr);
        way.act(window, annot.get());
        if (way.closes) {
            EXPECT_TRUE(Pump([&] { return !IsOpen(window); }));
        } else {
            Pump([] { return false; }, 0.2);
            ASSERT_TRUE(IsOpen(window));
            window->DestroyWindow();
        }
        EXPECT_EQ(CLVViewport::GetInfoWindows().GetSize(), 0);
    }
}

} // namespace
