/*
 * Runs one live reading list. DoQuery joins the caller's query to the definition's active query
 * and sends it to the active sources; each data set found comes back through AddResult and goes
 * either to the caller's collector or, through CreateItem, into m_rows. That list is keyed by the
 * collapse key, and rows with equal keys are merged by the row class. DoUpdate later applies add
 * and remove events to the same rows. Priors are not queried here: each row asks the prior manager
 * itself and checks with MayAddAsPrior before it takes one.
 */
#include "tasklane/lists/worklist.h"

#include "basecraft/eventlog.h"
#include "modelcore/studyloader.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/listcommon.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/querypreparation.h"
#include "tasklane/lists/worklistitem.h"

namespace {

// The worklist works on its own copies, so a definition edited or released later does not change a
// list already built.
std::unique_ptr<NDcm::CSet> OwnCopy(const NDcm::CSet& set) {
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(set);
    return copy;
}

// Gives null for a row of another class, which Add would accept, so callers test the pointer
// before using it.
CWorklistItem* RowOf(const ref_ptr<IRisWorkListItem>& row) { return dynamic_cast<CWorklistItem*>(row.get()); }

} // namespace

CWorklist::CWorklist(const CMetaListItemLVWL& definition)
    : m_description(definition.GetDescription()), m_uid(definition.GetUID()), m_type(definition.GetType()),
      m_allowAsPrior(definition.GetAllowAsPrior()),
      m_active(std::make_unique<CMgrDBClient>(this, definition.GetSourceActive(), 0)),
      m_activeQuery(OwnCopy(definition.QueryActive())), m_collapse(OwnCopy(definition.Collapse())),
      m_prior(std::make_unique<CMgrDBClient>(this, definition.GetSourcePrior(), CMgrDBClient::kPriorRankBase)),
      m_priorQuery(OwnCopy(definition.QueryPrior())),
      m_rows(500, &CWorklistItem::RowKey, &CWorklistItem::MergeRows) {
    m_active->SetEventMode(CMgrDBClient::eventsAll);
    m_prior->SetEventMode(CMgrDBClient::eventsNone);
}

// Both managers were given this list as their owner. The link is cut here, while the list is still
// whole, before the members are destroyed.
CWorklist::~CWorklist() {
    m_active->ForgetOwner();
    m_prior->ForgetOwner();
}

// The prior clients are touched only when the call on the active ones succeeded.
bool CWorklist::Connect(bool open) { return m_active->Open(open) && m_prior->Open(open); }
bool CWorklist::IsConnected() { return m_active && m_prior && m_active->IsOpen() && m_prior->IsOpen(); }

ref_ptr<CSDB_QR_Client> CWorklist::GetQRClient() { return NListCommon::QRClientOf(m_active.get()); }
ref_ptr<CSDB_Local_Client> CWorklist::GetLocalDBClient() { return NListCommon::LocalClientOf(m_active.get()); }

std::unique_ptr<CDStudyLoader> CWorklist::CreateStudyLoader(ref_ptr<IRisBase> item) {
    // The item is passed by copy here because the prior manager still needs it when the active one
    // gives no valid loader.
    std::unique_ptr<CDStudyLoader> loader = m_active->CreateStudyLoader(item);
    if (loader && loader->IsValid()) return loader;
    return m_prior->CreateStudyLoader(std::move(item));
}
std::unique_ptr<CDStudySaver> CWorklist::CreateStudySaver(const CDStudy& study) {
    return m_active->CreateStudySaver(study);
}
std::unique_ptr<CRStudyDeleter> CWorklist::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    return m_active->CreateStudyDeleter(std::move(item));
}

int CWorklist::Add(ref_ptr<IRisWorkListItem> item) {
    // A null item or one without data adds no row: it marks the result as limited, and the 1
    // returned is not the row count.
    if (!item || item->GetDcmSet().IsEmpty()) {
        SetLimitedQueryResult();
        return 1;
    }
    m_rows.Add(item, -1);
    return GetSize();
}

CString CWorklist::GetCollapseKey(const NDcm::CSet& set, const NDcm::CSet& collapse) {
    if (collapse.IsEmpty()) return set.GetString(NDcm::tagStudyInstanceUID);
    CString key;
    for (const auto& element : collapse) key += set.GetString(element.GetTag()) + L"\\";
    return key;
}

