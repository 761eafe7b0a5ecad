// Viewports on a real X display (Xvfb, see platform/tests/xvfb_monitors.sh):
// ImageMagick's import grabs what the screen shows, which must be what an
// off-screen surface renders of the same context; a viewport without a
// context is black, an image it cannot draw shows why in white; a blend
// at one half is the mean of the two pictures; the texts' font follows the
// drawing area; a drag by xdotool levels the image in the window's
// steps; the seed templates' corner texts and caliper show as the
// committed pictures do; and a capture of a shown viewport is a valid
// Secondary Capture of what the viewport shows.
#include "monitor_fixture.h"

#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/langtable.h"
#include "pixelvane/secondarycapture.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/viewports.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdi.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/pnm.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A viewport of either kind that paints through DrawDIB into its display
// rectangle (the client area unless the test sets one).
template <class Base>
class CPainted : public Base {
public:
    CRect m_display;
    int m_paints = 0;
    bool m_result = false;
    CRect GetDisplayRect() const override {
        if (!m_display.IsRectEmpty()) return m_display;
        CRect r;
        this->GetClientRect(&r);
        return r;
    }
    void Paint(CDC* dc) {
        m_result = this->DrawDIB(dc, GetDisplayRect());
        ++m_paints;
    }
};

// A child-window viewport that levels its image while the left button drags.
class CTestViewport : public CPainted<CVViewport> {
public:
    int m_releases = 0;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        Paint(&dc);
    }
    void OnLButtonDown(UINT, CPoint point) {
        m_dragging = true;
        m_last = point;
    }
    void OnMouseMove(UINT, CPoint point) {
        if (!m_dragging || !GetImageContext()) return;
        GetImageContext()->SetWindowLevel(GetNewWindowLevel(GetImageContext(), point.x - m_last.x, point.y - m_last.y));
        m_last = point;
    }
    void OnLButtonUp(UINT flags, CPoint point) {
        OnMouseMove(flags, point);
        m_dragging = false;
        ++m_releases;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool m_dragging = false;
    CPoint m_last;
};

BEGIN_MESSAGE_MAP(CTestViewport, CVViewport)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// A document view that shows its picture through OnDraw.
class CTestView : public CPainted<CVViewportView> {
public:
    void OnDraw(CDC* dc) override { Paint(dc); }
};

