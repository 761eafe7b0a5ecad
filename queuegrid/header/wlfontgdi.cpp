// The fonts of worklist items made for a window: scaled by the percentage
// of the monitor that shows the window.
#include "queuegrid/header/wlfont.h"

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <memory>

bool CUIWLFont::GetLogFont(LOGFONTW* logFont, CWnd* window, CDC* dc) const {
    if (!logFont) return false;
    unsigned long percent = 100;
    if (CCtlMonitorSystem* monitors = CCtlMonitorSystem::Instance()) {
        const CCtlMonitor& monitor = monitors->GetMonitorForWindow(window);
        if (monitor.GetMonitorGroup()) percent = monitor.GetRescaleFactor();
    }
    // The description's own font is made on demand, so a copy is asked.
    CCtlFontInfo font(m_font);
    if (percent != 100) font.SetSize(percent * font.GetSize() / 100);
    // The font's pixel size does not depend on the device (fixed 96 pixels
    // per inch), so no client DC is made when none is given.
    return font.GetLogFont(logFont, dc);
}

CFont* CUIWLFont::CreateFont(CWnd* window, CDC* dc) const {
    LOGFONTW logFont;
    if (!GetLogFont(&logFont, window, dc)) return nullptr;
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&logFont)) return nullptr;
    return font.release();
}

COLORREF CUIWLFont::GetTextColor(bool selected) const {
    return selected ? NUIWndUtils::GetSkinSysColor(COLOR_HIGHLIGHTTEXT) : static_cast<COLORREF>(m_font.GetColor());
}
