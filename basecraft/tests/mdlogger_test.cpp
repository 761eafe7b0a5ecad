// The measurement-data logger: settings, file format checked with xmllint,
// counters, rotation, damaged files and the sweep thread.
#include "basecraft/mdlogger.h"

#include "basecraft/gkey.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NTest::CLogCapture;

class MdLoggerTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        m_folder = m_dir / "amd";
    }
    void TearDown() override {
        CGMDLogger::Instance()->Terminate();
        m_log.reset();
        CRegistryTest::TearDown();
    }

    // A logger writing to the test folder with both switches on.
    CGMDLogger* Logger(std::uint64_t fileSize = 256000, int files = 10) {
        ::mkdir(m_folder.c_str(), 0755);
        ::mkdir(m_folder.c_str(), 0755);
        CGMDLogger* logger = CGMDLogger::Instance();
        logger->Init(L"Sub", L"Viewer", L"8.0", L"123", L"P1", CString::FromUtf8(m_dir / "r"));
        CGKey lib = MachineKey(L"Lib");
        CGKey avail;
        EXPECT_TRUE(avail.Open(lib, L"Availability", true));
        avail.SetTagCString(L"Path", CString::FromUtf8(m_folder));
        avail.SetTagBool(L"Enabled", true);
        avail.SetTagBool(L"EnablePerformance", true);
        avail.SetTagDWORD(L"FileSize", static_cast<DWORD>(fileSize));
        avail.SetTagInt(L"NumberOfFiles", files);
        logger->Init(lib, L"Sub", L"Viewer", L"8.0", L"123", L"P1", CString());
        return logger;
    }
    std::string Gen(int n) const { return m_folder + "/amdViewer.xml." + std::to_string(n); }
    static std::string XPath(const std::string& file, const std::string& expr) {
        std::string out;
        NTest::Run("xmllint --xpath '" + expr + "' '" + file + "' 2>&1", &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static bool WellFormed(const std::string& file) {
        return NTest::Run("xmllint --noout '" + file + "' 2>/dev/null") == 0;
    }

    std::unique_ptr<CLogCapture> m_log;
    std::string m_folder;
};

TEST_F(MdLoggerTest, MissingSettingsAreWrittenAsDefaultsAndLeaveTheLoggerOff) {
    CGMDLogger* logger = CGMDLogger::Instance();
    CGKey lib = MachineKey(L"Lib");
    logger->Init(lib, L"Sub", L"Viewer", L"8.0", L"1", L"", CString::FromUtf8(m_dir / "r"));
    EXPECT_EQ(1,
              m_log->Count({"12895", "Measurement data settings not found for: Sub:Viewer. Using defaults instead"}));

    CGKey avail, own;
    ASSERT_TRUE(avail.OpenIfExists(lib, L"Availability"));
    EXPECT_FALSE(avail.GetTagBool(L"Enabled", true));
    EXPECT_FALSE(avail.GetTagBool(L"EnablePerformance", true));
    EXPECT_EQ(300, avail.GetTagInt(L"SweepInterval", 0));
    EXPECT_EQ(256000, avail.GetTagInt(L"FileSize", 0));
    EXPECT_EQ(10, avail.GetTagInt(L"NumberOfFiles", 0));
    EXPECT_EQ(CString::FromUtf8(m_dir / "r/amd/Sub/Primary"), avail.GetTagCString(L"Path", CString()));
    ASSERT_TRUE(own.OpenIfExists(avail, L"Viewer"));
    EXPECT_EQ(CString(L"amdViewer.xml"), own.GetTagCString(L"Filename", CString()));
    int missing = 0;
    EXPECT_FALSE(own.GetTagInt(&missing, L"SweepInterval"));
    EXPECT_EQ(300000, logger->GetSweepInterval().GetValue());

    logger->Go();
    EXPECT_FALSE(logger->IsGoing());
    logger->Sweep();
    EXPECT_FALSE(NTest::Exists(m_dir / "r/amd/Sub/Primary/amdViewer.xml.1"));
}

TEST_F(MdLoggerTest, PerProcessIntervalAndRecordLayout) {
    CGMDLogger* logger = Logger();
    CGKey avail, own;
    ASSERT_TRUE(avail.Open(MachineKey(L"Lib"), L"Availability"));
    ASSERT_TRUE(own.Open(avail, L"Viewer"));
    own.SetTagInt(L"SweepInterval", 60);
    logger->Init(MachineKey(L"Lib"), L"Sub", L"Viewer", L"8.0", L"123", L"P1", CString());
    EXPECT_EQ(60000, logger->GetSweepInterval().GetValue());
    logger->Sweep();

    ASSERT_TRUE(WellFormed(Gen(1)));
    const std::string text = NTest::ReadFile(Gen(1));
    ASSERT_GE(text.size(), 13u);
    EXPECT_EQ("</dataroot>\r\n", text.substr(text.size() - 13));
    EXPECT_EQ("1", XPath(Gen(1), "string(/dataroot/amdAgent/amdDataSweepInterval)"));
    EXPECT_EQ(
        "Sub|Viewer|8.0|123|P1",
        XPath(Gen(1), "concat(//SubSys,\"|\",//Process,\"|\",//Version,\"|\",//BuildNumber,\"|\",//PatchesApplied)"));
    EXPECT_EQ("amdHdr amdAgent amd pmd",
              XPath(Gen(1), "concat(name(/dataroot/*[1]),\" \",name(/dataroot/*[2]),\" \",name(/dataroot/*[3]),\" \","
                            "name(/dataroot/*[4]))"));
    // "2009.11.24 09:30:15"
    EXPECT_EQ("19", XPath(Gen(1), "string-length(/dataroot/amd/timestamp)"));

    logger->SetSweepInterval(INFINITE_TICK);
    logger->Sweep();
    EXPECT_EQ("71582.8", XPath(Gen(1), "string(/dataroot/amdAgent[2]/amdDataSweepInterval)"));
}

TEST_F(MdLoggerTest, CountersResetPerSweepAndKeepAtMostHundredDurations) {
    CGMDLogger* logger = Logger();
    CGCounter load(L"Load", true, false);
    CGCounter timed(L"Timed", true, true);
    CGCounter twin(L"Load", true, false);
    EXPECT_EQ(1, m_log->Count({"12900", "Load: counter with the same name already exists"}));
    logger->Register(&load); // the same object again is ignored

    for (int i = 0; i < 3; ++i) load.Succeeded(1.5);
    load.Failed();
    twin.Failed();
    for (int i = 0; i < 150; ++i) timed.Succeeded(i + 0.25);
    logger->Sweep();
    logger->Sweep();

    ASSERT_TRUE(WellFormed(Gen(1)));
    EXPECT_EQ("3 1 0 1",
              XPath(Gen(1), "concat(/dataroot/amd[1]/LoadSucceeded[1],\" \",/dataroot/amd[1]/LoadFailed[1],"
                            "\" \",/dataroot/amd[1]/LoadSucceeded[2],\" \",/dataroot/amd[1]/LoadFailed[2])"));
    EXPECT_EQ("0 0 0",
              XPath(Gen(1), "concat(sum(/dataroot/amd[2]/LoadSucceeded),\" \",sum(/dataroot/amd[2]/LoadFailed),"
                            "\" \",/dataroot/amd[2]/TimedSucceeded)"));
    EXPECT_EQ("150", XPath(Gen(1), "string(/dataroot/amd[1]/TimedSucceeded)"));
    EXPECT_EQ("100", XPath(Gen(1), "count(/dataroot/pmd[1]/Timed)"));
    EXPECT_EQ("0.25 99.25", XPath(Gen(1), "concat(/dataroot/pmd[1]/Timed[1],\" \",/dataroot/pmd[1]/Timed[100])"));
    EXPECT_EQ("0", XPath(Gen(1), "count(/dataroot/pmd[2]/Timed) + count(/dataroot/pmd/Load)"));

    logger->Unregister(&load);
    logger->Unregister(&timed);
    logger->Unregister(&twin);
}

TEST_F(MdLoggerTest, RotationKeepsTheNumberOfGenerationsAndEachIsWellFormed) {
    CGMDLogger* logger = Logger(1200, 3);
    for (int i = 0; i < 12; ++i) {
        logger->Sweep();
        ASSERT_TRUE(WellFormed(Gen(1))) << "after sweep " << i + 1;
    }
    std::vector<std::string> names = NTest::ListDir(m_folder);
    EXPECT_EQ((std::vector<std::string>{"amdViewer.xml.1", "amdViewer.xml.2", "amdViewer.xml.3"}), names);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(WellFormed(Gen(n))) << n;
        EXPECT_LE(NTest::ReadFile(Gen(n)).size(), 1200u) << n;
        EXPECT_EQ("1", XPath(Gen(n), "count(/dataroot/amdHdr)")) << n;
    }
}

