/*
 * Hosts one monitor's share of a desktop as a child frame and moves its bar layout between the
 * live window, an in-memory dock state and the registry. Create must come first, since it ties the
 * window to its desktop and monitor window and provides a toolbar manager; LoadState then fills
 * the dock state that SaveDockState and SyncDockState need. Stored layouts are found by
 * GetPermanentName, which depends on the desktop's nesting, the monitor arrangement and the
 * window's place in the desktop's list. Commands go from the window to the desktop and then to the
 * application. Help requests pass to a process-wide opener guarded by a mutex.
 */
#include "paneforge/framework/desktopwnd.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/registry.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/dockbar.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/viewing/viewport.h"
#include "platform/module.h"
#include "platform/regreadscope.h"
#include "platform/ui/accel.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/winapp.h"
#include "widgetry/monitorsystem.h"

#include <mutex>

namespace {

// The tool-tab bar: a layout without it is not the user's own.
constexpr UINT kToolTabBarId = 10969;
// The help window type for monitors whose controls are scaled above this (percent).
constexpr unsigned long kHiresRescale = 140;
constexpr UINT HH_HELP_CONTEXT = 15;

std::mutex& OpenerLock() {
    static std::mutex lock;
    return lock;
}

// Shared by the whole process; callers hold OpenerLock while they read or replace it. As a
// function-local static it is built at the first use.
CUIDeskTopWnd::HelpOpener& Opener() {
    static CUIDeskTopWnd::HelpOpener opener;
    return opener;
}

CString ApplicationName() {
    CWinApp* app = AfxGetApp();
    return app ? app->GetAppName() : CString();
}

// The user's key of stored layouts, opened for reading and writing.
bool OpenUserStates(CGRegKey* key, bool create) {
    // Loading passes create = false, so looking for a layout leaves no key behind; the saving
    // paths pass true.
    return key->Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"DockedWindows\\" + ApplicationName()),
                     KEY_ALL_ACCESS, create);
}

} // namespace

BEGIN_MESSAGE_MAP(CUIDeskTopWnd, SECFrameWnd)
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CUIDeskTopWnd::OnMouseWheel(UINT, short delta, CPoint) {
    CUIViewport* viewport = m_pDeskTop ? m_pDeskTop->GetActiveViewport() : nullptr;
    if (!viewport) return FALSE;
    // Devices may send parts of a notch, so the rest is carried over. Both operators truncate
    // toward zero and keep the sign: a delta of -200 gives one step back and leaves -80, and a
    // following -40 makes -120, one more step back with nothing left.
    const int sum = m_nWheelRemainder + delta;
    m_nWheelRemainder = sum % 120;
    // The viewports that show other images paint once the queue is empty:
    // a burst of notches shows its last image, not every one on the way.
    viewport->NavigateFrames(sum / 120);
    return TRUE;
}

// With automatic enabling off, the frame does not grey menu items just because it finds no handler
// for them; their state has to come from update handlers.
CUIDeskTopWnd::CUIDeskTopWnd() { m_bAutoMenuEnable = FALSE; }

CUIDeskTopWnd::~CUIDeskTopWnd() {
    (new CUIMsgDeskTopHidden(this))->Send();
    // The monitor window may already show another desktop's window; clearing the link without this
    // test would detach that one.
    if (m_pMonitorWnd && m_pMonitorWnd->GetDeskTopWnd() == this) m_pMonitorWnd->SetDeskTopWnd(nullptr);
    if (m_pDeskTop) m_pDeskTop->ForgetDeskTopWnd(this);
    // Setting null destroys the table held in each slot, so the window owns the tables it was
    // given.
    SetAccelTable(nullptr, false);
    SetAccelTable(nullptr, true);
}

