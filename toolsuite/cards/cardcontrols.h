// Small helpers the cards share for their controls, each harmless on a
// control whose window was never made.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/wnd.h"

namespace NLVCardControls {

// Only a changed text is set. (It shows with the control's next paint: a
// card is brought up to date inside the viewport's paint, where painting
// another window at once is not possible.)
inline void SetTextIfChanged(CWnd& control, const CString& text) {
    if (!control.m_hWnd) return;
    CString now;
    control.GetWindowText(now);
    if (now == text) return;
    control.SetWindowText(text.Str().c_str());
}

inline void Enable(CWnd& control, bool on) {
    if (control.m_hWnd) control.EnableWindow(on);
}

inline bool HasFocus(const CWnd& control) {
    const CWnd* focus = CWnd::GetFocus();
    return control.m_hWnd && focus && focus->m_hWnd == control.m_hWnd;
}

} // namespace NLVCardControls
