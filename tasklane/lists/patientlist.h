// CPatientList: a patient list over the study sources of a definition, one
// row per patient (as the configured patient comparison identifies one),
// filled by a query and kept current by the database service's change
// events; each row's patient queries its studies later, on demand.
#pragma once

#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "tasklane/lists/itemlist.h"
#include "tasklane/lists/queryinterfaces.h"
#include "tasklane/lists/sourcelist.h"

#include <memory>

class CPatientListItem : public CRRisPatientListItem, public IQueryPatient, public IQueryStudy {
public:
    explicit CPatientListItem(ref_ptr<IRisPatientList> list);
    // Known from the list's query: found when the entry has a patient.
    RISRESULT QueryPatient(const RG<unsigned long>& tags) override;
    RISRESULT QueryStudy(const RG<unsigned long>& tags) override;

protected:
    ~CPatientListItem() override;
};

class CPatientList : public TSourceList<CRRisPatientList> {
public:
    explicit CPatientList(const CMetaListItemPSL& definition);

    void RemoveAll() override { m_items.RemoveAll(); }
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) override;
    int GetSize() const override { return m_items.GetSize(); }
    void RemoveAt(int index) override { m_items.RemoveAt(index); }
    // An entry without data marks a limited result and is not added.
    int Add(ref_ptr<IRisPatientListItem> item) override;
    ref_ptr<IRisPatientListItem> GetAt(int index) const override { return m_items.GetAt(index); }

protected:
    ~CPatientList() override;
    bool CreateFromResult(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) override;

private:
    ref_ptr<IRisPatientListItem> CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client);

    TItemList<IRisPatientListItem, IRisPatientList, &IRisPatientListItem::SetPatientList> m_items;
};
