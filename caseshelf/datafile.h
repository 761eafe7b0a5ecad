// The data files of the study store (a study folder with its DICOMDIR and
// the object files below it): tested, moved, copied, deleted, listed,
// touched, dated and compressed. Stateless; each reports by its result
// and logs its failures, none throws. Destinations come first.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/sync.h"

class CGSecurity;
class COleDateTime;

namespace NCaseShelf {

// A folder that exists at all is a study in the current format.
bool IsNewFormat(CString path);
// Whether the folder holds a "DICOMDIR" (its name in any case).
bool IsFileExistent(CString path);
bool DeleteDirectory(CString path);
// Renames the folder; across file systems copies it (its DICOMDIR last,
// so an unfinished copy never looks like a study) and deletes the source.
bool MoveFileW(CString destination, CString source, CGSecurity* security);
// A complete copy of the data file at the destination, its DICOMDIR last.
bool CopyFileW(CString destination, CString source, CGSecurity* security);
// The sub-folders of the folder that are data files.
void FindFiles(RG<CString>* out, CString folder);
// Reads a few bytes every 4096 to bring the file into the cache; false
// when it cannot be opened or the stop event (or the thread's terminate
// event) is set.
bool TouchFile(CString path, HANDLE stop);
// The times of the data file's DICOMDIR in local time.
bool GetFileAccessDateTime(COleDateTime* out, CString path);
bool GetFileCreationDateTime(COleDateTime* out, CString path);
bool GetFileModificationDateTime(COleDateTime* out, CString path);
// The file system's transparent compression, where it has one.
bool CompressFileNTFS(CString path, bool compress);
bool CompressDirectoryNTFS(CString path, bool compress);
bool CanCompressDirectoryNTFS(CString path);
// The compression flag of the path, or of the path with ".MET" (a study
// of the old format) when the path does not exist.
bool IsCompressedNTFS(CString path);

} // namespace NCaseShelf
