/*
 * Builds a desktop from one window per chosen monitor, serves its status bar, progress bar,
 * commands and viewports, and takes it down again. A child desktop hides its parent while it
 * lives, and its destructor brings the parent's windows back. Dock layouts spread between windows
 * of the same monitor group at idle time. Closing goes from the innermost child outward: states
 * are saved, windows destroyed, then the object deletes itself. Closing a desktop without a parent
 * also posts the quit message, which a later parentless desktop withdraws.
 */
#include "paneforge/framework/desktop.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "paneforge/framework/deskmonitors.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/progressmsg.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/framework/uiwinapp.h"
#include "paneforge/viewing/magglass.h"
#include "paneforge/viewing/mouseclickmgr.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/cursorpos.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/winapp.h"
#include "widgetry/monitorsystem.h"

#include <atomic>
#include <utility>

namespace {

constexpr UINT kCmdWindowNewDelete = 10759;
constexpr UINT kCmdShowMagnifyingGlass = 10013;
// The bar ends where pane 0 of the status bar ends on the narrowest screen.
constexpr int kProgressRight = 792;
// The end of the program that closing the last desktop asked for, while
// the loop has not ended yet: a desktop opened meanwhile takes it back.
bool g_quitOnClose = false;
// Set by SaveWindowPositionsAsDefault until the layouts were stored as the machine's.
std::atomic<bool> g_saveAsDefault{false};

// The group setting wins; the monitor ids are read only when it names no existing monitor. Without
// several monitors neither setting is looked at.
std::vector<int> ChooseMonitors(CGKey& key) {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    if (!system->IsMultiMonitor()) return {0};
    std::vector<int> monitors =
        NUIDeskMonitors::FromGroups(*system, key.GetTagCString(MONITOR_GROUPS_TAG, MONITOR_GROUPS_DEFAULT, true));
    if (monitors.empty())
        monitors = NUIDeskMonitors::FromIds(*system, key.GetTagCString(MONITOR_IDS_TAG, MONITOR_IDS_DEFAULT, true));
    return monitors;
}

} // namespace

void CMsgSetProgressBar::Send() { m_desktop->SetProgressBarImpl(m_lower, m_upper, m_text); }

BEGIN_MESSAGE_MAP(CUIDeskTop, CCmdTarget)
ON_COMMAND(kCmdWindowNewDelete, OnWindowNewDelete)
ON_COMMAND(kCmdShowMagnifyingGlass, OnShowMagnifyingGlass)
END_MESSAGE_MAP()

CUIDeskTop::CUIDeskTop() : m_allowSaving(CUIWinApp::HasPermissionCustomizeUI()) {}

CUIDeskTop::~CUIDeskTop() {
    // m_pendingSync is set exactly while this object is attached as an idle observer, so it tells
    // whether to detach.
    if (m_pendingSync) CGMsgIdle::DetachObserver(this);
    if (m_parent) {
        // The parent has to let go of this object, or its CloseDeskTop would call a deleted child.
        m_parent->m_child = nullptr;
        m_parent->AttachToMonitors();
        CUIMonitorMgr::Instance()->UpdateAll(true);
    }
    // Released by hand because members are otherwise destroyed only after the destructor's body,
    // when the area children are already gone.
    m_targets.clear();
    m_progress.reset();
    m_shortcuts.reset();
    DestroyAreaChildren();
}

void CUIDeskTop::Create(CUIDeskTop* parent, const CGKey& key1, const CGKey& key2) {
    // A child takes over window key, name and icon; only the two settings keys are its own.
    if (parent) {
        m_keyWindow = parent->m_keyWindow;
        m_appName = parent->m_appName;
        m_icon = parent->m_icon;
    }
    Init(parent, key1, key2);
}

void CUIDeskTop::CreatePopup(const CGKey& key1, const CGKey& key2, const CGKey& keyWindow, const CString& appName,
                             HICON icon) {
    m_keyWindow = keyWindow;
    m_appName = appName;
    m_icon = icon;
    Init(nullptr, key1, key2);
}

