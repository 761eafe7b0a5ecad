// The steps between a worklist selection and studies on show: taking the
// selection, the same-patient rules, loading it into a viewed-patients
// record, a new viewer desktop for the record, and what follows each load.
#include "viewing/core/viewload.h"

#include "archlink/loading/pacsstudyloader.h"
#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvlayoutmanager.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/moduleprotocol.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/patientcomparer.h"
#include "modelcore/study.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/loaditem.h"
#include "viewing/core/reportarea.h"
#include "viewing/core/selectioncreator.h"
#include "viewing/core/storefolders.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/dlgviewloadresult.h"
#include "viewing/ui/viewdesktop.h"
#include "widgetry/messageboxes.h"

#include <algorithm>
#include <vector>

namespace NViewLoad {

namespace {

// The Study Instance UIDs whose exam notes were shown since the last new desktop.
RG<CGUID>& ExamNotesShown() {
    static RG<CGUID> s_shown;
    return s_shown;
}

CUIQueueGrid* CurrentGrid() {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    return grids ? grids->GetActive() : nullptr;
}

CViewDeskTop* ActiveViewer() {
    return dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
}

int Warn(unsigned textId, unsigned buttons = NViewRes::kMbOk) {
    return NUIWndUtils::MessageBoxW(textId, NViewRes::kCaptionViewer, buttons | NViewRes::kMbIconWarning,
                                    GetMainWindow());
}

} // namespace

CWnd* GetMainWindow() {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    CUIDeskTop* desk = system ? system->GetActiveDeskTop() : nullptr;
    return desk ? desk->GetWindow() : nullptr;
}

bool SplitArchivedItems(const RGR<IRisBase>& items, RGR<IRisBase>* rest, RGR<IRisBase>* archived) {
    for (const ref_ptr<IRisBase>& item : items) {
        if (!item) continue;
        const bool onTape =
            item->GetItemType() == RIS_ITEM_STUDY && NLVCommonUtils::IsOnLongTermStorage(item->GetDcmSet());
        (onTape ? archived : rest)->Add(item.get());
    }
    return !archived->IsEmpty();
}

bool GetSelection(RGR<IRisBase>* items, bool multiple) {
    CUIQueueGrid* grid = CurrentGrid();
    if (!grid) return false;
    RGR<IRisBase> selected;
    if (!grid->GetSelection(&selected)) return false;
    RGR<IRisBase> rest, archived;
    if (SplitArchivedItems(selected, &rest, &archived)) {
        if (const ref_ptr<IRisList> list = grid->GetList()) {
            RGR<IRisStudy> studies;
            for (const ref_ptr<IRisBase>& item : archived)
                if (auto* study = dynamic_cast<IRisStudy*>(item.get())) studies.Add(study);
            list->FetchStudy(studies);
        }
        // Archived studies arrive later; nothing to say about them now.
        if (rest.IsEmpty()) return false;
    }
    if (multiple) {
        for (const ref_ptr<IRisBase>& item : rest) items->Add(item.get());
    } else if (!rest.IsEmpty()) {
        items->Add(rest[0]);
    }
    if (!items->IsEmpty()) return true;
    NUIWndUtils::MessageBoxW(NViewRes::kTextNothingTaken, NViewRes::kCaptionViewer, NViewRes::kMbIconWarning,
                             GetMainWindow());
    return false;
}

ref_ptr<IRisBase> GetPatientItem(IRisBase* item) {
    if (!item) return {};
    switch (item->GetItemType()) {
    case RIS_ITEM_WORKLISTITEM:
    case RIS_ITEM_PATIENT:
    case RIS_ITEM_STUDY:
        return ref_ptr<IRisBase>(item);
    case RIS_ITEM_SERIES:
        if (auto* series = dynamic_cast<IRisSeries*>(item)) return ref_ptr<IRisBase>(series->GetStudy().get());
        return {};
    case RIS_ITEM_IMAGE:
        if (auto* image = dynamic_cast<IRisImage*>(item))
            if (const ref_ptr<IRisSeries> series = image->GetSeries()) return GetPatientItem(series.get());
        return {};
    default:
        return {};
    }
}

bool IsOnePatient(const RGR<IRisBase>& items) {
    if (items.IsEmpty()) return true;
    const ref_ptr<IRisBase> first = GetPatientItem(items[0]);
    if (!first) return true;
    for (int i = 1; i < items.GetSize(); ++i) {
        const ref_ptr<IRisBase> other = GetPatientItem(items[i]);
        if (!other) return true;
        if (!IsSamePatient(first->GetDcmSet(), other->GetDcmSet())) return false;
    }
    return true;
}

bool BelongsToPatients(const RGR<IRisBase>& items, const RGR<IRisBase>& patients) {
    if (items.IsEmpty()) return true;
    if (patients.IsEmpty()) return IsOnePatient(items);
    for (const ref_ptr<IRisBase>& item : items) {
        const ref_ptr<IRisBase> own = GetPatientItem(item.get());
        if (!own) return true;
        bool found = false;
        for (const ref_ptr<IRisBase>& patient : patients) {
            const ref_ptr<IRisBase> viewed = GetPatientItem(patient.get());
            if (!viewed) return true;
            if (IsSamePatient(own->GetDcmSet(), viewed->GetDcmSet())) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool BelongsToActivePatients(const RGR<IRisBase>& items) {
    return BelongsToPatients(items, CViewModuleInfo::Instance()->GetActiveItems());
}

bool ConfirmOnePatient(const RGR<IRisBase>& items) {
    return IsOnePatient(items) ||
           Warn(NViewRes::kTextSeveralPatients, NViewRes::kMbOkCancel) == NViewRes::kIdOk;
}

bool LoadIntoRecord(const RGR<IRisBase>& items, CViewedPatients& record, KeyNoteSelections* selections, bool quiet,
                    IRisList* list) {
    if (items.IsEmpty()) {
        Warn(NViewRes::kTextNothingSelected);
        return false;
    }
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    const bool directView = info->IsDirectViewEnabled() && (!info->GetActiveDeskTop() || info->IsMainDeskTop(nullptr));
    const bool priorView = CViewCommandHandler::Instance()->IsPriorViewEnabled();
    CDlgViewLoadResult result(GetMainWindow());
    // The store is asked for the folders of the selected studies together.
    const CStoreFolderScope folders(items);
    RGQ<CLoadItem> loads;
    BuildLoadItems(items, &loads, &result, directView, priorView);
    if (loads.IsEmpty()) {
        if (!quiet) result.DoModalWhenErrors();
        return false;
    }
    // The dialog's entry that last told each load item's outcome: reports
    // of items that never became load items sit between them.
    std::vector<int> outcome;
    auto execute = [&](CSelectionCreator* creator) {
        outcome.resize(loads.GetSize(), -1);
        for (int i = 0; i < loads.GetSize(); ++i) {
            PaintWaitingWindows();
            const int before = result.GetResult().GetSize();
            loads[i]->Execute(creator, &result, list);
            const int after = result.GetResult().GetSize();
            if (after > before) outcome[i] = after - 1;
        }
    };
    CSelectionCreator creator;
    execute(&creator);
    RGR<IRisBase> references;
    creator.Collect(&references);
    BuildLoadItems(references, &loads, &result, directView, priorView);
    execute(nullptr);
    if (result.DoModalWhenErrors() != IDOK) return false;
    RG<bool> results = result.GetResult();
    const std::vector<bool> loaded(results.begin(), results.end());
    for (int i = 0; i < loads.GetSize(); ++i) {
        if (outcome[i] < 0 || !loaded[static_cast<std::size_t>(outcome[i])]) continue;
        CDPatient* patient = loads[i]->m_patient.get();
        CDStudy* study = patient && patient->GetStudyCount() > 0 ? patient->GetStudy(0) : nullptr;
        if (!record.AddLoadItem(loads[i]) && study && selections) RemoveKeyNoteSelections(selections, study);
    }
    if (record.HasItems() || (record.GetOriginLock() && !record.GetOriginLock()->GetAETitle().IsEmpty())) {
        record.StartImports();
        return true;
    }
    Warn(NViewRes::kTextNothingLoaded);
    return false;
}

bool AddToViewer(const RGR<IRisBase>& items, IRisList* list) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CViewedPatients* record = info->GetViewedPatients();
    if (!record) return false;
    RGR<IRisBase> current;
    for (const ref_ptr<IRisBase>& item : items) current.Add(item.get());
    KeyNoteSelections selections;
    if (!LoadIntoRecord(current, *record, &selections, false, list)) return false;
    for (const ref_ptr<IRisBase>& item : info->GetActiveItems()) current.Add(item.get());
    RG<CDStudy*> studies;
    record->GetStudies(&studies);
    CViewDeskTop* viewer = ActiveViewer();
    if (CUIViewingMgr* mgr = viewer ? viewer->GetViewingMgr() : nullptr)
        mgr->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{studies});
    SetCurrentItems(current);
    if (viewer) viewer->SetScope(viewer->GetScope(), SCOPE_ALL);
    RefreshAfterLoad(selections);
    return true;
}

bool ShowInNewDeskTop(const RGR<IRisBase>& items, std::unique_ptr<CViewedPatients> record, bool empty) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    auto* parent = dynamic_cast<CLVDeskTop*>(system ? system->GetActiveDeskTop() : nullptr);
    auto* desk = new CViewDeskTop;
    desk->SetOpensEmpty(empty);
    info->AddDeskTop(desk, std::move(record));
    info->SetActiveItems(items);
    if (!desk->Create(parent, info->GetKeyModu())) {
        info->RemoveDeskTop(desk);
        // Windows that were made go with the desktop; it deletes itself.
        desk->CloseViewer(false, false);
        return false;
    }
    info->SetDeskTopBusy(desk, true);
    SetCurrentItems(items);
    if (CViewedPatients* viewed = info->GetViewedPatients(desk); viewed && viewed->GetImportCount() > 0)
        desk->ShowLoadProgress(0, -1);
    ExamNotesShown().RemoveAll();
    return true;
}

void SetCurrentItems(const RGR<IRisBase>& items) {
    if (!items.IsEmpty()) OpenWorklistItem(items[0]);
    CViewModuleInfo::Instance()->SetActiveItems(items);
    if (CViewDeskTop* viewer = ActiveViewer()) viewer->UpdatePreviousNext(items.GetSize() == 1);
}

void OpenWorklistItem(IRisBase* item) {
    CUIQueueGrid* grid = CurrentGrid();
    if (!grid || !item) return;
    grid->SetActiveItem(item);
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients();
    const ERisItem type = item->GetItemType();
    if (record && (type == RIS_ITEM_WORKLISTITEM || type == RIS_ITEM_PATIENT)) {
        grid->OpenItem(item, true);
        record->AddOpenedItem(item);
    }
}

void ApplyHangingProtocols(const RGR<IRisBase>& items, CVLayout* layout) {
    CViewDeskTop* viewer = ActiveViewer();
    CUIViewingArea* area = viewer ? viewer->GetViewingArea() : nullptr;
    if (!area) return;
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients();
    RG<CDStudy*> studies;
    if (record) record->GetStudies(&studies);
    CDImage* image = nullptr;
    if (items.GetSize() == 1 && items[0] && items[0]->GetItemType() == RIS_ITEM_IMAGE && !studies.IsEmpty())
        image = studies[0]->FindImage(CGUID(items[0]->GetDcmSet().GetString(NDcm::tagSOPInstanceUID)), false);
    if (layout) {
        area->ApplyHangingProtocol(layout, image);
        return;
    }
    if (CLVLayoutManager::Instance()->UpdateLayout(studies, items)) return;
    const RGR<CVLayout>& automated = area->GetAutomatedHangingProtocols();
    area->ApplyHangingProtocol(automated.IsEmpty() ? nullptr : automated[0], image);
}

void RemoveKeyNoteSelections(KeyNoteSelections* selections, const CDStudy* study) {
    std::erase_if(*selections, [study](const SKeyNoteSelection& s) { return s.study == study; });
}

void ShowKeyImagesOnly(const KeyNoteSelections& selections) {
    CUIViewingMgr* mgr = NLVAccessors::GetViewingMgr();
    if (!mgr) return;
    for (const SKeyNoteSelection& selection : selections) {
        mgr->SetModeKeyImagesOnly(selection.study, true);
        if (selection.noteUIDs.IsEmpty() || !selection.study) continue;
        if (CDKeyNote* note = CUIViewingMgr::GetMainKeyNote(*selection.study, selection.noteUIDs))
            if (CUIViewingArea* area = NLVAccessors::GetViewingArea()) area->SelectActiveKeyNote(selection.study, note);
    }
}

void ShowExamNotes() {
    CViewDeskTop* viewer = ActiveViewer();
    CDStudy* study = viewer ? viewer->GetActiveStudy() : nullptr;
    if (!study) return;
    const auto* loader = dynamic_cast<const CPacsStudyLoader*>(study->GetStudyLoader());
    if (!loader || !loader->IsExamNoteDisplayNeeded()) return;
    const CGUID uid = study->GetInstanceUID();
    RG<CGUID>& shown = ExamNotesShown();
    for (int i = 0; i < shown.GetSize(); ++i)
        if (shown[i] == uid) return;
    shown.Add(uid);
    IExamNotesEventHandler::DisplayExamNotes(loader);
}

void RefreshReports() {
    auto* viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    if (CReportArea* area = viewer ? viewer->GetReportArea() : nullptr) area->FinishReports();
}

void RefreshAfterLoad(const KeyNoteSelections& selections) {
    ShowKeyImagesOnly(selections);
    RefreshReports();
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    if (auto* host = dynamic_cast<CLVDeskTop*>(system ? system->GetActiveDeskTop() : nullptr)) {
        host->UpdateExtraCommands();
        if (CLVDeskTopWnd* wnd = host->GetLVDeskTopWnd()) wnd->ApplyFilteredShortcuts();
    }
    ShowExamNotes();
}

} // namespace NViewLoad
