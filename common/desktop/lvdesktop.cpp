#include "lvdesktop.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvcontexttoolbar.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvproductinfo.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/dyncommands.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/zoompresets.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "widgetry/messageboxes.h"
#include "widgetry/txttranslator.h"

namespace {

constexpr UINT kCmdScrollFirst = 30517;
constexpr UINT kCmdScrollLast = 30524;
constexpr UINT kCmdScrollBase = 30484;
constexpr UINT kCmdScrollUp = 30133;
constexpr UINT kCmdScrollDown = 30134;
constexpr UINT kCmdScrollSeriesUp = 30135;
constexpr UINT kCmdScrollSeriesDown = 30136;
constexpr UINT kCmdBack = 30514;
constexpr UINT kMsgConfirmExit = 30681;
constexpr UINT kMsgConfirmExitClients = 30682;
// Notifications of a combo box.
constexpr int kComboSelChange = 1, kComboSetFocus = 3, kComboKillFocus = 4, kComboSelEndOk = 9;
// The message box's button sets and icon, as its type bits give them.
constexpr unsigned int kBoxOkCancel = 0x1, kBoxYesNoCancel = 0x3, kBoxQuestion = 0x20;

void SetActiveDeskTopOfSystem(CUIDeskTop* desktop) {
    if (ILVSetSystemInfo_01* set = CSystemInfo::InstanceSet()) set->SetActiveDeskTop(desktop);
}

// The common module's user key; an empty key before the module has started.
CGKey CommonUserKey() {
    CCommonModuleInfo* info = CCommonModuleInfo::Instance();
    return info->HasRecord() ? info->GetKeyUser() : CGKey();
}

CString ExitClientsText() {
    CString text;
    NUi::LoadStringW(kMsgConfirmExitClients, &text);
    return text;
}

// Whether the program may end, asking the user and, in server mode, the
// automation clients.
bool ConfirmExit(CWnd* parent, const CGKey& key) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    ICOMApp* app = system ? system->GetCOMApp() : nullptr;
    const CString caption = NLVProductInfo::Read().name;
    const bool serverMode = app && app->GetServerMode();
    const bool severalObjects = app && app->GetLockCount() > 1;
    if (!severalObjects || !serverMode) {
        if (NUIWndUtils::MessageBoxShiftI18N(&key, L"MSGBOX_CM_EXIT", kMsgConfirmExit, caption,
                                             kBoxOkCancel | kBoxQuestion, parent, false) == IDCANCEL)
            return false;
    }
    bool received = false;
    if (ILVComApplicationEventDispatcher* events = app ? app->GetEventDispatcher() : nullptr) {
        // The clients hear the click as it is, not an exit already signalled,
        // and may not change the flags while they are asked.
        const bool signalExit = app->GetSignalExit();
        app->SetSignalExit(false);
        app->SetFlagsLocked(true);
        try {
            received = events->UserClickedExit();
        } catch (...) {
            NGEventLog::LogIf(NGEventLog::Error, -1,
                              [] { return NGEventLog::CMessage(L"Caught exception in FireUserClickedExit"); });
            // A client that failed on it may still have heard it.
            received = true;
        }
        app->SetFlagsLocked(false);
        app->SetSignalExit(signalExit);
        // The automation client decides.
        if (received && serverMode) return false;
    }
    if (severalObjects && !received && serverMode) {
        switch (
            NUIWndUtils::MessageBoxI18N(ExitClientsText(), caption, kBoxYesNoCancel | kBoxQuestion, parent, false)) {
        case IDCANCEL: return false;
        case IDYES: app->SetSignalExit(true); return false;
        default: break;
        }
    }
    return true;
}

// The automation clients hear that the user (or an automation call) is
// back in the module.
void TellClientsModuleEntered(EModuleOrigin origin, bool byAutomation) {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    ICOMApp* app = system ? system->GetCOMApp() : nullptr;
    ILVComApplicationEventDispatcher* events = app ? app->GetEventDispatcher() : nullptr;
    if (!events) return;
    if (byAutomation)
        events->ComEnteredModule(origin);
    else
        events->UserEnteredModule(origin);
}

} // namespace

