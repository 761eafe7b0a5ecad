// CWorklist: the internal worklist, the reading list of the workstation:
// the studies its active query finds in the active sources, collapsed into
// rows by the configured keys, each row with the prior studies of the prior
// sources; change events of the database service keep both current.
#pragma once

#include "orderlink/rconnection.h"
#include "orderlink/rislists.h"
#include "tasklane/lists/itemlist.h"
#include "tasklane/sources/addresult.h"
#include "tasklane/sources/mgrdbclient.h"

#include <memory>

class CMetaListItemLVWL;

class CWorklist : public CRRisWorkList, public IRConnection, public IAddResult {
public:
    explicit CWorklist(const CMetaListItemLVWL& definition);
    // Opens the active, then the prior clients.
    bool Connect(bool open);

    CString GetDescription() override { return m_description; }
    CGUID GetUID() override { return m_uid; }
    ERisListType GetListType() override { return m_type; }
    void RemoveAll() override { m_rows.RemoveAll(); }
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) override;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }
    bool DoCancel() override { return false; }
    int GetSize() const override { return m_rows.GetSize(); }
    void RemoveAt(int index) override { m_rows.RemoveAt(index); }
    int Add(ref_ptr<IRisWorkListItem> item) override;
    ref_ptr<IRisWorkListItem> GetAt(int index) const override { return m_rows.GetAt(index); }

    bool IsConnected();
    CMgrDBClient* GetMgrDBClient() { return m_active.get(); }
    CMgrDBClient* GetPriorMgrDBClient() { return m_prior.get(); }
    ref_ptr<CDBClient> GetDBClient() { return m_active->GetSingleClient(); }
    ref_ptr<CDBClient> GetDBClientActive() { return m_active->GetSingleClient(); }
    ref_ptr<CDBClient> GetDBClientPriors() { return m_prior->GetSingleClient(); }
    ref_ptr<CSDB_QR_Client> GetQRClient() override;
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;
    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override;

    const NDcm::CSet& GetCollapseKeys() const { return *m_collapse; }
    const NDcm::CSet& GetPriorQuery() const { return *m_priorQuery; }
    // Whether a row may show the study as a prior.
    bool MayAddAsPrior(const ref_ptr<IRisStudy>& study) const;

    // The collapse key of a data set: the values of the collapse
    // attributes, each followed by "\"; the Study Instance UID without any.
    static CString GetCollapseKey(const NDcm::CSet& set, const NDcm::CSet& collapse);
    // The caller's query added to the definition's active query.
    static void MakeAndQuery(NDcm::CSet* result, const NDcm::CSet& active, const NDcm::CSet& query,
                             const NDcm::CSet& collapse);

protected:
    ~CWorklist() override;

private:
    ref_ptr<IRisWorkListItem> CreateItem(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client);

    CString m_description;
    CGUID m_uid;
    ERisListType m_type;
    bool m_allowAsPrior;
    std::unique_ptr<CMgrDBClient> m_active;
    std::unique_ptr<NDcm::CSet> m_activeQuery;
    std::unique_ptr<NDcm::CSet> m_collapse;
    std::unique_ptr<CMgrDBClient> m_prior;
    std::unique_ptr<NDcm::CSet> m_priorQuery;
    TItemList<IRisWorkListItem, IRisWorkList, &IRisWorkListItem::SetWorkList> m_rows;
};
