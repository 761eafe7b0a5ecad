/*
 * Turns the viewer's commands into loads, leaves and moves between worklist items. Viewing runs
 * from the active worklist's selection through the patient checks and the load into a
 * CViewedPatients record to a new desktop that takes the record over. Leaving reads that record
 * back to save the studies, and MayLeave can stop it at several points. OnView keeps the worklist
 * selection before it views, and OnDeskTopLeft puts it back. The work itself lies largely in
 * NViewLoad, NViewLeave and NViewNavigate; this code fixes the order of the steps and the points
 * where they stop.
 */
#include "viewing/core/viewcommandhandler.h"

#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/logstream.h"
#include "basecraft/mdlogger.h"
#include "basecraft/sysutil.h"
#include "basecraft/security.h"
#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvviewcmds.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/moduleprotocol.h"
#include "common/desktop/lvdesktop.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "paneforge/framework/viewingtiming.h"
#include "layoutrules/hpmgr.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/contextloader.h"
#include "platform/regreadscope.h"
#include "platform/syncobjects.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "viewing/core/comviewhandler.h"
#include "viewing/core/firstimagelogger.h"
#include "viewing/core/specialcommandrun.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewentry.h"
#include "common/services/systeminfo.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewnavigate.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/dlgcalibration.h"
#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/specialcommand.h"
#include "viewing/ui/viewdesktop.h"
#include "paneforge/framework/composejob.h"
#include "paneforge/viewing/viewingmgr.h"
#include "widgetry/messageboxes.h"

#include <atomic>
#include <memory>

namespace {

// The caption of the viewer's messages and of the hanging-protocol manager.
constexpr UINT kTextViewer = 15074;

bool Permitted(int permission) { return CViewModuleInfo::Instance()->HasPermission(permission); }

// Both must agree: the viewer's own permission and the demand on the principal. The second is not
// made when the first fails.
bool MayViewStudies() {
    return Permitted(CViewModuleInfo::ViewStudies) && CPrincipalPermission::StudyViewer().Demand();
}

constexpr int kLogViewStarting = 32622;

CUIQueueGrid* ActiveWorklist() {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    return grids ? grids->GetActive() : nullptr;
}

CWnd* ActiveWorklistWindow() { return ActiveWorklist(); }

// The patient object an item belongs to; none for a worklist entry.
IRisPatient* PatientOf(IRisBase* item) {
    // Climbs from image to series to study by calling itself and stops with null at the first
    // missing parent. SpansSeveralPatients skips items that give null.
    if (!item) return nullptr;
    switch (item->GetItemType()) {
    case RIS_ITEM_PATIENT:
        return dynamic_cast<IRisPatient*>(item);
    case RIS_ITEM_STUDY:
        if (auto* study = dynamic_cast<IRisStudy*>(item)) return study->GetPatient().get();
        return nullptr;
    case RIS_ITEM_SERIES:
        if (auto* series = dynamic_cast<IRisSeries*>(item)) return PatientOf(series->GetStudy().get());
        return nullptr;
    case RIS_ITEM_IMAGE:
        if (auto* image = dynamic_cast<IRisImage*>(item)) return PatientOf(image->GetSeries().get());
        return nullptr;
    default:
        return nullptr;
    }
}

// A list of a query source is viewed through Direct View.
bool IsQuerySourceList(CUIQueueGrid* grid) {
    const ref_ptr<IRisList> list = grid->GetList();
    // A grid without a list counts as type -1, so it is not taken for a query source.
    const int type = list ? static_cast<int>(list->GetListType()) : -1;
    return type == 2 || type == 3;
}

} // namespace

CLogReleaseCumuPerfCounter* NViewLoad::FirstImageTotal() {
    // Made on the first call and never deleted, so the views of one run all add to the same total
    // and no counter can outlive it.
    static CLogReleaseCumuPerfCounter* s_total = new CLogReleaseCumuPerfCounter(L"FirstImageDisplay");
    return s_total;
}

