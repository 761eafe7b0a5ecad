// Test support for dialogs that run modally on a real display: steps run at
// the timer's ticks while the dialog's modal loop runs, with a watch that
// cancels a run that stalls, and grabs of a window taken until two in a row
// agree.
#pragma once

#include "qt_dialog_fixture.h"

#include "testsupport/shotcompare.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace NTest {

// Where a test's grabs go: the display script's output folder, else the working folder.
inline std::string XvfbOutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

// A window's text.
inline std::string WindowText(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

class CQtDialogDriveTest : public CQtDialogTest {
protected:
    // The template id of the layer's message boxes.
    static constexpr UINT kMessageBox = 19001;

    void TearDown() override {
        StopDriving();
        CQtDialogTest::TearDown();
    }

    // Runs the steps (each tried again at the next tick until it returns
    // true) while the dialog of the caller runs modally. A run that stalls
    // is cancelled after a generous time (seconds), so that the test ends.
    void Drive(std::vector<std::function<bool()>> steps, int seconds = 60) {
        Steps(std::move(steps));
        QObject::disconnect(&m_watch, nullptr, nullptr, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        QObject::connect(&m_watch, &QTimer::timeout, [this, deadline] {
            if (std::chrono::steady_clock::now() < deadline) return;
            CDialog* shown = ShownDialog(kMessageBox);
            if (!shown) shown = ShownDialog();
            if (!shown) return;
            if (!m_stalled) ADD_FAILURE() << "the dialog stalled at step " << m_step << " of " << m_steps.size();
            m_stalled = true;
            shown->PostMessage(WM_COMMAND, IDCANCEL);
        });
        m_stalled = false;
        m_watch.start(200);
    }
    void StopDriving() {
        m_timer.stop();
        m_watch.stop();
    }
    bool AllStepsDone() const { return m_step >= m_steps.size(); }

    // One grab of the window per call; true once two grabs in a row agree, then the last grab lies in file.
    bool GrabSettled(CWnd* wnd, const std::string& file) {
        CRect r;
        wnd->GetWindowRect(&r);
        const bool same = GrabAgain(r, file);
        return m_grabs++ > 0 && same;
    }

    QTimer m_watch;
    bool m_stalled = false;
    int m_grabs = 0;
};

} // namespace NTest
