#include "common/desktop/lvtoolbarcmdpage.h"

#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/uitoolbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dockframe.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "widgetry/wndutils.h"

namespace {

constexpr DWORD kGroupStyle = 0x50000085;
constexpr DWORD kGroupStyleFlyBy = 0x500000A5;
constexpr DWORD kCoolLookBits = SECCustomToolBar::CBRS_EX_COOLBORDERS | SECCustomToolBar::CBRS_EX_GRIPPER;
constexpr LPARAM kCurrentButtonChanged = SECToolBarManager::NotifyCurBtn;
constexpr WPARAM kStyleManagerSettings = 1;
constexpr WPARAM kStyleCoolLook = 2;

} // namespace

CLVTBBtnGroup::CLVTBBtnGroup(const wchar_t* title, int count, const UINT* ids) : SECBtnGroup(title, count, ids) {}

CLVTBBtnGroup::~CLVTBBtnGroup() = default;

BOOL CLVTBBtnGroup::CreateWnd(CWnd* parent, SECToolBarManager* manager, UINT id) {
    const DWORD style = manager && manager->FlyByEnabled() ? kGroupStyleFlyBy : kGroupStyle;
    const DWORD exStyle = manager && manager->CoolLookEnabled() ? kCoolLookBits : 0;
    auto* toolbar = new CUICustomizeToolBar;
    if (!toolbar->CreateEx(exStyle, parent, style, id)) {
        delete toolbar;
        return FALSE;
    }
    delete m_pWnd;
    m_pWnd = toolbar;
    if (manager) {
        // The manager's map and images before the buttons are made.
        manager->SetToolBarInfo(toolbar);
        toolbar->SetManager(manager);
        toolbar->SetBmpMgr(manager->GetBmpMgr());
        // Its commands go where the desktop's toolbars send theirs.
        toolbar->SetOwner(manager->GetFrameWnd() && manager->GetFrameWnd()->GetSafeHwnd() ? manager->GetFrameWnd()
                                                                                           : nullptr);
    }
    return toolbar->SetButtons(m_btnIDs.data(), static_cast<int>(m_btnIDs.size()));
}

void CLVTBBtnGroup::SetWndRect(const CRect& rect) {
    if (auto* toolbar = dynamic_cast<CUICustomizeToolBar*>(m_pWnd)) toolbar->DoSize(rect);
}

void CLVTBBtnGroup::EnableConfigMode(BOOL enable) {
    if (auto* toolbar = dynamic_cast<CUICustomizeToolBar*>(m_pWnd)) toolbar->EnableConfigMode(enable);
}

CLVToolBarCmdPage::CLVToolBarCmdPage() : CPropertyPage(kTemplateId) {}

CLVToolBarCmdPage::~CLVToolBarCmdPage() {
    if (m_pManager) {
        m_pManager->RemoveNotify(this);
        m_pManager->SetNoDropWnd(nullptr);
    }
    m_groups.RemoveAll();
}

UINT CLVToolBarCmdPage::BarNotifyMessage() { return SECToolBarManager::BarNotifyMessage(); }

UINT CLVToolBarCmdPage::ToolBarStyleChangingMessage() {
    static const UINT message = RegisterWindowMessageW(L"WM_TOOLBARSTYLECHANGING");
    return message;
}

void CLVToolBarCmdPage::AddButtonGroup(const wchar_t* title, int count, unsigned int* ids) {
    m_groups.Add(std::make_unique<CLVTBBtnGroup>(title, count, ids));
}

void CLVToolBarCmdPage::SetToolBarManager(SECToolBarManager* manager) {
    m_pManager = manager;
    if (m_pManager) m_pManager->AddNotify(this);
}

CLVTBBtnGroup* CLVToolBarCmdPage::Group(int index) const {
    return index >= 0 && index < m_groups.GetSize() ? m_groups.GetAt(index) : nullptr;
}

BOOL CLVToolBarCmdPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    NUIWndUtils::InitScaleAndFont(this, true);
    // The manager tells windows, so a manager set before the window existed learns of it now.
    if (m_pManager) m_pManager->AddNotify(this);

    CRect place;
    if (CWnd* placeholder = GetDlgItem(static_cast<int>(IDC_TOOLBAR_PLACE))) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    CRect margin(0, 0, 6, 8);
    MapDialogRect(&margin);
    place.DeflateRect(margin.Width(), margin.Height());

    auto* list = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_GROUP_LIST)));
    UINT id = kFirstGroupWndId;
    for (int i = 0; i < m_groups.GetSize(); ++i, --id) {
        CLVTBBtnGroup* group = m_groups.GetAt(i);
        if (!group->CreateWnd(this, m_pManager, id)) return FALSE;
        if (CWnd* wnd = group->m_pWnd) {
            wnd->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                              SWP_NOZORDER | SWP_FRAMECHANGED);
            wnd->BringWindowToTop();
            group->SetWndRect(place);
            if (i > 0) wnd->ShowWindow(SW_HIDE);
        }
        if (list) list->AddString(group->m_strTitle);
    }
    if (list) list->SetCurSel(0);
    return TRUE;
}

void CLVToolBarCmdPage::EnableOwner(bool ownerEnabled) {
    CWnd* sheet = GetParent();
    auto* monitor = dynamic_cast<CUIMonitorWnd*>(sheet ? sheet->GetOwner() : nullptr);
    if (monitor && monitor->GetSafeHwnd()) {
        monitor->EnableWindow(ownerEnabled);
        if (CUIDeskTopWnd* desktop = monitor->GetDeskTopWnd(); desktop && desktop->GetSafeHwnd())
            desktop->EnableWindow(!ownerEnabled);
    }
    if (sheet) sheet->EnableWindow(TRUE);
}