void CUIDeskTop::Init(CUIDeskTop* parent, const CGKey& key1, const CGKey& key2) {
    m_parent = parent;
    // A quit still queued would end the program at its loop's next turn;
    // till then each loop that meets it queues it again, and the toolkit,
    // served only while no message waits, paints nothing.
    if (!parent && std::exchange(g_quitOnClose, false))
        if (CWinApp* app = AfxGetApp()) app->WithdrawMessage(WM_QUIT);
    m_keyUser.OpenUser(key1, CString(), true);
    m_keyUserCommon.OpenUser(key2, CString(), true);
    if (parent) {
        // The child takes the parent's place on the monitors; the destructor undoes both steps.
        parent->m_child = this;
        parent->Hide();
    }
    // ChooseMonitors wants a key it may modify, so it gets a local copy of the const one.
    CGKey settings(key1);
    for (int monitor : ChooseMonitors(settings)) {
        // A monitor window or desktop window that cannot be made ends the
        // spreading: the desktop keeps the windows made so far.
        CUIMonitorWnd* monitorWnd = CUIMonitorMgr::Instance()->CreateMonitorWnd(monitor, m_icon);
        if (!monitorWnd) return;
        CUIDeskTopWnd* wnd = NewDeskTopWnd(monitorWnd);
        if (!wnd) return;
        wnd->SetMonitorIndex(monitor);
        // The order of the chosen monitors becomes the order of m_windows. Index 0 matters later:
        // it gets the focus and the progress bar, and it is the fallback for status texts and
        // GetWindow.
        m_windows.Add(wnd);
    }
    if (!m_windows.IsEmpty() && m_windows[0]->GetSafeHwnd()) m_windows[0]->SetFocus();
    CUIMonitorMgr::Instance()->UpdateAll(false);
}

CUIDeskTopWnd* CUIDeskTop::NewDeskTopWnd(CUIMonitorWnd* monitorWnd) {
    auto* wnd = new CUIDeskTopWnd;
    if (wnd->Create(this, monitorWnd)) return wnd;
    // A frame whose window was made deletes itself with it.
    if (wnd->GetSafeHwnd())
        wnd->DestroyWindow();
    else
        delete wnd;
    return nullptr;
}

CUIDeskTopWnd* CUIDeskTop::GetDeskTopWnd(int index) const {
    return index >= 0 && index < m_windows.GetSize() ? m_windows[index] : nullptr;
}

// Prefers the window that holds the focus, then the first one; null when the desktop has no
// windows.
CUIDeskTopWnd* CUIDeskTop::GetWindow() const {
    if (CUIDeskTopWnd* focused = GetDeskTopWndForChild(CWnd::GetFocus())) return focused;
    return m_windows.IsEmpty() ? nullptr : m_windows[0];
}

CUIDeskTopWnd* CUIDeskTop::GetDeskTopWndUnderPoint(CPoint screen) const {
    for (CUIDeskTopWnd* wnd : m_windows) {
        if (!wnd->GetSafeHwnd()) continue;
        CRect rect;
        wnd->GetWindowRect(&rect);
        // Right and bottom edges do not belong to a rectangle, so a point on the seam between two
        // adjacent windows matches only one of them.
        if (rect.PtInRect(screen)) return wnd;
    }
    return nullptr;
}

CUIDeskTopWnd* CUIDeskTop::GetDeskTopWndForChild(CWnd* wnd) const {
    if (!wnd || !wnd->GetSafeHwnd()) return nullptr;
    // Climbs from the window through its parents. Handles are compared rather than pointers, since
    // GetParent may return a temporary object for the same window.
    for (CWnd* w = wnd; w; w = w->GetParent()) {
        for (CUIDeskTopWnd* mine : m_windows)
            if (mine->GetSafeHwnd() == w->GetSafeHwnd()) return mine;
        // The focus on a monitor window stands for the desktop window in it.
        if (auto* monitor = dynamic_cast<CUIMonitorWnd*>(w))
            for (CUIDeskTopWnd* mine : m_windows)
                if (monitor->GetDeskTopWnd() == mine) return mine;
    }
    return nullptr;
}

