/*
 * Shows a worklist in a pane and, while the patient filter is on, limits its view to values taken
 * from the patients being viewed. Showing the window sets the filter, builds the grid and
 * registers the pane with the command handler; hiding it unregisters the pane and removes the
 * grid. The filter switch and its tags are read on first use into one cache that every pane
 * shares, and ForgetSettings makes the next use read them again. List events pass through OnNotify
 * to the active viewer desktop, if there is one.
 */
#include "viewing/core/viewlistpane.h"

#include "basecraft/gkey.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "paneforge/framework/desktopwnd.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/rislist.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlfilter.h"
#include "tagstream/value.h"
#include "tagwidgets/displayconv.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewworklists.h"
#include "viewing/ui/viewdesktop.h"

#include <cwchar>
#include <optional>
#include <utility>

namespace {

constexpr unsigned long kFilterPatientID = 0x00100020;
// Worklist events: the list's content or selection moved, or an item is to be opened.
constexpr int kEventScrolled = 4, kEventSelection = 5, kEventNavigate = 7, kEventOpen = 9;

// An empty optional means "not read yet", which differs from a stored false.
struct SFilterSettings {
    std::optional<std::vector<unsigned long>> tags;
    std::optional<bool> active;
};

SFilterSettings& Settings() {
    static SFilterSettings s_settings;
    return s_settings;
}

// Hexadecimal group-element numbers separated by ","; what does not parse, or parses as 0, is skipped.
std::vector<unsigned long> ParseTags(const CString& text) {
    std::vector<unsigned long> tags;
    // The loop runs while start <= length, so empty text still gives one empty part, as does a
    // trailing comma; both are skipped. For example, "00100010, zz," yields only 0x00100010.
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find(L',', start);
        if (end < 0) end = text.GetLength();
        CString part = text.Mid(start, end - start);
        part.Trim();
        const wchar_t* begin = part.GetString();
        wchar_t* stop = nullptr;
        // Parsing in 64 bits lets 100000000 be seen as too large and dropped instead of being cut
        // to 32 bits. wcstoull also accepts a sign and wraps negatives, so "-FFFFFFFFFFFFFFFF"
        // would come out as 1; the test on the first character rejects it.
        const unsigned long long value = part.IsEmpty() ? 0 : std::wcstoull(begin, &stop, 16);
        if (!part.IsEmpty() && stop && *stop == L'\0' && value != 0 && value <= 0xFFFFFFFFull && part[0] != L'-' &&
            part[0] != L'+')
            tags.push_back(static_cast<unsigned long>(value));
        start = end + 1;
    }
    // The result is never empty, so an active filter has at least one tag to work on.
    if (tags.empty()) tags.push_back(kFilterPatientID);
    return tags;
}

CViewDeskTop* PaneViewerDeskTop() {
    return dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
}

} // namespace

// ---- CViewListDlg ----

CViewListDlg::CViewListDlg(ref_ptr<IUIWLView> view, ref_ptr<IRisListCtrl> listCtrl, const CString& caption)
    // Without a view the pane shows (and filters) a new default one.
    : CLVListDlg(view = view ? view : ref_ptr<IUIWLView>(CUIWLView::NewDefault(true, CGUID()))), m_view(view),
      m_listCtrl(std::move(listCtrl)), m_caption(caption) {}

// The view is reference-counted and may outlive the pane, so the pane's filter is taken off it
// here, without notifying observers. The grid goes before the list control it was given.
CViewListDlg::~CViewListDlg() {
    CViewListDlg::RemoveQueueGrid();
    if (IsPatientFilterActive()) ApplyPatientFilter(false, false);
    m_listCtrl = {};
}

BOOL CViewListDlg::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    return TRUE;
}

// Without the show-all permission the filter is on whatever the user setting says. Without a
// record the first read caches "off", which stays until SetPatientFilterActive or ForgetSettings
// changes it.
bool CViewListDlg::IsPatientFilterActive() {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (!info->HasPermission(CViewModuleInfo::ViewWorklistShowAll)) return true;
    SFilterSettings& settings = Settings();
    if (!settings.active) settings.active = info->HasRecord() && info->GetKeyUser().GetTagBool(kActiveSetting, false);
    return *settings.active;
}

// Returns true only when the setting changed. The stored value is loaded first so that the
// comparison is made against it and not against an unread cache.
bool CViewListDlg::SetPatientFilterActive(bool active) {
    SFilterSettings& settings = Settings();
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (!settings.active) settings.active = info->HasRecord() && info->GetKeyUser().GetTagBool(kActiveSetting, false);
    if (*settings.active == active) return false;
    settings.active = active;
    if (info->HasRecord()) info->GetKeyUser().SetTagBool(kActiveSetting, active);
    // The refresh asks IsPatientFilterActive again, so switching off does not lift the filter for
    // a user who lacks the permission.
    RefreshPatientFilter();
    return true;
}

void CViewListDlg::RefreshPatientFilter() { ApplyPatientFilter(IsPatientFilterActive(), true); }

// The reference points into the shared cache; do not hold it across ForgetSettings.
const std::vector<unsigned long>& CViewListDlg::GetPatientFilterTags() {
    SFilterSettings& settings = Settings();
    if (!settings.tags) {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        const CString text = info->HasRecord() ? info->GetKeyModu().GetTagCString(kTagsSetting, L"00100020")
                                               : CString(L"00100020");
        settings.tags = ParseTags(text);
    }
    return *settings.tags;
}

