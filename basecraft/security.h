// CGSecurity: the access rights a caller wants on the files it creates,
// held as the POSIX facts that stand for them (an owner, a group and the
// permission bits, each applied only when it has been set), and the
// system's security questions: administrator, group membership,
// privileges, and secrets protected for the calling user.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/exceptions.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <optional>
#include <sys/types.h>

class CGSecurity {
public:
    // Data-protection flags; callers pass ENCRYPT_UI_FORBIDDEN. There is no
    // user interface to forbid, so the flags change nothing.
    enum EEncrypt { ENCRYPT_UI_FORBIDDEN = 1, ENCRYPT_LOCAL_MACHINE = 4 };

    void SetOwner(uid_t owner) { m_owner = owner; }
    void SetGroup(gid_t group) { m_group = group; }
    // Permission bits (07777); a symbolic link keeps its own, it has no others.
    void SetMode(mode_t mode) { m_mode = mode & 07777; }

    // 1 when the rights are applied to the file or directory, else 0. A path
    // that does not exist gives 0 without a log line. A symbolic link is
    // never followed: only its owner and group change.
    int SetRightsToFile(CString path);

    // Root, or a member of the groups that may become root ("sudo", "wheel", "admin").
    static int IsAdministrator();
    // The same for the logged-on user, computed once; accounts are always
    // local, so *isDomainAccount becomes 0 on the first call.
    static int IsAdministratorUser(int* isDomainAccount);
    // 1 when the user running the process belongs to the local group.
    static int IsMemberOfGroup(CString group);
    // Privileges of the Windows names that stand for what root may do: held
    // (true) only by root; an unknown name logs 10618.
    static bool SetPrivilege(CString name, bool enable, void* token);

    // The text sealed for the calling user; false (and 12905) when there is
    // no key, false without a line for an empty text.
    static bool EncryptData(CString text, RG<unsigned char>* out, CBitMaskT<EEncrypt> flags);
    // Empty for empty data; empty and 12906 for data this user did not seal.
    static CString DecryptData(const RG<unsigned char>* data, CBitMaskT<EEncrypt> flags);

private:
    std::optional<uid_t> m_owner;
    std::optional<gid_t> m_group;
    std::optional<mode_t> m_mode;
};

class CGSecurityException : public CGException {
public:
    explicit CGSecurityException(const CString& message) : CGException(message) {}
    CGSecurityException(const CGSecurityException&) = default;
    CGException* CreateCopy() const override { return new CGSecurityException(*this); }
};
