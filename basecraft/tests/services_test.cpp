// Services against a scripted service manager (states, start delays,
// dependants, refusals; waits are counted, not slept), and the clear refusal
// where systemd does not run.
#include "basecraft/services.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <unistd.h>

namespace {

using namespace NPlat;
using NTest::CLogCapture;

// One scripted service. Tests set the fields through Add or directly in m_services, and the
// manager changes state as requests and status reads come in.
struct CFakeService {
    CString display;
    DWORD state = SERVICE_STOPPED;
    DWORD type = SERVICE_WIN32_OWN_PROCESS;
    DWORD pid = 0;
    int pollsToRun = 0; // status reads after a start before it runs (-1: never)
    bool refuseDelete = false;
    std::vector<CString> dependants;
};

// Stands in for the system's service manager and keeps everything in memory. Start and stop
// requests are appended to m_calls in the order they arrive, so a test can compare the whole
// sequence as one string. Methods that use at() throw for an unknown name; OpenService and
// QueryStatus answer false with ENOENT instead.
class CFakeManager : public IServiceManager {
public:
    bool Connect() override { return true; }
    bool OpenService(const CString& name) override {
        if (m_services.count(name)) return true;
        errno = ENOENT;
        return false;
    }
    bool QueryConfig(const CString& name, CString* display, DWORD* startType) override {
        *display = m_services.at(name).display;
        *startType = SERVICE_AUTO_START;
        return true;
    }
    bool QueryStatus(const CString& name, SERVICE_STATUS_PROCESS* status) override {
        auto it = m_services.find(name);
        if (it == m_services.end()) return errno = ENOENT, false;
        CFakeService& s = it->second;
        // Reading the status is what moves a pending service forward. The counter is tested before
        // it is decremented, so a value of 2 gives two pending reads and runs on the third. A
        // negative counter fails the first test and the service stays pending for good.
        if (s.state == SERVICE_START_PENDING && s.pollsToRun >= 0 && s.pollsToRun-- == 0) s.state = SERVICE_RUNNING;
        *status = SERVICE_STATUS_PROCESS{s.type, s.state, 1, 0, 0, 0, 0, s.pid, 0};
        return true;
    }
    bool StartService(const CString& name) override {
        m_calls += "start " + name.ToUtf8() + ";";
        CFakeService& s = m_services.at(name);
        // With 0 the service runs at once and no read ever sees it pending.
        s.state = s.pollsToRun == 0 ? SERVICE_RUNNING : SERVICE_START_PENDING;
        // With pollsToRun 4, as for "slow", the start leaves 3: reads one to three find it pending
        // and the fourth finds it running. -1 is not touched, as it marks a service that never
        // runs.
        if (s.pollsToRun > 0) --s.pollsToRun; // the read right after the request
        return true;
    }
    bool StopService(const CString& name, bool* notActive) override {
        m_calls += "stop " + name.ToUtf8() + ";";
        m_services.at(name).state = SERVICE_STOPPED;
        *notActive = false;
        return true;
    }
    // Results follow the order of the dependants list, not the sorted order of the map. Whatever
    // is not stopped counts as active, a pending start included. Each dependant must itself be in
    // m_services, or at() throws.
    bool EnumDependents(const CString& name, DWORD states, std::vector<CServiceEntry>* entries) override {
        entries->clear();
        for (const CString& d : m_services.at(name).dependants) {
            const CFakeService& s = m_services.at(d);
            const bool active = s.state != SERVICE_STOPPED;
            if ((active && (states & SERVICE_ACTIVE)) || (!active && (states & SERVICE_INACTIVE)))
                entries->push_back(CServiceEntry{d, s.display, SERVICE_STATUS{s.type, s.state, 1, 0, 0, 0, 0}});
        }
        return true;
    }
    bool DeleteService(const CString& name) override {
        // A refusal leaves the entry in place and sets errno to EPERM; the comma expression
        // assigns errno first and then returns false.
        if (m_services.at(name).refuseDelete) return errno = EPERM, false;
        m_services.erase(name);
        return true;
    }
    // There is no real process behind the pids in these tests, so the wait answers at once.
    int WaitForProcess(DWORD, DWORD) override { return 1; }
    // Adds up the requested milliseconds, which lets a test check 25 seconds of waiting without
    // spending them.
    void Sleep(DWORD ms) override { m_sleeps += static_cast<int>(ms); }

