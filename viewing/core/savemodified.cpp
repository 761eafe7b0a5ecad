/*
 * Applies the outcome of leaving a viewer to the viewed studies and writes them out, steered by
 * one mask of change bits. SavePresentationStates, SetStatus, UpdateKeyNotes and FinishReports
 * each test their own bit and work on the studies or the report area, so they have to run before
 * SaveAll, which stores what they left behind. SetStatus also records, per list position, which
 * studies it turned authorised; SaveAll hands that flag to SaveStudy, where it leads to report
 * verification and key image sending. SaveStudy then picks one of three routes: the source's own
 * saver, a work file added to the database, or an update of the stored study. NotifyRis reads each
 * study's current status ID, so it too depends on SetStatus having run.
 */
#include "viewing/core/savemodified.h"

#include "basecraft/bitmask.h"
#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvsavecontexts.h"
#include "common/services/autoroute.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "modelcore/studyloader.h"
#include "modelcore/studystate.h"
#include "modelcore/treevisitor.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/psgroup.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/username.h"
#include "caseshelf/savestrategy.h"
#include "viewing/core/viewchanges.h"
#include "viewing/core/reportarea.h"
#include "viewing/core/storefolders.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <climits>

namespace {

// The bits a study saved by its own source's saver cares about.
constexpr unsigned long kSourceSaverBits =
    VC_NEW_STATUS | VC_NEW_OBJECTS | VC_PRESENTATION_STATES | VC_REPORTS | VC_KEY_NOTE | VC_OTHER_OBJECT;

bool SkipsStudy(const RG<CGUID>& uids, const CGUID& uid) {
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

constexpr int kLogUnlocked = 32233, kLogSourceSaveFailed = 32237, kLogTriggerFailed = 32238,
              kLogNoClient = 32239, kLogNoWorkName = 32240, kLogWorkNotSaved = 32241, kLogNotAdded = 32242,
              kLogNotUpdated = 32243, kLogKeyImagesNotSent = 32244, kLogNoKeyImages = 32245,
              kLogAutoRouted = 32246, kLogNotAutoRouted = 32247, kLogNotSpecial = 32248, kLogNoListType = 32249,
              kLogNoListControl = 32250, kLogSending = 32251;
// SaveStudy casts these numbers to EForwardiaTriggers for the auto-routing; SaveBySource passes
// the second one directly to the database client.
constexpr unsigned kTriggerKeyImages = 2, kTriggerSaveAfterViewing = 3;

// The SOP instance UIDs of the objects not stored yet.
class CCollectNewUIDs : public CDTreeVisitor {
public:
    // The list belongs to the caller and is appended to, so entries already in it stay.
    explicit CCollectNewUIDs(RG<CGUID>* uids) : m_uids(uids) {}
    bool OnImage(CDImage* image) override { return Collect(image); }
    bool OnNonImageIOD(CDNonImageIOD* object) override { return Collect(object); }

private:
    // Images and other objects go through the same test: only those with status dataCreated are
    // added, and the result is true either way.
    bool Collect(CDDicomIOD* object) {
        if (object->GetDataStatus() == NDcm::dataCreated) m_uids->Add(object->GetInstanceUID());
        return true;
    }
    RG<CGUID>* m_uids;
};

// A study without a patient gives an empty name, so the log messages can use the result without a
// check.
CString PatientName(CDStudy* study) {
    CDPatient* patient = study->GetPatient();
    return patient ? patient->GetPatientName() : CString();
}

} // namespace

// The list itself is held by reference, not copied, so a temporary list must not be passed. Its
// order must also stay the same between SetStatus and SaveAll, because m_becameAuthorised is
// matched to it by index.
CSaveModifiedStudies::CSaveModifiedStudies(const RG<CDStudy*>& studies, unsigned long changes)
    : m_studies(studies), m_changes(changes) {}

// Without the presentation-state bit there is nothing to do and the result is true. Otherwise the
// contexts are saved first, and a failure there returns before a group of any study is written.
bool CSaveModifiedStudies::SavePresentationStates(CLVSaveContexts* contexts, CString label,
                                                  const CString& description) {
    if (!(m_changes & VC_PRESENTATION_STATES)) return true;
    if (label.IsEmpty()) label = CVPresentationStateGroup::CreateAutoLabel();
    if (contexts && contexts->HasChanged() &&
        !contexts->Save(nullptr, label, description, NViewLoad::GetMainWindow()))
        return false;
    CUIViewingMgr* manager = NLVAccessors::GetViewingMgr();
    if (!manager) return false;
    bool ok = true;
    // The call stands before "&& ok" so that it still runs after an earlier study has failed; the
    // other way round, the first failure would skip the remaining studies.
    for (int i = 0; i < m_studies.GetSize(); ++i) ok = WriteChangedPresentationStates(m_studies[i], manager) && ok;
    return ok;
}

// Works in two passes: the first settles the series data for groups that have no series yet, the
// second assigns it and writes every changed group. Groups with a valid series UID keep their
// series. Example: a single new group labelled "A" gets a new series described "A"; with new
// groups "A" and "B", both get the same UID and number and an empty description.
bool CSaveModifiedStudies::WriteChangedPresentationStates(CDStudy* study, CUIViewingMgr* manager) {
    RGR<CVPresentationStateGroup> groups;
    manager->GetChangedPresentationStateGroups(&groups, study->GetInstanceUID());
    // One new group names its new series; several share one series without a description.
    CGUID seriesUID;
    int seriesNumber = 0;
    CString description;
    for (const ref_ptr<CVPresentationStateGroup>& group : groups) {
        if (group->GetSeriesUID().IsValid()) continue;
        // The description doubles as the mark that a new group has been met: empty means this is
        // the first one, filled means a second has turned up and the label no longer fits the
        // whole series.
        if (description.IsEmpty()) {
            seriesUID = CDContainerT<SeriesTraits>::GenerateInstanceUID();
            seriesNumber = study->GetNewSeriesNumber();
            description = group->GetLabel();
        } else {
            description.Empty();
            break;
        }
    }
    bool ok = true;
    for (const ref_ptr<CVPresentationStateGroup>& group : groups) {
        if (!group->GetSeriesUID().IsValid()) group->SetSeriesInfo(seriesUID, seriesNumber, description);
        // WriteTo comes first in the expression so that one failed group does not keep the later
        // ones from being written.
        ok = group->WriteTo(study) && ok;
    }
    return ok;
}

// Compares the authorised state before and after the change, so a study that was authorised
// already is recorded as false and does not go through the authorisation work in SaveStudy again.
void CSaveModifiedStudies::SetStatus(const CString& statusText, const RG<CGUID>& skipUIDs) {
    if (!(m_changes & VC_NEW_STATUS)) return;
    // The state provider is given the DICOM form of the status, so the display text is converted
    // once for all studies.
    const CString value = NVevavAzo::GetDicomString(NDcm::tagStudyStatusID, statusText);
    m_becameAuthorised.clear();
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        CDStudy* study = m_studies[i];
        if (SkipsStudy(skipUIDs, study->GetInstanceUID())) {
            // A skipped study still takes a place in the vector. Without it, every later flag
            // would move up one and BecameAuthorised(i) would answer for the wrong study.
            m_becameAuthorised.push_back(false);
            continue;
        }
        CDStudyStateProvider state(study, 2);
        bool before = false, after = false;
        state.GetStudyAuthorized(&before);
        state.SetStudyState(value);
        state.GetStudyAuthorized(&after);
        m_becameAuthorised.push_back(!before && after);
    }
}

