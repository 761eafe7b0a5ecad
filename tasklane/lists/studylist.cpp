#include "tasklane/lists/studylist.h"

#include "basecraft/eventlog.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/items.h"
#include "tasklane/lists/listcommon.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/metalistpsl.h"

namespace {

CString StudyListItemKey(IRisStudyListItem* item) {
    const ref_ptr<IRisStudy> study = item->GetStudy();
    return study ? NListTags::GetStudyKey(study->GetDcmSet()) : CString();
}

int ItemRank(IRisStudyListItem* item) {
    auto* own = dynamic_cast<CStudyListItem*>(item);
    const ref_ptr<CDBClient> client = own ? own->GetDBClient() : ref_ptr<CDBClient>();
    return client ? client->GetRank() : -1;
}

// The row object stays, so that references the RIS layer holds remain
// valid; it shows the best-ranked source's study.
bool MergeStudyItem(const ref_ptr<IRisStudyListItem>& existing, const ref_ptr<IRisStudyListItem>& added, int rank) {
    if (existing->GetStudy() && ItemRank(existing.get()) <= rank) return true;
    existing->GetDcmSet().Copy(added->GetDcmSet());
    existing->SetStudyList(added->GetStudyList());
    existing->SetPatient(added->GetPatient());
    existing->SetStudy(added->GetStudy());
    return true;
}

} // namespace

// ---- CStudyListItem

CStudyListItem::CStudyListItem(ref_ptr<IRisStudyList> list) { SetStudyList(std::move(list)); }
CStudyListItem::~CStudyListItem() = default;

ref_ptr<CDBClient> CStudyListItem::GetDBClient() const {
    auto* study = dynamic_cast<CStudy*>(GetStudy().get());
    return study ? study->GetDBClient() : ref_ptr<CDBClient>();
}

RISRESULT CStudyListItem::QueryPatient(const RG<unsigned long>&) { return GetPatient() ? RIS_S_FOUND : RIS_S_EMPTY; }
RISRESULT CStudyListItem::QueryStudy(const RG<unsigned long>&) { return GetStudy() ? RIS_S_FOUND : RIS_S_EMPTY; }

// ---- CStudyList

CStudyList::CStudyList(const CMetaListItemPSL& definition)
    : TSourceList(definition), m_items(500, &StudyListItemKey, &MergeStudyItem) {}

CStudyList::~CStudyList() { ForgetSources(); }

int CStudyList::Add(ref_ptr<IRisStudyListItem> item) {
    if (!item || item->GetDcmSet().IsEmpty()) {
        SetLimitedQueryResult();
        return 0;
    }
    const int rank = ItemRank(item.get());
    m_items.Add(item, rank);
    return GetSize();
}

// Level "STUDY" and the Study Instance UID unless the caller gave them.
static void AddStudyKeys(NDcm::CSet* keys) {
    if (keys->FindTag(NListTags::kLevel) == keys->end()) keys->InsertValue(NListTags::kLevel, L"STUDY");
    if (keys->FindTag(NDcm::tagStudyInstanceUID) == keys->end()) keys->InsertEmptyValue(NDcm::tagStudyInstanceUID);
}

bool CStudyList::DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    return RunQuery(query, results, &AddStudyKeys, 12770);
}

bool CStudyList::CreateFromResult(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) {
    return static_cast<bool>(CreateItem(std::move(set), client));
}

ref_ptr<IRisStudyListItem> CStudyList::CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) {
    ref_ptr<CStudyListItem> item(new CStudyListItem(ref_ptr<IRisStudyList>(this)));
    ref_ptr<CPatient> patient(new CPatient(ref_ptr<IRisStudyListItem>(item.get())));
    ref_ptr<CStudy> study(new CStudy(ref_ptr<IRisPatient>(patient.get()), client));
    study->SetDcmSet(set.release());
    patient->StudyAdd(ref_ptr<IRisStudy>(study.get()));
    item->SetStudy(ref_ptr<IRisStudy>(study.get()));
    item->SetPatient(ref_ptr<IRisPatient>(patient.get()));
    return m_items.Add(ref_ptr<IRisStudyListItem>(item.get()), client ? client->GetRank() : -1);
}

bool CStudyList::DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) {
    const CString level = event.GetString(NListTags::kLevel);
    if (!level.IsEmpty() && level != L"STUDY") return false;
    const CString action = event.GetString(NListTags::kAction);
    if (action == L"ADD") {
        std::unique_ptr<NDcm::CSet> copy = NListCommon::CopyWithoutAction(event);
        const ref_ptr<CDBClient> client = Manager().FindClient(event.GetUID(NListTags::kClientUid));
        if (!client) return false;
        const int at = m_items.Find(NListTags::GetStudyKey(*copy));
        if (at < 0) {
            const ref_ptr<IRisStudyListItem> item = CreateItem(std::move(copy), client);
            if (items && item) items->Add(item.get());
            return true;
        }
        const ref_ptr<IRisStudyListItem> entry = m_items.GetAt(at);
        if (auto* study = dynamic_cast<CStudy*>(entry->GetStudy().get()))
            study->Update(copy.release(), client);
        if (items) items->Add(entry.get());
        if (changed) changed->Add(entry.get());
        return true;
    }
    if (action == L"REMOVE") {
        const int at = m_items.Find(NListTags::GetStudyKey(event));
        if (at < 0) return false;
        const ref_ptr<IRisStudyListItem> entry = m_items.GetAt(at);
        m_items.RemoveAt(at);
        if (items) items->Add(entry.get());
        if (changed) changed->Add(entry.get());
        return true;
    }
    NListCommon::LogUnexpected(12771, event);
    return false;
}
