// NGFileUtils: taking paths apart and working on directory trees. Paths use
// "/" as separator; a "\" in a stored path is taken as "/". Failures are
// reported by the result and a log line, never by an exception.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CGSecurity;

namespace NGFileUtils {

CString GetNormalizedPath(CString path);
CString RemoveExtension(CString path);
CString GetExtension(CString path);
CString GetDrive(CString path);
CString GetParent(CString path);
CString GetLeaf(CString path);
CString MakeFullUNCPath(CString path);
CString GetLongPath(CString path);
bool IsDirectory(CString path);
bool IsFile(CString path);
void GetDirectoryList(RG<CString>* list, CString pattern, bool fullPath);
void GetFileList(RG<CString>* list, CString pattern, bool fullPath, bool recursive);
int GetDirectorySizeInMB(CString directory);
bool MakeFileWritable(CString file);
bool CreateDirectoryW(CString directory);
bool DeleteEmptyDirectories(CString directory);
bool DeleteEmptySubDirectories(CString directory);
bool CopyDirectory(CString destination, CString source, CGSecurity* security, bool recursive, bool failIfExists);
bool DeleteDirectory(CString directory);

} // namespace NGFileUtils

// A uniquely named temporary file that lives exactly as long as the object.
class CGTempFileName {
public:
    explicit CGTempFileName(const CString& name = CString()) : m_name(name) {}
    CGTempFileName(const CGTempFileName&) = delete;
    CGTempFileName& operator=(const CGTempFileName&) = delete;
    ~CGTempFileName() { DeleteFileW(); m_name.Empty(); }

    bool Create(CString directory, CString prefix, CString extension);
    void DeleteFileW();
    CString GetName() const { return m_name; }

private:
    CString m_name;
};