// Starts from the definition's keys and lets the caller's come in. With Modality CT in the
// definition and Patient ID P7 from the caller, the result holds both. An empty value from the
// caller never displaces a key already held.
void CWorklist::MakeAndQuery(NDcm::CSet* result, const NDcm::CSet& active, const NDcm::CSet& query,
                             const NDcm::CSet& collapse) {
    result->Copy(active);
    for (auto it = query.begin(); it != query.end(); ++it) {
        const NDcm::CTag tag = it->GetTag();
        // A private creator element reserves a block of private tags in DICOM; it is no search key
        // of its own.
        if (tag.IsPrivateCreator()) continue;
        const auto held = result->FindTag(tag, &query);
        if (held != result->end()) {
            if (it->IsEmpty()) continue;
            if (!held->IsEmpty()) {
                NGEventLog::LogIf(NGEventLog::Error, 12782, [&] {
                    return NGEventLog::CMessage(L"AND query for tag %1 with value %2 AND %3 using %4")
                           << tag.ToString() << held->GetString() << it->GetString() << it->GetString();
                });
            }
        }
        result->InsertValueFromSet(it, query);
    }
    if (result->FindTag(NListTags::kLevel) == result->end()) result->InsertValue(NListTags::kLevel, L"STUDY");
    // An empty key asks the source to return the attribute without narrowing the search.
    // GetCollapseKey reads the Study Instance UID or the collapse attributes from the results, so
    // they must be asked for.
    if (result->FindTag(NDcm::tagStudyInstanceUID) == result->end())
        result->InsertEmptyValue(NDcm::tagStudyInstanceUID);
    if (result->FindTag(NListTags::kStudyPath) == result->end()) result->InsertEmptyValue(NListTags::kStudyPath);
    for (const auto& element : collapse)
        if (result->FindTag(element.GetTag()) == result->end()) result->InsertEmptyValue(element.GetTag());
}

bool CWorklist::DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    QueryBase(query, results);
    // Without a collector the query refills the list itself: the old rows go, and the query counts
    // as invalid until it has succeeded. With a collector, rows and validity stay as they are.
    if (!results) {
        SetValidQuery(false);
        ClearLimitedQueryResult();
        RemoveAll();
    }
    if (!m_active->Open(true)) {
        SetResultCollector(nullptr);
        return false;
    }
    NDcm::CSet keys;
    MakeAndQuery(&keys, *m_activeQuery, query, *m_collapse);
    const bool ok = m_active->Query(keys, this);
    // Dropped on failure as well as success. AddResult diverts every set while a collector is set,
    // so one left behind would keep later results out of the rows.
    SetResultCollector(nullptr);
    if (!ok) {
        NGEventLog::LogIf(NGEventLog::Error, 12783,
                          [] { return NGEventLog::CMessage(L"Could not query database service"); });
        return false;
    }
    if (!results) SetValidQuery(true);
    return true;
}

// Takes the set over in both branches below. A null set counts as success; false means that no row
// came out of it.
bool CWorklist::AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) {
    if (!result) return true;
    if (RGQ<NDcm::CSet>* collector = GetResultCollector()) {
        collector->Add(std::move(result));
        return true;
    }
    return static_cast<bool>(CreateItem(std::move(result), ref_ptr<CDBClient>(client)));
}

ref_ptr<IRisWorkListItem> CWorklist::CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) {
    ref_ptr<CWorklistItem> row(new CWorklistItem(*set, ref_ptr<IRisWorkList>(this)));
    // The study must be in the row before the row goes into m_rows, because MergeRows refuses a
    // row without studies. The constructor has copied the set by now, so it can be given away
    // here.
    row->AddStudySet(set, client, true);
    return m_rows.Add(ref_ptr<IRisWorkListItem>(row.get()), client ? client->GetRank() : -1);
}

bool CWorklist::MayAddAsPrior(const ref_ptr<IRisStudy>& study) const {
    if (m_allowAsPrior) return true;
    // Every row is searched, not just the one asking: a study being read anywhere in the list is
    // refused as a prior everywhere.
    for (int i = 0; i < m_rows.GetSize(); ++i)
        if (CWorklistItem* row = RowOf(m_rows.GetAt(i)); row && row->HasActiveStudy(study)) return false;
    return true;
}

