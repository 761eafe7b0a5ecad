/*
 * Keeps what one viewer desktop has on show: loaded studies, studies still being imported, and the
 * locks and commands that came with them. A load item enters through AddLoadItem, which makes a
 * loaded or a pending entry, and a tree delivered later is merged into the entry with the same
 * study UID. Both ways of adding insist on a valid study UID, and lookups go by that UID. At the
 * end DeleteAll must run before Release, since Release drops the import references that DeleteAll
 * cancels or detaches.
 */
#include "viewing/core/viewedpatients.h"

#include "basecraft/gkey.h"
#include "common/desktop/lvaccessors.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "orderlink/risbase.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/loaditem.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "widgetry/messageboxes.h"

#include <utility>

namespace {

// The instance UIDs of the presentation states and structured reports of a tree.
class CNonImageUIDs : public CDTreeVisitor {
public:
    // Images are left out of the walk, as only the UIDs of states and reports are wanted.
    CNonImageUIDs() { m_bVisitImages = false; }
    RG<CGUID> m_states;
    RG<CGUID> m_reports;

private:
    bool OnPresentationState(CDPresentationState* state) override {
        m_states.Add(state->GetInstanceUID());
        return true;
    }
    bool OnStructuredReport(CDStructuredReport* report) override {
        m_reports.Add(report->GetInstanceUID());
        return true;
    }
};

// A null patient or one without studies gives a default UID, which the adding methods refuse as
// invalid.
CGUID FirstStudyUID(const CDPatient* patient) {
    return patient && !patient->IsEmpty() ? patient->GetStudy(0)->GetInstanceUID() : CGUID();
}

// A box over the active desktop's window.
void ViewedWarning(unsigned textId, unsigned captionId) {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    CUIDeskTop* desk = system ? system->GetActiveDeskTop() : nullptr;
    NUIWndUtils::MessageBoxW(textId, captionId, NViewRes::kMbOk | NViewRes::kMbIconWarning,
                             desk ? desk->GetWindow() : nullptr);
}

// The getters return references, so an index out of range needs a list that outlives the call;
// this one is shared and stays empty.
const RG<CGUID>& NoUIDs() {
    static const RG<CGUID> s_none;
    return s_none;
}

} // namespace

// ---- CViewedPatient ----

CViewedPatient::CViewedPatient(std::unique_ptr<CDPatient> patient, const RG<CGUID>& seriesUIDs,
                               const RG<CGUID>& instanceUIDs)
    : m_patient(std::move(patient)),
      m_studyUID(FirstStudyUID(m_patient.get())),
      m_seriesUIDs(seriesUIDs),
      m_instanceUIDs(instanceUIDs) {}

// The null m_patient is what marks the entry as pending. Once Merge has set it, FindStudy answers
// with the study and no longer with the import, though m_import is kept.
CViewedPatient::CViewedPatient(const CGUID& studyUID, const RG<CGUID>& seriesUIDs, const RG<CGUID>& instanceUIDs,
                               ref_ptr<CViewCommandImport> import)
    : m_studyUID(studyUID), m_seriesUIDs(seriesUIDs), m_instanceUIDs(instanceUIDs), m_import(std::move(import)) {}

// Defined here because the header only declares CDPatient, and the unique_ptr needs the complete
// type to delete it.
CViewedPatient::~CViewedPatient() = default;

CDStudy* CViewedPatient::GetFirstStudy() const {
    return m_patient && !m_patient->IsEmpty() ? m_patient->GetStudy(0) : nullptr;
}