    std::map<CString, CFakeService> m_services;
    std::string m_calls;
    int m_sleeps = 0;
};

// Installs the fake manager for each test and captures the log in a file that LineOf can search
// for the order of messages.
class ServicesTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_logFile = m_dir / "log.txt";
        m_log = std::make_unique<CLogCapture>(m_logFile);
        SetServiceManager(&m_fake);
    }
    void TearDown() override {
        // The manager was installed as a plain pointer to a member of this fixture, so it is taken
        // out before the fixture goes away. The rest is undone in the reverse order of SetUp.
        SetServiceManager(nullptr);
        m_log.reset();
        CRegistryTest::TearDown();
    }
    void Add(const char* name, DWORD state, int pollsToRun = 0) {
        CFakeService s;
        s.display = CString::FromUtf8(std::string("Display ") + name);
        s.state = state;
        s.pollsToRun = pollsToRun;
        // Assignment replaces an earlier service of the same name, along with its dependants and
        // flags.
        m_fake.m_services[CString::FromUtf8(name)] = s;
    }
    // Index of the first log line holding the text, -1 when none.
    int LineOf(const std::string& text) const {
        const auto lines = NTest::ReadLines(m_logFile);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    CFakeManager m_fake;
    std::string m_logFile;
    std::unique_ptr<CLogCapture> m_log;
};

TEST_F(ServicesTest, FindAndOpenOfAMissingService) {
    CSCM scm;
    EXPECT_EQ(nullptr, scm.Find(L"ghost"));
    // Find stays silent about a missing service, while Open logs it; both return null.
    EXPECT_EQ(-1, LineOf("ghost"));
    EXPECT_EQ(nullptr, scm.Open(L"ghost"));
    EXPECT_EQ(1, m_log->Count({"4578", "ghost: could not find service [Last Error = "}));
}

// Each case gets its own log file, service and counters. The expected sleeps are multiples of 5000
// ms: "slow" is pending on three reads and sleeps 3 x 5000 = 15000, while "stuck" uses up five
// waits, 25000, before the start is given up.
TEST_F(ServicesTest, StartWaitsInFiveSecondStepsUpToFiveAttempts) {
    struct Case {
        const char* name;
        DWORD state;
        int pollsToRun;
        bool result;
        std::vector<std::string> lines;
        int sleeps;
    } cases[] = {
        {"up", SERVICE_RUNNING, 0, true, {"880] Display up (up): already running"}, 0},
        {"quick", SERVICE_STOPPED, 0, true, {"896] quick (Display quick): started successfully in 1 attempt(s)"}, 0},
        {"slow",
         SERVICE_STOPPED,
         4,
         true,
         {"886] Service still starting, Attempt: 1", "Attempt: 2", "Attempt: 3",
          "896] slow (Display slow): started successfully in 4 attempt(s)"},
         15000},
        {"stuck",
         SERVICE_STOPPED,
         -1,
         false,
         {"Attempt: 5", "893] stuck (Display stuck): failed to start service in 6 attempts"},
         25000},
    };
    for (const Case& c : cases) {
        m_logFile = m_dir / ("log-" + std::string(c.name) + ".txt");
        // The old capture must end before the new one begins. Assigning alone would build the new
        // capture first and destroy the old one after it.
        m_log.reset();
        m_log = std::make_unique<CLogCapture>(m_logFile);
        m_fake.m_calls.clear();
        m_fake.m_sleeps = 0;
        Add(c.name, c.state, c.pollsToRun);
        // The CSCM is a temporary that is gone after this line, while the service is used further
        // on.
        std::unique_ptr<CService> service = CSCM().Open(CString::FromUtf8(c.name));
        ASSERT_TRUE(service) << c.name;
        EXPECT_EQ(c.result, service->Start()) << c.name;
        int last = -1;
        for (const std::string& line : c.lines) {
            const int at = LineOf(line);
            // LineOf gives -1 for a missing text, which is never greater than last, so a missing
            // line fails just like one out of order.
            EXPECT_GT(at, last) << c.name << ": " << line << "\n" << m_log->Text();
            last = at;
        }
        EXPECT_EQ(c.sleeps, m_fake.m_sleeps) << c.name;
        // A service that already runs must not receive a start request at all.
        EXPECT_EQ(c.state == SERVICE_RUNNING ? "" : "start " + std::string(c.name) + ";", m_fake.m_calls) << c.name;
    }
}

