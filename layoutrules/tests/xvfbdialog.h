// Test support for LayoutRules' dialogs on a real X display (Xvfb): the
// output folder, xdotool, screen grabs compared with ImageMagick, and a
// fixture that runs a dialog modally while timed steps drive it.
#pragma once

#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/tests/registry_fixture.h"
#include "basecraft/winappbase.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/pnm.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace NLayoutRulesTest {

inline std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

inline void Xdotool(const std::string& arguments) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + arguments + " 2>&1", &out), 0) << out;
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

// Whether every pixel of the samples has the colour of the first: a
// window not painted yet (black on a loaded machine).
inline bool Uniform(const std::string& samples) {
    for (std::size_t at = 3; at + 2 < samples.size(); at += 3)
        if (samples.compare(at, 3, samples, 0, 3) != 0) return false;
    return true;
}

// The rectangle, grabbed once two grabs in a row agree and it is painted.
inline SGrab Grab(const CRect& rect, const std::string& name) {
    const std::string base = OutDir() + "/" + name;
    const std::string crop = std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + "+" +
                             std::to_string(rect.left) + "+" + std::to_string(rect.top);
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        NTest::Run("import -window root -crop " + crop + " +repage '" + base + ".png'");
        NTest::Run("convert '" + base + ".png' '" + base + ".ppm'");
        const std::string now = NTest::PnmSamples(base + ".ppm");
        if (!now.empty() && now == previous && !Uniform(now)) break;
        previous = now;
        NTest::Run("sleep 0.1");
    }
    return {rect, base + ".png", previous};
}

// Asked on each step of a modal run, with events handled in between: true
// once two grabs of the rectangle in a row agree and it is painted. A
// grab inside one step cannot see the window paint.
class CPaintWatch {
public:
    bool Settled(const CRect& rect, const std::string& name) {
        const std::string base = OutDir() + "/" + name;
        NTest::Run("import -window root -crop " + std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) +
                   "+" + std::to_string(rect.left) + "+" + std::to_string(rect.top) + " +repage '" + base + ".png'");
        NTest::Run("convert '" + base + ".png' '" + base + ".ppm'");
        const std::string now = NTest::PnmSamples(base + ".ppm");
        const bool settled = !now.empty() && now == m_previous && !Uniform(now);
        m_previous = now;
        return settled;
    }

private:
    std::string m_previous;
};

// The grab matches its committed reference picture (fewer than 300 pixels
// apart); with LV_UPDATE_REFERENCE set it becomes the reference.
inline void ExpectMatchesReference(const SGrab& shot, const std::string& reference) {
    if (std::getenv("LV_UPDATE_REFERENCE")) {
        NTest::Run("cp '" + shot.png + "' '" + reference + "'");
        return;
    }
    EXPECT_TRUE(NTest::ShotWithin(shot.png, reference, 299));
}

class CDialogOnX : public NTest::CRegistryTest {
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
    INT_PTR RunModal(CDialog& dialog, std::vector<SStep> steps) {
        return RunSteps([&] { return dialog.DoModal(); }, std::move(steps), &dialog);
    }
    // The same for a dialog that the call opens and closes (run's answer);
    // a stalled run cancels every dialog shown.
    INT_PTR RunModal(const std::function<INT_PTR()>& run, std::vector<SStep> steps) {
        return RunSteps(run, std::move(steps), nullptr);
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

private:
    INT_PTR RunSteps(const std::function<INT_PTR()>& run, std::vector<SStep> steps, CDialog* dialog) {
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                ADD_FAILURE() << "the dialog stalled at step " << next;
                if (CWnd* box = MessageBox()) box->PostMessage(WM_COMMAND, IDYES);
                if (dialog && dialog->m_hWnd) {
                    dialog->EndDialog(IDCANCEL);
                } else if (!dialog) {
                    for (CWnd* w : NUi::GetTopLevelWindows())
                        if (w->IsWindowVisible() && w->GetProp(L"ID")) static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                }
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
};

} // namespace NLayoutRulesTest