void CUIDeskTop::ForgetDeskTopWnd(CUIDeskTopWnd* wnd) {
    // Runs backward so that a removal does not shift entries still to be looked at.
    for (int i = m_windows.GetSize() - 1; i >= 0; --i)
        if (m_windows[i] == wnd) m_windows.RemoveAt(i);
    // A sync still waiting for this window is dropped; otherwise OnNotify would pass a forgotten
    // window to SyncStates.
    if (m_pendingSync == wnd) {
        m_pendingSync = nullptr;
        CGMsgIdle::DetachObserver(this);
    }
}

void CUIDeskTop::GetParentRgWnd(RG<CWnd*>* windows) const {
    windows->RemoveAll();
    for (CUIDeskTopWnd* wnd : m_windows) windows->Add(wnd);
}

void CUIDeskTop::Hide() {
    for (CUIDeskTopWnd* wnd : m_windows) wnd->Hide();
}

void CUIDeskTop::AttachToMonitors() {
    for (CUIDeskTopWnd* wnd : m_windows) wnd->AttachToMonitor();
}

void CUIDeskTop::SetCaption(const CString& text) {
    const CString caption = text.IsEmpty() ? m_appName : m_appName + L" - " + text;
    for (CUIDeskTopWnd* wnd : m_windows) wnd->SetCaption(caption);
}

void CUIDeskTop::SetStatusBarText(const CString& text, CUIDeskTopWnd* wnd) {
    if (m_windows.IsEmpty() || !m_windows[0]->GetSafeHwnd()) return;
    CUIDeskTopWnd* target = m_windows[0];
    // wnd is only compared until it proves to be one of this desktop's windows, so null or a
    // foreign window falls back to the first one.
    for (CUIDeskTopWnd* mine : m_windows)
        if (mine == wnd) target = wnd;
    CStatusBar* bar = target->GetStatusBar();
    if (bar->GetSafeHwnd()) bar->SetWindowText(text);
}

// Goes by way of a message object whose Send calls SetProgressBarImpl, where the work is done.
void CUIDeskTop::SetProgressBar(int lower, int upper, const CString& text) {
    CMsgSetProgressBar message(this, lower, upper, text);
    NMessageImpl::SendMessageW(message);
}

void CUIDeskTop::SetProgressBarImpl(int lower, int upper, const CString& text) {
    if (m_windows.IsEmpty() || !m_windows[0]->GetSafeHwnd()) return;
    CStatusBar* bar = m_windows[0]->GetStatusBar();
    if (!bar->GetSafeHwnd()) return;
    if (!m_progress) {
        CRect pane;
        bar->GetItemRect(0, &pane);
        int width = 0;
        {
            CClientDC dc(bar);
            // A fresh DC does not carry the status bar's font, so it is selected for measuring and
            // the old one put back before the DC goes away.
            CFont* old = dc.SelectObject(bar->GetFont());
            // Leaves room for the text and a counter beside it: if both measure 150 pixels, the
            // bar runs from 152 to 792.
            width = dc.GetTextExtent(text + L" 1000 / 1000").cx;
            dc.SelectObject(old);
        }
        // Held locally until Create succeeds. After a failure m_progress stays null and the next
        // call tries again.
        auto progress = std::make_unique<CProgressCtrl>();
        if (!progress->Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(width + 2, pane.top, kProgressRight, pane.bottom),
                              bar, 1))
            return;
        m_progress = std::move(progress);
    }
    m_progress->ShowWindow(SW_SHOW);
    // Ranges are kept as 32-bit values: counts of images above 65,535 do not wrap.
    m_progress->SetRange32(lower, upper);
    m_progress->SetPos(lower);
}

void CUIDeskTop::SetPosProgressBar(int pos) {
    if (m_progress && m_progress->GetSafeHwnd()) m_progress->SetPos(pos);
}

void CUIDeskTop::RemoveProgressBar() {
    // Only hidden, so the next SetProgressBarImpl shows the same control again; DestroyDeskTopWnds
    // destroys it.
    if (m_progress && m_progress->GetSafeHwnd()) m_progress->ShowWindow(SW_HIDE);
}

void CUIDeskTop::AddCommandTarget(CCmdTarget* target) {
    if (target) m_targets.emplace_back(target);
}