// Needs an active report area and does nothing without one. A study the area cannot make active is
// passed over, and no failure is reported to the caller.
void CSaveModifiedStudies::FinishReports() {
    if (!(m_changes & VC_REPORTS)) return;
    CReportArea* reports = NViewLeave::ActiveReportArea();
    if (!reports) return;
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        CDStudy* study = m_studies[i];
        if (!reports->SetActiveStudy(study)) continue;
        const int state = reports->GetReportState(study);
        // Only states 1 and 2 are finished; state 4, which the area gives when it has no reporter,
        // falls through.
        if (state == 1 || state == 2) reports->FinishStudyReport(study);
    }
}

// Prepares the new key notes of each study for storing. Only notes with status dataCreated get a
// label, text or number; notes stored earlier are left alone, unless they are empty.
void CSaveModifiedStudies::UpdateKeyNotes(const CDCodedItem& title, const CString& text) {
    if (!(m_changes & VC_KEY_NOTE)) return;
    for (int s = 0; s < m_studies.GetSize(); ++s) {
        CDStudy* study = m_studies[s];
        CDKeyNote* single = nullptr;
        int count = 0;
        for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
            CDKeyNote* note = study->GetKeyNote(i);
            if (note->IsEmpty()) {
                // An empty note has its changed mark removed and is not counted, so it has no
                // influence on the single-note case below.
                note->MarkChanged(false);
                continue;
            }
            if (note->GetDataStatus() != NDcm::dataCreated) continue;
            ++count;
            single = note;
            // The chosen title and text go only to notes without a label code; a note the user has
            // already titled keeps both its label and its description.
            if (note->GetLabel().m_codeValue.IsEmpty()) {
                note->SetLabel(title);
                note->SetDescription(text);
            }
            int number = 0;
            // A missing series number and the number 0 are treated alike: both are replaced by a
            // new number from the study.
            if (!note->GetValue(NDcm::tagSeriesNumber, &number) || number == 0)
                note->InsertValue(NDcm::tagSeriesNumber, study->GetNewSeriesNumber());
        }
        // "single" holds the last new note seen, so it is meaningful only when the count is
        // exactly 1. With two new notes, neither gets a series description here.
        if (count == 1) single->InsertSeriesDescription();
    }
}

