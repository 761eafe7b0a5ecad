// The base classes of RIS lists, from which implementation plug-ins derive
// their worklists, patient lists and study lists: the entries (counted,
// their back-links cleared when they leave), the item tags, the query
// definition and the two flags. The base classes take no lock: callers hold
// GetMutex() around every access from another thread.
#pragma once

#include "orderlink/childlist.h"
#include "orderlink/rislist.h"
#include "tagstream/set.h"

template <class List, class Item, ERisItem Kind, bool (Item::*Unlink)(ref_ptr<List>)>
class LV_ORDERLINK_API TRRisList : public TRRisItem<List, Kind> {
public:
    void RemoveAll() override { m_items.RemoveAll(); }
    bool SetItemTags(const RG<unsigned long>& tags) override {
        m_itemTags = tags;
        return true;
    }
    // Updates are not supported unless a plug-in says otherwise.
    bool DoUpdate(const NDcm::CSet&, RGR<IRisBase>*, RGR<IRisBase>*) override { return false; }
    bool CanCancel() override { return false; }
    bool DoCancel() override { return false; }
    bool HasValidQuery() const override { return m_validQuery; }
    bool IsLimitedQueryResult() const override { return m_limited; }
    void SetLimitedQueryResult() override { m_limited = true; }
    int GetSize() const override { return m_items.Count(); }
    const NDcm::CSet& GetQueryDefinition() override { return m_query; }
    const RG<unsigned long>& GetItemTags() override { return m_itemTags; }

    void RemoveAt(int index) override { m_items.RemoveAt(index); }
    // An entry with an empty data set is not added: it marks a query result
    // cut at a reply limit (the answer is then 0).
    int Add(ref_ptr<Item> item) override {
        if (!item || item->GetDcmSet().IsEmpty()) {
            m_limited = true;
            return 0;
        }
        return m_items.Add(std::move(item));
    }
    ref_ptr<Item> GetAt(int index) const override { return m_items.GetAt(index); }

protected:
    void SetValidQuery(bool valid) { m_validQuery = valid; }
    void ClearLimitedQueryResult() { m_limited = false; }
    // The collector of the last query that delivers its result sets, or null.
    RGQ<NDcm::CSet>* GetResultCollector() const { return m_collector; }
    void SetResultCollector(RGQ<NDcm::CSet>* results) { m_collector = results; }

    // The part of DoQuery that patient and study lists share: an ordinary
    // query (no collector) becomes the list's query definition, and the
    // collector is recorded either way. True for a non-empty query.
    bool QueryBase(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
        if (!results) {
            m_query.Copy(query);
            m_validQuery = m_query.IsEmpty();
            m_limited = false;
        }
        m_collector = results;
        return !query.IsEmpty();
    }

private:
    RG<unsigned long> m_itemTags;
    NDcm::CSet m_query;
    bool m_validQuery = true;
    bool m_limited = false;
    RGQ<NDcm::CSet>* m_collector = nullptr;
    TRRisChildren<Item, List, Unlink> m_items;
};

class LV_ORDERLINK_API CRRisWorkList
    : public TRRisList<IRisWorkList, IRisWorkListItem, RIS_ITEM_WORKLIST, &IRisWorkListItem::SetWorkList> {
public:
    CRRisWorkList();
    ~CRRisWorkList() override;
};

class LV_ORDERLINK_API CRRisPatientList
    : public TRRisList<IRisPatientList, IRisPatientListItem, RIS_ITEM_PATIENTLIST,
                       &IRisPatientListItem::SetPatientList> {
public:
    CRRisPatientList();
    ~CRRisPatientList() override;
    // A derived list calls this first, then fills itself or the collector.
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
};

class LV_ORDERLINK_API CRRisStudyList
    : public TRRisList<IRisStudyList, IRisStudyListItem, RIS_ITEM_STUDYLIST, &IRisStudyListItem::SetStudyList> {
public:
    CRRisStudyList();
    ~CRRisStudyList() override;
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
};