// The special commands share one range entry, which hands the command id to RunSpecialCommand so
// that it can look up the entry. The two view commands with an update entry share OnUpdateView and
// so are enabled by the same permissions.
BEGIN_MESSAGE_MAP(CViewCommandHandler, CCmdTarget)
ON_COMMAND(CViewCommandHandler::kCmdView, OnView)
ON_COMMAND(CViewCommandHandler::kCmdViewForced, OnViewForced)
ON_COMMAND(CViewCommandHandler::kCmdContextLoader, OnContextLoader)
ON_COMMAND(CViewCommandHandler::kCmdHangingProtocols, OnHangingProtocols)
ON_COMMAND(CViewCommandHandler::kCmdCalibrate, OnCalibrate)
ON_COMMAND(CViewCommandHandler::kCmdConfigure, OnConfigure)
ON_COMMAND(CViewCommandHandler::kCmdNextItem, OnNextItem)
ON_COMMAND(CViewCommandHandler::kCmdPreviousItem, OnPreviousItem)
ON_COMMAND_RANGE(CViewCommandHandler::kCmdFirstSpecial, CViewCommandHandler::kCmdLastSpecial, RunSpecialCommand)
ON_COMMAND(CViewCommandHandler::kCmdViewInCurrent, OnViewInCurrent)
ON_COMMAND(CViewCommandHandler::kCmdAddToViewer, OnAddToViewer)
ON_COMMAND(CViewCommandHandler::kCmdDirectView, OnDirectView)
ON_COMMAND(CViewCommandHandler::kCmdViewFromOrigin, OnViewFromOrigin)
ON_COMMAND(CViewCommandHandler::kCmdPatientFilter, OnTogglePatientFilter)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdPatientFilter, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdView, OnUpdateView)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdViewFromOrigin, OnUpdateView)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdConfigure, OnUpdateConfigure)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdCalibrate, OnUpdateCalibrate)
ON_UPDATE_COMMAND_UI(CViewCommandHandler::kCmdHangingProtocols, OnUpdateHangingProtocols)
END_MESSAGE_MAP()

CViewCommandHandler* CViewCommandHandler::Instance() {
    static CCriticalSection s_sect;
    static std::atomic<CViewCommandHandler*> s_made{nullptr};
    // Once the handler is made, callers return here without taking the lock. The pointer is stored
    // only after the constructor has finished, so a caller that sees it gets a complete object.
    if (CViewCommandHandler* made = s_made.load()) return made;
    CCritSecLock lock(s_sect);
    // Never deleted before the library goes: the host keeps its ILVViewing.
    static CViewCommandHandler* s_handler = new CViewCommandHandler;
    s_made.store(s_handler);
    return s_handler;
}

CViewCommandHandler::CViewCommandHandler() { CMsgPermissionChanged::AttachObserver(this); }

CViewCommandHandler::~CViewCommandHandler() { CMsgPermissionChanged::DetachObserver(this); }

IGUnknown* CViewCommandHandler::QueryInterface(EQueryInterface id) { return id == QI_VIEWING ? this : nullptr; }

CWnd* CViewCommandHandler::GetWindow() {
    CUIDeskTop* desk = CViewModuleInfo::Instance()->GetActiveDeskTop();
    // Asking for the window can open an empty viewer. OnCalibrate relies on this to have a parent
    // for its dialog when no desktop is open.
    if (!desk) desk = OpenEmptyViewer();
    return desk ? desk->GetWindow() : nullptr;
}

CUIDeskTop* CViewCommandHandler::OpenEmptyViewer() {
    const RGR<IRisBase> none;
    // The usual view steps run with no items and a fresh record, so an empty viewer also gets its
    // hanging protocols applied.
    if (!NViewLoad::ShowInNewDeskTop(none, std::make_unique<CViewedPatients>(), true)) return nullptr;
    NViewLoad::ApplyHangingProtocols(none, nullptr);
    NViewLoad::RefreshReports();
    return CViewModuleInfo::Instance()->GetActiveDeskTop();
}

bool CViewCommandHandler::IsPriorViewEnabled() {
    // A negative value means the setting has not been read yet. Without a record the answer is
    // false but is not kept, so a later call tries again; once read, 0 or 1 stands.
    if (m_priorView < 0) {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        if (!info->HasRecord()) return false;
        m_priorView = info->GetKeyUser().GetTagBool(L"PriorView", false) ? 1 : 0;
    }
    return m_priorView == 1;
}

void CViewCommandHandler::OnNotify(const CMsgPermissionChanged& message) {
    // Reason 0 is passed on as true, any other reason as false.
    CViewModuleInfo::Instance()->RefreshPermissions(static_cast<int>(message.GetReason()) == 0);
}

