// The database folders of the local store's sessions: added, renamed,
// deleted and listed, each change told to every client; studies moved
// into them.
#include "svcbridge/database/localstore/storesession.h"

#include "svcbridge/database/localstore/storecompress.h"
#include "svcbridge/database/localstore/storework.h"

namespace NLocalStore {

namespace {

// A new folder passes only `added`, a deleted one only `removed`; a rename fills both, so clients
// get it as one event.
void TellFolder(SStore* store, const CString& added, const CString& removed) {
    const CSDB_EventFolder event(CString(), added, removed);
    TellAll(store, OSTREL_EVENT_DB_FOLDER, event.GetBytes(), CSDB_EventFolder::kSize);
}

// A name the folder block and the folder list carry whole.
bool IsFolderName(CString name) {
    // Trim works on a copy, so a name of blanks alone is refused but outer blanks of others stay.
    // The limit counts UTF-8 bytes, not characters: 32 two-byte letters fit, 33 make 66 bytes and
    // fail. LOCAL, in whatever case, already names the store itself in IsDatabase.
    return !CString(name).Trim().IsEmpty() && name.ToUtf8().size() <= 64 && name.CompareNoCase(L"LOCAL") != 0;
}

} // namespace

bool CLocalStoreSession::AddFolder(CString name, CString text) {
    if (!IsFolderName(name)) return Fail(kStoreErrorBadValue);
    if (!m_store->state.AddFolder(name, text)) return Fail(kStoreErrorFolderExists);
    TellFolder(m_store, name, CString());
    return Done();
}

bool CLocalStoreSession::RenameFolder(CString name, CString newName) {
    if (!IsFolderName(newName)) return Fail(kStoreErrorBadValue);
    // Checked ahead of the rename, so that a refusal by the state below can be reported as the new
    // name being taken.
    if (!m_store->state.HasFolder(name)) return Fail(kStoreErrorUnknownFolder);
    if (!m_store->state.RenameFolder(name, newName)) return Fail(kStoreErrorFolderExists);
    TellFolder(m_store, newName, name);
    return Done();
}

bool CLocalStoreSession::DeleteFolder(CString name) {
    if (!m_store->state.DeleteFolder(name)) return Fail(kStoreErrorUnknownFolder);
    TellFolder(m_store, CString(), name);
    return Done();
}

bool CLocalStoreSession::OnGetFolders(RG<CString>* folders) {
    m_store->state.GetFolders(folders, nullptr);
    return Done();
}

bool CLocalStoreSession::MoveData(CGUID study, CString folder) {
    NDcm::CSet row;
    if (!study.IsValid() || !StudyRow(m_store, study, &row)) return Fail(kStoreErrorUnknownStudy);
    // Empty and LOCAL both mean no folder and skip the lookup; the state gets an empty name for
    // either.
    if (!folder.IsEmpty() && folder.CompareNoCase(L"LOCAL") != 0 && !m_store->state.HasFolder(folder))
        return Fail(kStoreErrorUnknownFolder);
    m_store->state.PutInFolder(study, folder.CompareNoCase(L"LOCAL") == 0 ? CString() : folder);
    // Follows the move because CompressSet keeps a setting per folder, so the new place can ask
    // for another compression.
    RecompressAsSet(m_store, study);
    CSDB_EventChange change(folder, CSDB_EventData::actionChange, study);
    FillBlocks(m_store, &change, row);
    Tell(m_store, &change);
    return Done();
}

} // namespace NLocalStore
