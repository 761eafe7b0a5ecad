// The update folders that clients hand the store with an update request:
// which one the service may take off the disk once merged (a folder the
// client named by a new UID below the workstation's work folder, and no
// study's), and its removal, marked in the index first so that a kill
// between the merge and the removal leaves the next start to end it.
#pragma once

#include "platform/cstring.h"

namespace NLocalStore {

struct SStore;

// The workstation's work folder, as its settings name it.
CString ReadWorkFolder();

// The update folder of a request as the path the service may remove (links
// and ".." resolved), empty when it may not: it is not an existing folder
// named by a UID below the store's work folder, or it is, holds or lies in
// the store's folder or a study's folder.
CString RemovableUpdateFolder(SStore* store, const CString& folder);

// Marks, committed, a merged update folder for removal (a path given by
// RemovableUpdateFolder).
void MarkMergedUpdate(SStore* store, const CString& folder);

// Takes a marked folder off the disk, then its mark.
void RemoveMergedUpdate(SStore* store, const CString& folder);

// The marked folders that a kill left, checked again and removed (their
// marks go too); how many were removed. The caller holds no lock.
long long RemoveLeftMergedUpdates(SStore* store);

} // namespace NLocalStore
