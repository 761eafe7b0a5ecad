// CPatientList: a patient list over the study sources of a definition, one
// row per patient (as the configured patient comparison identifies one),
// filled by a query and kept current by the database service's change
// events; each row's patient queries its studies later, on demand.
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

class CPatientListItem : public CRRisPatientListItem, public IQueryPatient, public IQueryStudy {
public:
    explicit CPatientListItem(ref_ptr<IRisPatientList> list);
    // Known from the list's query: found when the entry has a patient.
    RISRESULT QueryPatient(const RG<unsigned long>& tags) override;
    RISRESULT QueryStudy(const RG<unsigned long>& tags) override;

protected:
    ~CPatientListItem() override;
};

class CPatientList : public CRRisPatientList, public IRConnection, public IAddResult {
public:
    explicit CPatientList(const CMetaListItemPSL& definition);
    // Opens (or, with open false, creates) the clients of the sources.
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
    // An entry without data marks a limited result and is not added.
    int Add(ref_ptr<IRisPatientListItem> item) override;
    ref_ptr<IRisPatientListItem> GetAt(int index) const override { return m_items.GetAt(index); }

    bool IsConnected();
    // The client of a one-source definition.
    ref_ptr<CDBClient> GetDBClient();
    ref_ptr<CSDB_QR_Client> GetQRClient() override;
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;
    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override;

protected:
    ~CPatientList() override;

private:
    ref_ptr<IRisPatientListItem> CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client);

    CString m_description;
    CGUID m_uid;
    ERisListType m_type;
    std::unique_ptr<CMgrDBClient> m_manager;
    TItemList<IRisPatientListItem, IRisPatientList, &IRisPatientListItem::SetPatientList> m_items;
};
