// The enterprise archive's study-level requests against a test SCP on our
// SCP association thread, which records every request it gets: the study
// status by N-SET and the C-MOVE of the study to the archive itself, only
// under a write or exclusive lock of the locking service's stand-in; the
// deletions of a study, of series and of images as N-EVENT-REPORTs of the
// system's deletion class, with the list told afterwards; an archive that
// refuses the association.
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "tagstream/net/command.h"
#include "tagstream/net/tests/storingscp.h"
#include "tagstream/sequence.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/sources/archive/studydeleterarcheon.h"
#include "tasklane/sources/archive/studysaverarcheon.h"
#include "tasklane/tests/archivetesting.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using Kinds = CBitMaskT<NDDicomIOD::EType>;

const wchar_t kStudy[] = L"1.2.826.0.1.3680043.9999.147.1";
const CGUID kListUid(L"1.2.826.0.1.3680043.9999.147.5");
const CGUID kClientUid(L"1.2.826.0.1.3680043.9999.147.6");
constexpr NDcm::CTag kLevel{0x0008, 0x0052};
constexpr NDcm::CTag kEventTypeID{0x0000, 0x1002};
constexpr NDcm::CTag kReferencedSeries{0x0008, 0x1115};

// One request as the SCP received it.
struct SSeen {
    NDcm::EMsg msg = NDcm::msgNone;
    CString sopClass;
    CString instance;
    CString destination;
    int eventType = -1;
    std::shared_ptr<NDcm::CSet> data;
};

// What the SCP saw, shared with its threads.
struct SArchiveNode {
    std::mutex lock;
    std::vector<SSeen> requests;
    std::vector<std::vector<CString>> proposals; // per association, the abstract syntaxes
    bool refuse = false;

    std::vector<SSeen> Requests() {
        std::lock_guard guard(lock);
        return requests;
    }
    std::vector<std::vector<CString>> Proposals() {
        std::lock_guard guard(lock);
        return proposals;
    }
};

// Accepts every context and answers every request with success, after
// recording it; refuses associations when told to.
class CRecordingScp : public NDcm::CThrobSCP {
public:
    CRecordingScp(std::unique_ptr<IDcmAssocAC> assoc, SArchiveNode* node)
        : NDcm::CThrobSCP(L"ArchiveScp", L"SCP", std::move(assoc), 30), m_node(node) {}

protected:
    CAssocResult AcceptAssoc() override {
        // The archive's own title, whatever the workstation's settings say.
        return m_node->refuse ? CAssocResult{true, 0x0101} : CAssocResult{};
    }
    void PrepareAccept() override {
        IDcmAssocAC* assoc = GetAssoc();
        std::vector<CString> classes;
        for (int i = 0; i < assoc->GetPresCtxtCount(); ++i) {
            classes.push_back(assoc->GetPresCtxt(i)->m_abstractSyntax.ToString());
            RG<CGUID> syntaxes;
            syntaxes.Add(NDcm::uidTSExplicitLittleEndian);
            syntaxes.Add(NDcm::uidTSImplicitLittleEndian);
            assoc->AcceptPresCtxt(i, syntaxes);
        }
        std::lock_guard guard(m_node->lock);
        m_node->proposals.push_back(classes);
    }
    void PerformSubOperations(NDcm::CStatus* status, const NDcm::CSet&, const CString&, int, RG<CGUID>*) override {
        status->SetValue(0x0110, L"no sub-operations here");
    }
    void OnCFindMoveGet(NDcm::CCommandRQ* rq, NDcm::CSet*) override {
        auto identifier = std::make_unique<NDcm::CSet>();
        if (!GetAssoc()->ReceiveDataSet(identifier.get(), nullptr)) return rq->SetProcessingFailure(L"no identifier");
        Record(*rq, std::move(identifier));
    }
    void OnNSet(NDcm::CCommandRQ* rq, std::unique_ptr<NDcm::CSet> data) override { Record(*rq, std::move(data)); }
    void OnNEventReport(NDcm::CCommandRQ* rq, std::unique_ptr<NDcm::CSet> data) override {
        Record(*rq, std::move(data));
    }

private:
    void Record(const NDcm::CCommandRQ& rq, std::unique_ptr<NDcm::CSet> data) {
        SSeen seen;
        seen.msg = rq.GetMsg();
        seen.sopClass = rq.GetUIDSopClass().ToString();
        seen.instance = rq.GetUIDSopInstance().ToString();
        seen.destination = rq.GetSet().GetString(NDcm::tagMoveDestination);
        rq.GetSet().GetValue(kEventTypeID, &seen.eventType);
        seen.data = std::move(data);
        std::lock_guard guard(m_node->lock);
        m_node->requests.push_back(seen);
    }

    SArchiveNode* m_node;
};

