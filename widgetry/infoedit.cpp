#include "widgetry/infoedit.h"

#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include <cwchar>

void CUIInfoEditReadOnly::Rescale(double factor) {
    CUIControl<CEdit>::Rescale(factor);
    CCtlMonitorGroup* group = NUIWndUtils::GetMonitorGroup(this);
    CFont* font = group ? group->GetFont(nullptr) : nullptr;
    if (!font) return;
    LOGFONTW description;
    font->GetLogFont(&description);
    std::wcsncpy(description.lfFaceName, L"Courier", LF_FACESIZE - 1);
    description.lfFaceName[LF_FACESIZE - 1] = L'\0';
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&description);
    SetFont(&m_font, TRUE);
    int stop = kTabStop;
    SendMessage(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}