// An RGB picture as import writes it.
struct CGrab {
    int width = 0, height = 0;
    std::string rgb;
    const unsigned char* At(int x, int y) const {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// A 12-bit picture of two crossing ramps, not square, so that zoom and
// resampling show.
std::unique_ptr<CDImage> Ramps(int columns, int rows, bool vertical, EPhotoInterp pi = PI_MONOCHROME2) {
    std::vector<int> samples;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            samples.push_back(vertical ? y * 4095 / (rows - 1) : (x * 4095 / (columns - 1) + y * 7) % 4096);
    return NTest::GreyImage(samples, 12, false, pi, nullptr, columns);
}

class ViewportsOnX : public NTest::CMonitorTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import >/dev/null"), 0)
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
        m_loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(2048, 4096), WT_USER, L"W");
    }
    void TearDown() override {
        for (CWnd* wnd : NUi::GetTopLevelWindows()) wnd->DestroyWindow();
        Pump([] { return false; }, 0.1);
        Reset();
        NUi::RemoveQtBackend();
        NTest::CMonitorTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    ref_ptr<CVImageContext> Context(CDImage* image) { return new CVImageContext(image, 0, m_loader.get()); }

    // A popup viewport on the left monitor, shown and painted once.
    void Show(CTestViewport& viewport, const CRect& place) {
        ASSERT_TRUE(viewport.CreateEx(0, WC_WND, L"Viewport", WS_POPUP | WS_VISIBLE, place, nullptr, 0));
        ASSERT_TRUE(Pump([&] { return viewport.IsWindowVisible() && viewport.m_paints > 0; }));
    }
    // What the screen shows of the window's client area, grabbed until
    // match holds (the toolkit may still be putting the last paint on the
    // screen) or 15 seconds went by.
    CGrab GrabUntil(CWnd& wnd, const std::function<bool(const CGrab&)>& match, const std::string& name) {
        CRect client;
        wnd.GetClientRect(&client);
        CPoint origin(0, 0);
        wnd.ClientToScreen(&origin);
        const std::string file = m_out + "/" + name + ".ppm";
        const NTest::CScreenArea area(origin.x, origin.y, client.Width(), client.Height());
        CGrab grab;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        do {
            Pump([] { return false; }, 0.2);
            std::string output;
            EXPECT_TRUE(NTest::GrabScreen(area, "ppm:" + file, &output, "-depth 8")) << output;
            std::ifstream in(file, std::ios::binary);
            std::string magic;
            int maximum = 0;
            in >> magic >> grab.width >> grab.height >> maximum;
            in.get();
            grab.rgb.assign(std::istreambuf_iterator<char>(in), {});
            if (grab.rgb.size() == static_cast<std::size_t>(grab.width) * grab.height * 3 && match(grab)) break;
        } while (std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(grab.width, client.Width());
        EXPECT_EQ(grab.height, client.Height());
        return grab;
    }
    // The grey levels an off-screen surface renders of the context.
    static std::vector<int> Render(CVImageContext* context, CSize size) {
        CVSurfaceGDI surface(nullptr, eDisplayStaticGray);
        surface.PrepareOffScreenDCX(size);
        surface.SetImageContext(context);
        EXPECT_TRUE(surface.DrawImage(context, size, 1.0)) << surface.GetDrawingErrorText().ToUtf8();
        std::vector<int> grey;
        const BYTE* data = static_cast<const BYTE*>(surface.GetData());
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) grey.push_back(data[y * surface.GetStride() + x]);
        surface.ReleaseImageContext();
        return grey;
    }
    // Pixels whose channels differ from the expected grey by more than 1.
    static int Mismatches(const CGrab& grab, const std::vector<int>& grey) {
        if (grab.rgb.size() != grey.size() * 3) return -1;
        int bad = 0;
        for (int y = 0; y < grab.height; ++y)
            for (int x = 0; x < grab.width; ++x) {
                const int want = grey[static_cast<std::size_t>(y) * grab.width + x];
                for (int c = 0; c < 3; ++c) bad += std::abs(grab.At(x, y)[c] - want) > 1 ? 1 : 0;
            }
        return bad;
    }

    // The grab matches the committed picture within 50 pixels that differ by
    // more than 10 % (LV_UPDATE_REFERENCE=1 replaces the picture instead).
    static void ExpectReference(const std::string& grab, const std::string& reference) {
        const std::string committed = std::string(LV_VIEWPORT_SHOTS) + "/" + reference;
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("convert '" + grab + "' '" + committed + "'"), 0);
            return;
        }
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 49));
    }

    CWinApp m_app{L"Lumivue viewports on X"};
    std::string m_out;
    ref_ptr<NTest::CFakeLoader> m_loader;
};

// The picture a view of a frame puts on the screen is the off-screen
// surface's, and a repaint keeps the surface it made.
TEST_F(ViewportsOnX, ViewShowsWhatTheOffScreenSurfaceRenders) {
    auto image = Ramps(97, 61, false);
    ref_ptr<CVImageContext> context = Context(image.get());
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, L"Viewport frame", WS_POPUP | WS_VISIBLE, CRect(100, 100, 420, 320)));
    auto* view = new CTestView;
    ASSERT_TRUE(view->Create(nullptr, L"", WS_VISIBLE, CRect(10, 10, 310, 210), frame, 1));
    view->SetImageContext(context.get());
    ASSERT_TRUE(Pump([&] { return view->IsWindowVisible() && view->m_paints > 0; }));
    EXPECT_TRUE(view->m_result);
    CVSurface* surface = view->GetSurface();
    ASSERT_TRUE(surface);

    std::vector<int> expected;
    {
        // The reference renders a copy, so that the view keeps its context.
        ref_ptr<CVImageContext> copy = context->CreateCopy(false);
        expected = Render(copy.get(), CSize(300, 200));
    }
    const CGrab grab = GrabUntil(*view, [&](const CGrab& g) { return Mismatches(g, expected) == 0; }, "view");
    EXPECT_EQ(Mismatches(grab, expected), 0);

    const int paints = view->m_paints;
    view->Invalidate(FALSE);
    view->UpdateWindow();
    ASSERT_TRUE(Pump([&] { return view->m_paints > paints; }));
    EXPECT_EQ(view->GetSurface(), surface) << "a surface that still fits is kept";
    EXPECT_FALSE(view->m_result) << "nothing was recomputed";
    frame->DestroyWindow();
}

