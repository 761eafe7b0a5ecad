/*
 * Presents the POSIX ACL of an open file as an ordered list of allow and deny entries for SIDs,
 * and turns such a list back into an ACL. Users and groups are carried as SIDs with the numeric id
 * inside, and the lookups translate between these and names through the system's user and group
 * databases. Reading expands each ACL class into entries; writing evaluates the entries for each
 * account and stores the resulting rwx bits. The file is reached through its descriptor, so
 * renaming it in between does not redirect the change.
 */
#include "platform/acl.h"

#include "platform/lasterror.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <initializer_list>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

// Stops the build if the platform layer's own id types ever differ from the system's.
static_assert(std::is_same_v<uid_t, NPlat::UnixUserId> && std::is_same_v<gid_t, NPlat::UnixGroupId>);

namespace NPlat {
namespace {

constexpr ULONGLONG kWorldAuthority = 1;
constexpr ULONGLONG kUnixAuthority = 22;
constexpr DWORD kUnixUsers = 1;
constexpr DWORD kUnixGroups = 2;
const wchar_t kUnixUserDomain[] = L"Unix User";
const wchar_t kUnixGroupDomain[] = L"Unix Group";
const wchar_t kEveryone[] = L"Everyone";

// Lays out the binary SID: revision 1, the count of sub-authorities, six authority bytes, then
// four bytes for each sub-authority. User 1000 becomes S-1-22-1-1000, which takes 16 bytes.
SID MakeSid(ULONGLONG authority, std::initializer_list<DWORD> subAuthorities) {
    SID sid{1, static_cast<BYTE>(subAuthorities.size())};
    // The authority is stored with its highest byte first, the sub-authorities with their lowest
    // first; Classify reads them back in the same two orders.
    for (int shift = 40; shift >= 0; shift -= 8) sid.push_back(static_cast<BYTE>(authority >> shift));
    for (DWORD sub : subAuthorities)
        for (int shift = 0; shift < 32; shift += 8) sid.push_back(static_cast<BYTE>(sub >> shift));
    return sid;
}

// The length is tested first, so a short or empty SID is refused before its bytes are read. Two
// sub-authorities require exactly 8 + 4 * 2 = 16 bytes.
bool IsValidSid(const SID& sid) { return sid.size() >= 8 && sid[0] == 1 && sid.size() == 8 + 4 * std::size_t{sid[1]}; }

enum class EKind { None, World, User, Group };

// What the SID names, and the user or group id.
EKind Classify(const SID& sid, DWORD* id) {
    // The indexing below relies on this check, and on comparing the count in sid[1] before a
    // sub-authority is read.
    if (!IsValidSid(sid)) return EKind::None;
    ULONGLONG authority = 0;
    for (int i = 2; i < 8; ++i) authority = authority << 8 | sid[static_cast<std::size_t>(i)];
    auto sub = [&](int i) {
        DWORD v = 0;
        for (int b = 3; b >= 0; --b) v = v << 8 | sid[static_cast<std::size_t>(8 + 4 * i + b)];
        return v;
    };
    if (authority == kWorldAuthority && sid[1] == 1 && sub(0) == 0) return EKind::World;
    if (authority != kUnixAuthority || sid[1] != 2) return EKind::None;
    *id = sub(1);
    if (sub(0) == kUnixUsers) return EKind::User;
    if (sub(0) == kUnixGroups) return EKind::Group;
    return EKind::None;
}

// A reentrant user or group database call, with a buffer grown until the
// record fits; take() reads the record while its strings live.
template <class Record, class Call, class Take>
bool LookUpEntry(Call call, Take take) {
    std::vector<char> buffer(1024);
    for (;;) {
        Record record{};
        Record* found = nullptr;
        const int error = call(&record, buffer.data(), buffer.size(), &found);
        // The buffer doubles from 1024 bytes up to 1 MiB; a record that does not fit even then
        // counts as not found.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A missing entry is reported as no error with a null found, so both have to be tested.
        if (error != 0 || !found) return false;
        // The record's strings point into buffer, which goes away on return, so take must copy
        // what it wants to keep.
        take(record);
        return true;
    }
}

bool UserId(const std::string& name, uid_t* uid) {
    return LookUpEntry<passwd>(
        [&](passwd* r, char* b, std::size_t n, passwd** f) { return ::getpwnam_r(name.c_str(), r, b, n, f); },
        [&](const passwd& pw) { *uid = pw.pw_uid; });
}

bool GroupId(const std::string& name, gid_t* gid) {
    return LookUpEntry<group>(
        [&](group* r, char* b, std::size_t n, group** f) { return ::getgrnam_r(name.c_str(), r, b, n, f); },
        [&](const group& gr) { *gid = gr.gr_gid; });
}

bool UserName(uid_t uid, CString* name) {
    return LookUpEntry<passwd>(
        [&](passwd* r, char* b, std::size_t n, passwd** f) { return ::getpwuid_r(uid, r, b, n, f); },
        [&](const passwd& pw) { *name = CString::FromUtf8(pw.pw_name); });
}

bool GroupName(gid_t gid, CString* name) {
    return LookUpEntry<group>(
        [&](group* r, char* b, std::size_t n, group** f) { return ::getgrgid_r(gid, r, b, n, f); },
        [&](const group& gr) { *name = CString::FromUtf8(gr.gr_name); });
}

bool IsThisComputer(const CString& name) {
    char host[256] = {};
    // One byte less than the buffer is offered, so the name stays terminated even when it is cut
    // short.
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    return name.CompareNoCase(CString::FromUtf8(host)) == 0;
}

bool NotMapped() {
    SetLastError(ERROR_NONE_MAPPED);
    return false;
}

// rwx as the bits 4, 2 and 1 of what a mask grants.
unsigned Perms(DWORD mask) {
    // Generic rights are first widened to the file rights they stand for, so that the three tests
    // at the end see them. A mask with nothing but standard rights gives 0.
    if (mask & GENERIC_ALL) mask |= FILE_ALL_ACCESS;
    if (mask & GENERIC_READ) mask |= FILE_GENERIC_READ;
    if (mask & GENERIC_WRITE) mask |= FILE_GENERIC_WRITE;
    if (mask & GENERIC_EXECUTE) mask |= FILE_GENERIC_EXECUTE;
    return (mask & FILE_READ_DATA ? 4u : 0u) | (mask & FILE_WRITE_DATA ? 2u : 0u) | (mask & FILE_EXECUTE ? 1u : 0u);
}

// Allowed rights carry the standard rights that go with them; denied ones
// only the specific rights, so that a denial of writing does not also deny
// reading the access list.
DWORD AllowMask(unsigned perms) {
    DWORD mask = 0;
    if (perms & 4) mask |= FILE_GENERIC_READ;
    if (perms & 2) mask |= FILE_GENERIC_WRITE;
    if (perms & 1) mask |= FILE_GENERIC_EXECUTE;
    return mask;
}

DWORD DenyMask(unsigned perms) {
    constexpr DWORD kStandard = 0x120000; // READ_CONTROL | SYNCHRONIZE
    // Read access is 0x120089 when allowed and 0x89 when denied. Perms still turns both into 4, so
    // the denial survives being read back.
    return AllowMask(perms) & ~kStandard;
}

// What the entries, checked in order, give the account together with
// Everyone (account null: Everyone alone). Each right is decided by the
// first entry that names it.
unsigned Effective(const std::vector<ACE>& entries, const SID* account) {
    const SID world = WorldSid();
    unsigned granted = 0, denied = 0;
    for (const ACE& e : entries) {
        // Such an entry is meant for objects created below this one and says nothing about this
        // one.
        if (e.flags & INHERIT_ONLY_ACE) continue;
        // Group membership is not looked up: an entry for a group does not count for a user who
        // belongs to it.
        if (e.sid != world && (!account || e.sid != *account)) continue;
        const unsigned perms = Perms(e.mask);
        // Order decides. Denying the account writing and then allowing Everyone reading and
        // writing leaves 4; with the two entries swapped the grant comes first and the result is
        // 6.
        if (e.type == ACCESS_ALLOWED_ACE_TYPE)
            granted |= perms & ~denied;
        else if (e.type == ACCESS_DENIED_ACE_TYPE)
            denied |= perms & ~granted;
    }
    return granted;
}

// Descriptors from ApplyToFileAt are opened with O_PATH, which the descriptor-based attribute and
// mode calls refuse. The path under /proc leads to the same open file and needs /proc to be
// mounted.
std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Owns one ACL handle and frees it once, which is why copying is ruled out. The handle may be null
// after a failed call, so callers test Get() first.
class CAcl {
public:
    explicit CAcl(acl_t acl) : m_acl(acl) {}
    ~CAcl() {
        if (m_acl) ::acl_free(m_acl);
    }
    CAcl(const CAcl&) = delete;
    CAcl& operator=(const CAcl&) = delete;
    // A reference, because the library may replace the handle while it works on the ACL, and the
    // reader puts in a substitute handle.
    acl_t& Get() { return m_acl; }

