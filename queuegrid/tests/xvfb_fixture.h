// Test support of the worklist control on a real X display (Xvfb): the
// windows shown with a given child, grabs of a window compared with the
// committed reference pictures, xdotool, and modal runs driven step by step
// from a timer.
#pragma once

#include "control_fixture.h"

#include "platform/ui/dialog.h"
#include "testsupport/shotcompare.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace NTest {

// A window's text; empty for no window.
inline std::string WindowText(CWnd* wnd) {
    CString text;
    if (wnd) wnd->GetWindowText(text);
    return text.ToUtf8();
}
// The shown message box (it carries its text as 1001); null when none shows.
inline CWnd* ShownBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}
// The text of the shown message box; empty when none shows.
inline std::string ShownBoxText() {
    CWnd* box = ShownBox();
    return box ? WindowText(box->GetDlgItem(1001)) : std::string();
}
// Closes the shown message boxes, as their close box would.
inline void CloseShownBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) w->PostMessage(WM_CLOSE);
}

class CQueueGridOnXTest : public CQueueGridTest {
protected:
    void TearDown() override {
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        CQueueGridTest::TearDown();
    }

    static bool Xdo(const std::string& command) { return NTest::Run("xdotool " + command + " 2>&1") == 0; }
    // The parent window ("Worklists") mapped and holding the keyboard.
    void FocusParent() {
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^Worklists$' 2>/dev/null", &id) == 0 && !id.empty();
        })) << "the parent was never mapped";
        ASSERT_TRUE(Xdo("windowfocus --sync " + id.substr(0, id.find('\n'))));
    }

    // A step of a modal run; false to be tried again at the next tick.
    using Step = std::function<bool()>;

    // Runs open() (a modal run, shown directly or by a command) while the
    // timer runs the steps, one per tick once ready() holds (at once without
    // ready). A step may pump: no step starts while another runs. When no
    // step has been done for a minute the run fails, its message boxes are
    // closed and its dialogs ended (IDABORT), nested ones included. True when
    // every step was done.
    bool DriveModal(const std::function<void()>& open, const std::function<bool()>& ready, std::vector<Step> steps) {
        constexpr auto kStall = std::chrono::seconds(60);
        std::size_t next = 0;
        bool busy = false;
        bool stalled = false;
        auto deadline = std::chrono::steady_clock::now() + kStall;
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            if (busy) return;
            if (!stalled && std::chrono::steady_clock::now() > deadline) {
                stalled = true;
                ADD_FAILURE() << "stalled at step " << next << " of " << steps.size();
            }
            if (stalled) {
                // Again at every tick: a dialog ended may still show a box or dialog of its own.
                EndShownDialogs();
                return;
            }
            if (next >= steps.size() || (ready && !ready())) return;
            busy = true;
            const bool done = steps[next]();
            busy = false;
            if (!done) return;
            ++next;
            deadline = std::chrono::steady_clock::now() + kStall;
        });
        m_timer.start(20);
        open();
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        EXPECT_EQ(next, steps.size()) << "steps left undone";
        return next == steps.size();
    }
    // The dialog's modal run driven by the steps once it shows; its result.
    template <class D>
    INT_PTR Run(D& dialog, std::vector<Step> steps) {
        INT_PTR result = 0;
        DriveModal([&dialog, &result] { result = dialog.DoModal(); },
                   [&dialog] { return dialog.GetSafeHwnd() && dialog.IsWindowVisible(); }, std::move(steps));
        return result;
    }
    // A step of xdotool's key presses or typing ("key Return", "type 'text'").
    static Step Keys(const std::string& xdotoolArgs) {
        return [xdotoolArgs] { return Xdo(xdotoolArgs); };
    }
    static void Append(std::vector<Step>* steps, std::vector<Step> more) {
        for (Step& s : more) steps->push_back(std::move(s));
    }
    // Closes the shown message boxes and ends the other shown dialogs (IDABORT).
    static void EndShownDialogs() {
        CloseShownBox();
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (auto* dialog = dynamic_cast<CDialog*>(w); dialog && w->IsWindowVisible() && !w->GetDlgItem(1001))
                dialog->EndDialog(IDABORT);
    }

    // The visible top-level windows that carry the child (message boxes carry their text as 1001).
    static std::vector<CWnd*> ShownWith(UINT child) {
        std::vector<CWnd*> shown;
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetDlgItem(static_cast<int>(child))) shown.push_back(w);
        return shown;
    }
    // The window as the screen shows it (only its top rows when height is
    // given), as "<LV_XVFB_OUT>/<name>.png", once two grabs agree.
    std::string Grab(CWnd* wnd, const std::string& name, int height = 0) {
        CRect r;
        wnd->GetWindowRect(&r);
        if (height > 0) r.bottom = std::min(static_cast<int>(r.bottom), static_cast<int>(r.top) + height);
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
        NTest::GrabSettled(r, file, [this] { Pump([] { return false; }, 0.2); });
        return file;
    }
    // The number of pixels (beyond a 10 % fuzz) by which the window differs from
    // the committed "<name>.png"; -1 when the comparison could not run.
    int DiffersFromShot(CWnd* wnd, const std::string& name, int height = 0) {
        const std::string grab = Grab(wnd, name, height);
        const std::string committed = std::string(LV_QUEUEGRID_SHOTS) + "/" + name + ".png";
        std::string why;
        const int pixels = NTest::PixelsApart(grab, committed, &why);
        if (pixels < 0) ADD_FAILURE() << why;
        return pixels;
    }

    // Drives the modal runs; free between them.
    QTimer m_timer;
};

} // namespace NTest