BOOL CUIDeskTopWnd::Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd) {
    // Both links are set before CreateEx because GetPermanentName, used for the window's title,
    // reads the desktop.
    m_pDeskTop = desktop;
    m_pMonitorWnd = monitorWnd;
    // A manager set beforehand through SetControlBarManager is kept; the plain one only fills the
    // gap.
    if (!m_pManager) m_pManager = std::make_unique<SECToolBarManager>(this);
    CRect rect;
    if (monitorWnd && monitorWnd->GetSafeHwnd()) monitorWnd->GetClientRect(&rect);
    // WS_VISIBLE is left out, so the frame starts hidden and showing it is a separate step.
    if (!CreateEx(0, WC_FRAME, GetPermanentName(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, monitorWnd, 0))
        return FALSE;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, AFX_IDW_STATUS_BAR)) {
        NGEventLog::Log(NGEventLog::Error, 11406, NGEventLog::CMessage(L"No statusbar in window"));
        return FALSE;
    }
    // Pane 0 holds the message text and the desktop's progress bar.
    static const UINT panes[] = {ID_SEPARATOR};
    m_wndStatusBar.SetIndicators(panes, 1);
    // Done only after the frame and status bar exist, so a failed Create never becomes the monitor
    // window's desktop window.
    if (m_pMonitorWnd) m_pMonitorWnd->SetDeskTopWnd(this);
    m_wndStatusBar.ShowWindow(SW_SHOW);
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
    RecalcLayout();
    return TRUE;
}

// The previous manager is destroyed here. Set the manager before the first LoadState, whose dock
// state keeps a bare pointer to it.
void CUIDeskTopWnd::SetControlBarManager(std::unique_ptr<SECToolBarManager> manager) {
    m_pManager = std::move(manager);
}

void CUIDeskTopWnd::AttachToMonitor() {
    if (m_pMonitorWnd) m_pMonitorWnd->SetDeskTopWnd(this);
}

void CUIDeskTopWnd::Hide() {
    // Only a link to this window is cleared: a desktop opened over this one may have attached its
    // own window already.
    if (m_pMonitorWnd && m_pMonitorWnd->GetDeskTopWnd() == this) m_pMonitorWnd->SetDeskTopWnd(nullptr);
    (new CUIMsgDeskTopHidden(this))->Send();
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void CUIDeskTopWnd::SetCaption(const CString& text) {
    if (!m_pMonitorWnd || !m_pMonitorWnd->GetSafeHwnd()) return;
    // An unchanged caption would not be drawn again.
    m_pMonitorWnd->SetWindowText(L"XXX");
    m_pMonitorWnd->SetWindowText(text);
}

SECDockBar* CUIDeskTopWnd::CreateNewDockBar() { return new CUIDockBar(0, 0); }

void CUIDeskTopWnd::SetAccelTable(HACCEL table, bool reduced) {
    HACCEL& slot = reduced ? m_hAccelReduced : m_hAccelTable;
    // Passing the table already in the slot is harmless, as it is destroyed only when a different
    // one, or null, takes its place.
    if (slot && slot != table) DestroyAcceleratorTable(slot);
    slot = table;
}

void CUIDeskTopWnd::SetBothAccelTables(HACCEL full, HACCEL reduced) {
    SetAccelTable(full, false);
    SetAccelTable(reduced, true);
}

// Builds the key that layouts are stored under, so a change of format makes layouts saved earlier
// unreachable. For the second window of a desktop with one parent of the same type, on a group of
// one row and two columns plus a single monitor, it gives "CUIDeskTopWnd_1-1x2+1x1-2".
CString CUIDeskTopWnd::GetPermanentName() const {
    CString name = GetRuntimeClassName();
    if (m_pDeskTop) {
        int nesting = 0;
        // Counts parents of exactly the same dynamic type and stops at the first that differs, so
        // nested desktops of one type do not overwrite each other's layouts.
        for (const CUIDeskTop* p = m_pDeskTop->GetParent(); p && typeid(*p) == typeid(*m_pDeskTop); p = p->GetParent())
            ++nesting;
        if (nesting) name.AppendFormat(L"_%d", nesting);
    }
    name += L"-";
    try {
        const CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
        for (int g = 0; g < system->GetMonitorGroupCount(); ++g) {
            const CCtlMonitorGroup& group = system->GetMonitorGroup(g);
            if (g) name += L"+";
            name.AppendFormat(L"%dx%d", group.GetRowCount(), group.GetColCount());
        }
    } catch (const CCtlMonitorException&) {}
    // A window not in its desktop's list counts as position 1.
    int position = 1;
    if (m_pDeskTop)
        for (int i = 0; i < m_pDeskTop->GetDeskTopWndCount(); ++i)
            if (m_pDeskTop->GetDeskTopWnd(i) == this) position = i + 1;
    name.AppendFormat(L"-%d", position);
    return name;
}

CString CUIDeskTopWnd::DockedWindowsPath() { return L"DockedWindows\\" + ApplicationName(); }

bool CUIDeskTopWnd::IsRegistryStateEmpty(const CString& name) {
    CGRegKey states;
    // A key that cannot be opened counts as empty too, which sends LoadState to the fallback name
    // and then to the default flag.
    return !OpenUserStates(&states, false) || !SECDockState::IsStored(states.GetHandle(), name);
}

bool CUIDeskTopWnd::OpenDockSummaryKey(CGRegKey* key) const {
    return key->Open(HKEY_CURRENT_USER,
                     CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), DockedWindowsPath() + L"\\" + GetPermanentName() +
                                                                    L"-Summary"),
                     KEY_ALL_ACCESS);
}

