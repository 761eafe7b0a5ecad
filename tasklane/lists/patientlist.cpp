/*
 * Runs patient queries and keeps their results as rows, one for each patient instance ID, even
 * when several sources know the patient. Query results and added items go into the same keyed
 * collection, which is given the key and merge functions below. DoUpdate then applies change
 * events to these rows, adding or replacing single studies and removing a row together with its
 * last study. Rows, patients and studies are reference counted, so an entry taken out can still be
 * reported to the caller.
 */
#include "tasklane/lists/patientlist.h"

#include "basecraft/eventlog.h"
#include "modelcore/patientcomparer.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "platform/collator.h"
#include "tasklane/lists/items.h"
#include "tasklane/lists/listcommon.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/metalistpsl.h"

namespace {

// The patient's data is preferred, and the item's own set stands in while there is no patient. The
// reference is good only as long as the item keeps that patient, since the local pointer ends with
// the call.
const NDcm::CSet& PatientDataOf(IRisPatientListItem* item) {
    const ref_ptr<IRisPatient> patient = item->GetPatient();
    return patient ? patient->GetDcmSet() : item->GetDcmSet();
}

CString PatientItemKey(IRisPatientListItem* item) { return GetPatientInstanceID(PatientDataOf(item)); }

// One patient from several sources is one row that queries all of them.
bool MergePatientItem(const ref_ptr<IRisPatientListItem>& existing, const ref_ptr<IRisPatientListItem>& added, int) {
    // The cast gives null for a missing patient as well as for one of another class, so a single
    // test covers both.
    auto* into = dynamic_cast<CPatient*>(existing->GetPatient().get());
    auto* from = dynamic_cast<CPatient*>(added->GetPatient().get());
    if (into && from)
        for (const auto& client : from->GetDBClients()) into->AddDBClient(client);
    return true;
}

} // namespace

// ---- CPatientListItem

CPatientListItem::CPatientListItem(ref_ptr<IRisPatientList> list) { SetPatientList(std::move(list)); }
CPatientListItem::~CPatientListItem() = default;

// Sends no query: the patient's data was set when the row was created, so the answer depends only
// on whether there is a patient.
RISRESULT CPatientListItem::QueryPatient(const RG<unsigned long>&) {
    return GetPatient() ? RIS_S_FOUND : RIS_S_EMPTY;
}

RISRESULT CPatientListItem::QueryStudy(const RG<unsigned long>& tags) {
    auto* patient = dynamic_cast<IQueryStudy*>(GetPatient().get());
    return patient ? patient->QueryStudy(tags) : RisCode(0x8004000Du);
}

// ---- CPatientList

CPatientList::CPatientList(const CMetaListItemPSL& definition)
    : TSourceList(definition), m_items(500, &PatientItemKey, &MergePatientItem) {}

// Called here because the members of this class still exist at this point; in a base destructor
// they would be gone.
CPatientList::~CPatientList() { ForgetSources(); }

// A null or empty item is not stored but marks the query result as limited, and the answer is then
// 0 instead of the list size.
int CPatientList::Add(ref_ptr<IRisPatientListItem> item) {
    if (!item || item->GetDcmSet().IsEmpty()) {
        SetLimitedQueryResult();
        return 0;
    }
    m_items.Add(item, -1);
    return GetSize();
}

// Level "PATIENT" and the patient keys unless the caller gave them.
static void AddPatientKeys(NDcm::CSet* keys) {
    // The tests ask whether the tag is present, not whether it has a value, so a key the caller
    // left empty on purpose stays empty.
    if (keys->FindTag(NListTags::kLevel) == keys->end()) keys->InsertValue(NListTags::kLevel, L"PATIENT");
    if (keys->FindTag(NDcm::tagPatientID) == keys->end()) keys->InsertEmptyValue(NDcm::tagPatientID);
    if (keys->FindTag(NDcm::tagPatientName) == keys->end()) keys->InsertEmptyValue(NDcm::tagPatientName);
}

bool CPatientList::DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    return RunQuery(query, results, &AddPatientKeys, 12759);
}

bool CPatientList::CreateFromResult(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) {
    return static_cast<bool>(CreateItem(std::move(set), client));
}

