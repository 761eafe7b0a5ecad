/*
 * Runs the path, listing, copy, delete and temporary file functions on real folders and compares
 * results, disk contents and log messages. Path splitting is checked by table, while the disk
 * tests share a fixture that gives each of them a fresh folder and a captured log. Two deletion
 * tests work in a forked child, one with removals blocked by a system call filter and one with a
 * private mount. Such a child can report only through its exit status and the log file, and status
 * 77 means that the system lacks the needed feature, so the test is skipped.
 */
#include "basecraft/fileutils.h"
#include "basecraft/logstream.h"
#include "basecraft/security.h"
#include "testsupport/tempdir.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using NTest::CTempDir;
using NTest::Exists;
using NTest::ListDir;
using NTest::ReadFile;
using NTest::WriteFile;
namespace fs = std::filesystem;

CString W(const std::string& utf8) { return CString::FromUtf8(utf8); }
std::string U(const CString& text) { return text.ToUtf8(); }

// Turns a whole list into UTF-8 strings, so that a test can compare contents and order in one
// step.
std::vector<std::string> U(const RG<CString>& list) {
    std::vector<std::string> out;
    for (const CString& s : list) out.push_back(U(s));
    return out;
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

// Uses lstat, so a link reports itself and not its target. The result holds the file type as well,
// hence the 07777 mask where only the rights matter. A path that cannot be read gives 0.
mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The process log goes to a file of the test's own, read back by id.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { m_capture.emplace(m_dir / "log.txt"); }
    // Ends the capture while the folder that holds its log file still exists.
    void TearDown() override { m_capture.reset(); }

    std::vector<std::string> Logged(int id) const { return m_capture->Logged(id); }

    std::string Path(const std::string& leaf) const { return m_dir / leaf; }

    // Declared before the capture, so it is constructed first and destroyed last. It also holds
    // log.txt, which is why tests work in subfolders when they compare a complete listing.
    CTempDir m_dir;
    std::optional<NTest::CLogCapture> m_capture;
};

// Runs `body` in a child process in which unlink, unlinkat and rmdir are
// refused by a seccomp filter, so that a fault in a refusal under test
// cannot remove anything, even when the tests run as root. The child's exit
// status; 77 when the filter cannot be set.
int RunWithoutRemovals(const std::function<int()>& body) {
    // The child leaves through _exit, so neither the fixture's destructors nor the rest of the
    // test run twice. A failed EXPECT inside body would be lost with the child, so body has to
    // answer with its return value.
    const pid_t pid = ::fork();
    if (pid == 0) {
#if defined(__x86_64__)
        constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
        constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
        ::_exit(77);
        // Never reached at run time; it only lets the code below compile on other processors.
        constexpr unsigned arch = 0;
#endif
        // System call numbers differ between architectures, so the architecture is compared first:
        // a match jumps over the kill instruction, anything else ends the process. The last
        // statement loads the call number for the comparisons that follow.
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        // unlink and rmdir have no number of their own on some architectures, such as arm64, where
        // unlinkat does the work of both.
        const std::vector<long> refused = {
            SYS_unlinkat,
#ifdef SYS_unlink
            SYS_unlink,
#endif
#ifdef SYS_rmdir
            SYS_rmdir,
#endif
        };
        for (const long nr : refused) {
            // Two instructions per call: a match falls through to the EPERM return, a mismatch
            // skips that one instruction and goes on to the next comparison.
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 1));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
        }
        // Has to stay last, since it lets through whatever no comparison has caught. With all
        // three calls refused the filter is 4 + 3 * 2 + 1 = 11 instructions long.
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        // Points into the vector's storage, so the vector must not grow after this.
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        // The first call must come first: without it, an unprivileged process may not install a
        // filter.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    // Gives -1 for a failed fork or wait and for a child ended by a signal, which includes the
    // filter's kill. That differs from every status a child can exit with.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A mount point whose file system holds nothing that could be deleted.
