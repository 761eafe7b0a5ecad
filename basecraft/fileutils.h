// NGFileUtils: taking paths apart and working on directory trees. Paths use
// "/" as separator; a "\" in a stored path is taken as "/". Failures are
// reported by the result and a log line, never by an exception. Listings
// come back sorted by name, and no walk ever follows a symbolic link: a link
// is listed, copied and deleted as the link itself.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CGSecurity;

namespace NGFileUtils {

// "\" becomes "/", then trailing white space and separators go ("/" stays).
CString GetNormalizedPath(CString path);
CString RemoveExtension(CString path);
CString GetExtension(CString path);
// A leading drive letter with its colon ("C:"), else empty.
CString GetDrive(CString path);
CString GetParent(CString path);
CString GetLeaf(CString path);
// "\\.\x" becomes "\\HOST\x"; any other path comes back unchanged.
CString MakeFullUNCPath(CString path);
// The absolute form (no links resolved); "\\?..." comes back unchanged.
CString GetLongPath(CString path);
bool IsDirectory(CString path);
bool IsFile(CString path);
// Patterns are a folder and a wildcard of "*" and "?" ("dir/*.dcm"; "*.*"
// is every name), matched without regard to case. Both append to the list.
void GetDirectoryList(RG<CString>* list, CString pattern, bool fullPath);
void GetFileList(RG<CString>* list, CString pattern, bool fullPath, bool recursive);
int GetDirectorySizeInMB(CString directory);
bool MakeFileWritable(CString file);
bool CreateDirectoryW(CString directory);
bool DeleteEmptyDirectories(CString directory);
bool DeleteEmptySubDirectories(CString directory);
bool CopyDirectory(CString destination, CString source, CGSecurity* security, bool recursive, bool failIfExists);
// Refuses the root, a mount point and the user's home (or what holds it),
// and never crosses into another mounted file system on the way down.
bool DeleteDirectory(CString directory);

} // namespace NGFileUtils

// A uniquely named temporary file that lives exactly as long as the object.
class CGTempFileName {
public:
    explicit CGTempFileName(const CString& name = CString()) : m_name(name) {}
    CGTempFileName(const CGTempFileName&) = delete;
    CGTempFileName& operator=(const CGTempFileName&) = delete;
    ~CGTempFileName() {
        DeleteFileW();
        m_name.Empty();
    }

    bool Create(CString directory, CString prefix, CString extension);
    void DeleteFileW();
    CString GetName() const { return m_name; }

private:
    CString m_name;
};
