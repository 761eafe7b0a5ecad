#include "paneforge/framework/monitormgr.h"

#include "basecraft/gkey.h"
#include "paneforge/framework/monitorwnd.h"
#include "widgetry/monitorsystem.h"

std::unique_ptr<CUIMonitorMgr> CUIMonitorMgr::s_qtype;
std::mutex CUIMonitorMgr::s_sect;

namespace {

std::atomic<CUIMonitorMgr*> g_instance{nullptr};

} // namespace

CUIMonitorMgr* CUIMonitorMgr::Instance() {
    if (CUIMonitorMgr* mgr = g_instance.load()) return mgr;
    std::lock_guard<std::mutex> guard(s_sect);
    if (!s_qtype) {
        s_qtype.reset(new CUIMonitorMgr);
        g_instance.store(s_qtype.get());
    }
    return s_qtype.get();
}

void CUIMonitorMgr::ResetForTesting() {
    std::lock_guard<std::mutex> guard(s_sect);
    g_instance.store(nullptr);
    s_qtype.reset();
}

CUIMonitorMgr::CUIMonitorMgr() {
    CGKey key;
    if (key.OpenVestral(L"Monitors", true, false) && key.GetTagBool(L"AlwaysOnTop", false, true))
        m_dwExStyle = WS_EX_TOPMOST;
}

// The windows delete themselves with their window handles.
CUIMonitorMgr::~CUIMonitorMgr() = default;

CUIMonitorWnd* CUIMonitorMgr::GetMainMonitorWnd() const {
    return m_monitorWnds.empty() ? nullptr : m_monitorWnds.front();
}

void CUIMonitorMgr::ShowWindows(int command) { m_monitorWnds.front()->ShowWindow(command); }

CUIMonitorWnd* CUIMonitorMgr::CreateMonitorWnd(int monitor, HICON icon) {
    (void)monitor;
    (void)icon;
    return nullptr;
}

void CUIMonitorMgr::UpdateAll(bool show) { (void)show; }