BEGIN_MESSAGE_MAP(CLVDeskTop, CUIDeskTop)
ON_COMMAND_RANGE(kCmdScrollFirst, kCmdScrollLast, OnScroll)
ON_COMMAND(kCmdScrollUp, OnScrollUp)
ON_COMMAND(kCmdScrollDown, OnScrollDown)
ON_COMMAND(kCmdScrollSeriesUp, OnScrollSeriesUp)
ON_COMMAND(kCmdScrollSeriesDown, OnScrollSeriesDown)
ON_COMMAND(kCmdBack, OnBack)
ON_COMMAND_RANGE(10298, 10397, OnShortcutChangePreset)
ON_CONTROL(kComboSelChange, 30532, OnSelChangeHPPreset)
ON_UPDATE_COMMAND_UI(30532, OnUpdateUIComboHPs)
ON_CONTROL(kComboSelEndOk, 30512, OnSelEndOkWindowPreset)
ON_CONTROL(kComboSelEndOk, 622, OnSelEndOkMaskType)
ON_CONTROL(kComboSelChange, 30515, OnSelFilter)
ON_CONTROL(kComboSelChange, 30530, OnSelZoom)
ON_CONTROL(kComboSetFocus, 30530, OnSetFocusZoom)
ON_CONTROL(kComboKillFocus, 30530, OnKillFocusZoom)
ON_CONTROL(kComboSelEndOk, 531, OnSelEndOkWindowType)
ON_CONTROL(kComboSelEndOk, 654, OnSelChangePresState)
END_MESSAGE_MAP()

CLVDeskTop::CLVDeskTop(EModuleOrigin origin) : m_origin(origin) {
    InitStrShortcutTableDefault();
    m_buttonMap = std::make_unique<CLVButtonMap>();
}

// GCC at -O2 takes the data provider's release for a delete of a base part
// of the object (the count never reaches zero here: the grid holds it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
CLVDeskTop::~CLVDeskTop() {
    SetActiveDeskTopOfSystem(GetParent());
    // The parent's worklist thumbnail index shows the default worklist again.
    if (CUIDeskTop* parent = GetParent())
        if (CUIQueueGrid* grid = CLVListFacade::Config()->GetDefault())
            for (int i = 0; i < parent->GetDeskTopWndCount(); ++i)
                if (CUIDeskTopWnd* wnd = parent->GetDeskTopWnd(i))
                    if (auto* selector = dynamic_cast<CUIThumbSheetSelector*>(
                            wnd->GetControlBar(CUIThumbSheetSelector::kWorklistBarId)))
                        selector->SetDataProvider(ref_ptr<CRisDataProvider>(grid));
    DestroyAreaChildren();
    m_contextToolbars.clear();
    m_toolbarButtons.clear();
}
#pragma GCC diagnostic pop

bool CLVDeskTop::CreatePopup(const CGKey& key, CString caption, HICON icon) {
    NGUtil::TimerEvent(L"LV_NEW_DESKTOP");
    CGKey user;
    user.OpenUser(CString(), true);
    SetActiveDeskTopOfSystem(this);
    CUIDeskTop::CreatePopup(key, CommonUserKey(), user, caption, icon);
    return FinalizeCreate();
}

bool CLVDeskTop::Create(CLVDeskTop* parent, const CGKey& key) {
    NGUtil::TimerEvent(L"LV_NEW_DESKTOP");
    SetActiveDeskTopOfSystem(this);
    if (parent)
        if (CUIViewingArea* area = parent->GetViewingArea()) area->PauseAllCines();
    CUIDeskTop::Create(parent, key, CommonUserKey());
    return FinalizeCreate();
}

bool CLVDeskTop::FinalizeCreate() {
    CreateViewingArea();
    if (g_pEventDispatcher) g_pEventDispatcher->OnDeskTopCreated(m_origin, this);
    SetButtonMap(m_buttonMap->GetMapPtr());
    CGKey& user = GetKeyUser();
    SetShortcuts(CUIShortcutTable(&user, m_shortcutDefault));
    for (int i = 0; i < GetDeskTopWndCount(); ++i) {
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i)) wnd->FinalizeCreate();
        NGUtil::TimerEvent(L"LV_DESKTOP_CREATED");
    }
    for (int i = 0; i < GetDeskTopWndCount(); ++i) {
        if (CUIDeskTopWnd* wnd = GetDeskTopWnd(i)) wnd->ShowWindow(SW_SHOW);
        NGUtil::TimerEvent(L"LV_DESKTOP_SHOW");
    }
    return true;
}

void CLVDeskTop::SetToolsCustomizing(bool customizing) {
    m_customizing = customizing;
    EnableControlBars(!customizing);
}

void CLVDeskTop::EnableControlBars(bool enable) {
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i)) wnd->EnableControlBars(enable);
}