// ---- the view road ----

bool CViewCommandHandler::SpansSeveralPatients(CUIQueueGrid* grid) {
    RGR<IRisBase> items;
    // Fewer than two items cannot span patients, and a missing grid or a failed GetSelection
    // counts the same way.
    if (!grid || !grid->GetSelection(&items) || items.GetSize() < 2) return false;
    IRisPatient* first = nullptr;
    // Patients are compared as objects, not by name or number. Items of patients A, none and A
    // give false; A, none and B give true at the third item.
    for (const ref_ptr<IRisBase>& item : items) {
        IRisPatient* patient = PatientOf(item.get());
        if (!patient) continue;
        if (!first)
            first = patient;
        else if (patient != first)
            return true;
    }
    return false;
}

bool CViewCommandHandler::ViewSelection(CVLayout* layout, bool forced) {
    // Nothing may come between the event and the counter's start: both mark
    // the start of the first-image time.
    NGUtil::TimerEvent(L"LVV_VIEW");
    CLogReleasePerfCounter timing(L"FirstImageDisplay", NViewLoad::FirstImageTotal());
    (new CMsgNotifyViewingTiming(true))->Send();

    CUIQueueGrid* grid = ActiveWorklist();
    if (!grid) return false;
    // Only a forced view goes on with a list of a query source.
    if (!forced && IsQuerySourceList(grid)) return false;
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    // True means the selection may be taken as a whole: it has one patient, or the user said yes
    // to viewing several together. A no does not end the command; it reaches GetSelection as
    // false.
    bool several = !SpansSeveralPatients(grid);
    if (!several)
        several = NUIWndUtils::MessageBoxShift(&info->GetKeyUser(), L"ViewStudies", NViewRes::kTextViewTogether,
                                               NViewRes::kCaptionViewTogether,
                                               NViewRes::kMbYesNo | NViewRes::kMbIconQuestion,
                                               NViewLoad::GetMainWindow()) == NViewRes::kIdYes;
    RGR<IRisBase> selection;
    if (!NViewLoad::GetSelection(&selection, several)) return false;
    // Asked of the selection actually taken, and it can still end the command before anything is
    // loaded.
    if (!NViewLoad::ConfirmOnePatient(selection)) return false;

    auto record = std::make_unique<CViewedPatients>();
    // items is what gets loaded, while selection stays what the user chose. For a single image
    // they differ: the study is loaded, but the desktop and the hanging protocols are given the
    // image.
    RGR<IRisBase> items;
    if (selection.GetSize() == 1 && selection[0]->GetItemType() == RIS_ITEM_IMAGE) {
        // A single image is viewed in its whole study.
        auto* image = dynamic_cast<IRisImage*>(selection[0]);
        const ref_ptr<IRisSeries> series = image ? image->GetSeries() : ref_ptr<IRisSeries>();
        const ref_ptr<IRisStudy> study = series ? series->GetStudy() : ref_ptr<IRisStudy>();
        if (study) {
            items.Add(study.get());
            record->AddOpenedItem(study.get());
        }
    } else {
        for (const ref_ptr<IRisBase>& item : selection) items.Add(item.get());
    }
    NViewLoad::KeyNoteSelections selections;
    const ref_ptr<IRisList> list = grid->GetList();
    // Loading comes before the desktop is made, so a failed load opens no viewer, and the record
    // is freed on return.
    if (!NViewLoad::LoadIntoRecord(items, *record, &selections, false, list.get())) return false;
    {
        // The new desktop's frames, bars and viewports read some hundreds of
        // settings: each layer is read in one state, not in a transaction
        // of its own per key and value.
        NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
        // The record goes over to the desktop here; the local pointer is empty afterwards and must
        // not be used further down.
        if (!NViewLoad::ShowInNewDeskTop(selection, std::move(record))) return false;
        NViewLoad::ApplyHangingProtocols(selection, layout);
    }
    // Runs once the desktop stands and has its layout, with the key-note selections the load
    // filled in.
    NViewLoad::RefreshAfterLoad(selections);

    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    // Each link may be missing, and a null carries through to the test below. The event is sent
    // only when both a dispatcher and an active desktop are there, and the view counts as done
    // either way.
    auto* active = dynamic_cast<CLVDeskTop*>(system ? system->GetActiveDeskTop() : nullptr);
    ICOMApp* app = system ? system->GetCOMApp() : nullptr;
    if (ILVComApplicationEventDispatcher* events = app ? app->GetEventDispatcher() : nullptr; events && active)
        events->UserEnteredModule(static_cast<int>(active->GetModuleOrigin()));
    return true;
}

