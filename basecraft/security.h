// CGSecurity: an editable list of access entries (allow or deny, one
// account each) that is read from a file's access list, changed account by
// account and written back, as the POSIX ACL that stands for it
// (platform/acl.h says how the two are translated); and the system's
// security questions: administrator, group membership, privileges, and
// secrets protected for the calling user.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/exceptions.h"
#include "basecraft/rg.h"
#include "platform/acl.h"
#include "platform/cstring.h"

#include <memory>
#include <utility>
#include <vector>

// One entry: type 0 allows, 1 denies; flags as the platform's (0x10: inherited).
class CGAccessEntry {
public:
    CGAccessEntry(BYTE type_, BYTE flags_, DWORD mask_, NPlat::SID sid_)
        : type(type_), flags(flags_), mask(mask_), sid(std::move(sid_)) {}

    BYTE type;
    BYTE flags;
    DWORD mask;
    NPlat::SID sid;
};

class CGSecurity {
public:
    // Data-protection flags. There is no user interface to forbid;
    // ENCRYPT_LOCAL_MACHINE seals with the machine's key, which root owns and
    // only the workstation's group may read (platform/protect.h), in place
    // of the calling user's.
    enum EEncrypt { ENCRYPT_UI_FORBIDDEN = 1, ENCRYPT_LOCAL_MACHINE = 4 };

    CGSecurity() = default;
    CGSecurity(const CGSecurity&) = delete;
    CGSecurity& operator=(const CGSecurity&) = delete;
    ~CGSecurity() { ClearList(); }

    int ClearList();

    // The operations below return 1, or 0 (null) after a logged failure; no
    // exception leaves them. An object is an open file descriptor.

    // Replaces the list by the file's entries, denials first.
    int GetRightsFrom(int object);
    int SetRightsTo(int object);
    // A path that does not exist gives 0 without a log line. A symbolic link
    // is never followed: it has no rights of its own, so it gives 1 unchanged.
    int SetRightsToFile(CString path);
    // Gives the account (see NPlat::LookupAccountName; system empty or this
    // computer) the rights, merged into its own non-inherited entry of the
    // kind asked for and taken from its entries of the other kind; a new
    // entry goes to the end (allowed) or the front (denied).
    int AddRights(CString system, CString account, DWORD mask, bool allow, BYTE flags);
    // The same on the object's own list, which is read and written back.
    int AddRights(int object, CString system, CString account, DWORD mask, bool allow, BYTE flags);
    // Removes every entry of the account; 0 for an unknown account.
    int RevokeRights(CString system, CString account);
    // Gives every account with an entry on the object the rights in this list.
    int AddUsers(int object, DWORD mask, bool allow);

    // A new descriptor holding the list (explicit entries before inherited
    // ones), to be freed with DeleteSD; null on failure.
    NPlat::SECURITY_DESCRIPTOR* GetSD();
    int DeleteSD(void* descriptor);
    int GetSA(NPlat::SECURITY_ATTRIBUTES& sa);
    int DeleteSA(NPlat::SECURITY_ATTRIBUTES& sa);
    NPlat::ACL* CreateACL();
    // Adds the entries whose inherited flag is the one asked for.
    int AddACEs(NPlat::ACL* list, bool inherited);

    // "Type: %d, Flags: %x, Mask: %x, SID: %s\n" per entry; the SID as
    // domain\name (kind), empty for a SID of no account here.
    CString ToString();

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

    // The text sealed for the calling user (or the machine); false (and
    // 12905) when there is no key, false without a line for an empty text.
    static bool EncryptData(CString text, RG<unsigned char>* out, CBitMaskT<EEncrypt> flags);
    // Empty for empty data; empty and 12906 for data this user did not seal.
    static CString DecryptData(const RG<unsigned char>* data, CBitMaskT<EEncrypt> flags);

private:
    // Steps shared by AddRights and AddUsers.
    void GiveRights(const NPlat::SID& sid, DWORD mask, bool allow, BYTE flags, bool alsoInherited);

    std::vector<std::unique_ptr<CGAccessEntry>> m_entries;
};

class CGSecurityException : public CGException {
public:
    explicit CGSecurityException(const CString& message) : CGException(message) {}
    CGSecurityException(const CGSecurityException&) = default;
    CGException* CreateCopy() const override { return new CGSecurityException(*this); }
};

// CGImpersonate: running the calling thread under other credentials for
// network access. Linux has no such logon: network connections here take
// their credentials when they are made (NShare::Mount), and a thread's
// identity could change only with root's privileges and a password checked
// against the system's accounts, which the system does not do. So
// CreateInstance always refuses: an empty pointer, an error line, and the
// last error ENOTSUP; the thread keeps its own identity.
class CGImpersonate {
public:
    static std::unique_ptr<CGImpersonate> CreateInstance(CString user, CString domain, CString password);
    CGImpersonate(const CGImpersonate&) = delete;
    CGImpersonate& operator=(const CGImpersonate&) = delete;
    ~CGImpersonate() = default;

private:
    CGImpersonate() = default;
};
