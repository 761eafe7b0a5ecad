#include "basecraft/guid.h"
#include "basecraft/guidclock.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "basecraft/logstream.h"
#include "platform/winthread.h"
#include "platform/wintime.h"
#include "testsupport/tempdir.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Utf8(const CString& text) { return text.ToUtf8(); }
std::string Utf8(const CGUID& uid) { return uid.ToString().ToUtf8(); }

// A text of digits and dots of exactly the given length, valid as a UID.
std::string UidOfLength(int length) {
    std::string s = "1.2";
    while (static_cast<int>(s.size()) < length) s += (s.back() == '.' ? "1" : ".");
    if (s.back() == '.') s.back() = '9';
    return s;
}

// The process log goes to a file of the test's own, read back by id.
class LogCapture {
public:
    std::vector<std::string> Logged(int id) const { return m_capture.Logged(id); }

private:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_capture{m_dir / "log.txt"};
};

int Digits(unsigned long n) { return static_cast<int>(std::to_string(n).size()); }

TEST(GuidSyntax, AcceptsAndRefusesTexts) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"1.2.3", true},
        {"1.0.2", true},
        {"0", true},
        {"0.0", true},
        {"1.2.840.10008.1.2.4.100", true},
        {UidOfLength(64), true},
        {"", false},
        {UidOfLength(65), false},
        {"1..2", false},
        {".1.2", false},
        {"1.2.", false},
        {"1.02", false},
        {"00", false},
        {"1.2a", false},
        {" 1.2", false},
        {"1.2 ", false},
        {"1,2", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CGUID::IsValidDicomUID(CGUID(CString::FromUtf8(c.text))), c.valid) << "\"" << c.text << "\"";
    }
    EXPECT_EQ(UidOfLength(64).size(), 64u);
    EXPECT_EQ(UidOfLength(65).size(), 65u);
}

TEST(GuidSyntax, IsValidOnlyAsksForText) {
    EXPECT_TRUE(CGUID(L"abc").IsValid());
    EXPECT_TRUE(CGUID(L" ").IsValid());
    EXPECT_FALSE(CGUID().IsValid());
    EXPECT_EQ(CGUID(L"1.2. ").GetLength(), 5); // kept as given, blanks included
}

TEST(GuidOrder, ShorterFirstThenFromTheEnd) {
    const CGUID nine(L"9"), ten(L"10"), a(L"1.21"), b(L"2.11");
    EXPECT_TRUE(nine < ten);
    EXPECT_FALSE(ten < nine);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a == CGUID(L"1.21"));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    // A strict weak order that sorted containers can use: every text once,
    // in length order.
    std::set<CGUID> set;
    for (const wchar_t* t : {L"1.2.3", L"10", L"9", L"1.2.3", L"2.11", L"1.21", L"3.2.1"}) set.insert(CGUID(t));
    std::vector<std::string> order;
    for (const CGUID& uid : set) order.push_back(Utf8(uid));
    EXPECT_EQ(order, (std::vector<std::string>{"9", "10", "2.11", "1.21", "3.2.1", "1.2.3"}));
}

TEST(GuidLists, SplitJoinAndConvert) {
    RG<CGUID> uids;
    CGUID::Split(&uids, L"1.2;3.4", L";");
    ASSERT_EQ(uids.GetSize(), 2);
    EXPECT_EQ(Utf8(uids[0]), "1.2");
    EXPECT_EQ(Utf8(uids[1]), "3.4");
    EXPECT_EQ(Utf8(CGUID::Join(uids, L";")), "1.2;3.4");

    RG<CString> texts{L"stale"};
    CGUID::Convert(uids, &texts);
    EXPECT_EQ(texts, (RG<CString>{L"1.2", L"3.4"}));
    RG<CGUID> back{CGUID(L"stale")};
    CGUID::Convert(RG<CString>{L"x", L""}, &back); // no syntax test
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(Utf8(back[0]), "x");
    EXPECT_FALSE(back[1].IsValid());
}

TEST(GuidTransferSyntaxes, ConstantsHoldTheirUids) {
    EXPECT_EQ(Utf8(NDcm::uidTSImplicitLittleEndian), "1.2.840.10008.1.2");
    EXPECT_EQ(Utf8(NDcm::uidTSMPEG2MainProfileMainLevel), "1.2.840.10008.1.2.4.100");
    EXPECT_EQ(Utf8(NDcm::uidTSPressivo), "2.16.840.1.999903.1.2.2");
    EXPECT_EQ(Utf8(NDcm::uidTSOstrelPressivo29), "1.2.999.31.4107.4.5.20.29");
    for (const CGUID* ts : {&NDcm::uidTSExplicitBigEndian, &NDcm::uidTSJPEGProcess14, &NDcm::uidTSOstrelClarivo})
        EXPECT_TRUE(CGUID::IsValidDicomUID(*ts)) << Utf8(*ts);
}