std::string ProcOrSysMountPoint() {
    for (const std::string& line : NTest::ReadLines("/proc/self/mountinfo")) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string x; fields >> x;) f.push_back(x);
        // The mount point is the fifth field, but a varying number of optional fields precedes the
        // "-" that announces the file system type, so the dash has to be searched for. In "22 28
        // 0:21 / /proc rw shared:5 - proc proc rw" the dash is f[7], the type f[8] and the mount
        // point f[4].
        for (std::size_t i = 5; i + 1 < f.size(); ++i) {
            if (f[i] == "-") {
                if (f[i + 1] == "proc" || f[i + 1] == "sysfs") return f[4];
                break;
            }
        }
    }
    // Empty when no such mount is found; the caller has to check before using it as a path.
    return std::string();
}

// A mount namespace of the calling (child) process whose mounts reach no
// other process. As root directly, otherwise through a user namespace.
bool PrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        // The ids are read before the switch, because inside a new user namespace they are
        // unmapped and would come back as the overflow id.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // An unprivileged process may write gid_map only after setgroups has been denied, so this
        // comes before it.
        WriteFile("/proc/self/setgroups", "deny");
        // Maps one id: for user 1000 the line is "0 1000 1", which makes that user root inside the
        // namespace and so able to mount.
        WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // The new namespace starts with copies of the mounts, which may still be shared. Making the
    // whole tree private keeps later mounts from spreading back.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// One input path and the result expected from each of the splitting functions.
struct PathCase {
    const char* input;
    const char* normalized;
    const char* parent;
    const char* leaf;
    const char* extension;
    const char* withoutExtension;
    const char* drive;
};

TEST(FileUtilsPath, SplitsPaths) {
    // Backslashes become slashes, and trailing separators and blanks go, except that a lone root
    // stays "/". Only the last dot of the leaf starts an extension: "a.b.c" gives "c" and "a.b",
    // while the dot in "C:/dir.d/file" gives none. A colon further inside a path, as in
    // "/srv/a:b", makes no drive.
    const PathCase cases[] = {
        {"C:/data/sub/ ", "C:/data/sub", "C:/data", "sub", "", "C:/data/sub", "C:"},
        {"C:\\data\\sub\\ ", "C:/data/sub", "C:/data", "sub", "", "C:/data/sub", "C:"},
        {"C:\\", "C:", "", "C:", "", "C:", "C:"},
        {"C:\\x", "C:/x", "C:", "x", "", "C:/x", "C:"},
        {"\\\\server\\share", "//server/share", "//server", "share", "", "//server/share", ""},
        {"C:\\dir.d\\file", "C:/dir.d/file", "C:/dir.d", "file", "", "C:/dir.d/file", "C:"},
        {"a.b.c", "a.b.c", "", "a.b.c", "c", "a.b", ""},
        {"C:\\a\\b\\", "C:/a/b", "C:/a", "b", "", "C:/a/b", "C:"},
        {"name", "name", "", "name", "", "name", ""},
        {"/", "/", "", "", "", "/", ""},
        {"/// ", "/", "", "", "", "/", ""},
        {"/data", "/data", "/", "data", "", "/data", ""},
        {"/srv/a:b/img.dcm", "/srv/a:b/img.dcm", "/srv/a:b", "img.dcm", "dcm", "/srv/a:b/img", ""},
        {" \t", "", "", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.input);
        const CString in = W(c.input);
        EXPECT_EQ(c.normalized, U(NGFileUtils::GetNormalizedPath(in)));
        EXPECT_EQ(c.parent, U(NGFileUtils::GetParent(in)));
        EXPECT_EQ(c.leaf, U(NGFileUtils::GetLeaf(in)));
        EXPECT_EQ(c.extension, U(NGFileUtils::GetExtension(in)));
        EXPECT_EQ(c.withoutExtension, U(NGFileUtils::RemoveExtension(in)));
        EXPECT_EQ(c.drive, U(NGFileUtils::GetDrive(in)));
    }
}

