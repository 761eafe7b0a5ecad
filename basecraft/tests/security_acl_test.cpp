// Access-entry lists: editing them account by account, and reading and
// writing files' POSIX ACLs, checked with getfacl and setfacl and, as root,
// by users of the system's own database (daemon, bin, group staff) who try
// to open the files.
#include "basecraft/security.h"
#include "registry_fixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NTest::CTempDir;

std::vector<std::string> Lines(const std::string& text) { return NTest::NonEmptyLines(text); }

std::vector<std::string> Lines(CGSecurity& security) { return Lines(security.ToString().ToUtf8()); }

// For paths put into shell commands; the path itself must not contain an apostrophe.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// What each class of the file's ACL may do, as getfacl shows it: the
// effective rights where the mask narrows an entry, without the mask line.
std::vector<std::string> Facl(const std::string& path) {
    std::string out;
    EXPECT_EQ(0, NTest::Run("getfacl --omit-header --absolute-names " + Quoted(path), &out)) << out;
    std::vector<std::string> lines;
    for (std::string line : Lines(out)) {
        const auto effective = line.find("#effective:");
        // The cut keeps the text up to the last colon before the tab and appends what follows the
        // 11 characters of "#effective:". So "user:bin:rwx", a tab and "#effective:r-x" become
        // "user:bin:r-x".
        if (effective != std::string::npos)
            line = line.substr(0, line.rfind(':', line.find('\t')) + 1) + line.substr(effective + 11);
        // The mask is already worked into the effective rights, and two ACLs may give the same
        // rights with different masks.
        if (line.rfind("mask::", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// --set replaces the whole ACL, so the entries must include those for the owner, the owning group
// and others. A failed assertion here leaves this function only, and the calling test goes on.
void SetFacl(const std::string& path, const std::string& entries) {
    std::string out;
    ASSERT_EQ(0, NTest::Run("setfacl --set '" + entries + "' " + Quoted(path) + " 2>&1", &out)) << out;
}

// The effective ids, because files that the test creates belong to them. Owner() and OwningGroup()
// put the same names into the form that the access lists print.
std::string OwnerName() { return ::getpwuid(::geteuid())->pw_name; }
std::string GroupName() { return ::getgrgid(::getegid())->gr_name; }
CString Owner() { return L"Unix User\\" + CString::FromUtf8(OwnerName()); }
CString OwningGroup() { return L"Unix Group\\" + CString::FromUtf8(GroupName()); }

// Owns a read-only descriptor for one scope. That is enough for writing an ACL through it too,
// since this depends on owning the file and not on how it was opened.
class CFd {
public:
    explicit CFd(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~CFd() {
        // A failed open leaves -1, which is not closed.
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, possibly after the number had been
    // given to another file.
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    // Lets a CFd be passed straight to the CGSecurity methods that take a descriptor.
    operator int() const { return m_fd; }

private:
    int m_fd;
};

TEST(AccessList, EditsEntriesAccountByAccount) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CGSecurity s;
    ASSERT_EQ(1, s.AddRights(L"", L"daemon", 0x120089, true, 0));
    // A second grant to the same account joins its entry instead of adding one: 0x120089 |
    // 0x10000000 is the 10120089 expected below. Masks and flags are printed in hexadecimal.
    ASSERT_EQ(1, s.AddRights(L"", L"daemon", NPlat::GENERIC_ALL, true, 0));
    EXPECT_EQ(Lines(s),
              (std::vector<std::string>{"Type: 0, Flags: 0, Mask: 10120089, SID: Unix User\\daemon (User SID)"}));
    // Denying takes the right from the allowed entry and puts the denial first.
    ASSERT_EQ(1, s.AddRights(L"", L"Unix User\\daemon", 0x1, false, 0));
    // Inherited entries are never changed: the account gets entries of its own.
    ASSERT_EQ(1, s.AddRights(L"", L"Unix Group\\staff", 0x1, true, NPlat::INHERITED_ACE));
    // The inherited entry allows staff the same right 0x1, yet it stays as it is; the denial
    // becomes a separate entry in front.
    ASSERT_EQ(1, s.AddRights(L"", L"staff", 0x1, false, 0));
    ASSERT_EQ(1, s.AddRights(L"", L"Everyone", 0x20, true, 0));
    // The later denial stands first, staff before daemon. Daemon's allowed mask has lost bit 0x1,
    // from 10120089 to 10120088. Everyone's own entry still follows the inherited one here: the
    // list keeps the order of adding, and only the descriptor sorts inherited entries to the end.
    const std::vector<std::string> expected{
        "Type: 1, Flags: 0, Mask: 1, SID: Unix Group\\staff (Group SID)",
        "Type: 1, Flags: 0, Mask: 1, SID: Unix User\\daemon (User SID)",
        "Type: 0, Flags: 0, Mask: 10120088, SID: Unix User\\daemon (User SID)",
        "Type: 0, Flags: 10, Mask: 1, SID: Unix Group\\staff (Group SID)",
        "Type: 0, Flags: 0, Mask: 20, SID: \\Everyone (SID of a well-known group)",
    };
    EXPECT_EQ(Lines(s), expected);
    // No failure so far, so the counts below come from the calls that follow.
    EXPECT_EQ(0, log.Count({"error adding rights"}));

    // Revoking an account without entries changes nothing; an unknown one fails.
    EXPECT_EQ(1, s.RevokeRights(L"", L"bin"));
    EXPECT_EQ(Lines(s), expected);
    EXPECT_EQ(0, s.RevokeRights(L"", L"no-such-account-lv"));
    EXPECT_EQ(1, log.Count({"10621", "error revoking rights"}));
    EXPECT_EQ(0, s.AddRights(L"", L"no-such-account-lv", 0x1, true, 0));
    // Daemon exists on this system, but a foreign computer or domain name must make the lookup
    // fail and not fall back to the local account.
    EXPECT_EQ(0, s.AddRights(L"other-computer-lv", L"daemon", 0x1, true, 0));
    EXPECT_EQ(0, s.AddRights(L"", L"Other Domain\\daemon", 0x1, true, 0));
    EXPECT_EQ(3, log.Count({"10620", "error adding rights"}));
    // One failed lookup for the revoke and three for the grants. Each is logged besides the error
    // of the method that needed it.
    EXPECT_EQ(4, log.Count({"Could not get SID of user"}));
    EXPECT_EQ(Lines(s), expected);
    EXPECT_EQ(1, s.RevokeRights(L"", L"daemon"));
    // Revoking removes both the denied and the allowed entry of daemon, 5 - 2 = 3, and the plain
    // name matches "Unix User\daemon".
    EXPECT_EQ(3u, Lines(s).size());
    EXPECT_EQ(1, s.ClearList());
    EXPECT_TRUE(s.ToString().IsEmpty());
}

TEST(AccessList, DescriptorHoldsExplicitEntriesBeforeInheritedOnes) {
    CGSecurity s;
    // The entries are added in the reverse of the order expected from the descriptor: inherited
    // first, then allowed, then denied. Passing therefore takes real sorting.
    ASSERT_EQ(1, s.AddRights(L"", L"daemon", NPlat::GENERIC_READ, false, NPlat::INHERITED_ACE));
    ASSERT_EQ(1, s.AddRights(L"", L"bin", NPlat::GENERIC_WRITE, true, 0));
    ASSERT_EQ(1, s.AddRights(L"", L"staff", NPlat::GENERIC_WRITE, false, 0));
    NPlat::SECURITY_DESCRIPTOR* sd = s.GetSD();
    ASSERT_NE(sd, nullptr);
    ASSERT_TRUE(sd->daclPresent);
    ASSERT_EQ(sd->dacl->entries.size(), 3u);
    NPlat::SID daemon, bin, staff;
    ASSERT_TRUE(NPlat::LookupAccountName(L"", L"daemon", &daemon));
    ASSERT_TRUE(NPlat::LookupAccountName(L"", L"bin", &bin));
    ASSERT_TRUE(NPlat::LookupAccountName(L"", L"staff", &staff));
    // Explicit denial, explicit grant, then the inherited entry. The inherited one is a denial and
    // still comes last, because being inherited counts before the type.
    EXPECT_EQ(sd->dacl->entries[0].sid, staff);
    EXPECT_EQ(sd->dacl->entries[0].type, NPlat::ACCESS_DENIED_ACE_TYPE);
    EXPECT_EQ(sd->dacl->entries[1].sid, bin);
    EXPECT_EQ(sd->dacl->entries[2].sid, daemon);
    EXPECT_EQ(sd->dacl->entries[2].flags, NPlat::INHERITED_ACE);
    // A descriptor from GetSD is given back through DeleteSD and must not be used afterwards; null
    // is answered with 0.
    EXPECT_EQ(1, s.DeleteSD(sd));
    EXPECT_EQ(0, s.DeleteSD(nullptr));

    // An empty list makes an empty access list, which grants nobody anything.
    CGSecurity none;
    NPlat::SECURITY_ATTRIBUTES sa;
    ASSERT_EQ(1, none.GetSA(sa));
    EXPECT_EQ(sa.nLength, sizeof sa);
    EXPECT_EQ(sa.bInheritHandle, 1);
    auto* empty = static_cast<NPlat::SECURITY_DESCRIPTOR*>(sa.lpSecurityDescriptor);
    ASSERT_NE(empty, nullptr);
    // Present but empty is not the same as absent: under the Windows rules a descriptor without a
    // DACL lets everybody do everything.
    EXPECT_TRUE(empty->daclPresent);
    EXPECT_TRUE(empty->dacl->entries.empty());
    EXPECT_EQ(1, none.DeleteSA(sa));
    // Never filled by GetSA, so there is nothing to release and the call returns 0.
    NPlat::SECURITY_ATTRIBUTES unset;
    EXPECT_EQ(0, none.DeleteSA(unset));
}

// Lists written to files, against getfacl. The owner and the owning group
// are the test's own (root in CI).
TEST(AccessList, WritesTheAclThatGetfaclReads) {
    struct SGrant {
        CString account;
        DWORD mask;
        bool allow;
    };
    const std::string user = "user::", group = "group::";
    // A POSIX check does not add a named user's entry to that of others, so what Everyone gets
    // must be worked into each entry. In the third case daemon keeps r-- of Everyone's rw-, and
    // staff gets rw- plus x. In the fourth, the denial takes w from the owner's rwx, leaving r-x,
    // and from daemon's rw-, leaving r--. A denial alone grants nothing, hence --- for group and
    // others. In the last, bin still gets an entry, though an empty one.
    const struct {
        const char* what;
        std::vector<SGrant> grants;
        std::vector<std::string> facl;
    } cases[] = {
        {"empty list: nobody may do anything", {}, {"user::---", "group::---", "other::---"}},
        {"owner full, everybody reads",
         {{Owner(), NPlat::GENERIC_ALL, true}, {L"Everyone", NPlat::GENERIC_READ, true}},
         {"user::rwx", "group::r--", "other::r--"}},
        {"named user denied writing, named group may execute besides",
         {{L"Everyone", NPlat::FILE_GENERIC_READ | NPlat::FILE_GENERIC_WRITE, true},
          {L"daemon", NPlat::FILE_WRITE_DATA, false},
          {L"staff", NPlat::FILE_EXECUTE, true}},
         {"user::rw-", "user:daemon:r--", "group::rw-", "group:staff:rwx", "other::rw-"}},
        {"everybody denied writing, which the owner's grant cannot undo",
         {{L"Everyone", NPlat::GENERIC_WRITE, false},
          {Owner(), NPlat::GENERIC_ALL, true},
          {L"daemon", NPlat::FILE_GENERIC_READ | NPlat::FILE_GENERIC_WRITE, true}},
         {"user::r-x", "user:daemon:r--", "group::---", "other::---"}},
        {"rights without a POSIX meaning give none",
         {{L"bin", 0x10000, true}, {OwningGroup(), NPlat::GENERIC_EXECUTE, true}},
         {"user::---", "user:bin:---", "group::--x", "other::---"}},
    };
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    for (const auto& c : cases) {
        // The file is made anew for each case and removed at its end, so no ACL entry carries over
        // to the next one.
        const std::string file = dir / "file";
        NTest::WriteFile(file, "data");
        CGSecurity s;
        for (const SGrant& g : c.grants) ASSERT_EQ(1, s.AddRights(L"", g.account, g.mask, g.allow, 0)) << c.what;
        ASSERT_EQ(1, s.SetRightsToFile(CString::FromUtf8(file))) << c.what;
        EXPECT_EQ(Facl(file), c.facl) << c.what;
        ::unlink(file.c_str());
    }

    // A folder takes rights as a file does.
    ASSERT_EQ(0, ::mkdir((dir / "folder").c_str(), 0700));
    CGSecurity browse;
    ASSERT_EQ(1, browse.AddRights(L"", L"staff", NPlat::GENERIC_READ | NPlat::GENERIC_EXECUTE, true, 0));
    ASSERT_EQ(1, browse.SetRightsToFile(CString::FromUtf8(dir / "folder")));
    EXPECT_EQ(Facl(dir / "folder"),
              (std::vector<std::string>{"user::---", "group::---", "group:staff:r-x", "other::---"}));

    // A link is left alone, and so is the file it names; a missing path fails quietly.
    NTest::WriteFile(dir / "target", "data");
    ASSERT_EQ(0, ::chmod((dir / "target").c_str(), 0640));
    ASSERT_EQ(0, ::symlink((dir / "target").c_str(), (dir / "link").c_str()));
    // An empty list would take every right away. Had the link been followed, the target would show
    // --- throughout instead of the rw-, r--, --- of mode 0640.
    CGSecurity none;
    // Skipping a link counts as success, while the missing path below returns 0 without logging an
    // error.
    EXPECT_EQ(1, none.SetRightsToFile(CString::FromUtf8(dir / "link")));
    EXPECT_EQ(Facl(dir / "target"), (std::vector<std::string>{"user::rw-", "group::r--", "other::---"}));
    EXPECT_EQ(0, none.SetRightsToFile(CString::FromUtf8(dir / "missing")));
    EXPECT_EQ(0, log.Count({"error setting rights"}));
}

// The order matters: after setuid the process is no longer root and could change neither its
// groups nor its gid. Clearing the supplementary groups keeps root's from opening the file. There
// is no way back, so this must run in a child process. An unknown name or a failing step gives
// false.
bool BecomeUser(const char* name) {
    const passwd* pw = ::getpwnam(name);
    return pw && ::setgroups(0, nullptr) == 0 && ::setgid(pw->pw_gid) == 0 && ::setuid(pw->pw_uid) == 0;
}

// What the user may do with the file: "r" and "w" for each open that succeeds.
std::string TryAs(const char* name, const std::string& file) {
    std::string result = NTest::RunInChild([&] {
        // Matches none of the expected "can:" texts, so a failed change of user cannot pass for a
        // user without rights.
        if (!BecomeUser(name)) return std::string("setuid failed");
        std::string can = "can:";
        // Each right is tried by an open of its own, since a single O_RDWR would fail for a user
        // who may only read or only write.
        for (const auto& [flag, letter] : {std::pair{O_RDONLY, "r"}, std::pair{O_WRONLY, "w"}}) {
            const int fd = ::open(file.c_str(), flag | O_CLOEXEC);
            if (fd >= 0) can += letter;
            if (fd >= 0) ::close(fd);
        }
        return can;
    });
    return result;
}

TEST(AccessList, UsersGetWhatTheListGivesThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
    CTempDir dir;
    // Others may pass through the directory to a file whose name they know, but not list it.
    // Without this the opens could fail at the directory, whatever the file's ACL says.
    ASSERT_EQ(0, ::chmod(dir.Path().c_str(), 0711));
    const std::string file = dir / "study";
    NTest::WriteFile(file, "data");
    CGSecurity s;
    ASSERT_EQ(1, s.AddRights(L"", L"Everyone", NPlat::GENERIC_READ, true, 0));
    ASSERT_EQ(1, s.AddRights(L"", L"daemon", NPlat::GENERIC_WRITE, true, 0));
    ASSERT_EQ(1, s.AddRights(L"", L"bin", NPlat::GENERIC_READ, false, 0));
    ASSERT_EQ(1, s.SetRightsToFile(CString::FromUtf8(file)));
    // Daemon has its own write right and the read right of Everyone. Bin's denial outweighs
    // Everyone's grant, and nobody, who is not named in the list, just reads.
    EXPECT_EQ(TryAs("daemon", file), "can:rw");
    EXPECT_EQ(TryAs("bin", file), "can:");
    EXPECT_EQ(TryAs("nobody", file), "can:r");
}

TEST(AccessList, ReadsWhatSetfaclWroteAndWritesItBack) {
    if (::getpwuid(4242)) GTEST_SKIP() << "uid 4242 stands for an account that does not exist";
    // The fourth ACL has a mask that narrows: r-x turns bin's rwx into r-x and staff's -wx into
    // --x. The last names a uid without an account, which must survive the round trip as a number.
    const char* acls[] = {
        "u::rw-,g::r--,o::---",
        "u::rwx,u:daemon:r--,g::r-x,g:staff:rw-,m::rwx,o::r--",
        "u::rw-,u:daemon:---,g::---,o::r--",
        "u::r--,u:bin:rwx,g::rwx,g:staff:-wx,m::r-x,o::--x",
        "u::---,u:4242:r--,g::r--,m::r--,o::rwx",
    };
    CTempDir dir;
    for (const char* acl : acls) {
        const std::string from = dir / "from", to = dir / "to";
        NTest::WriteFile(from, "a");
        NTest::WriteFile(to, "b");
        SetFacl(from, acl);
        CFd in(from), out(to);
        CGSecurity s;
        ASSERT_EQ(1, s.GetRightsFrom(in)) << acl;
        ASSERT_EQ(1, s.SetRightsTo(out)) << acl;
        // Facl compares effective rights and leaves the mask out, so the written file has to grant
        // the same but need not have the same mask.
        EXPECT_EQ(Facl(to), Facl(from)) << acl << "\n" << s.ToString().ToUtf8();
        ::unlink(from.c_str());
        ::unlink(to.c_str());
    }

    // What a named user may not do, although everybody else may, is denied to it.
    const std::string file = dir / "file";
    NTest::WriteFile(file, "a");
    SetFacl(file, "u::rw-,u:daemon:---,u:4242:r--,g::---,m::r--,o::r--");
    CFd fd(file);
    CGSecurity s;
    ASSERT_EQ(1, s.GetRightsFrom(fd));
    // Others may read, so Everyone is allowed 0x120089. Daemon and the owning group have --- and
    // would gain that right through Everyone, so each gets a denial of 0x89 in front. Uid 4242 may
    // read and needs no denial; its entry is printed without a name.
    EXPECT_EQ(Lines(s),
              (std::vector<std::string>{
                  "Type: 1, Flags: 0, Mask: 89, SID: " + std::string("Unix Group\\") + GroupName() + " (Group SID)",
                  "Type: 1, Flags: 0, Mask: 89, SID: Unix User\\daemon (User SID)",
                  "Type: 0, Flags: 0, Mask: 12019f, SID: Unix User\\" + OwnerName() + " (User SID)",
                  "Type: 0, Flags: 0, Mask: 120089, SID: ", // an account that is gone
                  "Type: 0, Flags: 0, Mask: 120089, SID: \\Everyone (SID of a well-known group)",
              }));
}

TEST(AccessList, ChangesTheObjectsOwnList) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const std::string file = dir / "file";
    NTest::WriteFile(file, "a");
    SetFacl(file, "u::rw-,u:daemon:r--,g::r--,o::---");
    {
        CFd fd(file);
        CGSecurity s;
        // This form reads the list of the open file, adds the entry and writes the result back, so
        // daemon's entry must still be there afterwards.
        ASSERT_EQ(1, s.AddRights(fd, L"", L"bin", NPlat::GENERIC_READ | NPlat::GENERIC_EXECUTE, true, 0));
    }
    EXPECT_EQ(Facl(file),
              (std::vector<std::string>{"user::rw-", "user:daemon:r--", "user:bin:r-x", "group::r--", "other::---"}));

    // Every account on the file gets the right, in a list of our own.
    CGSecurity users;
    {
        CFd fd(file);
        // The accounts are taken from the file, but not their rights: daemon has r-- there and
        // gets -w- in the new list. The owner, the owning group and others are included.
        ASSERT_EQ(1, users.AddUsers(fd, NPlat::FILE_GENERIC_WRITE, true));
    }
    const std::string out = dir / "out";
    NTest::WriteFile(out, "b");
    ASSERT_EQ(1, users.SetRightsToFile(CString::FromUtf8(out)));
    EXPECT_EQ(Facl(out),
              (std::vector<std::string>{"user::-w-", "user:daemon:-w-", "user:bin:-w-", "group::-w-", "other::---"}));

    // A descriptor that is no file.
    EXPECT_EQ(0, users.GetRightsFrom(-1));
    EXPECT_EQ(1, log.Count({"10623", "error in GetRightsFrom"}));
    EXPECT_EQ(0, users.AddUsers(-1, NPlat::FILE_GENERIC_WRITE, true));
    EXPECT_EQ(1, log.Count({"10622", "error adding users"}));
    EXPECT_EQ(0, users.SetRightsTo(-1));
    EXPECT_EQ(1, log.Count({"10624", "error setting rights"}));
    EXPECT_EQ(0, users.AddRights(-1, L"", L"bin", NPlat::GENERIC_READ, true, 0));
    // AddUsers and AddRights on a descriptor first read its list, so both log the reading error as
    // well: with the direct call above that makes three. SetRightsTo only writes and logs its own
    // error.
    EXPECT_EQ(3, log.Count({"10623", "error in GetRightsFrom"}));
}

TEST(Impersonation, IsRefusedAndTheThreadKeepsItsIdentity) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const uid_t uid = ::geteuid();
    // Cleared first, so that the ENOTSUP checked below must come from this call.
    errno = 0;
    EXPECT_EQ(CGImpersonate::CreateInstance(L"scanner", L"HOSPITAL", L"secret"), nullptr);
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_EQ(::geteuid(), uid);
    EXPECT_EQ(1, log.Count({"Cannot act as HOSPITAL\\scanner: impersonation is not supported"}));
    // The third argument is the password, which must not reach the log even though the refusal
    // names the account.
    EXPECT_EQ(0, log.Count({"secret"}));
}

} // namespace
