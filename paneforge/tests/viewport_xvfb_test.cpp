// Viewports on a real X display of two RandR monitors (Xvfb, see
// platform/tests/xvfb_monitors.sh), the left monitor a colour group and the
// right one a grey group: the frames of active, selected and plain
// viewports in both flash phases match the committed pictures exactly in
// their two-pixel band (ImageMagick's compare, 0 pixels) and within 10 %
// inside; an empty viewport shows its message in white. Then xdotool
// drives a viewport that shows pydicom's CT slice: the first click only
// activates, a 3-pixel drag does not pan and a 4-pixel one does, a right
// drag windows, a right click opens the popup and a double click pins and
// unpins. A pinned viewport and a key image show their icons.
#include "deskonx_fixture.h"
#include "viewarea_fixture.h"

#include "modelcore/keynote.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/surface.h"
#include "platform/ui/qtbackend.h"
#include "tagwidgets/username.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using NTest::CTestDeskTop;
using NTest::CTestViewingArea;

// A viewport whose flash phase a test steps by hand.
class CFlashViewport : public NTest::CTestViewport {
public:
    void Tick() { OnTimer(FLASH_TIMER); }
};

class CFlashArea : public CTestViewingArea {
public:
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CFlashViewport>();
    }
};

class ViewportOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare convert >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagBool(L"IsColor", true);
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagBool(L"IsColor", false);
        StartOnX();
        m_desk = NewRoot(DeskKey(L"1,2"));
        ASSERT_EQ(m_desk->GetDeskTopWndCount(), 2);
        // Without button bars the viewing part of each window is its
        // monitor, so the viewports keep the pixels asked for.
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CFlashArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_EQ(m_area->GetViewingSubAreaCount(), 2);
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)) && Visible(m_desk->GetDeskTopWnd(1)); }));
    }
    // Three 200 x 150 viewports in the sub-area's window, left to right.
    std::vector<CFlashViewport*> Viewports(int sub) {
        CUIViewingSubArea* subArea = m_area->GetViewingSubArea(sub);
        const CRect monitor = subArea->GetVirtualRect();
        auto* series = new CUISeriesArea;
        subArea->AddSeriesArea(series);
        RG<CRect> rects;
        for (int i = 0; i < 3; ++i)
            rects.Add(CRect(monitor.left + 100 + 250 * i, 200, monitor.left + 300 + 250 * i, 350));
        // The area's window frames its viewports with 3 pixels all round.
        CRect area(rects[0].left, rects[0].top, rects[2].right, rects[2].bottom);
        area.InflateRect(3, 3);
        EXPECT_TRUE(series->Create(area, rects));
        std::vector<CFlashViewport*> viewports;
        for (int i = 0; i < 3; ++i) viewports.push_back(static_cast<CFlashViewport*>(series->GetViewportAt(i)));
        EXPECT_TRUE(Pump([&] {
            for (CFlashViewport* v : viewports)
                if (!v->IsWindowEnabled()) return false; // not painted yet
            return true;
        }));
        return viewports;
    }
    // The viewport's whole window on the screen.
    std::string Grab(CWnd* wnd, const std::string& name, bool settle = true) {
        CRect r;
        wnd->GetWindowRect(&r);
        return GrabRect(r, name, settle);
    }
    // The frame band (border pixels) equals the committed picture exactly,
    // the inside within 10 % (LV_UPDATE_REFERENCE=1 replaces the picture);
    // every shot is of a 200 x 150 viewport.
    void ExpectShot(const std::string& grab, const std::string& reference, int border) {
        const std::string committed = std::string(LV_VIEWAREA_SHOTS) + "/" + reference;
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + committed + "'"), 0);
            return;
        }
        // The band alone: the inside painted over in both pictures.
        const int w = 200, h = 150;
        const std::string rect = "rectangle " + std::to_string(border) + "," + std::to_string(border) + " " +
                                 std::to_string(w - border - 1) + "," + std::to_string(h - border - 1);
        ASSERT_EQ(NTest::Run("convert '" + grab + "' -fill magenta -draw '" + rect + "' '" + grab + ".band.png'"), 0);
        ASSERT_EQ(NTest::Run("convert '" + committed + "' -fill magenta -draw '" + rect + "' '" + grab +
                             ".refband.png'"),
                  0);
        EXPECT_TRUE(NTest::ShotWithin(grab + ".band.png", grab + ".refband.png", 0, "0"))
            << grab << ": the frame band differs from " << committed;
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 0)) << grab << ": the inside differs from " << committed;
    }

    CFlashArea* m_area = nullptr;
};