TEST(FileUtilsPath, NetworkAndLongForms) {
    std::string host;
    ASSERT_EQ(0, NTest::Run("hostname -s", &host));
    // Cuts off the newline that the command prints.
    host = host.substr(0, host.find('\n'));
    // The "." that stands for the local machine is replaced by the host name in the backslash form
    // only; the same path with forward slashes comes back unchanged.
    EXPECT_EQ("\\\\" + host + "\\pipe\\log", U(NGFileUtils::MakeFullUNCPath(L"\\\\.\\pipe\\log")));
    EXPECT_EQ("//./pipe/log", U(NGFileUtils::MakeFullUNCPath(L"//./pipe/log")));
    EXPECT_EQ("\\\\?\\C:\\x", U(NGFileUtils::GetLongPath(L"\\\\?\\C:\\x")));

    // coreutils' lexical absolute form (-s: no links resolved, -m: need not exist).
    for (const char* path : {"a/../b/c", "./x", "/x/./y//z", "/p/q/.."}) {
        std::string expected;
        // Relative inputs are resolved against the current folder, so the command and the function
        // must run in the same one. "/x/./y//z" becomes "/x/y/z" in both.
        ASSERT_EQ(0, NTest::Run(std::string("realpath -ms '") + path + "'", &expected));
        EXPECT_EQ(expected.substr(0, expected.find('\n')), U(NGFileUtils::GetLongPath(W(path)))) << path;
    }
}

TEST_F(FileUtilsTest, ListsFilesDepthFirstSortedAndCaseInsensitive) {
    const std::string img = Path("img");
    MakeDirs(img + "/a/b");
    MakeDirs(img + "/c");
    MakeDirs(Path("outside"));
    for (const char* f : {"z.dcm", "A.DCM", "notes.txt", "x.dcm", "[x].dcm", "a/1.dcm", "a/b/2.dcm", "c/3.dcm"})
        WriteFile(img + "/" + f, f);
    WriteFile(Path("outside/9.dcm"), "9");
    // Links are listed as the entries they are; the one to a folder is not entered.
    ASSERT_EQ(0, ::symlink(Path("outside").c_str(), (img + "/linkdir").c_str()));
    ASSERT_EQ(0, ::symlink("z.dcm", (img + "/link.dcm").c_str()));

    // The entry put in beforehand must survive, because the function appends to the list. Matching
    // ignores case but sorting goes by character code: "A" comes before "[", and "[" before the
    // small letters. The files of a folder precede those of its subfolders.
    RG<CString> list{L"kept"};
    NGFileUtils::GetFileList(&list, W(img + "/*.dcm"), false, true);
    EXPECT_EQ((std::vector<std::string>{"kept", "A.DCM", "[x].dcm", "link.dcm", "x.dcm", "z.dcm", "a/1.dcm",
                                        "a/b/2.dcm", "c/3.dcm"}),
              U(list));

    list.RemoveAll();
    // The third argument asks for full paths instead of names relative to the start folder, and
    // the fourth for recursion.
    NGFileUtils::GetFileList(&list, W(img) + L"\\a\\*.DCM", true, true);
    EXPECT_EQ((std::vector<std::string>{img + "/a/1.dcm", img + "/a/b/2.dcm"}), U(list));

    // "[" is no wildcard; "*.*" is every name, with a dot or without.
    list.RemoveAll();
    // Read as a character class, the pattern would find "x.dcm" instead.
    NGFileUtils::GetFileList(&list, W(img + "/[x].dcm"), false, false);
    EXPECT_EQ((std::vector<std::string>{"[x].dcm"}), U(list));
    list.RemoveAll();
    // linkdir is missing here although it points to a folder; the file listing below has it.
    NGFileUtils::GetDirectoryList(&list, W(img + "/*.*"), false);
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), U(list));
    list.RemoveAll();
    NGFileUtils::GetFileList(&list, W(img + "/*.*"), false, false);
    EXPECT_EQ((std::vector<std::string>{"A.DCM", "[x].dcm", "link.dcm", "linkdir", "notes.txt", "x.dcm", "z.dcm"}),
              U(list));

    // A pattern that names a folder lists nothing and does not recurse.
    list.RemoveAll();
    NGFileUtils::GetFileList(&list, W(img + "/a/"), false, true);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(FileUtilsTest, CreatesDirectoryTrees) {
    EXPECT_TRUE(NGFileUtils::CreateDirectoryW(W(Path("x")) + L"\\y\\z\\"));
    EXPECT_TRUE(fs::is_directory(Path("x/y/z")));
    // A folder that already exists counts as success.
    EXPECT_TRUE(NGFileUtils::CreateDirectoryW(W(Path("x/y"))));

    MakeDirs(Path("p"));
    WriteFile(Path("p/q"), "in the way");
    // The message names "p/q", the part that blocks the way, and not the whole path that was asked
    // for.
    EXPECT_FALSE(NGFileUtils::CreateDirectoryW(W(Path("p/q/r/s"))));
    EXPECT_EQ(
        (std::vector<std::string>{Path("p/q") + ": failed to create directory, file with this name already exists"}),
        Logged(12892));
    EXPECT_EQ("in the way", ReadFile(Path("p/q")));
    EXPECT_TRUE(Logged(10576).empty());
}

