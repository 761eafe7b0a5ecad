/*
 * Turns the pending items of one study into a patient tree held under a write lock, or marks the
 * study for import. Execute checks access first; LoadStudy then picks a loader, takes the lock and
 * only after that reads, leaving its results in m_writeLock, m_patient and m_importOnSave.
 * LoadStudy can succeed without a tree, so m_patient, not the return value, says whether there is
 * something to show. When the access check or the load fails, Execute calls Reset, which drops
 * lock, tree and study together.
 */
#include "viewing/core/loaditem.h"

#include "authority/audittrail.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "caseshelf/loadstrategy.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvselectionutils.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/rconnection.h"
#include "orderlink/rislist.h"
#include "orderlink/risutils.h"
#include "platform/ui/resources.h"
#include "svcbridge/database/localclient.h"
#include "tasklane/sources/archive/archiveloader.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "orderlink/risbase.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risitems.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/storefolders.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/dlgviewloadresult.h"

#include <cstdint>

CLoadItem::CLoadItem(ref_ptr<IRisStudy> study, bool archivePriors)
    : m_study(std::move(study)), m_archivePriors(archivePriors) {}

CLoadItem::~CLoadItem() = default;

void CLoadItem::CollectHandledUIDs(RG<CGUID>* seriesUIDs, RG<CGUID>* instanceUIDs) const {
    for (const ref_ptr<IRisBase>& item : m_handledItems) {
        if (!item) continue;
        if (item->GetItemType() == RIS_ITEM_SERIES)
            seriesUIDs->Add(CGUID(item->GetDcmSet().GetString(NDcm::tagSeriesInstanceUID)));
        else if (item->GetItemType() == RIS_ITEM_IMAGE)
            instanceUIDs->Add(CGUID(item->GetDcmSet().GetString(NDcm::tagSOPInstanceUID)));
    }
}

// Meant for the time after Execute, since LoadStudy sets m_importOnSave. Reset leaves that flag
// alone, but the emptied m_study gives an empty result after a failure.
ref_ptr<CViewCommandImport> CLoadItem::CreateImportCommand(CDPatient* patient) const {
    if (!m_importOnSave || !m_study || m_archivePriors) return {};
    CUIQueueGrid* grid = CLVListFacade::Config() ? CLVListFacade::Config()->GetActive() : nullptr;
    IRisListCtrl* listCtrl = grid ? grid->GetListCtrl() : nullptr;
    return ref_ptr<CViewCommandImport>(new CViewCommandImport(listCtrl, m_study.get(), m_handledItems, patient));
}

// ---- loading ----

