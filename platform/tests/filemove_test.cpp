// Files moved and copied without ever replacing another, and access for
// owner and group only.
#include "platform/fileops.h"
#include "testsupport/tempdir.h"

#include <cerrno>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NTest::CTempDir;
using NTest::ReadFile;
using NTest::WriteFile;

// Real files in a temporary folder go through MoveOrCopyNoReplace, whose last argument chooses a
// move (true) or a copy (false), and then through SetOwnerAndGroupAccess. The first test makes
// calls that must be refused and checks errno and the untouched contents. The second builds one
// step on another: the copy comes before the move, because the move takes the source away, and the
// access checks then work on the moved file.
TEST(MoveOrCopyNoReplace, RefusesWhatItMustNotTouch) {
    CTempDir dir;
    WriteFile(dir / "a", "source");
    WriteFile(dir / "taken", "kept");
    ::mkdir((dir / "folder").c_str(), 0700);
    const struct {
        std::string source, target;
        bool move;
        int error;
    } cases[] = {
        {dir / "a", dir / "taken", true, EEXIST},      {dir / "a", dir / "taken", false, EEXIST},
        {dir / "missing", dir / "b", true, ENOENT},    {dir / "folder", dir / "b", false, EINVAL},
        {dir / "a", dir / "no/such/b", false, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        // Cleared for each case, so that an error left by the one before cannot pass for this
        // one's.
        errno = 0;
        EXPECT_FALSE(NPlat::MoveOrCopyNoReplace(c.source, c.target, c.move));
        EXPECT_EQ(errno, c.error);
    }
    // Three refused calls had this file as their source, one of them a move, and it must still be
    // there with its bytes.
    EXPECT_EQ(ReadFile(dir / "a"), "source");
    EXPECT_EQ(ReadFile(dir / "taken"), "kept");
}

TEST(MoveOrCopyNoReplace, MovesAndCopiesWithoutOthersAccess) {
    CTempDir dir;
    WriteFile(dir / "a", "bytes");
    ::chmod((dir / "a").c_str(), 0666);
    ASSERT_TRUE(NPlat::MoveOrCopyNoReplace(dir / "a", dir / "copy", false));
    ASSERT_TRUE(NPlat::MoveOrCopyNoReplace(dir / "a", dir / "moved", true));
    EXPECT_EQ(ReadFile(dir / "copy"), "bytes");
    EXPECT_EQ(ReadFile(dir / "moved"), "bytes");
    EXPECT_NE(::access((dir / "a").c_str(), F_OK), 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "copy").c_str(), &st), 0);
    // The source was 0666, so a copy that took over its mode would leave 6 in these bits.
    EXPECT_EQ(st.st_mode & 0007, 0u);

    ASSERT_TRUE(NPlat::SetOwnerAndGroupAccess(dir / "moved", ""));
    ASSERT_EQ(::stat((dir / "moved").c_str(), &st), 0);
    // An empty group name still sets the mode: read and write for owner and group, nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    // The process's own group may always be given.
    const struct group* own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(NPlat::SetOwnerAndGroupAccess(dir / "moved", own->gr_name));
    EXPECT_FALSE(NPlat::SetOwnerAndGroupAccess(dir / "moved", "no-such-group-lv"));
    EXPECT_FALSE(NPlat::SetOwnerAndGroupAccess(dir / "missing", ""));
}

} // namespace
