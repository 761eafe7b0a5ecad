// CStudyList: a study list over the study sources of a definition, one row
// per study; the same study from several sources is one row showing the
// data of the best-ranked source. Change events update rows in place.
#pragma once

#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "tasklane/lists/itemlist.h"
#include "tasklane/lists/queryinterfaces.h"
#include "tasklane/lists/sourcelist.h"

#include <memory>

class CStudyListItem : public CRRisStudyListItem, public IQueryPatient, public IQueryStudy {
public:
    explicit CStudyListItem(ref_ptr<IRisStudyList> list);
    // The client of the entry's study; empty without one.
    ref_ptr<CDBClient> GetDBClient() const;
    // Both known from the list's query: no query runs.
    RISRESULT QueryPatient(const RG<unsigned long>& tags) override;
    RISRESULT QueryStudy(const RG<unsigned long>& tags) override;

protected:
    ~CStudyListItem() override;
};

class CStudyList : public TSourceList<CRRisStudyList> {
public:
    explicit CStudyList(const CMetaListItemPSL& definition);

    void RemoveAll() override { m_items.RemoveAll(); }
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) override;
    int GetSize() const override { return m_items.GetSize(); }
    void RemoveAt(int index) override { m_items.RemoveAt(index); }
    // The entry's rank is that of its study's client (-1 without one).
    int Add(ref_ptr<IRisStudyListItem> item) override;
    ref_ptr<IRisStudyListItem> GetAt(int index) const override { return m_items.GetAt(index); }

protected:
    ~CStudyList() override;
    bool CreateFromResult(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) override;

private:
    ref_ptr<IRisStudyListItem> CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client);

    TItemList<IRisStudyListItem, IRisStudyList, &IRisStudyListItem::SetStudyList> m_items;
};
