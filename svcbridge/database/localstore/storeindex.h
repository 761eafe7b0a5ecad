// The local study store's index kept in a file: opened at start without
// reading the study folders again, each change of the index one
// transaction, a change of a study's folder marked in the index before it
// starts so that the next start ends it after a kill, and the whole index
// made anew from the study folders when it is missing, damaged or asked
// for by maintenance.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "platform/sqlitedb.h"

#include <filesystem>
#include <vector>

namespace NDcm {
class CSet;
}

namespace NLocalStore {

struct SStore;

// An object that a folder brought into the index.
struct SNewObject {
    CGUID study, series, sop;
    CString file;
};

// The statements of one transaction of the index, rolled back unless
// committed; the caller holds the index's lock.
class CIndexTransaction {
public:
    explicit CIndexTransaction(NPlat::CSqliteDb* db);
    ~CIndexTransaction();
    CIndexTransaction(const CIndexTransaction&) = delete;
    CIndexTransaction& operator=(const CIndexTransaction&) = delete;
    void Commit();

private:
    NPlat::CSqliteDb* m_db;
    bool m_done = false;
};

// How the index was found at start.
struct SIndexStart {
    long long studies = 0;
    // Folder changes a kill cut short, ended at this start.
    long long ended = 0;
    // Studies whose folders were gone, dropped.
    long long dropped = 0;
    bool rebuilt = false;
};

// The file a DICOMDIR record of the study folder root names, inside the
// folder only; empty when it names none there.
std::filesystem::path RecordFile(const std::filesystem::path& root, const NDcm::CSet& record);

// A damaged index file put aside before the store opens it (the index is
// then made anew); false (and a line on stderr) when it cannot be.
bool SetAsideWhenDamaged(const CString& file);

// The store's index at start: changes cut short ended, studies whose folder
// is gone dropped, the index made anew when it was never complete; false
// (and a line on stderr) when it cannot be used. An index in memory starts
// empty.
bool OpenStoreIndex(SStore* store, SIndexStart* start);

// The index made anew, in one transaction, from the folders it knew and the
// study folders beside its file; the number of studies.
long long RebuildStoreIndex(SStore* store);

// Indexes the Part 10 files below a folder as one study in one transaction
// (its earlier rows replaced, the folder kept as the study's, its change
// mark cleared); the study, empty when no file names one (the index is
// then left as it was). added (may be null) receives the objects that the
// study's rows did not hold before. The replaced studies leave the index
// in the same transaction, their state (storestate.h) going to the
// folder's study; their folders stay on the disk.
CString IndexStudyFolder(SStore* store, const CString& folder, std::vector<SNewObject>* added = nullptr,
                         const std::vector<CGUID>& replaced = {});

// Marks, committed, that the study's folder is about to change; the next
// start indexes the folder again when the change was not ended.
void MarkFolderChange(SStore* store, const CGUID& study, const CString& folder);

// The study out of the index in one transaction, with its state
// (storestate.h); its folder, when it lies
// in the store's own folder, goes from the disk after (a kill between: the
// next start removes it).
void RemoveStudy(SStore* store, const CGUID& study);

} // namespace NLocalStore