// Without a context the area is black; a picture of one row cannot be
// drawn and says so, centred in white on black.
TEST_F(ViewportsOnX, BlackWithoutContextAndTheReasonWhenTheImageCannotBeDrawn) {
    CTestViewport viewport;
    Show(viewport, CRect(100, 400, 400, 500));
    EXPECT_FALSE(viewport.m_result);
    const std::vector<int> black(300 * 100, 0);
    CGrab grab = GrabUntil(viewport, [&](const CGrab& g) { return Mismatches(g, black) == 0; }, "empty");
    EXPECT_EQ(Mismatches(grab, black), 0);

    // What DrawText puts centred in white on black, on a memory context.
    const CString text = NVLanguageTable::GetString(LE_FORMAT_NOT_SUPPORTED);
    ASSERT_FALSE(text.IsEmpty());
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(300, 100, 1, 32, nullptr));
    std::vector<int> expected;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&bitmap);
        CRect all(0, 0, 300, 100);
        dc.FillSolidRect(&all, RGB(0, 0, 0));
        dc.SetTextColor(RGB(255, 255, 255));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x) expected.push_back(GetRValue(dc.GetPixel(x, y)));
    }
    int lit = 0;
    for (int v : expected) lit += v > 128;
    ASSERT_GT(lit, 50) << "the reference shows the text";

    auto row = NTest::GreyImage({0, 10, 20, 30, 40, 50, 60, 70}, 8, false, PI_MONOCHROME2, nullptr, 8);
    ref_ptr<CVImageContext> context = Context(row.get());
    const int paints = viewport.m_paints;
    viewport.SetImageContext(context.get());
    ASSERT_TRUE(Pump([&] { return viewport.m_paints > paints; }));
    EXPECT_FALSE(viewport.m_result);
    grab = GrabUntil(viewport, [&](const CGrab& g) { return Mismatches(g, expected) == 0; }, "one-row");
    EXPECT_EQ(Mismatches(grab, expected), 0);
    EXPECT_TRUE(viewport.GetSurface()) << "the surfaces stay";
}

// At a blend factor of one half the screen shows the mean of the two
// pictures; factor 1 and 0 show either alone without a composite.
TEST_F(ViewportsOnX, BlendAtOneHalfIsTheMeanOfBothPictures) {
    auto across = Ramps(80, 60, false), down = Ramps(80, 60, true);
    ref_ptr<CVImageContext> main = Context(across.get()), blend = Context(down.get());
    CTestViewport viewport;
    Show(viewport, CRect(100, 100, 340, 280));
    viewport.SetImageContext(main.get());
    viewport.SetBlendContext(blend.get());
    const CSize size(240, 180);
    std::vector<int> a, b;
    {
        ref_ptr<CVImageContext> ca = main->CreateCopy(false), cb = blend->CreateCopy(false);
        ca->SetZoom(main->GetZoom());
        cb->SetZoom(blend->GetZoom());
        a = Render(ca.get(), size);
        b = Render(cb.get(), size);
    }
    ASSERT_NE(a, b);
    CGrab grab = GrabUntil(viewport, [&](const CGrab& g) { return Mismatches(g, a) == 0; }, "blend-1");
    EXPECT_EQ(Mismatches(grab, a), 0) << "factor 1 shows the main picture";
    EXPECT_FALSE(viewport.GetCompositeSurface());

    viewport.SetBlendFactor(0.5);
    std::vector<int> mean(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) mean[i] = (a[i] + b[i]) / 2;
    grab = GrabUntil(viewport, [&](const CGrab& g) { return Mismatches(g, mean) == 0; }, "blend-half");
    EXPECT_EQ(Mismatches(grab, mean), 0) << "the mean, within 1";
    EXPECT_TRUE(viewport.GetCompositeSurface());

    viewport.SetBlendFactor(0);
    grab = GrabUntil(viewport, [&](const CGrab& g) { return Mismatches(g, b) == 0; }, "blend-0");
    EXPECT_EQ(Mismatches(grab, b), 0) << "factor 0 shows the blend picture";

    viewport.SetBlendContext(nullptr);
    EXPECT_EQ(viewport.GetBlendFactor(), 1.0) << "removing the blend context resets the factor";
    viewport.SetImageContext(nullptr);
}

