// CStoreState: what the local study store keeps beside its study index
// (status, flags and properties of studies, history, the database folders
// and which study lies in which, compression settings, triggers) in tables
// of the index's own SQLite database, every value bound.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/localstore/studyindex.h"
#include "tagstream/set.h"

namespace NLocalStore {

class CStoreState {
public:
    // Makes the tables that the index's database does not hold yet.
    explicit CStoreState(SStudyIndex* index);

    void SetStatus(const CGUID& study, const CString& status);
    void SetFlags(const CGUID& study, unsigned long flags);
    // Each element of the set as its text, replacing what the study kept
    // under that tag; an element without value drops the tag.
    void SetProperties(const CGUID& study, const NDcm::CSet& set);

    // An entry of the members in the order of the entry class.
    void AddHistory(const CSDBHistoryEntry& entry);
    // The entries whose second member equals first[i] and whose sixth
    // member equals second[i] for some i, an empty key matching any; every
    // entry for no keys.
    void QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries);
    // The entries whose first or third member names one of the UIDs; how many went.
    int DeleteHistory(const RG<CGUID>& uids);

    // Folder names compare without regard to case. False: the name is
    // taken (add, rename) or unknown (rename, delete).
    bool AddFolder(const CString& name, const CString& text);
    bool RenameFolder(const CString& name, const CString& newName);
    bool DeleteFolder(const CString& name);
    bool HasFolder(const CString& name);
    // The folders in the order they were added, with their texts.
    void GetFolders(RG<CString>* names, RG<CString>* texts);
    // The folder a study was moved into; empty: none.
    void PutInFolder(const CGUID& study, const CString& folder);
    CString GetFolderOf(const CGUID& study);

    // The compression kept for a scope (a folder, a database, or a study's UID).
    void SetCompression(const CString& scope, const CString& name, bool automatic);
    CString GetCompression(const CString& scope);

    void LogTrigger(const CGUID& study, unsigned int kind, const CGUID& origin, const RG<CGUID>& uids, bool handed);

    // A study that left the store takes its rows along; one that got a new
    // UID keeps them under that. The caller holds the index's lock, inside
    // the transaction that changes the index.
    void ForgetStudyLocked(const CGUID& study);
    void RenameStudyLocked(const CGUID& study, const CGUID& renamed);
    // The rows of every study the index does not hold; the caller holds the lock.
    void ForgetUnindexedLocked();

private:
    SStudyIndex* m_index;
};

} // namespace NLocalStore
