#include "common/desktop/lvtabcard.h"

#include "common/desktop/lvtabctrl.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/dc.h"

namespace {
const CGKey kTabCardNoKey;
constexpr int kTabCardCaptionMetric = 4; // SM_CYCAPTION
} // namespace

CLVTabCard::CLVTabCard() { TMsg<CMsgPermissionChanged>::AttachObserver(this); }

CLVTabCard::~CLVTabCard() {
    if (m_tabCtrl && m_tabCtrl->GetActiveToolTab() == this) m_tabCtrl->SetActiveToolTab(nullptr);
    TMsg<CMsgPermissionChanged>::DetachObserver(this);
}

bool CLVTabCard::CreateImpl(CLVTabCtrl* tabCtrl, UINT templateId, UINT bitmapId, CCmdTarget* target) {
    m_tabCtrl = tabCtrl;
    m_bitmapId = bitmapId;
    m_target = target;
    if (!CDialog::Create(templateId, tabCtrl ? tabCtrl->GetCardParent() : nullptr)) return false;
    // A card has no caption inside its page; a template without one keeps its height.
    if ((GetStyle() & WS_CAPTION) == WS_CAPTION) {
        ModifyStyle(WS_CAPTION, 0);
        m_nTemplateHeight -= GetSystemMetrics(kTabCardCaptionMetric);
    }
    return true;
}

CUIViewport* CLVTabCard::GetActiveViewport() const { return m_tabCtrl ? m_tabCtrl->GetActiveViewport() : nullptr; }

CVImageContext* CLVTabCard::GetActiveImageContext() const {
    CUIViewport* viewport = GetActiveViewport();
    return viewport ? viewport->GetStaticContext() : nullptr;
}

CVCineContext* CLVTabCard::GetActiveCineContext() const {
    CUIViewport* viewport = GetActiveViewport();
    return viewport ? viewport->GetCineContext() : nullptr;
}

const CGKey& CLVTabCard::GetKeyUser() const { return m_tabCtrl ? m_tabCtrl->GetKeyUser() : kTabCardNoKey; }

int CLVTabCard::SetHeightToFit(CWnd* control) {
    if (!control || !control->m_hWnd) return m_nTemplateHeight;
    CRect r;
    control->GetWindowRect(&r);
    ScreenToClient(&r);
    m_nTemplateHeight = r.bottom + 4;
    return m_nTemplateHeight;
}

void CLVTabCard::OnNotify(const CMsgPermissionChanged& message) {
    (void)message;
    if (!m_hWnd) return;
    // Each control asks the card's command route for its state; one without a handler stays as it is.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        CCmdUI ui;
        ui.m_nID = static_cast<UINT>(child->GetDlgCtrlID());
        ui.m_pOther = child;
        ui.DoUpdate(this, FALSE);
    }
}

BOOL CLVTabCard::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (CUIChildWndEx::OnCmdMsg(id, code, extra, info)) return TRUE;
    if (m_target && m_target->OnCmdMsg(id, code, extra, info)) return TRUE;
    return m_tabCtrl && m_tabCtrl->OnCmdMsg(id, code, extra, info);
}

BOOL CLVTabCard::PreTranslateMessage(MSG* msg) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    CUIDeskTop* desk = system ? system->GetActiveDeskTop() : nullptr;
    CWnd* main = desk ? desk->GetWindow() : nullptr;
    if (main && main != this && main->PreTranslateMessage(msg)) return TRUE;
    return CUIChildWndEx::PreTranslateMessage(msg);
}

void CLVTabCard::RefreshFromViewport() {
    if (CUIViewport* viewport = GetActiveViewport()) UpdateFromViewport(viewport);
}

void CLVTabCard::OnPaint() {
    // Only the card on show paints. Its controls follow the viewport when
    // that changes and when the card's tab is chosen: a paint refilling
    // them would paint the card again, and again.
    if (m_tabCtrl) m_tabCtrl->SetActiveToolTab(this);
}

LRESULT CLVTabCard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) OnPaint();
    return CUIChildWndEx::WindowProc(message, wParam, lParam);
}