LRESULT CLVDeskTop::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    CUIDeskTopWnd* wnd = GetDeskTopWnd(0);
    return wnd ? wnd->SendMessage(message, wParam, lParam) : 0;
}

BOOL CLVDeskTop::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    CUIDeskTopWnd* wnd = GetDeskTopWnd(0);
    return wnd ? wnd->PostMessage(message, wParam, lParam) : FALSE;
}

CLVDeskTopWnd* CLVDeskTop::GetLVDeskTopWnd(int index) const {
    return dynamic_cast<CLVDeskTopWnd*>(GetDeskTopWnd(index));
}

CLVDeskTopWnd* CLVDeskTop::GetLVDeskTopWnd() const {
    if (CUIDeskTopWnd* current = GetWindow())
        for (int i = 0; i < GetDeskTopWndCount(); ++i)
            if (GetDeskTopWnd(i) == current) return dynamic_cast<CLVDeskTopWnd*>(current);
    return GetLVDeskTopWnd(0);
}

void CLVDeskTop::AddToolBarResource(const wchar_t* small, const wchar_t* large) {
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i)) wnd->AddToolBarResource(small, large);
}

void CLVDeskTop::SetButtonMap(const SECBtnMapEntry* map) {
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i)) wnd->SetButtonMap(map);
}

void CLVDeskTop::UpdateExtraCommands() {
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i)) wnd->UpdateExtraCommands();
}

void CLVDeskTop::AddButtonMap(SECButtonClass* buttonClass, UINT id) {
    // A drop-down list with both scroll bars.
    m_buttonMap->AddWndButton(buttonClass, id, id, 0, 0x300003, 200, 40, 350);
    SetButtonMap(m_buttonMap->GetMapPtr());
}

void CLVDeskTop::GetActiveTabCards(RG<CLVTabCard*>* out) const {
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i))
            if (CLVTabCard* card = wnd->GetActiveTabCard()) out->Add(card);
}

void CLVDeskTop::SetShortcuts(const CUIShortcutTable& table) {
    table.Save();
    if (!m_shortcuts) m_shortcuts = std::make_unique<CUIShortcutTable>(nullptr, CString());
    m_shortcuts->Copy(table);
    InvalidateAllAccelTables();
}

void CLVDeskTop::InvalidateAllAccelTables() {
    for (CLVDeskTop* desk = this; desk; desk = dynamic_cast<CLVDeskTop*>(desk->GetParent()))
        for (int i = 0; i < desk->GetDeskTopWndCount(); ++i)
            if (CLVDeskTopWnd* wnd = desk->GetLVDeskTopWnd(i)) wnd->InvalidateAccelTable();
}

EScope CLVDeskTop::GetScope() {
    CUIViewingArea* area = GetViewingArea();
    return area ? area->GetScope() : static_cast<EScope>(0);
}

void CLVDeskTop::SetScope(EScope scope, EScope previous) {
    if (CUIViewingArea* area = GetViewingArea()) area->SetScope(scope, previous);
}

CString CLVDeskTop::GetCaption() {
    const NLVProductInfo::CInfo info = NLVProductInfo::Read();
    CString caption = info.name + L" " + info.version;
    const CString type = info.type.IsEmpty() ? CString()
                                             : CTxtTranslator::Instance()->GetDisplayString(info.type, L"ProductType");
    if (!type.IsEmpty()) caption += L" - " + type;
    return caption;
}