// The order matters: the patient needs the item it belongs to, and the row key is computed from
// the patient's data, so the set must be in place before the row is added. The set is released to
// the patient. Callers should go on with the row returned by the collection.
ref_ptr<IRisPatientListItem> CPatientList::CreateItem(std::unique_ptr<NDcm::CSet> set,
                                                      const ref_ptr<CDBClient>& client) {
    ref_ptr<CPatientListItem> item(new CPatientListItem(ref_ptr<IRisPatientList>(this)));
    ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisPatientListItem>(item.get()), client));
    item->SetPatient(ref_ptr<IRisPatient>(patient.get()));
    patient->SetDcmSet(set.release());
    return m_items.Add(ref_ptr<IRisPatientListItem>(item.get()), client ? client->GetRank() : -1);
}

// Both output lists may be null. The first receives the affected row, the second the study or row
// that was taken out. A false result means that the event was not applied.
bool CPatientList::DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) {
    const CString level = event.GetString(NListTags::kLevel);
    if (!level.IsEmpty() && level != L"PATIENT" && level != L"STUDY") return false;
    const CString action = event.GetString(NListTags::kAction);
    const CString studyKey = NListTags::GetStudyKey(event);
    if (action == L"ADD") {
        std::unique_ptr<NDcm::CSet> copy = NListCommon::CopyWithoutAction(event);
        // Looked up before anything is changed, so an event from an unknown client leaves the list
        // as it was.
        const ref_ptr<CDBClient> client = Manager().FindClient(event.GetUID(NListTags::kClientUid));
        if (!client) return false;
        const int at = m_items.Find(GetPatientInstanceID(event));
        if (at < 0) {
            const ref_ptr<IRisPatientListItem> item = CreateItem(std::move(copy), client);
            if (items && item) items->Add(item.get());
            return true;
        }
        const ref_ptr<IRisPatientListItem> entry = m_items.GetAt(at);
        const ref_ptr<IRisPatient> patient = entry->GetPatient();
        if (!patient) return false;
        ref_ptr<CStudy> study(new CStudy(patient, client));
        // At this level the event itself describes the patient, and the study is the first item of
        // a sequence under the newer or the older tag. An event without such an item counts as
        // handled and changes nothing.
        if (level == L"PATIENT") {
            const NDcm::CSequence* sequence = event.GetSequence(NListTags::kPatientChange);
            if (!sequence) sequence = event.GetSequence(NListTags::kPatientChangeOld);
            if (!sequence || sequence->GetSize() == 0) return true;
            auto data = std::make_unique<NDcm::CSet>();
            data->Copy(sequence->GetAt(0));
            study->SetDcmSet(data.release());
        } else {
            study->SetDcmSet(copy.release());
        }
        // A study with the same key, compared without case, is taken out before the new one goes
        // in. With studies A and B, an ADD for B removes the old B and appends the new one, so the
        // count stays at 2. Leaving the loop at once avoids going on with shifted indexes.
        for (int i = 0; i < patient->StudyGetSize(); ++i) {
            const ref_ptr<IRisStudy> held = patient->StudyGetAt(i);
            if (NPlat::CollateIgnoringCase(NListTags::GetStudyKey(held->GetDcmSet()), studyKey) != 0) continue;
            patient->StudyRemoveAt(i);
            if (changed) changed->Add(held.get());
            break;
        }
        patient->StudyAdd(ref_ptr<IRisStudy>(study.get()));
        if (items) items->Add(entry.get());
        return true;
    }
    if (action == L"REMOVE") {
        const int at = m_items.Find(GetPatientInstanceID(event));
        if (at < 0) return false;
        const ref_ptr<IRisPatientListItem> entry = m_items.GetAt(at);
        const ref_ptr<IRisPatient> patient = entry->GetPatient();
        for (int i = 0; patient && i < patient->StudyGetSize(); ++i) {
            const ref_ptr<IRisStudy> held = patient->StudyGetAt(i);
            if (NPlat::CollateIgnoringCase(NListTags::GetStudyKey(held->GetDcmSet()), studyKey) != 0) continue;
            // With two studies one is removed and the row stays; with one study the whole row
            // goes, so no patient is left without studies by this path. In that case the row
            // itself is reported as taken out, not the study.
            if (patient->StudyGetSize() > 1) {
                patient->StudyRemoveAt(i);
                if (items) items->Add(entry.get());
                if (changed) changed->Add(held.get());
            } else {
                m_items.RemoveAt(at);
                if (items) items->Add(entry.get());
                if (changed) changed->Add(entry.get());
            }
            return true;
        }
    }
    // Reached by an action other than ADD or REMOVE, and by a REMOVE whose patient is listed but
    // does not hold the study. A REMOVE for an unlisted patient has returned earlier without a log
    // entry.
    NListCommon::LogUnexpected(12760, event);
    return false;
}
