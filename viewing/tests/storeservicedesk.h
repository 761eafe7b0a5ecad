// Test support of the viewer: an offscreen viewer whose shared local
// database client talks to the study store's own service program in a
// process of its own, beside a second client that stands for another
// workstation.
#pragma once

#include "hostdouble.h"
#include "langbundles.h"
#include "offscreendesk.h"
#include "studylistservice.h"

#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace NViewTest {

class CStoreServiceViewerTest : public COffscreenViewerTest {
protected:
    // name: the pipe's own part, for each suite its own.
    void StartStore(const char* name) {
        ASSERT_NO_FATAL_FAILURE(NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"}));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        m_pipe = std::string("\\\\.\\pipe\\") + name + std::to_string(::getpid()) + "\\Database";
        ASSERT_NO_FATAL_FAILURE(NTest::StartStudyListService(LV_STORE_SERVICE, m_pipe, m_dir / "service.log",
                                                             m_service, m_other));
        ASSERT_NO_FATAL_FAILURE(Connect(m_pipe));
    }
    void TearDown() override {
        if (Manager() && Manager()->LocalClientSlot()) Manager()->LocalClientSlot()->Close();
        if (Manager()) Manager()->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        if (m_other) m_other->Close();
        m_other = ref_ptr<CSDB_Local_Client>();
        m_service.reset();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        COffscreenViewerTest::TearDown();
    }
    static CLVQueueGridMgr* Manager() { return dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config()); }
    // A new shared client of the workstation's own, as after a reconnection.
    void Connect(const std::string& pipe) {
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"viewer"));
        ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), NTest::kDeadlineMs), 1);
        Manager()->LocalClientSlot() = client;
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    NTest::CTempDir m_dir;
    std::string m_pipe;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_other;
    NTagWidgetsTest::BundleList m_bundles;
};

} // namespace NViewTest
