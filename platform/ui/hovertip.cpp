#include "platform/ui/hovertip.h"

#include "platform/ui/toolbar.h"
#include "platform/ui/tooltipctrl.h"

bool NUi::FindHoverTip(CWnd* wnd, CPoint screen, CString* text, CRect* area) {
    if (!wnd || !IsWindow(wnd->m_hWnd)) return false;
    // A toolbar's buttons have tips of their own, as the common controls' toolbar does.
    if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(wnd)) {
        CPoint client = screen;
        toolbar->ScreenToClient(&client);
        CRect place;
        if (toolbar->GetButtonTip(client, text, &place)) {
            if (!IsWindow(wnd->m_hWnd)) return false;
            toolbar->ClientToScreen(&place);
            if (area) *area = place;
            return true;
        }
    }
    return FindToolTip(wnd, screen, text, area);
}
