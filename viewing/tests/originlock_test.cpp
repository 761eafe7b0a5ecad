// A Direct View origin's lock and the command that views a whole origin,
// against the study store's own service in a process of its own, where a
// second client stands for another workstation: one holder at a time, the
// holder named to the others, given back only through the connection that
// took it; the command opens nothing without Direct View, a chosen origin
// or while a viewer desktop shows, and tells the user who holds a refused
// origin.
#include "boxreader.h"
#include "storeservicedesk.h"

#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ViewerOriginLock : public NViewTest::CStoreServiceViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(StartStore("LvOrigin"));
        m_reader = std::make_unique<NViewTest::CBoxReader>();
    }
    void TearDown() override {
        m_reader.reset();
        CViewCommandHandler::SetOriginChooser(nullptr);
        CStoreServiceViewerTest::TearDown();
    }
    // Whether the other workstation gets the origin (and gives it back at once).
    bool OtherGets(const wchar_t* aeTitle, const wchar_t* host) {
        EDBError error{};
        CString user, computer;
        COleDateTime since;
        if (!m_other->GetOriginLock(aeTitle, host, L"other", &error, &user, &computer, &since)) return false;
        m_other->ReleaseOriginLock(aeTitle, host);
        return true;
    }
    void EnableDirectView(bool on) {
        CGKey key;
        ASSERT_TRUE(key.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", true));
        ASSERT_TRUE(key.SetTagBool(L"Enabled", on));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
    }

    std::unique_ptr<NViewTest::CBoxReader> m_reader;
};

TEST_F(ViewerOriginLock, OneHolderAtATimeNamedToTheOthersAndGivenBackByItsOwnConnection) {
    {
        CAutoOriginLock none{CString(), CString()};
        EXPECT_FALSE(none.Acquire(CLVListFacade::LocalDBClient())) << "no origin, no lock";
        EXPECT_TRUE(none.GetHolderText().IsEmpty());
    }
    {
        CAutoOriginLock held(L"PACS", L"pacs.example");
        ASSERT_TRUE(held.Acquire(CLVListFacade::LocalDBClient()));
        EXPECT_TRUE(held.IsHeld());
        EXPECT_FALSE(OtherGets(L"PACS", L"pacs.example"));
        EXPECT_TRUE(OtherGets(L"PACS", L"other.example")) << "another origin is free";
        {
            // The other workstation's try is refused with the holder named.
            CAutoOriginLock refused(L"PACS", L"pacs.example");
            EXPECT_FALSE(refused.Acquire(m_other));
            EXPECT_FALSE(refused.IsHeld());
            const std::string text = refused.GetHolderText().ToUtf8();
            EXPECT_NE(text.find("The study cannot be changed now: "), std::string::npos) << text;
            EXPECT_NE(text.find("lock error 5)"), std::string::npos) << text;
        }
        EXPECT_FALSE(OtherGets(L"PACS", L"pacs.example")) << "a refused lock gives nothing back";
    }
    EXPECT_TRUE(OtherGets(L"PACS", L"pacs.example")) << "given back when it went";

    // Reconnected meanwhile: the lock is not the new connection's to give
    // back; it goes with the session that took it.
    NTest::CLogCapture log(m_dir / "origin.log");
    ref_ptr<CSDB_Local_Client> first;
    {
        CAutoOriginLock held(L"PACS", L"pacs.example");
        first = CLVListFacade::LocalDBClient();
        ASSERT_TRUE(held.Acquire(first));
        ASSERT_NO_FATAL_FAILURE(Connect(m_pipe));
    }
    EXPECT_EQ(log.Logged(32269),
              std::vector<std::string>{
                  "No need to release origin lock for PACS(pacs.example) because no connection with local database"});
    EXPECT_FALSE(OtherGets(L"PACS", L"pacs.example"));
    first->Close();
    first = ref_ptr<CSDB_Local_Client>();
    EXPECT_TRUE(NTest::WaitUntil([&] { return OtherGets(L"PACS", L"pacs.example"); }))
        << "given back when its holder's session ended";
}

TEST_F(ViewerOriginLock, TheOriginViewAsksOnlyWithDirectViewAndTellsWhoHoldsARefusedOrigin) {
    int asked = 0;
    CString chosenTitle, chosenHost;
    CViewCommandHandler::SetOriginChooser([&](CWnd*, CString* aeTitle, CString* host) {
        ++asked;
        *aeTitle = chosenTitle;
        *host = chosenHost;
        return true;
    });
    const auto view = [] {
        CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdViewFromOrigin, CN_COMMAND, nullptr,
                                                  nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(EnableDirectView(false));
    view();
    EXPECT_EQ(asked, 0) << "without Direct View nothing is asked";

    ASSERT_NO_FATAL_FAILURE(EnableDirectView(true));
    view();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_reader->Take().empty()) << "no origin chosen: nothing opens";
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);

    // The other workstation holds the origin.
    EDBError error{};
    CString user, computer;
    COleDateTime since;
    ASSERT_TRUE(m_other->GetOriginLock(L"PACS", L"pacs.example", L"other", &error, &user, &computer, &since));
    chosenTitle = L"PACS";
    chosenHost = L"pacs.example";
    NTest::CLogCapture log(m_dir / "refused.log");
    view();
    const std::vector<NViewTest::SBox> boxes = m_reader->Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Direct View");
    EXPECT_EQ(boxes[0].text.rfind("The data of the origin PACS (pacs.example) is being viewed on another workstation:\n"
                                  "The study cannot be changed now: " +
                                      user.ToUtf8() + " on computer " + computer.ToUtf8(),
                                  0),
              0u)
        << boxes[0].text;
    EXPECT_EQ(log.Logged(32231), std::vector<std::string>{"Could not obtain lock for origin: PACS(pacs.example)"});
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);
}

} // namespace
