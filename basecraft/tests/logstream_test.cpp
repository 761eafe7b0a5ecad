/*
 * Runs log streams against real files, sockets and processes and checks the text that comes out,
 * along with the composing of event messages. Most tests open a stream in a temporary folder
 * through OpenFile, log some lines and read the folder back. The rotation tests mostly replace the
 * clock, so that the time in a backup's name can be predicted, and notice a rotation by the log
 * file shrinking. Lines carry running numbers or other unique text, which lets a test prove that
 * none was lost, doubled or torn. Failures are observed through the process-wide event sink, and a
 * few tests work on the global g_logstrm.
 */
#include "basecraft/datetime.h"
#include "basecraft/eventlog.h"
#include "basecraft/logstream.h"
#include "platform/eventlog.h"
#include "platform/lasterror.h"
#include "platform/pipe.h"
#include "testsupport/figures.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using NTest::CTempDir;

// A stream whose clock the test moves by hand.
class CClockedStream : public CGLogStream {
public:
    // SYSTEMTIME puts the day of the week before the day of the month, so this is Friday, 2
    // January 2026, 03:04:05.000. Backup names expected in the tests are counted from here.
    SYSTEMTIME now{2026, 1, 5, 2, 3, 4, 5, 0};

    // Goes through CGDateTime, which adds milliseconds, so that seconds carry into minutes and
    // hours: Advance(61) turns 03:04:05 into 03:05:06.
    void Advance(int seconds) {
        CGDateTime t(now);
        t += seconds * 1000;
        t.ToSystemTime(&now);
    }

protected:
    // The stream takes its time from this override. With the real clock the backup names could not
    // be written down in advance.
    CGDateTime CurrentTime() const override { return CGDateTime(now); }
};

// Replaces the event sink for its own lifetime and records what arrives. The sink keeps a pointer
// to this object, so it must stay where it was built, and nested captures have to end in reverse
// order.
struct CEventCapture {
    struct Entry {
        NPlat::EEventType type;
        int id;
        std::string text;
    };
    std::vector<Entry> entries;
    NPlat::EventSink previous;

    CEventCapture() {
        previous = NPlat::SetEventSink([this](const CString&, NPlat::EEventType type, int id, const CString& text) {
            entries.push_back({type, id, text.ToUtf8()});
        });
    }
    ~CEventCapture() { NPlat::SetEventSink(previous); }
    // Compares at position 0 only, so a caller can give just the fixed start of a message whose
    // end varies.
    bool Has(const std::string& start) const {
        for (const auto& e : entries)
            if (e.text.rfind(start, 0) == 0) return true;
        return false;
    }
};

// The digits are four or more, not five, because a minus sign counts towards the padding: 1 is
// written as 00001 but -1 as -0001.
const std::regex kLine(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}: <[IWEA?]> \[UN,[^,:\]]+:-?\d{4,}\] .*$)");

// Sets the level to ALL because a new stream would drop the informational lines many tests write.
// A failed ASSERT in here leaves only this helper, not the calling test.
void OpenFile(CGLogStream& s, const std::string& path) {
    ASSERT_TRUE(s.SetFileName(CString::FromUtf8(path)));
    s.SetType(CGLogStream::FILE);
    s.SetLevel(CGLogStream::ALL);
}

// Returns -1 for a file that cannot be examined, which is less than any real size. A log that does
// not exist yet therefore never looks as if it had shrunk.
off_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Logs "line <n>" with n counting up from *next until the log at path
// rotates (it shrinks); false when it has not after 100000 lines.
bool LogUntilRotated(CGLogStream& s, const std::string& path, int* next, int width = 100) {
    for (int i = 0; i < 100000; ++i) {
        const off_t before = SizeOf(path);
        // The number is used up even when this very line triggers the rotation, so afterwards
        // *next is the first number that belongs in the new file.
        s.Log(NGEventLog::Information, 1, FormatString(L"line %06d ", (*next)++) + CString(L'x', width));
        if (SizeOf(path) < before) return true;
    }
    return false;
}

// The numbers of the "line <n>" lines of a file, in order.
std::vector<int> LineNumbers(const std::string& path) {
    std::vector<int> numbers;
    // Watermark lines have no "] line " and are passed over. That mark is 7 characters long, and
    // stoi stops at the blank after the digits, so "000012 xxx" gives 12.
    for (const std::string& l : NTest::ReadLines(path))
        if (const auto at = l.find("] line "); at != std::string::npos) numbers.push_back(std::stoi(l.substr(at + 7)));
    return numbers;
}

} // namespace