TEST_F(ViewportOnX, FramesShowActiveSelectedAndPlainInBothFlashPhasesOnColourAndGreyGroups) {
    const char* groups[] = {"colour", "grey"};
    for (int sub = 0; sub < 2; ++sub) {
        SCOPED_TRACE(groups[sub]);
        std::vector<CFlashViewport*> viewports = Viewports(sub);
        CFlashViewport* active = viewports[0];
        CFlashViewport* selected = viewports[1];
        CFlashViewport* plain = viewports[2];
        active->Activate(true);
        selected->Select(true);
        ASSERT_TRUE(active->IsActive());
        ASSERT_TRUE(selected->IsSelected() && !selected->IsActive());
        ASSERT_FALSE(plain->IsSelected() || plain->IsActive());
        const char* names[] = {"active", "selected", "plain"};
        for (int phase = 0; phase < 2; ++phase) {
            for (int i = 0; i < 3; ++i) {
                const std::string name = std::string(groups[sub]) + "_" + names[i] + (phase ? "_flash" : "");
                ExpectShot(Grab(viewports[static_cast<std::size_t>(i)], name, i == 0), name + ".png", 2);
            }
            for (CFlashViewport* v : viewports) v->Tick();
        }
    }
}

TEST_F(ViewportOnX, AnEmptyViewportShowsItsMessageCentredInWhite) {
    std::vector<CFlashViewport*> viewports = Viewports(0);
    viewports[2]->SetUserMessage(L"No image");
    viewports[2]->Invalidate(FALSE);
    ExpectShot(Grab(viewports[2], "message"), "message.png", 2);
}

// Real input through xdotool on a viewport that shows pydicom's CT slice.
TEST_F(ViewportOnX, XdotoolActivatesPansWindowsOpensThePopupAndPins) {
    std::vector<CFlashViewport*> viewports = Viewports(0);
    std::unique_ptr<CDStudy> study = NTest::CtStudy();
    CFlashViewport* other = viewports[0];
    CFlashViewport* viewport = viewports[1];
    viewport->SetImageContext(ref_ptr<CVImageContext>(new CVImageContext(NTest::FirstImage(study.get()), 0,
                                                                         static_cast<IVContextLoader*>(nullptr)))
                                  .get());
    viewport->Invalidate(FALSE);
    ASSERT_TRUE(Pump([&] { return viewport->GetSurface() != nullptr; }));
    other->Activate(true);
    CRect client;
    viewport->GetClientRect(&client);
    viewport->ClientToScreen(&client);
    const int x = client.left + 60, y = client.top + 50;
    auto xdo = [&](const std::string& args, const std::function<bool()>& done) {
        ASSERT_EQ(NTest::Run("xdotool " + args), 0) << args;
        if (done) {
            EXPECT_TRUE(Pump(done, 10)) << "xdotool " << args;
        }
        Pump([] { return false; }, 0.1);
    };
    const auto at = [](int px, int py) { return "mousemove --sync " + std::to_string(px) + " " + std::to_string(py); };

    CVImageContext* context = viewport->GetImageContext();
    const NVTransform::CSizeImg start = context->GetImageOffset();
    xdo(at(x, y) + " click 1", [&] { return viewport->IsActive(); });
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateIdle) << "the first click only activates";
    EXPECT_EQ(context->GetImageOffset(), start);

    xdo(at(x, y) + " mousedown 1", [&] { return viewport->GetState() == CUIViewport::stateLeftDown; });
    xdo(at(x + 3, y), nullptr);
    EXPECT_EQ(viewport->GetState(), CUIViewport::stateLeftDown) << "3 pixels do not pan";
    EXPECT_EQ(context->GetImageOffset(), start);
    const double scale = viewport->GetSurface()->GetTransform().GetScale().x;
    xdo(at(x + 4, y), [&] { return viewport->GetState() == CUIViewport::statePanning; });
    EXPECT_DOUBLE_EQ(context->GetImageOffset().cx - start.cx, 4 / scale);
    xdo("mouseup 1", [&] { return viewport->GetState() == CUIViewport::stateIdle; });

    const CDWindowLevel before = context->GetWindowLevel(false);
    const CDWindowLevel expected = CUIViewport::GetNewWindowLevel(context, 10, 0);
    xdo(at(x, y) + " mousedown 3", [&] { return viewport->GetState() == CUIViewport::stateRightDown; });
    xdo(at(x + 10, y), [&] { return viewport->GetState() == CUIViewport::stateWindowing; });
    EXPECT_DOUBLE_EQ(context->GetWindowLevel(false).GetCenter(), expected.GetCenter());
    EXPECT_DOUBLE_EQ(context->GetWindowLevel(false).GetWidth(), expected.GetWidth());
    EXPECT_NE(context->GetWindowLevel(false).GetWidth(), before.GetWidth()) << "the drag changed nothing";
    xdo("mouseup 3", [&] { return viewport->GetState() == CUIViewport::stateIdle; });
    EXPECT_EQ(viewport->popups, 0);
    xdo(at(x, y) + " click 3", [&] { return viewport->popups == 1; });

    // (A move to where the pointer is would wait for nothing.)
    xdo(at(x + 1, y) + " click --repeat 2 --delay 80 1",
        [&] { return viewport->GetType() == CUIViewport::typePinned; });
    xdo(at(x + 2, y) + " click --repeat 2 --delay 80 1",
        [&] { return viewport->GetType() == CUIViewport::typeEmpty; });
}

