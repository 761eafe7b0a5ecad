#include "basecraft/lockswait.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/logperfcounter_stopwatch.h"
#include "basecraft/logperfcounter_word.h"
#include "basecraft/logstream.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using NTest::CLogCapture;
using NTest::CTempDir;

// The lines written as they are, without the time-stamped log lines around them.
std::string PlainLines(const std::string& path) {
    std::string text;
    for (const std::string& line : NTest::ReadLines(path))
        if (line.find(": <") == std::string::npos) text += line + "\n";
    return text;
}

// A high-resolution counter that moves only when a test says so.
LONGLONG g_now = 0;
LONGLONG FakeCounter() { return g_now; }
void Pass(double milliseconds) { g_now += static_cast<LONGLONG>(milliseconds * NLogPerf::GetFrequency() / 1000); }

class PerfCounters : public ::testing::Test {
protected:
    void SetUp() override {
        NLogPerf::SetCounterSource(&FakeCounter);
        g_now = 1000000;
    }
    void TearDown() override {
        CLogPerfCounter2::SetRecord(false);
        g_pperformancestrm = nullptr;
        NLogPerf::SetCounterSource(nullptr);
    }

    // Makes the performance log a file of the test's own.
    void OpenPerformanceLog() {
        m_perf.SetFileName(CString::FromUtf8(PerfFile()));
        m_perf.SetType(CGLogStream::FILE);
        m_perf.SetLevel(CGLogStream::ALL);
        g_pperformancestrm = &m_perf;
    }
    std::string PerfFile() const { return m_dir / "performance.csv"; }

    CTempDir m_dir;
    CGLogStream m_perf;
};

TEST_F(PerfCounters, WithoutThePerformanceLogNothingIsCountedOrWritten) {
    CLogCapture log(m_dir / "log.txt");
    g_logstrm.WriteString(L"before\n");
    CLogReleaseCumuPerfCounter total(L"Silent");
    CLogReleasePerfCounter::SetRecord(true);
    {
        CLogReleasePerfCounter section(L"Silent", &total);
        Pass(10);
    }
    EXPECT_EQ(total.GetCalls(), 0u);
    EXPECT_EQ(total.GetTotal(), 0);
    CLogReleasePerfCounter::DumpResults(true);
    EXPECT_EQ(PlainLines(m_dir / "log.txt"), "before\n");
    EXPECT_FALSE(NTest::Exists(PerfFile()));
}

TEST_F(PerfCounters, TheDumpListsCallsAndTimesAndStartsThemAgain) {
    OpenPerformanceLog();
    m_perf.WriteString(L"left from before\n");
    CLogReleaseCumuPerfCounter load(L"LoadStudy"), idle(L"Idle");
    for (double ms : {10.0, 30.0}) {
        CLogReleasePerfCounter section(L"LoadStudy", &load);
        Pass(ms);
    }
    {
        // Stopped once, by Stop(): the destructor adds no second call.
        CLogReleasePerfCounter section(L"LoadStudy", &load);
        Pass(5);
        section.Stop();
        Pass(100);
        std::wostringstream text;
        text << section;
        EXPECT_EQ(text.str(), L"    5.00");
    }
    CLogReleasePerfCounter::DumpResults(false);
    const std::vector<std::string> expected = {
        "func;# call;ms/call;total (ms)",
        "LoadStudy;3;   15.00;   45.00",
        "Idle;0;    0.00;    0.00",
    };
    EXPECT_EQ(NTest::ReadLines(PerfFile()), expected);

    CLogReleasePerfCounter::DumpResults(false);
    const std::vector<std::string> again = {
        "func;# call;ms/call;total (ms)",
        "LoadStudy;0;    0.00;    0.00",
        "Idle;0;    0.00;    0.00",
    };
    EXPECT_EQ(NTest::ReadLines(PerfFile()), again) << "the counters start again";
}

// The dump is read by spreadsheet tools: Python's csv module stands in for them.
TEST_F(PerfCounters, TheDumpParsesAsCsvAndItsFiguresAddUp) {
    OpenPerformanceLog();
    CLogReleaseCumuPerfCounter a(L"LoadStudy"), b(L"Render;Slice \"fast\""), c(L"Never");
    const double times[] = {0.004, 12.5, 7.25, 1000.125, 3.0};
    for (double ms : times) {
        CLogReleasePerfCounter one(L"LoadStudy", &a);
        Pass(ms);
        one.Stop();
        CLogReleasePerfCounter two(L"Render", &b);
        Pass(ms / 3);
    }
    CLogReleasePerfCounter::DumpResults(false);
    const std::string script = m_dir / "check.py";
    NTest::WriteFile(script, R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'))
assert rows[0] == ['func', '# call', 'ms/call', 'total (ms)'], rows[0]
names = [r[0] for r in rows[1:]]
assert names == ['LoadStudy', 'Render;Slice "fast"', 'Never'], names
for name, calls, per_call, total in rows[1:]:
    calls, per_call, total = int(calls), float(per_call), float(total)
    # Each figure is rounded to hundredths on its own.
    assert abs(per_call * max(calls, 1) - total) <= 0.005 * (max(calls, 1) + 1), (name, calls, per_call, total)
    print(name, calls, total)
)");
    std::string output;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 " + script + " " + PerfFile() + " 2>&1", &output), 0) << output;
    EXPECT_EQ(output, "LoadStudy 5 1022.88\nRender;Slice \"fast\" 5 340.96\nNever 0 0.0\n");
}

