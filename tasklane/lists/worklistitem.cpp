/*
 * Holds the studies of one row, active and prior together, in m_studies; a private mark in the
 * data set tells them apart. Active studies come from the worklist, priors from QueryStudy, whose
 * results return through AddResult, or from later events. Until QueryStudy has succeeded,
 * StudyGetSize answers -1 although active studies may be held. When two rows share a collapse key,
 * MergeRows moves the studies into the existing row and shows the data of the latest active one.
 * The prior query comes from the owning worklist, so a row without an owner cannot look for
 * priors.
 */
#include "tasklane/lists/worklistitem.h"

#include "basecraft/eventlog.h"
#include "platform/collator.h"
#include "platform/oledatetime.h"
#include "tagstream/querymatcher.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/lists/worklist.h"

namespace {

bool SameKey(const CString& a, const CString& b) { return NPlat::CollateIgnoringCase(a, b) == 0; }

// The values of a multi-valued attribute not yet in values are appended.
void MergeValues(const NDcm::CSet& set, NDcm::CTag tag, RG<CString>* values) {
    RG<CString> more;
    if (!set.GetValue(tag, &more)) return;
    for (const CString& value : more) {
        bool held = false;
        for (const CString& v : *values) held = held || v == value;
        if (!held && !value.IsEmpty()) values->Add(value);
    }
}

// A missing or invalid date gives false, which keeps the study out of the search for the latest
// one in MergeRows.
bool StudyTimeOf(const NDcm::CSet& set, COleDateTime* time) {
    return set.GetValue(NDcm::tagStudyDate, NDcm::tagStudyTime, time) && time->GetStatus() == COleDateTime::valid;
}

} // namespace

CWorklistItem::CWorklistItem(const NDcm::CSet& set, ref_ptr<IRisWorkList> list)
    : m_studies(10, &CPatient::StudyKey, &CPatient::MergeStudy) {
    SetWorkList(std::move(list));
    GetDcmSet().Copy(set);
    // Reads the Study Instance UID from the row's own set, so it has to follow the copy.
    AddRowUid();
}

CWorklistItem::~CWorklistItem() = default;

// Null when the row has no list or belongs to a list of another class; callers have to test it.
CWorklist* CWorklistItem::GetOwner() const { return dynamic_cast<CWorklist*>(GetWorkList().get()); }

void CWorklistItem::AddRowUid() {
    NDcm::CSet& set = GetDcmSet();
    if (set.FindTag(NListTags::kRowUid) != set.end()) return;
    const CString study = set.GetString(NDcm::tagStudyInstanceUID);
    if (study.IsEmpty()) return;
    // DICOM limits a UID to 64 characters. The cut is made at the front so that the suffix
    // survives: a study UID of 60 characters grows to 66 and loses its first two.
    const CString uid = study + L".1.2.3";
    set.InsertValue(NListTags::kRowUid, uid.GetLength() > 64 ? uid.Right(64) : uid);
}

void CWorklistItem::StudyRemoveAt(int index) { m_studies.RemoveAt(index); }
int CWorklistItem::StudyGetSize() const { return m_studiesQueried ? m_studies.GetSize() : -1; }
ref_ptr<IRisStudy> CWorklistItem::StudyGetAt(int index) const { return m_studies.GetAt(index); }
void CWorklistItem::StudyRemoveAll() { m_studies.RemoveAll(); }

int CWorklistItem::StudyAdd(ref_ptr<IRisStudy> study) {
    if (study) m_studies.Add(study, CPatient::RankOf(study.get()));
    return m_studies.GetSize();
}

ref_ptr<IRisStudy> CWorklistItem::AddStudySet(std::unique_ptr<NDcm::CSet>& set, ref_ptr<CDBClient> client,
                                               bool active) {
    if (!set) return ref_ptr<IRisStudy>();
    // The mark goes in before the study is made and added, because every later test for a prior
    // reads it from the data set.
    if (!active) NListTags::PutPrivate(set.get(), NListTags::kPrior, L"PRIOR");
    // The first study creates the patient of the row; later ones are attached to the same patient.
    if (PatientGetSize() <= 0) {
        ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisWorkListItem>(this)));
        AddPatient(ref_ptr<IRisPatient>(patient.get()));
    }
    ref_ptr<CStudy> study(new CStudy(PatientGetAt(0), std::move(client)));
    // From here the study owns the set, even if the prior is refused below, so the caller's
    // pointer is empty either way.
    study->SetDcmSet(set.release());
    const ref_ptr<IRisStudy> item(study.get());
    if (!active)
        if (CWorklist* owner = GetOwner(); owner && !owner->MayAddAsPrior(item)) return ref_ptr<IRisStudy>();
    return m_studies.Add(item, CPatient::RankOf(item.get()));
}

