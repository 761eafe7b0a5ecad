// Accounts and access lists as the security functions see them. A security
// identifier (SID, in its binary form) names a Unix user (S-1-22-1-uid), a
// Unix group (S-1-22-2-gid) or everybody (S-1-1-0), the forms Samba gives
// them, so that accounts read "Unix User\name", "Unix Group\name" and
// "Everyone". A file's access list is its POSIX access ACL (libacl).
#pragma once

#include "platform/cstring.h"
#include "platform/sysids.h"
#include "platform/types.h"

#include <functional>
#include <vector>

namespace NPlat {

using SID = std::vector<BYTE>;

// The last error of an account name or SID that means nothing here.
enum : DWORD { ERROR_NONE_MAPPED = 1332 };

enum : BYTE { ACCESS_ALLOWED_ACE_TYPE = 0, ACCESS_DENIED_ACE_TYPE = 1 };
// Entry flags: only INHERITED_ACE and INHERIT_ONLY_ACE mean something here.
enum : BYTE { INHERIT_ONLY_ACE = 0x08, INHERITED_ACE = 0x10 };
enum : DWORD {
    FILE_READ_DATA = 0x1,
    FILE_WRITE_DATA = 0x2,
    FILE_EXECUTE = 0x20,
    FILE_GENERIC_READ = 0x120089,
    FILE_GENERIC_WRITE = 0x120116,
    FILE_GENERIC_EXECUTE = 0x1200A0,
    FILE_ALL_ACCESS = 0x1F01FF,
    GENERIC_ALL = 0x10000000,
    GENERIC_EXECUTE = 0x20000000,
    GENERIC_WRITE = 0x40000000,
    GENERIC_READ = 0x80000000
};
enum SID_NAME_USE {
    SidTypeUser = 1,
    SidTypeGroup,
    SidTypeDomain,
    SidTypeAlias,
    SidTypeWellKnownGroup,
    SidTypeDeletedAccount,
    SidTypeInvalid,
    SidTypeUnknown
};

SID WorldSid();
SID UnixUserSid(UnixUserId uid);
SID UnixGroupSid(UnixGroupId gid);

// "Everyone", "name" (a user before a group of that name), "Unix User\name",
// "Unix Group\name"; a domain that is this computer's name counts as none.
// system is empty or this computer. False with the last error
// ERROR_NONE_MAPPED when the name means no account here.
bool LookupAccountName(const CString& system, const CString& account, SID* sid);
// The domain and name of an account (as above) and its SID_NAME_USE; false
// for a SID of no account here (of another system, or a deleted one).
bool LookupAccountSid(const SID& sid, CString* domain, CString* name, int* use);
// The id of a group of the system's group database.
bool LookupGroupId(const CString& name, UnixGroupId* gid);

// One entry of an access list: allowed or denied, flags, rights, account.
struct ACE {
    BYTE type = ACCESS_ALLOWED_ACE_TYPE;
    BYTE flags = 0;
    DWORD mask = 0;
    SID sid;
};

struct ACL {
    BYTE revision = 2;
    std::vector<ACE> entries;
};

// False, adding nothing, for a type other than allowed or denied or a SID
// that is not well formed.
bool AddAce(ACL* list, BYTE type, BYTE flags, DWORD mask, const SID& sid);

// A descriptor that holds an access list only (owners are the file's own).
struct SECURITY_DESCRIPTOR {
    BYTE revision = 1;
    bool daclPresent = false;
    bool daclDefaulted = false;
    ACL* dacl = nullptr;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength = 0;
    void* lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = 0;
};

// A file's access list and the POSIX ACL are translated so that each class
// of the ACL gets what the list gives its own account together with
// Everyone: the owner, a named user, the owning group, a named group, and
// "other" from Everyone alone. Rights are read (FILE_READ_DATA), write
// (FILE_WRITE_DATA) and execute (FILE_EXECUTE), generic rights mapped as for
// files; the rest of a mask has no POSIX meaning. Entries are checked in
// order, so a denied right stops later grants of it; POSIX ACLs have no
// denials, so a denial only narrows the class it falls on. Group entries
// count for the group's members, not for the owner or named users who also
// belong to the group. Inherit-only entries and SIDs of no account here are
// left out; a directory's default ACL is not touched.

// The list of an open file (any descriptor, O_PATH too), denials first:
// for each class, its rights allowed and what Everyone has beyond them denied.
// False with errno set when the file cannot be read.
bool GetFileDacl(int fd, std::vector<ACE>* entries);
// Replaces the access ACL of the open file by the list's translation; on a
// file system without ACLs the permission bits alone, when they suffice.
bool SetFileDacl(int fd, const std::vector<ACE>& entries);
// Runs apply on a descriptor that only names the file at path (so a file
// that refuses reading opens too; a final symbolic link stays the link) and
// closes it after. 0 when nothing can be opened there or its kind cannot be
// read, 1 for a link (whose rights are not its own), else apply's result.
int ApplyToFileAt(const char* path, const std::function<int(int fd)>& apply);

} // namespace NPlat
