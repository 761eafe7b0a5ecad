/*
 * Checks that the console keeps standard streams that exist, opens the terminal when they are
 * missing, and passes Ctrl+C to a handler. The first test runs in the test process itself. The
 * others start the probe as a child in a temporary folder, since they close streams or raise
 * SIGINT. They judge it by exit status, signal, captured output or log, all read after RunProbe
 * has waited for the child to end.
 */
#include "basecraft/console.h"
#include "basecraft/tests/crashhandler_probe_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using NTest::FindEntry;
using NTest::ParseLog;

namespace {

struct SFileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const SFileId& o) const { return dev == o.dev && ino == o.ino; }
};

// A descriptor that cannot be queried gives 0/0, so two closed ones compare equal.
SFileId IdOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

TEST(ConsoleTest, ProcessWithStandardStreamsKeepsThem) {
    const SFileId out = IdOf(STDOUT_FILENO);
    const SFileId err = IdOf(STDERR_FILENO);
    CGConsole* console = CGConsole::Instance();
    ASSERT_EQ(console, CGConsole::Instance());
    EXPECT_TRUE(console->AllocConsole());
    EXPECT_TRUE(console->FreeConsole());
    EXPECT_TRUE(console->AllocConsole());
    EXPECT_TRUE(IdOf(STDOUT_FILENO) == out);
    EXPECT_TRUE(IdOf(STDERR_FILENO) == err);
}

TEST(ConsoleTest, ProcessWithoutStreamsGetsItsTerminalAgainAfterFree) {
    NTest::CTempDir dir;
    // The last argument puts the probe on a pseudo-terminal. It closes descriptors 0 to 2 first,
    // so its lines can arrive only through a terminal opened anew.
    const auto r = NTest::RunProbe({"console-owned", dir / "probe.log"}, dir.Path(), true);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << ": " << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("first line"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("second line"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stdout line"), std::string::npos) << r.output;
    // The probe writes this text between FreeConsole and AllocConsole.
    EXPECT_EQ(r.output.find("not shown"), std::string::npos) << r.output;
}

TEST(ConsoleTest, ProcessWithoutTerminalCannotAllocateAndStopsTrying) {
    NTest::CTempDir dir;
    const auto r = NTest::RunProbe({"console-none", dir / "probe.log"}, dir.Path());
    ASSERT_TRUE(r.exited) << r.output;
    // The probe exits with 1 if AllocConsole succeeds after it has left its session and closed its
    // streams.
    EXPECT_EQ(r.exitCode, 0) << "a second AllocConsole succeeded";
}

TEST(ConsoleTest, CtrlCReachesTheHandlerOnce) {
    NTest::CTempDir dir;
    const auto r = NTest::RunProbe({"ctrl-true", dir / "probe.log"}, dir.Path());
    ASSERT_TRUE(r.exited) << r.output;
    // Set twice, registered once; unregistered again by null.
    EXPECT_NE(r.output.find("count=1 last=0 default=1"), std::string::npos) << r.output;
    const auto entries = ParseLog(dir / "probe.log");
    const auto* line = FindEntry(entries, 10533);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, 'I');
    EXPECT_EQ(line->text, "Event: ^C");
}

TEST(ConsoleTest, CtrlCNotHandledEndsTheProcess) {
    NTest::CTempDir dir;
    const auto r = NTest::RunProbe({"ctrl-false", dir / "probe.log"}, dir.Path());
    EXPECT_FALSE(r.exited) << r.output;
    // The handler answered false, so SIGINT itself ends the probe and there is no exit code to
    // check.
    EXPECT_EQ(r.signal, SIGINT);
    const auto entries = ParseLog(dir / "probe.log");
    EXPECT_NE(FindEntry(entries, 10533), nullptr);
}

} // namespace
