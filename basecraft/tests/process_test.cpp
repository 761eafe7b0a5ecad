#include "basecraft/process.h"
#include "platform/eventlog.h"
#include "platform/exception.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using NTest::CTempDir;

struct CEvents {
    std::vector<int> ids;
    NPlat::EventSink previous;
    CEvents() {
        previous = NPlat::SetEventSink(
            [this](const CString&, NPlat::EEventType, int id, const CString&) { ids.push_back(id); });
    }
    ~CEvents() { NPlat::SetEventSink(previous); }
};

void WaitFor(const CGProcess& p) {
    ASSERT_EQ(NPlat::WaitForSingleObject(static_cast<void*>(p), INFINITE), WAIT_OBJECT_0);
}

TEST(SplitCommandLine, QuotesAndBackslashes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(NPlat::SplitCommandLine(L"sh -c 'echo o; echo e >&2'"), (V{"sh", "-c", "echo o; echo e >&2"}));
    EXPECT_EQ(NPlat::SplitCommandLine(L"  prog \"a b\" \"q\\\"x\" c:\\dir\\f  "),
              (V{"prog", "a b", "q\"x", "c:\\dir\\f"}));
    EXPECT_EQ(NPlat::SplitCommandLine(L"a '' b"), (V{"a", "", "b"}));
    EXPECT_TRUE(NPlat::SplitCommandLine(L"   ").empty());
}

TEST(Process, OutputAndErrorLandInTheirFiles) {
    CTempDir dir;
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    {
        CGProcess p(L"sh -c 'echo o; echo e >&2; pwd'", CString::FromUtf8(dir.Path()), L"", CString::FromUtf8(out),
                    CString::FromUtf8(err));
        ASSERT_TRUE(p.Start(true));
        EXPECT_NE(p.GetProcessID(), 0u);
        WaitFor(p);
    }
    EXPECT_EQ(NTest::ReadFile(out), "o\n" + dir.Path() + "\n");
    EXPECT_EQ(NTest::ReadFile(err), "e\n");
}

TEST(Process, TheEndedChildTellsItsExitStatus) {
    struct SCase {
        const wchar_t* command;
        DWORD code;
    } const cases[] = {{L"sh -c 'exit 0'", 0}, {L"sh -c 'exit 3'", 3}, {L"sh -c 'kill -TERM $$'", 128 + 15}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.command).ToUtf8());
        CGProcess p(c.command, L"", false);
        DWORD code = 0;
        EXPECT_FALSE(p.GetExitCode(&code)) << "nothing started yet";
        ASSERT_TRUE(p.Start(true));
        WaitFor(p);
        ASSERT_TRUE(p.GetExitCode(&code));
        EXPECT_EQ(code, c.code);
    }
}

TEST(Process, TemporaryOutputHoldsBothStreamsAndGoesAway) {
    CTempDir dir;
    {
        CGProcess p(L"sh -c 'echo o; echo e >&2'", CString::FromUtf8(dir.Path()), L"", L"", L"");
        ASSERT_TRUE(p.Start(false));
        WaitFor(p);
        const std::string name = p.GetOutputFileName().ToUtf8();
        EXPECT_EQ(name.rfind(dir.Path() + "/cmd", 0), 0u) << name;
        EXPECT_EQ(NTest::ReadFile(name), "o\ne\n");
    }
    EXPECT_TRUE(NTest::ListDir(dir.Path()).empty());
    // An error file of the output's own name is opened once and shared.
    const std::string out = dir / "o.txt";
    {
        CGProcess p(L"sh -c 'echo o; echo e >&2'", L"", L"", CString::FromUtf8(out), CString::FromUtf8(out));
        ASSERT_TRUE(p.Start(false));
        WaitFor(p);
    }
    EXPECT_EQ(NTest::ReadFile(out), "o\ne\n");
}

TEST(Process, InputFileFeedsTheChild) {
    CTempDir dir;
    const std::string in = dir / "in.txt", out = dir / "out.txt";
    ASSERT_EQ(NTest::Run("printf 'a\\nb\\n' > " + in), 0);
    {
        CGProcess p(L"tac", L"", CString::FromUtf8(in), CString::FromUtf8(out), L"");
        ASSERT_TRUE(p.Start(false));
        WaitFor(p);
    }
    EXPECT_EQ(NTest::ReadFile(out), "b\na\n");
}

TEST(Process, InheritedHandlesOnlyWhenAsked) {
    CTempDir dir;
    const int fd = ::open((dir / "held").c_str(), O_WRONLY | O_CREAT, 0600); // inheritable on purpose
    ASSERT_GE(fd, 3);
    for (bool inherit : {true, false}) {
        const std::string out = dir / (inherit ? "with" : "without");
        CGProcess p(CString::FromUtf8("sh -c 'test -e /proc/self/fd/" + std::to_string(fd) + " && echo yes > " + out +
                                      " || echo no > " + out + "'"),
                    CString::FromUtf8(dir.Path()), inherit);
        ASSERT_TRUE(p.Start(true));
        WaitFor(p);
        EXPECT_EQ(NTest::ReadFile(out), inherit ? "yes\n" : "no\n");
    }
    ::close(fd);
}

