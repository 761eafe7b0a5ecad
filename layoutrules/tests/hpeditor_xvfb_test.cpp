// The hanging-protocol editor on a real X display (Xvfb), driven by xdotool
// while it runs modal: a click in mode 1 on a viewport at viewport level
// makes a 2 x 2 grid and fills the grid fields, the pointer over the
// miniature shows the mode's cursor, the dialog matches its reference
// picture, and the enlarged dialog keeps its miniature's shape, centred.
#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/tests/registry_fixture.h"
#include "basecraft/winappbase.h"
#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "platform/ui/input.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"
#include "widgetry/bundlecursor.h"
#include "widgetry/monitorsystem.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NHPEditorIds;

namespace {

const wchar_t kTwoMonitors[] = L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]";
const char kReference[] = LV_LAYOUTRULES_DATA "/hpeditor_split.png";

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

// ImageMagick's count of pixels that differ by more than 10%, read as a
// number: large counts come in exponent form (1.31072e+06). -1 when compare
// could not compare the two.
double PixelsApart(const std::string& grab, const std::string& reference) {
    std::string output;
    NTest::Run("compare -metric AE -fuzz 10% '" + grab + "' '" + reference + "' null: 2>&1", &output);
    char* end = nullptr;
    const double pixels = std::strtod(output.c_str(), &end);
    return end == output.c_str() ? -1 : pixels;
}

void Xdotool(const std::string& arguments) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + arguments + " 2>&1", &out), 0) << out;
}

void ClickOn(CPoint point) {
    Xdotool("mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
}

CRect ScreenRect(CWnd* wnd) {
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
SGrab Grab(const CRect& rect, const std::string& name) {
    const std::string base = OutDir() + "/" + name;
    const std::string crop = std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + "+" +
                             std::to_string(rect.left) + "+" + std::to_string(rect.top);
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        NTest::Run("import -window root -crop " + crop + " +repage '" + base + ".png'");
        NTest::Run("convert '" + base + ".png' '" + base + ".ppm'");
        const std::string now = NTest::PnmSamples(base + ".ppm");
        if (!now.empty() && now == previous) break;
        previous = now;
        NTest::Run("sleep 0.1");
    }
    return {rect, base + ".png", previous};
}

// The bounds of the miniature's dark pixels inside the frame.
CRect DarkBounds(const SGrab& grab, const CRect& frame) {
    CRect bounds(frame.right, frame.bottom, frame.left, frame.top);
    for (int y = frame.top; y < frame.bottom; ++y)
        for (int x = frame.left; x < frame.right; ++x)
            if (grab.Luminance(x, y) < 60) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    return bounds;
}

class HPEditorOnX : public NTest::CRegistryTest {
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
    INT_PTR RunModal(CUIDlgHPEditor& dialog, std::vector<SStep> steps) {
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                ADD_FAILURE() << "the dialog stalled at step " << next;
                if (CWnd* box = MessageBox()) box->PostMessage(WM_COMMAND, IDYES);
                if (dialog.m_hWnd) dialog.EndDialog(IDCANCEL);
                return;
            }
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
        });
        m_timer.start(100);
        const INT_PTR result = dialog.DoModal();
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

