/*
 * Builds the dockable tool-tabs bar and moves cards into its tab control. CreateControlbar makes
 * the bar window and then the dialog in it; OnInitDialog swaps two template placeholders for the
 * information pane and the tab control, then announces the tool tabs to the event dispatcher.
 * Cards handed to AddTab wait in m_pending, and ShowTooltabs moves them out in the order given by
 * SetTabOrder, so the order must be set before the cards are shown. Commands the dialog does not
 * handle travel on to the bar and then to the desktop window.
 */
#include "common/desktop/lvtooltabs.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtabctrl.h"
#include "common/desktop/lvtooltabsinfo.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/viewing/viewport.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include <algorithm>

namespace {

constexpr UINT kTooltabsTemplate = 30531;
constexpr UINT kTooltabsTitle = 30835;
constexpr int kTooltabsInfoArea = 571, kTooltabsTabArea = 572;
constexpr int kTooltabsTabGap = 6;
constexpr DWORD kTooltabsInfoDefault = 80, kTooltabsInfoMin = 50, kTooltabsInfoMax = 300;

} // namespace

CLVTooltabs::CLVTooltabs(CLVDeskTop* desktop, CLVDeskTopWnd* desktopWnd)
    : m_desktop(desktop), m_desktopWnd(desktopWnd) {
    DisableArrowKeys(true);
}

CLVTooltabs::~CLVTooltabs() {
    // Cards never shown go with the tool tabs.
    m_pending.clear();
    m_tabOrder.RemoveAll();
    m_tabCtrl.reset();
    m_info.reset();
}

std::unique_ptr<CControlBar> CLVTooltabs::CreateControlbar(CUIDeskTopWnd* desktopWnd,
                                                           std::unique_ptr<CLVTooltabs> tooltabs) {
    if (!desktopWnd || !tooltabs) return nullptr;
    auto bar = std::make_unique<CLVControlBar>(desktopWnd->GetControlBarManager());
    const CString title = CUIMsgStr(kTooltabsTitle, 0).ToString();
    if (!bar->SECControlBar::Create(desktopWnd, title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CLVControlBar::kBarId))
        return nullptr;
    bar->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    CCommonModuleInfo* common = CCommonModuleInfo::Instance();
    const CGKey key = common->HasRecord() ? common->GetKeyUser() : CGKey();
    if (!tooltabs->Create(bar.get(), key)) {
        // The dialog object goes before the bar, its parent window; left to the end of the
        // function it would outlive the bar that m_bar points to.
        tooltabs.reset();
        bar->DestroyWindow();
        (void)bar.release(); // the bar's DestroyWindow deleted it
        return nullptr;
    }
    bar->SetChild(tooltabs.release());
    return bar;
}

BOOL CLVTooltabs::Create(CLVControlBar* bar, const CGKey& key) {
    // Both members are set first because CDialog::Create runs OnInitDialog before it returns, and
    // CreateInfoWnd reads m_key there.
    m_key = key;
    m_bar = bar;
    return CDialog::Create(kTooltabsTemplate, bar);
}

void CLVTooltabs::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, kTooltabsInfoArea, m_infoPlaceholder);
    DDX_Control(dx, kTooltabsTabArea, m_tabPlaceholder);
}

BOOL CLVTooltabs::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_infoPlaceholder.InitSizing(0, 0, 100, 0);
    m_tabPlaceholder.InitSizing(0, 0, 100, 100);
    m_infoRect = CUIWndMove::RemoveControl(&m_infoPlaceholder);
    m_tabRect = CUIWndMove::RemoveControl(&m_tabPlaceholder);
    // CreateInfoWnd must run before the tab rectangle is worked out, since it moves
    // m_infoRect.bottom to the pane's configured height. With the info area at top 0 and a height
    // of 80, the tabs start at 86; without a pane the area shrinks to nothing and they start at 6.
    CreateInfoWnd();
    if (m_info)
        m_info->InitSizing(0, 0, 100, 0);
    else
        m_infoRect.bottom = m_infoRect.top;
    m_tabRect.top = m_infoRect.bottom;
    m_tabRect.top += kTooltabsTabGap;
    m_tabRect.bottom -= kTooltabsTabGap;
    CreateTabCtrl();
    if (m_tabCtrl) m_tabCtrl->InitSizing(0, 0, 100, 100);
    // Comes after both windows have been tried, so whoever receives the tool tabs here can already
    // use GetTabCtrl and GetInfoWnd, either of which may be null.
    if (ILVEventDispatcher_01* dispatcher = g_pEventDispatcher) dispatcher->AddTooltabs(GetModuleOrigin(), this);
    PerformRescale();
    return TRUE;
}