// The viewport texts take the font scaled to the drawing area: 70, 140 and
// 280 from 140 over 100, 512 and 2048 pixels square, in the face that
// "Arial" resolves to, Liberation Sans.
TEST_F(ViewportsOnX, TextFontFollowsTheArea) {
    auto image = Ramps(64, 64, false);
    ref_ptr<CVImageContext> context = Context(image.get());
    CTestViewport viewport;
    Show(viewport, CRect(100, 100, 612, 612));
    viewport.SetFontInfo(CCtlFontInfo(L"Arial", 140, RGB(255, 255, 255), true));
    viewport.SetImageContext(context.get());
    struct CCase {
        int side;
        unsigned long size;
    } const cases[] = {{100, 70}, {512, 140}, {2048, 280}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.side);
        viewport.m_display = CRect(0, 0, c.side, c.side);
        const int paints = viewport.m_paints;
        viewport.Invalidate(FALSE);
        ASSERT_TRUE(Pump([&] { return viewport.m_paints > paints && viewport.GetSurface() &&
                                      viewport.GetSurface()->GetSizeDIB() == CSize(c.side, c.side); }));
        viewport.GetSurface()->SetCaption(L"Lumivue 70", 0xFFFFFFFF);
        const int again = viewport.m_paints;
        viewport.GetSurface()->Invalidate();
        viewport.Invalidate(FALSE);
        ASSERT_TRUE(Pump([&] { return viewport.m_paints > again; }));
        const CRect shown = viewport.GetSurface()->GetPermanentAnnot().GetRectBounds();

        CVSurfaceGDI reference(nullptr, eDisplayStaticGray);
        reference.PrepareOffScreenDCX(CSize(c.side, c.side));
        reference.SetCaption(L"Lumivue 70", 0xFFFFFFFF);
        CCtlFontInfo font(L"Liberation Sans", c.size, RGB(255, 255, 255), false);
        reference.DrawViewportAnnots(nullptr, font);
        EXPECT_EQ(shown, reference.GetPermanentAnnot().GetRectBounds());
    }
    viewport.SetImageContext(nullptr);
}

// A drag with the levelling button widens the window by the horizontal
// movement and moves its centre by the vertical one, in the steps the
// window's size gives, the other way round for MONOCHROME1.
TEST_F(ViewportsOnX, DragLevelsInTheWindowsSteps) {
    struct CCase {
        EPhotoInterp pi;
        double centre, width;
        double expectedCentre, expectedWidth;
    } const cases[] = {
        {PI_MONOCHROME2, 40, 400, 20, 450},
        {PI_MONOCHROME1, 40, 400, 60, 450},
        {PI_MONOCHROME2, 2000, 4000, 1960, 4200},
        {PI_MONOCHROME1, 2000, 4000, 2040, 4200},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.pi == PI_MONOCHROME1 ? " MONOCHROME1" : " MONOCHROME2"));
        auto image = Ramps(64, 64, false, c.pi);
        m_loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(c.centre, c.width), WT_USER, L"W");
        ref_ptr<CVImageContext> context = Context(image.get());
        CTestViewport viewport;
        Show(viewport, CRect(200, 200, 500, 500));
        viewport.SetImageContext(context.get());
        std::string output;
        // (A synchronous move to where the pointer already is would wait for a motion that never comes.)
        ASSERT_EQ(NTest::Run("xdotool mousemove 0 0 mousemove --sync 300 300 mousedown 1 mousemove --sync 350 320 "
                             "mouseup 1 2>&1",
                             &output),
                  0)
            << output;
        ASSERT_TRUE(Pump([&] { return viewport.m_releases > 0; }));
        const CDWindowLevel& wl = context->GetWindowLevel(true);
        EXPECT_DOUBLE_EQ(wl.GetCenter(), c.expectedCentre);
        EXPECT_DOUBLE_EQ(wl.GetWidth(), c.expectedWidth);
        viewport.SetImageContext(nullptr);
        viewport.DestroyWindow();
    }
}

