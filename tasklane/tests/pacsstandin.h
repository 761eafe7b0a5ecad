// Test support of the PACS source against the PACS client's stand-in bean:
// the schemas and the lookup table in the application data folder, the
// fixtures answering every request kind, the configured default account
// through which a fresh connection manager logs on for each test.
#pragma once

#include "archlink/settings/pacsregkey.h"
#include "pacstesting.h"
#include "standin_fixture.h"
#include "tasklane/sources/pacs/pacsconnectionmgr.h"

#include <string>

// Managers of the test's own registry, in place of the process's one.
struct CPACSConnectionMgrTestAccess {
    // Replaces the process's manager by a new one, made now.
    static CPACSConnectionMgr* Renew() {
        CCritSecLock lock(CPACSConnectionMgr::s_sect);
        CPACSConnectionMgr::s_instance.store(nullptr);
        CPACSConnectionMgr::s_qtype.reset();
        CPACSConnectionMgr::s_qtype.reset(new CPACSConnectionMgr);
        CPACSConnectionMgr::s_instance.store(CPACSConnectionMgr::s_qtype.get());
        return CPACSConnectionMgr::s_qtype.get();
    }
    // The next Instance makes a manager of the registry as it is then.
    static void Drop() {
        CCritSecLock lock(CPACSConnectionMgr::s_sect);
        CPACSConnectionMgr::s_instance.store(nullptr);
        CPACSConnectionMgr::s_qtype.reset();
    }
    static bool IsNewStyle(const CPACSConnectionMgr& manager) { return manager.m_bNewStyle; }
    static CString User(CPACSConnectionMgr& manager) {
        std::lock_guard lock(manager.m_lock);
        return manager.m_strUser;
    }
    static bool HasPendingKelv(CPACSConnectionMgr& manager) {
        std::lock_guard lock(manager.m_lock);
        return manager.m_pendingKelv != nullptr;
    }
    static CKelviSession* AuthoritySession(CPACSConnectionMgr& manager) {
        std::lock_guard lock(manager.m_lock);
        return manager.m_authoritySession.get();
    }
};

namespace NPacsTest {

// The PACS account of the stand-in's fixtures.
inline const wchar_t kReader[] = L"reader";
inline const wchar_t kReaderPassword[] = L"secret";

// The schemas, the lookup table, every answer, and the default account
// ("reader") that the connection manager uses when nobody is remembered.
inline void PrepareSource() {
    const std::string appData = NTest::StandinAppData();
    InstallSchemas(appData);
    NTest::Run("cp '" + Fixture("PACSLookupTable.xml") + "' '" + appData + "/'");
    for (const char* kind : {"queryworklist", "expandwlnode", "getstudydata", "doaction", "getinfo"})
        NTest::StandinAnswer(kind, NTest::ReadFile(Fixture(std::string(kind) + ".xml")));
    NTest::StandinAnswer("logon", NTest::ReadFile(Fixture("logon.xml")));
    NTest::StandinAnswerResponse("logoff", "");
    CPacsRegKey settings;
    settings.SetUseDefaultUser(true);
    // The bean takes any password: without the machine's sealing key
    // (only root makes one) the account logs on with an empty one.
    settings.SetDefaultUser(kReader, kReaderPassword);
}

// How many requests of the kind (the request element's name) the bean was sent.
inline int Requests(const std::string& kind) {
    int n = 0;
    for (const std::string& call : NTest::StandinCalls("doRequest"))
        n += call.find("<" + kind) != std::string::npos ? 1 : 0;
    return n;
}

class CSourceTest : public NTest::CStandinTest {
protected:
    void SetUp() override {
        CStandinTest::SetUp();
        PrepareSource();
        CPACSConnectionMgrTestAccess::Renew();
    }
    void TearDown() override {
        CPACSConnectionMgrTestAccess::Drop();
        CStandinTest::TearDown();
    }

    static int Requests(const std::string& kind) { return NPacsTest::Requests(kind); }
};

} // namespace NPacsTest
