// Network shares as the share functions see them: the Windows network
// calls with their status codes, over SMB (libsmbclient) on Linux, and
// replaceable for tests. Linux cannot mount without root: a "connection" is
// an authenticated libsmbclient session for the remote name that callers
// reach through SmbSession; serving shares is not available here (status
// 50, ERROR_NOT_SUPPORTED).
#pragma once

#include "platform/acl.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <vector>

struct _SMBCCTX;

namespace NPlat {

enum : DWORD {
    NERR_Success = 0,
    ERROR_ACCESS_DENIED = 5,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_BAD_NETPATH = 53,
    ERROR_BAD_NET_NAME = 67,
    ERROR_INVALID_PASSWORD = 86,
    ERROR_SESSION_CREDENTIAL_CONFLICT = 1219,
    ERROR_LOGON_FAILURE = 1326,
    ERROR_NOT_CONNECTED = 2250,
    ERROR_OPEN_FILES = 2401
};

// A level-502 share record.
struct SHARE_INFO_502 {
    CString netname;
    DWORD type = 0;
    CString remark;
    DWORD permissions = 0;
    DWORD maxUses = 0xFFFFFFFF;
    DWORD currentUses = 0xFFFFFFFF;
    CString path;
    CString password;
    DWORD reserved = 0;
    const void* securityDescriptor = nullptr;
};

class IShareBackend {
public:
    virtual ~IShareBackend() = default;
    virtual DWORD NetShareAdd(const CString& server, const SHARE_INFO_502& info) = 0;
    virtual DWORD NetShareDel(const CString& server, const CString& share) = 0;
    // False with the last error set when the account is not known here.
    virtual bool LookupAccount(const CString& account, std::vector<unsigned char>* sid) = 0;
    // Replaces the share's access list by one entry for the SID.
    virtual DWORD SetShareAccess(const CString& objectName, const std::vector<unsigned char>& sid, DWORD mask) = 0;
    // remote: "\\server\share" (or "//server/share"); user and password as given.
    virtual DWORD AddConnection(const CString& remote, const CString& user, const CString& password) = 0;
    virtual DWORD CancelConnection(const CString& remote, bool force) = 0;
};

// The session of a connection made through the libsmbclient backend, null
// when the remote name is not connected; valid until it is cancelled.
_SMBCCTX* SmbSession(const CString& remote);

// A file read through the SMB session of its share. Reads and seeks of one
// session are serialised; the session cannot be cancelled while it is open.
class ISmbFile {
public:
    virtual ~ISmbFile() = default;
    // The bytes read, or -1 with errno set.
    virtual long long Read(void* data, unsigned long count) = 0;
    // At offset, the position kept; the bytes read, or -1 with errno set.
    virtual long long ReadAt(void* data, unsigned long count, long long offset) = 0;
    // The new position, or -1 with errno set; whence as for lseek.
    virtual long long Seek(long long offset, int whence) = 0;
    // The size, or -1 with errno set.
    virtual long long Size() = 0;
};

// Whether the name is a network path ("\\host\share\..." or "//host/share/...").
bool IsSharePath(const CString& path);
// Opens a file of a connected share for reading; null with errno set when
// the share has no session here (ENOENT) or the server refuses the file.
ISmbFile* OpenSmbFile(const CString& path);

// libsmbclient unless a test installed another (null restores it).
IShareBackend& ShareBackend();
void SetShareBackend(IShareBackend* backend);

} // namespace NPlat