// A new installation's seed templates on a CT slice shown one to one at
// 0.5 mm in a 600-pixel viewport: the screen matches the committed
// pictures before and after a quarter turn with another window, and the
// caliper beside the right edge's letters has eleven ticks 20 pixels apart.
TEST_F(ViewportsOnX, CornerTextsAndCaliperOfTheSeedTemplates) {
    CVAnnotViewport::ResetSettings();
    CVAnnotViewport::InitSettings(MachineKey());
    ASSERT_TRUE(CVAnnotViewport::IsCaliperEnabled(L"CT", true)) << "the seed templates were imported";
    std::string output;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_ANNOTVIEWPORT_PEER + " " + m_out + " 2>&1", &output), 0)
        << "numpy and pydicom are needed: " << output;
    CDImage image(CString::FromUtf8(m_out + "/ct.dcm"));
    m_loader->m_spacing = {0.5, 0.5};
    m_loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(1024, 2048), WT_USER, L"W");
    ref_ptr<CVImageContext> context = Context(&image);
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
    ASSERT_TRUE(context->GetShowCaliper(ANNOT_LEVEL_FULL));
    CTestViewport viewport;
    Show(viewport, CRect(100, 100, 700, 700));
    viewport.SetFontInfo(CCtlFontInfo(L"Arial", 140, RGB(255, 255, 255), false));
    viewport.SetImageContext(context.get());

    int paints = viewport.m_paints;
    ASSERT_TRUE(Pump([&] { return viewport.m_paints > paints; }));

    // The caliper stands 8 pixels left of the right edge's letters, its
    // coloured copy one pixel up and left of its shadow; its short ticks
    // reach 5 pixels to the left, its long ones 10.
    const CVAnnotViewport *right = nullptr, *topLeft = nullptr, *top = nullptr;
    for (const auto& annot : CVImageData::Get(&image)->GetViewportAnnots(ANNOT_LEVEL_FULL).Items()) {
        if (annot->IsCenterRight()) right = annot.get();
        if (annot->IsTopLeft()) topLeft = annot.get();
        if (CString(annot->GetInfo().valueName) == L"TopMiddle") top = annot.get();
    }
    ASSERT_TRUE(right && topLeft && top);
    EXPECT_GE(topLeft->GetRectBounds().Height(), 3 * (top->GetRectBounds().Height() - 1))
        << "the patient's three lines, each cut on its own";
    const int x = right->GetRectBounds().left - 8 - 1;
    const auto lit = [](const CGrab& g, int px, int py) {
        const unsigned char* p = g.At(px, py);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    // What the screen shows once two grabs agree and the caliper is on it
    // (the toolkit may still be putting the last paint on the screen).
    const auto settled = [&](const std::string& name) {
        std::string last;
        return GrabUntil(
            viewport,
            [&](const CGrab& g) {
                return std::exchange(last, g.rgb) == g.rgb && lit(g, right->GetRectBounds().left - 13, 399);
            },
            name);
    };
    const CGrab grab = settled("corner-texts");
    ExpectReference(m_out + "/corner-texts.ppm", "corner_texts.png");
    std::vector<int> ticks;
    int longTicks = 0;
    // Rows of the scale: a third of the height about the middle, above the
    // unit (the corner texts above reach this far to the right too).
    for (int y = 300 - 110; y <= 399; ++y) {
        if (lit(grab, x - 4, y)) ticks.push_back(y);
        if (lit(grab, x - 9, y)) ++longTicks;
    }
    EXPECT_EQ(ticks.size(), 11u);
    EXPECT_EQ(longTicks, 2) << "long ticks at both ends";
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 20) << i;
    if (!ticks.empty()) {
        EXPECT_EQ(ticks.back(), 399) << "the bottom half of 200 pixels below the middle";
    }

    // A quarter turn moves the letters; the window's text follows.
    context->Rotate_90_Right();
    paints = viewport.m_paints;
    context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(-600, 1500), WT_USER, L"Lung"));
    ASSERT_TRUE(Pump([&] { return viewport.m_paints > paints; }));
    settled("corner-texts-turned");
    ExpectReference(m_out + "/corner-texts-turned.ppm", "corner_texts_turned.png");
    viewport.SetImageContext(nullptr);
    CVAnnotViewport::ResetSettings();
}

} // namespace

