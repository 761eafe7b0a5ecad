// The viewing service of CViewCommandHandler: studies handed over by other
// modules shown in a new viewer desktop, an image selected, and what the
// active viewer desktop shows.
#include "viewing/core/viewcommandhandler.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/rislist.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/secondarycapture.h"
#include "tagstream/tags.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "viewing/core/changenotifier.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/vieweditem.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewingdbclient.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"

namespace {

constexpr int kOriginDataSelection = 3;

} // namespace

// Unless the active desktop is a CLVDeskTop whose module origin is kOriginDataSelection, this
// returns false before touching the two vectors, and the caller still owns what is in them. Past
// that check, either vector alone is enough to skip the loading: what was handed in is shown as
// given, and only a call with neither reads the selection itself.
bool CViewCommandHandler::View(const RGR<IRisBase>& selection, std::vector<std::unique_ptr<CDPatient>>* patients,
                               std::vector<std::unique_ptr<CAutoWriteLock>>* locks) {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    auto* active = dynamic_cast<CLVDeskTop*>(system ? system->GetActiveDeskTop() : nullptr);
    if (!active || static_cast<int>(active->GetModuleOrigin()) != kOriginDataSelection) return false;
    auto record = std::make_unique<CViewedPatients>();
    if (patients || locks) {
        // The record owns them from now on, whatever becomes of the view.
        if (patients) {
            for (auto& patient : *patients) record->AddPatient(std::move(patient));
            // The moves leave null pointers behind, so the vector is emptied to keep the caller
            // from meeting them.
            patients->clear();
        }
        if (locks) {
            for (auto& lock : *locks) record->AddLock(std::move(lock));
            locks->clear();
        }
    } else {
        ILVQueueGridMgr* grids = CLVListFacade::Config();
        CUIQueueGrid* grid = grids ? grids->GetActive() : nullptr;
        // The reference keeps the list alive while LoadIntoRecord works with the raw pointer;
        // without an active grid the load runs with a null list.
        const ref_ptr<IRisList> list = grid ? grid->GetList() : ref_ptr<IRisList>();
        NViewLoad::KeyNoteSelections selections;
        if (!NViewLoad::LoadIntoRecord(selection, *record, &selections, false, list.get())) return false;
    }
    if (!NViewLoad::ShowInNewDeskTop(selection, std::move(record))) return false;
    // Reached only when the selection got its desktop; a failed load or show has returned before
    // this.
    NViewLoad::ApplyHangingProtocols(selection, nullptr);
    NViewLoad::RefreshReports();
    return true;
}

bool CViewCommandHandler::ViewInDesktop(const RGR<IRisBase>& selection) {
    if (selection.IsEmpty() || !CViewModuleInfo::Instance()->GetActiveDeskTop()) return false;
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    CUIQueueGrid* grid = grids ? grids->GetActive() : nullptr;
    const ref_ptr<IRisList> list = grid ? grid->GetList() : ref_ptr<IRisList>();
    return ViewSelectionInCurrentDesktop(selection, list.get());
}

// Wraps the capture in a small patient tree of its own, one study with one series, because
// AddPatient takes ownership of what it gets while the displayed patient has to stay where it is.
bool CViewCommandHandler::AddSecondaryCapture(CUIViewport* viewport) {
    CUIViewingArea* area = viewport ? viewport->GetViewingArea() : nullptr;
    if (!area || !area->OnCreateSecondaryCapture(viewport)) return false;
    CVImageContext* context = viewport->GetImageContext();
    CDImage* shown = context ? context->GetImage() : nullptr;
    CDStudy* study = shown ? shown->GetStudy() : nullptr;
    CDPatient* patient = study ? study->GetPatient() : nullptr;
    if (!patient) return false;
    std::unique_ptr<CDSeries> series = NVSecondaryCapture::CreateSeriesFromViewport(viewport, L"Secondary Capture");
    if (!series) return false;
    // The number is asked of the displayed study, since the study object made below knows nothing
    // of the series already there.
    series->InsertValue(NDcm::tagSeriesNumber, study->GetNewSeriesNumber());
    auto captured = std::make_unique<CDStudy>();
    // In DICOM this UID identifies the study, so the capture counts as a further series of the
    // displayed study and not as a study of its own.
    captured->InsertValue(NDcm::tagStudyInstanceUID, study->GetInstanceUID());
    captured->AddSeries(std::move(series));
    auto tree = std::make_unique<CDPatient>();
    tree->Init(*patient);
    tree->AddStudy(std::move(captured));
    return AddPatient(std::move(tree));
}

bool CViewCommandHandler::AddPatient(std::unique_ptr<CDPatient> patient) {
    return AddPatientTo(CViewModuleInfo::Instance()->GetActiveDeskTop(), std::move(patient));
}

