// The splash window on a real X display of two RandR monitors (Xvfb, see
// platform/tests/xvfb_monitors.sh), the program's start-up position on the
// right one: it stands in the middle of that monitor, grows by what the
// product picture needs beyond its template's place (and no more), shows a
// text set before it was there, and looks as its committed grab does.
#include "deskonx_fixture.h"
#include "lumivue_bundle.h"

#include "lumivue/dlgsplash.h"
#include "lumivue/lumivueres.h"
#include "platform/ui/resources.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

extern const unsigned char kSplashTestBundle[];
extern const std::size_t kSplashTestBundleSize;

namespace {

// A picture of 16 x 12 pixels, smaller than the template's place.
constexpr UINT kSmallPicture = 60108;
const CRect kRightMonitor(1280, 0, 3200, 1200);

std::string TextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

CRect RectOf(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return r;
}

class LumivueSplashOnX : public NTest::CDeskOnXTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        // The program last stood on the right monitor.
        MachineKey();
        CGKey user;
        ASSERT_TRUE(user.OpenUser());
        ASSERT_TRUE(user.SetTagCString(L"Position", L"1400 100 2000 500"));
        StartOnX();
        m_bundle = std::make_unique<NTest::CLumivueBundle>();
        CString error;
        m_small = NUi::CResourceBundle::FromBytes(kSplashTestBundle, kSplashTestBundleSize, &error);
        ASSERT_TRUE(m_small) << error.ToUtf8();
        NUi::AddResourceBundle(m_small);
    }
    void TearDown() override {
        if (m_small) NUi::RemoveResourceBundle(m_small.get());
        m_bundle.reset();
        NTest::CDeskOnXTest::TearDown();
    }
    // Compares a grab with its committed picture (LV_UPDATE_REFERENCE=1 replaces the picture).
    static void ExpectLikeReference(const std::string& grab, const std::string& name) {
        const std::string reference = std::string(LV_LUMIVUE_SHOTS) + "/" + name + ".png";
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + reference + "'"), 0);
            return;
        }
        EXPECT_TRUE(NTest::ShotWithin(grab, reference, 29)) << name;
    }

    std::unique_ptr<NTest::CLumivueBundle> m_bundle;
    std::shared_ptr<const NUi::CResourceBundle> m_small;
};

TEST_F(LumivueSplashOnX, StandsInTheMiddleOfTheStartMonitorAndGrowsToThePicture) {
    // A small picture leaves the window as its template makes it.
    CDlgSplash small;
    ASSERT_TRUE(small.Show(kSmallPicture));
    CRect place(7, 7, 94, 20);
    small.MapDialogRect(&place);
    CWnd* smallBitmap = small.GetDlgItem(IDC_SPLASH_BITMAP);
    ASSERT_NE(smallBitmap, nullptr);
    EXPECT_EQ(RectOf(smallBitmap).Size(), place.Size());
    const CRect smallWindow = RectOf(&small);
    const CRect smallLine = RectOf(small.GetDlgItem(IDC_SPLASH_TEXT));
    small.DestroyWindow();

    CDlgSplash splash;
    splash.SetText(L"Starting Lumivue...");
    EXPECT_EQ(splash.GetSafeHwnd(), nullptr) << "the text alone makes no window";
    ASSERT_TRUE(splash.Show(IDB_SPLASH));
    CWnd* bitmap = splash.GetDlgItem(IDC_SPLASH_BITMAP);
    CWnd* line = splash.GetDlgItem(IDC_SPLASH_TEXT);
    ASSERT_TRUE(bitmap && line);
    EXPECT_EQ(TextOf(line), "Starting Lumivue...");
    EXPECT_EQ(TextOf(&splash), "Starting Lumivue...");

    // The picture's place takes the picture; window and text line grow by as much.
    const CSize grown(240 - place.Width(), 64 - place.Height());
    ASSERT_GT(grown.cx, 0);
    ASSERT_GT(grown.cy, 0);
    const CRect window = RectOf(&splash);
    EXPECT_EQ(RectOf(bitmap).Size(), CSize(240, 64));
    EXPECT_EQ(window.Width(), smallWindow.Width() + grown.cx);
    EXPECT_EQ(window.Height(), smallWindow.Height() + grown.cy);
    EXPECT_EQ(RectOf(line).Width(), smallLine.Width() + grown.cx);
    EXPECT_EQ(RectOf(line).top - window.top, smallLine.top - smallWindow.top + grown.cy);

    // In the middle of the monitor that holds the start-up position.
    const CRect work = CCtlMonitorSystem::Instance()->GetMonitorWorkArea(CPoint(1700, 300));
    EXPECT_TRUE(kRightMonitor.PtInRect(work.CenterPoint()));
    EXPECT_EQ(window.left, work.left + (work.Width() - window.Width()) / 2);
    EXPECT_EQ(window.top, work.top + (work.Height() - window.Height()) / 2);
    EXPECT_EQ(smallWindow.left, work.left + (work.Width() - smallWindow.Width()) / 2);

    ExpectLikeReference(GrabRect(window, "splash"), "splash");

    // Once it is there, a new text shows at once.
    splash.SetText(L"Loading Viewing...");
    EXPECT_EQ(TextOf(line), "Loading Viewing...");
    EXPECT_EQ(TextOf(&splash), "Loading Viewing...");
}

} // namespace