TEST(GuidGenerator, NumberRule) {
    for (const wchar_t* good : {L"7", L"100", L"31337"})
        EXPECT_TRUE(CGUidGenerator::IsValidNumber(good)) << Utf8(CString(good));
    for (const wchar_t* bad : {L"0", L"", L"012", L"1a", L"-1", L" 1"})
        EXPECT_FALSE(CGUidGenerator::IsValidNumber(bad)) << Utf8(CString(bad));
}

TEST(GuidGenerator, InitOnceAndDeviceUid) {
    LogCapture log;
    CGUidGenerator fresh;
    EXPECT_FALSE(fresh.Init(L"0100", L"31337"));
    EXPECT_EQ(log.Logged(10649), std::vector<std::string>{"0100: UID generator: illegal application ID"});
    EXPECT_FALSE(fresh.Init(L"100", L""));
    EXPECT_EQ(log.Logged(10650), std::vector<std::string>{": UID generator: illegal serial number"});
    EXPECT_FALSE(fresh.GetDeviceUid().IsValid());
    EXPECT_EQ(log.Logged(13230), std::vector<std::string>{"UID generator: not initialized"});

    EXPECT_TRUE(fresh.Init(L"100", L"31337"));
    EXPECT_TRUE(fresh.Init(L"0", L"")); // already initialised: nothing changes
    EXPECT_EQ(Utf8(fresh.GetDeviceUid()), "1.2.999.31.4107.100.31337");

    CGUidGenerator longSerial;
    ASSERT_TRUE(longSerial.Init(L"100", CString(L'7', 60)));
    EXPECT_EQ(Utf8(longSerial.GetDeviceUid()),
              Utf8(CString(L"1.2.999.31.4107.100.") + CString(L'7', 60)).substr(0, 64));
}

TEST(GuidGenerator, RefusesBeforeInitAndBadDataTypes) {
    LogCapture log;
    CGUidGenerator generator;
    CGUID uid(L"stale");
    EXPECT_FALSE(generator.CreateUid(&uid, OSTREL_UID_DATA_STUDY));
    EXPECT_FALSE(uid.IsValid());
    EXPECT_EQ(log.Logged(10651), std::vector<std::string>{"UID generator: not initialized"});

    ASSERT_TRUE(generator.Init(OSTREL_UID_APPL_LUMIVUE, L"31337"));
    EXPECT_FALSE(generator.CreateUID(L"02").IsValid());
    EXPECT_FALSE(generator.CreateUID(L"").IsValid());
    EXPECT_EQ(log.Logged(10652),
              (std::vector<std::string>{"02: UID generator: invalid data type", ": UID generator: invalid data type"}));
}

TEST(GuidGenerator, LayoutOfANewUid) {
    CGUidGenerator generator;
    ASSERT_TRUE(generator.Init(OSTREL_UID_APPL_LUMIVUE, L"31337"));
    SYSTEMTIME before;
    NPlat::GetSystemTime(&before);
    const CGUID uid = generator.CreateUID(OSTREL_UID_DATA_STUDY);
    const std::string expectedHead = "1.2.999.31.4107.100.2." + std::to_string(::getpid() + 1) + "." +
                                     std::to_string(NPlat::GetCurrentThreadId() + 1) + ".31337.";
    const std::string text = Utf8(uid);
    ASSERT_EQ(text.substr(0, expectedHead.size()), expectedHead);
    const std::string stamp = text.substr(expectedHead.size());
    ASSERT_TRUE(std::regex_match(stamp, std::regex("[0-9]{17}"))) << stamp;
    // The stamp is today's UTC date (or the next day, when the test runs at midnight).
    const int date = std::stoi(stamp.substr(0, 8));
    EXPECT_GE(date, before.wYear * 10000 + before.wMonth * 100 + before.wDay);
    EXPECT_LE(std::stoi(stamp.substr(8, 2)), 23);
    EXPECT_TRUE(CGUID::IsValidDicomUID(uid));
}

TEST(GuidGenerator, StampsOfOneThreadAlwaysDiffer) {
    CGUidGenerator generator;
    ASSERT_TRUE(generator.Init(OSTREL_UID_APPL_LUMIVUE, L"31337"));
    std::vector<std::string> stamps;
    for (int i = 0; i < 50; ++i) {
        const std::string text = Utf8(generator.CreateUID(OSTREL_UID_DATA_IMAGES));
        stamps.push_back(text.substr(text.size() - 17));
    }
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    EXPECT_EQ(std::set<std::string>(stamps.begin(), stamps.end()).size(), stamps.size());
}

