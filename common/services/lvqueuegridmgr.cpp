// The worklist-control manager. It belongs to the user-interface thread:
// nothing here takes a lock.
#include "common/services/lvqueuegridmgr.h"
#include "common/desktop/lvdesktop.h"

#include "common/services/commonmoduleinfo.h"
#include "common/services/lvpopupmenudata.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "platform/ui/menu.h"
#include "platform/ui/uitypes.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/localclient.h"

#include <algorithm>

namespace {

CUIDeskTop* ActiveDeskTop() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    return info ? info->GetActiveDeskTop() : nullptr;
}

// A plain desktop, or none, belongs to no module.
int ModuleOriginOf(CUIDeskTop* desktop) {
    const auto* module = dynamic_cast<CLVDeskTop*>(desktop);
    return module ? module->GetModuleOrigin() : 0;
}

} // namespace

CLVQueueGridMgr::CLVQueueGridMgr() { CGTerminateMgr::Register(this); }

CLVQueueGridMgr::~CLVQueueGridMgr() {
    // A control that outlives the manager must not call it.
    if (m_active) m_active->TSubject<CUIWLEvent>::DetachObserver(this);
    m_controls.clear();
    m_localClient = ref_ptr<CSDB_Local_Client>();
    m_default = ref_ptr<CUIQueueGrid>();
    m_active = ref_ptr<CUIQueueGrid>();
    CGTerminateMgr::Unregister(this);
}

bool CLVQueueGridMgr::SetActive(CUIQueueGrid* ctrl) {
    if (!ctrl) ctrl = m_default.get();
    if (ctrl == m_active.get()) {
        Publish(nullptr);
        return true;
    }
    if (m_active) m_active->TSubject<CUIWLEvent>::DetachObserver(this);
    m_active = ref_ptr<CUIQueueGrid>(ctrl);
    Publish(m_active.get());
    if (!m_active) return true;
    m_active->TSubject<CUIWLEvent>::AttachObserver(this);
    m_active->SetFocus();
    FeedThumbnailIndexes();
    return true;
}

void CLVQueueGridMgr::FeedThumbnailIndexes() {
    CUIDeskTop* desktop = ActiveDeskTop();
    if (!desktop || !m_active) return;
    for (int i = 0; i < desktop->GetDeskTopWndCount(); ++i) {
        CUIDeskTopWnd* wnd = desktop->GetDeskTopWnd(i);
        if (!wnd) continue;
        if (auto* selector =
                dynamic_cast<CUIThumbSheetSelector*>(wnd->GetControlBar(CUIThumbSheetSelector::kWorklistBarId)))
            selector->SetDataProvider(ref_ptr<CRisDataProvider>(m_active.get()));
    }
}

bool CLVQueueGridMgr::SetDefault(CUIQueueGrid* ctrl) {
    m_default = ref_ptr<CUIQueueGrid>(ctrl);
    return SetActive(nullptr);
}

void CLVQueueGridMgr::ResetViews() {
    // A control may go away while it resets.
    const std::vector<ref_ptr<CUIQueueGrid>> controls = m_controls;
    for (const ref_ptr<CUIQueueGrid>& ctrl : controls) ctrl->ResetView();
}

void CLVQueueGridMgr::ResetQueries() {
    const std::vector<ref_ptr<CUIQueueGrid>> controls = m_controls;
    for (const ref_ptr<CUIQueueGrid>& ctrl : controls) {
        const ref_ptr<IRisListCtrl> listCtrl(ctrl->GetListCtrl());
        if (!listCtrl) continue;
        listCtrl->CancelCommand(0);
        listCtrl->ResetQuery(true);
    }
}

void CLVQueueGridMgr::Register(CUIQueueGrid* ctrl) {
    if (!ctrl) return;
    const auto known = std::find_if(m_controls.begin(), m_controls.end(),
                                    [ctrl](const ref_ptr<CUIQueueGrid>& c) { return c.get() == ctrl; });
    if (known == m_controls.end()) m_controls.emplace_back(ctrl);
}

void CLVQueueGridMgr::Unregister(CUIQueueGrid* ctrl) {
    const auto known = std::find_if(m_controls.begin(), m_controls.end(),
                                    [ctrl](const ref_ptr<CUIQueueGrid>& c) { return c.get() == ctrl; });
    if (known == m_controls.end()) return;
    // The reference goes only after the list no longer names the control.
    const ref_ptr<CUIQueueGrid> held = *known;
    m_controls.erase(known);
}

void CLVQueueGridMgr::OnNotify(const CUIWLEvent& event) {
    switch (event.m_kind) {
    case CUIWLEvent::viewChanged:
        Publish(event.m_control);
        break;
    case CUIWLEvent::listChanged:
        Publish(m_active.get());
        break;
    case CUIWLEvent::popupMenu: {
        auto* menu = reinterpret_cast<CMenu*>(event.m_a);
        if (!menu || !g_pEventDispatcher) break;
        CLVPopupMenuData data(event.m_control);
        g_pEventDispatcher->OnInitPopupMenu(ModuleOriginOf(ActiveDeskTop()), MENU_ORIGIN_QUEUEGRID, menu, &data,
                                            true);
        break;
    }
    case CUIWLEvent::initMenuPopup: {
        auto* menu = reinterpret_cast<CMenu*>(event.m_a);
        CUIDeskTop* desktop = ActiveDeskTop();
        if (!menu || !desktop) break;
        if (CUIDeskTopWnd* wnd = desktop->GetWindow())
            wnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu->GetSafeHmenu()),
                             static_cast<LPARAM>(event.m_b & 0xFFFF));
        break;
    }
    default:
        break;
    }
}

void CLVQueueGridMgr::Terminate() {
    if (m_active) m_active->TSubject<CUIWLEvent>::DetachObserver(this);
    m_active = ref_ptr<CUIQueueGrid>();
    m_default = ref_ptr<CUIQueueGrid>();
    m_localClient = ref_ptr<CSDB_Local_Client>();
}