    // id stays null for tags that name no account. After a failure the new entry may be half
    // built, so the ACL must then be dropped, not written.
    bool Add(acl_tag_t tag, const void* id, unsigned perms) {
        acl_entry_t entry;
        acl_permset_t set;
        if (::acl_create_entry(&m_acl, &entry) != 0 || ::acl_set_tag_type(entry, tag) != 0) return false;
        if (id && ::acl_set_qualifier(entry, id) != 0) return false;
        if (::acl_get_permset(entry, &set) != 0 || ::acl_clear_perms(set) != 0) return false;
        // ACL_READ, ACL_WRITE and ACL_EXECUTE have the values 4, 2 and 1, the same bits Perms
        // returns.
        for (acl_perm_t p : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if ((perms & p) && ::acl_add_perm(set, p) != 0) return false;
        return true;
    }

private:
    acl_t m_acl;
};

} // namespace

SID WorldSid() { return MakeSid(kWorldAuthority, {0}); }
SID UnixUserSid(uid_t uid) { return MakeSid(kUnixAuthority, {kUnixUsers, static_cast<DWORD>(uid)}); }
SID UnixGroupSid(gid_t gid) { return MakeSid(kUnixAuthority, {kUnixGroups, static_cast<DWORD>(gid)}); }

bool LookupGroupId(const CString& name, gid_t* gid) { return !name.IsEmpty() && GroupId(name.ToUtf8(), gid); }

bool LookupAccountName(const CString& system, const CString& account, SID* sid) {
    if (!system.IsEmpty() && !IsThisComputer(system)) return NotMapped();
    // The last backslash splits the text: "Unix Group\staff" gives that domain and "staff".
    // Without one, cut is -1, so the domain is empty and Mid(0) takes the whole text.
    const int cut = account.ReverseFind(L'\\');
    const CString domain = cut < 0 ? CString() : account.Left(cut);
    const std::string name = account.Mid(cut + 1).ToUtf8();
    if (name.empty()) return NotMapped();
    // No domain, or this computer's name, searches both databases; the two fixed domains narrow
    // the search to one. Any other domain matches nothing and ends in NotMapped.
    const bool users = domain.IsEmpty() || domain.CompareNoCase(kUnixUserDomain) == 0 || IsThisComputer(domain);
    const bool groups = domain.IsEmpty() || domain.CompareNoCase(kUnixGroupDomain) == 0 || IsThisComputer(domain);
    // Tested ahead of the databases, so a local account with that name cannot take its place.
    if (domain.IsEmpty() && account.CompareNoCase(kEveryone) == 0) {
        *sid = WorldSid();
        return true;
    }
    uid_t uid = 0;
    gid_t gid = 0;
    // A name that is both a user and a group resolves to the user; the group is then reached
    // through the "Unix Group" domain.
    if (users && UserId(name, &uid)) {
        *sid = UnixUserSid(uid);
        return true;
    }
    if (groups && GroupId(name, &gid)) {
        *sid = UnixGroupSid(gid);
        return true;
    }
    return NotMapped();
}

bool LookupAccountSid(const SID& sid, CString* domain, CString* name, int* use) {
    DWORD id = 0;
    switch (Classify(sid, &id)) {
    case EKind::World:
        *domain = CString();
        *name = kEveryone;
        *use = SidTypeWellKnownGroup;
        return true;
    case EKind::User:
        // The name is fetched first, so an id without a database entry leaves domain and use
        // unchanged.
        if (!UserName(static_cast<uid_t>(id), name)) break;
        *domain = kUnixUserDomain;
        *use = SidTypeUser;
        return true;
    case EKind::Group:
        if (!GroupName(static_cast<gid_t>(id), name)) break;
        *domain = kUnixGroupDomain;
        *use = SidTypeGroup;
        return true;
    case EKind::None: break;
    }
    return NotMapped();
}

// Appends at the end, and the position matters: Effective lets the earlier entry win.
bool AddAce(ACL* list, BYTE type, BYTE flags, DWORD mask, const SID& sid) {
    if (!list || (type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE) || !IsValidSid(sid)) {
        SetLastError(EINVAL);
        return false;
    }
    list->entries.push_back(ACE{type, flags, mask, sid});
    return true;
}

bool GetFileDacl(int fd, std::vector<ACE>* entries) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    CAcl acl(::acl_get_file(FdPath(fd).c_str(), ACL_TYPE_ACCESS));
    // A file system without ACLs still has permission bits. The ACL made from them has the three
    // basic classes, so the loop below handles both cases alike.
    if (!acl.Get() && (errno == ENOTSUP || errno == EOPNOTSUPP)) acl.Get() = ::acl_from_mode(st.st_mode);
    if (!acl.Get()) return false;