namespace {

constexpr int kLogNoConnection = 32212;
constexpr EDB_LockType kViewerLock{2};
// Lock answers that refuse the study: nothing granted (the database names
// the holder then), or results 1, 2 and 4. Any other keeps the lock object.
bool IsRefusal(EDB_LockResult result) {
    const auto value = static_cast<std::uint32_t>(result);
    return value == 0 || value == 1 || value == 2 || value == 4;
}

CString Text(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

} // namespace

void CLoadItem::AddItem(IRisBase* item) {
    if (m_wholeStudyLoaded || !item) return;
    // The study itself: the whole study is wanted.
    if (m_study && item == static_cast<IRisBase*>(m_study.get())) m_pendingItems.RemoveAll();
    // The pending items decide whether Execute runs and what m_handledItems receives, not what is
    // read: LoadSelected passes no UIDs to the loader. With [A] pending, adding the study gives
    // [study], and a later B gives [study, B].
    m_pendingItems.Add(item);
}

void CLoadItem::Reset() {
    m_writeLock.reset();
    m_patient.reset();
    m_study = ref_ptr<IRisStudy>();
}

bool CLoadItem::IsLockedForEditing() const {
    // A kept lock object is not enough: with result 2 the study does not count as editable.
    // TakeWriteLock makes no lock object for a PACS study, so the answer is false there too.
    return m_writeLock && static_cast<std::uint32_t>(m_writeLock->GetResult()) != 2;
}

ref_ptr<CSDB_Local_Client> CLoadItem::LocalClient() {
    // The flag, not the pointer, records that the question was put, so a null client is not asked
    // for again.
    if (!m_localClientAsked && m_study) {
        m_localClientAsked = true;
        m_localClient = NLVSelectionUtils::GetClient(m_study.get());
    }
    return m_localClient;
}

void CLoadItem::Execute(CSelectionCreator* creator, CDlgViewLoadResult* result, IRisList* list) {
    if (m_pendingItems.IsEmpty()) return;
    CString error;
    if (!m_study) {
        NDcm::CSet none;
        result->Add(none, Text(NViewRes::kTextNoStudy), false);
        Reset();
    } else if (!CanModifyStudy()) {
        result->AddFailure(m_study.get(), Text(NViewRes::kTextNoAccess));
        Reset();
    } else if (!LoadStudy(creator, &error, list)) {
        result->AddFailure(m_study.get(), error);
        Reset();
    } else if (m_patient) {
        if (IsLockedForEditing())
            result->AddResult(m_study.get(), Text(NViewRes::kTextLoadedLocked));
        else
            result->AddSuccess(m_study.get(), Text(NViewRes::kTextLoaded));
    } else if (m_archivePriors) {
        result->AddFailure(m_study.get(), Text(NViewRes::kTextNoLocalCopy));
    } else {
        result->AddSuccess(m_study.get(), Text(NViewRes::kTextImportOnSave));
    }
    // Done after every outcome, failures included, so that a second Execute without new items
    // returns at once and reports nothing twice.
    for (const ref_ptr<IRisBase>& item : m_pendingItems) m_handledItems.Add(item.get());
    m_pendingItems.RemoveAll();
}

bool CLoadItem::CanModifyStudy() const {
    if (!m_study) return false;
    // The level tested depends on the user: ACCESS_SAVE with both rights, otherwise ACCESS_VIEW.
    // True therefore means that the study may be opened, not that it may be changed.
    const bool change = CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::SaveChanges) &&
                        CPrincipalPermission::StudyModifier().Demand();
    return NRUtils::IsAccessAllowed(change ? ACCESS_SAVE : ACCESS_VIEW, m_study->GetDcmSet());
}

bool CLoadItem::LoadStudy(CSelectionCreator* creator, CString* error, IRisList* list) {
    error->Empty();
    if (!m_study) {
        *error = Text(NViewRes::kTextNoStudyItem);
        return false;
    }
    IRisBase* study = m_study.get();
    const bool pacs = NLVSelectionUtils::IsPACSItem(study), archive = NLVSelectionUtils::IsArcheonItem(study);
    // A null list makes the cast null and m_importOnSave false; the flag is raised again below
    // when no loader is found.
    auto* connection = dynamic_cast<IRConnection*>(list);
    m_importOnSave = connection && !connection->GetQRClient() && !pacs && !archive &&
                     !NLVSelectionUtils::IsDICOMVolumeItem(study);

    const CGUID uid(m_study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID));
    const ref_ptr<CSDB_Local_Client> shared = CLVListFacade::LocalDBClient();
    const auto storeLoader = [&]() -> std::unique_ptr<CDStudyLoader> {
        CString folder;
        if (NViewLoad::GetStoreFolder(shared.get(), uid, &folder))
            return std::make_unique<NCaseShelf::CLoadStrategy>(folder, false, false);
        return nullptr;
    };
    // The store's copy first; a study the store does not hold (a medium's)
    // is read through the list that shows it.
    std::unique_ptr<CDStudyLoader> loader;
    // For PACS and archive studies the list comes first, and the store is asked only when no list
    // was passed.
    if (shared && !pacs && !archive) loader = storeLoader();
    if (!loader) {
        if (list) {
            loader = list->CreateStudyLoader(m_study.get());
            // A node's placeholder loader reads nothing: the study is
            // imported instead.
            if (loader && !loader->IsValid()) loader.reset();
        }
        else if (!shared)
            return false;
        else if (pacs || archive)
            loader = storeLoader();
    }

    // Nothing can read the study directly. A configured retrieve AE title leaves the import as the
    // way to get it; without one the load ends here, before any lock is taken.
    if (!loader) {
        if (CViewModuleInfo::Instance()->GetRetrieveAETitle().IsEmpty()) {
            *error = Text(NViewRes::kTextNoConnection);
            NGEventLog::LogIf(NGEventLog::Error, kLogNoConnection, [] {
                return NGEventLog::CMessage(L"No Connection with database for selected item");
            });
            return false;
        }
        m_importOnSave = true;
    }
    // The lock comes before the read, so that what is read is already covered by it. The loader,
    // possibly null, is passed because an archive loader brings the client to lock through.
    if (!TakeWriteLock(error, loader.get())) return false;

    if (loader) {
        CDStudyLoader* used = loader.get();
        if (LoadSelected(creator, used)) {
            // The first study takes the loader over only now; after a failed read it is destroyed
            // when this method returns.
            m_patient->GetStudy(0)->SetStudyLoader(std::move(loader));
            CAuditTrail::Instance()->Write(
                CAuditTrailMessage(AUDIT_STUDY_LOADED, L"Study loaded for viewing", uid.ToString()));
            return true;
        }
        if (archive) {
            *error = Text(NViewRes::kTextArchiveNotLoadable);
            return false;
        }
        if (NLVSelectionUtils::IsOstrelItem(study)) {
            *error = Text(NViewRes::kTextStoreNotLoadable);
            return false;
        }
    }
    // Reached without a loader, or when LoadSelected failed for a study that is neither an archive
    // nor an Ostrel item. True then says only that the user may import.
    if (CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ImportStudy)) return true;
    *error = Text(NViewRes::kTextMayNotImport);
    return false;
}