BOOL CUIDeskTop::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Targets are asked in the order they were added and the first that handles the command ends
    // the search. The desktop's own message map comes last, so a target can take a command away
    // from it.
    for (const auto& target : m_targets)
        if (target->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CUIDeskTop::SetScope(EScope, EScope) {}

void CUIDeskTop::TriggerSync(CUIDeskTopWnd* wnd) {
    // Triggers before the next idle message collapse into one, and the window that came first is
    // the one synchronized.
    if (m_pendingSync || !wnd) return;
    m_pendingSync = wnd;
    CGMsgIdle::AttachObserver(this);
}

void CUIDeskTop::OnNotify(const CGMsgIdle&) {
    CGMsgIdle::DetachObserver(this);
    CUIDeskTopWnd* wnd = m_pendingSync;
    // Detaching and clearing come before the sync, so a trigger raised during it is registered
    // anew instead of being dropped.
    m_pendingSync = nullptr;
    SyncStates(wnd);
}

void CUIDeskTop::SyncStates(CUIDeskTopWnd* wnd) {
    if (!wnd || !wnd->GetSavedDockState()) return;
    // The window's current layout is recorded even when it is hidden, but a hidden window does not
    // pass it on to the others.
    wnd->GetDockState(*wnd->GetSavedDockState());
    if (!(wnd->GetStyle() & WS_VISIBLE)) return;
    const CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    const CCtlMonitorGroup* group = system->GetMonitorGroupForWindow(wnd);
    for (CUIDeskTopWnd* other : m_windows) {
        // Layouts spread only within one monitor group; windows on other groups keep theirs.
        if (other == wnd || system->GetMonitorGroupForWindow(other) != group) continue;
        if (wnd->SyncDockState(other, FALSE) && other->GetSavedDockState())
            other->SetDockState(*other->GetSavedDockState());
    }
}

void CUIDeskTop::SaveAllToolbarMgrStates(CUIDeskTopWnd* except) {
    if (!m_allowSaving) return;
    for (CUIDeskTopWnd* wnd : m_windows)
        if (wnd != except) wnd->SaveToolbarMgrState();
}

void CUIDeskTop::SaveAllStatesPermanent(bool final) {
    // Without the permission read in the constructor nothing is written, neither the user's states
    // nor the machine's layouts.
    if (!m_allowSaving) return;
    for (CUIDeskTopWnd* wnd : m_windows) {
        wnd->SaveState();
        wnd->SaveDockState();
    }
    // Keeps HandleLeaveDeskTop from saving a second time when the final save was already made.
    if (final) m_statesSaved = true;
    // The mark stays when the machine's layouts could not be written: the next save tries again.
    if (g_saveAsDefault.load() && CUIDeskTopWnd::SaveDockedWindowsAsDefault()) g_saveAsDefault.store(false);
}

// Only sets a mark shared by all desktops; the layouts are written by the next
// SaveAllStatesPermanent that is allowed to save.
void CUIDeskTop::SaveWindowPositionsAsDefault() { g_saveAsDefault.store(true); }

bool CUIDeskTop::IsSavingWindowPositionsAsDefault() { return g_saveAsDefault.load(); }

void CUIDeskTop::RepositionComboboxes() {
    for (CUIDeskTopWnd* wnd : m_windows) {
        if (!wnd->GetSafeHwnd()) continue;
        for (CControlBar* bar : wnd->GetControlBars())
            if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar); toolbar && toolbar->GetSafeHwnd()) {
                toolbar->LayoutButtons();
                toolbar->Invalidate();
            }
        // The frame is laid out once, after all its toolbars have arranged their buttons.
        wnd->RecalcLayout();
    }
}

bool CUIDeskTop::CloseDeskTop(bool flag, ESaveProtocol protocol) {
    // A child that refuses stops the closing and this desktop stays. One that closes deletes
    // itself and clears m_child in its destructor.
    if (m_child && !m_child->CloseDeskTop(flag, protocol)) return false;
    return HandleLeaveDeskTop(flag, protocol);
}