TEST_F(ServicesTest, StopStopsRunningDependantsFirst) {
    Add("db", SERVICE_RUNNING);
    Add("web", SERVICE_RUNNING);
    Add("mail", SERVICE_RUNNING);
    Add("idle", SERVICE_STOPPED);
    m_fake.m_services[L"db"].dependants = {L"web", L"idle", L"mail"};
    std::unique_ptr<CService> db = CSCM().Open(L"db");
    RG<CString> names;
    // "idle" is stopped and drops out under SERVICE_ACTIVE, leaving web and mail of the three
    // dependants.
    EXPECT_EQ(2, db->EnumDependentServicesW(&names, SERVICE_ACTIVE));
    EXPECT_EQ(CString(L"web"), names[0]);

    EXPECT_TRUE(db->Stop(true));
    EXPECT_EQ("stop web;stop mail;stop db;", m_fake.m_calls);
    const int web = LineOf("13535] Stopping dependent service web (Display web)");
    const int mail = LineOf("13535] Stopping dependent service mail (Display mail)");
    const int own = LineOf("902] db (Display db): sending stop request #0");
    // Checking web against 0 is enough: the chain of comparisons then rules out -1 for the other
    // two.
    EXPECT_TRUE(web >= 0 && web < mail && mail < own) << m_log->Text();
    EXPECT_EQ(1, m_log->Count({"906] db (Display db): service stopped successfully"}));

    // Cleared so that the empty string below speaks for the second Stop alone, which finds the
    // service stopped and sends nothing.
    m_fake.m_calls.clear();
    EXPECT_TRUE(db->Stop(true));
    EXPECT_EQ("", m_fake.m_calls);
    EXPECT_EQ(1, m_log->Count({"904] db (Display db): service already stopped"}));
    EXPECT_EQ(0, CSCM().Open(L"idle")->EnumDependentServicesW(&names, SERVICE_STATE_ALL));
    // The array still held web and mail from the first call; an enumeration without results must
    // empty it.
    EXPECT_EQ(0, names.GetSize());
}

TEST_F(ServicesTest, StopProcessAndRemove) {
    Add("shared", SERVICE_RUNNING);
    // A shared process may host other services, so StopProcess stops the service, logs that, and
    // then returns false without going for the process.
    m_fake.m_services[L"shared"].type = SERVICE_WIN32_SHARE_PROCESS;
    std::unique_ptr<CService> shared = CSCM().Open(L"shared");
    EXPECT_FALSE(shared->StopProcess());
    const int stopped = LineOf("906] shared");
    EXPECT_GE(stopped, 0);
    EXPECT_GT(
        LineOf("13536] shared (Display shared): service may not be stopped; it does not run in a separate process"),
        stopped);

    Add("own", SERVICE_RUNNING);
    m_fake.m_services[L"own"].pid = 4242;
    EXPECT_TRUE(CSCM().Open(L"own")->StopProcess());
    EXPECT_EQ(1, m_log->Count({"13538] own (Display own): process related to the service has stopped"}));

    Add("kept", SERVICE_RUNNING);
    m_fake.m_services[L"kept"].refuseDelete = true;
    std::unique_ptr<CService> kept = CSCM().Open(L"kept");
    EXPECT_FALSE(kept->Remove());
    EXPECT_EQ(1, m_log->Count({"913] kept (Display kept): could not delete service [Last Error = "}));
    // A refused deletion keeps the object open, whereas a successful one closes it: after that
    // Refresh returns false and the enumeration -1, not 0.
    EXPECT_TRUE(kept->IsOpen());

    EXPECT_TRUE(shared->Remove());
    EXPECT_EQ(1, m_log->Count({"914] shared (Display shared): service deleted successfully"}));
    EXPECT_FALSE(shared->IsOpen());
    EXPECT_FALSE(shared->Refresh());
    RG<CString> names;
    EXPECT_EQ(-1, shared->EnumDependentServicesW(&names, SERVICE_STATE_ALL));
}

TEST_F(ServicesTest, WithoutSystemdTheManagerIsNotAvailable) {
    // The directory exists only where systemd is the running init system, and there the manager
    // could be opened.
    if (::access("/run/systemd/system", F_OK) == 0) GTEST_SKIP() << "systemd runs here";
    // Takes out the fake that SetUp installed, so CSCM meets the real environment.
    SetServiceManager(nullptr);
    CSCM scm;
    EXPECT_FALSE(scm.IsOpen());
    EXPECT_EQ(1, m_log->Count({"866", "Error: Could not open the Service Control Manager. Last Error = "}));
    EXPECT_EQ(nullptr, scm.Find(L"cron"));
}

} // namespace