// ---- commands ----

void CViewCommandHandler::OnView() {
    if (g_logstrm.IsBeingLogged(NGEventLog::Information)) {
        NGEventLog::LogIf(NGEventLog::Information, kLogViewStarting,
                          NGEventLog::CMessage(L"OnView Command starting"));
        // The first-image logger starts only while Information events are being logged.
        CFirstImageDisplayLogger::Start();
    }
    // Must come before the view, so that OnDeskTopLeft can restore what was selected in the
    // worklist at this moment.
    SaveWorklistSelection();
    ViewSelection(nullptr, false);
}

void CViewCommandHandler::OnViewForced() {
    CUIQueueGrid* grid = ActiveWorklist();
    // With one item selected the view is not forced, so a query source list is still refused.
    // Without a worklist the flag makes no difference, since ViewSelection stops on the missing
    // grid.
    ViewSelection(nullptr, !grid || grid->IsMultipleSelection());
}


void CViewCommandHandler::OnContextLoader() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    const ref_ptr<IVContextLoader> loader = IVContextLoader::GetDefault();
    // The command is handed over with its ownership; without an active viewport or a default
    // loader nothing happens.
    if (viewport && loader) viewport->ProcessScopedCommand(std::make_unique<CLVViewCmdContextLoader>(loader.get()));
}

bool CViewCommandHandler::CalibrateMonitors(CWnd* parent) { return NViewCalibration::CalibrateMonitors(parent); }

void CViewCommandHandler::OnCalibrate() { CalibrateMonitors(GetWindow()); }

void CViewCommandHandler::OnHangingProtocols() {
    CWnd* worklist = ActiveWorklistWindow();
    CUIHPMgr* manager = CViewModuleInfo::Instance()->GetHPMgr();
    // The dialog needs the active worklist's window as its parent, so it does not open without
    // one.
    if (!worklist || !manager) return;
    CString caption;
    NUi::LoadStringW(kTextViewer, &caption);
    manager->ShowDialog(worklist, caption);
}

void CViewCommandHandler::OnUpdateView(CCmdUI* ui) { ui->Enable(MayViewStudies()); }

void CViewCommandHandler::OnConfigure() {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    // The shared system information stands in when the entry gives none. Only an administrator
    // gets 1; no information at all counts as 0.
    if (!system) system = CSystemInfo::Instance();
    ConfigureViewer(system && system->IsAdministrator() ? 1 : 0);
}

void CViewCommandHandler::OnUpdateConfigure(CCmdUI* ui) { ui->Enable(Permitted(CViewModuleInfo::Configure)); }

void CViewCommandHandler::OnUpdateCalibrate(CCmdUI* ui) { ui->Enable(Permitted(CViewModuleInfo::CalibrateMonitors)); }

void CViewCommandHandler::OnUpdateHangingProtocols(CCmdUI* ui) {
    // An administrator may open the hanging protocols even without the permission to view studies.
    ui->Enable(CGSecurity::IsAdministrator() || Permitted(CViewModuleInfo::ViewStudies));
}

// ---- previous/next item and special commands ----

