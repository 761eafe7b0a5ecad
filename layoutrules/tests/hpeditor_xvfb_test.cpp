// The hanging-protocol editor on a real X display (Xvfb), driven by xdotool
// while it runs modal: a click in mode 1 on a viewport at viewport level
// makes a 2 x 2 grid and fills the grid fields, the pointer over the
// miniature shows the mode's cursor, the dialog matches its reference
// picture, and the enlarged dialog keeps its miniature's shape, centred.
#include "hpxvfb_fixture.h"

#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "platform/ui/input.h"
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
using NTest::ClickOn;
using NTest::Grab;
using NTest::PixelsApart;
using NTest::ScreenRect;
using NTest::SGrab;
using NTest::Xdotool;

namespace {

// Two viewports side by side: SplitVer 2 gives the one S node the children V 0 and V 1. The click
// below hits V 0, so V 1 must come through unsplit.
const wchar_t kTwoMonitors[] = L"[L LayoutName(\"Alpha\") SplitNone [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] L]";
const char kReference[] = LV_LAYOUTRULES_DATA "/hpeditor_split.png";

// The bounds of the miniature's dark pixels inside the frame.
CRect DarkBounds(const SGrab& grab, const CRect& frame) {
    // The bounds start inside out, so the first dark pixel sets all four sides. In a frame from x
    // 10 to 110 they start at left 110 and right 10, and a dark pixel at x 40 makes them 40 and
    // 41. A frame without dark pixels leaves them inverted, with a negative width.
    CRect bounds(frame.right, frame.bottom, frame.left, frame.top);
    for (int y = frame.top; y < frame.bottom; ++y)
        for (int x = frame.left; x < frame.right; ++x)
            if (grab.Luminance(x, y) < 60) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                // Right and bottom lie one past the last dark pixel, as in any CRect, so that
                // Width() and Height() count pixels.
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    return bounds;
}

class HPEditorOnX : public NTest::CHPOnXTest {};

TEST_F(HPEditorOnX, AClickSplitsAViewportItsCursorShowsAndTheEnlargedMiniatureKeepsItsShape) {
    CCtlMonitorGroup* group = &CCtlMonitorSystem::Instance()->GetMonitorGroup(0);
    const CUIHPMgrInfo info(ConfigKey(), CCtlMonitorConfig{1, 2}, group, L"Viewing", 0);
    const CVHPsDICOMInfo dicomInfo(ConfigKey());
    CUIDlgHPMgrList list(nullptr, nullptr, L"Viewing", &info, &dicomInfo);
    CUIDlgHPEditor dialog(nullptr, L"Viewing", &info, &list, &info.m_config, &dicomInfo, true, kTwoMonitors, CString(),
                          -1);
    const CRect monitor = group->GetMonitor(0)->GetRect();
    // The configuration is one row of two monitors, so the miniature is twice as wide as one
    // monitor at the same height. Two of 1920 x 1080 give 3.56.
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
        // ScaleRect changes the rectangle it is given, so it works on a copy of the frame. The
        // frame is measured anew at each call and stays right after the dialog has been resized.
        CRect m = frame();
        NLayoutRules::ScaleRect(&m, *group, info.m_config);
        return m;
    };
    // The wait further down compares this handle with the one GetCursor returns, so picture number
    // and hot spot must be those the dialog loads for the mode.
    HCURSOR splitCursor = LoadBundleCursor(19616, CPoint(1, 1));
    ASSERT_NE(splitCursor, nullptr) << "the bundle holds the cursor's picture";
    CRect small, large;

