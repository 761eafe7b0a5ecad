/*
 * Runs one viewer desktop: creates its windows and viewing area, shows the viewed patients'
 * studies, handles the key-note commands and lets go of everything on closing. The studies come
 * from CViewModuleInfo, which keeps the viewed patients per desktop; the viewing manager holds the
 * active key note and the key-images mode. Command handlers fetch the active study anew through
 * the active viewport, so a null at any step means there is nothing to do. The update handlers
 * decide when the commands are enabled, and UpdatePreviousNext keeps the two flags that those for
 * previous and next read.
 */
#include "viewing/ui/viewdesktop.h"

#include "viewing/ui/wndpresstatetab.h"

#include "authority/permission.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabctrl.h"
#include "basecraft/eventlog.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/mdlogger.h"
#include "common/services/lvselectionutils.h"
#include "modelcore/codeditem.h"
#include "modelcore/keynote.h"
#include "modelcore/study.h"
#include "orderlink/risbase.h"
#include "paneforge/framework/composejob.h"
#include "paneforge/framework/viewingtiming.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "viewing/core/keyimagescard.h"
#include "viewing/core/reportarea.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/keynoteprops.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/viewdesktopwnd.h"
#include "viewing/ui/viewingarea.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr int kLogNoPatients = 32202, kLogUnnumbered = -1;
constexpr UINT kBarReportArea = 10971;
constexpr int kComboSelEndOk = 9;
constexpr int kIdYes = 6;
const wchar_t* const kKeyNoteRoles = L"StudyCreator|StudyModifier";

// The usage token of a desktop.
class CViewCurrentItem : public CRefObject {};

bool MayChangeKeyNotes() { return CPrincipalPermission(kKeyNoteRoles).Demand(); }

// The counter the closing of viewer desktops is timed on, for the rest of the process.
CGCounter* ExitCounter() {
    // Made on first use and never deleted, so it is there for whichever desktop closes last.
    static CGCounter* s_counter = new CGCounter(L"ExitViewing", false, true);
    return s_counter;
}

CString LoadText(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CViewDeskTop, CLVDeskTop)
ON_COMMAND(CViewDeskTop::kCmdCreateKeyNote, OnCreateKeyNote)
ON_COMMAND(CViewDeskTop::kCmdEditKeyNote, OnEditKeyNote)
ON_COMMAND(CViewDeskTop::kCmdDeleteKeyNote, OnDeleteKeyNote)
ON_COMMAND(CViewDeskTop::kCmdToggleKeyImagesOnly, OnToggleKeyImagesOnly)
ON_CONTROL(kComboSelEndOk, CViewDeskTop::kComboKeyNotes, OnSelectKeyNote)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdToggleKeyImagesOnly, OnUpdateToggleKeyImagesOnly)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdCreateKeyNote, OnUpdateCreateKeyNote)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdDeleteKeyNote, OnUpdateEditDeleteKeyNote)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdEditKeyNote, OnUpdateEditDeleteKeyNote)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdCloseViewer, OnUpdateCloseViewer)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdView, OnUpdateMainDeskTopCommand)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdViewForced, OnUpdateMainDeskTopCommand)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdPrevious, OnUpdatePrevious)
ON_UPDATE_COMMAND_UI(CViewDeskTop::kCmdNext, OnUpdateNext)
END_MESSAGE_MAP()

CViewDeskTop::CViewDeskTop()
    : CLVDeskTop(MODULE_ORIGIN_VIEWER), m_currentItem(new CViewCurrentItem),
      m_reportArea(std::make_unique<CReportArea>(this)) {
    // Attached in the body, when the report area that OnNotify uses already exists.
    TSubject<CUIMsgControlBarActivated>::AttachObserver(this);
}

CViewDeskTop::~CViewDeskTop() {
    // First of all, so that no bar message reaches an object that is being taken apart.
    TSubject<CUIMsgControlBarActivated>::DetachObserver(this);
    CGCounter* counter = ExitCounter();
    CLogPerfCounter3 timer;
    try {
        CViewModuleInfo::Instance()->RemoveDeskTop(this);
        // The time covers only the removal from the module's list, and a removal that throws is
        // counted as failed instead.
        counter->Succeeded(timer.GetTiming());
    } catch (...) {
        // A destructor cannot pass it on: it is counted and logged.
        counter->Failed();
        NGEventLog::LogIf(NGEventLog::Error, kLogUnnumbered,
                          [] { return NGEventLog::CMessage(L"Could not remove the viewer desktop"); });
    }
    (new CMsgNotifyViewingTiming(false))->Send();
    // The token is given up last, after the desktop is off the list and the timing message is out.
    m_currentItem = ref_ptr<CRefObject>();
}