TEST(LogStream, LineFormatKindLettersAndIdPadding) {
    CTempDir dir;
    CGLogStream s;
    OpenFile(s, dir / "a.log");
    CGLogStream::SetPrefix(L"Main");
    // Ids are padded to five characters including the sign, and longer ones are not cut. Kind 7
    // has no letter of its own and is written as a question mark.
    const struct {
        int kind;
        int id;
        const char* expected;
    } cases[] = {
        {0, 10561, "<I> [UN,Main:10561] text"}, {1, 1, "<W> [UN,Main:00001] text"},
        {2, -1, "<E> [UN,Main:-0001] text"},    {3, 123456, "<A> [UN,Main:123456] text"},
        {7, 42, "<?> [UN,Main:00042] text"},
    };
    for (const auto& c : cases) s.Log(static_cast<NGEventLog::EKind>(c.kind), c.id, L"text");
    const auto lines = NTest::ReadLines(dir / "a.log");
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], kLine)) << lines[i];
        EXPECT_NE(lines[i].find(cases[i].expected), std::string::npos) << lines[i];
    }
    // The prefix belongs to the thread, not to the stream, so it would otherwise stay in force for
    // later tests on this thread.
    CGLogStream::SetPrefix(L"");
}

TEST(LogStream, LevelTableGatesKinds) {
    // The flags are indexed by kind: information, warning, error and kind 3, which is written as
    // <A>. Kind 3 passes even at NONE, and the rows for NORMAL and HIGH are the same.
    const struct {
        CGLogStream::ELevel level;
        bool written[4];
    } cases[] = {
        {CGLogStream::NONE, {false, false, false, true}}, {CGLogStream::LOW, {false, false, true, true}},
        {CGLogStream::NORMAL, {false, true, true, true}}, {CGLogStream::HIGH, {false, true, true, true}},
        {CGLogStream::ALL, {true, true, true, true}},
    };
    CGLogStream s;
    EXPECT_FALSE(s.IsBeingLogged(NGEventLog::Warning)) << "a new stream takes errors and kind 3 only";
    EXPECT_TRUE(s.IsBeingLogged(NGEventLog::Error));
    for (const auto& c : cases) {
        s.SetLevel(c.level);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s.IsBeingLogged(static_cast<NGEventLog::EKind>(k)), c.written[k]) << c.level << " kind " << k;
    }
}

TEST(LogStream, LevelAndTypeTexts) {
    EXPECT_EQ(NLogKey::ToLevel(L"high"), CGLogStream::HIGH);
    EXPECT_EQ(NLogKey::ToLevel(L"None"), CGLogStream::NONE);
    EXPECT_EQ(NLogKey::ToLevel(L"ALL"), CGLogStream::ALL);
    // An unknown word selects the most talkative level, so a misspelt setting gives too many lines
    // rather than too few.
    EXPECT_EQ(NLogKey::ToLevel(L"verbose"), CGLogStream::ALL);
    // The outputs are single bits that add up: 9 is FILE (1) with TRACE (8), and the 5 below is
    // FILE with CONSOLE (4).
    EXPECT_EQ(NLogKey::ToType(L"FILE,TRACE").GetBits(), 9u);
    EXPECT_EQ(NLogKey::ToType(L"file,console").GetBits(), 5u);
    EXPECT_EQ(NLogKey::ToType(L"").GetBits(), 0u);
}

