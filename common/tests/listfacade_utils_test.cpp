// The helpers that work through the manager and the shared client: the
// active control's refresh, resetting every control's query, the folders of
// a control's database and whether a study is complete in the local one.
#include "common/services/commonutils.h"
#include "listfacade_fixture.h"
#include "modelcore/studyloader.h"
#include "orderlink/rconnection.h"
#include "orderlink/rislists.h"
#include "orderlink/studydeleter.h"
#include "orderlink/tests/stublistctrl.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NListFacadeTest::CListFacadeTest;
using NListFacadeTest::ServicePipe;

// The cases below rely on the local service holding this study; the UID ending in 799 further down
// is the one it must not hold.
const wchar_t* const kHeldStudy = L"1.2.826.0.1.3680043.2.700";

// Records what it is asked to do; hands out its list.
class CCallsListCtrl : public CStubListCtrl {
public:
    using CStubListCtrl::CStubListCtrl;
    // Reports success, as CancelCommand does, so a caller that stops on a failed step still goes
    // through its whole sequence.
    bool ResetQuery(bool flag) override {
        calls.push_back(flag ? "reset true" : "reset false");
        return true;
    }
    bool CancelCommand(long id) override {
        calls.push_back("cancel " + std::to_string(id));
        return true;
    }
    void ForceUpdate() override { calls.push_back("force"); }

    // One log for all three calls, so a test can compare their order as well as their arguments.
    std::vector<std::string> calls;
};

// A study list that answers every query with the counts it is given (none:
// no result), or fails.
class CCountsList : public CRRisStudyList {
public:
    CString GetDescription() override { return L"counted studies"; }
    CGUID GetUID() override { return CGUID(L"1.2.826.0.1.3680043.2.701"); }
    ERisListType GetListType() override { return RIS_LIST_STUDIES_LOCAL; }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }
    // Three outcomes are kept apart: a failed query returns false, an empty answer returns true
    // and adds nothing, and a normal one adds a single study. The query is noted before any of
    // these, so lastQuery is filled even when the call fails.
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        // Joins the query level and the study UID with a space, giving for example "STUDY
        // 1.2.826.0.1.3680043.2.700".
        lastQuery = query.GetString(NDcm::CTag(0x0008, 0x0052)) + L" " + query.GetString(NDcm::tagStudyInstanceUID);
        if (fail) return false;
        if (!answer) return true;
        auto study = std::make_unique<NDcm::CSet>();
        // A negative count leaves the attribute out altogether, which is not the same as reporting
        // 0: a 0 would be inserted.
        if (series >= 0) study->InsertValue(NDcm::tagNumberOfStudyRelatedSeries, series);
        if (instances >= 0) study->InsertValue(NDcm::tagNumberOfStudyRelatedInstances, instances);
        results->Add(std::move(study));
        return true;
    }

    bool fail = false, answer = true;
    int series = -1, instances = -1;
    CString lastQuery;
};

// A list whose items come from a database session of their own.
class CConnectedList : public CCountsList, public IRConnection {
public:
    // The client may be null: the list then still offers the connection interface but has no
    // session behind it, and both getters return null.
    explicit CConnectedList(ref_ptr<CSDB_Local_Client> client) : m_client(std::move(client)) {}
    ref_ptr<CSDB_QR_Client> GetQRClient() override { return ref_ptr<CSDB_QR_Client>(m_client.get()); }
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override { return m_client; }

private:
    ref_ptr<CSDB_Local_Client> m_client;
};

class ListFacadeUtils : public CListFacadeTest {
protected:
    // The manager is fetched through the facade and not owned here, so its default is cleared at
    // both ends of a test to keep one test's control from carrying over into the next.
    void SetUp() override {
        CListFacadeTest::SetUp();
        m_mgr = CLVListFacade::Config();
        m_mgr->SetDefault(nullptr);
    }
    void TearDown() override {
        m_mgr->SetDefault(nullptr);
        // Runs for both grids whatever the test did, so Unregister also has to accept a grid that
        // was never registered, as m_b is in the first test. The controllers were locals of the
        // test body and are out of scope by now, hence the detaching.
        for (CUIQueueGrid* grid : {m_a.get(), m_b.get()}) {
            m_mgr->Unregister(grid);
            grid->SetListCtrl(nullptr);
        }
        CListFacadeTest::TearDown();
    }

    ILVQueueGridMgr* m_mgr = nullptr;
    ref_ptr<CUIQueueGrid> m_a{new CUIQueueGrid}, m_b{new CUIQueueGrid};
};

TEST_F(ListFacadeUtils, RefreshAndResetReachTheControlsListControllers) {
    ref_ptr<CCallsListCtrl> first(new CCallsListCtrl), second(new CCallsListCtrl);
    // Neither grid has a list controller yet and no default is set; this call only has to return
    // without effect.
    NLVCommonUtils::QueueGridForceUpdate();
    m_a->SetListCtrl(first.get());
    m_b->SetListCtrl(second.get());
    // Both grids have a controller but only m_b is active, so the single "force" must land in the
    // second log.
    m_mgr->SetActive(m_b.get());
    NLVCommonUtils::QueueGridForceUpdate();
    EXPECT_EQ(first->calls, std::vector<std::string>{});
    EXPECT_EQ(second->calls, std::vector<std::string>{"force"});

    // Only registered controls; each cancels all its commands first.
    second->calls.clear();
    // A registered control without a list controller: ResetQueries has to pass over it.
    ref_ptr<CUIQueueGrid> bare(new CUIQueueGrid);
    m_mgr->Register(m_a.get());
    m_mgr->Register(bare.get());
    // m_b is still the active control but was never registered, so its empty log shows that the
    // reset goes by registration and not by activity.
    m_mgr->ResetQueries();
    // TearDown knows only m_a and m_b, so this local grid has to be taken out of the manager here.
    m_mgr->Unregister(bare.get());
    EXPECT_EQ(first->calls, (std::vector<std::string>{"cancel 0", "reset true"}));
    EXPECT_EQ(second->calls, std::vector<std::string>{});
}