// Marking key images and pinning, as the viewer's viewports allow: the
// icons stand at the top left of the picture (committed pictures).
TEST_F(ViewportOnX, APinnedViewportAndAKeyImageShowTheirIcons) {
    // The new key note's creator: the reader's name, asked for once and known here.
    NVevavAzo::SetUserName(L"Reader^Ruth");
    NVevavAzo::SetUserOrganization(L"Lumivue");
    std::vector<CFlashViewport*> viewports = Viewports(0);
    std::unique_ptr<CDStudy> study = NTest::CtStudy();
    CUIViewingMgr* manager = m_area->GetViewingMgr();
    manager->AllowMarkImages(true);
    manager->GetStudyInfo(*study).SetActiveKeyNote(CreateKeyNoteFromPrototype(study.get()));
    for (CFlashViewport* v : viewports) {
        v->SetKeyImageMarking(true);
        v->SetImageContext(ref_ptr<CVImageContext>(new CVImageContext(NTest::FirstImage(study.get()), 0,
                                                                      static_cast<IVContextLoader*>(nullptr)))
                               .get());
    }
    ASSERT_TRUE(Pump([&] { return viewports[1]->GetSurface() && viewports[2]->GetSurface(); }));
    // The client area, where the picture and its icons are.
    const auto shot = [&](CFlashViewport* v, const std::string& name) {
        CRect client;
        v->GetClientRect(&client);
        v->ClientToScreen(&client);
        std::string why;
        const std::string grab = GrabRect(client, name);
        EXPECT_EQ(PixelsApart(grab, std::string(LV_VIEWAREA_SHOTS) + "/" + name + ".png", &why), 0) << grab << ": " << why;
    };
    shot(viewports[2], "icons_none");

    CRect client;
    viewports[0]->GetClientRect(&client);
    viewports[0]->ClientToScreen(&client);
    ASSERT_EQ(NTest::Run("xdotool mousemove --sync " + std::to_string(client.left + 60) + " " +
                         std::to_string(client.top + 50) + " click --repeat 2 --delay 80 1"),
              0);
    ASSERT_TRUE(Pump([&] { return viewports[0]->GetType() == CUIViewport::typePinned; }));
    shot(viewports[0], "icons_pinned");

    // Marked in the second viewport: every viewport that shows the image shows the key.
    viewports[1]->SendMessage(WM_COMMAND, NViewportIds::MARK_IMAGE, 0);
    ASSERT_TRUE(manager->GetActiveKeyNote(study.get())->IsFrameReferenced(NTest::FirstImage(study.get()), 0));
    shot(viewports[1], "icons_key");
    shot(viewports[0], "icons_key_pinned");
    for (CFlashViewport* v : viewports) v->Clear();
}

} // namespace