void CLVTooltabs::CreateInfoWnd() {
    if (!m_desktop || !m_desktop->GetViewingArea()) return;
    CGKey sub;
    if (!sub.OpenIfExists(m_key, L"Tooltabs")) return;
    if (!sub.GetTagBool(L"InfoActive", true, true)) return;
    auto info = std::make_unique<CLVTooltabsInfo>();
    if (!info->Create(this)) return;
    const DWORD height = sub.GetTagDWORD(L"InfoSize", kTooltabsInfoDefault, kTooltabsInfoMin, kTooltabsInfoMax, true);
    m_infoRect.bottom = m_infoRect.top + static_cast<int>(height);
    info->MoveWindow(&m_infoRect, TRUE);
    m_info = std::move(info);
}

void CLVTooltabs::CreateTabCtrl() {
    auto tabCtrl = std::make_unique<CLVTabCtrl>(this);
    if (!tabCtrl->Create(m_tabRect)) {
        NGEventLog::LogIf(NGEventLog::Error, 31361,
                          [] { return NGEventLog::CMessage(L"No Tooltabs::TabCtrl window created"); });
        return;
    }
    // The control is passed as an argument because m_tabCtrl is set only after success; GetTabCtrl
    // still returns null during this call.
    if (!CreateTabs(tabCtrl.get())) {
        NGEventLog::LogIf(NGEventLog::Error, 31362, [] { return NGEventLog::CMessage(L"Failed to create tabs"); });
        tabCtrl->DestroyWindow();
        return;
    }
    m_tabCtrl = std::move(tabCtrl);
}

BOOL CLVTooltabs::CreateTabs(CLVTabCtrl* tabCtrl) {
    (void)tabCtrl;
    return TRUE;
}

void CLVTooltabs::AddTab(std::unique_ptr<CLVTabCard> card, CBitmap* bitmap) {
    if (card) m_pending.emplace_back(std::move(card), bitmap);
}

void CLVTooltabs::SetTabOrder(const RG<ETabType>& order) {
    m_tabOrder.RemoveAll();
    for (int i = 0; i < order.GetSize(); ++i) m_tabOrder.Add(order[i]);
}

int CLVTooltabs::GetTabCardEntry(ETabType kind) const {
    for (std::size_t i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].first->GetTabType() == kind) return static_cast<int>(i);
    return -1;
}

void CLVTooltabs::ShowTooltabs() {
    if (!m_tabCtrl) return;
    for (int k = 0; k < m_tabOrder.GetSize(); ++k) {
        // The search starts afresh after each erase because positions shift. With order B, A and
        // pending cards A1, B1, A2, the cards are handed over as B1, A1, A2: kinds follow the
        // order, and cards of one kind keep the order they were added in.
        for (int at = GetTabCardEntry(m_tabOrder[k]); at >= 0; at = GetTabCardEntry(m_tabOrder[k])) {
            auto& entry = m_pending[static_cast<std::size_t>(at)];
            // A card that cannot be shown is dropped, so that the loop ends.
            if (m_tabCtrl->AddTab(entry.first.get(), entry.second, false)) (void)entry.first.release();
            // Ownership is given up only after AddTab has succeeded; a refused card is deleted by
            // this erase.
            m_pending.erase(m_pending.begin() + at);
        }
    }
}

EModuleOrigin CLVTooltabs::GetModuleOrigin() const {
    return m_desktop ? m_desktop->GetModuleOrigin() : MODULE_ORIGIN_NONE;
}

CUIViewport* CLVTooltabs::GetActiveViewport() const { return m_desktop ? m_desktop->GetActiveViewport() : nullptr; }

BOOL CLVTooltabs::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (CUIChildWndEx::OnCmdMsg(id, code, extra, info)) return TRUE;
    if (m_bar && m_bar->OnCmdMsg(id, code, extra, info)) return TRUE;
    CUIDeskTopWnd* wnd = m_desktop ? m_desktop->GetDeskTopWndForChild(this) : nullptr;
    return wnd && wnd->OnCmdMsg(id, code, extra, info);
}

void CLVTooltabs::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (!info) return;
    LONG width = 0, height = 0;
    // The parts lie one above the other, so the wider minimum counts for the width and the heights
    // add up: 120 by 50 and 200 by 100 give 200 by 150. A part without a window adds nothing.
    for (CWnd* part : {static_cast<CWnd*>(m_info.get()), static_cast<CWnd*>(m_tabCtrl.get())}) {
        if (!part || !part->m_hWnd) continue;
        MINMAXINFO limits{};
        NUIWndUtils::GetMinMaxInfo(part, &limits);
        width = std::max(width, limits.ptMinTrackSize.x);
        height += limits.ptMinTrackSize.y;
    }
    info->ptMinTrackSize.x = width;
    info->ptMinTrackSize.y = height;
}

void CLVTooltabs::SetFocusToActiveViewport() {
    if (CUIViewport* viewport = GetActiveViewport()) {
        viewport->SetFocus();
        return;
    }
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    CUIDeskTop* desk = system ? system->GetActiveDeskTop() : nullptr;
    if (CWnd* main = desk ? desk->GetWindow() : nullptr) main->SetFocus();
}

BEGIN_MESSAGE_MAP(CLVTooltabs, CUIChildWndEx)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()