    // DoModal does not return until the dialog closes, so everything else happens in the steps:
    // each pair is a condition to wait for and the action that follows it. An action relies on
    // what the pairs before it have done.
    const INT_PTR result =
        RunModal([&] { return dialog.DoModal(); },
                 {
                     {[&] { return dialog.m_hWnd && dialog.IsWindowVisible(); },
                      [&] { ClickOn(ScreenRect(item(kLevelViewports)).CenterPoint()); }},
                     {[&] { return item(kLevelViewports)->SendMessage(BM_GETCHECK) == BST_CHECKED; },
                      [&] { ClickOn(ScreenRect(item(kModeFirst + 1)).CenterPoint()); }},
                     {[] { return true; },
                      [&] {
                          // A quarter of the width and half the height is the centre of the left
                          // viewport. In a miniature of 400 x 100 that is the point (100, 50).
                          const CRect m = miniature();
                          ClickOn(CPoint(m.left + m.Width() / 4, m.top + m.Height() / 2));
                      }},
                     {[&] {
                          // xdotool's click arrives through the X server, some time after the
                          // action has returned. The row field turning to 2 shows that the dialog
                          // has handled it, and only then are the columns and the layout worth
                          // reading.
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
                          // Only an opening "[V " counts, not the closing " V]". The ++at steps
                          // past the match, without which find would return the same place for
                          // ever. Four new viewports and the untouched right one make 5.
                          for (std::size_t at = 0; (at = layout.find("[V ", at)) != std::string::npos; ++at)
                              ++viewports;
                          EXPECT_EQ(viewports, 5) << layout;
                          // The pointer goes to the right viewport, away from the spot just
                          // clicked: (300, 33) in a miniature of 400 x 100. It stays there for the
                          // picture taken in the next step.
                          const CRect m = miniature();
                          Xdotool("mousemove " + std::to_string(m.left + m.Width() * 3 / 4) + " " +
                                  std::to_string(m.top + m.Height() / 3));
                      }},
                     {[&] { return ::GetCursor() == splitCursor; },
                      [&] {
                          // GetCursor answers for the platform layer. This asks Qt which widget
                          // lies under the pointer and what cursor that widget carries, which is
                          // what the user sees.
                          const QWidget* under = QApplication::widgetAt(QCursor::pos());
                          ASSERT_NE(under, nullptr);
                          EXPECT_EQ(under->cursor().hotSpot(), QPoint(1, 1));
                          EXPECT_FALSE(under->cursor().pixmap().isNull()) << "the mode's picture, no standard shape";
                          const SGrab shot = Grab(client(), "split");
                          // With this variable set the run stores its own picture as the new
                          // reference and compares nothing.
                          if (std::getenv("LV_UPDATE_REFERENCE")) {
                              NTest::Run("cp '" + shot.png + "' '" + kReference + "'");
                          } else {
                              // A negative result means that no comparison took place, so it is
                              // checked apart from the limit of 300 differing pixels.
                              const double apart = PixelsApart(shot.png, kReference);
                              EXPECT_GE(apart, 0) << "compare could not compare " << shot.png;
                              EXPECT_LT(apart, 300) << shot.png << " against " << kReference;
                          }
                          // The small bounds have to be taken before MoveWindow, since the next
                          // condition and the final checks measure the enlarged dialog against
                          // them.
                          small = DarkBounds(shot, frame());
                          const CRect r = ScreenRect(&dialog);
                          dialog.MoveWindow(r.left, r.top, r.Width() + 300, r.Height() + 200);
                      }},
                     {[&] { return frame().Width() > small.Width() + 250; },
                      [&] {
                          const CRect f = frame();
                          const SGrab shot = Grab(client(), "enlarged");
                          large = DarkBounds(shot, f);
                          // Whole pixels cannot meet the ratio exactly, hence the tolerance. For a
                          // shape of 3.556, bounds of 400 x 112 give 3.571 and pass, while 400 x
                          // 111 give 3.604 and fail.
                          for (const CRect* bounds : {&small, &large}) {
                              EXPECT_NEAR(static_cast<double>(bounds->Width()) / bounds->Height(), shape, 0.03)
                                  << bounds->Width() << " x " << bounds->Height();
                          }
                          EXPECT_GT(large.Width(), small.Width() + 250);
                          // Equal margins on opposite sides mean centred; 2 pixels are left for
                          // rounding.
                          EXPECT_NEAR(large.left - f.left, f.right - large.right, 2);
                          EXPECT_NEAR(large.top - f.top, f.bottom - large.bottom, 2);
                          // The layout has been edited, so Cancel brings up a question first. The
                          // last step answers it with Yes, and only then does DoModal return
                          // IDCANCEL.
                          ClickOn(ScreenRect(item(IDCANCEL)).CenterPoint());
                      }},
                     {[] { return MessageBox() != nullptr; },
                      [] { ClickOn(ScreenRect(MessageBox()->GetDlgItem(IDYES)).CenterPoint()); }},
                 });
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