bool CLoadItem::TakeWriteLock(CString* error, CDStudyLoader* loader) {
    if (NLVSelectionUtils::IsPACSItem(m_study.get())) return true;
    ref_ptr<CSDB_QR_Client> client;
    if (auto* archiveLoader = dynamic_cast<CStudyLoaderArcheon*>(loader))
        client = static_cast<CSDB_QR_Client*>(archiveLoader->GetClient());
    else if (NLVSelectionUtils::IsArcheonItem(m_study.get()))
        client = NLVSelectionUtils::GetClientQR(m_study.get());
    else if (NLVSelectionUtils::IsOstrelItem(m_study.get()))
        client = LocalClient().get();
    else
        client = CLVListFacade::LocalDBClient().get();
    auto lock = std::make_unique<CAutoWriteLock>(
        client, CGUID(m_study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)), kViewerLock);
    // Starts as 0, which IsRefusal counts as a refusal. The answer matters only when GetWriteLock
    // returns false: false with 0 or 4 fails the item, false with 3 keeps the lock object and goes
    // on.
    EDB_LockResult answer{};
    // Without a client the lock is refused with the database's error 8 and no result: the item fails.
    if (!lock->GetWriteLock(&answer) && IsRefusal(answer)) {
        *error = NLVCommonUtils::FormatError(lock.get());
        if (error->IsEmpty()) *error = Text(NViewRes::kTextLockRefused);
        return false;
    }
    m_writeLock = std::move(lock);
    return true;
}

bool CLoadItem::LoadSelected(CSelectionCreator* creator, CDStudyLoader* loader) {
    // Both UID lists are empty whatever items are pending; m_wholeStudyLoaded is set afterwards,
    // so AddItem ignores further items.
    std::unique_ptr<CDPatient> loaded = loader->Load(RG<CGUID>(), RG<CGUID>());
    if (!loaded || loaded->IsEmpty()) return false;
    for (int i = 0; i < loaded->GetStudyCount(); ++i)
        for (int j = 0; j < loaded->GetStudy(i)->GetSeriesCount(); ++j) loaded->GetStudy(i)->GetSeries(j)->SortImages();
    if (m_patient) {
        if (!m_patient->Merge(loaded.get())) return false;
    } else {
        m_patient = std::move(loaded);
    }
    m_wholeStudyLoaded = true;
    CDStudy* first = m_patient->GetStudy(0);
    // Without a creator a study with no series counts as not loaded; with one it is accepted and
    // handed to CollectReferences.
    if (!creator) return first->GetSeriesCount() > 0;
    NViewLoad::CollectReferences(creator, first);
    return true;
}