BOOL CUIDeskTopWnd::CopyDockedWindowsLMtoCUWhenEmpty() const {
    CGRegKey machine, user;
    const CString path = CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"DockedWindows");
    // The machine key is tried first, so the user's key is not created when there is nothing to
    // copy.
    if (!machine.Open(HKEY_LOCAL_MACHINE, path, KEY_READ)) return FALSE;
    if (!user.Open(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, true)) return FALSE;
    return NUi::CopyDockStatesWhenEmpty(machine.GetHandle(), user.GetHandle(), ApplicationName());
}

BOOL CUIDeskTopWnd::LoadState(int* isDefault) {
    int ignored = FALSE;
    if (!isDefault) isDefault = &ignored;
    // The layout and the bars' settings are read value by value, hundreds of
    // them: in one read transaction of each layer, each read is a look-up
    // and not a transaction of its own.
    NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
    // The registry is read only while no dock state is held. Later calls apply the held layout
    // again and leave isDefault alone here, so the caller should initialise it.
    if (!m_pDockState) {
        m_pDockState = std::make_unique<SECDockState>();
        SECToolBarManager* manager = m_pManager.get();
        // The callback holds the manager as a bare pointer, so this manager must outlive each use
        // of the callback.
        m_pDockState->m_fnCreateInfoEx = [manager](UINT barId) {
            SECControlBarInfo info(barId);
            return manager->CreateControlBarInfoEx(&info);
        };
        CString name = GetPermanentName();
        if (IsRegistryStateEmpty(name)) name = GetFallbackName();
        *isDefault = IsRegistryStateEmpty(name) ? TRUE : FALSE;
        CGRegKey states;
        if (OpenUserStates(&states, false)) {
            m_pManager->LoadState(states.GetHandle(), name);
            m_pDockState->LoadState(states.GetHandle(), name);
        }
    }
    // The first window to load a layout becomes the application's main window, unless one is set
    // already.
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = this;
    SetDockState(*m_pDockState);
    try {
        m_pManager->SetDefaultDockState();
    } catch (...) {
        // Whatever was thrown reaches the caller as COTException. The dock state is already held
        // by then, so another LoadState applies it without reading the registry; LoadStateDefault
        // starts afresh.
        NGEventLog::Log(NGEventLog::Error, 11407, NGEventLog::CMessage(L"SCR 10605 has been detected"));
        throw COTException();
    }
    // Checked on the live window after the layout is applied, so even a stored layout is reported
    // as default when this bar did not come up.
    if (!GetControlBar(kToolTabBarId)) *isDefault = TRUE;
    MaintainToolbarPermissions();
    return TRUE;
}

CUIControlBar* CUIDeskTopWnd::CreateControlBar(UINT id) {
    if (!m_pManager) return nullptr;
    SECControlBarInfo info(id);
    m_pManager->DynCreateControlBar(&info);
    auto* bar = dynamic_cast<CUIControlBar*>(GetControlBar(id));
    if (!bar) return nullptr;
    // The bar object deletes itself along with its window, so callers must not delete the returned
    // pointer.
    bar->m_bAutoDelete = TRUE;
    DockControlBar(bar, bar->GetDefaultDockPosition(), bar->GetDefaultRowPosition(), bar->GetDefaultColumnPosition(),
                   static_cast<float>(bar->GetDefaultPctWidth()), bar->GetDefaultHeight());
    ShowControlBar(bar, bar->GetDefaultShow() ? TRUE : FALSE, FALSE);
    return bar;
}