bool CViewDeskTop::Create(CLVDeskTop* parent, const CGKey& moduleKey) {
    // Before the frames: each frame's report-area bar hosts a window of the reporter.
    m_reportArea->ConnectReporter();
    if (!CLVDeskTop::Create(parent, moduleKey)) return false;
    CViewedPatients* viewed = CViewModuleInfo::Instance()->GetViewedPatients(this);
    // A desktop allowed to open empty is complete here. Otherwise having no patients is an error,
    // which is logged and makes creation fail.
    if (viewed && m_opensEmpty && !viewed->HasItems()) return true;
    if (!viewed || !viewed->HasItems()) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoPatients,
                          [] { return NGEventLog::CMessage(L"No patients for Viewing found"); });
        return false;
    }
    RG<CDStudy*> studies;
    viewed->GetStudies(&studies);
    // The studies are announced to the manager's observers before the scope is set on the viewing
    // area.
    if (CUIViewingMgr* mgr = GetViewingMgr()) mgr->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{studies});
    if (CUIViewingArea* area = GetViewingArea()) {
        // The scope depends on how many studies there are: one gives one series within the study,
        // two or more give everything.
        if (studies.GetSize() < 2) area->SetScope(SCOPE_ONE_SERIES, SCOPE_STUDY);
        else area->SetScope(SCOPE_ALL, SCOPE_ALL);
    }
    return true;
}

CUIDeskTopWnd* CViewDeskTop::NewDeskTopWnd(CUIMonitorWnd* monitorWnd) {
    auto* wnd = new CViewDeskTopWnd;
    if (!wnd->Create(this, monitorWnd)) {
        // A window that was made deletes itself with it; one that was not is deleted here.
        if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
        else delete wnd;
        // Null tells the caller that there is no window; by now it has been disposed of one way or
        // the other.
        return nullptr;
    }
    return wnd;
}

void CViewDeskTop::CreateViewingArea() {
    // The area joins the desktop's tree first thing: the tree owns it, made or not.
    auto* area = new CViewingArea;
    RG<CWnd*> parents;
    GetParentRgWnd(&parents);
    area->Create(this, parents);
}

bool CViewDeskTop::FinalizeCreate() {
    if (!CLVDeskTop::FinalizeCreate()) return false;
    // Only after the base class has finished successfully is the viewing manager handed to the
    // report area.
    m_reportArea->SetViewingMgr(GetViewingMgr());
    return true;
}

void CViewDeskTop::OnNotify(const CUIMsgControlBarActivated& message) {
    // The message arrives for other control bars too; only the report area's bar calls for an
    // update.
    if (message.GetBarId() == kBarReportArea) m_reportArea->UpdateReports();
}

bool CViewDeskTop::HasVisibleReportArea() const { return GetAnyVisibleControlBar(kBarReportArea, nullptr) != nullptr; }

// Works out whether there is a previous and a next item to view and tells the viewing area. Only
// the main desktop looks, and only while it is not busy; otherwise both pointers stay null and
// both flags become false.
void CViewDeskTop::UpdatePreviousNext(bool enable) {
    ref_ptr<IRisBase> previous, next;
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (info->IsMainDeskTop(this) && !info->IsDeskTopBusy(this)) {
        NLVSelectionUtils::GetNextViewItem(&previous, false);
        NLVSelectionUtils::GetNextViewItem(&next, true);
    }
    // Both are needed: with enable true, a next item and no previous one, m_previous is false and
    // m_next is true. With enable false both are off whatever was found.
    m_previous = enable && previous;
    m_next = enable && next;
    if (CUIViewingArea* area = GetViewingArea()) {
        // One message for each direction; the command id tells the observers which one is meant.
        area->TSubject<CUIMsgEnablePreviousNext>::NotifyObservers(CUIMsgEnablePreviousNext{m_previous, kCmdPrevious});
        area->TSubject<CUIMsgEnablePreviousNext>::NotifyObservers(CUIMsgEnablePreviousNext{m_next, kCmdNext});
    }
}

