// Annotations under real mouse input on an X display (Xvfb, see
// platform/tests/xvfb_monitors.sh): xdotool draws a distance and an
// ellipse in a viewport, drags one end of the distance, and opens the
// distance's pop-up menu with the right button. What the screen shows is
// compared with committed reference pictures (LV_UPDATE_REFERENCE=1
// replaces them), and the menu offers the distance's items.
#include "monitor_fixture.h"

#include "inkmarks/annotdistance.h"
#include "inkmarks/annotroiellipse.h"
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"

#include "annothost.h"
#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const NVAnnot::INFO kEllipseInfo{NVAnnot::TYPE_ELLIPSE_REGION, 130, true, false};

// The image positions of the vertices, "x,y x,y ...".
std::string Vertices(const CAnnotImpl& a) {
    std::string out;
    for (int i = 0; i < a.GetVertexCount(); ++i) {
        const NVTransform::CPointImg p = a.GetImagePosition(i);
        out += (i ? " " : "") + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    return out;
}

class AnnotationsOnX : public NTest::CMonitorTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        const char* out = std::getenv("LV_XVFB_OUT");
        m_out = out ? out : ".";
        m_loader = new NTest::CFakeLoader;
        m_loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test");
    }
    void TearDown() override {
        for (CWnd* wnd : NUi::GetTopLevelWindows()) wnd->DestroyWindow();
        Pump([] { return false; }, 0.1);
        Reset();
        NUi::RemoveQtBackend();
        NTest::CMonitorTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }

    // Runs xdotool with the arguments; the test fails when it does.
    static void Xdotool(const std::string& arguments) {
        std::string output;
        EXPECT_EQ(NTest::Run("xdotool " + arguments + " 2>&1", &output), 0) << output;
    }
    // A left-button drag through the client points, the first the press.
    void Drag(NTest::CAnnotHost& host, const std::vector<CPoint>& points) {
        std::string args = "mousemove 0 0";
        for (std::size_t i = 0; i < points.size(); ++i) {
            CPoint p = points[i];
            host.ClientToScreen(&p);
            args += " mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
            args += i == 0 ? " mousedown 1" : "";
        }
        const int releases = host.m_releases;
        Xdotool(args + " mouseup 1");
        ASSERT_TRUE(Pump([&] { return host.m_releases > releases; })) << "the release never came";
    }
    // One grab of the screen's rectangle (in the host's client coordinates)
    // into NAME.png of the output folder: true when it equals the grab
    // before it and accept() holds.
    bool GrabStep(NTest::CAnnotHost& host, CRect rect, const std::string& name,
                  const std::function<bool(const std::string&)>& accept = nullptr) {
        CPoint origin = rect.TopLeft();
        host.ClientToScreen(&origin);
        const std::string file = m_out + "/" + name + ".png";
        // The display may be busy for a moment: that grab counts as unsettled.
        const bool same = NTest::GrabAgain(NTest::CScreenArea(origin.x, origin.y, rect.Width(), rect.Height()), file);
        return same && (!accept || accept(file));
    }
    // The rectangle's picture once two grabs agree; its file.
    std::string Grab(NTest::CAnnotHost& host, CRect rect, const std::string& name) {
        for (int tries = 0; tries < 75; ++tries) {
            Pump([] { return false; }, 0.2);
            if (GrabStep(host, rect, name)) return m_out + "/" + name + ".png";
        }
        ADD_FAILURE() << "the picture of " << name << " never settled";
        return m_out + "/" + name + ".png";
    }
    // How many pixels of the pictures differ by more than 10 %; -1 when
    // they cannot be compared.
    static long Differ(const std::string& a, const std::string& b) { return NTest::PixelsApart(a, b); }
    // The grab matches the committed reference picture within 50 pixels.
    static void ExpectReference(const std::string& grab, const std::string& reference) {
        const std::string committed = std::string(LV_ANNOT_SHOTS) + "/" + reference;
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + committed + "'"), 0);
            return;
        }
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 49));
    }

    CWinApp m_app{L"Lumivue annotations on X"};
    std::string m_out;
    ref_ptr<NTest::CFakeLoader> m_loader;
};