TEST_F(HPEditorOnX, AClickSplitsAViewportItsCursorShowsAndTheEnlargedMiniatureKeepsItsShape) {
    CCtlMonitorGroup* group = &CCtlMonitorSystem::Instance()->GetMonitorGroup(0);
    const CUIHPMgrInfo info(ConfigKey(), CCtlMonitorConfig{1, 2}, group, L"Viewing", 0);
    const CVHPsDICOMInfo dicomInfo(ConfigKey());
    CUIDlgHPMgrList list(nullptr, nullptr, L"Viewing", &info, &dicomInfo);
    CUIDlgHPEditor dialog(nullptr, L"Viewing", &info, &list, &info.m_config, &dicomInfo, true, kTwoMonitors, CString(),
                          -1);
    const CRect monitor = group->GetMonitor(0)->GetRect();
    const double shape = 2.0 * monitor.Width() / monitor.Height();

    auto item = [&](int id) { return dialog.GetDlgItem(id); };
    auto frame = [&] { return ScreenRect(item(kMiniatureFrame)); };
    auto client = [&] {
        CRect r;
        dialog.GetClientRect(&r);
        dialog.ClientToScreen(&r);
        return r;
    };
    // The miniature as the dialog scales it, in screen coordinates.
    auto miniature = [&] {
        CRect m = frame();
        NLayoutRules::ScaleRect(&m, *group, info.m_config);
        return m;
    };
    HCURSOR splitCursor = LoadBundleCursor(19616, CPoint(1, 1));
    ASSERT_NE(splitCursor, nullptr) << "the bundle holds the cursor's picture";
    CRect small, large;

    const INT_PTR result =
        RunModal(dialog, {
                             {[&] { return dialog.m_hWnd && dialog.IsWindowVisible(); },
                              [&] { ClickOn(ScreenRect(item(kLevelViewports)).CenterPoint()); }},
                             {[&] { return item(kLevelViewports)->SendMessage(BM_GETCHECK) == BST_CHECKED; },
                              [&] { ClickOn(ScreenRect(item(kModeFirst + 1)).CenterPoint()); }},
                             {[] { return true; },
                              [&] {
                                  const CRect m = miniature();
                                  ClickOn(CPoint(m.left + m.Width() / 4, m.top + m.Height() / 2));
                              }},
                             {[&] {
                                  CString rows;
                                  item(kGridRows)->GetWindowText(rows);
                                  return rows == L"2";
                              },
                              [&] {
                                  CString columns;
                                  item(kGridColumns)->GetWindowText(columns);
                                  EXPECT_EQ(columns.ToUtf8(), "2");
                                  // The left viewport became four.
                                  const std::string layout = dialog.GetLayoutDefinition(CString(), true).ToUtf8();
                                  int viewports = 0;
                                  for (std::size_t at = 0; (at = layout.find("[V ", at)) != std::string::npos; ++at)
                                      ++viewports;
                                  EXPECT_EQ(viewports, 5) << layout;
                                  const CRect m = miniature();
                                  Xdotool("mousemove " + std::to_string(m.left + m.Width() * 3 / 4) + " " +
                                          std::to_string(m.top + m.Height() / 3));
                              }},
                             {[&] { return ::GetCursor() == splitCursor; },
                              [&] {
                                  const QWidget* under = QApplication::widgetAt(QCursor::pos());
                                  ASSERT_NE(under, nullptr);
                                  EXPECT_EQ(under->cursor().hotSpot(), QPoint(1, 1));
                                  EXPECT_FALSE(under->cursor().pixmap().isNull())
                                      << "the mode's picture, no standard shape";
                                  const SGrab shot = Grab(client(), "split");
                                  if (std::getenv("LV_UPDATE_REFERENCE")) {
                                      NTest::Run("cp '" + shot.png + "' '" + kReference + "'");
                                  } else {
                                      const double apart = PixelsApart(shot.png, kReference);
                                      EXPECT_GE(apart, 0) << "compare could not compare " << shot.png;
                                      EXPECT_LT(apart, 300) << shot.png << " against " << kReference;
                                  }
                                  small = DarkBounds(shot, frame());
                                  const CRect r = ScreenRect(&dialog);
                                  dialog.MoveWindow(r.left, r.top, r.Width() + 300, r.Height() + 200);
                              }},
                             {[&] { return frame().Width() > small.Width() + 250; },
                              [&] {
                                  const CRect f = frame();
                                  const SGrab shot = Grab(client(), "enlarged");
                                  large = DarkBounds(shot, f);
                                  for (const CRect* bounds : {&small, &large}) {
                                      EXPECT_NEAR(static_cast<double>(bounds->Width()) / bounds->Height(), shape, 0.03)
                                          << bounds->Width() << " x " << bounds->Height();
                                  }
                                  EXPECT_GT(large.Width(), small.Width() + 250);
                                  EXPECT_NEAR(large.left - f.left, f.right - large.right, 2);
                                  EXPECT_NEAR(large.top - f.top, f.bottom - large.bottom, 2);
                                  ClickOn(ScreenRect(item(IDCANCEL)).CenterPoint());
                              }},
                             {[] { return MessageBox() != nullptr; },
                              [] { ClickOn(ScreenRect(MessageBox()->GetDlgItem(IDYES)).CenterPoint()); }},
                         });
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