bool CViewedPatient::Merge(CDPatient* loaded, RG<CDPresentationState*>* newStates,
                           RG<CDStructuredReport*>* newReports) {
    if (!m_studyUID.IsValid() || !loaded || loaded->IsEmpty()) return false;
    // A pending entry has no tree to merge into, so it first gets a patient and one study, both
    // initialised from the delivered ones.
    if (!m_patient) {
        auto patient = std::make_unique<CDPatient>();
        patient->Init(*loaded);
        auto study = std::make_unique<CDStudy>();
        study->Init(*loaded->GetStudy(0));
        patient->AddStudy(std::move(study));
        m_patient = std::move(patient);
    }

    // UIDs are noted before the merge and looked up after it. Pointers into the delivered tree
    // would not do: AddOrMergePatient frees that tree on return, while the lists must name objects
    // the entry owns.
    CNonImageUIDs uids;
    uids.VisitPatient(loaded);
    if (!m_patient->Merge(loaded)) return false;

    // The studies are searched in order and the search stops at the first hit, so one noted UID
    // adds at most one object. A UID that is not found adds nothing, and a null list skips the
    // search.
    const auto collect = [this](const RG<CGUID>& wanted, auto find, auto* out) {
        if (!out) return;
        for (const CGUID& uid : wanted)
            for (int i = 0; i < m_patient->GetStudyCount(); ++i)
                if (auto* found = find(m_patient->GetStudy(i), uid)) {
                    out->Add(found);
                    break;
                }
    };
    collect(uids.m_states, [](CDStudy* s, const CGUID& uid) { return s->FindPresentationState(uid); }, newStates);
    collect(uids.m_reports, [](CDStudy* s, const CGUID& uid) { return s->FindStructuredReport(uid); }, newReports);

    CDStudy* study = GetFirstStudy();
    // Without a viewing manager the merge still counts as done; only the stacks are not rebuilt.
    if (CUIViewingMgr* mgr = NLVAccessors::GetViewingMgr(); mgr && study) mgr->GetStudyInfo(*study).CreateStacks();

    // The rebuilt stacks' contexts belong to the desktop that shows them.
    if (CUIViewport* active = NLVAccessors::GetActiveViewport())
        if (CUIViewingArea* area = active->GetViewingArea()) {
            RG<CUISeriesArea*> areas;
            area->GetAllSeriesAreas(&areas);
            for (CUISeriesArea* seriesArea : areas)
                for (int i = 0; i < seriesArea->GetViewportCount(); ++i)
                    if (CUIViewport* viewport = seriesArea->GetViewportAt(i))
                        if (CVImageContext* context = viewport->GetImageContext())
                            context->SetDesktop(area->GetDeskTop());
        }
    return true;
}

// ---- CViewedPatients ----

CViewedPatients::CViewedPatients() = default;

CViewedPatients::~CViewedPatients() {
    Release();
    m_originLock.reset();
}

void CViewedPatients::GetStudies(RG<CDStudy*>* studies) const {
    for (const auto& entry : m_entries.Items())
        if (CDPatient* patient = entry->GetPatient())
            for (int i = 0; i < patient->GetStudyCount(); ++i) studies->Add(patient->GetStudy(i));
}

CDPatient* CViewedPatients::GetPatient(int index) const {
    return index >= 0 && index < GetCount() ? m_entries[index]->GetPatient() : nullptr;
}

CGUID CViewedPatients::GetStudyUID(int index) const {
    return index >= 0 && index < GetCount() ? m_entries[index]->GetStudyUID() : CGUID();
}

const RG<CGUID>& CViewedPatients::GetSeriesUIDs(int index) const {
    return index >= 0 && index < GetCount() ? m_entries[index]->GetSeriesUIDs() : NoUIDs();
}

const RG<CGUID>& CViewedPatients::GetInstanceUIDs(int index) const {
    return index >= 0 && index < GetCount() ? m_entries[index]->GetInstanceUIDs() : NoUIDs();
}

// An origin lock that has only a host name does not count here, though IsOriginLocked does honour
// it.
bool CViewedPatients::HasItems() const {
    return GetCount() > 0 || (m_originLock && !m_originLock->GetAETitle().IsEmpty());
}

// A true result has two forms when import is given: a loaded study sets *study and leaves *import
// alone, while a pending one leaves *study null and sets *import, possibly to null. Without import
// a pending entry is passed over, so the result is false.
bool CViewedPatients::FindStudy(const CGUID& studyUID, CDStudy** study, ref_ptr<CViewCommandImport>* import) const {
    if (study) *study = nullptr;
    if (!studyUID.IsValid()) return false;
    for (const auto& entry : m_entries.Items()) {
        if (!(entry->GetStudyUID() == studyUID)) continue;
        if (CDStudy* first = entry->GetFirstStudy()) {
            if (study) *study = first;
            return true;
        }
        if (import) {
            *import = entry->GetImport();
            return true;
        }
    }
    return false;
}