bool CUIDeskTop::HandleLeaveDeskTop(bool, ESaveProtocol) {
    // Saving must come before the windows are destroyed, because their states are read from them.
    if (!m_windows.IsEmpty() && !m_statesSaved) SaveAllStatesPermanent(true);
    DestroyDeskTopWnds();
    // Read before the object deletes itself; after that no member may be touched, and
    // g_quitOnClose is not one.
    const bool last = m_parent == nullptr;
    delete this;
    if (last) g_quitOnClose = CWinApp::PostQuitMessage(0);
    return true;
}

void CUIDeskTop::DestroyDeskTopWnds() {
    // The progress bar lives in the first window's status bar.
    m_progress.reset();
    while (!m_windows.IsEmpty()) {
        const int last = m_windows.GetSize() - 1;
        CUIDeskTopWnd* wnd = m_windows[last];
        // Each window leaves the list before it is destroyed, so code running during its
        // destruction no longer finds it there. Going from the end, the first window is the last
        // to go.
        m_windows.RemoveAt(last);
        wnd->DestroyWindow();
    }
}

const CUIViewingMgr* CUIDeskTop::GetViewingMgr() const {
    // The cast to const picks the const overload; without an area child there is no manager and
    // the result is null.
    return GetAreaChildCount() ? static_cast<const CUIAreaBase*>(GetUntypedAreaChild(0))->GetViewingMgr() : nullptr;
}

CUIViewingMgr* CUIDeskTop::GetViewingMgr() {
    return GetAreaChildCount() ? GetUntypedAreaChild(0)->GetViewingMgr() : nullptr;
}

bool CUIDeskTop::IsImageShown(bool* active, const CGUID& uid) const {
    CUIViewportIterator viewports(const_cast<CUIDeskTop*>(this), false);
    for (int i = 0; i < viewports.GetCount(); ++i) {
        CUIViewport* viewport = viewports.GetAt(i);
        CVImageContext* context = viewport->GetImageContext();
        CDImage* image = context ? context->GetImage() : nullptr;
        if (!image || image->GetInstanceUID() != uid) continue;
        // The pointer may be null if the caller does not care; otherwise it is written on both
        // outcomes, with false when the image is not shown.
        if (active) *active = viewport->IsActive();
        return true;
    }
    if (active) *active = false;
    return false;
}

void CUIDeskTop::AddViewingArea(CUIViewingArea* area) { AddUntypedAreaChild(area); }

CUIViewingArea* CUIDeskTop::GetViewingArea() const {
    // The cast is unchecked and relies on area child 0 being a viewing area, as AddViewingArea
    // adds them.
    return GetAreaChildCount() ? static_cast<CUIViewingArea*>(GetUntypedAreaChild(0)) : nullptr;
}

void CUIDeskTop::DeselectAllViewports() {
    CUIViewportIterator viewports(this, true);
    for (int i = 0; i < viewports.GetCount(); ++i) {
        CUIViewport* viewport = viewports.GetAt(i);
        // The active viewport is passed over here, so it is not deselected in between; afterwards
        // it is made both selected and anchor.
        if (viewport->IsActive()) continue;
        viewport->SetAnchor(false);
        viewport->Select(false);
    }
    if (CUIViewport* active = GetActiveViewport()) {
        active->SetAnchor(true);
        active->Select(true);
    }
}

int CUIDeskTop::ProcessMouseClick(CWnd* wnd, UINT flags, bool doubleClick, CUIViewport* previous) {
    return NUIMouseClick::Process(m_mouseClicks, *this, wnd, flags, doubleClick, previous);
}

void CUIDeskTop::SetAnchor(CUIViewport* viewport) {
    CUIViewportIterator viewports(this, true);
    for (int i = 0; i < viewports.GetCount(); ++i) {
        // Stops at the first anchor found, which relies on there being at most one. Clearing it
        // before setting the new one keeps that rule, and a null viewport just removes the anchor.
        if (viewports.GetAt(i)->IsAnchor()) {
            viewports.GetAt(i)->SetAnchor(false);
            break;
        }
    }
    if (viewport) viewport->SetAnchor(true);
}

void CUIDeskTop::OnShowMagnifyingGlass() {
    CPoint cursor;
    // The position is in screen coordinates.
    GetCursorPos(&cursor);
    CUIMagGlass::CreateMagGlass(this, cursor, false);
}