BOOL CUIDeskTopWnd::LoadStateDefault(int* isDefault) {
    // Dropping the held state makes LoadState read the registry again, which picks the stored
    // layout if there is one.
    m_pDockState.reset();
    return LoadState(isDefault);
}

BOOL CUIDeskTopWnd::SaveToolbarMgrState() {
    CGRegKey states;
    if (!OpenUserStates(&states, true)) return FALSE;
    return m_pManager->SaveState(states.GetHandle(), GetPermanentName());
}

BOOL CUIDeskTopWnd::SaveState() {
    const CString name = GetPermanentName();
    NGEventLog::LogIf(NGEventLog::Information, 11408, [&] {
        CString app;
        app.Format(L"%p", static_cast<void*>(AfxGetApp()));
        return NGEventLog::CMessage(L"%1: saving state for app = %2") << name << app;
    });
    // Writes the toolbar manager's part only; the places of the bars are written by SaveDockState.
    SaveToolbarMgrState();
    NGEventLog::LogIf(NGEventLog::Information, 11409, [&] { return NGEventLog::CMessage(L"%1: finished saving state") << name; });
    return TRUE;
}

BOOL CUIDeskTopWnd::SaveDockState() {
    // Before a layout was loaded or applied there is no record to fill, and nothing is written.
    if (!m_pDockState) return FALSE;
    GetDockState(*m_pDockState);
    // Each bar's own state as it is now: a record still holding what was
    // loaded would overwrite what the toolbar manager saved under the same name.
    for (SECControlBarInfo& info : m_pDockState->m_arrBarInfo)
        if (auto* bar = dynamic_cast<SECControlBar*>(info.m_pBar)) bar->GetBarInfoEx(&info);
    CGRegKey states;
    if (!OpenUserStates(&states, true)) return FALSE;
    return m_pDockState->SaveState(states.GetHandle(), GetPermanentName());
}

void CUIDeskTopWnd::RecordDockState(SECDockState* state) const {
    if (!state) return;
    // Fills the caller's record and leaves m_pDockState as it was, so a snapshot does not alter
    // what SyncDockState later copies.
    GetDockState(*state);
    for (SECControlBarInfo& info : state->m_arrBarInfo)
        if (auto* bar = dynamic_cast<SECControlBar*>(info.m_pBar)) bar->GetBarInfoEx(&info);
}

BOOL CUIDeskTopWnd::DoSetDockState(const SECDockState* state) {
    if (!state || !GetSafeHwnd()) return FALSE;
    // User toolbars made after the layout was recorded.
    std::vector<CControlBar*> extra;
    for (CControlBar* bar : GetControlBars())
        if (SECToolBarManager::IsUserToolBarId(static_cast<UINT>(bar->GetDlgCtrlID())) &&
            !state->Find(static_cast<UINT>(bar->GetDlgCtrlID())))
            extra.push_back(bar);
    // Destroyed after the walk, because destroying a bar can change the list being walked.
    for (CControlBar* bar : extra) bar->DestroyWindow();
    for (const SECControlBarInfo& info : state->m_arrBarInfo) {
        CControlBar* bar = GetControlBar(info.m_nBarID);
        // Missing bars are made before SetDockState, which needs them to exist to place them.
        // Creation takes a changeable record, hence the copy of the const one.
        if (!bar && m_pManager && info.m_pBarInfoEx) {
            SECControlBarInfo copy(info);
            bar = m_pManager->DynCreateControlBar(&copy);
        }
        if (auto* kitBar = dynamic_cast<SECControlBar*>(bar); kitBar && info.m_pBarInfoEx) kitBar->SetBarInfoEx(&info);
    }
    SetDockState(*state);
    RecalcLayout();
    // A window that never loaded gets its record here, so a later LoadState applies this layout
    // instead of reading the registry.
    if (!m_pDockState) m_pDockState = std::make_unique<SECDockState>();
    GetDockState(*m_pDockState);
    return TRUE;
}

bool CUIDeskTopWnd::SaveDockedWindowsAsDefault() {
    CGRegKey user, machine;
    const CString path = CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"DockedWindows");
    if (!user.Open(HKEY_CURRENT_USER, path, KEY_READ)) return false;
    // Writing under HKEY_LOCAL_MACHINE normally needs elevated rights; without them this returns
    // false and the machine's layouts stay unchanged.
    if (!machine.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, true)) return false;
    return NUi::ReplaceDockStates(user.GetHandle(), machine.GetHandle(), ApplicationName());
}