bool CViewDeskTop::CloseViewer(bool leave, bool post) {
    // When posted, the result says only that the command was queued, not that the viewer closed,
    // and leave is not passed on.
    if (post) return PostMessageW(WM_COMMAND, kCmdCloseViewer, 0) != FALSE;
    return CloseDeskTop(leave, SaveOnClose);
}

// Empties the desktop in a fixed order: reports, viewports, then the patients with their studies.
// Changing it would leave a user of the studies pointing at deleted ones.
void CViewDeskTop::ReleaseViewedItems() {
    // A second reference holds the usage token until this method returns, even if the member is
    // reset on the way.
    const ref_ptr<CRefObject> busy = m_currentItem;
    // The reporter lets go of the studies' reports before the studies go.
    if (m_reportArea->GetReporter()) m_reportArea->RemoveAllReports();
    // The viewports let go of the studies before the studies go: a desktop
    // that stays (the first one, after a log-off) shows none of them.
    if (CUIViewingArea* area = GetViewingArea()) area->SetStudyList(RG<CDStudy*>());
    if (CViewedPatients* viewed = CViewModuleInfo::Instance()->GetViewedPatients(this)) viewed->DeleteAll();
    // Comes last, because while the desktop is busy UpdatePreviousNext looks for no other item to
    // view.
    CViewModuleInfo::Instance()->SetDeskTopBusy(this, false);
}

// Shows the loading state in the progress bar and the status bar. A total of 0, or a current equal
// to the total, ends the display; a total of -1 means that the number is not known.
void CViewDeskTop::ShowLoadProgress(int current, int total) {
    if (total == 0 || current == total) {
        RemoveProgressBar();
        SetStatusBarText(CString());
        return;
    }
    CString text = LoadText(NViewRes::kTextLoading);
    if (total == -1) {
        // With an unknown total the bar gets the range 0 to 1 and stays at 0, and the text goes
        // without numbers.
        SetProgressBar(0, 1, text);
        SetStatusBarText(text);
        SetPosProgressBar(0);
        return;
    }
    CString counts;
    // For current 3 and total 12 this adds " 3 / 12" to the text, and the bar stands at 3 of 12.
    counts.Format(L" %d / %d", current, total);
    text += counts;
    SetProgressBar(0, total, text);
    SetStatusBarText(text);
    SetPosProgressBar(current);
}

// ---- key notes ----

CDStudy* CViewDeskTop::GetActiveStudy() const {
    // Null without an active viewport, or when the viewport has no image context.
    CUIViewport* viewport = GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    return context ? context->GetStudy() : nullptr;
}

// Gives the study through the parameter and the note as the result. The study can be set while the
// note is null, so callers test the note.
CDKeyNote* CViewDeskTop::GetActiveKeyNote(CDStudy** study) const {
    *study = GetActiveStudy();
    CUIViewingMgr* mgr = const_cast<CViewDeskTop*>(this)->GetViewingMgr();
    return *study && mgr ? mgr->GetActiveKeyNote(*study) : nullptr;
}

// Creating works on a note that is already active but still unnamed: the dialog gives it label and
// description. It therefore shares its path with editing and differs only in the texts shown on
// failure.
void CViewDeskTop::OnCreateKeyNote() {
    ChangeActiveKeyNote(NViewRes::kTextCreateKeyNoteFailed, NViewRes::kCaptionCreateKeyNote);
}

void CViewDeskTop::OnEditKeyNote() {
    CDStudy* study = nullptr;
    const CDKeyNote* note = GetActiveKeyNote(&study);
    // A stored note (one the PACS delivered, say), or one still unnamed, is not edited.
    if (!note || note->GetDataStatus() != NDcm::dataCreated || note->GetLabel().m_codingSchemeDesignator.IsEmpty())
        return;
    ChangeActiveKeyNote(NViewRes::kTextEditKeyNoteFailed, NViewRes::kCaptionEditKeyNote);
}

