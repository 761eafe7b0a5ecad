// The store folders of a selection: asked of the local database in lists
// of 500 studies while a load's scope is open, answered from those lists
// (a study the store does not hold among them), and asked study by study
// outside the lists or the scope; a session double in process counts the
// requests. A load of many studies paints the windows waiting for it.
#include "hostdouble.h"
#include "offscreendesk.h"

#include "basecraft/gkey.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/risstudy.h"
#include "platform/ui/timerclock.h"
#include "platform/ui/wnd.h"
#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/storefolders.h"
#include "viewing/core/loaditem.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/dlgviewloadresult.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using NLocalServerTest::CRecordingServer;
using NLocalServerTest::SServerState;

// A session that records the lists asked for, and holds no study whose
// UID ends in 7. Each list takes the interface thread's task longer than
// the interval of its painting (on the timers' clock).
class CListingServer : public CRecordingServer {
public:
    using CRecordingServer::CRecordingServer;

protected:
    bool GetFilename(CGUID study, CString* folder) override {
        CRecordingServer::GetFilename(study, folder);
        if (study.ToString().Right(1) == L"7") folder->Empty();
        return true;
    }
    bool GetFilenames(const RG<CGUID>& studies, RG<CString>* folders) override {
        {
            std::lock_guard guard(m_state->lock);
            m_state->calls.push_back("GetFilenames:" + std::to_string(studies.GetSize()));
        }
        NUi::AdvanceTimerClock(kPaintWaitingEveryMs);
        folders->RemoveAll();
        for (const CGUID& study : studies) {
            const CString uid = study.ToString();
            folders->Add(uid.Right(1) == L"7" ? CString() : L"/studies/" + uid);
        }
        return true;
    }

public:
    std::shared_ptr<SServerState> m_state;
};

class StoreFolders : public NViewTest::COffscreenViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        const CString pipe = CString::FromUtf8("\\\\.\\pipe\\LvStoreFolders" + std::to_string(::getpid()) + "\\Database");
        m_listener = new NLocalServerTest::CListener(pipe, [state = m_state] {
            auto* server = new CListingServer(state);
            server->m_state = state;
            return server;
        });
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), pipe));
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", pipe));
        ASSERT_TRUE(CLVListFacade::LocalDBClient());
    }
    void TearDown() override {
        if (CLVQueueGridMgr* manager = dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config())) {
            if (manager->LocalClientSlot()) manager->LocalClientSlot()->Close();
            manager->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        }
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<NLocalServerTest::CListener>();
        COffscreenViewerTest::TearDown();
    }
    std::vector<std::string> TakeCalls() {
        std::lock_guard guard(m_state->lock);
        return std::exchange(m_state->calls, {});
    }
    static CGUID Uid(int i) { return CGUID(CString::FromUtf8("1.2.826.0.1.3680043.9.7135." + std::to_string(i))); }
    static ref_ptr<IRisBase> Study(const CGUID& uid) {
        ref_ptr<CRRisStudy> study(new CRRisStudy);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, uid);
        study->SetDcmSet(set);
        return ref_ptr<IRisBase>(study.get());
    }
    // The folder the store gives, or "none".
    static std::string Folder(const CGUID& uid) {
        CString folder = L"untouched";
        if (!NViewLoad::GetStoreFolder(CLVListFacade::LocalDBClient().get(), uid, &folder))
            return folder == L"untouched" ? "none" : "written on failure";
        return folder.ToUtf8();
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    std::shared_ptr<SServerState> m_state = std::make_shared<SServerState>();
    ref_ptr<NLocalServerTest::CListener> m_listener;
};

// A window that counts its paints.
class CCountingWindow : public CWnd {
public:
    int paints = 0;
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountingWindow, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(StoreFolders, ASelectionAsksInListsAndIsAnsweredFromThem) {
    RGR<IRisBase> items;
    for (int i = 0; i < 1200; ++i) items.Add(Study(Uid(i)).get());
    items.Add(Study(Uid(3)).get()); // twice: asked once
    items.Add(Study(CGUID()).get()); // no UID: not asked
    {
        const NViewLoad::CStoreFolderScope scope(items);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"GetFilenames:500", "GetFilenames:500", "GetFilenames:200"}));
        const struct {
            int study;
            std::string folder;
        } cases[] = {{0, "/studies/" + Uid(0).ToString().ToUtf8()},
                     {1199, "/studies/" + Uid(1199).ToString().ToUtf8()},
                     {17, "none"},
                     {3, "/studies/" + Uid(3).ToString().ToUtf8()}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.study);
            EXPECT_EQ(Folder(Uid(c.study)), c.folder);
        }
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{}) << "answered from the lists";
        // A study the selection did not name is asked alone.
        EXPECT_EQ(Folder(Uid(5000)), "/studies/" + Uid(5000).ToString().ToUtf8());
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"GetFilename:" + Uid(5000).ToString().ToUtf8()});
        EXPECT_EQ(Folder(CGUID()), "none");
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    }
    // Without a scope every study is asked alone.
    EXPECT_EQ(Folder(Uid(0)), "/studies/" + Uid(0).ToString().ToUtf8());
    EXPECT_EQ(Folder(Uid(7)), "none");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"GetFilename:" + Uid(0).ToString().ToUtf8(),
                                                     "GetFilename:" + Uid(7).ToString().ToUtf8()}));
}

// A window shown again while a load runs longer than the interval of painting
// is painted before the load ends, though nothing else runs meanwhile.
TEST_F(StoreFolders, ALongLoadPaintsTheWindowsThatWaitForIt) {
    CCountingWindow window;
    ASSERT_TRUE(window.CreateEx(0, WC_WND, L"worklist", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    window.Invalidate();
    const int before = window.paints;
    // Studies the store does not hold: each fails into the result dialog.
    RGR<IRisBase> items;
    for (int i = 0; i < 5; ++i) items.Add(Study(Uid(10 * i + 7)).get());
    RGQ<CLoadItem> loads;
    {
        CDlgViewLoadResult result(nullptr);
        const NViewLoad::CStoreFolderScope folders(items);
        NViewLoad::BuildLoadItems(items, &loads, &result, false, false);
        EXPECT_EQ(result.GetResult(), (RG<bool>{false, false, false, false, false})) << "each study failed";
    }
    EXPECT_TRUE(loads.IsEmpty());
    EXPECT_GT(window.paints, before);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"GetFilenames:5"});
    window.DestroyWindow();
}

} // namespace
