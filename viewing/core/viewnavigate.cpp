#include "viewing/core/viewnavigate.h"

#include "basecraft/eventlog.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "layoutrules/treedef.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/risbase.h"
#include "orderlink/rislist.h"
#include "orderlink/risitems.h"
#include "paneforge/viewing/viewingmgr.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <algorithm>
#include "queuegrid/control/queuegrid.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/displayconv.h"
#include "viewing/ui/specialcommand.h"
#include "viewing/core/comviewhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/viewdesktop.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

bool IsMarked(const RG<CGUID>& uids, const CGUID& uid) {
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

constexpr int kLogWorklistBusy = 32254;

CViewDeskTop* ActiveViewer() {
    return dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
}

// The viewer that CloseViewer closes: the active viewer desktop, else the
// host's active desktop when it is a viewer's.
CViewDeskTop* ViewerToClose() {
    if (CViewDeskTop* viewer = ActiveViewer()) return viewer;
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    return system ? dynamic_cast<CViewDeskTop*>(system->GetActiveDeskTop()) : nullptr;
}

// After a failed load a viewer desktop opened over another one goes. The
// program's main window, a viewer with no desktop beneath it, stays and
// shows nothing: closing it would ask whether to end the program.
void LeaveFailedViewer() {
    CViewDeskTop* viewer = ViewerToClose();
    if (viewer && !viewer->GetParent()) {
        NViewLoad::SetCurrentItems(RGR<IRisBase>());
        return;
    }
    NViewNavigate::CloseViewer(false, true);
}

CString NavigationText(unsigned id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

} // namespace

namespace NViewNavigate {

bool MoveToItem(bool next, bool* endOfList, const CSpecialCommand* command, bool automation) {
    *endOfList = false;
    CUIQueueGrid* grid = CLVListFacade::Config() ? CLVListFacade::Config()->GetActive() : nullptr;
    if (!grid) return false;
    const ref_ptr<IRisList> list = grid->GetList();
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (grid->IsWorking()) {
        CViewDeskTop* viewer = ActiveViewer();
        const ref_ptr<CRefObject> busy = viewer ? viewer->GetCurrentItem() : ref_ptr<CRefObject>();
        CViewedPatients* record = info->GetViewedPatients(nullptr);
        if (!record || record->GetImportCount() < 1) {
            MessageBeep(NViewRes::kMbIconWarning);
            NGEventLog::LogIf(NGEventLog::Information, kLogWorklistBusy, [] {
                return NGEventLog::CMessage(L"Prev/Next Item: Worklist busy, could not perform action");
            });
            return false;
        }
        if (NViewLeave::WaitForImport(info->GetActiveDeskTop(), record)) return false;
    }
    if (!NViewLeave::LeaveViewedStudies(command, automation)) return false;

    ref_ptr<IRisBase> item;
    NLVSelectionUtils::GetNextViewItem(&item, next);
    if (!item) {
        *endOfList = false;
        // The studies are left: the viewer shows nothing now, and automation
        // clients asking what is viewed must not be told the left item.
        info->SetActiveItems(RGR<IRisBase>());
        return false;
    }
    RGR<IRisBase> one, rest, archived;
    one.Add(item.get());
    NViewLoad::SplitArchivedItems(one, &rest, &archived);
    if (NLVCommonUtils::IsOnLongTermStorage(item->GetDcmSet())) {
        grid->SetActiveItem(item.get());
        if (list) {
            RGR<IRisStudy> studies;
            for (const ref_ptr<IRisBase>& archivedItem : archived)
                if (auto* study = dynamic_cast<IRisStudy*>(archivedItem.get())) studies.Add(study);
            list->FetchStudy(studies);
        }
        return true;
    }
    if (!ReplaceViewedStudies(rest, list.get())) return false;
    NViewLoad::SetCurrentItems(rest);
    NViewLoad::ApplyHangingProtocols(rest, nullptr);
    NViewLoad::RefreshAfterLoad(NViewLoad::KeyNoteSelections());
    // The automation client that asked for the move learns of it from its own call.
    if (!automation) FireUserNavigated();
    return true;
}

bool IsAutomationNavigating() {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    ICOMApp* app = system ? system->GetCOMApp() : nullptr;
    return app && app->GetServerMode() && CViewModuleInfo::Instance()->GetDeskTopCount() == 1 &&
           CComViewCommandHandler::Instance()->HasEventSinks();
}

void FireUserClicked(bool next) {
    CComViewCommandHandler* handler = CComViewCommandHandler::Instance();
    if (CViewModuleInfo::Instance()->GetDeskTopCount() != 1 || !handler->HasEventSinks()) return;
    if (next)
        handler->UserClickedNext();
    else
        handler->UserClickedPrev();
}

void FireUserNavigated() { CComViewCommandHandler::Instance()->UserNavigated(); }

bool ReplaceViewedStudies(const RGR<IRisBase>& items, IRisList* list, NViewLoad::KeyNoteSelections* selections) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CUIDeskTop* desktop = info->GetActiveDeskTop();
    CViewedPatients* record = info->GetViewedPatients(nullptr);
    bool ok = false;
    if (!desktop) {
        NUIWndUtils::MessageBoxW(NViewRes::kTextNoViewerDeskTop, NViewRes::kCaptionViewer,
                                 NViewRes::kMbOkCancel | NViewRes::kMbIconWarning, NViewLoad::GetMainWindow());
    } else if (record) {
        NViewLoad::KeyNoteSelections loaded;
        ok = NViewLoad::LoadIntoRecord(items, *record, selections ? selections : &loaded, false, list);
    }
    if (!ok) {
        LeaveFailedViewer();
        return false;
    }
    RG<CDStudy*> studies;
    record->GetStudies(&studies);
    if (CUIViewingMgr* manager = desktop->GetViewingMgr()) {
        CUIMsgSelectStudy message;
        message.m_studies = studies;
        manager->TSubject<CUIMsgSelectStudy>::NotifyObservers(message);
    }
    // The desktop hands the current scope and the widest one to its viewing area.
    desktop->SetScope(desktop->GetScope(), record->GetCount() > 1 ? SCOPE_ALL : SCOPE_STUDY);
    info->SetDeskTopBusy(desktop, true);
    return true;
}

bool CheckSpecialCommand(const RG<CDStudy*>& studies, const CSpecialCommand& command, CString* text) {
    RG<CGUID> marked;
    NViewLeave::CollectMarkedStudies(&marked);
    CString lines, lastStatus;
    int refused = 0;
    for (int i = 0; i < studies.GetSize(); ++i) {
        CDStudy* study = studies[i];
        if (IsMarked(marked, study->GetInstanceUID())) continue;
        const CString status = NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, study->GetStatusID());
        if (command.AppliesToStatus(status)) continue;
        ++refused;
        lastStatus = status;
        lines += CString(CUIMsgStr(NViewRes::kTextRefusedStudy, 3) << (i + 1) << NViewLeave::CaptionName(study)
                                                                    << status) +
                 L"\r\n";
    }
    if (refused > 0 && text) {
        *text = NavigationText(NViewRes::kTextRefusedHead);
        if (studies.GetSize() == 1)
            *text += L"\r\n" + CString(CUIMsgStr(NViewRes::kTextRefusedStatus, 1) << lastStatus);
        else
            *text += L"\r\n" + NavigationText(NViewRes::kTextRefusedList) + L"\r\n" + lines;
        if (command.GetSaveBehaviour() != 0) *text += L"\r\n" + NavigationText(NViewRes::kTextRefusedSaves);
    }
    return refused == 0;
}

bool CloseViewer(bool leave, bool post) {
    CViewDeskTop* viewer = ViewerToClose();
    return viewer ? viewer->CloseViewer(leave, post) : false;
}

} // namespace NViewNavigate
