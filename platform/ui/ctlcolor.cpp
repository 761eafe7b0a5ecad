// A static control's colours from its parent's answer to WM_CTLCOLORSTATIC.
#include "platform/ui/ctlcolor.h"

#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

namespace NUi {

UINT CtlColorKind(UINT message) {
    switch (message) {
    case WM_CTLCOLORSTATIC: return CTLCOLOR_STATIC;
    case WM_CTLCOLOREDIT: return CTLCOLOR_EDIT;
    case WM_CTLCOLORLISTBOX: return CTLCOLOR_LISTBOX;
    default: return 0;
    }
}

bool GetStaticColors(CWnd* control, CStaticColors* colors) {
    *colors = CStaticColors();
    CWnd* parent = control && control->GetSafeHwnd() ? control->GetParent() : nullptr;
    if (!parent) return false;
    CRect client;
    control->GetClientRect(&client);
    // The handler gets a context on the control's area in the control's font, as one that paints it would.
    CBitmap surface;
    const bool sized = surface.CreateBitmap(client.Width(), client.Height());
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    if (sized) dc.SelectObject(&surface);
    if (CFont* font = control->GetFont()) dc.SelectObject(font);
    const HWND hwnd = control->GetSafeHwnd();
    const LRESULT answer =
        parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(hwnd));
    auto* brush = reinterpret_cast<HBRUSH>(answer);
    if (!brush || !IsWindow(hwnd)) return false;
    colors->textColor = dc.GetTextColor();
    colors->bkColor = dc.GetBkColor();
    colors->bkMode = dc.SetBkMode(OPAQUE);
    if (!sized) return true;
    // A hatch leaves the dialog's face between its lines when the handler made the background transparent.
    CBitmap filled;
    filled.CreateBitmap(client.Width(), client.Height());
    {
        CDC fill;
        fill.CreateCompatibleDC(nullptr);
        fill.SelectObject(&filled);
        fill.FillSolidRect(&client, brush->m_hatch < 0 ? brush->m_color : ::GetSysColor(COLOR_BTNFACE));
        if (brush->m_hatch >= 0) {
            fill.SetBkMode(colors->bkMode);
            fill.SetBkColor(colors->bkColor);
            fill.FillRect(&client, brush);
        }
    }
    colors->background = *filled.GetPixels();
    return true;
}

} // namespace NUi