// FindStudy without an import argument sees loaded studies only; the second loop catches the
// pending ones.
bool CViewedPatients::ContainsStudy(const CGUID& studyUID) const {
    if (FindStudy(studyUID, nullptr)) return true;
    for (const auto& entry : m_entries.Items())
        if (entry->GetStudyUID() == studyUID) return true;
    return false;
}

bool CViewedPatients::AddLoadItem(CLoadItem* item) {
    if (!item || !item->m_study) return false;
    // The tree leaves the item at once, so it is gone from the item even when adding fails. The
    // write lock is moved only at the end, so after a failure it is still the item's.
    std::unique_ptr<CDPatient> patient = std::move(item->m_patient);
    if (patient) {
        // The move hands over the pointer, not the object, so this address stays valid while the
        // new entry owns the patient.
        CDPatient* kept = patient.get();
        if (!AddPatient(std::move(patient), item->m_loadedSeriesUIDs, item->m_loadedInstanceUIDs)) return false;
        if (ref_ptr<CViewCommandImport> import = item->CreateImportCommand(kept)) AddImport(import);
    } else {
        // With no tree delivered, the study UID can only come from the item's own data set.
        const CGUID studyUID(item->m_study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID));
        if (!studyUID.IsValid()) return false;
        // A loaded study may do without an import command, but a pending one would have nothing to
        // bring it, so the user is warned and no entry is made.
        ref_ptr<CViewCommandImport> import = item->CreateImportCommand(nullptr);
        if (!import) {
            ViewedWarning(NViewRes::kTextNoImport, NViewRes::kCaptionNoImport);
            return false;
        }
        RG<CGUID> seriesUIDs, instanceUIDs;
        item->CollectHandledUIDs(&seriesUIDs, &instanceUIDs);
        if (!AddPendingPatient(studyUID, seriesUIDs, instanceUIDs, import)) return false;
        AddImport(import);
    }
    AddLock(std::move(item->m_writeLock));
    return true;
}

bool CViewedPatients::AddPatient(std::unique_ptr<CDPatient> patient, const RG<CGUID>& seriesUIDs,
                                 const RG<CGUID>& instanceUIDs) {
    if (!patient) return false;
    if (FindStudy(FirstStudyUID(patient.get()), nullptr)) {
        ViewedWarning(NViewRes::kTextStudyShown, NViewRes::kCaptionStudyShown);
        return false;
    }
    auto entry = std::make_unique<CViewedPatient>(std::move(patient), seriesUIDs, instanceUIDs);
    // The entry takes its UID from the patient's first study, so a patient without studies is
    // refused here and freed with the entry.
    if (!entry->GetStudyUID().IsValid()) return false;
    m_entries.Add(std::move(entry));
    return true;
}

bool CViewedPatients::AddPatient(std::unique_ptr<CDPatient> patient) {
    return AddPatient(std::move(patient), NoUIDs(), NoUIDs());
}

bool CViewedPatients::AddPendingPatient(const CGUID& studyUID, const RG<CGUID>& seriesUIDs,
                                        const RG<CGUID>& instanceUIDs, ref_ptr<CViewCommandImport> import) {
    if (!studyUID.IsValid()) return false;
    // Passed only so that FindStudy counts pending entries as well; its value is not used. A study
    // already known either way is refused, without a message.
    ref_ptr<CViewCommandImport> existing;
    if (FindStudy(studyUID, nullptr, &existing)) return false;
    m_entries.Add(std::make_unique<CViewedPatient>(studyUID, seriesUIDs, instanceUIDs, std::move(import)));
    return true;
}