// Expects the caller to have decided that the note may be changed; here only its presence is
// tested.
void CViewDeskTop::ChangeActiveKeyNote(UINT failedText, UINT failedCaption) {
    CDStudy* study = nullptr;
    CDKeyNote* note = GetActiveKeyNote(&study);
    CUIViewingMgr* mgr = GetViewingMgr();
    if (!note || !mgr) return;
    CViewKeyNotePropertiesDlg dialog(GetWindow(), note);
    // The manager is asked only after OK, so cancelling changes nothing and brings no failure
    // message.
    if (dialog.DoModal() == IDOK && !mgr->ModifyActiveKeyNote(study, dialog.GetLabel(), dialog.GetDescription()))
        NUIWndUtils::MessageBoxW(failedText, failedCaption, NViewRes::kMbOk | NViewRes::kMbIconWarning, GetWindow());
    // The active tab card is refreshed in every case, also after a cancel or a failure.
    if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd())
        if (CLVTabCard* card = wnd->GetActiveTabCard()) card->RefreshFromViewport();
}

void CViewDeskTop::OnDeleteKeyNote() {
    CDStudy* study = nullptr;
    CDKeyNote* note = GetActiveKeyNote(&study);
    CUIViewingMgr* mgr = GetViewingMgr();
    if (!note || !mgr) return;
    // The question names the note by its code meaning and its description, in that order.
    const CString question = CUIMsgStr(NViewRes::kTextDeleteKeyNote, 2) << note->GetLabel().m_codeMeaning
                                                                       << note->GetDescription();
    if (NUIWndUtils::MessageBoxW(question, NViewRes::kCaptionDeleteKeyNote,
                                 NViewRes::kMbYesNo | NViewRes::kMbIconQuestion, GetWindow()) != kIdYes)
        return;
    // After a successful delete the note pointer must not be used again. After a failure the views
    // are left as they are.
    if (!mgr->DeleteActiveKeyNote(study)) {
        NUIWndUtils::MessageBoxW(NViewRes::kTextDeleteKeyNoteFailed, NViewRes::kCaptionDeleteKeyNote,
                                 NViewRes::kMbOk | NViewRes::kMbIconWarning, GetWindow());
        return;
    }
    if (CUIViewingArea* area = GetViewingArea()) area->RefreshViewports(nullptr);
    if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd())
        if (CLVTabCard* card = wnd->GetActiveTabCard()) card->RefreshFromViewport();
}

// Switches the study of the active viewport between all images and key images only.
void CViewDeskTop::OnToggleKeyImagesOnly() {
    CUIViewingArea* area = GetViewingArea();
    CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr;
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    CUIViewingMgr* mgr = GetViewingMgr();
    CDStudy* study = context ? context->GetStudy() : nullptr;
    if (!mgr || !study) return;
    const bool on = !mgr->IsModeKeyImagesOnly(study);
    // The area is asked first and may refuse; the mode is then not stored and the viewports are
    // not hung again.
    if (!area->OnToggleShowKeyImages(on)) return;
    // The new mode is stored before the area hangs the study again, so that the manager already
    // reports it during that step.
    mgr->SetModeKeyImagesOnly(study, on);
    area->RehangAfterKeyImagesModeChange(study);
}

void CViewDeskTop::OnSelectKeyNote() {
    // The handler is not given the control, so the combo box is taken from the focus. Any other
    // focused window gives -1 and ends here.
    auto* combo = dynamic_cast<CComboBox*>(CWnd::GetFocus());
    const int selected = combo ? combo->GetCurSel() : -1;
    if (selected < 0) return;
    CDStudy* study = nullptr;
    CDKeyNote* active = GetActiveKeyNote(&study);
    // An unnamed note that holds images would be abandoned.
    if (active && !active->IsEmpty() && active->GetLabel().m_codingSchemeDesignator.IsEmpty() &&
        NUIWndUtils::MessageBoxW(NViewRes::kTextAbandonKeyNote, NViewRes::kCaptionAbandonKeyNote,
                                 NViewRes::kMbYesNo | NViewRes::kMbIconQuestion, GetWindow()) != kIdYes)
        return;
    // The item data has to be a key-note pointer, put there by whoever fills the combo box.
    auto* note = reinterpret_cast<CDKeyNote*>(combo->GetItemData(selected));
    if (CUIViewingArea* area = GetViewingArea()) area->SelectActiveKeyNote(study, note);
}

