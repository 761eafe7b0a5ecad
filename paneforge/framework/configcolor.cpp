/*
 * Ties a stored colour number to a colour combo box on a property page; the base class does the
 * reading and writing of the number. InitDisplay attaches m_combo to the page's control, fills it
 * through the virtual AddColors and selects the value. From then on the selected entry decides the
 * value: data exchange and BasicToRegistry both fetch it through SelectedColor. Until the combo
 * box is attached, both leave m_dwValue as it is.
 */
#include "paneforge/framework/configcolor.h"

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/dialog.h"
#include "widgetry/digo.h"

CUIConfigColor::CUIConfigColor(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                               unsigned int companionId, LEVEL level, unsigned long defaultColor)
    : CUIConfigDWORD(page, key, std::move(tag), controlId, companionId, level, defaultColor, 0, 0, 0) {}

CUIConfigColor::CUIConfigColor(const CUIConfigColor& other) : CUIConfigDWORD(other) {}

CUIConfigColor& CUIConfigColor::operator=(const CUIConfigColor& other) {
    CUIConfigDWORD::operator=(other);
    return *this;
}

CUIConfigColor::~CUIConfigColor() {
    // Detaches before m_combo is destroyed, since the control's window can outlive this item.
    if (m_combo.m_hWnd) m_combo.UnsubclassWindow();
}

void CUIConfigColor::InitDisplay(LEVEL userLevel) {
    CUIConfigDWORD::InitDisplay(userLevel);
    CWnd* control = GetPage() ? GetPage()->GetDlgItem(static_cast<int>(GetControlId())) : nullptr;
    if (!control) return;
    if (!m_combo.m_hWnd) m_combo.SubclassWindow(control->m_hWnd);
    AddColors();
    m_combo.SelectColor(m_dwValue);
}

void CUIConfigColor::AddColors() {
    for (unsigned long color : NCtlDigo::GetStandardColors()) m_combo.AddColor(static_cast<COLORREF>(color));
}

void CUIConfigLimitedColor::AddColors() {
    for (unsigned long color : {NCtlDigo::COLOR_WHITE, NCtlDigo::COLOR_RED, NCtlDigo::COLOR_GREEN,
                                NCtlDigo::COLOR_BLUE, NCtlDigo::COLOR_YELLOW, NCtlDigo::COLOR_ORANGE,
                                NCtlDigo::COLOR_CYAN, NCtlDigo::COLOR_PURPLE})
        m_combo.AddColor(static_cast<COLORREF>(color));
}

bool CUIConfigColor::SelectedColor(DWORD* color) const {
    if (!m_combo.m_hWnd || m_combo.GetCount() <= 0) return false;
    // GetCurSel is negative without a selection; entry 0 then exists, because an empty box was
    // turned away above.
    const int selected = m_combo.GetCurSel();
    *color = static_cast<DWORD>(m_combo.GetColor(selected < 0 ? 0 : selected));
    return true;
}

void CUIConfigColor::DoDataExchange(CDataExchange* dx) {
    if (!m_combo.m_hWnd) return;
    if (!dx->m_bSaveAndValidate) {
        m_combo.SelectColor(m_dwValue);
        return;
    }
    DWORD color = 0;
    // An unchanged colour must not mark the item, or ToRegistry would write it for nothing.
    if (!SelectedColor(&color) || color == m_dwValue) return;
    m_dwValue = color;
    SetModified(true);
}

void CUIConfigColor::BasicToRegistry() {
    DWORD color = 0;
    if (SelectedColor(&color)) m_dwValue = color;
    CUIConfigDWORD::BasicToRegistry();
}