// Takes the patient by value, so it is gone for the caller even when the result is false. Without
// a desktop, a record for it or a patient, it returns before the notifier exists and no client is
// told.
bool CViewCommandHandler::AddPatientTo(CUIDeskTop* desk, std::unique_ptr<CDPatient> patient) {
    CViewedPatients* record = desk ? CViewModuleInfo::Instance()->GetViewedPatients(desk) : nullptr;
    if (!record || !patient) return false;
    // Declared first: it tells the clients after the merge, failed or not.
    CChangeNotifier notifier(record, NViewEvents::GetDispatcher());
    // Has to come before the merge, because the patient is moved away there and the pointer is no
    // longer ours to use.
    notifier.VisitPatient(patient.get());
    RG<CDPresentationState*> states;
    RG<CDStructuredReport*> reports;
    if (!record->AddOrMergePatient(std::move(patient), &states, &reports)) return false;
    // A null desk gives no record above, so desk is valid here. The merge filled the states, and
    // they are announced only after it succeeded; a desktop without a viewing manager still counts
    // as success.
    if (CUIViewingMgr* mgr = desk->GetViewingMgr())
        for (int i = 0; i < states.GetSize(); ++i) mgr->NotifyAddPresentationState(states[i]);
    return true;
}

// True means that an image was given, not that it is shown: without a viewing manager nobody is
// notified and the result is the same. The frame goes into the message unchecked.
bool CViewCommandHandler::SelectImage(const CDImage* image, int frame) {
    if (!image) return false;
    if (CUIViewingMgr* mgr = NLVAccessors::GetViewingMgr())
        mgr->TSubject<CUIMsgSelectImage>::NotifyObservers(CUIMsgSelectImage{image, frame, false, 0, false});
    return true;
}

// Appends to the caller's vector without clearing it, and adds nothing when there is no record.
void CViewCommandHandler::GetViewedItems(std::vector<std::unique_ptr<IViewedItem>>* items) {
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients();
    if (!record) return;
    for (int i = 0; i < record->GetCount(); ++i) {
        CDPatient* patient = record->GetPatient(i);
        CDStudy* first = patient && patient->GetStudyCount() > 0 ? patient->GetStudy(0) : nullptr;
        // An entry without a patient, or whose patient has no study, takes the study UID from the
        // record instead.
        const CGUID study = first ? first->GetInstanceUID() : record->GetStudyUID(i);
        const RG<CGUID>& series = record->GetSeriesUIDs(i);
        const RG<CGUID>& instances = record->GetInstanceUIDs(i);
        // Series take precedence over instances. An entry with two series UIDs gives two items
        // whatever its instances, one with neither list gives a single item for the whole study,
        // and one with three instance UIDs of which the study holds two gives two items.
        if (!series.IsEmpty()) {
            for (int j = 0; j < series.GetSize(); ++j) items->push_back(std::make_unique<CViewedItem>(study, series[j]));
        } else if (instances.IsEmpty()) {
            items->push_back(std::make_unique<CViewedItem>(study));
        } else if (first) {
            // These items also need the series and class UIDs, which come from the image itself,
            // so an entry without a study object adds nothing here.
            for (int j = 0; j < instances.GetSize(); ++j)
                if (const CDImage* image = first->FindImage(instances[j], false))
                    items->push_back(std::make_unique<CViewedItem>(study, image->GetSeries()->GetInstanceUID(),
                                                                   image->GetClassUID(), image->GetInstanceUID()));
        }
    }
}

// Compares only the first study of each patient, so a UID that belongs to a later study is not
// found. The first match wins, and the pointer returned is not the caller's to delete.
CDPatient* CViewCommandHandler::FindPatient(const CGUID& studyUID) {
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients();
    if (!record) return nullptr;
    for (int i = 0; i < record->GetCount(); ++i) {
        CDPatient* patient = record->GetPatient(i);
        if (patient && patient->GetStudyCount() > 0 && patient->GetStudy(0)->GetInstanceUID() == studyUID)
            return patient;
    }
    return nullptr;
}

bool CViewCommandHandler::IsBusy() {
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients();
    if (!record) return false;
    // A single unfinished import settles the answer; the database client is asked only when there
    // is none.
    for (int i = 0; i < record->GetImportCount(); ++i)
        if (const ref_ptr<CViewCommandImport> import = record->GetImport(i); import && !import->IsFinished())
            return true;
    // New images of a viewed study are still being read or handed over.
    const ref_ptr<CViewing_DB_Client> client = CViewModuleInfo::Instance()->GetDBClient();
    return client && client->IsProcessing();
}