// The control's own database session when its list has one, else the
// shared client.
TEST_F(ListFacadeUtils, FoldersComeFromTheListsOwnSessionFirst) {
    RG<CString> folders;
    // No service has been started, and neither a null control nor one without a controller can
    // supply a session, so both calls must fail.
    EXPECT_FALSE(NLVCommonUtils::GetFolders(&folders, nullptr));
    EXPECT_FALSE(NLVCommonUtils::GetFolders(&folders, m_a.get()));

    PointServicesAt(ServicePipe());
    StartService();
    // This list does not implement IRConnection, so the folders can only come from the shared
    // client.
    ref_ptr<CCallsListCtrl> plain(new CCallsListCtrl(ref_ptr<IRisList>(new CCountsList)));
    m_a->SetListCtrl(plain.get());
    ASSERT_TRUE(NLVCommonUtils::GetFolders(&folders, m_a.get()));
    EXPECT_EQ(folders, (RG<CString>{L"Inbox", L"Teaching"}));

    NTest::CTempDir dir;
    // A second service on its own pipe, with a different folder, lets the result tell which
    // session answered.
    const CString otherPipe = ServicePipe() + L"Other";
    const auto other = RunService(otherPipe, {"Elsewhere"}, dir / "requests.txt");
    ASSERT_TRUE(other);
    ref_ptr<CSDB_Local_Client> own(new CSDB_Local_Client(L"own"));
    ASSERT_EQ(own->Open(CSProtocol::typeNamedPipe, otherPipe.GetString(), 10000), 1);
    ref_ptr<CCallsListCtrl> connected(new CCallsListCtrl(ref_ptr<IRisList>(new CConnectedList(own))));
    m_a->SetListCtrl(connected.get());
    ASSERT_TRUE(NLVCommonUtils::GetFolders(&folders, m_a.get()));
    EXPECT_EQ(folders, RG<CString>{L"Elsewhere"});

    // Offering the connection interface is not enough: with a null client behind it the lookup
    // falls back to the shared one.
    ref_ptr<CCallsListCtrl> unconnected(new CCallsListCtrl(ref_ptr<IRisList>(new CConnectedList({}))));
    m_a->SetListCtrl(unconnected.get());
    ASSERT_TRUE(NLVCommonUtils::GetFolders(&folders, m_a.get()));
    EXPECT_EQ(folders, (RG<CString>{L"Inbox", L"Teaching"}));
    // Closed while the second service is still running; the list controller's list holds this
    // client too.
    own->Close();
}

// The local record holds 3 series and 40 instances.
TEST_F(ListFacadeUtils, AStudyIsLocalWhenNoSourceReportsMore) {
    PointServicesAt(ServicePipe());
    StartService();
    struct SCase {
        const char* name;
        const wchar_t* study;
        bool fail, answer;
        int series, instances;
        bool local;
    };
    // Measured against 3 series and 40 instances, one count above the local one is enough for
    // false: 3 and 41 fails on instances, 4 and 40 on series. Fewer, missing or no results count
    // as nothing more to fetch. A failed query gives false even with equal counts set, since the
    // list returns before it adds them.
    const SCase cases[] = {
        {"one instance more at the source", kHeldStudy, false, true, 3, 41, false},
        {"one series more at the source", kHeldStudy, false, true, 4, 40, false},
        {"the same counts", kHeldStudy, false, true, 3, 40, true},
        {"fewer at the source", kHeldStudy, false, true, 2, 12, true},
        {"no counts at the source", kHeldStudy, false, true, -1, -1, true},
        {"no result at the source", kHeldStudy, false, false, -1, -1, true},
        {"the source's query fails", kHeldStudy, true, true, 3, 40, false},
        {"absent locally", L"1.2.826.0.1.3680043.2.799", false, true, 1, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<CCountsList> list(new CCountsList);
        list->fail = c.fail;
        list->answer = c.answer;
        list->series = c.series;
        list->instances = c.instances;
        EXPECT_EQ(NLVCommonUtils::IsStudyInLocalDatabase(ref_ptr<IRisList>(list.get()), CGUID(c.study)), c.local);
    }
    // A fresh list, left at its defaults, answers with a study without counts, which still counts
    // as local; what matters here is that the source was asked at study level for exactly this
    // UID.
    ref_ptr<CCountsList> list(new CCountsList);
    ASSERT_TRUE(NLVCommonUtils::IsStudyInLocalDatabase(ref_ptr<IRisList>(list.get()), CGUID(kHeldStudy)));
    EXPECT_EQ(list->lastQuery, CString(L"STUDY ") + kHeldStudy);
    // Without a list to ask, the answer is false although the study is held locally.
    EXPECT_FALSE(NLVCommonUtils::IsStudyInLocalDatabase(ref_ptr<IRisList>(), CGUID(kHeldStudy)));
}

} // namespace
