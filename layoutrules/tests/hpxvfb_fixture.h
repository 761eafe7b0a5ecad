// Test support for the hanging-protocol dialogs on a real X display
// (Xvfb): grabs of the screen compared with reference pictures by
// ImageMagick, xdotool's pointer, and a modal run driven step by step.
#pragma once

#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/tests/registry_fixture.h"
#include "basecraft/winappbase.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace NTest {

inline std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

// ImageMagick's count of pixels that differ by more than 10%, read as a
// number: large counts come in exponent form (1.31072e+06). -1 when compare
// could not compare the two.
inline double PixelsApart(const std::string& grab, const std::string& reference) {
    std::string output;
    Run("compare -metric AE -fuzz 10% '" + grab + "' '" + reference + "' null: 2>&1", &output);
    char* end = nullptr;
    const double pixels = std::strtod(output.c_str(), &end);
    return end == output.c_str() ? -1 : pixels;
}

inline void Xdotool(const std::string& arguments) {
    std::string out;
    EXPECT_EQ(Run("xdotool " + arguments + " 2>&1", &out), 0) << out;
}

inline void ClickOn(CPoint point) {
    Xdotool("mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
}

inline CRect ScreenRect(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return r;
}

// A grab of part of the screen as PNG and as the samples of a PPM file.
struct SGrab {
    CRect rect;
    std::string png;
    std::string samples; // RGB, rows top first
    unsigned Luminance(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y - rect.top) * rect.Width() + (x - rect.left)) * 3;
        if (at + 2 >= samples.size()) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(samples.data() + at);
        return (p[0] + p[1] + p[2]) / 3u;
    }
};

// The rectangle, grabbed once two grabs in a row agree.
inline SGrab Grab(const CRect& rect, const std::string& name) {
    const std::string base = OutDir() + "/" + name;
    const std::string crop = std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + "+" +
                             std::to_string(rect.left) + "+" + std::to_string(rect.top);
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        Run("import -window root -crop " + crop + " +repage '" + base + ".png'");
        Run("convert '" + base + ".png' '" + base + ".ppm'");
        const std::string now = PnmSamples(base + ".ppm");
        if (!now.empty() && now == previous) break;
        previous = now;
        Run("sleep 0.1");
    }
    return {rect, base + ".png", previous};
}

class CHPOnXTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles,
                                    {"Widgetry_en-us.lvlang", "TagWidgets_en-us.lvlang", "LayoutRules_en-us.lvlang"});
        MachineKey(L"Modules\\Viewing\\HangingProtocols");
    }
    void TearDown() override {
        m_timer.stop();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NUi::RemoveQtBackend();
        CRegistryTest::TearDown();
    }

    struct SStep {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Runs the dialog while the steps drive it, one after the other; a run
    // that stalls for a minute fails and is cancelled.
    INT_PTR RunModal(const std::function<INT_PTR()>& run, std::vector<SStep> steps) {
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                ADD_FAILURE() << "the dialog stalled at step " << next;
                if (CWnd* box = MessageBox()) box->PostMessage(WM_COMMAND, IDYES);
                for (CWnd* w : NUi::GetTopLevelWindows())
                    if (w->IsWindowVisible() && w->GetProp(L"ID")) static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                return;
            }
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
        });
        m_timer.start(100);
        const INT_PTR result = run();
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        EXPECT_EQ(next, steps.size()) << "steps done";
        return result;
    }
    static CWnd* MessageBox() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
        return nullptr;
    }
    static CGKey ConfigKey() {
        CGKey key;
        EXPECT_TRUE(key.OpenUser(L"Modules\\Viewing\\HangingProtocols"));
        return key;
    }

    CGWinAppBase m_app{L"Lumivue hanging-protocol editor"};
    NTagWidgetsTest::BundleList m_bundles;
    QTimer m_timer;
};

} // namespace NTest