TEST_F(MdLoggerTest, DamagedOrUnwritableFilesLoseNothing) {
    CGMDLogger* logger = Logger();
    logger->Sweep();
    // Cut short: rotated away whole, and a fresh generation 1 is started.
    const std::string before = NTest::ReadFile(Gen(1)).substr(0, 40);
    NTest::WriteFile(Gen(1), before);
    logger->Sweep();
    EXPECT_EQ(before, NTest::ReadFile(Gen(2)));
    EXPECT_TRUE(WellFormed(Gen(1)));

    // The folder is a file: the sweep is lost with 12898, nothing thrown.
    NTest::WriteFile(m_dir / "blocker", "x");
    CGKey avail;
    ASSERT_TRUE(avail.Open(MachineKey(L"Lib"), L"Availability"));
    avail.SetTagCString(L"Path", CString::FromUtf8(m_dir / "blocker/sub"));
    CGKey own;
    ASSERT_TRUE(own.Open(avail, L"Viewer"));
    own.SetTagCString(L"Path", CString::FromUtf8(m_dir / "blocker/sub"));
    logger->Init(MachineKey(L"Lib"), L"Sub", L"Viewer", L"8.0", L"123", L"P1", CString());
    logger->Sweep();
    EXPECT_EQ(1, m_log->Count({"12898", "Could not do availability measurement logging to file:", "amdViewer.xml.1"}));
    logger->Go();
    EXPECT_FALSE(logger->IsGoing());
    EXPECT_EQ(1, m_log->Count({"12897", "Failed to create directory for measurement data:"}));
}

