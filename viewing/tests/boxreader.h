// Test support of the viewer: reads and closes every message box that shows
// on the Qt backend, keeping its caption and text.
#pragma once

#include "platform/ui/qtbackend.h"
#include "platform/ui/wnd.h"

#include <QTimer>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace NViewTest {

// What a message box showed: caption and text.
struct SBox {
    std::string caption, text;
    bool operator==(const SBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SBox& b) { return os << b.caption << ": " << b.text; }

// Reads and closes every message box that shows.
class CBoxReader {
public:
    CBoxReader() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    std::vector<SBox> Take() { return std::exchange(m_shown, {}); }

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            CWnd* text = w->GetDlgItem(1001);
            if (!w->IsWindowVisible() || !text || m_done.count(w->GetSafeHwnd())) continue;
            CString caption, message;
            w->GetWindowText(caption);
            text->GetWindowText(message);
            m_shown.push_back({caption.ToUtf8(), message.ToUtf8()});
            m_done.insert(w->GetSafeHwnd());
            w->PostMessage(WM_COMMAND, IDOK);
        }
    }

    QTimer m_timer;
    std::vector<SBox> m_shown;
    std::set<HWND> m_done;
};

} // namespace NViewTest
