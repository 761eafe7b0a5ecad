// A double of the database service for the query/retrieve sessions: its
// sessions answer queries from the local store's study index; an SCP on
// our SCP association thread answers C-FIND from the same index, as the
// archive's DICOM node.
#pragma once

#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/localstore/studyindex.h"
#include "svcbridge/database/qrserver.h"
#include "tagstream/net/query.h"
#include "tagstream/net/throbscp.h"
#include "tagstream/status.h"

#include <memory>

namespace NLocalStore {

class CIndexSession : public CSDB_QR_Server {
public:
    explicit CIndexSession(SStudyIndex* index) : CSDB_QR_Server(&index->strategy), m_index(index) {}

protected:
    bool OnOpenLocal() override { return true; }
    bool OnQuery(const CSet& query, RGQ<CSet>* results) override { return m_index->Query(query, results); }
    bool OnImport(const CSDBImport&) override { return false; }
    bool OnGetDiskSpace(unsigned long*, unsigned long*, unsigned long*, unsigned long*, CString) override {
        return false;
    }
    bool OnGetFolders(RG<CString>*) override { return true; }
    bool OnEcho() override { return true; }

private:
    SStudyIndex* m_index;
};

class CIndexListener : public CSClientMgrBase {
public:
    CIndexListener(const CString& pipe, SStudyIndex* index) : CSClientMgrBase(pipe), m_index(index) {
        AddProtocol(L"OSTREL-DBS-QR", [index] { return new CIndexSession(index); });
    }

protected:
    CSProtocol* CreateProtocol() override { return new CIndexSession(m_index); }

private:
    SStudyIndex* m_index;
};

// The index behind C-FIND: every match pending, then success.
class CIndexQuery : public NDcm::IQuery {
public:
    explicit CIndexQuery(SStudyIndex* index) : m_index(index) {}
    bool Start(NDcm::CStatus* status, NDcm::CQueryCtx* ctx) override {
        m_matches = RGQ<CSet>();
        m_next = 0;
        if (m_index->Query(*ctx->m_identifier, &m_matches)) return true;
        status->SetValue(0xC000, L"the index could not be read");
        return false;
    }
    std::unique_ptr<CSet> Next(NDcm::CStatus* status, NDcm::CQueryCtx*) override {
        if (m_next >= m_matches.GetSize()) {
            status->SetValue(0, CString());
            return nullptr;
        }
        status->SetValue(0xFF00, CString());
        return std::move(m_matches.Items()[static_cast<std::size_t>(m_next++)]);
    }

private:
    SStudyIndex* m_index;
    RGQ<CSet> m_matches;
    int m_next = 0;
};

// The index as a DICOM node: takes any called AE title and every proposed
// context in Explicit or Implicit VR Little Endian; answers C-FIND, and no
// retrieve.
class CIndexScp : public NDcm::CThrobSCP {
public:
    CIndexScp(std::unique_ptr<IDcmAssocAC> assoc, SStudyIndex* index)
        : NDcm::CThrobSCP(L"IndexScp", L"SCP", std::move(assoc), 30), m_index(index) {}

protected:
    CAssocResult AcceptAssoc() override { return CAssocResult{}; }
    void PrepareAccept() override {
        IDcmAssocAC* assoc = GetAssoc();
        RG<CGUID> syntaxes;
        syntaxes.Add(NDcm::uidTSExplicitLittleEndian);
        syntaxes.Add(NDcm::uidTSImplicitLittleEndian);
        for (int i = 0; i < assoc->GetPresCtxtCount(); ++i) assoc->AcceptPresCtxt(i, syntaxes);
    }
    void PerformSubOperations(NDcm::CStatus* status, const CSet&, const CString&, int, RG<CGUID>*) override {
        status->SetValue(0x0110, L"no retrieve here");
    }
    std::unique_ptr<NDcm::IQuery> CreateQueryInstance() override { return std::make_unique<CIndexQuery>(m_index); }

private:
    SStudyIndex* m_index;
};

} // namespace NLocalStore

namespace NQrIndexTest = NLocalStore;