// Climbs from the focused window to the nearest desktop or monitor window. GetFocus sees only the
// calling thread's windows, so the result is null while the focus is elsewhere.
CUIDeskTopWnd* CUIDeskTopWnd::GetCurrentDeskTopWnd() {
    for (CWnd* w = CWnd::GetFocus(); w; w = w->GetParent()) {
        if (auto* wnd = dynamic_cast<CUIDeskTopWnd*>(w)) return wnd;
        if (auto* monitor = dynamic_cast<CUIMonitorWnd*>(w)) return monitor->GetDeskTopWnd();
    }
    return nullptr;
}

BOOL CUIDeskTopWnd::SyncDockState(CUIDeskTopWnd* target, BOOL force) {
    if (!target || !m_pDockState || !target->m_pDockState) return FALSE;
    if (!force) {
        const CUIDeskTopWnd* current = GetCurrentDeskTopWnd();
        // With no current window the copy goes ahead; it is refused only when the user works in a
        // different desktop window.
        if (current && current != this) return FALSE;
    }
    // The target's record is read afresh, while this window's is used as last read. Only records
    // change here; the target's bars do not move until its dock state is applied.
    target->GetDockState(*target->m_pDockState);
    BOOL changed = FALSE;
    for (const SECControlBarInfo& mine : m_pDockState->m_arrBarInfo) {
        SECControlBarInfo* theirs = target->m_pDockState->Find(mine.m_nBarID);
        // Bars that live in just one of the two windows are passed over and keep their records.
        if (!theirs || !mine.m_pBar || !theirs->m_pBar) continue;
        // Compared before CopyDockingData, after which the two records would no longer show the
        // difference.
        if (!theirs->SamePlace(mine) || theirs->m_bVisible != mine.m_bVisible) changed = TRUE;
        theirs->CopyDockingData(mine);
        // A toolbar's copy takes its buttons too.
        CUIToolBar::SyncButtonState(dynamic_cast<CUIToolBar*>(theirs->m_pBar), dynamic_cast<CUIToolBar*>(mine.m_pBar),
                                    theirs);
    }
    return changed;
}

BOOL CUIDeskTopWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // CWnd's version is named to bypass the frame class's own routing, so the desktop is asked
    // before the application.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (m_pDeskTop && m_pDeskTop->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CUIDeskTopWnd::HelpOpener CUIDeskTopWnd::SetHelpOpener(HelpOpener opener) {
    std::lock_guard guard(OpenerLock());
    // The earlier opener is handed back so that a caller can restore it later.
    return std::exchange(Opener(), std::move(opener));
}

void CUIDeskTopWnd::WinHelp(DWORD_PTR data, UINT command) {
    CString folder = NPlat::GetModuleFileName(nullptr);
    const int slash = std::max(folder.ReverseFind(L'/'), folder.ReverseFind(L'\\'));
    folder = slash >= 0 ? folder.Left(slash + 1) : CString();
    // 100 stands when the window has no monitor group or the monitor system throws, which selects
    // the normal help window.
    unsigned long rescale = 100;
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(this))
            rescale = group->GetRescaleFactor();
    } catch (const CCtlMonitorException&) {}
    // The part after ">" names the help window type. The limit itself is excluded: a factor of 140
    // gives "normal", 150 gives "hires".
    const CString file = folder + L"Context_" + CGUserInfo::Instance()->GetLanguage() + L".chm>" +
                         (rescale > kHiresRescale ? L"hires" : L"normal");
    NGEventLog::LogIf(NGEventLog::Information, 11410, [&] {
        return NGEventLog::CMessage(L"Launching Html Help: file = %1, uCommand = %2, dwData = %3")
               << file << static_cast<int>(HH_HELP_CONTEXT) << static_cast<long long>(data);
    });
    (void)command;
    HelpOpener opener;
    {
        std::lock_guard guard(OpenerLock());
        // Copied under the lock but called after it is released: the mutex is not recursive, so an
        // opener calling SetHelpOpener would otherwise deadlock.
        opener = Opener();
    }
    if (opener) opener(this, file, HH_HELP_CONTEXT, data);
}