// SaveStudy is called before "&& ok", which is what keeps later studies being tried after a
// failure. If SetStatus recorded nothing, BecameAuthorised gives false for every index.
bool CSaveModifiedStudies::SaveAll(bool useLocalClient) {
    bool ok = true;
    for (int i = 0; i < m_studies.GetSize(); ++i)
        ok = SaveStudy(m_studies[i], m_changes, useLocalClient, BecameAuthorised(i)) && ok;
    return ok;
}

// An origin lock on the record settles the matter at once as not read-only. Otherwise the study's
// own write lock decides: results 0 and 1 mean read-only, other results do not. With no record or
// no lock the event is logged and the answer is read-only.
bool CSaveModifiedStudies::IsStudyReadOnly(CDStudy* study, CViewedPatients* record) {
    if (record && record->GetOriginLock()) return false;
    CAutoWriteLock* lock = record ? record->FindLock(study->GetInstanceUID()) : nullptr;
    if (lock) {
        const int result = static_cast<int>(lock->GetResult());
        return result == 0 || result == 1;
    }
    NGEventLog::LogIf(NGEventLog::Error, kLogUnlocked,
                      [] { return NGEventLog::CMessage(L"Trying to save unlocked study"); });
    return true;
}

// The local database is used on request, for a study without a valid UID, and for an ordinary
// study. An item that IsOstrelItem accepts, or a path that begins with a backslash, calls for the
// client of the worklist item instead. The result can be null, for instance for a path such as
// \\server\share with no active item, so callers must check it.
ref_ptr<CSDB_Local_Client> CSaveModifiedStudies::GetDBClientForStudy(CDStudy* study, bool useLocalClient) {
    const CGUID uid = study->GetUID(NDcm::tagStudyInstanceUID);
    if (useLocalClient || !uid.IsValid()) return CLVListFacade::LocalDBClient();
    ref_ptr<IRisStudy> item = CViewModuleInfo::Instance()->FindActiveStudy(uid);
    if ((item && NLVSelectionUtils::IsOstrelItem(item.get())) || study->GetPath().Left(1) == L"\\")
        return item ? NLVSelectionUtils::GetClient(item.get()) : ref_ptr<CSDB_Local_Client>();
    return CLVListFacade::LocalDBClient();
}

CString CSaveModifiedStudies::FormatStudyForLog(CDStudy* study) {
    return CUIMsgStr(NViewRes::kTextStudyForLog, 2)
           << study->GetInstanceUID() << NVevavAzo::GetDisplayString(NDcm::tagPatientName, PatientName(study));
}