// Both output lists may be null. items receives the rows touched, changed the studies or rows
// taken out. False means that the client of an event other than a removal is unknown to both
// managers.
bool CWorklist::DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) {
    CString action = event.GetString(NListTags::kAction);
    // A study that no longer fits the user's query has to leave the list. If the list shows CT and
    // an ADD event now says MR, the event is handled as a removal.
    if (action == L"ADD" && !NQueryPrep::MatchesQuery(GetQueryDefinition(), event)) action = L"REMOVE";
    // Where the event comes from, resolved once on first need.
    bool resolved = false, active = false;
    ref_ptr<CDBClient> client;
    auto resolve = [&] {
        if (resolved) return;
        resolved = true;
        const CGUID uid = event.GetUID(NListTags::kClientUid);
        client = m_active->FindClient(uid);
        // Stays false when neither manager knows the client; a removal then looks among the prior
        // studies.
        active = static_cast<bool>(client);
        if (!active) client = m_prior->FindClient(uid);
    };
    if (action == L"REMOVE") {
        for (int i = 0; i < m_rows.GetSize();) {
            resolve();
            const ref_ptr<IRisWorkListItem> entry = m_rows.GetAt(i);
            CWorklistItem* row = RowOf(entry);
            const int at = row ? row->FindStudy(event, active) : -1;
            if (at >= 0) {
                if (items) items->Add(entry.get());
                // A row lives as long as it has an active study. With active A and prior P,
                // removing P keeps the row, while removing A drops the row together with P. After
                // RemoveAt the next row has moved to position i, so i is not advanced.
                if (row->HasOtherActiveStudy(at)) {
                    const ref_ptr<IRisStudy> study = row->StudyGetAt(at);
                    row->StudyRemoveAt(at);
                    if (changed) changed->Add(study.get());
                } else {
                    if (changed) changed->Add(entry.get());
                    m_rows.RemoveAt(i);
                    continue;
                }
            }
            ++i;
        }
        return true;
    }
    resolve();
    if (!client) return false;
    if (active) {
        if (!NQueryPrep::MatchesQuery(*m_activeQuery, event)) return true;
        std::unique_ptr<NDcm::CSet> copy = NListCommon::CopyWithoutAction(event);
        const int at = m_rows.Find(GetCollapseKey(event, *m_collapse));
        if (at < 0) {
            const ref_ptr<IRisWorkListItem> row = CreateItem(std::move(copy), client);
            if (items && row) items->Add(row.get());
        } else {
            const ref_ptr<IRisWorkListItem> entry = m_rows.GetAt(at);
            if (CWorklistItem* row = RowOf(entry); row && row->AddStudySet(copy, client, true) && items)
                items->Add(entry.get());
        }
        // MayAddAsPrior checks only when a prior is added. A study that becomes active afterwards
        // must therefore be taken out of the priors of all rows here.
        if (!m_allowAsPrior)
            for (int i = 0; i < m_rows.GetSize(); ++i) {
                const ref_ptr<IRisWorkListItem> entry = m_rows.GetAt(i);
                CWorklistItem* row = RowOf(entry);
                const ref_ptr<IRisStudy> removed = row ? row->RemovePriorStudy(event) : ref_ptr<IRisStudy>();
                if (!removed) continue;
                if (items) items->Add(entry.get());
                if (changed) changed->Add(removed.get());
            }
        return true;
    }
    for (int i = 0; i < m_rows.GetSize(); ++i) {
        const ref_ptr<IRisWorkListItem> entry = m_rows.GetAt(i);
        CWorklistItem* row = RowOf(entry);
        // A row whose studies have not been queried is passed over; its own QueryStudy asks the
        // prior sources later.
        if (!row || row->StudyGetSize() == -1 || !row->IsPriorCandidate(event)) continue;
        // One event can be a prior of several rows, and AddStudySet takes its set over, so each
        // row gets a copy of its own.
        std::unique_ptr<NDcm::CSet> copy = NListCommon::CopyWithoutAction(event);
        if (row->AddStudySet(copy, client, false) && items) items->Add(entry.get());
    }
    return true;
}
