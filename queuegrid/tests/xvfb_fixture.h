// Test support of the worklist control on a real X display (Xvfb): the
// windows shown with a given child, and grabs of a window compared with the
// committed reference pictures.
#pragma once

#include "control_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace NTest {

class CQueueGridOnXTest : public CQueueGridTest {
protected:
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
        const std::string import = "import -window root -crop " + std::to_string(r.Width()) + "x" +
                                   std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                                   std::to_string(r.top) + " +repage ";
        for (int tries = 0; tries < 50; ++tries) {
            Pump([] { return false; }, 0.2);
            EXPECT_EQ(NTest::Run(import + "'" + file + ".next.png' 2>&1"), 0);
            if (tries > 0 && NTest::Run("compare -metric AE '" + file + ".next.png' '" + file + "' null: >/dev/null 2>&1") == 0)
                break;
            NTest::Run("mv '" + file + ".next.png' '" + file + "'");
        }
        return file;
    }
    // The number of pixels (beyond a 10 % fuzz) by which the window differs from
    // the committed "<name>.png"; -1 when the comparison could not run.
    int DiffersFromShot(CWnd* wnd, const std::string& name, int height = 0) {
        const std::string grab = Grab(wnd, name, height);
        const std::string committed = std::string(LV_QUEUEGRID_SHOTS) + "/" + name + ".png";
        std::string output;
        NTest::Run("compare -metric AE -fuzz 10% '" + grab + "' '" + committed + "' null: 2>&1", &output);
        char* end = nullptr;
        const long pixels = std::strtol(output.c_str(), &end, 10);
        if (end == output.c_str()) {
            ADD_FAILURE() << "compare " << grab << " with " << committed << ": " << output;
            return -1;
        }
        return static_cast<int>(pixels);
    }
};

} // namespace NTest