    // One class of the ACL with its rights as stored; masked tells whether the ACL's mask limits
    // them.
    struct SClass {
        SID sid;
        unsigned perms;
        bool masked;
    };
    std::vector<SClass> classes;
    // A mask of 7 limits nothing, which is right for an ACL without a mask entry. The mask can
    // come after the classes it limits, so it is applied once all entries have been read.
    unsigned mask = 7, other = 0;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl.Get(), which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t set;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &set) != 0) return false;
        unsigned perms = 0;
        for (acl_perm_t p : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if (::acl_get_perm(set, p) == 1) perms |= p;
        id_t id = 0;
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* q = ::acl_get_qualifier(entry);
            if (!q) return false;
            // The qualifier is an allocated copy, so the id is taken out before it is freed.
            id = *static_cast<id_t*>(q);
            ::acl_free(q);
        }
        switch (tag) {
        // The owner is not subject to the mask, whereas named users and all groups are.
        case ACL_USER_OBJ: classes.push_back({UnixUserSid(st.st_uid), perms, false}); break;
        case ACL_USER: classes.push_back({UnixUserSid(id), perms, true}); break;
        case ACL_GROUP_OBJ: classes.push_back({UnixGroupSid(st.st_gid), perms, true}); break;
        case ACL_GROUP: classes.push_back({UnixGroupSid(id), perms, true}); break;
        case ACL_MASK: mask = perms; break;
        case ACL_OTHER: other = perms; break;
        default: break;
        }
    }
    // Denials first, so that Everyone's grant that follows them cannot give
    // a class what the ACL withholds from it.
    entries->clear();
    // Mode 0604 gives the group 0 and others 4, so the group is denied reading ahead of Everyone's
    // grant. Mode 0644 needs no denial, since no class has less than others.
    for (const SClass& c : classes) {
        const unsigned perms = c.masked ? c.perms & mask : c.perms;
        if (other & ~perms) entries->push_back(ACE{ACCESS_DENIED_ACE_TYPE, 0, DenyMask(other & ~perms), c.sid});
    }
    for (const SClass& c : classes) {
        const unsigned perms = c.masked ? c.perms & mask : c.perms;
        // A class without rights gets no allow entry; mode 0600 yields a single entry, the
        // owner's.
        if (perms) entries->push_back(ACE{ACCESS_ALLOWED_ACE_TYPE, 0, AllowMask(perms), c.sid});
    }
    if (other) entries->push_back(ACE{ACCESS_ALLOWED_ACE_TYPE, 0, AllowMask(other), WorldSid()});
    return true;
}

