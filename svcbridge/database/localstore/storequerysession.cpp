/*
 * Answers one client's query session from the store its sessions share. Opening a database only
 * remembers its name, and each later query hands that name to QueryStore, which narrows the answer
 * to it. A refused name, import or disk measurement leaves its code in the last error and returns
 * false.
 */
#include "svcbridge/database/localstore/storequerysession.h"

#include "platform/lasterror.h"
#include "svcbridge/database/eventfilter.h"
#include "svcbridge/database/localstore/storework.h"
#include "svcbridge/generated/dbmessages.h"

namespace NLocalStore {

CQueryStoreSession::CQueryStoreSession(SStore* store) : CSDB_QR_Server(&store->index.strategy), m_store(store) {
    SetEventFilter(std::make_unique<CSDB_EventFilter>(this));
}

// An unknown name leaves the database opened before in place, so later queries still go there.
bool CQueryStoreSession::OnOpenDatabase(CString name) {
    if (IsDatabase(m_store, name)) {
        m_database = name;
        return true;
    }
    NPlat::SetLastError(kStoreErrorUnknownDatabase);
    return false;
}

bool CQueryStoreSession::OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    return QueryStore(m_store, m_database, query, results);
}

bool CQueryStoreSession::OnImport(const CSDBImport& import) {
    const unsigned long error = ImportThroughConnectionService(import);
    if (error == 0) return true;
    NPlat::SetLastError(static_cast<DWORD>(error));
    return false;
}

bool CQueryStoreSession::OnGetDiskSpace(unsigned long* totalMb, unsigned long* freeMb, unsigned long* storeMb,
                                        unsigned long* studies, CString folder) {
    if (MeasureDiskSpace(m_store, folder, totalMb, freeMb, storeMb, studies)) return true;
    NPlat::SetLastError(kStoreErrorFiles);
    return false;
}

bool CQueryStoreSession::OnGetFolders(RG<CString>* folders) {
    m_store->state.GetFolders(folders, nullptr);
    return true;
}

bool CQueryStoreSession::OnMsg(OSTREL_ID* request, OSTREL_ID** reply) {
    // The list is answered here from the store; other requests, and a list whose reply could not
    // be made, go on to the base class.
    if (IsRequestOf<CDMOD_GetDatabaseList_01>(request)) {
        *reply = nullptr;
        RGQ<CSDatabase> databases;
        ListDatabases(m_store, &databases);
        if (CreateRetDatabaseListMsg(reply, databases)) return true;
    }
    return CSDB_QR_Server::OnMsg(request, reply);
}

} // namespace NLocalStore