// A distance and an ellipse drawn by dragging, one end of the distance
// dragged alone, and the distance's menu opened by a right click: the
// screen matches the references after each step and the menu holds the
// distance's items.
TEST_F(AnnotationsOnX, DrawDragAndMenuByTheMouse) {
    // A grey ramp shown one to one, so that screen and image pixels coincide.
    std::vector<int> samples;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) samples.push_back(40 + x / 6);
    auto image = NTest::GreyImage(samples, 8, false, PI_MONOCHROME2, nullptr, 300);
    ref_ptr<CVImageContext> context = new CVImageContext(image.get(), 0, m_loader.get());
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
    context->SetQuality(QUALITY_REPLICATION);
    context->SetShowImageAnnots(true);

    NTest::CAnnotHost host;
    ASSERT_TRUE(host.CreateEx(0, WC_WND, L"Annotations", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
    host.SetImageContext(context.get());
    ASSERT_TRUE(Pump([&] { return host.IsWindowVisible() && host.m_paints > 0; }));
    const CRect client(0, 0, 300, 200);

    ref_ptr<CAnnotImpl> distance, ellipse;
    host.m_create = [&] {
        distance = new CAnnotDistance;
        return distance;
    };
    Drag(host, {{60, 50}, {130, 50}, {200, 50}});
    ASSERT_TRUE(distance);
    host.m_create = [&] {
        ellipse = new CAnnotROIEllipse(kEllipseInfo, NVAnnot::ROI_MEASURE);
        return ellipse;
    };
    Drag(host, {{120, 90}, {170, 130}, {220, 170}});
    ASSERT_TRUE(ellipse);
    host.m_create = nullptr;
    EXPECT_EQ(Vertices(*distance), "60,50 200,50");
    EXPECT_EQ(Vertices(*ellipse), "120,130 170,90 220,130 170,170");
    EXPECT_EQ(context->GetImageAnnots().GetSize(), 2);
    ExpectReference(Grab(host, client, "drawn"), "annot_drawn.png");

    // A press three pixels off the distance's right end grabs that end
    // alone, which follows the mouse.
    Drag(host, {{197, 47}, {212, 82}, {227, 117}});
    EXPECT_EQ(Vertices(*distance), "60,50 230,120");
    EXPECT_EQ(Vertices(*ellipse), "120,130 170,90 220,130 170,170");
    ExpectReference(Grab(host, client, "dragged"), "annot_dragged.png");

    // A right click on the middle of the distance opens its menu; once it
    // shows, it is grabbed and closed with Escape.
    const std::string before = Grab(host, CRect(145, 85, 345, 285), "before_menu");
    // A menu that never shows is closed all the same after 30 grabs, so
    // that the test fails instead of waiting in the menu's loop.
    bool shown = false, closing = false;
    int grabs = 0;
    host.m_whileMenu = [&] {
        if (closing) return;
        shown = GrabStep(host, CRect(145, 85, 345, 285), "menu",
                         [&](const std::string& shot) { return Differ(shot, before) > 500; });
        if (!shown && ++grabs < 30) return;
        closing = true;
        Xdotool("key Escape");
    };
    CPoint middle(145, 85);
    host.ClientToScreen(&middle);
    Xdotool("mousemove --sync " + std::to_string(middle.x) + " " + std::to_string(middle.y) + " click 3");
    ASSERT_TRUE(Pump([&] { return host.m_menus > 0; }, 60)) << "the menu never closed";
    EXPECT_TRUE(shown) << "the menu never showed";
    EXPECT_EQ(host.m_command, 0u) << "Escape chooses nothing";
    EXPECT_EQ(host.m_menuItems,
              "27123:Font/Color...\n>:Line Style\n  27111:Solid *\n  27112:Dash\n  27113:Dot\n  27114:Dash Dot\n"
              "  27115:Dash Dot Dot\n>:Keep Settings\n  27126:For All\n  27127:Distance\n-\n27105:Cut\n27120:Copy\n"
              "27104:Delete\n");
    if (shown) ExpectReference(m_out + "/menu.png", "annot_menu.png");
    host.SetImageContext(nullptr);
    host.DestroyWindow();
}

} // namespace