// True means that leaving may go on, not that something was written: it also comes back when there
// is nothing to store or when the user accepts that no database is available.
bool CSaveModifiedStudies::SaveStudy(CDStudy* study, unsigned long changes, bool useLocalClient, bool authorised) {
    RG<CGUID> newUIDs;
    newUIDs.Add(CGUID(L";"));
    CCollectNewUIDs collect(&newUIDs);
    // The UIDs are gathered before anything is stored, while new objects can still be told by
    // their dataCreated status. The auto-routing at the end needs them.
    collect.VisitStudy(study);

    CDStudyLoader* loader = study->GetStudyLoader();
    // Studies whose loader rules out local saving leave here; the steps below, including the lock
    // check and report verification, do not apply to them.
    if (loader && !loader->CanBeSavedLocally()) return SaveBySource(study, changes, newUIDs);

    // Nothing to write (the user chose not to save a new study): no database is needed.
    if (changes == 0 && !authorised) return true;
    ref_ptr<CSDB_Local_Client> client = GetDBClientForStudy(study, useLocalClient);
    if (!client) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoClient, [] {
            return NGEventLog::CMessage(L"Viewing : Save data : Can not establish connection with local database");
        });
        // OK returns true, so the caller carries on without this study being stored; any other
        // answer counts as a failed save.
        return NUIWndUtils::MessageBoxW(NViewRes::kTextNoDatabase, NViewRes::kCaptionSave,
                                        NViewRes::kMbOkCancel | NViewRes::kMbIconWarning,
                                        NViewLoad::GetMainWindow()) == NViewRes::kIdOk;
    }
    // When marking as seen is the only change, a client whose status is not 2 ends the save
    // quietly. With any other bit set the save goes on.
    if (static_cast<int>(client->GetStatus()) != 2 && changes == VC_MARK_SEEN) return true;
    // A study read from where its list found it (a medium) has no entry in
    // the store to mark as seen.
    CString stored;
    if (changes == VC_MARK_SEEN && !NViewLoad::GetStoreFolder(client.get(), study->GetInstanceUID(), &stored))
        return true;
    CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(nullptr);
    if (!record) return false;
    // A read-only study loses only the status bit and the authorisation; its remaining bits, such
    // as new objects, are still written.
    if (IsStudyReadOnly(study, record)) {
        changes &= ~static_cast<unsigned long>(VC_NEW_STATUS);
        authorised = false;
    }
    // Only a stored study can be marked: a new one has nothing to update yet.
    if (study->GetDataStatus() != NDcm::dataCreated && study->GetSummaryStatus() != L"SEEN" && (changes & VC_MARK_SEEN))
        study->SetSummaryStatus(L"SEEN");
    else
        changes &= ~static_cast<unsigned long>(VC_MARK_SEEN);
    // Authorising a study also verifies its main report. This sets the reports bit, so a save that
    // arrived with changes equal to 0 still has something to write.
    if (authorised) {
        CDStructuredReport* report = CDStructuredReport::FindMainOstrelReport(study);
        if (report && !report->IsVerified()) {
            // An unchanged report gets a new instance UID before it is marked verified; one that
            // is already new or changed keeps the UID it has.
            if (report->GetDataStatus() == NDcm::dataUnchanged) report->CreateInstanceUID();
            report->MarkVerified(NVevavAzo::GetUserNameW(), NVevavAzo::GetUserOrganization());
            changes |= VC_REPORTS;
        }
    }
    // Has to be tested again here, because the read-only and seen checks may have cleared the last
    // bit, while verification may have added one.
    if (changes == 0) return true;

    const CString name = PatientName(study);
    // A study not yet stored goes in two stages: it is written to a work file under a generated
    // name in the work directory, then that file is added to the database. Everything else is an
    // update in place. Without the new-objects bit even a new study takes the update branch.
    if ((changes & VC_NEW_OBJECTS) && study->GetDataStatus() == NDcm::dataCreated) {
        const CGUID work = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
        if (!work.IsValid()) {
            NGEventLog::LogIf(NGEventLog::Error, kLogNoWorkName, [&] {
                return NGEventLog::CMessage(L"Could not generate workfile name for patient: %1") << name;
            });
            return false;
        }
        const CString workPath = CViewModuleInfo::Instance()->GetDirWork() + L"/" + work.ToString();
        NCaseShelf::CSaveStrategy saver(workPath, NCaseShelf::CSaveStrategy::typeStudy, CString());
        saver.SetMask(CBitMaskT<NDDicomIOD::EType>::FromBits(changes));
        if (!saver.SaveStudy(*study, nullptr, COstrelTick(INT_MAX))) {
            NGEventLog::LogIf(NGEventLog::Error, kLogWorkNotSaved, [&] {
                return NGEventLog::CMessage(L"Could not save workfile for patient: %1") << name;
            });
            return false;
        }
        if (!client->AddData(workPath, RG<CGUID>(), CString(), true, nullptr)) {
            NGEventLog::LogIf(NGEventLog::Error, kLogNotAdded, [&] {
                return NGEventLog::CMessage(L"Could not save new study for patient: %1") << name;
            });
            return false;
        }
    } else if (!client->UpdateData(study, CViewModuleInfo::Instance()->GetDirWork(), changes)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNotUpdated, [&] {
            return NGEventLog::CMessage(L"%1: could not update file") << study->GetPath();
        });
        return false;
    }

    NLVCommonUtils::QueueGridForceUpdate();
    // Marking as seen refreshes the list but must not set off auto-routing, so it stops here.
    if (changes == VC_MARK_SEEN) return true;
    RG<unsigned> triggers;
    triggers.Add(kTriggerSaveAfterViewing);
    // Key images go out only when this save authorised the study. A note that cannot be sent is
    // logged and the loop goes on; the key image trigger is still added, since it depends only on
    // there being a note that is not empty.
    if (authorised) {
        bool any = false;
        for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
            CDKeyNote* note = study->GetKeyNote(i);
            if (note->IsEmpty()) continue;
            any = true;
            if (!NLVCommonUtils::SendKeyImagesToRIS(*note))
                NGEventLog::LogIf(NGEventLog::Warning, kLogKeyImagesNotSent, [&] {
                    return NGEventLog::CMessage(L"Could not send Key Images to RIS %1") << FormatStudyForLog(study);
                });
        }
        if (any)
            triggers.Add(kTriggerKeyImages);
        else
            NGEventLog::LogIf(NGEventLog::Information, kLogNoKeyImages, [&] {
                return NGEventLog::CMessage(L"No Key Images defined for study %1") << FormatStudyForLog(study);
            });
    }
    // The study is already stored at this point, so a trigger that fails is only logged and does
    // not change the result.
    for (int i = 0; i < triggers.GetSize(); ++i) {
        const bool sent = NLVAutoRoute::Trigger(client.get(), *study, newUIDs, EForwardiaTriggers(triggers[i]));
        NGEventLog::LogIf(NGEventLog::Information, sent ? kLogAutoRouted : kLogNotAutoRouted, [&] {
            return NGEventLog::CMessage(sent ? L"Study %1 has been auto transmitted"
                                             : L"Study %1 has not been auto transmitted")
                   << FormatStudyForLog(study);
        });
    }
    return true;
}