class ArchiveScpTest : public NArchiveTest::CArchiveFixture {
protected:
    void SetUp() override {
        CArchiveFixture::SetUp();
        m_server = std::make_unique<NNetTest::CScpServer>(
            [this](std::unique_ptr<IDcmAssocAC> assoc) { return new CRecordingScp(std::move(assoc), &m_node); });
        ASSERT_TRUE(m_server->IsListening());
        m_list = ref_ptr<NSourceTest::CTestList>(new NSourceTest::CTestList(kListUid.ToString().GetString()));
        m_client = ref_ptr<CClientArcheon>(
            new CClientArcheon(m_list.get(), Archive(L"ARCHIVE147", m_server->Port(), L"arch1"), kClientUid));
    }
    void TearDown() override {
        m_client = ref_ptr<CClientArcheon>();
        m_server.reset();
        m_list = ref_ptr<NSourceTest::CTestList>();
        CArchiveFixture::TearDown();
    }
    // The service with this workstation's lock of the type on the study.
    std::unique_ptr<NArchiveTest::CLockingStandIn> Service(const std::string& lockType) {
        auto service = std::make_unique<NArchiveTest::CLockingStandIn>(
            m_dir.Path(), "ARCHIVE147", "arch1",
            std::vector<std::string>{CString(kStudy).ToUtf8() + ":" + lockType + ":" +
                                     NGUserInfo::GetComputerNameW().ToUtf8() + ":" +
                                     NGUserInfo::GetUserNameW().ToUtf8()});
        EXPECT_TRUE(service->IsListening());
        UseService(service->Port());
        return service;
    }
    // A study as loaded from the archive: one CT image, the status "READ".
    static std::unique_ptr<CDStudy> LoadedStudy() {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.2");
        set->InsertValue(NDcm::tagSOPInstanceUID, L"1.2.826.0.1.3680043.9999.147.1.1.1");
        set->InsertValue(NDcm::tagStudyInstanceUID, kStudy);
        set->InsertValue(NDcm::tagSeriesInstanceUID, L"1.2.826.0.1.3680043.9999.147.1.1");
        auto study = std::make_unique<CDStudy>();
        auto image = std::make_unique<CDImage>(std::move(set));
        image->MarkChanged(false);
        study->AddIOD(std::move(image));
        study->SetStatusID(L"READ");
        study->MarkChanged(false);
        return study;
    }
    bool WaitServed(int count) {
        return NTest::WaitUntil([&] { return m_server->Served() >= count && m_server->WaitIdle(0); });
    }
    template <class T>
    static ref_ptr<IRisBase> Item(NDcm::CTag tag, const wchar_t* uid) {
        ref_ptr<T> item(new T);
        item->GetDcmSet().InsertValue(tag, uid);
        return ref_ptr<IRisBase>(item.get());
    }

    SArchiveNode m_node;
    std::unique_ptr<NNetTest::CScpServer> m_server;
    ref_ptr<NSourceTest::CTestList> m_list;
    ref_ptr<CClientArcheon> m_client;
};

// The status alone under a write lock: one N-SET with the status, then a
// C-MOVE of the study to the archive's own AE title, on an association
// that proposes the study's class and the two study-level classes only.
TEST_F(ArchiveScpTest, AStatusAloneGoesAsNSetThenAMoveToTheArchiveItself) {
    const auto service = Service("Write");
    NSourceTest::CEventRecorder recorder;
    std::unique_ptr<CDStudy> study = LoadedStudy();
    CStudySaverArcheon saver(m_client.get());
    ASSERT_TRUE(saver.Save(*study, Kinds::FromBits(0x002)));
    ASSERT_TRUE(WaitServed(1));

    const std::vector<SSeen> seen = m_node.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, NDcm::msgNSet);
    EXPECT_EQ(seen[0].sopClass, L"1.2.840.10008.3.1.2.3.1");
    EXPECT_EQ(seen[0].instance, kStudy);
    ASSERT_TRUE(seen[0].data);
    EXPECT_EQ(seen[0].data->GetString(NDcm::tagStudyStatusID), L"READ");
    EXPECT_EQ(seen[0].data->GetSize(), 1);
    EXPECT_EQ(seen[1].msg, NDcm::msgCMove);
    EXPECT_EQ(seen[1].sopClass, L"1.2.840.10008.5.1.4.1.2.2.2");
    EXPECT_EQ(seen[1].destination, L"ARCHIVE147");
    ASSERT_TRUE(seen[1].data);
    EXPECT_EQ(seen[1].data->GetString(NDcm::tagStudyInstanceUID), kStudy);
    EXPECT_EQ(seen[1].data->GetString(kLevel), L"STUDY");
    const auto proposals = m_node.Proposals();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], (std::vector<CString>{L"1.2.840.10008.5.1.4.1.1.2", L"1.2.840.10008.3.1.2.3.1",
                                                  L"1.2.840.10008.5.1.4.1.2.2.2"}));
    EXPECT_EQ(service->Count("RetrieveLockType"), 1);
    // The list hears of the saved study.
    ASSERT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(recorder.Events()[0].listUid, kListUid.ToString().ToUtf8());
    EXPECT_EQ(recorder.Events()[0].clientUid, kClientUid.ToString().ToUtf8());
}

