// Test support of the PACS source against the PACS client's stand-in bean:
// the schemas and the lookup table in the application data folder, the
// fixtures answering every request kind, and the log-on the connection
// manager hands out for the test's duration.
#pragma once

#include "archlink/session/kelvi.h"
#include "pacstesting.h"
#include "standin_fixture.h"
#include "tasklane/sources/pacs/pacsconnectionmgr.h"

#include <string>

namespace NPacsTest {

class CSourceTest : public NTest::CStandinTest {
protected:
    void SetUp() override {
        CStandinTest::SetUp();
        const std::string appData = NTest::StandinAppData();
        InstallSchemas(appData);
        NTest::Run("cp '" + Fixture("PACSLookupTable.xml") + "' '" + appData + "/'");
        for (const char* kind : {"queryworklist", "expandwlnode", "getstudydata", "doaction", "getinfo"})
            Answer(kind, NTest::ReadFile(Fixture(std::string(kind) + ".xml")));
        Answer("logon", NTest::ReadFile(Fixture("logon.xml")));
        AnswerResponse("logoff", "");
        CPACSConnectionMgr::Instance()->SetLogon(
            [] { return CKelvi::CreateInstance()->LogonToKelv(L"reader", L"secret", false); });
    }
    void TearDown() override {
        CPACSConnectionMgr::Instance()->SetLogon(nullptr);
        CStandinTest::TearDown();
    }

    // How many requests of the kind (the request element's name) the bean was sent.
    int Requests(const std::string& kind) const {
        int n = 0;
        for (const std::string& call : Calls("doRequest")) n += call.find("<" + kind) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace NPacsTest
