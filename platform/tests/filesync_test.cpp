// Files synced behind while more arrive: each sync done without a flush,
// and the flush answering for all of them, an error of the device included.
#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/filesync.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using NTest::CTempDir;

CString Wide(const std::string& path) { return CString::FromUtf8(path); }

TEST(SyncBehind, SyncsEachFileWithoutWaitingForTheFlush) {
    CTempDir dir;
    NPlat::CSyncBehind syncs;
    EXPECT_TRUE(syncs.Flush()) << "nothing added, nothing to wait for";
    for (int i = 0; i < 40; ++i) {
        const std::string path = dir / ("object" + std::to_string(i) + ".dcm");
        CFile file;
        ASSERT_TRUE(file.Open(Wide(path + ".part"), CFile::modeCreate | CFile::modeReadWrite));
        const std::string data(64 * 1024, char('a' + i % 26));
        file.Write(data.data(), static_cast<UINT>(data.size()));
        file.Flush();
        ASSERT_TRUE(NPlat::CSyncBehind::StartWriting(file));
        file.Close();
        CFile::Rename(Wide(path + ".part"), Wide(path));
        ASSERT_TRUE(syncs.Add(Wide(path), Wide(dir.Path())));
    }
    // A file gone before its sync needs none.
    std::remove((dir / "object39.dcm").c_str());
    EXPECT_TRUE(NTest::WaitUntil([&] { return syncs.Waiting() == 0; })) << syncs.Waiting() << " files wait";
    EXPECT_TRUE(syncs.Flush());
}

TEST(SyncBehind, TheFlushTellsAFileTheDeviceDidNotSync) {
    CTempDir dir;
    NTest::WriteFile(dir / "kept.dcm", "kept");
    NPlat::CSyncBehind syncs;
    const struct {
        std::string path;
        bool synced;
        int error;
    } cases[] = {
        {dir / "kept.dcm", true, 0},
        {dir / "never-written.dcm", true, 0},
        // A file system that keeps nothing on a device refuses every sync.
        {"/proc/self/status", false, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(syncs.Add(Wide(dir / "kept.dcm"), Wide(dir.Path())));
        ASSERT_TRUE(syncs.Add(Wide(c.path), Wide(dir.Path())));
        errno = 0;
        EXPECT_EQ(syncs.Flush(), c.synced);
        EXPECT_EQ(errno, c.error);
    }
    // An error is told once, by the flush that waited for its file.
    EXPECT_TRUE(syncs.Flush());
}

} // namespace
