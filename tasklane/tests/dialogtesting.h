// What the dialog tests of TaskLane's configuration share: a window's text
// and the message box on show.
#pragma once

#include "platform/ui/wnd.h"

#include <string>

namespace NTaskLaneTest {

inline std::string TextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// The visible message box (its text is item 1001), or null.
inline CWnd* ShownMessageBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

} // namespace NTaskLaneTest