void CViewListDlg::ForgetSettings() { Settings() = SFilterSettings(); }

bool CViewListDlg::IsActiveListSuitable() {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    CUIQueueGrid* grid = grids ? grids->GetActive() : nullptr;
    const ref_ptr<IRisList> list = grid ? grid->GetList() : ref_ptr<IRisList>();
    if (!list) return false;
    const int type = static_cast<int>(list->GetListType());
    return type == 3 || type == 2;
}

void CViewListDlg::ApplyPatientFilter(bool active, bool notify) {
    if (!m_view) return;
    for (const unsigned long tag : GetPatientFilterTags()) {
        if (!active) {
            m_view->FilterSetAll(tag);
            continue;
        }
        CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients();
        // Without a record the filters keep their present values, but observers are still notified
        // if asked.
        if (!record) break;
        const ref_ptr<CUIWLFilter> filter = m_view->GetFilter(tag, true);
        if (!filter) continue;
        // Old values are cleared first, so patients no longer viewed drop out. Patients lacking a
        // value for this tag add nothing.
        filter->ClearAll();
        for (int i = 0; i < record->GetCount(); ++i) {
            CDPatient* patient = record->GetPatient(i);
            const NDcm::CValue* value = patient ? patient->FindValue(NDcm::CTag(tag)) : nullptr;
            const CString text = value ? value->GetString() : CString();
            if (!text.IsEmpty()) filter->Set(NVevavAzo::GetDisplayString(NDcm::CTag(tag), text));
        }
    }
    if (notify) m_view->NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::FiltersChecked, m_view.get()));
}

void CViewListDlg::CreateQueueGrid() {
    // Must be read before the base call below, after which a grid may exist either way.
    const bool existed = GetQueueGrid() != nullptr;
    // The filter is set before the grid is created, so the grid starts from the narrowed view.
    if (IsPatientFilterActive()) ApplyPatientFilter(true, true);
    bool madeListCtrl = false;
    if (!m_listCtrl) {
        m_listCtrl = ref_ptr<IRisListCtrl>(new CRRisListCtrl);
        madeListCtrl = true;
        // A pane of its own shows the list the user chose last.
        if (!existed) {
            const CString kept = CViewWorklists::KeptList();
            if (!kept.IsEmpty()) SetInitialView(kept);
        }
    }
    CLVListDlg::CreateQueueGrid();
    CUIQueueGrid* grid = GetQueueGrid();
    if (grid && !existed) {
        if (grid->GetSafeHwnd() && GetSafeHwnd()) {
            CRect client;
            GetClientRect(&client);
            grid->MoveWindow(&client);
            grid->InitSizing(0, 0, 100, 100, this);
        }
        grid->SetListCtrl(m_listCtrl.get());
        // Only a list control made here is reset; one passed in by the caller is left as it was.
        if (madeListCtrl) grid->ResetView();
        grid->SetCaption(m_caption);
    }
    CViewCommandHandler::Instance()->RegisterListPane(this, true);
}

void CViewListDlg::RemoveQueueGrid() {
    // Unregistering comes first, so the handler does not keep a pane whose grid is being removed.
    // The destructor calls this again after a hide, so both steps must tolerate a repeat.
    CViewCommandHandler::Instance()->RegisterListPane(this, false);
    CLVListDlg::RemoveQueueGrid();
}

void CViewListDlg::OnNotify(const CUIWLEvent& event) {
    CLVListDlg::OnNotify(event);
    switch (event.m_kind) {
    case kEventScrolled:
    case kEventSelection:
    case kEventNavigate:
        if (CViewDeskTop* viewer = PaneViewerDeskTop()) viewer->UpdatePreviousNext(true);
        break;
    case kEventOpen: {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        CViewDeskTop* viewer = PaneViewerDeskTop();
        if (!viewer || !info->IsMainDeskTop(nullptr) || info->IsDeskTopBusy(nullptr)) break;
        // SendMessage returns only after the command has been handled, so the opening runs inside
        // this notification.
        if (CWnd* wnd = viewer->GetWindow()) wnd->SendMessage(WM_COMMAND, CViewCommandHandler::kCmdViewInCurrent, 0);
        break;
    }
    default:
        break;
    }
}

// ---- CViewListWnd ----

CViewListWnd::CViewListWnd(SECToolBarManager* manager) : CLVListWnd(manager) {}

CViewListWnd::~CViewListWnd() = default;

bool CViewListWnd::CreateListDlg(ref_ptr<IUIWLView> view, ref_ptr<IRisListCtrl> listCtrl, const CString& caption) {
    // With a child already present this succeeds, and the view, list control and caption passed in
    // are dropped.
    if (GetChild()) return true;
    return CLVListWnd::CreateListDlg(new CViewListDlg(std::move(view), std::move(listCtrl), caption));
}

// The base class handles each message first and its result is returned. Before CreateListDlg has
// run, the cast finds no dialog and a show message builds no grid.
LRESULT CViewListWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CLVListWnd::WindowProc(message, wParam, lParam);
    // The window layer tells a bar shown or hidden by WM_SHOWWINDOW.
    if (message == WM_SHOWWINDOW)
        if (auto* dlg = dynamic_cast<CViewListDlg*>(GetChild())) {
            if (wParam)
                dlg->CreateQueueGrid();
            else
                dlg->RemoveQueueGrid();
        }
    return result;
}