TEST(Process, FailuresAreLoggedAndNothingStarts) {
    CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    {
        CGProcess p(L"touch started", CString::FromUtf8(dir.Path()), CString::FromUtf8(dir / "missing"),
                    CString::FromUtf8(dir / "out"), L"");
        EXPECT_FALSE(p.Start(false));
        EXPECT_EQ(p.GetProcessID(), 0u);
    }
    EXPECT_EQ(log.Count({"10615", "missing: failed to open input file for process: touch started"}), 1);
    EXPECT_EQ(log.Count({"10611", "Failed to close process thread handle"}), 1);
    EXPECT_EQ(log.Count({"10612", "Failed to close process handle"}), 1);
    {
        CGProcess p(L"no-such-program-lv", CString::FromUtf8(dir.Path()), true);
        EXPECT_FALSE(p.Start(false));
        CGProcess q(L"true", CString::FromUtf8(dir.Path()), L"", CString::FromUtf8(dir / "nodir/o"), L"");
        EXPECT_FALSE(q.Start(false));
    }
    EXPECT_EQ(log.Count({"10616", "Failed to start process Last Error = "}), 1);
    EXPECT_EQ(log.Count({"10613", "nodir/o: failed to create output file for process: true"}), 1);
    EXPECT_FALSE(NTest::ReadFile(dir / "started").size());
    struct stat st {};
    EXPECT_NE(::stat((dir / "started").c_str(), &st), 0);
}

// A reader of a pipe: connects to its socket; empty text when it cannot.
int ConnectTo(const CString& pipeName) {
    const std::string path = CFilePipe::SocketPath(pipeName).ToUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[1024];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

CString UniquePipe(const char* tag) {
    static int serial = 0;
    return CString::FromUtf8(std::string("\\\\.\\pipe\\lvtest-") + tag + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++serial));
}

TEST(FilePipe, OneServerPerNameAndMessagesCutAt4096) {
    const CString name = UniquePipe("one");
    CFilePipe pipe;
    ASSERT_TRUE(pipe.Open(name));
    CFilePipe second;
    EXPECT_FALSE(second.Open(name));
    EXPECT_FALSE(pipe.ConnectReader());

    const int fd = ConnectTo(name);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(pipe.ConnectReader());
    pipe.WriteString(CString(std::wstring(5000, L'x').c_str()));
    pipe.WriteString(CString(L"\u00e9\u4e2d!"));
    pipe.Close();
    const std::string got = ReadAll(fd);
    ::close(fd);
    EXPECT_EQ(got, std::string(4096, 'x') + "\xe9\x2d!");

    // Closed: the name is free again, and no socket is left behind.
    struct stat st {};
    EXPECT_NE(::stat(CFilePipe::SocketPath(name).ToUtf8().c_str(), &st), 0);
    EXPECT_TRUE(second.Open(name));
}

TEST(FilePipe, AReaderThatLeftMakesRoomForTheNext) {
    const CString name = UniquePipe("next");
    CFilePipe pipe;
    ASSERT_TRUE(pipe.Open(name));
    int fd = ConnectTo(name);
    ASSERT_TRUE(pipe.ConnectReader());
    ::close(fd);
    bool threw = false;
    for (int i = 0; i < 100 && !threw; ++i) {
        try {
            pipe.WriteString(L"gone?\n");
        } catch (CFileException* e) {
            e->Delete();
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_FALSE(pipe.HasReader());
    fd = ConnectTo(name);
    ASSERT_TRUE(pipe.ConnectReader());
    pipe.WriteString(L"again\n");
    pipe.Close();
    EXPECT_EQ(ReadAll(fd), "again\n");
    ::close(fd);
}

TEST(FilePipe, OtherUsersCannotConnectUnlessInTheReaderGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const CString name = UniquePipe("users");
    {
        CFilePipe pipe;
        ASSERT_TRUE(pipe.Open(name));
        const std::string result = NTest::RunInChild([&] {
            if (!NTest::BecomeNobody()) return std::string("setuid failed");
            const int fd = ConnectTo(name);
            if (fd >= 0) return std::string("nobody connected");
            return std::string();
        });
        EXPECT_EQ(result, "");
        EXPECT_FALSE(pipe.ConnectReader());
    }
    // The reader group admits nobody's group; the folder is passable to it
    // only when the folders above are, as they are in CI.
    CFilePipe::SetReaderGroup(NTest::kNobody);
    CFilePipe pipe;
    const bool opened = pipe.Open(name);
    CFilePipe::SetReaderGroup(static_cast<gid_t>(-1));
    ASSERT_TRUE(opened);
    struct stat st {};
    ASSERT_EQ(::stat(CFilePipe::SocketPath(name).ToUtf8().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, NTest::kNobody);
    ASSERT_TRUE(::chmod(CFilePipe::RuntimeDir().ToUtf8().c_str(), 0700) == 0); // back for the other tests
}

} // namespace