TEST(EventLogMessage, PlaceholdersAreReplacedHighestFirst) {
    NGEventLog::CMessage m(L"%1 of %10");
    for (int i = 1; i <= 10; ++i) m << FormatString(L"a%d", i);
    EXPECT_EQ(m.ComposeMessage(), CString(L"a1 of a10"));

    // Missing arguments stay; an argument holding a lower placeholder is replaced in turn.
    EXPECT_EQ((NGEventLog::CMessage(L"%1 %2 %3") << L"x" << L"y").ComposeMessage(), CString(L"x y %3"));
    // Placeholder 2 goes first and leaves "[%1]", in which placeholder 1 then becomes "one".
    EXPECT_EQ((NGEventLog::CMessage(L"%2") << L"one" << L"[%1]").ComposeMessage(), CString(L"[one]"));

    NGEventLog::CMessage kinds(L"%1|%2|%3|%4|%5");
    // Hexify pads 0xab to four lower-case digits, and the narrow string is read as UTF-8, so its
    // last two bytes become one character.
    kinds << 42 << -7 << 2.5 << Hexify(0xab, 4) << "utf8 \xc3\xa9";
    EXPECT_EQ(kinds.ComposeMessage(), CString(L"42|-7|2.5|00ab|utf8 \u00e9"));

    // A message keeps 29 arguments at most. Numbers 30 to 35 are dropped without disturbing those
    // already held.
    NGEventLog::CMessage many(L"%29");
    for (int i = 1; i <= 35; ++i) many << i;
    EXPECT_EQ(many.GetArgumentCount(), 29);
    EXPECT_EQ(many.ComposeMessage(), CString(L"29"));
}

// A line's arguments are formatted only when its kind is logged: a
// callable message runs once for a logged kind and never for another.
TEST(EventLogMessage, LogIfBuildsTheMessageOnlyForKindsBeingLogged) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    g_logstrm.SetLevel(CGLogStream::LOW);
    int built = 0;
    // Counts its own runs, so the test can tell a message that was never built from one that was
    // built and then thrown away.
    const auto message = [&] { return NGEventLog::CMessage(L"built %1") << ++built; };
    NGEventLog::LogIf(NGEventLog::Information, 47110, message);
    NGEventLog::LogIf(NGEventLog::Warning, 47110, message);
    EXPECT_EQ(built, 0);
    NGEventLog::LogIf(NGEventLog::Error, 47120, message);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(log.Logged(47110).empty());
    EXPECT_EQ(log.Logged(47120), std::vector<std::string>{"built 1"});
}

TEST(LogStream, RotationKeepsFileAndNewestBackups) {
    CTempDir dir;
    CClockedStream s;
    OpenFile(s, dir / "workstation.log");
    s.SetSizeMac(64);
    s.SetMaxBackupCount(3);

    int next = 0;
    for (int rotation = 0; rotation < 5; ++rotation) {
        // Moves the clock before each rotation so that every backup gets a time of its own, and
        // sorting by name also sorts by age.
        s.Advance(61);
        ASSERT_TRUE(LogUntilRotated(s, dir / "workstation.log", &next, 200));
        // The line that reached the limit is the last one before the rotation.
        EXPECT_EQ(SizeOf(dir / "workstation.log"), 0);
    }
    // The fifth rotation left the log empty. This line gives the new file content and carries the
    // number that must follow the last one in the newest backup.
    s.Log(NGEventLog::Information, 1, FormatString(L"line %06d", next));

    const auto names = NTest::ListDir(dir.Path());
    ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    // The newest three: rotations 3 to 5 happened 183, 244 and 305 s after 03:04:05.
    EXPECT_EQ(names, (std::vector<std::string>{"workstation.log", "workstation_20260102_030708.log",
                                               "workstation_20260102_030809.log", "workstation_20260102_030910.log"}));

    // Each line is in one file: the backups and the new file continue one
    // another, and the new file starts with the first line after the rotation.
    std::vector<int> all;
    // A dot sorts before an underscore, so names[0] is the live log and the backups follow from
    // oldest to newest. The loop visits the files in the order they were written.
    for (const std::string& name : {names[1], names[2], names[3], names[0]}) {
        const auto numbers = LineNumbers(dir / name);
        ASSERT_FALSE(numbers.empty()) << name;
        // The first file has nothing to connect to: the lines before it went with the backups of
        // rotations 1 and 2, which the limit of 3 removed.
        if (!all.empty()) {
            EXPECT_EQ(numbers.front(), all.back() + 1) << name;
        }
        all.insert(all.end(), numbers.begin(), numbers.end());
    }
    EXPECT_EQ(all.back(), next);
    EXPECT_EQ(NTest::ReadLines(dir / "workstation.log").size(), 1u);
    const auto backup = NTest::ReadLines(dir / names[3]);
    for (const auto& l : backup) EXPECT_TRUE(std::regex_match(l, kLine)) << l;
    ASSERT_FALSE(backup.empty());
    // The stream itself writes this closing line, with kind 3 and id -1, before it moves the file
    // away.
    EXPECT_NE(backup.back().find("<A> [UN,"), std::string::npos) << backup.back();
    EXPECT_NE(backup.back().find(":-0001] watermark in log file reached: " + dir / "workstation.log"),
              std::string::npos)
        << backup.back();
}