void CViewDeskTop::OnUpdateToggleKeyImagesOnly(CCmdUI* ui) {
    CDStudy* study = GetActiveStudy();
    CUIViewingMgr* mgr = GetViewingMgr();
    if (!study || !mgr) {
        // Without a study the button is cleared as well as disabled, so that no earlier check mark
        // stays.
        ui->SetCheck(0);
        ui->Enable(FALSE);
        return;
    }
    const EKeyImageOnlyControl state = mgr->GetKeyImagesOnlyStatus(study);
    // A study in state keyImagesNone has nothing to toggle; the other states can be switched.
    ui->Enable(state != keyImagesNone);
    switch (state) {
    case keyImagesOn: ui->SetCheck(1); break;
    // 2 is the undetermined check state, for a study that is neither wholly on nor wholly off.
    case keyImagesMixed: ui->SetCheck(2); break;
    case keyImagesNone:
    case keyImagesOff: ui->SetCheck(0); break;
    default: break;
    }
}

// A note without a coding scheme designator counts as unnamed. Create needs such a note with
// images in it, while edit and delete need a named one, so for one note the two are never enabled
// together.
void CViewDeskTop::OnUpdateCreateKeyNote(CCmdUI* ui) {
    CDStudy* study = nullptr;
    const CDKeyNote* note = GetActiveKeyNote(&study);
    ui->Enable(note && note->GetLabel().m_codingSchemeDesignator.IsEmpty() && !note->IsEmpty() &&
               MayChangeKeyNotes());
}

void CViewDeskTop::OnUpdateEditDeleteKeyNote(CCmdUI* ui) {
    CDStudy* study = nullptr;
    const CDKeyNote* note = GetActiveKeyNote(&study);
    // A note that was stored (by the PACS, say) is never changed here.
    ui->Enable(note && !note->GetLabel().m_codingSchemeDesignator.IsEmpty() &&
               note->GetDataStatus() == NDcm::dataCreated && MayChangeKeyNotes());
}

// While a compose job is shown on this desktop, the viewer cannot be closed by command.
void CViewDeskTop::OnUpdateCloseViewer(CCmdUI* ui) { ui->Enable(!CUIComposeJob::IsShown(this)); }

// The condition shared by view, previous and next: this is the main desktop and no compose job is
// shown on it.
bool CViewDeskTop::IsMainDeskTopFree() {
    return CViewModuleInfo::Instance()->IsMainDeskTop(this) && !CUIComposeJob::IsShown(this);
}

void CViewDeskTop::OnUpdateMainDeskTopCommand(CCmdUI* ui) { ui->Enable(IsMainDeskTopFree()); }

// Uses the flag from the last UpdatePreviousNext, so an update of the button starts no new search
// for items.
void CViewDeskTop::OnUpdatePrevious(CCmdUI* ui) { ui->Enable(IsMainDeskTopFree() && m_previous); }

void CViewDeskTop::OnUpdateNext(CCmdUI* ui) { ui->Enable(IsMainDeskTopFree() && m_next); }

// Makes the key-images card and passes its ownership to the caller; on failure the card is deleted
// and null comes back.
std::unique_ptr<CLVTabCard> CViewDeskTop::CreateKeyImagesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) {
    auto card = std::make_unique<CViewKeyImagesDlg>();
    // In force until the method returns, and so during Create, which is given only the tab control
    // and not the parent.
    const CLVTabCtrl::CCardParentScope inParent(tabCtrl, parent);
    if (!card->Create(tabCtrl)) return nullptr;
    if (parent && parent != tabCtrl) {
        // A card that Create left under another window is moved to the wanted parent. One that is
        // already there skips the move, so its descendants are stacked as a move would have left
        // them.
        if (card->GetParent() != parent)
            card->SetParent(parent);
        else
            card->StackDescendantsAsReparented();
    }
    return card;
}

std::unique_ptr<CLVTabCard> CViewDeskTop::CreatePresentationStatesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) {
    auto card = std::make_unique<CWndPresstateTab>();
    // This card takes the parent directly in Create, so it needs no parent scope and no later
    // move.
    if (!card->Create(tabCtrl, parent)) return nullptr;
    return card;
}
