// The shared and the private database client against the service double in
// a second process, and import registration through the shared client.
#include "common/services/commonutils.h"
#include "listfacade_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NListFacadeTest::CListFacadeTest;
using NListFacadeTest::ServicePipe;
using NListFacadeTest::SharedClient;

class ListFacadeClient : public CListFacadeTest {};

// Down, the shared client is null and each attempt is logged; once the
// service is up the same client object comes back connected.
TEST_F(ListFacadeClient, SharedClientConnectsOnceTheServiceIsUp) {
    if (SharedClient() && SharedClient()->GetStatus() == CSProtocol::statusOpen)
        GTEST_SKIP() << "an earlier test of this process opened the shared client";
    NTest::CLogCapture log(m_dir / "log.txt");

    // No services key at all.
    EXPECT_FALSE(CLVListFacade::LocalDBClient());
    EXPECT_EQ(log.Logged(31365), std::vector<std::string>{"Cannot open base Vestral registry key"});
    EXPECT_FALSE(CLVListFacade::NewLocalDBClient());
    EXPECT_EQ(log.Logged(31367), std::vector<std::string>{"Cannot open base Vestral registry key"});

    PointServicesAt(ServicePipe());
    EXPECT_FALSE(CLVListFacade::LocalDBClient());
    CSDB_Local_Client* const kept = SharedClient();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(log.Logged(31366), std::vector<std::string>{"Pipe with local database could not be opened"});
    EXPECT_FALSE(CLVListFacade::NewLocalDBClient());
    EXPECT_EQ(log.Logged(31368), std::vector<std::string>{"Pipe with local database could not be opened"});

    StartService();
    const ref_ptr<CSDB_Local_Client> shared = CLVListFacade::LocalDBClient();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.get(), kept);
    EXPECT_EQ(shared->GetStatus(), CSProtocol::statusOpen);
    EXPECT_EQ(CLVListFacade::LocalDBClient().get(), kept);

    const ref_ptr<CSDB_Local_Client> own = CLVListFacade::NewLocalDBClient();
    ASSERT_TRUE(own);
    EXPECT_NE(own.get(), kept);
    EXPECT_EQ(own->GetStatus(), CSProtocol::statusOpen);
    EXPECT_EQ(own->GetRefCount(), 1);

    EXPECT_EQ(log.Logged(31366).size(), 1u);
    EXPECT_EQ(log.Logged(31368).size(), 1u);
}

// One registration through the shared client reaches the service once and
// is withdrawn once, however often it is handed on.
TEST_F(ListFacadeClient, ImportThroughTheSharedClientIsRegisteredOnce) {
    PointServicesAt(ServicePipe());
    StartService();
    ASSERT_TRUE(CLVListFacade::LocalDBClient());
    TakeRequests();
    const std::string a = "1.2.826.0.1.3680043.2.601", b = "1.2.826.0.1.3680043.2.602";
    {
        NLVCommonUtils::CRegisterImport import{CGUID(CString::FromUtf8(a))};
        EXPECT_EQ(TakeRequests(), std::vector<std::string>{a + " REGISTER"});
        NLVCommonUtils::CRegisterImport moved(std::move(import));
        std::vector<NLVCommonUtils::CRegisterImport> kept;
        kept.push_back(std::move(moved));
        EXPECT_EQ(TakeRequests(), std::vector<std::string>{});
    }
    EXPECT_EQ(TakeRequests(), std::vector<std::string>{a + " UNREGISTER"});

    {
        NLVCommonUtils::CRegisterImport first{CGUID(CString::FromUtf8(a))};
        NLVCommonUtils::CRegisterImport second{CGUID(CString::FromUtf8(b))};
        second = std::move(first);
        EXPECT_EQ(TakeRequests(), (std::vector<std::string>{a + " REGISTER", b + " REGISTER", b + " UNREGISTER"}));
    }
    EXPECT_EQ(TakeRequests(), std::vector<std::string>{a + " UNREGISTER"});
}

} // namespace