// Under a read lock, or none, the workstation may not change the status:
// nothing is asked of the archive, and the save still succeeds.
TEST_F(ArchiveScpTest, WithoutAWriteLockNoStatusIsSent) {
    for (const char* lock : {"Read", "None"}) {
        SCOPED_TRACE(lock);
        const auto service = Service(lock);
        std::unique_ptr<CDStudy> study = LoadedStudy();
        CStudySaverArcheon saver(m_client.get());
        EXPECT_TRUE(saver.Save(*study, Kinds::FromBits(0x002)));
    }
    ASSERT_TRUE(WaitServed(2));
    EXPECT_TRUE(m_node.Requests().empty());
    // Nor are the study-level classes proposed.
    for (const auto& classes : m_node.Proposals())
        EXPECT_EQ(classes, std::vector<CString>{L"1.2.840.10008.5.1.4.1.1.2"});
}

// Two series and three images: the series request first, then the images'
// one, each an N-EVENT-REPORT of type 8 of the deletion class, on one
// association kept for the next deletion, which deletes the whole study.
TEST_F(ArchiveScpTest, DeletionsGoAsEventReportsSeriesFirst) {
    NSourceTest::CEventRecorder recorder;
    CStudyDeleterArcheon deleter(m_client.get());
    RGR<IRisBase> items;
    for (const wchar_t* uid : {L"2.25.1471", L"2.25.1472"})
        items.Add(Item<CRRisSeries>(NDcm::tagSeriesInstanceUID, uid).get());
    for (const wchar_t* uid : {L"2.25.14711", L"2.25.14712", L"2.25.14721"})
        items.Add(Item<CRRisImage>(NDcm::tagSOPInstanceUID, uid).get());
    ASSERT_TRUE(deleter.Delete(CGUID(kStudy), items));
    // Items of a study alone mean the whole study.
    RGR<IRisBase> whole;
    whole.Add(Item<CRRisStudy>(NDcm::tagStudyInstanceUID, kStudy).get());
    ASSERT_TRUE(deleter.Delete(CGUID(kStudy), whole));

    const std::vector<SSeen> seen = m_node.Requests();
    ASSERT_EQ(seen.size(), 3u);
    for (const SSeen& request : seen) {
        EXPECT_EQ(request.msg, NDcm::msgNEventReport);
        EXPECT_EQ(request.sopClass, L"1.2.999.31.4107.3.1.2.3.1");
        EXPECT_EQ(request.instance, kStudy);
        EXPECT_EQ(request.eventType, 8);
        ASSERT_TRUE(request.data);
    }
    EXPECT_EQ(seen[0].data->GetString(kLevel), L"SERIES");
    const NDcm::CSequence* series = seen[0].data->GetSequence(kReferencedSeries);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->GetSize(), 2);
    EXPECT_EQ(series->GetAt(1).GetString(NDcm::tagSeriesInstanceUID), L"2.25.1472");
    EXPECT_EQ(seen[1].data->GetString(kLevel), L"IMAGE");
    const NDcm::CSequence* images = seen[1].data->GetSequence(NDcm::tagReferencedImageSequence);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->GetSize(), 3);
    EXPECT_EQ(images->GetAt(0).GetString(NDcm::tagReferencedSOPInstanceUID), L"2.25.14711");
    EXPECT_EQ(seen[2].data->GetString(kLevel), L"STUDY");
    EXPECT_EQ(seen[2].data->GetSize(), 1);
    EXPECT_EQ(m_node.Proposals(), (std::vector<std::vector<CString>>{{L"1.2.999.31.4107.3.1.2.3.1"}}));
    EXPECT_EQ(recorder.Events().size(), 2u);
}

// Only studies this archive holds, by their Retrieve AE Title, get a deleter.
TEST_F(ArchiveScpTest, DeletersAreGivenForThisArchivesStudiesOnly) {
    const struct {
        const wchar_t* study;
        const wchar_t* retrieveAe;
        bool given;
    } items[] = {
        {kStudy, L"ARCHIVE147", true},
        {kStudy, L"archive147", false},
        {kStudy, L"OTHER", false},
        {L"not a uid", L"ARCHIVE147", false},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(CString(i.retrieveAe).ToUtf8());
        ref_ptr<CRRisStudy> item(new CRRisStudy);
        item->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, i.study);
        item->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0054), i.retrieveAe);
        EXPECT_EQ(m_client->CreateStudyDeleter(ref_ptr<IRisBase>(item.get())) != nullptr, i.given);
    }
}

// An archive that refuses the association: false, one error, no event.
TEST_F(ArchiveScpTest, ARefusedDeletionTellsNobody) {
    m_node.refuse = true;
    NSourceTest::CEventRecorder recorder;
    CStudyDeleterArcheon deleter(m_client.get());
    EXPECT_FALSE(deleter.Delete(CGUID(kStudy), RGR<IRisBase>()));
    EXPECT_EQ(m_log.Count({"failed to establish association with ARCHIVE147 at 127.0.0.1"}), 1);
    EXPECT_TRUE(m_node.Requests().empty());
    EXPECT_TRUE(recorder.Events().empty());
}

} // namespace