int CWorklistItem::FindStudy(const NDcm::CSet& event, bool active) const {
    const CString key = NListTags::GetStudyKey(event);
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        const NDcm::CSet& set = m_studies.GetAt(i)->GetDcmSet();
        // The two flags are opposites, so equal values mean the wrong group: a prior while active
        // studies are wanted, or an active one while priors are.
        if (NListTags::IsPriorStudy(set) == active) continue;
        if (SameKey(NListTags::GetStudyKey(set), key)) return i;
    }
    return -1;
}

bool CWorklistItem::HasOtherActiveStudy(int position) const {
    for (int i = 0; i < m_studies.GetSize(); ++i)
        if (i != position && !NListTags::IsPriorStudy(m_studies.GetAt(i)->GetDcmSet())) return true;
    return false;
}

bool CWorklistItem::HasActiveStudy(const ref_ptr<IRisStudy>& study) const {
    const CString key = NListTags::GetStudyKey(study->GetDcmSet());
    for (int i = 0; i < m_studies.GetSize(); ++i) {
        const NDcm::CSet& set = m_studies.GetAt(i)->GetDcmSet();
        if (!NListTags::IsPriorStudy(set) && SameKey(NListTags::GetStudyKey(set), key)) return true;
    }
    return false;
}

ref_ptr<IRisStudy> CWorklistItem::RemovePriorStudy(const NDcm::CSet& event) {
    const int at = m_studies.Find(NListTags::GetStudyKey(event));
    if (at < 0) return ref_ptr<IRisStudy>();
    // The reference is taken before RemoveAt so that the study lives on for the caller. The key
    // alone does not tell the groups apart, hence the test of the mark: an active study under the
    // same key stays.
    ref_ptr<IRisStudy> study = m_studies.GetAt(at);
    if (!NListTags::IsPriorStudy(study->GetDcmSet())) return ref_ptr<IRisStudy>();
    m_studies.RemoveAt(at);
    return study;
}

void CWorklistItem::BuildPriorQuery(const NDcm::CSet& prior, const NDcm::CSet& row, const RG<unsigned long>& tags,
                                    NDcm::CSet* keys) {
    for (auto it = prior.begin(); it != prior.end(); ++it) {
        const auto held = row.FindTag(it->GetTag());
        // Suppose the prior query holds an empty Patient ID and Modality CT, and the row has
        // Patient ID P7: the keys become P7 and CT. An empty key the row does not have stays empty
        // and does not restrict the search.
        if (it->IsEmpty() && held != row.end())
            keys->InsertValueFromSet(held, row);
        else
            keys->InsertValueFromSet(it, prior);
    }
    for (unsigned long tag : tags) {
        const NDcm::CTag t(static_cast<unsigned int>(tag));
        // Tags the caller wants returned are added only where missing, so they cannot displace a
        // value that narrows the search.
        if (keys->FindTag(t) == keys->end()) keys->InsertEmptyValue(t);
    }
    if (keys->FindTag(NListTags::kLevel) == keys->end()) keys->InsertValue(NListTags::kLevel, L"STUDY");
    if (keys->FindTag(NDcm::tagStudyInstanceUID) == keys->end()) keys->InsertEmptyValue(NDcm::tagStudyInstanceUID);
}

bool CWorklistItem::IsPriorCandidate(const NDcm::CSet& event) const {
    const CWorklist* owner = GetOwner();
    if (!owner) return false;
    NDcm::CSet keys;
    // Built the same way as in QueryStudy, so that an event is measured by the criteria the row's
    // own query uses.
    BuildPriorQuery(owner->GetPriorQuery(), GetDcmSet(), RG<unsigned long>(), &keys);
    NDcm::CQueryMatcher matcher(keys);
    return matcher.PartialMatch(event);
}

RISRESULT CWorklistItem::QueryStudy(const RG<unsigned long>& tags) {
    CWorklist* owner = GetOwner();
    if (!owner) return RIS_E_NOT_SUPPORTED;
    NDcm::CSet keys;
    BuildPriorQuery(owner->GetPriorQuery(), GetDcmSet(), tags, &keys);
    if (!owner->GetPriorMgrDBClient()->Query(keys, this)) {
        NGEventLog::LogIf(NGEventLog::Error, 12784,
                          [] { return NGEventLog::CMessage(L"Could not query database service"); });
        return RIS_E_NOT_SUPPORTED;
    }
    // Set only after success, so a failed query leaves StudyGetSize at -1. The answer below counts
    // all studies held: a row with its active study reports RIS_S_FOUND even if no prior came.
    m_studiesQueried = true;
    return m_studies.IsEmpty() ? RIS_S_EMPTY : RIS_S_FOUND;
}