namespace {

// A shown viewport captured as a Secondary Capture series: dciodvfy passes
// the stored image, dcm2pnm decodes what the capture surface holds, and
// djpeg decodes the JPEG capture at the capture's size.
TEST_F(ViewportsOnX, CaptureOfAShownViewportIsAValidSecondaryCapture) {
    CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"73");
    NTest::CTempDir dir;
    auto image = Ramps(200, 120, false);
    image->InsertValue(NDcm::CTag(0x0008, 0x0050), CString(L"ACC73"));
    ref_ptr<CVImageContext> context = Context(image.get());
    CTestViewport viewport;
    viewport.SetImageContext(context.get());
    Show(viewport, CRect(100, 100, 400, 300));
    const CVZoom zoom = context->GetZoom();

    std::unique_ptr<CDSeries> series = NVSecondaryCapture::CreateSeriesFromViewport(&viewport, L"Viewport capture");
    ASSERT_TRUE(series);
    ASSERT_EQ(series->GetImageCount(), 1);
    EXPECT_EQ(context->GetZoom().GetFactor(), zoom.GetFactor()) << "the shown context keeps its zoom";
    EXPECT_EQ(context->GetSurface(), viewport.GetSurface());
    const std::unique_ptr<CVSurfaceGDI> surface = NVSecondaryCapture::CreateColorSurface(&viewport, false, false);
    ASSERT_TRUE(surface);
    const CSize size = surface->GetSizeDIB();
    EXPECT_EQ(size, CSize(512, 307)) << "the larger side fitted to 512";

    // The study and patient a stored capture takes from above.
    CDPatient patient;
    patient.SetPatientName(L"Capture^Test");
    patient.SetPatientID(L"P73");
    patient.InsertValue(NDcm::CTag(0x0010, 0x0030), L"19700101");
    patient.InsertValue(NDcm::CTag(0x0010, 0x0040), L"O");
    auto study = std::make_unique<CDStudy>();
    study->SetInstanceUID(CGUID(CString(L"1.2.826.0.1.3680043.73.5")));
    study->InsertValue(NDcm::CTag(0x0008, 0x0020), L"20261216");
    study->InsertValue(NDcm::CTag(0x0008, 0x0030), L"120000");
    study->InsertValue(NDcm::CTag(0x0008, 0x0090), L"Referrer^Rita");
    study->InsertValue(NDcm::CTag(0x0020, 0x0010), L"73");
    CDSeries* added = series.get();
    study->AddSeries(std::move(series));
    patient.AddStudy(std::move(study));
    CDImage* capture = added->GetImage(0);
    EXPECT_EQ(capture->GetString(NDcm::CTag(0x0008, 0x0050)), L"ACC73");
    EXPECT_EQ(capture->GetDerivationDescription(), L"Viewport capture");
    const std::string path = dir / "capture.dcm";
    ASSERT_TRUE(capture->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian));
    const NTest::SIodVerdict verdict = NTest::Dciodvfy(path);
    EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();

    std::string out;
    ASSERT_EQ(NTest::Run("command -v dcm2pnm djpeg >/dev/null"), 0) << "DCMTK's dcm2pnm and djpeg are needed";
    ASSERT_EQ(NTest::Run("dcm2pnm '" + path + "' '" + dir / "capture.ppm" + "' 2>&1", &out), 0) << out;
    const std::string rgb = NTest::PnmSamples(dir / "capture.ppm");
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(size.cx) * size.cy * 3);
    const BYTE* data = static_cast<const BYTE*>(surface->GetData());
    int bad = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            const BYTE* p = data + y * surface->GetStride() + x * 4;
            const auto* q = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * size.cx + x) * 3;
            bad += (q[0] != p[2]) + (q[1] != p[1]) + (q[2] != p[0]);
        }
    EXPECT_EQ(bad, 0) << "the stored pixels are the captured ones";

    const CFileStore jpeg = NVSecondaryCapture::CreateFileStoreJPEG(&viewport, 90, false, false);
    ASSERT_TRUE(jpeg.HasFile());
    std::ofstream(dir / "capture.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.GetData()), jpeg.GetLength());
    ASSERT_EQ(NTest::Run("djpeg -pnm -outfile '" + dir / "jpeg.ppm" + "' '" + dir / "capture.jpg" + "' 2>&1", &out), 0)
        << out;
    std::ifstream ppm(dir / "jpeg.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    ppm >> magic >> width >> height;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, size.cx);
    EXPECT_EQ(height, size.cy);
}

} // namespace
