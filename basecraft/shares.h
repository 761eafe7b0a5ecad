// NShare: network shares. The serving side creates and deletes disk shares
// and grants one account access; the client side connects to a share of a
// network storage device with a user name and password and disconnects.
// On Linux a connection is an authenticated SMB session for the remote
// name (NPlat::SmbSession), not a mount.
#pragma once

#include "basecraft/exceptions.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CShareException : public CGException {
public:
    explicit CShareException(const CString& message) : CGException(message) {}
    CShareException(const CShareException&) = default;
    CGException* CreateCopy() const override;
};

namespace NShare {

// An empty server means this computer. The network status, 0 on success.
DWORD Add(CString server, CString share, CString path);
DWORD Delete(CString server, CString share);
// Replaces the share's access list by one entry for the account; throws
// CShareException on failure.
DWORD AddUserToShare(CString server, CString share, CString account, bool fullControl);
// Throws CShareException on failure.
void Mount(CString remote, CString user, CString password);
// Never throws.
void Dismount(CString remote);

} // namespace NShare
