#include "common/desktop/lvcombobtn.h"

#include "paneforge/framework/uitoolbarmgr.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/toolbarmgr.h"

#include <new>

CLVComboBtn::CLVComboBtn() = default;

CLVComboBtn::~CLVComboBtn() = default;

void CLVComboBtn::Init(SECCustomToolBar* toolbar, const UINT* data) {
    SECComboBtn::Init(toolbar, data);
    SetComboFont();
    const SECToolBarManager* manager = toolbar ? toolbar->GetManager() : nullptr;
    // Large buttons are 24 pixels to the normal 12.
    m_cx = manager && manager->LargeBtnsEnabled() ? m_nWidth * 24 / 12 : m_nWidth;
    if (GetSafeHwnd()) SetPos(m_x, m_y);
}

void CLVComboBtn::OnNotifyEnterKeyPressed() {}

void CLVComboBtn::SetComboFont() {
    if (!m_pToolBar || !GetSafeHwnd()) return;
    CFont* font = nullptr;
    if (auto* manager = dynamic_cast<CUIToolBarMgr*>(m_pToolBar->GetManager())) font = manager->GetFontCombobox();
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), FALSE);
}

SECButtonClass CLayoutComboBtn::classCLayoutComboBtn = {"CLayoutComboBtn", &CLayoutComboBtn::CreateButton};

CLayoutComboBtn::CLayoutComboBtn() = default;

CLayoutComboBtn::~CLayoutComboBtn() = default;

SECStdBtn* CLayoutComboBtn::CreateButton() { return new (std::nothrow) CLayoutComboBtn; }

void CLayoutComboBtn::UpdateContents() {}