TEST_F(FileUtilsTest, CopiesTreeAsDiffSeesIt) {
    const std::string src = Path("src");
    const std::string dst = Path("dst");
    for (const char* d : {"d1/d2/d3", "d1/e", "empty", "d4"}) MakeDirs(src + "/" + d);
    MakeDirs(dst);
    MakeDirs(Path("outside/keep"));
    WriteFile(Path("outside/keep/secret.txt"), "not to be copied");

    // The fixed seed gives the same sizes and bytes in every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const char* files[] = {"f0", "f1.bin", "zero", "d1/f", "d1/d2/g.dcm", "d1/d2/d3/h", "d1/e/i", "d4/j k"};
    for (const char* f : files) {
        std::string content(std::string(f) == "zero" ? 0 : random() % 300000, '\0');
        for (char& c : content) c = static_cast<char>(random());
        WriteFile(src + "/" + f, content);
    }
    ::chmod((src + "/f0").c_str(), 0640);
    // Three kinds of link: relative to a file, absolute to a folder outside the tree, and one
    // whose target does not exist.
    ASSERT_EQ(0, ::symlink("../f0", (src + "/d1/tofile").c_str()));
    ASSERT_EQ(0, ::symlink(Path("outside/keep").c_str(), (src + "/d1/d2/todir").c_str()));
    ASSERT_EQ(0, ::symlink("nowhere", (src + "/dangling").c_str()));

    // The destination comes first. A null security argument keeps the source's rights, as the 0640
    // check below shows.
    ASSERT_TRUE(NGFileUtils::CopyDirectory(W(dst), W(src), nullptr, true, true));
    std::string out;
    // Without --no-dereference diff would follow the links, and a link copied as a full folder
    // would look equal.
    EXPECT_EQ(0, NTest::Run("diff -r --no-dereference '" + src + "' '" + dst + "' 2>&1", &out)) << out;
    EXPECT_EQ("", out);
    EXPECT_TRUE(S_ISLNK(Mode(dst + "/d1/d2/todir")));
    EXPECT_EQ(0640u, Mode(dst + "/f0") & 07777);
    EXPECT_EQ((std::vector<std::string>{"secret.txt"}), ListDir(Path("outside/keep")));

    // Not recursive: the files of the top folder only. Copied files get the rights asked for.
    CGSecurity security;
    ASSERT_EQ(1, security.AddRights(L"", L"Everyone", NPlat::GENERIC_READ, true, 0));
    MakeDirs(Path("flat"));
    ASSERT_TRUE(NGFileUtils::CopyDirectory(W(Path("flat")), W(src), &security, false, false));
    EXPECT_EQ((std::vector<std::string>{"dangling", "f0", "f1.bin", "zero"}), ListDir(Path("flat")));
    // Read access for Everyone becomes the read bit for owner, group and others, replacing the
    // rights of the source file.
    EXPECT_EQ(0444u, Mode(Path("flat/f1.bin")) & 07777);
    EXPECT_TRUE(Logged(10578).empty());

    // Both folders are missing, but only the source is reported, so it is checked first.
    EXPECT_FALSE(NGFileUtils::CopyDirectory(W(Path("nodst")), W(Path("nosrc")), nullptr, true, false));
    EXPECT_EQ((std::vector<std::string>{Path("nosrc") + ": Copy Dir failed, source dir does not exist"}),
              Logged(10580));
    EXPECT_TRUE(Logged(10581).empty());
    // A missing destination is an error; the function does not create the top folder.
    EXPECT_FALSE(NGFileUtils::CopyDirectory(W(Path("nodst")), W(src), nullptr, true, false));
    EXPECT_EQ((std::vector<std::string>{Path("nodst") + ": Copy Dir failed, destination dir does not exist"}),
              Logged(10581));
}

