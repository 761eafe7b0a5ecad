// Log streams configured from the "Logging" and "Performance" keys.
#include "basecraft/logstream.h"
#include "basecraft/tests/registry_fixture.h"
#include "platform/eventlog.h"
#include "platform/pipe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using NTest::CRegistryTest;

class LogKey : public CRegistryTest {
protected:
    // Creates the subkey below MachineKey() and hands back only that key. The check is an EXPECT
    // because a gtest ASSERT can only be used in a function that returns void.
    CGKey AppKeyWith(const wchar_t* subKey) {
        CGKey app = MachineKey();
        CGKey sub;
        EXPECT_TRUE(sub.Create(app, subKey));
        return sub;
    }
};

} // namespace

TEST_F(LogKey, StreamTakesItsSettingsFromTheKey) {
    // Defines the name that %TLOGDIR% stands for in the two paths stored below, so it has to exist
    // before InitLogging reads them.
    CGKey::AddExpand(L"TLOGDIR", CString::FromUtf8(m_dir.Path()));
    {
        CGKey logging = AppKeyWith(L"Logging");
        ASSERT_TRUE(logging.SetTagCString(L"Level", L"high"));
        ASSERT_TRUE(logging.SetTagInt(L"MaxSize", 64));
        // Deliberately above the limit: the stream cuts 500 down to 100, as checked below.
        ASSERT_TRUE(logging.SetTagInt(L"BackupCount", 500));
        ASSERT_TRUE(logging.SetTagCString(L"BackupDir", L"%TLOGDIR%\\backups\\"));
        ASSERT_TRUE(logging.SetTagCString(L"LogType", L"file,trace"));
        ASSERT_TRUE(logging.SetTagCString(L"FileName", L"%TLOGDIR%/work.log"));
    }
    CGKey app;
    ASSERT_TRUE(app.OpenApp());
    CGLogStream stream;
    ASSERT_TRUE(NLogKey::InitLogging(app, &stream));
    // The threshold is the lowest kind number that passes. Information is 0, Warning 1 and Error
    // 2, so 1 holds back informational lines only.
    EXPECT_EQ(stream.GetThreshold(), 1) << "HIGH lets warnings through, as NORMAL does";
    EXPECT_EQ(stream.GetType().GetBits(), static_cast<unsigned long>(CGLogStream::FILE | CGLogStream::TRACE));
    EXPECT_EQ(stream.GetFileName().ToUtf8(), m_dir / "work.log");
    EXPECT_EQ(stream.GetMaxBackupCount(), 100);
    // A warning has kind 1, exactly the threshold, so this line also shows that the comparison
    // includes the limit itself.
    stream.Log(NGEventLog::Warning, 1, L"through the key");
    EXPECT_NE(NTest::ReadFile(m_dir / "work.log").find("through the key"), std::string::npos);

    // Nothing but defaults: everything to the debugger output, no default written back.
    CGKey perf = AppKeyWith(L"Performance");
    CGLogStream perfStream;
    ASSERT_TRUE(NLogKey::InitPerformanceLogging(app, &perfStream));
    EXPECT_EQ(perfStream.GetType().GetBits(), static_cast<unsigned long>(CGLogStream::TRACE));
    EXPECT_EQ(perfStream.GetThreshold(), 0);
    // The key was created without tags, so a single name in this list would mean that the call
    // stored one of its defaults.
    RG<CString> tags;
    ASSERT_TRUE(perf.EnumTags(&tags));
    EXPECT_TRUE(tags.IsEmpty());
}

TEST_F(LogKey, MissingKeyOrFileFails) {
    std::vector<std::string> events;
    // The sink collects into a local vector by reference, so the previous sink has to be back in
    // place before the vector goes away.
    auto previous = NPlat::SetEventSink(
        [&](const CString&, NPlat::EEventType, int, const CString& text) { events.push_back(text.ToUtf8()); });
    CGKey app = MachineKey();
    CGLogStream stream;
    EXPECT_FALSE(NLogKey::InitLogging(app, &stream));
    EXPECT_FALSE(NLogKey::InitPerformanceLogging(app, &stream));
    EXPECT_EQ(events, (std::vector<std::string>{"failed to open Logging key", "failed to open Logging key"}));

    CGKey logging;
    ASSERT_TRUE(logging.Create(app, L"Logging"));
    ASSERT_TRUE(logging.SetTagCString(L"LogType", L"FILE"));
    // A file where a folder of the path should be: the log cannot be opened.
    std::ofstream(m_dir / "plain") << "a file";
    ASSERT_TRUE(logging.SetTagCString(L"FileName", CString::FromUtf8(m_dir / "plain/x.log")));
    EXPECT_FALSE(NLogKey::InitLogging(app, &stream));
    // Missing folders are made (a data root without its log folder).
    ASSERT_TRUE(logging.SetTagCString(L"FileName", CString::FromUtf8(m_dir / "no/such/dir/x.log")));
    EXPECT_TRUE(NLogKey::InitLogging(app, &stream));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "no/such/dir/x.log"));
    // An empty name detaches the stream from its file once the checks are done.
    stream.SetFileName(CString());
    NPlat::SetEventSink(previous);
}

TEST_F(LogKey, PipeGroupOwnsTheSocket) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the socket to a group it is not in";
    const group* nogroup = ::getgrnam("nogroup");
    ASSERT_NE(nogroup, nullptr);
    // Looked up by name because the number of the group differs between systems.
    const gid_t readers = nogroup->gr_gid;
    std::vector<std::string> events;
    auto previous = NPlat::SetEventSink(
        [&](const CString&, NPlat::EEventType, int, const CString& text) { events.push_back(text.ToUtf8()); });
    CGKey app = MachineKey();
    CGKey logging;
    ASSERT_TRUE(logging.Create(app, L"Logging"));
    ASSERT_TRUE(logging.SetTagCString(L"LogType", L"PIPE"));
    ASSERT_TRUE(logging.SetTagCString(L"PipeName", L"\\\\.\\pipe\\keyed"));
    ASSERT_TRUE(logging.SetTagCString(L"PipeGroup", L"nogroup"));
    // Shared by both blocks below. Each stream lives in its own block, so the first is destroyed
    // before the second sets up a socket at the same path.
    struct stat st {};
    {
        CGLogStream stream;
        ASSERT_TRUE(NLogKey::InitLogging(app, &stream));
        ASSERT_EQ(::stat(CFilePipe::SocketPath(L"keyed").ToUtf8().c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, readers);
        // The mask drops the file type bits. Group members need the write bit too, because Linux
        // asks for write permission to connect to a Unix socket.
        EXPECT_EQ(st.st_mode & 0777, 0660u);
    }
    // An unknown group admits the owner only, and says so.
    ASSERT_TRUE(logging.SetTagCString(L"PipeGroup", L"no-such-group-lv"));
    {
        CGLogStream stream;
        ASSERT_TRUE(NLogKey::InitLogging(app, &stream));
        ASSERT_EQ(::stat(CFilePipe::SocketPath(L"keyed").ToUtf8().c_str(), &st), 0);
        // With no group to hand the socket to, it keeps that of the process, and mode 0600 shuts
        // the group out.
        EXPECT_EQ(st.st_gid, ::getegid());
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Exactly one event for two runs: the stream with the known group reported nothing.
    EXPECT_EQ(events,
              (std::vector<std::string>{"unknown log pipe group no-such-group-lv: only the owner may read the pipe"}));
    NPlat::SetEventSink(previous);
}