// Saves through the saver made by the study's own loader; the caller has already made sure that
// the loader exists. A mask without any of kSourceSaverBits, such as one holding only
// VC_MARK_SEEN, returns true without creating a saver.
bool CSaveModifiedStudies::SaveBySource(CDStudy* study, unsigned long changes, const RG<CGUID>& newUIDs) {
    if (!(changes & kSourceSaverBits)) return true;
    std::unique_ptr<CDStudySaver> saver = study->GetStudyLoader()->CreateStudySaver(*study);
    if (!saver) return false;
    saver->SetDatabaseClient(CLVListFacade::LocalDBClient());
    if (!saver->Save(*study, CBitMaskT<NDDicomIOD::EType>::FromBits(changes))) {
        NGEventLog::LogIf(NGEventLog::Error, kLogSourceSaveFailed, [&] {
            return NGEventLog::CMessage(L"Failed to save study with uid %1") << study->GetInstanceUID().ToString();
        });
        return false;
    }
    ref_ptr<CSDB_Local_Client> client = CLVListFacade::LocalDBClient();
    // The data has been saved by now, so a missing client or a failed trigger is logged and the
    // result stays true.
    if (!client || !client->Trigger(study->GetInstanceUID(), newUIDs, kTriggerSaveAfterViewing, CGUID(), false))
        NGEventLog::LogIf(NGEventLog::Error, kLogTriggerFailed, [&] {
            return NGEventLog::CMessage(L"Failed to trigger Local Database for study with uid %1")
                   << study->GetInstanceUID().ToString();
        });
    return true;
}

