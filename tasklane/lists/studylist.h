// CStudyList: a study list over the study sources of a definition, one row
// per study; the same study from several sources is one row showing the
// data of the best-ranked source. Change events update rows in place.
#pragma once

#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "tasklane/lists/itemlist.h"
#include "tasklane/lists/queryinterfaces.h"
#include "tasklane/lists/rconnection.h"
#include "tasklane/sources/addresult.h"
#include "tasklane/sources/mgrdbclient.h"

#include <memory>

class CMetaListItemPSL;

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

class CStudyList : public CRRisStudyList, public IRConnection, public IAddResult {
public:
    explicit CStudyList(const CMetaListItemPSL& definition);
    bool Connect(bool open);

    CString GetDescription() override { return m_description; }
    CGUID GetUID() override { return m_uid; }
    ERisListType GetListType() override { return m_type; }
    void RemoveAll() override { m_items.RemoveAll(); }
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) override;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool FetchStudy(const RGR<IRisStudy>& studies) override;
    bool DoCancel() override { return false; }
    int GetSize() const override { return m_items.GetSize(); }
    void RemoveAt(int index) override { m_items.RemoveAt(index); }
    int Add(ref_ptr<IRisStudyListItem> item) override;
    ref_ptr<IRisStudyListItem> GetAt(int index) const override { return m_items.GetAt(index); }

    bool IsConnected();
    ref_ptr<CDBClient> GetDBClient();
    ref_ptr<CSDB_QR_Client> GetQRClient() override;
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;
    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override;

protected:
    ~CStudyList() override;

private:
    ref_ptr<IRisStudyListItem> CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client);

    CString m_description;
    CGUID m_uid;
    ERisListType m_type;
    std::unique_ptr<CMgrDBClient> m_manager;
    TItemList<IRisStudyListItem, IRisStudyList, &IRisStudyListItem::SetStudyList> m_items;
};