bool CViewCommandHandler::MayLeave(bool automation, int saveMode) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CUIDeskTop* desktop = info->GetActiveDeskTop();
    auto* viewer = dynamic_cast<CViewDeskTop*>(desktop);
    // The desktop counts as busy while it is asked.
    const ref_ptr<CRefObject> busy = viewer ? viewer->GetCurrentItem() : ref_ptr<CRefObject>();
    // This stop comes first and holds for automation and for every save mode. The message belongs
    // to the job's window.
    if (CUIComposeJob* job = desktop ? CUIComposeJob::GetComposeJob(desktop) : nullptr) {
        NUIWndUtils::MessageBoxW(NViewRes::kTextComposeJobOpen, NViewRes::kCaptionComposeJobOpen,
                                 NViewRes::kMbIconWarning, job);
        return false;
    }
    CViewedPatients* record = info->GetViewedPatients(nullptr);
    RG<CDStudy*> studies;
    // Without a record the list stays empty, and SaveOnLeave is called with no studies.
    if (record) record->GetStudies(&studies);
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    ICOMApp* app = system ? system->GetCOMApp() : nullptr;
    // Without an application object the viewer does not count as running in server mode.
    const bool server = app && app->GetServerMode();
    const bool alone = info->GetDeskTopCount() == 1;
    // A server's client may keep the viewer; anyone else is only told.
    if (!automation && alone && server && CComViewCommandHandler::Instance()->UserClickedBack()) return false;
    // Mode 0 ends here, without a save, a wait for the import or the notice further down.
    if (saveMode == 0) return true;
    // A leave step that ran before has released the record: nothing is saved twice.
    if (!NViewLeave::SaveOnLeave(studies, automation ? m_leaveOptions : nullptr, automation)) return false;
    // True from WaitForImport means the viewer has to stay.
    if (NViewLeave::WaitForImport(desktop, record)) return false;
    // Outside server mode the client hears of it only after every stop has been passed, and its
    // answer is not used.
    if (!automation && alone && !server) CComViewCommandHandler::Instance()->UserClickedBack();
    return true;
}

void CViewCommandHandler::OnDeskTopLeft() {
    CLogReleasePerfCounter::DumpResults(false);
    // Brings back the selection that OnView saved.
    RestoreWorklistSelection();
    CUIDeskTop* desktop = CViewModuleInfo::Instance()->GetActiveDeskTop();
    // A desktop may still be active after one was left; its observers get a study message with
    // default contents.
    if (CUIViewingMgr* manager = desktop ? desktop->GetViewingMgr() : nullptr)
        manager->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{});
}

void CViewCommandHandler::StepToItem(bool next) {
    // While an automation client navigates, it is only told of the click and the direction; no
    // move is made here.
    if (NViewNavigate::IsAutomationNavigating()) {
        NViewNavigate::FireUserClicked(next);
        return;
    }
    NGUtil::TimerEvent(L"LVV_NEXT");
    // One counter serves both directions for the whole run: a move that works adds its time, one
    // that does not adds a failure.
    static CGCounter* counter = new CGCounter(L"NextPreviousButton", false, true);
    CLogPerfCounter3 timing;
    bool end = false;
    // The return value alone decides what follows; end is there because the call needs it.
    if (NViewNavigate::MoveToItem(next, &end, nullptr, false)) {
        counter->Succeeded(timing.GetTiming());
        return;
    }
    NUIWndUtils::MessageBoxW(next ? NViewRes::kTextNoNextItem : NViewRes::kTextNoPreviousItem,
                             NViewRes::kCaptionViewer, NViewRes::kMbIconWarning, NViewLoad::GetMainWindow());
    counter->Failed();
}

void CViewCommandHandler::RunSpecialCommand(UINT id) {
    // The five steps set below are the ones Run calls without testing them, so none may be left
    // out. They capture nothing and ask for the current record or desktop when they run.
    NViewSpecial::SSteps steps;
    steps.appliesToStudies = [](const CSpecialCommand& command, CString* text) {
        RG<CDStudy*> studies;
        // Without a record the command is checked against an empty list of studies.
        if (CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(nullptr))
            record->GetStudies(&studies);
        return NViewNavigate::CheckSpecialCommand(studies, command, text);
    };
    steps.warn = [](const CString& text) {
        NUIWndUtils::MessageBoxW(text, NViewRes::kCaptionViewer, NViewRes::kMbIconWarning, NViewLoad::GetMainWindow());
    };
    steps.leave = [](CSpecialCommand* command) { return NViewLeave::LeaveViewedStudies(command, false); };
    // Run calls this only after the leave step has returned true, so the studies have been left by
    // then.
    steps.closeViewerNow = [] { NViewNavigate::CloseViewer(false, false); };
    steps.moveToItem = [](bool next, CSpecialCommand* command) {
        bool end = false;
        NViewNavigate::MoveToItem(next, &end, command, false);
    };
    // Run finishes before it returns, so the steps can live on the stack.
    NViewSpecial::Run(id, *CLVOskeMgr::Instance(), steps);
}
