// CQueryStoreSession: one client's query/retrieve session of the local
// study store's database service: queries at every level, the database
// list and its opening by name, folders, disk space and echo, answered as
// the local sessions answer them; imports need the connection service and
// are refused.
#pragma once

#include "svcbridge/database/localstore/storesession.h"
#include "svcbridge/database/qrserver.h"

namespace NLocalStore {

class CQueryStoreSession : public CSDB_QR_Server {
public:
    explicit CQueryStoreSession(SStore* store);

protected:
    bool OnOpenLocal() override { return true; }
    bool OnOpenDatabase(CString name) override;
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool OnImport(const CSDBImport& import) override;
    bool OnGetDiskSpace(unsigned long* totalMb, unsigned long* freeMb, unsigned long* storeMb, unsigned long* studies,
                        CString folder) override;
    bool OnGetFolders(RG<CString>* folders) override;
    bool OnEcho() override { return true; }
    // The database list, which the session below leaves to the service.
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override;

private:
    SStore* m_store;
    // The database the client opened; empty: the local one.
    CString m_database;
};

} // namespace NLocalStore
