// Service control and service utilities: the manager and a service over a
// scripted service manager, systemd itself where it runs (a transient unit
// started and stopped) and the clean refusal where it does not; the server
// of the database pipe and character sets from their numbers.
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "platform/lasterror.h"
#include "registryroot.h"
#include "svcbridge/servicectrl.h"
#include "svcbridge/serviceutils.h"
#include "tagstream/charset.h"
#include "tagstream/charsetinfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <unistd.h>

namespace {

using namespace NPlat;

// Keeps the services in two maps and changes state at once, without pending states, so the tests
// depend neither on time nor on the machine. Calls that use at() throw for an unknown name, so a
// service must be opened successfully before it is queried, started or stopped.
class CScriptedManager : public IServiceManager {
public:
    bool Connect() override { return true; }
    // The comma expression sets errno before yielding false, so the caller finds the reason of the
    // refusal there.
    bool OpenService(const CString& name) override { return m_states.count(name) ? true : (errno = ENOENT, false); }
    // Looks in the display names, not in the states, so a name without an entry fails here whether
    // or not such a service exists.
    bool QueryConfig(const CString& name, CString* display, DWORD* startType) override {
        if (!m_displays.count(name)) return errno = ENOENT, false;
        *display = m_displays[name];
        *startType = SERVICE_DEMAND_START;
        return true;
    }
    bool QueryStatus(const CString& name, SERVICE_STATUS_PROCESS* status) override {
        // Counts the queries so that a test can tell how many rounds a wait took.
        ++m_queries;
        *status = SERVICE_STATUS_PROCESS{SERVICE_WIN32_OWN_PROCESS, m_states.at(name), 1, 0, 0, 0, 0, 0, 0};
        return true;
    }
    bool StartService(const CString& name) override { return m_states.at(name) = SERVICE_RUNNING, true; }
    bool StopService(const CString& name, bool* notActive) override {
        *notActive = false;
        return m_states.at(name) = SERVICE_STOPPED, true;
    }
    bool EnumDependents(const CString&, DWORD, std::vector<CServiceEntry>*) override { return false; }
    bool DeleteService(const CString& name) override { return m_states.erase(name) == 1; }
    // Ignores the requested types and appends in the map's order, by name; entries already in the
    // list stay.
    bool EnumServices(DWORD, std::vector<CServiceEntry>* entries) override {
        for (const auto& [name, state] : m_states) entries->push_back(CServiceEntry{name, CString(), {}});
        return true;
    }
    int WaitForProcess(DWORD, DWORD) override { return -1; }
    // Returns at once, so a wait of many rounds costs no real time.
    void Sleep(DWORD) override {}