TEST_F(FileUtilsTest, CopyStopsAtExistingFileOrReplacesIt) {
    const std::string src = Path("src");
    const std::string dst = Path("dst");
    MakeDirs(src);
    MakeDirs(dst);
    for (const char* f : {"a", "m", "z"}) WriteFile(src + "/" + f, std::string("new ") + f);
    WriteFile(dst + "/m", "old");

    // The last argument forbids replacing. Files are taken in name order, so "a" is already copied
    // when "m" fails, and "z" is never reached. What was copied before the failure stays.
    EXPECT_FALSE(NGFileUtils::CopyDirectory(W(dst), W(src), nullptr, false, true));
    EXPECT_EQ((std::vector<std::string>{src + "/m: Copy dir failed, could not copy file to " + dst + "/m"}),
              Logged(10577));
    EXPECT_EQ("new a", ReadFile(dst + "/a"));
    EXPECT_EQ("old", ReadFile(dst + "/m"));
    EXPECT_FALSE(Exists(dst + "/z"));

    // Replacing writes beside the old file and renames: nothing else is left.
    EXPECT_TRUE(NGFileUtils::CopyDirectory(W(dst), W(src), nullptr, false, false));
    EXPECT_EQ("new m", ReadFile(dst + "/m"));
    EXPECT_EQ((std::vector<std::string>{"a", "m", "z"}), ListDir(dst));
}

TEST_F(FileUtilsTest, DeletesEmptyBranchesOnly) {
    const std::string t = Path("t");
    for (const char* d : {"a/e1/e2", "b/c", "d"}) MakeDirs(t + "/" + d);
    WriteFile(t + "/a/f", "f");
    // Branches without files go completely, here b/c, d and a/e1/e2. A file keeps all folders
    // above it, so "a" and the top folder stay.
    EXPECT_TRUE(NGFileUtils::DeleteEmptyDirectories(W(t)));
    EXPECT_EQ((std::vector<std::string>{"a"}), ListDir(t));
    EXPECT_EQ((std::vector<std::string>{"f"}), ListDir(t + "/a"));

    MakeDirs(Path("u/v/w"));
    // The folder passed in is removed too when nothing is left in it.
    EXPECT_TRUE(NGFileUtils::DeleteEmptyDirectories(W(Path("u"))));
    EXPECT_FALSE(Exists(Path("u")));

    MakeDirs(Path("s/x/y"));
    // This variant clears the same kind of tree but leaves the top folder itself.
    EXPECT_TRUE(NGFileUtils::DeleteEmptySubDirectories(W(Path("s"))));
    EXPECT_TRUE(Exists(Path("s")));
    EXPECT_TRUE(ListDir(Path("s")).empty());

    EXPECT_FALSE(NGFileUtils::DeleteEmptyDirectories(W(Path("missing"))));
    EXPECT_EQ(1u, Logged(10586).size());
}

TEST_F(FileUtilsTest, DeleteRefusesRootAndMountPoint) {
    const std::string mountPoint = ProcOrSysMountPoint();
    ASSERT_FALSE(mountPoint.empty());
    const int status = RunWithoutRemovals([&] {
        // Each deletion has its own bit, so the status tells which one went through: 1 for the
        // root, 2 for the mount point, 0 when both were refused.
        return (NGFileUtils::DeleteDirectory(L"/") ? 1 : 0) | (NGFileUtils::DeleteDirectory(W(mountPoint)) ? 2 : 0);
    });
    if (status == 77) GTEST_SKIP() << "no seccomp filter to guard the refusal";
    EXPECT_EQ(0, status);
    // The filter would make a real attempt fail as well, so a false result alone proves little.
    // The exact messages, together with the two empty ids below, show that the refusal came from
    // the check.
    EXPECT_EQ(
        (std::vector<std::string>{"/: judged not to be a safe directory, because it's a root directory",
                                  mountPoint + ": judged not to be a safe directory, because it's a mount point"}),
        Logged(10582));
    EXPECT_TRUE(Logged(10583).empty());
    EXPECT_TRUE(Logged(10584).empty());
}