bool SetFileDacl(int fd, const std::vector<ACE>& entries) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    // A link has no access list of its own to set, so it is refused with ELOOP before anything is
    // built.
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return false;
    }
    const SID owner = UnixUserSid(st.st_uid);
    const SID owningGroup = UnixGroupSid(st.st_gid);
    // The accounts with entries of their own, beside the owner and the owning group.
    std::vector<uid_t> users;
    std::vector<gid_t> groups;
    // Each account is collected once, because an ACL with two entries for the same id is invalid.
    // Everyone is left out here, as its rights go into ACL_OTHER.
    for (const ACE& e : entries) {
        DWORD id = 0;
        const EKind kind = Classify(e.sid, &id);
        if (kind == EKind::User && e.sid != owner && std::find(users.begin(), users.end(), id) == users.end())
            users.push_back(static_cast<uid_t>(id));
        if (kind == EKind::Group && e.sid != owningGroup && std::find(groups.begin(), groups.end(), id) == groups.end())
            groups.push_back(static_cast<gid_t>(id));
    }

    CAcl acl(::acl_init(static_cast<int>(4 + users.size() + groups.size())));
    if (!acl.Get()) return false;
    // Linux applies one matching class and does not add the rights of others to it, so Everyone's
    // share is worked into each class. With reading allowed to Everyone and writing to the owner,
    // the owner gets 6 and others 4.
    bool ok = acl.Add(ACL_USER_OBJ, nullptr, Effective(entries, &owner)) &&
              acl.Add(ACL_GROUP_OBJ, nullptr, Effective(entries, &owningGroup)) &&
              acl.Add(ACL_OTHER, nullptr, Effective(entries, nullptr));
    for (uid_t uid : users) {
        const SID sid = UnixUserSid(uid);
        ok = ok && acl.Add(ACL_USER, &uid, Effective(entries, &sid));
    }
    for (gid_t gid : groups) {
        const SID sid = UnixGroupSid(gid);
        ok = ok && acl.Add(ACL_GROUP, &gid, Effective(entries, &sid));
    }
    const bool extended = !users.empty() || !groups.empty();
    // Named entries make a mask mandatory. The 0 is a placeholder: acl_calc_mask replaces it with
    // the union of the rights of named users and groups and the owning group, so the mask takes
    // nothing away.
    if (extended) ok = ok && acl.Add(ACL_MASK, nullptr, 0) && ::acl_calc_mask(&acl.Get()) == 0;
    // Nothing has been written up to here, so a failure leaves the file's rights as they were.
    if (!ok) return false;

    const std::string path = FdPath(fd);
    if (::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl.Get()) == 0) return true;
    // Permission bits cannot hold entries for further accounts, so such a list fails instead of
    // being stored in part.
    if ((errno != ENOTSUP && errno != EOPNOTSUPP) || extended) return false;
    // No ACLs on this file system: the permission bits say it all.
    mode_t mode = 0;
    if (::acl_equiv_mode(acl.Get(), &mode) != 0) return false;
    // The set-id and sticky bits come from the old mode, as the ACL knows nothing of them: 02755
    // with new rights 0640 becomes 02640.
    return ::chmod(path.c_str(), (st.st_mode & 07000) | (mode & 0777)) == 0;
}

int ApplyToFileAt(const char* path, const std::function<int(int fd)>& apply) {
    // With O_PATH no read permission on the file is needed. Together with O_NOFOLLOW, a link as
    // the last component is opened itself instead of its target, which the test below then
    // detects.
    const int fd = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    int result = 0;
    // A link counts as done with 1 and apply is not called; a failed open or fstat gives 0. The
    // descriptor is closed after apply returns, so apply must neither close nor keep it.
    if (::fstat(fd, &st) == 0) result = S_ISLNK(st.st_mode) ? 1 : apply(fd);
    ::close(fd);
    return result;
}

} // namespace NPlat
