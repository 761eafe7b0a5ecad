// Making written data durable: a file's bytes, and a folder's entries after
// a file was created or renamed in it, reach the device before the call
// returns (fsync). A file that replaces another is written beside it,
// synced, renamed over it (CFile::Rename) and its folder synced.
#pragma once

class CFile;
class CString;

namespace NPlat {

// False, the OS error kept as the last error, when the device refuses.
bool SyncFile(const CFile& file);
bool SyncFolder(const CString& folder);

} // namespace NPlat