TEST_F(FileUtilsTest, DeleteRefusesHomeAndWhatHoldsIt) {
    const std::string home = Path("home");
    MakeDirs(home);
    WriteFile(home + "/.profile", "keep");
    const char* saved = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", home.c_str(), 1);
    const bool deletedHome = NGFileUtils::DeleteDirectory(W(home) + L"/");
    const bool deletedHolder = NGFileUtils::DeleteDirectory(W(m_dir.Path()));
    // The environment belongs to the whole process, so it is put back before any result is
    // checked. A variable that was unset before is unset again.
    if (saved)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");

    EXPECT_FALSE(deletedHome);
    EXPECT_FALSE(deletedHolder);
    EXPECT_EQ((std::vector<std::string>{
                  home + ": judged not to be a safe directory, because it's the user's home directory",
                  m_dir.Path() + ": judged not to be a safe directory, because it holds the user's home directory"}),
              Logged(10582));
    EXPECT_EQ("keep", ReadFile(home + "/.profile"));
}

TEST_F(FileUtilsTest, DeleteRemovesLinksNotTheirTargets) {
    const std::string tree = Path("tree");
    MakeDirs(tree + "/sub/deeper");
    MakeDirs(Path("outside/dir"));
    WriteFile(Path("outside/file.txt"), "target");
    WriteFile(Path("outside/dir/inner.txt"), "inner");
    WriteFile(tree + "/f", "f");
    WriteFile(tree + "/sub/deeper/h", "h");
    // Deleting depends on the folder's rights, not the file's.
    WriteFile(tree + "/sub/readonly", "r");
    ::chmod((tree + "/sub/readonly").c_str(), 0444);
    ASSERT_EQ(0, ::symlink(Path("outside/file.txt").c_str(), (tree + "/sub/tofile").c_str()));
    ASSERT_EQ(0, ::symlink(Path("outside/dir").c_str(), (tree + "/sub/todir").c_str()));
    // This link is passed to the function itself, unlike the two inside the tree. It is refused
    // although its target is a folder.
    ASSERT_EQ(0, ::symlink(Path("outside/dir").c_str(), Path("linktodir").c_str()));

    EXPECT_FALSE(NGFileUtils::DeleteDirectory(W(Path("linktodir"))));
    EXPECT_FALSE(NGFileUtils::DeleteDirectory(W(Path("outside/file.txt"))));
    EXPECT_EQ((std::vector<std::string>{Path("linktodir") + ": not a directory",
                                        Path("outside/file.txt") + ": not a directory"}),
              Logged(10585));

    // Links inside the tree are removed as entries, so the files they lead to, checked below, stay
    // untouched.
    EXPECT_TRUE(NGFileUtils::DeleteDirectory(W(tree)));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ("target", ReadFile(Path("outside/file.txt")));
    EXPECT_EQ("inner", ReadFile(Path("outside/dir/inner.txt")));
    EXPECT_TRUE(Logged(10583).empty());
    EXPECT_TRUE(Logged(10584).empty());
}