// ---- the RIS told of each saved study ----

bool CSaveModifiedStudies::FindStudySet(IRisBase* item, NDcm::CSet* out, const CGUID& studyUID) {
    // Searches depth first: the item's own data set is compared before its studies are visited
    // through the same function. The first match is copied to out; without a match, or for a null
    // item, out is left untouched and the result is false.
    if (!item) return false;
    if (CGUID(item->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)) == studyUID) {
        out->Copy(item->GetDcmSet());
        return true;
    }
    if (item->GetItemType() == RIS_ITEM_WORKLISTITEM) {
        auto* entry = dynamic_cast<IRisWorkListItem*>(item);
        // The pointer from the cast is part of the loop condition, so an item whose type does not
        // match its class is treated as having no studies.
        for (int j = 0; entry && j < entry->StudyGetSize(); ++j)
            if (FindStudySet(entry->StudyGetAt(j).get(), out, studyUID)) return true;
    } else if (item->GetItemType() == RIS_ITEM_PATIENT) {
        auto* patient = dynamic_cast<IRisPatient*>(item);
        for (int j = 0; patient && j < patient->StudyGetSize(); ++j)
            if (FindStudySet(patient->StudyGetAt(j).get(), out, studyUID)) return true;
    }
    return false;
}

void CSaveModifiedStudies::NotifyRis() {
    for (int i = 0; i < m_studies.GetSize(); ++i) NotifyStudySaved(m_studies[i]);
}

// Builds the data set from the first active item that knows the study. If none does, the set holds
// just the study UID and status ID.
int CSaveModifiedStudies::NotifyStudySaved(CDStudy* study) {
    NDcm::CSet set;
    const CGUID uid = study->GetInstanceUID();
    for (const ref_ptr<IRisBase>& item : CViewModuleInfo::Instance()->GetActiveItems())
        if (FindStudySet(item.get(), &set, uid)) break;
    // These two values are inserted after the copy so that the notification carries the study's
    // present status rather than the one held by the worklist.
    set.InsertValue(NDcm::tagStudyInstanceUID, uid.ToString());
    set.InsertValue(NDcm::tagStudyStatusID, study->GetStatusID());

    // This starting value stands when there is no grid, no list or a list type not named below.
    // For example, an unread worklist changes it to RIS_N_VIEWING_DICTATED, while an unlisted type
    // leaves it as reviewed.
    ERisNotification kind = RIS_N_VIEWING_REVIEWED;
    CUIQueueGrid* grid = CLVListFacade::Config() ? CLVListFacade::Config()->GetActive() : nullptr;
    ref_ptr<IRisList> list = grid ? grid->GetList() : ref_ptr<IRisList>();
    if (!grid) {
        NGEventLog::LogIf(NGEventLog::Information, kLogNoListControl,
                          [] { return NGEventLog::CMessage(L"Could not get list control"); });
    } else if (!list) {
        NGEventLog::LogIf(NGEventLog::Information, kLogNoListType,
                          [] { return NGEventLog::CMessage(L"Could not get list type"); });
    } else {
        switch (list->GetListType()) {
        case RIS_LIST_WORKLIST_UNREAD: kind = RIS_N_VIEWING_DICTATED; break;
        case RIS_LIST_WORKLIST_UNVERIFIED: kind = RIS_N_VIEWING_VERIFIED; break;
        case RIS_LIST_WORKLIST_REVIEW: kind = RIS_N_VIEWING_REVIEWED; break;
        default:
            NGEventLog::LogIf(NGEventLog::Information, kLogNotSpecial,
                              [] { return NGEventLog::CMessage(L"Not a special worklist -> using default"); });
        }
    }
    NGEventLog::LogIf(NGEventLog::Information, kLogSending,
                      [&] { return NGEventLog::CMessage(L"Sending notification: %1") << static_cast<int>(kind); });
    // Without RIS access no notification is sent, yet the audit entry is still written and the
    // chosen kind is still returned.
    if (IRisAccess* access = NRRisFacade::Access()) access->Notification(kind, set);
    NLVCommonUtils::LogAuditTrail(L"Save", set, true);
    return kind;
}
