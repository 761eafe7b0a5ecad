// Test support for the list facade: a private registry with Common's module
// information taken from the host double, and the database service double
// as a second process on a pipe of this test process's own.
#pragma once

#include "basecraft/terminatemgr.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/systeminfo.h"
#include "hostdouble.h"
#include "platform/localpipe.h"
#include "registry_fixture.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/deadline.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace NListFacadeTest {

// As the application does before it exits: the shared client's session
// closes while the process's threads and their data still live.
class CTerminateAtExit : public ::testing::Environment {
public:
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
inline ::testing::Environment* const g_terminateAtExit = ::testing::AddGlobalTestEnvironment(new CTerminateAtExit);

// Unique per process: runs of the suite in parallel builds must not meet.
inline CString ServicePipe() {
    return CString::FromUtf8("\\\\.\\pipe\\LvListFacade" + std::to_string(::getpid()) + "\\Database");
}

inline CLVQueueGridMgr* Manager() { return dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config()); }

// The shared client the manager keeps, whether open or not.
inline CSDB_Local_Client* SharedClient() { return Manager()->LocalClientSlot().get(); }

class CListFacadeTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        g_pEventDispatcher = &m_host.dispatcher;
        CSystemInfo::Init(m_host.Host());
    }
    void TearDown() override {
        CSystemInfo::Init(nullptr);
        g_pEventDispatcher = nullptr;
        NTest::CRegistryTest::TearDown();
    }

    static void PointServicesAt(const CString& pipe) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", pipe));
    }

#ifdef LV_DBSERVICE_PEER
    // A service double on the pipe listing the folders, its requests
    // written to the file; null (with a failure) when it did not start.
    static std::unique_ptr<NNetTest::CProcess> RunService(const CString& pipe, std::vector<std::string> folders,
                                                          const std::string& requests) {
        folders.insert(folders.begin(), {LV_DBSERVICE_PEER, pipe.ToUtf8()});
        auto service = std::make_unique<NNetTest::CProcess>(folders, requests);
        std::string socket;
        EXPECT_TRUE(NPlat::NLocalPipe::SocketPath(pipe, &socket));
        if (!NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; })) {
            ADD_FAILURE() << "the service double did not start";
            return nullptr;
        }
        return service;
    }
    // The service of this process, with the folders Inbox and Teaching,
    // started once and left running for the process's later tests.
    static void StartService() {
        if (s_service) return;
        s_dir = std::make_unique<NTest::CTempDir>();
        s_requests = *s_dir / "requests.txt";
        s_service = RunService(ServicePipe(), {"Inbox", "Teaching"}, s_requests);
    }
    static void TearDownTestSuite() {
        s_service.reset();
        s_dir.reset();
    }
    // What the service was asked to register since the last call; complete,
    // as the service writes each line before it answers.
    static std::vector<std::string> TakeRequests() {
        std::vector<std::string> lines = NTest::ReadLines(s_requests);
        std::vector<std::string> fresh(lines.begin() + static_cast<long>(std::min(s_taken, lines.size())), lines.end());
        s_taken = lines.size();
        return fresh;
    }

    static inline std::unique_ptr<NNetTest::CProcess> s_service;
    static inline std::unique_ptr<NTest::CTempDir> s_dir;
    static inline std::string s_requests;
    static inline std::size_t s_taken = 0;
#endif

    NTest::CHostDouble m_host;
};

} // namespace NListFacadeTest
