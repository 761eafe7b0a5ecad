// The program's command line (a table of parameter strings) and the
// single-instance lock with its front request, over real sockets and locks
// in a private runtime folder.
#include "lumivue/app/commandline.h"
#include "platform/singleinstance.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NLVCommandLine::EAction;

struct SCase {
    const wchar_t* parameters;
    EAction action;
    bool automation, embedding;
    const wchar_t* drive;
};

TEST(CommandLine, EachParameterStringAsksForItsAction) {
    const SCase cases[] = {
        {L"", NLVCommandLine::Start, false, false, L""},
        {L"-x", NLVCommandLine::Unsupported, false, false, L""},
        {L"/I", NLVCommandLine::Unsupported, false, false, L""},
        {L"-RegServer", NLVCommandLine::RegServer, false, false, L""},
        {L"/regserver", NLVCommandLine::RegServer, false, false, L""},
        {L"-SilentUnregServer", NLVCommandLine::SilentUnregServer, false, false, L""},
        {L"-EMBEDDING", NLVCommandLine::Start, false, true, L""},
        {L"-Automation", NLVCommandLine::Start, true, false, L""},
        // The medium's mount point is kept whole, with its own slashes.
        {L"-dicomviewer  /media/cdrom", NLVCommandLine::Start, false, false, L"/media/cdrom"},
        {L"-dicomviewer /media/cd", NLVCommandLine::Start, false, false, L"/media/cd"},
        {L"/dicomviewer /media/cd", NLVCommandLine::Start, false, false, L"/media/cd"},
        {L"-dicomviewer /media/cd/", NLVCommandLine::Start, false, false, L"/media/cd"},
        {L"-dicomviewer /media/cd//  ", NLVCommandLine::Start, false, false, L"/media/cd"},
        {L"-dicomviewer /", NLVCommandLine::Start, false, false, L"/"},
        {L"-dicomviewer /run/media/ana/My Disc 2", NLVCommandLine::Start, false, false, L"/run/media/ana/My Disc 2"},
        {L"-dicomviewer \"/media/my cd/\"", NLVCommandLine::Start, false, false, L"/media/my cd"},
        {L"-dicomviewer /media/a-dicomviewer/x", NLVCommandLine::Start, false, false, L"/media/a-dicomviewer/x"},
        {L"-dicomviewer/media/cd", NLVCommandLine::Start, false, false, L"/media/cd"},
        {L"  -dicomviewer media/cd", NLVCommandLine::Start, false, false, L"media/cd"},
        {L"-dicomviewer", NLVCommandLine::Start, false, false, L""},
        {L"/dicomviewer D:\\", NLVCommandLine::Start, false, false, L"D:\\"},
        // Only the whole string names a switch; the viewer form must lead.
        {L"-Embedding -Automation", NLVCommandLine::Unknown, false, false, L""},
        {L"-DicomViewer D:\\", NLVCommandLine::Unknown, false, false, L""},
        {L"/DICOMVIEWER /media/cd", NLVCommandLine::Unknown, false, false, L""},
        {L"-Embedding -dicomviewer /media/cd", NLVCommandLine::Unknown, false, false, L""},
        {L"-nosuch", NLVCommandLine::Unknown, false, false, L""},
    };
    for (const SCase& c : cases) {
        const NLVCommandLine::SParsed parsed = NLVCommandLine::Parse(c.parameters);
        const std::string name = CString(c.parameters).ToUtf8();
        EXPECT_EQ(parsed.action, c.action) << name;
        EXPECT_EQ(parsed.automation, c.automation) << name;
        EXPECT_EQ(parsed.embedding, c.embedding) << name;
        EXPECT_EQ(parsed.drive, CString(c.drive)) << name;
    }
    // The viewer configuration follows the raw line, with its case, not the slashes.
    EXPECT_TRUE(NLVCommandLine::IsViewerCommandLine(L"lumivue -dicomviewer D:\\"));
    EXPECT_FALSE(NLVCommandLine::IsViewerCommandLine(L"lumivue /dicomviewer D:\\"));
    EXPECT_FALSE(NLVCommandLine::IsViewerCommandLine(L"lumivue -DICOMVIEWER"));
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() / ("lv_single_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        ::setenv("LUMIVUE_ROOT", m_root.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
};

TEST_F(SingleInstance, TheSecondIsRefusedAndAsksTheFirstToTheFront) {
    int asked = 0;
    bool answer = true;
    {
        NPlat::CSingleInstance first(L"lumivue");
        ASSERT_TRUE(first.TryTake());
        // Nobody listens yet: the request gets no answer.
        NPlat::CSingleInstance second(L"lumivue");
        EXPECT_FALSE(second.TryTake());
        EXPECT_TRUE(second.HeldElsewhere());
        EXPECT_FALSE(second.AskToFront(200));
        ASSERT_TRUE(first.Listen([&] {
            ++asked;
            return answer;
        }));
        // The socket and the lock are the user's alone.
        struct stat info{};
        ASSERT_EQ(::stat(first.GetSocketFile().ToUtf8().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u);
        EXPECT_TRUE(second.AskToFront(5000));
        answer = false;
        EXPECT_FALSE(second.AskToFront(5000));
        EXPECT_EQ(asked, 2);
    }
    // The first one gone, its lock is free and its socket removed.
    NPlat::CSingleInstance next(L"lumivue");
    EXPECT_TRUE(next.TryTake());
    EXPECT_FALSE(std::filesystem::exists(next.GetSocketFile().ToUtf8()));
}

// A lock file that cannot be made is no other instance: the refusal says
// why. (A file where the runtime folder should be stands for a data root
// that cannot be written; root writes a read-only folder all the same.)
TEST_F(SingleInstance, ALockFileThatCannotBeMadeIsToldApartFromAHeldLock) {
    std::ofstream(m_root / "run") << "not a folder";
    NPlat::CSingleInstance blocked(L"lumivue");
    EXPECT_FALSE(blocked.TryTake());
    EXPECT_FALSE(blocked.HeldElsewhere());
    EXPECT_EQ(blocked.TakeError(), ENOTDIR);
    std::filesystem::remove(m_root / "run");
    NPlat::CSingleInstance free(L"lumivue");
    EXPECT_TRUE(free.TryTake());
    EXPECT_FALSE(free.HeldElsewhere());
}

} // namespace