TEST_F(MdLoggerTest, DirectSweepsFromSeveralThreadsDoNotInterleave) {
    CGMDLogger* logger = Logger(1u << 30);
    CGCounter load(L"Load", true, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                load.Succeeded(1);
                logger->Sweep();
            }
        });
    for (auto& t : threads) t.join();
    ASSERT_TRUE(WellFormed(Gen(1)));
    EXPECT_EQ("40 40", XPath(Gen(1), "concat(count(/dataroot/amd),\" \",sum(//LoadSucceeded))"));
    logger->Unregister(&load);
}

TEST_F(MdLoggerTest, SweepThreadSweepsAtOnceAndStopsOnTerminate) {
    CGMDLogger* logger = Logger();
    logger->Go();
    ASSERT_TRUE(logger->IsGoing());
    logger->Go(); // already running: nothing
    // The first sweep comes at the start of the thread; the next one only
    // after five minutes, so terminating now ends the loop during its sleep.
    for (int i = 0; i < 2000 && !WellFormed(Gen(1)); ++i) ::usleep(10000);
    ASSERT_TRUE(WellFormed(Gen(1)));
    EXPECT_EQ(1, m_log->Count({"12893", "Logging measurement data with interval: 300000 ticks"}));
    logger->Terminate();
    EXPECT_EQ("1", XPath(Gen(1), "count(/dataroot/amd)"));
    EXPECT_FALSE(CGMDLogger::Instance()->IsGoing());
}

} // namespace