TEST_F(FileUtilsTest, DeleteStopsAtMountedSubDirectory) {
    const std::string tree = Path("tree");
    MakeDirs(tree + "/m");
    MakeDirs(tree + "/z");
    WriteFile(tree + "/a.txt", "a");
    WriteFile(tree + "/z/zz.txt", "z");
    // The mount is made in a child because a process cannot easily leave a namespace again; the
    // mount disappears together with the child.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!PrivateMountNamespace() || ::mount("lvtest", (tree + "/m").c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        WriteFile(tree + "/m/keep.txt", "keep");
        // Exit status 0 means refused with the mounted file intact, 1 that the function claimed
        // success, and 2 that it failed but the file was lost.
        const bool deleted = NGFileUtils::DeleteDirectory(W(tree));
        ::_exit(deleted ? 1 : ReadFile(tree + "/m/keep.txt") == "keep" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace";
    EXPECT_EQ(0, WEXITSTATUS(status));
    // The log is a file, so the parent can read what the child wrote.
    EXPECT_EQ((std::vector<std::string>{tree + "/m: cannot remove directory, it is a mount point"}), Logged(10584));
    // Files of a folder go before its subfolders, so a.txt is already deleted when "m" stops the
    // work. "z" comes later in the order and keeps its contents.
    EXPECT_FALSE(Exists(tree + "/a.txt"));
    EXPECT_EQ("z", ReadFile(tree + "/z/zz.txt"));
}

TEST_F(FileUtilsTest, TempFileTakesExtensionAndDiesWithObject) {
    const std::string dir = Path("tmp");
    MakeDirs(dir);
    {
        CGTempFileName xml;
        CGTempFileName plain;
        ASSERT_TRUE(xml.Create(W(dir), L"lv", L"xml"));
        ASSERT_TRUE(plain.Create(W(dir), L"lv", L""));
        // Both files are on disk already, so Create makes the file and does not just choose a
        // name.
        const std::vector<std::string> names = ListDir(dir);
        ASSERT_EQ(2u, names.size());
        const std::string xmlName = U(xml.GetName());
        const std::string plainName = U(plain.GetName());
        EXPECT_EQ(dir + "/", xmlName.substr(0, dir.size() + 1));
        EXPECT_TRUE(xmlName.ends_with(".xml")) << xmlName;
        // An empty extension falls back to ".tmp".
        EXPECT_TRUE(plainName.ends_with(".tmp")) << plainName;
        int xmlCount = 0;
        for (const std::string& n : names) {
            EXPECT_TRUE(n.starts_with("lv")) << n;
            xmlCount += n.ends_with(".xml");
        }
        EXPECT_EQ(1, xmlCount);
    }
    // The destructors at the end of the block removed both files without logging a failure.
    EXPECT_TRUE(ListDir(dir).empty());
    EXPECT_TRUE(Logged(10588).empty());

    CGTempFileName none;
    EXPECT_FALSE(none.Create(W(Path("missing")), L"lv", L"xml"));
    // A failed Create leaves no name behind.
    EXPECT_TRUE(none.GetName().IsEmpty());
    EXPECT_EQ((std::vector<std::string>{"could not create temporary file in directory: " + Path("missing")}),
              Logged(10587));

    { CGTempFileName gone(W(Path("gone.xml"))); }
    // An object built from a name deletes that file when it dies. This one never existed, so the
    // destructor logs error 2, which is ENOENT.
    ASSERT_EQ(1u, Logged(10588).size());
    EXPECT_TRUE(Logged(10588)[0].starts_with(Path("gone.xml") + ": failed to delete file: Last Error = 2 "))
        << Logged(10588)[0];
}

TEST_F(FileUtilsTest, SizesAndWritability) {
    const std::string d = Path("d");
    MakeDirs(d + "/sub");
    WriteFile(d + "/one", "");
    // The two files are 1.5 MB and 1.5 MB plus one byte, 3145729 bytes in all. The expected 3
    // shows that the sizes are added before dividing and the rest is dropped: dividing each file
    // first would give 2, rounding up 4.
    fs::resize_file(d + "/one", 1572864);
    WriteFile(d + "/sub/two", "");
    fs::resize_file(d + "/sub/two", 1572865);
    WriteFile(Path("big"), "");
    fs::resize_file(Path("big"), 10 * 1048576);
    // Following this link would add 10 MB to the result.
    ASSERT_EQ(0, ::symlink(Path("big").c_str(), (d + "/link").c_str()));
    EXPECT_EQ(3, NGFileUtils::GetDirectorySizeInMB(W(d)));
    EXPECT_EQ(0, NGFileUtils::GetDirectorySizeInMB(W(Path("missing"))));

    ::chmod((d + "/one").c_str(), 0444);
    EXPECT_TRUE(NGFileUtils::MakeFileWritable(W(d + "/one")));
    // Only the owner's write bit is added: 0444 becomes 0644.
    EXPECT_EQ(0644u, Mode(d + "/one") & 07777);
    // A missing file counts as success and logs nothing.
    EXPECT_TRUE(NGFileUtils::MakeFileWritable(W(Path("missing"))));
    EXPECT_TRUE(Logged(10575).empty());
}

} // namespace
