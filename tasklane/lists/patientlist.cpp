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

const NDcm::CSet& PatientDataOf(IRisPatientListItem* item) {
    const ref_ptr<IRisPatient> patient = item->GetPatient();
    return patient ? patient->GetDcmSet() : item->GetDcmSet();
}

CString PatientItemKey(IRisPatientListItem* item) { return GetPatientInstanceID(PatientDataOf(item)); }

// One patient from several sources is one row that queries all of them.
bool MergePatientItem(const ref_ptr<IRisPatientListItem>& existing, const ref_ptr<IRisPatientListItem>& added, int) {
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

RISRESULT CPatientListItem::QueryPatient(const RG<unsigned long>&) {
    return GetPatient() ? RIS_S_FOUND : RIS_S_EMPTY;
}

RISRESULT CPatientListItem::QueryStudy(const RG<unsigned long>& tags) {
    auto* patient = dynamic_cast<IQueryStudy*>(GetPatient().get());
    return patient ? patient->QueryStudy(tags) : RisCode(0x8004000Du);
}

// ---- CPatientList

CPatientList::CPatientList(const CMetaListItemPSL& definition)
    : m_description(definition.GetDescription()), m_uid(definition.GetUID()), m_type(definition.GetType()),
      m_manager(std::make_unique<CMgrDBClient>(this, definition.GetSource(), 0)),
      m_items(500, &PatientItemKey, &MergePatientItem) {}

CPatientList::~CPatientList() {
    m_manager->ForgetOwner();
}

bool CPatientList::Connect(bool open) { return m_manager->Open(open); }

bool CPatientList::IsConnected() { return m_manager && m_manager->IsOpen(); }

ref_ptr<CDBClient> CPatientList::GetDBClient() { return m_manager->GetSingleClient(); }
ref_ptr<CSDB_QR_Client> CPatientList::GetQRClient() { return NListCommon::QRClientOf(m_manager.get()); }
ref_ptr<CSDB_Local_Client> CPatientList::GetLocalDBClient() { return NListCommon::LocalClientOf(m_manager.get()); }

std::unique_ptr<CDStudyLoader> CPatientList::CreateStudyLoader(ref_ptr<IRisBase> item) {
    return m_manager->CreateStudyLoader(std::move(item));
}
std::unique_ptr<CDStudySaver> CPatientList::CreateStudySaver(const CDStudy& study) {
    return m_manager->CreateStudySaver(study);
}
std::unique_ptr<CRStudyDeleter> CPatientList::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    return m_manager->CreateStudyDeleter(std::move(item));
}
bool CPatientList::FetchStudy(const RGR<IRisStudy>& studies) { return m_manager->Fetch(studies); }

int CPatientList::Add(ref_ptr<IRisPatientListItem> item) {
    if (!item || item->GetDcmSet().IsEmpty()) {
        SetLimitedQueryResult();
        return 0;
    }
    m_items.Add(item, -1);
    return GetSize();
}

bool CPatientList::DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    CRRisPatientList::DoQuery(query, results);
    if (!results) {
        SetValidQuery(false);
        ClearLimitedQueryResult();
        RemoveAll();
    }
    if (!Connect(true)) {
        SetResultCollector(nullptr);
        return false;
    }
    NDcm::CSet keys;
    keys.Copy(query);
    if (keys.FindTag(NListTags::kLevel) == keys.end()) keys.InsertValue(NListTags::kLevel, L"PATIENT");
    if (keys.FindTag(NDcm::tagPatientID) == keys.end()) keys.InsertEmptyValue(NDcm::tagPatientID);
    if (keys.FindTag(NDcm::tagPatientName) == keys.end()) keys.InsertEmptyValue(NDcm::tagPatientName);
    const bool ok = m_manager->Query(keys, this);
    SetResultCollector(nullptr);
    if (!ok) {
        NGEventLog::LogIf(NGEventLog::Error, 12759,
                          [] { return NGEventLog::CMessage(L"Could not query database service"); });
        return false;
    }
    if (!results) SetValidQuery(true);
    return true;
}

bool CPatientList::AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) {
    if (!result || result->IsEmpty()) {
        if (!GetResultCollector()) SetLimitedQueryResult();
        return true;
    }
    if (GetResultCollector()) return NListCommon::Collect(GetResultCollector(), result);
    return static_cast<bool>(CreateItem(std::move(result), ref_ptr<CDBClient>(client)));
}

ref_ptr<IRisPatientListItem> CPatientList::CreateItem(std::unique_ptr<NDcm::CSet> set,
                                                      const ref_ptr<CDBClient>& client) {
    ref_ptr<CPatientListItem> item(new CPatientListItem(ref_ptr<IRisPatientList>(this)));
    ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisPatientListItem>(item.get()), client));
    item->SetPatient(ref_ptr<IRisPatient>(patient.get()));
    patient->SetDcmSet(set.release());
    return m_items.Add(ref_ptr<IRisPatientListItem>(item.get()), client ? client->GetRank() : -1);
}

bool CPatientList::DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) {
    const CString level = event.GetString(NListTags::kLevel);
    if (!level.IsEmpty() && level != L"PATIENT" && level != L"STUDY") return false;
    const CString action = event.GetString(NListTags::kAction);
    const CString studyKey = NListTags::GetStudyKey(event);
    if (action == L"ADD") {
        std::unique_ptr<NDcm::CSet> copy = NListCommon::CopyWithoutAction(event);
        const ref_ptr<CDBClient> client = m_manager->FindClient(event.GetUID(NListTags::kClientUid));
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
    NListCommon::LogUnexpected(12760, event);
    return false;
}
