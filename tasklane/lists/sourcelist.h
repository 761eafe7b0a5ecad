// TSourceList: what a patient list and a study list share over the study
// sources of their definition: the definition's names, the list's own
// clients with loaders, savers, deleters and fetches from the first that
// serves a study, the database sessions behind a one-source list, and the
// query that fills the list or only collects its result sets for a caller.
#pragma once

#include "basecraft/eventlog.h"
#include "modelcore/studyloader.h"
#include "orderlink/rconnection.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tasklane/lists/listcommon.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/addresult.h"
#include "tasklane/sources/mgrdbclient.h"

#include <memory>

template <class Base>
class TSourceList : public Base, public IRConnection, public IAddResult {
public:
    // Opens (or, with open false, creates) the clients of the sources.
    bool Connect(bool open) { return m_manager->Open(open); }
    bool IsConnected() { return m_manager && m_manager->IsOpen(); }
    // The client of a one-source definition.
    ref_ptr<CDBClient> GetDBClient() { return m_manager->GetSingleClient(); }

    CString GetDescription() override { return m_description; }
    CGUID GetUID() override { return m_uid; }
    ERisListType GetListType() override { return m_type; }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override {
        return m_manager->CreateStudyLoader(std::move(item));
    }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override {
        return m_manager->CreateStudySaver(study);
    }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override {
        return m_manager->CreateStudyDeleter(std::move(item));
    }
    bool FetchStudy(const RGR<IRisStudy>& studies) override { return m_manager->Fetch(studies); }
    bool DoCancel() override { return false; }
    ref_ptr<CSDB_QR_Client> GetQRClient() override { return NListCommon::QRClientOf(m_manager.get()); }
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override { return NListCommon::LocalClientOf(m_manager.get()); }

    // An empty result set marks a limited result; in collecting mode the
    // sets go to the caller, otherwise each becomes an entry.
    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override {
        if (!result || result->IsEmpty()) {
            if (!this->GetResultCollector()) this->SetLimitedQueryResult();
            return true;
        }
        if (this->GetResultCollector()) return NListCommon::Collect(this->GetResultCollector(), result);
        return CreateFromResult(std::move(result), ref_ptr<CDBClient>(client));
    }

protected:
    explicit TSourceList(const CMetaListItemPSL& definition)
        : m_description(definition.GetDescription()), m_uid(definition.GetUID()), m_type(definition.GetType()),
          m_manager(std::make_unique<CMgrDBClient>(this, definition.GetSource(), 0)) {}
    // The sources stop notifying the list: the derived list calls it first
    // thing in its destructor.
    void ForgetSources() { m_manager->ForgetOwner(); }

    // DoQuery: the keys are the caller's with what addKeys adds; a failed
    // query of the sources is logged under errorId.
    bool RunQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, void (*addKeys)(NDcm::CSet*), int errorId) {
        Base::DoQuery(query, results);
        if (!results) {
            this->SetValidQuery(false);
            this->ClearLimitedQueryResult();
            this->RemoveAll();
        }
        if (!Connect(true)) {
            this->SetResultCollector(nullptr);
            return false;
        }
        NDcm::CSet keys;
        keys.Copy(query);
        addKeys(&keys);
        const bool ok = m_manager->Query(keys, this);
        this->SetResultCollector(nullptr);
        if (!ok) {
            NGEventLog::LogIf(NGEventLog::Error, errorId,
                              [] { return NGEventLog::CMessage(L"Could not query database service"); });
            return false;
        }
        if (!results) this->SetValidQuery(true);
        return true;
    }
    // An entry made from a result set and its client; false when none resulted.
    virtual bool CreateFromResult(std::unique_ptr<NDcm::CSet> set, const ref_ptr<CDBClient>& client) = 0;

    CMgrDBClient& Manager() { return *m_manager; }

private:
    CString m_description;
    CGUID m_uid;
    ERisListType m_type;
    std::unique_ptr<CMgrDBClient> m_manager;
};
