// The error codes with which the local study store refuses a request; the
// client gets them in the generic reply (0 is none).
#pragma once

namespace NLocalStore {

enum EStoreError : unsigned int {
    kStoreErrorNone = 0,
    // No study of that UID is stored.
    kStoreErrorUnknownStudy = 0x20000101,
    // No database folder of that name.
    kStoreErrorUnknownFolder = 0x20000102,
    // The folder name is taken already.
    kStoreErrorFolderExists = 0x20000103,
    // An empty name, a UID that is not valid, an unknown compression.
    kStoreErrorBadValue = 0x20000104,
    // The path holds no readable object with a study.
    kStoreErrorNoData = 0x20000105,
    // The study's files could not be written, moved or removed.
    kStoreErrorFiles = 0x20000106,
    // The work needs the connection service, which does not run here.
    kStoreErrorNoConnectionService = 0x20000107,
    // No database of that name.
    kStoreErrorUnknownDatabase = 0x20000108,
    // The study is locked against deletion.
    kStoreErrorStudyLocked = 0x20000109,
    // The index could not be read or written.
    kStoreErrorIndex = 0x2000010A,
};

} // namespace NLocalStore