bool CViewedPatients::AddOrMergePatient(std::unique_ptr<CDPatient> patient, RG<CDPresentationState*>* newStates,
                                        RG<CDStructuredReport*>* newReports) {
    const CGUID studyUID = FirstStudyUID(patient.get());
    // Pending entries match too, which is how a delivered import fills the entry that waited for
    // it. The patient stays owned by this call during the merge and is freed on return. A null
    // patient matches no entry, as entries have valid UIDs, and AddPatient then refuses it.
    for (const auto& entry : m_entries.Items())
        if (entry->GetStudyUID() == studyUID) return entry->Merge(patient.get(), newStates, newReports);
    return AddPatient(std::move(patient));
}

void CViewedPatients::AddLock(std::unique_ptr<CAutoWriteLock> lock) {
    if (lock) m_locks.Add(std::move(lock));
}

// The lock remains owned here; the pointer is good until Release or ReleaseLocks.
CAutoWriteLock* CViewedPatients::FindLock(const CGUID& studyUID) const {
    for (const auto& lock : m_locks.Items())
        if (lock->GetUIDStudy() == studyUID) return lock.get();
    return nullptr;
}

void CViewedPatients::SetOriginLock(std::unique_ptr<CAutoOriginLock> lock) { m_originLock = std::move(lock); }

// An AE title on the lock decides alone. With title "ARCH1" and host "pc1" on the lock, a query
// for "arch1" and "pc9" is true, but one for "ARCH2" and "pc1" is false, because the host is not
// looked at.
bool CViewedPatients::IsOriginLocked(const CString& aeTitle, const CString& hostName) const {
    if (!m_originLock) return false;
    if (!m_originLock->GetAETitle().IsEmpty()) return m_originLock->GetAETitle().CompareNoCase(aeTitle) == 0;
    return !m_originLock->GetHostName().IsEmpty() && m_originLock->GetHostName().CompareNoCase(hostName) == 0;
}

// Null is not filtered out; StartImports and DeleteAll skip it.
void CViewedPatients::AddImport(ref_ptr<CViewCommandImport> import) { m_imports.Add(import.get()); }

ref_ptr<CViewCommandImport> CViewedPatients::GetImport(int index) const {
    return index >= 0 && index < m_imports.GetSize() ? ref_ptr<CViewCommandImport>(m_imports[index]) : ref_ptr<CViewCommandImport>();
}

void CViewedPatients::StartImports() {
    for (const ref_ptr<CViewCommandImport>& import : m_imports)
        if (import && !import->IsQueued()) import->Queue();
}

void CViewedPatients::AddOpenedItem(IRisBase* item) { m_openedItems.Add(item); }

void CViewedPatients::DeleteAll() {
    // Read once before the loop, so one call treats all imports alike.
    const bool cancel = IsCancelImportOnExit();
    for (const ref_ptr<CViewCommandImport>& import : m_imports) {
        if (!import) continue;
        if (cancel) import->CancelImport();
        else import->DetachImport();
    }
}

void CViewedPatients::Release() {
    m_entries.RemoveAll();
    m_locks.RemoveAll();
    m_imports.RemoveAll();
    // Checked after the lists are emptied, so entries and write locks go even when the worklist
    // items are to stay open.
    if (!IsAutoCloseWorklistItem()) return;
    for (const ref_ptr<IRisBase>& item : m_openedItems) {
        ILVQueueGridMgr* grids = CLVListFacade::Config();
        if (CUIQueueGrid* grid = grids ? grids->GetActive() : nullptr) grid->OpenItem(item.get(), false);
    }
}

void CViewedPatients::ReleaseLocks() { m_locks.RemoveAll(); }

bool CViewedPatients::IsCancelImportOnExit() {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CGKey key;
    if (!info->HasRecord() || !key.OpenIfExists(info->GetKeyUser(), L"DirectView")) return true;
    // A missing value reads as 1 and cancels. Only 1 cancels: a stored 0 or 2 lets the imports go
    // on detached.
    return key.GetTagInt(L"CancelImportOnExit", 1) == 1;
}

bool CViewedPatients::IsAutoCloseWorklistItem() {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    // Without a record the answer is true and the module information is not asked for the setting.
    return !info->HasRecord() || info->IsAutoCloseWorklistItem();
}