TEST_F(PerfCounters, RecordedSectionsAreWrittenNestedToTheProcessLog) {
    CLogCapture log(m_dir / "log.txt");
    CLogReleasePerfCounter::SetRecord(true); // no performance log: ignored
    { CLogPerfCounter2 ignored(L"NotRecorded"); }
    OpenPerformanceLog();
    CLogReleasePerfCounter::SetRecord(true);
    {
        CLogReleasePerfCounter outer(L"OpenStudy");
        Pass(1);
        {
            CLogReleasePerfCounter inner(L"ReadHeader");
            Pass(2);
            CLogPerfCounter2 deepest(L"Parse"); // the other kind shares the table
            Pass(4);
        }
        Pass(8);
    }
    CLogReleasePerfCounter::SetRecord(false);
    {
        CLogReleasePerfCounter after(L"AfterRecording");
        Pass(1);
    }
    CLogReleasePerfCounter::DumpResults(true);
    const std::string table = "OpenStudy:    15.00 ms\n\tReadHeader:     6.00 ms\n\t\tParse:     4.00 ms\n";
    EXPECT_EQ(PlainLines(m_dir / "log.txt"), table);
    CLogReleasePerfCounter::DumpResults(true);
    EXPECT_EQ(PlainLines(m_dir / "log.txt"), table) << "the table was emptied";
}

TEST_F(PerfCounters, TheAlwaysActiveKindAndTheSingleInterval) {
    CLogCumuPerfCounter total(L"Decode");
    {
        CLogPerfCounter2 first(L"Decode", &total);
        Pass(3);
        first.Stop();
        first.Stop();
        EXPECT_EQ(first.GetValue(), 3 * NLogPerf::GetFrequency() / 1000);
        first /= 3;
        std::wostringstream text;
        text << first;
        EXPECT_EQ(text.str(), L"    1.00");
    }
    {
        CLogPerfCounter2 second(L"Decode", &total);
        Pass(6);
    }
    EXPECT_EQ(total.GetCalls(), 2u);
    EXPECT_EQ(total.GetTotal(), 9 * NLogPerf::GetFrequency() / 1000);
    EXPECT_EQ(total.GetName(), std::wstring(L"Decode"));
    CLogPerfCounter2::DumpResults(true); // does nothing
    EXPECT_EQ(total.GetCalls(), 2u);

    CLogPerfCounter3 interval;
    Pass(12.5);
    EXPECT_DOUBLE_EQ(interval.GetTiming(), 12.5);
}

TEST(StopWatch, LogsTheTotalAndOnceThereAreLapsTheLapToo) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    {
        CGStopWatch once(L"Once");
        EXPECT_TRUE(once.IsRunning());
        once.Stop(true, 0);
        EXPECT_FALSE(once.IsRunning());
        once.Stop(true, 0); // not running: nothing
    }
    EXPECT_EQ(log.Count({"<I>", ":10629] Once : total time: "}), 1) << log.Text();
    EXPECT_EQ(log.Count({":10630]"}), 0) << log.Text();

    CGStopWatch laps(L"Laps", false);
    laps.Lap(true, 0); // not running: nothing
    laps.Start();
    VestralSleep(2); // the first lap is not empty, so that lap and total differ from the second on
    laps.Lap(true, 0);
    EXPECT_EQ(laps.GetLapTime(), laps.GetTotalTime());
    laps.Stop(true, 42);
    EXPECT_GE(laps.GetTotalTime(), laps.GetLapTime());
    EXPECT_EQ(log.Count({":10629] Laps : total time: "}), 1) << log.Text();
    EXPECT_EQ(log.Count({":10630] Laps:42 : total time: ", " ms; lap time: "}), 1) << log.Text();

    std::wostringstream text;
    text << laps;
    std::wostringstream expected;
    expected << L"Laps: lap time: " << laps.GetLapTime().GetValue() << L" ms; total time: "
             << laps.GetTotalTime().GetValue() << L" ms";
    EXPECT_EQ(text.str(), expected.str());

    const CGStopWatch copy(laps);
    EXPECT_EQ(copy.GetDescr(), L"Laps");
    EXPECT_EQ(copy.GetTotalTime(), laps.GetTotalTime());
    laps.Reset();
    EXPECT_EQ(laps.GetTotalTime(), COstrelTick(0));
    EXPECT_FALSE(laps.IsRunning());
    {
        CGStopWatch running(L"Running"); // stopped and logged by its end
    }
    EXPECT_EQ(log.Count({":10629] Running : total time: "}), 1) << log.Text();
}

TEST(WordReader, ReadsPlainAndQuotedWords) {
    struct Case {
        const wchar_t* input;
        std::vector<std::wstring> words;
    } cases[] = {
        {L"\"a\\\"b\"", {L"a\"b"}},
        {L"hello world", {L"hello", L"world"}},
        {L"  'it\\'s here'\tnext", {L"it's here", L"next"}},
        {L"'mixed \"quotes\"' x", {L"mixed \"quotes\"", L"x"}},
        {L"\"unterminated text", {L"unterminated text"}},
        {L"\"ends in a backslash\\", {L"ends in a backslash"}},
        {L"\"\" empty", {L"", L"empty"}},
        {L"   ", {}},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.input);
        std::vector<std::wstring> words;
        CString word;
        while (in >> word) words.push_back(word.GetString());
        EXPECT_EQ(words, c.words) << CString(c.input).ToUtf8();
        EXPECT_TRUE(word.IsEmpty()) << "a failed read leaves the word empty";
    }
}

} // namespace
