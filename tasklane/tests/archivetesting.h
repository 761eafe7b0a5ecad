// Test support of the enterprise archive's tests: the python3 stand-in of
// the archive's locking web service on loopback, and a fixture that points
// the client at it and names the workstation and the archive.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "tagstream/net/tests/netpeer.h"
#include "tasklane/sources/archive/lockingservice.h"
#include "tasklane/sources/source.h"
#include "tasklane/tests/sourcefixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace NArchiveTest {

// The stand-in, journalling each request and keeping each body as it came.
class CLockingStandIn {
public:
    // seeds: locks held from the start, "STUDY:TYPE:HOST:USER"; environment:
    // "NAME=value" settings of the stand-in; port 0 takes a free one.
    CLockingStandIn(const std::string& dir, const std::string& archiveAe, const std::string& archiveId,
                    const std::vector<std::string>& seeds = {}, const std::vector<std::string>& environment = {},
                    unsigned port = 0)
        : m_port(port ? port : NNetTest::FreePort()), m_journal(dir + "/journal.txt"), m_bodies(dir + "/bodies") {
        NTest::WriteFile(m_journal, "");
        ::mkdir(m_bodies.c_str(), 0755);
        std::vector<std::string> argv = {"/usr/bin/env", "LOCKING_BODIES=" + m_bodies};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(),
                    {"/usr/bin/python3", LV_LOCKING_STANDIN, std::to_string(m_port), m_journal, archiveAe, archiveId});
        argv.insert(argv.end(), seeds.begin(), seeds.end());
        m_process = std::make_unique<NNetTest::CProcess>(argv, dir + "/standin.log");
        m_listening = NNetTest::WaitListening(m_port);
    }
    unsigned Port() const { return m_port; }
    bool IsListening() const { return m_listening; }
    std::string Journal() const { return NTest::ReadFile(m_journal); }
    // The n-th request body (from 1) as it arrived.
    std::string BodyPath(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.xml", n);
        return m_bodies + name;
    }
    std::string Body(int n) const { return NTest::ReadFile(BodyPath(n)); }
    // Whether the stand-in itself still runs a while after it started
    // listening: one that found its port taken has ended by then.
    bool HoldsPort() const { return m_listening && m_process->Wait(500) == -1; }
    int Count(const std::string& operation) const {
        int n = 0;
        std::istringstream lines(Journal());
        for (std::string line; std::getline(lines, line);)
            n += line.find("\"operation\": \"" + operation + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

private:
    unsigned m_port;
    std::string m_journal;
    std::string m_bodies;
    std::unique_ptr<NNetTest::CProcess> m_process;
    bool m_listening = false;
};

// The workstation "LUMIVUE", a user who holds every role, the locking
// service where the test says.
class CArchiveFixture : public NSourceTest::CSourceFixture {
protected:
    CArchiveFixture() : CSourceFixture(L"pipe\\unused") {}
    void SetUp() override {
        CSourceFixture::SetUp();
        SetOwnAETitle(L"LUMIVUE");
    }
    static void UseService(unsigned port) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(NLockingService::kSettingsKey, true));
        ASSERT_TRUE(key.SetTagDWORD(NLockingService::kPortValue, port));
        ASSERT_TRUE(key.SetTagDWORD(NLockingService::kTimeoutValue, 20000));
    }
#ifdef LV_DEFINITIONS_DIR
    // The object model reads its IOD definitions from the application data.
    void UseDefinitions() {
        const std::string data = m_dir / "appdata";
        NTest::Run("mkdir -p '" + data +
                   "' && cp '" LV_DEFINITIONS_DIR "'/dcmiod.xml '" LV_DEFINITIONS_DIR
                   "'/service.xml '" LV_DEFINITIONS_DIR "'/dicomdir.xml '" +
                   data + "/'");
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(data));
    }
#endif
    static CSource Archive(const wchar_t* ae, unsigned port, const wchar_t* id) {
        CSource source(ae, L"127.0.0.1", port);
        source.SetType(L"Archeon");
        source.SetID(id);
        return source;
    }
};

} // namespace NArchiveTest