bool CWorklistItem::AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) {
    // A prior refused by the worklist is not treated as an error, so the result of the call is not
    // passed on.
    AddStudySet(result, ref_ptr<CDBClient>(client), false);
    return true;
}

bool CWorklistItem::IsLocation(int kind, bool all) {
    if (m_studiesQueried && m_studies.IsEmpty()) return false;
    // Before the query the priors are not known, so the answer comes from the sources they and the
    // active studies could come from. With no clients at all, "all" gives true and "some" gives
    // false.
    if (!m_studiesQueried) {
        CWorklist* owner = GetOwner();
        if (!owner) return false;
        bool every = true, some = false;
        for (CMgrDBClient* manager : {owner->GetMgrDBClient(), owner->GetPriorMgrDBClient()})
            for (const ref_ptr<CDBClient>& client : manager->GetClients()) {
                const bool is = client->IsSourceType(kind);
                every = every && is;
                some = some || is;
            }
        return all ? every : some;
    }
    return CPatient::StudiesAt(m_studies, kind, all);
}

CString CWorklistItem::GetCollapseKey() const {
    const CWorklist* owner = GetOwner();
    return owner ? CWorklist::GetCollapseKey(GetDcmSet(), owner->GetCollapseKeys()) : CString();
}

CString CWorklistItem::RowKey(IRisWorkListItem* row) {
    auto* own = dynamic_cast<CWorklistItem*>(row);
    return own ? own->GetCollapseKey() : CString();
}

bool CWorklistItem::MergeRows(const ref_ptr<IRisWorkListItem>& existing, const ref_ptr<IRisWorkListItem>& added,
                              int) {
    auto* into = dynamic_cast<CWorklistItem*>(existing.get());
    auto* from = dynamic_cast<CWorklistItem*>(added.get());
    // Nothing has been moved yet at this point, so false leaves both rows as they were.
    if (!into || !from || from->m_studies.IsEmpty()) return false;
    NDcm::CSet& row = into->GetDcmSet();
    RG<CString> modalities, folders;
    // The row's own values go in first and keep their place: a row with CT that takes in an MR
    // study shows CT, then MR.
    MergeValues(row, NDcm::tagModalitiesInStudy, &modalities);
    MergeValues(row, NListTags::kFolder, &folders);
    ref_ptr<IRisStudy> latest;
    COleDateTime latestTime;
    // The row's present time is the one to beat. A study with exactly the same time does not
    // replace the data shown.
    bool latestValid = StudyTimeOf(row, &latestTime);
    const ref_ptr<IRisPatient> patient = into->PatientGetSize() > 0 ? into->PatientGetAt(0) : ref_ptr<IRisPatient>();
    const ref_ptr<IRisPatient> fromPatient =
        from->PatientGetSize() > 0 ? from->PatientGetAt(0) : ref_ptr<IRisPatient>();
    // Runs from the end because each study is removed as it is visited; going forward would skip
    // the one that moves up.
    for (int i = from->m_studies.GetSize() - 1; i >= 0; --i) {
        const ref_ptr<IRisStudy> study = from->m_studies.GetAt(i);
        from->m_studies.RemoveAt(i);
        const CString key = NListTags::GetStudyKey(study->GetDcmSet());
        // The study also leaves its old patient before it gets the new one, so that it is not
        // listed under both. The local reference keeps it alive in between.
        for (int j = 0; fromPatient && j < fromPatient->StudyGetSize(); ++j)
            if (SameKey(NListTags::GetStudyKey(fromPatient->StudyGetAt(j)->GetDcmSet()), key)) {
                fromPatient->StudyRemoveAt(j);
                break;
            }
        study->SetPatient(patient);
        into->StudyAdd(study);
        const NDcm::CSet& set = study->GetDcmSet();
        // Priors move along with the rest but have no say in the modalities, folders or date the
        // row shows.
        if (NListTags::IsPriorStudy(set)) continue;
        MergeValues(set, NDcm::tagModalitiesInStudy, &modalities);
        MergeValues(set, NListTags::kFolder, &folders);
        COleDateTime time;
        if (StudyTimeOf(set, &time) && (!latestValid || time.m_dt > latestTime.m_dt)) {
            latest = study;
            latestTime = time;
            latestValid = true;
        }
    }
    if (latest) {
        // The row's data is taken from the latest study, after which the row UID is filled in from
        // that study if the copied set has none.
        row.Copy(latest->GetDcmSet());
        into->AddRowUid();
    }
    // Written after the copy, which would otherwise leave the row with the modalities and folders
    // of a single study.
    if (!modalities.IsEmpty()) row.InsertValue(NDcm::tagModalitiesInStudy, modalities);
    if (!folders.IsEmpty()) NListTags::PutPrivate(&row, NListTags::kFolder, folders);
    return true;
}