    // One service stopped and one running at the start; tests that change them work on a fresh
    // copy, since the manager is a member of the fixture.
    std::map<CString, DWORD> m_states{{L"lvdb", SERVICE_STOPPED}, {L"lvcn", SERVICE_RUNNING}};
    // The 127 characters are chosen as a display name too long for the caller's buffer.
    std::map<CString, CString> m_displays{{L"lvdb", L"Lumivue database"}, {L"lvcn", CString(L'x', 127)}};
    int m_queries = 0;
};

// Puts the scripted manager in place of the process-wide one. TearDown has to take it out again,
// because the manager is destroyed with the fixture and the global pointer would outlive it.
struct ServiceControl : ::testing::Test {
    void SetUp() override { SetServiceManager(&manager); }
    void TearDown() override { SetServiceManager(nullptr); }
    CScriptedManager manager;
};

TEST_F(ServiceControl, ServicesAreOpenedStartedStoppedAndRemoved) {
    CSServiceCtrlMgr scm;
    ASSERT_TRUE(scm.Open(0xF003F));
    CSService service;
    // A failed open leaves the service object usable: the next line opens another service with it.
    EXPECT_FALSE(scm.OpenServiceW(&service, L"missing"));
    ASSERT_TRUE(scm.OpenServiceW(&service, L"lvdb"));
    SERVICE_STATUS status{};
    ASSERT_TRUE(service.QueryServiceStatus(&status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_TRUE(service.StartServiceW());
    ASSERT_TRUE(service.QueryServiceStatus(&status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_TRUE(service.StopService());
    // Looks into the script itself, so the result does not rest on the service's own query.
    EXPECT_EQ(manager.m_states[L"lvdb"], SERVICE_STOPPED);
    EXPECT_TRUE(service.DeleteService());
    EXPECT_EQ(manager.m_states.count(L"lvdb"), 0u);

    // After Close the calls must return false on their own. Had they reached the manager, its at()
    // would throw, since "lvdb" has just been deleted.
    service.Close();
    EXPECT_FALSE(service.StartServiceW());
    EXPECT_FALSE(service.QueryServiceStatus(&status));
}

TEST_F(ServiceControl, NamesAndDisplayNames) {
    CSServiceCtrlMgr scm;
    // The entry put in beforehand shows that listing appends: the refused call leaves 1 entry, the
    // later one makes it 1 + 2 = 3 with "kept" still first.
    RG<CString> names{L"kept"};
    // Not opened: nothing listed.
    EXPECT_FALSE(scm.EnumServices(&names, SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(names.GetSize(), 1);
    // Before Open the service's own name comes back, although the manager knows a display name for
    // it; callers get a usable text in either case.
    EXPECT_EQ(scm.GetServiceDisplayNameW(L"lvdb"), CString(L"lvdb"));

    ASSERT_TRUE(scm.Open(0));
    ASSERT_TRUE(scm.EnumServices(&names, SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS));
    EXPECT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[0], CString(L"kept"));
    EXPECT_EQ(scm.GetServiceDisplayNameW(L"lvdb"), CString(L"Lumivue database"));
    // A display name that does not fit, and a service without one.
    EXPECT_EQ(scm.GetServiceDisplayNameW(L"lvcn"), CString(L"lvcn"));
    // Here QueryConfig fails because the name has no entry, and the result falls back to the name
    // as it does for the one that is too long.
    EXPECT_EQ(scm.GetServiceDisplayNameW(L"other"), CString(L"other"));
}

TEST_F(ServiceControl, WaitingWhileAStateLasts) {
    CSServiceCtrlMgr scm;
    // Opening makes no status query, so the counts below, which add up over both waits, come from
    // the waits alone.
    ASSERT_TRUE(scm.Open(0));
    CSService service;
    ASSERT_TRUE(scm.OpenServiceW(&service, L"lvdb"));
    // No rounds: one query and back at once.
    service.WaitWhileState(SERVICE_STOPPED, 0);
    // The state is asked before any pause: "lvdb" is stopped and would satisfy the wait, yet with
    // 0 rounds it ends after this one query.
    EXPECT_EQ(manager.m_queries, 1);
    // Already in another state: one query.
    service.WaitWhileState(SERVICE_RUNNING, 30);
    // Up to 30 rounds are allowed, but the service is stopped and not running, so the first answer
    // ends the wait.
    EXPECT_EQ(manager.m_queries, 2);
}

// Where systemd runs, a transient unit of our own is stopped and started
// again through the manager; elsewhere the manager refuses to open.
TEST(ServiceControlSystem, SystemdOrACleanRefusal) {
    CSServiceCtrlMgr scm;
    // This directory exists only where systemd is the running init system; an installed but
    // inactive systemd is thus treated as absent.
    if (::access("/run/systemd/system", F_OK) != 0) {
        EXPECT_FALSE(scm.Open(0));
        // The refusal carries ENOTSUP as the last error, so a caller can tell an unsupported
        // system from a missing service.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOTSUP));
        CSService service;
        EXPECT_FALSE(scm.OpenServiceW(&service, L"lv-never"));
        RG<CString> names;
        EXPECT_FALSE(scm.EnumServices(&names, SERVICE_WIN32_OWN_PROCESS));
        EXPECT_TRUE(names.IsEmpty());
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "the system's units need root";
    // The process id keeps test runs at the same time from using the same unit name.
    const std::string unit = "lv-svctest-" + std::to_string(::getpid());
    // The long sleep keeps a process alive for the whole test, so the stop below has something to
    // end.
    ASSERT_EQ(NTest::Run("systemd-run --quiet --unit=" + unit + " --remain-after-exit /bin/sleep 600"), 0);
    ASSERT_TRUE(scm.Open(0));
    RG<CString> names;
    ASSERT_TRUE(scm.EnumServices(&names, SERVICE_WIN32_OWN_PROCESS));
    bool listed = false;
    // The list gives the names without the ".service" suffix; with it, this comparison would find
    // nothing.
    for (const CString& name : names) listed = listed || name == CString::FromUtf8(unit);
    EXPECT_TRUE(listed);
    CSService service;
    ASSERT_TRUE(scm.OpenServiceW(&service, CString::FromUtf8(unit)));
    SERVICE_STATUS status{};
    // The start may still be under way, so the state is checked only after it has left
    // SERVICE_START_PENDING or the rounds are used up. The stop below is handled the same way.
    service.WaitWhileState(SERVICE_START_PENDING, 10);
    ASSERT_TRUE(service.QueryServiceStatus(&status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_TRUE(service.StopService());
    service.WaitWhileState(SERVICE_STOP_PENDING, 10);
    ASSERT_TRUE(service.QueryServiceStatus(&status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    // Cleans up whatever state the unit is in: reset-failed drops one that systemd keeps as
    // failed. The result is ignored, as the unit may be gone already.
    NTest::Run("systemctl stop " + unit + " 2>/dev/null; systemctl reset-failed " + unit + " 2>/dev/null");
}

using ServiceUtils = CServiceRegistryTest;

TEST_F(ServiceUtils, ServerOfTheDatabasePipe) {
    const CString local = NGUserInfo::GetComputerNameW();
    ASSERT_FALSE(local.IsEmpty());
    // Without the value: the default pipe on this computer.
    EXPECT_EQ(NSServiceUtils::GetServerName(), local);
    // A server is taken only from a path with two leading backslashes and another one after the
    // name, and comes back in capitals: "\\srv1\pipe\x" gives "SRV1". A dot, a missing prefix or a
    // missing third backslash means this computer. With three leading backslashes the name between
    // them is empty, and so is the result.
    struct SCase {
        const wchar_t* pipe;
        CString server;
    } cases[] = {
        {L"\\\\SRV1\\pipe\\x", L"SRV1"},
        {L"\\\\srv1\\pipe\\x", L"SRV1"},
        {L"\\\\.\\pipe\\x", local},
        {L"pipe\\x", local},
        {L"\\\\", local},
        {L"\\\\srv1", local},
        {L"\\\\\\pipe", L""},
    };
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Services", true));
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.pipe).ToUtf8());
        // The value is read again at each call, so the cases can run one after another in the same
        // process.
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", c.pipe));
        EXPECT_EQ(NSServiceUtils::GetServerName(), c.server);
    }
}

TEST_F(ServiceUtils, CharacterSetsFromTheirNumbers) {
    // The table's numbers must resolve to known character sets; if these were not available, the
    // cases below would fail for a reason of their own.
    ASSERT_NE(NDcm::CCharset::GetInstance(100), nullptr);
    // Numbers are separated by backslashes and read up to the first character that is no digit, so
    // "100abc" counts as 100. A part without a number, or 0, logs 10995; a number without a
    // character set, like 99999, logs 10996. An empty text succeeds and changes nothing.
    struct SCase {
        const wchar_t* text;
        bool result;
        std::vector<int> irs; // empty: the caller's description kept
        int logged10995, logged10996;
    } cases[] = {
        {L"100\\6", true, {100, 6}, 0, 0}, {L"192", true, {192}, 0, 0},
        {L"100abc", true, {100}, 0, 0},    {L"", true, {}, 0, 0},
        {L"100\\abc", false, {}, 1, 0},    {L"100\\0", false, {}, 1, 0},
        {L"99999", false, {}, 0, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // The log grows over all cases, so each one is measured by the difference.
        const auto before95 = m_log.Logged(10995).size(), before96 = m_log.Logged(10996).size();
        auto kept = std::make_unique<NDcm::CCharsetInfo>();
        kept->AddCharset(13);
        // The plain pointer remembers which object the caller passed in, after its ownership has
        // moved on to info.
        const NDcm::CCharsetInfo* original = kept.get();
        auto info = std::move(kept);
        EXPECT_EQ(NSServiceUtils::CharsetInfoFromString(&info, c.text), c.result);
        if (c.irs.empty()) {
            // Comparing addresses shows that the caller's object itself is still there. For
            // "100\abc" this means that the valid 100 is not kept either: one bad part discards
            // the whole text.
            EXPECT_EQ(info.get(), original);
        } else {
            std::vector<int> irs;
            for (const NDcm::CCharset* charset : info->GetCharsets()) irs.push_back(charset->GetIR());
            EXPECT_EQ(irs, c.irs);
        }
        EXPECT_EQ(m_log.Logged(10995).size() - before95, static_cast<std::size_t>(c.logged10995));
        EXPECT_EQ(m_log.Logged(10996).size() - before96, static_cast<std::size_t>(c.logged10996));
    }
    const auto lines = m_log.Logged(10995);
    ASSERT_FALSE(lines.empty());
    // The first entry comes from "100\abc", the first case that logs this number; it names the
    // whole text and then the part that failed.
    EXPECT_EQ(lines.front(), "100\\abc: String to Charsetinfo ignored invalid charset number abc");
}

} // namespace
