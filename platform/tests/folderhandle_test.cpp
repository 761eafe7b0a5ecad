// Files written through a folder held open: they land in that folder and
// nowhere else, whatever link a name meets or its path becomes meanwhile.
#include "platform/folderhandle.h"
#include "testsupport/tempdir.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using NTest::CTempDir;
using NTest::ReadFile;

// Every file below the folder, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->is_directory()) files.push_back(fs::relative(it->path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FolderHandle, WritesBelowTheFolderOnlyAndNeverThroughALink) {
    CTempDir dir;
    fs::create_directories(dir / "export/sub");
    fs::create_directories(dir / "outside");
    fs::create_symlink(dir / "outside", dir / "export/out");
    fs::create_symlink(dir / "outside/target.bmp", dir / "export/linked.bmp");
    NPlat::CFolderHandle folder;
    EXPECT_EQ(folder.WriteFile("a.bmp", "x", 1), EBADF) << "not open";
    ASSERT_EQ(folder.Open(dir / "export"), 0);
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"a.bmp", 0},         {"sub/b.bmp", 0},      {"new/deeper/c.bmp", 0}, {"./d.bmp", 0},
        {"../e.bmp", EINVAL}, {"sub/../e.bmp", EINVAL}, {"/tmp/e.bmp", EINVAL}, {"", EINVAL},
        {"sub/", EINVAL},     {".", EINVAL},         {"out/e.bmp", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.WriteFile(c.name, "bytes", 5), c.error);
    }
    // A link where the file goes is replaced, not followed.
    EXPECT_EQ(folder.WriteFile("linked.bmp", "new", 3), 0);
    EXPECT_FALSE(fs::is_symlink(dir / "export/linked.bmp"));
    EXPECT_EQ(ReadFile(dir / "export/linked.bmp"), "new");
    EXPECT_EQ(ReadFile(dir / "export/sub/b.bmp"), "bytes");
    EXPECT_EQ(FilesBelow(dir / "outside"), std::vector<std::string>{});
    EXPECT_EQ(FilesBelow(dir / "export"),
              (std::vector<std::string>{"a.bmp", "d.bmp", "linked.bmp", "new/deeper/c.bmp", "sub/b.bmp"}));

    // A folder that is itself a link is not opened.
    NPlat::CFolderHandle linked;
    EXPECT_EQ(linked.Open(dir / "export/out"), ENOTDIR);
    EXPECT_EQ(linked.Open(dir / "missing"), ENOENT);
}

TEST(FolderHandle, AFolderSwappedForALinkWhileFilesAreWrittenKeepsThemAll) {
    CTempDir dir;
    fs::create_directories(dir / "export");
    fs::create_directories(dir / "outside");
    NPlat::CFolderHandle folder;
    ASSERT_EQ(folder.Open(dir / "export"), 0);
    constexpr int kFiles = 2000;
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    // The folder's path becomes a link to the outside and back, over and over.
    std::thread swapper([&] {
        const std::string path = dir / "export", aside = dir / "aside", link = dir / "link";
        while (!done) {
            ::symlink((dir / "outside").c_str(), link.c_str());
            if (::rename(path.c_str(), aside.c_str()) == 0) {
                ::rename(link.c_str(), path.c_str());
                ::rename(path.c_str(), link.c_str());
                ::rename(aside.c_str(), path.c_str());
            }
            ::unlink(link.c_str());
            ++swaps;
        }
    });
    for (int i = 0; i < kFiles; ++i) ASSERT_EQ(folder.WriteFile("sub/f" + std::to_string(i) + ".bmp", "bmp", 3), 0);
    done = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(FilesBelow(dir / "outside"), std::vector<std::string>{});
    EXPECT_EQ(FilesBelow(dir / "export").size(), static_cast<std::size_t>(kFiles));
}

} // namespace