TEST(LogStream, NameWithoutExtensionAndBackupLimits) {
    CTempDir dir;
    CClockedStream s;
    OpenFile(s, dir / "trace");
    s.SetSizeMac(1);
    s.SetMaxBackupCount(0);
    int next = 0;
    ASSERT_TRUE(LogUntilRotated(s, dir / "trace", &next));
    // Count 0 deletes every backup at once; the name without extension gets a dot.
    EXPECT_EQ(NTest::ListDir(dir.Path()), std::vector<std::string>{"trace"});
    s.SetMaxBackupCount(1);
    // The clock has not moved since the first rotation, so the same time appears in the name. That
    // name is free because the earlier backup was deleted.
    ASSERT_TRUE(LogUntilRotated(s, dir / "trace", &next));
    EXPECT_EQ(NTest::ListDir(dir.Path()), (std::vector<std::string>{"trace", "trace_20260102_030405."}));

    // The accepted range ends at 100. Both 250 and the negative count leave the limit there.
    s.SetMaxBackupCount(250);
    EXPECT_EQ(s.GetMaxBackupCount(), 100);
    s.SetMaxBackupCount(-1);
    EXPECT_EQ(s.GetMaxBackupCount(), 100);
}

TEST(LogStream, BackupDirectoryIsCreatedAndUsed) {
    CTempDir dir;
    CClockedStream s;
    OpenFile(s, dir / "w.log");
    s.SetBackupDir(CString::FromUtf8(dir / "old/backups"));
    s.SetSizeMac(1);
    s.Advance(61);
    int next = 0;
    ASSERT_TRUE(LogUntilRotated(s, dir / "w.log", &next));
    EXPECT_EQ(NTest::ListDir(dir / "old/backups"), std::vector<std::string>{"w_20260102_030506.log"});
}

TEST(LogStream, SetFileNameSameNameKeepsFileDifferentNameSwitches) {
    CTempDir dir;
    CGLogStream s;
    OpenFile(s, dir / "one.log");
    s.Log(NGEventLog::Error, 1, L"first");
    // An empty mask switches the file output off. Giving a different file name afterwards switches
    // it on again, without a call to SetType.
    s.SetType(CBitMaskT<CGLogStream::EType>());
    EXPECT_FALSE(s.GetType().IsSet(CGLogStream::FILE));
    EXPECT_TRUE(s.SetFileName(CString::FromUtf8(dir / "two.log")));
    EXPECT_TRUE(s.GetType().IsSet(CGLogStream::FILE));
    s.Log(NGEventLog::Error, 2, L"second");
    // Naming the file already in use must not empty it or start another one: "second" and "third"
    // both have to be in two.log.
    EXPECT_TRUE(s.SetFileName(CString::FromUtf8(dir / "two.log")));
    s.Log(NGEventLog::Error, 3, L"third");
    EXPECT_EQ(NTest::ReadLines(dir / "one.log").size(), 1u);
    EXPECT_EQ(NTest::ReadLines(dir / "two.log").size(), 2u);
    EXPECT_TRUE(s.SetFileName(L""));
    EXPECT_FALSE(s.GetType().IsSet(CGLogStream::FILE));
    s.Log(NGEventLog::Error, 4, L"nowhere");
    EXPECT_EQ(NTest::ReadLines(dir / "two.log").size(), 2u);
}

TEST(LogStream, ClearEmptiesTheFile) {
    CTempDir dir;
    CGLogStream s;
    OpenFile(s, dir / "perf.log");
    s.Log(NGEventLog::Error, 1, L"old");
    // The stream stays usable after this, and the next line becomes the first in the file.
    s.Clear();
    s.Log(NGEventLog::Error, 2, L"new");
    const auto lines = NTest::ReadLines(dir / "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("new"), std::string::npos);
}

TEST(LogStream, PrefixPerThreadAndLastErrorKept) {
    CTempDir dir;
    CGLogStream s;
    OpenFile(s, dir / "t.log");
    // A fresh thread has no prefix yet, so its first line shows a hexadecimal text in that place.
    // The join comes before the next Log call and so fixes the order of the three lines.
    std::thread([&] {
        s.Log(NGEventLog::Error, 1, L"anonymous");
        CGLogStream::SetPrefix(L"StudyLoader");
        s.Log(NGEventLog::Error, 2, L"named");
    }).join();
    // Writing a line involves system calls of its own. A caller may log first and read the error
    // code afterwards, so the stream has to leave 2 in place.
    NPlat::SetLastError(2);
    s.Log(NGEventLog::Error, 3, L"error kept");
    EXPECT_EQ(NPlat::GetLastError(), 2u);

    const auto lines = NTest::ReadLines(dir / "t.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(\[UN,[0-9a-f]+:00001\])"))) << lines[0];
    EXPECT_NE(lines[1].find("[UN,StudyLoader:00002]"), std::string::npos);
}