BOOL CLVDeskTop::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The customisation dialog owns the commands while it runs.
    if (m_customizing) return TRUE;
    if (CUIDeskTop::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CUIViewingArea* area = GetViewingArea();
    if (CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr)
        if (viewport->OnExternCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (area && area->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return g_pEventDispatcher && g_pEventDispatcher->OnCommand(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CLVDeskTop::OnViewportCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd())
        if (CLVDynCommandMgr* commands = wnd->GetDynCommandMgr())
            if (commands->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CUIDeskTop::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CUIViewingArea* area = GetViewingArea())
        if (area->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return g_pEventDispatcher && g_pEventDispatcher->OnCommand(nID, nCode, pExtra, pHandlerInfo);
}

void CLVDeskTop::OnScroll(UINT id) {
    if (id < kCmdScrollFirst || id > kCmdScrollLast) return;
    Scroll(id - kCmdScrollBase);
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CUIDeskTopWnd* wnd = GetDeskTopWnd(i)) wnd->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW);
}

void CLVDeskTop::Scroll(UINT key) {
    if (!m_scrollEnabled) return;
    CUIViewingArea* area = GetViewingArea();
    if (!area) return;
    switch (key) {
    case 33: area->Scroll(scrollPage, true); break;
    case 34: area->Scroll(scrollPage, false); break;
    case 35: area->Scroll(scrollEnd, false); break;
    case 36: area->Scroll(scrollEnd, true); break;
    case 37: area->Scroll(scrollImage, true); break;
    case 38: OnScrollSeriesUp(); break;
    case 39: area->Scroll(scrollImage, false); break;
    case 40: OnScrollSeriesDown(); break;
    default: break;
    }
}

namespace {
CUIViewport* ActiveViewportOf(CUIDeskTop* desk) {
    CUIViewingArea* area = desk->GetViewingArea();
    return area ? area->GetActiveViewport() : nullptr;
}
} // namespace

void CLVDeskTop::OnScrollUp() {
    CUIViewport* viewport = ActiveViewportOf(this);
    if (IStackView* view = viewport ? viewport->GetStackView() : nullptr) view->Navigate(false, scrollPage);
}

void CLVDeskTop::OnScrollDown() {
    CUIViewport* viewport = ActiveViewportOf(this);
    if (IStackView* view = viewport ? viewport->GetStackView() : nullptr) view->Navigate(true, scrollPage);
}

void CLVDeskTop::OnScrollSeriesUp() {
    CUIViewport* viewport = ActiveViewportOf(this);
    if (viewport) GetViewingArea()->PageUpDownSeries(true, viewport->GetSeriesArea());
}

void CLVDeskTop::OnScrollSeriesDown() {
    CUIViewport* viewport = ActiveViewportOf(this);
    if (viewport) GetViewingArea()->PageUpDownSeries(false, viewport->GetSeriesArea());
}

void CLVDeskTop::OnBack() { CloseDeskTop(false, SaveOnClose); }

bool CLVDeskTop::HandleLeaveDeskTop(bool byAutomation, ESaveProtocol save) {
    if (m_customizing) return false;
    if (g_pEventDispatcher && !g_pEventDispatcher->CanChange(m_origin, this, byAutomation, save)) return false;
    CUIDeskTop* parent = GetParent();
    if (!parent && !ConfirmExit(GetLVDeskTopWnd(), GetKeyUser())) return false;
    CGKey user;
    if (user.OpenUser(CString(), true)) CUIZoomPresetMgr::Instance()->Save(user);
    if (g_pEventDispatcher) g_pEventDispatcher->OnDeskTopDestroyed(m_origin, this);
    // The base deletes this desktop: what the clients are told comes first.
    const auto* module = dynamic_cast<const CLVDeskTop*>(parent);
    const EModuleOrigin parentOrigin = module ? module->GetModuleOrigin() : m_origin;
    if (!CUIDeskTop::HandleLeaveDeskTop(false, SaveOnClose)) return false;
    if (module) TellClientsModuleEntered(parentOrigin, byAutomation);
    return true;
}

namespace {
// One row of a shortcut text: flags, key and command, and the name when there is one.
CString DeskShortcutRow(int flags, UINT key, UINT command, UINT nameId) {
    CString row;
    row.Format(L"%d,%u,%u", flags, static_cast<unsigned>(static_cast<unsigned short>(key)), command);
    if (nameId) {
        CString name;
        NUi::LoadStringW(nameId, &name);
        row += L"," + name;
    }
    return row;
}
} // namespace

void CLVDeskTop::InitStrShortcutTableDefault() {
    // Ctrl+I; then the paging and arrow keys, plain and with Shift, on the
    // scroll commands (30484 + the key), named 30810 on.
    constexpr int kVirtKey = 1, kNoInvert = 2, kShift = 4, kControl = 8;
    static const struct {
        UINT key, nameId;
    } keys[] = {{37, 30810}, {39, 30811}, {38, 30812}, {40, 30813}, {34, 30814}, {33, 30815}, {36, 30816}, {35, 30817}};
    CString text = DeskShortcutRow(kControl | kNoInvert | kVirtKey, 'I', 10062, 0);
    for (int flags : {kVirtKey, kShift | kVirtKey})
        for (const auto& key : keys) text += L"\n" + DeskShortcutRow(flags, key.key, kCmdScrollBase + key.key, key.nameId);
    m_shortcutDefault = text;
}

void CLVDeskTop::AppendStrShortcutTableDefault(const CString& rows) {
    if (rows.IsEmpty()) return;
    if (!m_shortcutDefault.IsEmpty()) m_shortcutDefault += L"\n";
    m_shortcutDefault += rows;
}