BOOL CLVToolBarCmdPage::OnSetActive() {
    if (m_pManager) {
        m_pManager->EnableConfigMode(TRUE);
        // The sheet and the desktop's toolbars take input beside each other.
        EnableOwner(true);
        m_pManager->EnableMainFrame();
        m_pManager->SetNoDropWnd(GetParent());
    }
    auto* list = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_GROUP_LIST)));
    const int selected = list ? list->GetCurSel() : -1;
    if (CLVTBBtnGroup* group = Group(selected)) {
        group->EnableConfigMode(TRUE);
        m_nCurGroup = selected;
    }
    return TRUE;
}

BOOL CLVToolBarCmdPage::OnKillActive() {
    if (m_pManager) {
        m_pManager->EnableConfigMode(FALSE);
        m_pManager->DisableMainFrame();
        EnableOwner(false);
    }
    if (CLVTBBtnGroup* group = Group(m_nCurGroup)) group->EnableConfigMode(FALSE);
    m_nCurGroup = -1;
    return CPropertyPage::OnKillActive();
}

void CLVToolBarCmdPage::OnReset() {
    if (m_pManager) {
        m_pManager->EnableConfigMode(FALSE);
        m_pManager->DisableMainFrame();
        m_pManager->SetNoDropWnd(nullptr);
        EnableOwner(false);
    }
    CPropertyPage::OnReset();
}

void CLVToolBarCmdPage::OnSelChangeGroupList() {
    auto* list = static_cast<CListBox*>(GetDlgItem(static_cast<int>(IDC_GROUP_LIST)));
    const int selected = list ? list->GetCurSel() : -1;
    if (selected == m_nCurGroup) return;
    if (CLVTBBtnGroup* group = Group(m_nCurGroup)) group->EnableConfigMode(FALSE);
    m_nCurGroup = -1;
    for (int i = 0; i < m_groups.GetSize(); ++i) {
        CLVTBBtnGroup* group = m_groups.GetAt(i);
        CWnd* wnd = group->m_pWnd && group->m_pWnd->GetSafeHwnd() ? group->m_pWnd : nullptr;
        if (i == selected) {
            group->EnableConfigMode(TRUE);
            if (wnd) wnd->ShowWindow(SW_SHOW);
            m_nCurGroup = i;
        } else if (wnd) {
            wnd->ShowWindow(SW_HIDE);
        }
    }
}

void CLVToolBarCmdPage::ShowDescription(int commandId) {
    CString text;
    if (commandId != -1 && NUi::LoadStringW(static_cast<UINT>(commandId), &text)) {
        // The description comes before the line feed, the tooltip after it.
        const int feed = text.Find(L'\n');
        if (feed >= 0) text = text.Left(feed);
    } else {
        text.Empty();
    }
    SetDlgItemText(static_cast<int>(IDC_DESCRIPTION), text);
}

LRESULT CLVToolBarCmdPage::OnBarNotify(WPARAM wParam, LPARAM lParam) {
    if (!m_pManager) return 0;
    const UINT barId = static_cast<UINT>(wParam);
    CControlBar* bar = nullptr;
    if (auto* frame = dynamic_cast<SECFrameWnd*>(m_pManager->GetFrameWnd()); frame && frame->GetSafeHwnd())
        bar = frame->GetControlBar(barId);
    if (!bar)
        for (int i = 0; i < m_groups.GetSize() && !bar; ++i) {
            auto* toolbar = dynamic_cast<SECCustomToolBar*>(m_groups.GetAt(i)->m_pWnd);
            if (toolbar && toolbar->GetSafeHwnd() && static_cast<UINT>(toolbar->GetDlgCtrlID()) == barId) bar = toolbar;
        }
    if (!bar || lParam != kCurrentButtonChanged) return 0;
    int commandId = -1;
    if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar))
        if (SECStdBtn* current = toolbar->GetCurBtn())
            commandId = static_cast<int>(toolbar->GetItemID(toolbar->IndexOf(current)));
    ShowDescription(commandId);
    return 0;
}

LRESULT CLVToolBarCmdPage::OnToolBarStyleChanging(WPARAM wParam, LPARAM) {
    if (!m_pManager) return 0;
    for (int i = 0; i < m_groups.GetSize(); ++i) {
        auto* toolbar = dynamic_cast<SECCustomizeToolBar*>(m_groups.GetAt(i)->m_pWnd);
        if (!toolbar || !toolbar->GetSafeHwnd()) continue;
        if (wParam == kStyleManagerSettings) {
            m_pManager->SetToolBarInfo(toolbar);
        } else if (wParam == kStyleCoolLook) {
            const DWORD style = toolbar->GetExBarStyle() & ~kCoolLookBits;
            toolbar->SetExBarStyle(m_pManager->CoolLookEnabled() ? style | kCoolLookBits : style);
        }
        CRect rect;
        toolbar->GetWindowRect(&rect);
        ScreenToClient(&rect);
        toolbar->DoSize(rect);
        toolbar->Invalidate();
    }
    return 0;
}

LRESULT CLVToolBarCmdPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BarNotifyMessage()) return OnBarNotify(wParam, lParam);
    if (message == ToolBarStyleChangingMessage()) return OnToolBarStyleChanging(wParam, lParam);
    // A window that is gone must not be told again.
    if (message == WM_DESTROY && m_pManager) m_pManager->RemoveNotify(this);
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CLVToolBarCmdPage, CPropertyPage)
ON_LBN_SELCHANGE(CLVToolBarCmdPage::IDC_GROUP_LIST, OnSelChangeGroupList)
END_MESSAGE_MAP()