// Threads of one process writing while the log rotates: every line whole,
// and in exactly one file.
TEST(LogStream, ConcurrentLinesNeverInterleave) {
    CTempDir dir;
    // Nobody moves this clock, so all rotations fall in the same second. The stream still has to
    // give each backup a name of its own, or one would overwrite another.
    CClockedStream s;
    OpenFile(s, dir / "c.log");
    s.SetSizeMac(16);
    s.SetMaxBackupCount(100);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&s, t] {
            // Thread number and counter make each of the 8 * 250 = 2000 lines unique. Every thread
            // also has its own letter and length, so a torn or mixed line would not match any
            // expected one.
            for (int i = 0; i < 250; ++i)
                s.Log(NGEventLog::Warning, t, FormatString(L"%03d ", i) + CString(L'a' + t, 40 + t));
        });
    for (auto& t : threads) t.join();
    const auto names = NTest::ListDir(dir.Path());
    EXPECT_GT(names.size(), 3u) << "the log rotates";
    std::map<std::string, int> times;
    int watermarks = 0;
    for (const std::string& name : names)
        for (const auto& l : NTest::ReadLines(dir / name)) {
            ASSERT_TRUE(std::regex_match(l, kLine)) << l;
            // Watermarks are counted apart. For the others the key starts at the bracket, which
            // leaves out the time and kind but keeps the id and the text.
            if (l.find("watermark") != std::string::npos)
                ++watermarks;
            else
                ++times[l.substr(l.find(" [UN,"))];
        }
    // The live log is the one file without a watermark, hence one fewer than there are files.
    EXPECT_EQ(watermarks, static_cast<int>(names.size()) - 1) << "one watermark ends each backup";
    EXPECT_EQ(times.size(), 2000u);
    for (const auto& [line, n] : times) EXPECT_EQ(n, 1) << line;
}

TEST(LogStream, UnwritableFolderReportsToApplicationLogOnly) {
    CTempDir dir;
    // Root ignores file modes: check as an unprivileged user in a child.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    // The parent folder is open to everybody so that the child can get as far as this one, whose
    // mode forbids creating files in it.
    ASSERT_EQ(mkdir((dir / "ro").c_str(), 0555), 0);
    // The child must never return into the test runner, so it leaves by _exit on every path. A
    // different code for each check, 10 to 14, tells the parent which one failed.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once the user id is given up, the process is no longer allowed to
        // change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        CEventCapture events;
        CClockedStream s;
        s.SetLevel(CGLogStream::ALL);
        if (s.SetFileName(CString::FromUtf8(dir / "ro/w.log"))) _exit(11);
        // Turned on although opening failed, so that Log tries the file and has a failure to
        // report. Error 13 is what the system gives for a denied permission.
        s.SetType(CGLogStream::FILE);
        s.Log(NGEventLog::Error, 1, L"goes nowhere");
        if (!events.Has("Cannot open log file")) _exit(12);
        if (!events.Has("File Exception during logging: error = 13 (Permission denied), file = " + dir / "ro/w.log"))
            _exit(13);
        if (NTest::Exists(dir / "ro/w.log")) _exit(14);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LogStream, FailedRotationIsRetriedAndReported) {
    CTempDir dir;
    CEventCapture events;
    CClockedStream s;
    OpenFile(s, dir / "r.log");
    s.SetSizeMac(1);
    // A file in the place of the backup folder makes the move fail.
    s.SetBackupDir(CString::FromUtf8(dir / "old"));
    // Succeeds only if the folder is there and empty: SetBackupDir creates it at once, not at the
    // first rotation.
    ASSERT_EQ(rmdir((dir / "old").c_str()), 0);
    NTest::WriteFile(dir / "old", "x");
    // Stops at the first failed rotation. The bound of 100 lines keeps a stream that never reports
    // from looping for ever.
    for (int i = 0; i < 100 && !events.Has("File Exception during logging: error = "); ++i)
        s.Log(NGEventLog::Information, 1, CString(L'q', 100));
    EXPECT_TRUE(events.Has("File Exception during logging: error = "));
    // A rotation that cannot be done must not cost any lines: they go on into the old file, beyond
    // its limit.
    s.Log(NGEventLog::Information, 3, L"still logging");
    s.Log(NGEventLog::Information, 3, L"and again");
    const std::string content = NTest::ReadFile(dir / "r.log");
    EXPECT_NE(content.find("still logging"), std::string::npos);
    const auto watermark = content.find("watermark in log file reached");
    ASSERT_NE(watermark, std::string::npos);
    EXPECT_EQ(content.find("watermark in log file reached", watermark + 1), std::string::npos)
        << "the attempts after the first failed one write no watermark again";
    // Once the obstacle is gone the next line rotates.
    ASSERT_EQ(unlink((dir / "old").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "old").c_str(), 0755), 0);
    // Two seconds on from 03:04:05 gives the 030407 in the expected name, the time of the rotation
    // that worked rather than of the first attempt.
    s.Advance(2);
    // The line is written before the file is moved, so it ends up in the backup and r.log is left
    // there with size 0.
    s.Log(NGEventLog::Information, 4, L"rotates now");
    EXPECT_EQ(NTest::ListDir(dir / "old"), std::vector<std::string>{"r_20260102_030407.log"});
    EXPECT_NE(NTest::ReadFile(dir / "old/r_20260102_030407.log").find("rotates now"), std::string::npos);
    EXPECT_EQ(SizeOf(dir / "r.log"), 0);
}

