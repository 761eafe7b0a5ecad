// Internal helpers of the DICOMDIR source files: the tags with a fixed role
// in a DICOMDIR, File IDs and where they lead on disk, and the reading of a
// Part 10 file that a record refers to.
#pragma once

#include "platform/cstring.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tag.h"
#include "tagstream/tags.h"

namespace NDcm {

class CSet;
struct PART10INFO;

namespace NDicomDir {

using NGEventLog::LogIf;

inline constexpr CTag tagFileSetID{0x0004, 0x1130};
inline constexpr CTag tagFirstRecordOffset{0x0004, 0x1200};
inline constexpr CTag tagLastRecordOffset{0x0004, 0x1202};
inline constexpr CTag tagFileSetConsistencyFlag{0x0004, 0x1212};
inline constexpr CTag tagDirectoryRecordSequence{0x0004, 0x1220};
inline constexpr CTag tagNextRecordOffset{0x0004, 0x1400};
inline constexpr CTag tagRecordInUseFlag{0x0004, 0x1410};
inline constexpr CTag tagLowerLevelOffset{0x0004, 0x1420};
inline constexpr CTag tagDirectoryRecordType{0x0004, 0x1430};
inline constexpr CTag tagReferencedFileID{0x0004, 0x1500};
inline constexpr CTag tagReferencedSOPClassUIDInFile{0x0004, 0x1510};
inline constexpr CTag tagReferencedSOPInstanceUIDInFile{0x0004, 0x1511};
inline constexpr CTag tagReferencedTransferSyntaxUIDInFile{0x0004, 0x1512};
inline constexpr CTag tagQueryRetrieveLevel{0x0008, 0x0052};

inline constexpr const wchar_t* kMediaStorageDirectoryStorage = L"1.2.840.10008.1.3.10";

// A File ID as PS3.10 allows it: one to eight components of one to eight
// characters from A-Z, 0-9 and "_", separated by "\".
bool IsValidFileID(const CString& fileId);
// The File ID without its last component; empty for one of one component.
CString GetFileIDFolder(const CString& fileId);
// The path below root that a File ID names: "\" becomes "/", and a
// component missing under its exact name takes the name that matches it
// without regard to case. False, logged, when the ID is not valid or the
// path leads out of root through a symbolic link. realPath, when given,
// receives the path with every link resolved: the one to open.
bool ResolveFileID(const CString& root, const CString& fileId, CString* path, CString* realPath = nullptr);
// The path of a file name in a folder, matched as a File ID component is.
CString FindInFolder(const CString& folder, const CString& name);

// Reads the Part 10 file at path up to its pixel data, large values in
// memory; with noFollow a symbolic link at the path is not opened, with a
// root nothing outside that folder. False with errors 10435, 10436 or 10438.
bool ReadReferencedFile(const CString& path, bool noFollow, CSet* set, PART10INFO* info,
                        const CString& root = CString());

} // namespace NDicomDir
} // namespace NDcm
