// NViewLoad::CStoreFolderScope: the store folders of a selection's studies,
// asked of the local database many at a time while a load runs, so that a
// load of many studies makes a few requests in place of one each.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "platform/cstring.h"

#include <unordered_map>

class CSDB_Local_Client;
class IRisBase;

namespace NViewLoad {

class CStoreFolderScope {
public:
    // Asks the shared local database for the folders of the items' studies
    // (studies, series and images name theirs); the innermost open scope
    // answers GetStoreFolder on this thread.
    explicit CStoreFolderScope(const RGR<IRisBase>& items);
    ~CStoreFolderScope();
    CStoreFolderScope(const CStoreFolderScope&) = delete;
    CStoreFolderScope& operator=(const CStoreFolderScope&) = delete;

    // The studies asked for in one request at most.
    static constexpr int kBatch = 500;

private:
    friend bool GetStoreFolder(CSDB_Local_Client* store, const CGUID& study, CString* folder);
    void Ask(const RG<CGUID>& studies);

    ref_ptr<CSDB_Local_Client> m_store; // the client asked
    // By Study Instance UID text: the folder the answer named, empty for a
    // study the store does not hold.
    std::unordered_map<CString, CString> m_folders;
    CStoreFolderScope* m_outer;
};

// The study's folder in the store: what the open scope was told for a study
// it asked for, else the store's answer to a request of its own. False, and
// nothing written, when the store holds no folder for it.
bool GetStoreFolder(CSDB_Local_Client* store, const CGUID& study, CString* folder);

} // namespace NViewLoad
