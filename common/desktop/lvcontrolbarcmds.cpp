#include "common/desktop/lvcontrolbarcmds.h"

#include "common/desktop/lvdesktopwnd.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/desktop.h"
#include "platform/ui/resources.h"
#include "widgetry/monitorsystem.h"

namespace {

constexpr unsigned int kBarCmdHelpId = 30348;
constexpr UINT kBarCmdTextRestore = 30722, kBarCmdTextShowAll = 30723, kBarCmdTextHideAll = 30724;
constexpr UINT kBarCmdTextHide = 30725, kBarCmdTextShow = 30726;

const CCtlMonitorGroup* BarCmdGroupOf(const CLVDeskTopWnd* window) {
    return CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(window);
}

// The window's own bar of the id is there and shows.
bool BarCmdOwnVisible(const CLVDeskTopWnd* window, UINT barId) {
    const CControlBar* bar = window->GetControlBar(barId);
    return bar && bar->GetSafeHwnd() && bar->IsWindowVisible();
}

void BarCmdSetText(CCmdUI* ui, UINT textId) {
    CString text;
    NUi::LoadStringW(textId, &text);
    ui->SetText(text);
}

CUIDeskTop* BarCmdActiveDeskTop() {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    return system ? system->GetActiveDeskTop() : nullptr;
}

} // namespace

CDynCommandShowControlBar::CDynCommandShowControlBar(CLVDeskTopWnd* window, UINT barId, const CString& name, bool show)
    : CLVDynCommand(name), m_window(window), m_barId(barId), m_show(show) {
    SetIdHelp(kBarCmdHelpId);
}

CDynCommandShowControlBar::~CDynCommandShowControlBar() = default;

void CDynCommandShowControlBar::Execute() {
    CUIDeskTop* desk = BarCmdActiveDeskTop();
    if (!desk) return;
    const CCtlMonitorGroup* group = BarCmdGroupOf(m_window);
    const bool changes = (m_show && !desk->IsAllVisibleControlBars(m_barId, group)) ||
                         (!m_show && desk->GetAnyVisibleControlBar(m_barId, group));
    if (changes || !desk->IsRestorePossible(m_barId, group))
        desk->ShowControlBar(nullptr, m_barId, m_show, true, group);
    else
        desk->RestoreControlBars(m_barId, true, group);
}

void CDynCommandShowControlBar::UpdateUI(CCmdUI* ui) {
    CUIDeskTop* desk = BarCmdActiveDeskTop();
    if (!desk) {
        ui->Enable(FALSE);
        return;
    }
    const CCtlMonitorGroup* group = BarCmdGroupOf(m_window);
    const bool restorable = desk->IsRestorePossible(m_barId, group);
    if (m_show) {
        const bool allVisible = desk->IsAllVisibleControlBars(m_barId, group);
        BarCmdSetText(ui, restorable && allVisible ? kBarCmdTextRestore : kBarCmdTextShowAll);
        ui->Enable(restorable || !allVisible);
    } else {
        const bool anyVisible = desk->GetAnyVisibleControlBar(m_barId, group) != nullptr;
        BarCmdSetText(ui, !restorable || anyVisible ? kBarCmdTextHideAll : kBarCmdTextRestore);
        ui->Enable(restorable || anyVisible);
    }
}

CDynCommandShowControlBarSingle::CDynCommandShowControlBarSingle(CLVDeskTopWnd* window, UINT barId, const CString& name,
                                                                 bool allWindows, bool allGroups)
    : CLVDynCommand(name), m_window(window), m_barId(barId), m_allWindows(allWindows), m_allGroups(allGroups) {
    SetIdHelp(kBarCmdHelpId);
}

CDynCommandShowControlBarSingle::~CDynCommandShowControlBarSingle() = default;

void CDynCommandShowControlBarSingle::Execute() {
    CUIDeskTop* desk = m_window->GetDeskTop();
    if (!desk) return;
    const CCtlMonitorGroup* group = m_allGroups ? nullptr : BarCmdGroupOf(m_window);
    const bool anyVisible = desk->GetAnyVisibleControlBar(m_barId, group) != nullptr;
    desk->ShowControlBar(m_allWindows ? nullptr : m_window, m_barId, !anyVisible, true, group);
}

void CDynCommandShowControlBarSingle::UpdateUI(CCmdUI* ui) {
    CUIDeskTop* desk = m_window->GetDeskTop();
    const bool visible = BarCmdOwnVisible(m_window, m_barId);
    const CCtlMonitorGroup* group = m_allGroups ? nullptr : BarCmdGroupOf(m_window);
    const bool anyVisible = desk && desk->GetAnyVisibleControlBar(m_barId, group) != nullptr;
    ui->Enable(visible || !anyVisible);
    ui->SetCheck((m_allWindows ? anyVisible : visible) ? 1 : 0);
}

CDynCommandShowOrHideControlBar::CDynCommandShowOrHideControlBar(CLVDeskTopWnd* window, UINT barId, const CString& name)
    : CLVDynCommand(name), m_window(window), m_barId(barId) {
    SetIdHelp(kBarCmdHelpId);
}

CDynCommandShowOrHideControlBar::~CDynCommandShowOrHideControlBar() = default;

void CDynCommandShowOrHideControlBar::Execute() {
    CUIDeskTop* desk = m_window->GetDeskTop();
    // A window that has lost its bar has nothing to toggle.
    if (!desk || !m_window->GetControlBar(m_barId)) return;
    desk->ShowControlBar(m_window, m_barId, !BarCmdOwnVisible(m_window, m_barId), true, nullptr);
}

void CDynCommandShowOrHideControlBar::UpdateUI(CCmdUI* ui) {
    BarCmdSetText(ui, BarCmdOwnVisible(m_window, m_barId) ? kBarCmdTextHide : kBarCmdTextShow);
    ui->Enable(TRUE);
}