TEST(EventLog, PermissionInfoAndGlobalGate) {
    CTempDir dir;
    ASSERT_TRUE(g_logstrm.SetFileName(CString::FromUtf8(dir / "g.log")));
    g_logstrm.SetType(CGLogStream::FILE);
    // At LOW the "enabled" message is held back. Only the second call, made at ALL, may reach the
    // file, which is why exactly one line is expected.
    g_logstrm.SetLevel(CGLogStream::LOW);
    NGEventLog::LogPermissionInfo(L"ViewStudies", true);
    EXPECT_FALSE(NGEventLog::IsBeingLogged(NGEventLog::Information));
    g_logstrm.SetLevel(CGLogStream::ALL);
    NGEventLog::LogPermissionInfo(L"ViewStudies", false);
    // g_logstrm outlives this test, so it is taken off the temporary file and given a quiet level
    // again.
    g_logstrm.SetFileName(L"");
    g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
    g_logstrm.SetLevel(CGLogStream::LOW);
    const auto lines = NTest::ReadLines(dir / "g.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("<I> [UN,"), std::string::npos);
    EXPECT_NE(lines[0].find(":10561] Permission disabled: ViewStudies"), std::string::npos);
}

TEST(LogStream, StoredNamesWithBackslashesReachTheRightFolder) {
    CTempDir dir;
    CClockedStream s;
    // As the main program writes it: "%DATADIR%\log\workstation.log".
    ASSERT_EQ(mkdir((dir / "log").c_str(), 0755), 0);
    // On Linux a backslash is an ordinary character in a file name. Unless the stream converts it,
    // the log would land in the outer folder under one long name.
    OpenFile(s, dir.Path() + "\\log\\workstation.log");
    s.SetSizeMac(1);
    s.Advance(61);
    int next = 0;
    ASSERT_TRUE(LogUntilRotated(s, dir / "log/workstation.log", &next));
    EXPECT_EQ(NTest::ListDir(dir / "log"),
              (std::vector<std::string>{"workstation.log", "workstation_20260102_030506.log"}));
}

// A reader on the log pipe gets every line written while it is connected,
// one message per line, and nothing of what went before it came.
TEST(LogStream, PipeReaderReceivesOneLinePerMessage) {
    // The process id keeps test runs going on at the same time from sharing one socket.
    const CString name = CString::FromUtf8("\\\\.\\pipe\\lvlog-" + std::to_string(::getpid()));
    CClockedStream s;
    s.SetLevel(CGLogStream::ALL);
    ASSERT_TRUE(s.SetPipeName(name));
    ASSERT_TRUE(s.SetType(CGLogStream::PIPE));
    EXPECT_TRUE(s.GetType().IsSet(CGLogStream::PIPE));
    s.Log(NGEventLog::Information, 1, L"before any reader");

    const std::string path = CFilePipe::SocketPath(name).ToUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // For a Unix socket connect returns as soon as the connection is queued. The next line logged
    // has to reach this reader even if the stream has not accepted it by then.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    s.Log(NGEventLog::Information, 2, L"first");
    s.Log(NGEventLog::Warning, 3, L"second \u00e9");
    s.Log(NGEventLog::Error, 4, L"third");
    ASSERT_TRUE(s.SetPipeName(CString())); // closes: the reader sees the end
    EXPECT_FALSE(s.GetType().IsSet(CGLogStream::PIPE));

    std::string text;
    char buf[512];
    // A stream socket keeps no message borders, so one read may return half a line or several.
    // Everything is gathered up to the end of the stream and split afterwards, and that end comes
    // only because the pipe was closed above.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_NE(lines[0].find("<I> [UN,"), std::string::npos);
    EXPECT_NE(lines[0].find(":00002] first"), std::string::npos);
    // Eight-bit text: the low byte of each character.
    EXPECT_NE(lines[1].find(":00003] second \xe9"), std::string::npos);
    EXPECT_NE(lines[2].find("<E>"), std::string::npos);
    EXPECT_EQ(text.find("before any reader"), std::string::npos);
}

// Processes writing one log, each rotating it when it reaches the limit
// (with clocks moved on fast, and the same in all, so that their backups
// fall in the same seconds): every line is in exactly one file.
TEST(LogStream, ProcessesRotatingOneLogWriteEachLineOnce) {
    CTempDir dir;
    constexpr int kProcesses = 4;
    const int kLines = NTest::Figure(2500, 10000);
    // All start writing together: each waits until the parent closes the pipe.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    // Forks one writer and returns its process id to the parent. A failed fork returns -1 in the
    // same way and is caught in the waiting loop below.
    auto writer = [&](char name) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        ::close(start[1]);
        char byte;
        // Reading ends when no process holds the write end any more. Each child therefore closes
        // its own copy first, and the parent closes the last one after all forks.
        while (::read(start[0], &byte, 1) > 0) {}
        // Built after the fork, so every process has its own stream and its own clock and they
        // meet only in the file.
        CClockedStream s;
        s.SetFileName(CString::FromUtf8(dir / "shared.log"));
        s.SetType(CGLogStream::FILE);
        s.SetLevel(CGLogStream::ALL);
        s.EnableSharing(true);
        s.SetSizeMac(NTest::Figure(16, 64));
        s.SetMaxBackupCount(100);
        for (int i = 0; i < kLines; ++i) {
            s.Log(NGEventLog::Information, 1, FormatString(L"line %c%05d", name, i));
            if (i % 7 == 0) s.Advance(13);
        }
        // Ends the process without running destructors, so each line has to be in the file by the
        // time its Log call returns.
        _exit(0);
    };
    std::vector<pid_t> writers;
    for (int p = 0; p < kProcesses; ++p) writers.push_back(writer(static_cast<char>('a' + p)));
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : writers) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<std::string, std::vector<std::string>> filesOfLine;
    const std::vector<std::string> names = NTest::ListDir(dir.Path());
    EXPECT_GT(names.size(), 10u) << "the test rotates often";
    // 100 backups and the live log make 101, the most there can be under the limit set in the
    // writers.
    EXPECT_LE(names.size(), 101u) << "no backup was deleted, or lines would be missing";
    for (const std::string& name : names)
        for (const std::string& line : NTest::ReadLines(dir / name)) {
            EXPECT_TRUE(std::regex_match(line, kLine)) << line;
            // The key is the writer's letter and number, such as "a00012". Watermark lines have no
            // such mark and are left out.
            const auto at = line.find("] line ");
            if (at != std::string::npos) filesOfLine[line.substr(at + 7)].push_back(name);
        }
    // A lost line makes this count too small. A doubled one leaves it unchanged but adds a second
    // name to its list, even if both copies are in one file.
    EXPECT_EQ(filesOfLine.size(), std::size_t(kProcesses * kLines));
    for (const auto& [line, files] : filesOfLine)
        EXPECT_EQ(files.size(), 1u) << line << " in " << ::testing::PrintToString(files);
}
