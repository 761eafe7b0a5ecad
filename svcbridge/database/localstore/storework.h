// The steps the requests of the local study store's sessions share: a
// study's row and change event, the databases, and telling every client;
// indexing a study folder is the index's (storeindex.h).
#pragma once

#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/localstore/storeindex.h"
#include "svcbridge/database/localstore/storesession.h"
#include "svcbridge/database/qrserver.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace NLocalStore {

bool PatientQuery(SStore* store, const NDcm::CSet& query, RGQ<NDcm::CSet>* results);
// A query at any level; a patient-level one answers one set per patient,
// its studies in (3109,1035). On a database folder (empty or "LOCAL": the
// whole store) only the studies moved into it, and their series and
// objects, answer; a patient-level query answers from the whole store.
bool QueryStore(SStore* store, const CString& database, const NDcm::CSet& query, RGQ<NDcm::CSet>* results);
bool ReadPart10(const std::filesystem::path& path, NDcm::CSet* set);
// The study's row as the index answers it; false when it is not indexed.
bool StudyRow(SStore* store, const CGUID& study, NDcm::CSet* row);
// The change of a study with its study and patient blocks as they are now.
void FillBlocks(SStore* store, CSDB_EventChange* change, const NDcm::CSet& row);
CString LockTimeNow();
void Tell(SStore* store, CSDB_EventChange* change);
void TellAll(SStore* store, unsigned long id, const void* data, unsigned long size);
// The new-image event of each series of a study that a session holds
// locked, or while a session waits for an origin's data; not when the
// sending session holds the study (the workstation's own save of what it
// shows).
void TellNewImagesOfLocked(SStore* store, const std::vector<SNewObject>& added, int sender);

// The databases a client may open: the local one, then each folder.
void ListDatabases(SStore* store, RGQ<CSDatabase>* databases);
bool IsDatabase(SStore* store, const CString& name);
// An import request of a session handed on to the connection service,
// which moves what the request describes from the node to the receiving AE
// title (its first text, else the service's own AE title, whose objects
// reach the store). The node is the connection service's origin of the AE
// title in the request's eighth text; the origin gives its host and port.
// Blocks until the import has ended; 0 when it succeeded or was cancelled,
// else the error the request's answer carries: that of the missing
// connection service when it cannot be reached, a bad value when it has no
// such origin (or none with a host and port) or the request describes
// nothing to import, else the node's or the service's status.
constexpr int kImportSourceText = 7;
unsigned long ImportThroughConnectionService(const CSDBImport& import);

// The disk's size and free room in MB for the folder (empty or not a path
// here: the store's), what the study folders take in MB, how many studies.
bool MeasureDiskSpace(SStore* store, const CString& folder, unsigned long* totalMb, unsigned long* freeMb,
                      unsigned long* storeMb, unsigned long* studies);
// Whether the block is the request of message class M.
template <class M>
bool IsRequestOf(const OSTREL_ID* block) {
    return std::memcmp(block->code, M::kCode, 4) == 0 && block->GetVersion() == M::kVersion;
}

} // namespace NLocalStore
