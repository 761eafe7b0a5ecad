// The viewer's database event client under ThreadSanitizer: its loader's
// command waits for the user-interface thread while that very thread ends
// the client, and events queue commands on another thread while the client
// ends; each ends without a hang and without a data race.
#include "registry_fixture.h"

#include "basecraft/gkey.h"
#include "basecraft/messages.h"
#include "paneforge/framework/desktop.h"
#include "platform/sync.h"
#include "svcbridge/database/dbevents.h"
#include "viewing/core/viewingdbclient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// A desktop without windows: the client only has to know it.
class CBareDeskTop : public CUIDeskTop {
public:
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd*) override { return nullptr; }
    BOOL OnViewportCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }
};

class LiveLoadThreads : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        // This thread is the user-interface thread; it runs no message unless a test says so.
        NMessageImpl::InitMsg();
        // No service listens there: the client knows its desktop and gets no events.
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface",
                                      CString::FromUtf8("\\\\.\\pipe\\LvNoDatabase" + std::to_string(::getpid()))));
        m_client = new CViewing_DB_Client;
        EXPECT_FALSE(m_client->Connect(&m_desk));
    }
    void TearDown() override {
        m_client = ref_ptr<CViewing_DB_Client>();
        NMessageImpl::ExitMsg();
        NTest::CRegistryTest::TearDown();
    }
    static CSDB_EventNewImageLockedStudy2 Event(int n) {
        const CString uid = CString::FromUtf8("1.2.826.0.1.3680043.159.1." + std::to_string(n));
        return CSDB_EventNewImageLockedStudy2(L"MODALITY", L"modality.example", CGUID(L"1.2.826.0.1.3680043.159"),
                                              CGUID(L"1.2.826.0.1.3680043.159.1"), RG<CGUID>{CGUID(uid)},
                                              RG<CString>{L"/nonexistent/" + uid});
    }

    CBareDeskTop m_desk;
    ref_ptr<CViewing_DB_Client> m_client;
};

TEST_F(LiveLoadThreads, EndingTheClientEndsACommandThatWaitsForThisThread) {
    ASSERT_TRUE(m_client->QueueNewImages(Event(1)));
    // The command's first step waits in the channel for this thread.
    ASSERT_EQ(NPlat::WaitForSingleObject(NMessageImpl::GetMessageEvent(), 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(m_client->IsProcessing());
    m_client->Terminate();
    EXPECT_FALSE(m_client->IsProcessing());
    EXPECT_FALSE(m_client->QueueNewImages(Event(2))) << "an ended client queues nothing";
    // The step that was not taken is dropped undone.
    NMessageImpl::DispatchMessages();
    EXPECT_TRUE(m_client->IsTerminated());
}

TEST_F(LiveLoadThreads, EventsQueueWhileTheClientEnds) {
    std::atomic<int> queued{0};
    std::atomic<bool> started{false};
    std::thread events([&] {
        for (int i = 0; i < 200; ++i) {
            if (m_client->QueueNewImages(Event(i))) ++queued;
            started = true;
        }
    });
    while (!started) std::this_thread::yield();
    m_client->Terminate();
    events.join();
    EXPECT_GT(queued.load(), 0);
    EXPECT_FALSE(m_client->IsProcessing());
}

} // namespace