// A series and its first object made together: UIDs of two data types need
// not wait for the clock between them (they differ in the data type), while
// each type's own stamps still never repeat. Whether a pair falls into one
// millisecond depends on where the clock stands (the two kinds can settle a
// millisecond apart, each waiting in turn), but over many pairs the two kinds
// share stamps unless every single call crossed a millisecond; a generator
// that waits between any two UIDs of a thread never repeats a stamp.
TEST(GuidGenerator, TwoDataTypesShareAMillisecond) {
    CGUidGenerator generator;
    ASSERT_TRUE(generator.Init(OSTREL_UID_APPL_LUMIVUE, L"31337"));
    std::vector<std::string> series, images, all;
    std::set<std::string> stamps;
    for (int i = 0; i < 100; ++i) {
        series.push_back(Utf8(generator.CreateUID(OSTREL_UID_DATA_SERIES)));
        images.push_back(Utf8(generator.CreateUID(OSTREL_UID_DATA_IMAGES)));
        all.push_back(series.back());
        all.push_back(images.back());
    }
    for (const auto* kind : {&series, &images}) {
        std::vector<std::string> own;
        for (const std::string& uid : *kind) own.push_back(uid.substr(uid.size() - 17));
        EXPECT_TRUE(std::is_sorted(own.begin(), own.end()));
        EXPECT_EQ(std::set<std::string>(own.begin(), own.end()).size(), own.size());
        stamps.insert(own.begin(), own.end());
    }
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    EXPECT_LT(stamps.size(), all.size()) << "every UID waited for a millisecond of its own";
}

// The tail (process, thread, serial and stamp) is never cut: the data type
// and then the application id give way.
TEST(GuidGenerator, LeavesOutPartsWhenRoomRunsShort) {
    LogCapture log;
    const int fixed = Digits(static_cast<unsigned long>(::getpid()) + 1) + Digits(NPlat::GetCurrentThreadId() + 1UL);
    // Tail = process "." thread "." serial "." 17 digits. The application id
    // "100." fits while tail <= 44, the data type "2." after it while tail <= 42.
    const auto serialFor = [&](int tail) { return CString(L'3', tail - fixed - 20); };

    CGUidGenerator roomForAppOnly;
    ASSERT_TRUE(roomForAppOnly.Init(L"100", serialFor(44)));
    const std::string noType = Utf8(roomForAppOnly.CreateUID(L"2"));
    EXPECT_EQ(noType.size(), 64u);
    EXPECT_EQ(noType.substr(0, 21), "1.2.999.31.4107.100." + std::to_string(::getpid() + 1).substr(0, 1));

    CGUidGenerator roomForNothing;
    ASSERT_TRUE(roomForNothing.Init(L"100", serialFor(48)));
    const std::string bare = Utf8(roomForNothing.CreateUID(L"2"));
    EXPECT_EQ(bare.size(), 64u);
    EXPECT_EQ(bare.substr(0, 17), "1.2.999.31.4107." + std::to_string(::getpid() + 1).substr(0, 1));

    CGUidGenerator tooLong;
    ASSERT_TRUE(tooLong.Init(L"100", serialFor(49)));
    EXPECT_FALSE(tooLong.CreateUID(L"2").IsValid());
    const auto lines = log.Logged(10653);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 65 + std::string(": UID generator: UID too long").size());
    EXPECT_EQ(lines[0].substr(0, 17), "1.2.999.31.4107." + std::to_string(::getpid() + 1).substr(0, 1));
}

// The clock seam of these tests: the real clock moved by an offset.
std::atomic<long long> g_clockShift{0};
ULONGLONG ShiftedClock() { return NPlat::NowUtcFileTime() + g_clockShift.load(); }

TEST(GuidGenerator, ClockSteppedBackRepeatsNoUid) {
    CGUidGenerator generator;
    ASSERT_TRUE(generator.Init(OSTREL_UID_APPL_LUMIVUE, L"31337"));
    const auto previous = NGUidClock::SetWallClock(&ShiftedClock);
    std::vector<std::string> uids;
    for (int i = 0; i < 20; ++i) uids.push_back(Utf8(generator.CreateUID(L"4")));
    g_clockShift = -3600LL * 10000000; // the wall clock goes back one hour
    for (int i = 0; i < 20; ++i) uids.push_back(Utf8(generator.CreateUID(L"4")));
    g_clockShift = 0;
    NGUidClock::SetWallClock(previous);

    std::vector<std::string> stamps;
    for (const std::string& uid : uids) stamps.push_back(uid.substr(uid.size() - 17));
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), uids.size());
}

// The process's own generator, from a process that has not used it yet: a
// fresh run of the test program, not a fork of this one, whose generator an
// earlier test may have set up and whose threads (the time-out processor's)
// the child would not have at its exit.
TEST(GuidGeneratorDeathTest, ProcessGeneratorNeedsInit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool ok = [] {
                LogCapture log;
                bool ok = !CGUID::GenerateUID(OSTREL_UID_DATA_STUDY).IsValid() && log.Logged(10651).size() == 1;
                ok = ok && !CGUID::GetDeviceUID().IsValid() && log.Logged(13230).size() == 1;
                ok = ok && !CGUID::InitGenerator(L"0100", L"31337") && log.Logged(10649).size() == 1;
                ok = ok && CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
                ok = ok && Utf8(CGUID::GetDeviceUID()) == "1.2.999.31.4107.100.31337";
                ok = ok && !CGUID::GenerateUID(L"02").IsValid() && log.Logged(10652).size() == 1;
                return ok && CGUID::IsValidDicomUID(CGUID::GenerateUID(OSTREL_UID_DATA_SERIES));
            }();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
