// The report fetcher against OrderLink's scripted RIS implementations: one
// message per study in order, failed queries logged and not delivered, the
// safe result only with one retrieving implementation, and a terminated
// fetcher that stops after the entry it was on.
#include "reports_fixture.h"

#include "reports/reportfetcher.h"

#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "modeltest.h"
#include "orderlink/risitems.h"
#include "orderlink/risresult.h"
#include "platform/sync.h"
#include "tagstream/set.h"

namespace {

// Registers its own address for its whole lifetime, so it must be created before the messages are
// dispatched and must not be copied. It keeps only the indexes, in the order of arrival.
class CFetchedRecorder : public TIObserver<CMsgReportFetchedEvent> {
public:
    CFetchedRecorder() { CMsgReportFetchedEvent::AttachObserver(this); }
    ~CFetchedRecorder() { CMsgReportFetchedEvent::DetachObserver(this); }
    void OnNotify(const CMsgReportFetchedEvent& message) override { indexes.push_back(message.GetIndex()); }
    std::vector<int> indexes;
};

std::unique_ptr<CDStudy> RisStudy(const wchar_t* studyId, const wchar_t* uid) {
    auto study = std::make_unique<CDStudy>();
    study->AddIOD(std::make_unique<CDImage>(NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.7"},
                                                            {NDcm::tagSOPInstanceUID, CString(uid) + L".1"},
                                                            {NDcm::tagStudyInstanceUID, uid},
                                                            {NDcm::tagSeriesInstanceUID, CString(uid) + L".2"},
                                                            {NDcm::tagStudyID, studyId},
                                                            {NDcm::tagPatientName, L"Fetch^Test"},
                                                            {NDcm::tagPatientID, L"PF1"}})));
    return study;
}

class ReportFetcher : public NTest::CReportsTest {
protected:
    void SetUp() override {
        NTest::CReportsTest::SetUp();
        NMessageImpl::InitMsg();
    }
    // The reverse of SetUp: messages end before the base fixture takes down what it set up.
    void TearDown() override {
        NMessageImpl::ExitMsg();
        NTest::CReportsTest::TearDown();
    }
    // Implementation A answers the result queries: three results of two
    // interpretations each, nothing for study "bad", no interpretations for
    // result "2".
    void InstallScriptedRis(NTest::CReportsTest::EServing retrieving, DWORD retrieveAnswer) {
        // Results, interpretations and storing are each served by one implementation in every
        // test. Only the number serving retrieval varies, and that decides whether a safe result
        // is asked for.
        InstallRis({{RIS_FUNC_RESULT, kOnce},
                    {RIS_FUNC_INTERPRETATION, kOnce},
                    {RIS_FUNC_RESULT_RETRIEVE, retrieving},
                    {RIS_FUNC_RESULT_STORE, kOnce}});
        // Both implementations get the same script, so it does not matter which one is asked. A
        // failed ASSERT in here leaves only this helper, not the test that called it.
        for (const wchar_t* name : {L"HIS_RIS\\Implementation\\A", L"HIS_RIS\\Implementation\\B"}) {
            CGKey key;
            ASSERT_TRUE(key.OpenVestral(name, true));
            // Read at each query: the implementations were made when the RIS layer started.
            ASSERT_TRUE(key.SetTagDWORD(L"AnswerQueryResult", static_cast<DWORD>(RIS_S_FOUND)));
            ASSERT_TRUE(key.SetTagDWORD(L"AnswerQueryInterpretation", static_cast<DWORD>(RIS_S_FOUND)));
            ASSERT_TRUE(key.SetTagDWORD(L"AnswerRetrieveResult", retrieveAnswer));
            ASSERT_TRUE(key.SetTagDWORD(L"Results", 3));
            ASSERT_TRUE(key.SetTagDWORD(L"Interpretations", 2));
            // The two lists name different things: study ids here, result ids on the next line.
            ASSERT_TRUE(key.SetTagRGCString(L"FailResultsOf", {L"bad"}));
            ASSERT_TRUE(key.SetTagRGCString(L"FailInterpretationsOf", {L"2"}));
        }
    }
    // Runs the fetcher over the studies to its end, serving the messages as
    // the user-interface thread does.
    void RunToEnd(CReportFetcher* fetcher, CFetchedRecorder* recorder) {
        // Starts the thread, waits for its end and only then dispatches what it posted. The
        // recorder is therefore filled on the test's own thread, through its registration as
        // observer, and its vector needs no lock.
        ASSERT_TRUE(fetcher->CreateThreadEx(nullptr, false));
        ASSERT_TRUE(fetcher->IsThreadTerminated(INFINITE_TICK));
        // Repeats until a round handles nothing, so messages posted while others are being handled
        // are served too.
        while (NMessageImpl::DispatchMessages() > 0) {
        }
        (void)recorder;
    }
};

TEST_F(ReportFetcher, EachStudyOnceFailuresLoggedAndLeftUnfetched) {
    InstallScriptedRis(kOnce, 0x00040010u);
    std::unique_ptr<CDStudy> studies[] = {RisStudy(L"S1", L"2.25.701"), RisStudy(L"bad", L"2.25.702"),
                                          RisStudy(L"S3", L"2.25.703")};
    CFetchedRecorder recorder;
    ref_ptr<CReportFetcher> fetcher(new CReportFetcher);
    // A worklist data set: its own values where the study has none, creators left out.
    NDcm::CSet extra;
    // The study has no value for this tag, so "ACC-W" must arrive in the RIS study. The study id
    // on the next line meets an existing "S1" and must lose.
    extra.InsertValue(NDcm::CTag(0x0008, 0x0050), L"ACC-W");
    extra.InsertValue(NDcm::tagStudyID, L"not taken");
    // AddStudy returns the position of the entry, counted from 0. The same number comes back in
    // the messages and is what GetFetched takes.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(fetcher->AddStudy(studies[i].get(), i == 0 ? &extra : nullptr), i);

    ref_ptr<IRisStudy> study;
    ref_ptr<IRisSafeResult> safe;
    EXPECT_FALSE(fetcher->GetFetched(0, &study, &safe)) << "not started";
    RunToEnd(fetcher.get(), &recorder);
    // Index 1 is announced although its result query failed. The message says only that an entry
    // is finished; GetFetched tells whether there is anything to show.
    EXPECT_EQ(recorder.indexes, (std::vector<int>{0, 1, 2}));

    EXPECT_FALSE(fetcher->GetFetched(1, &study, &safe)) << "its result query failed";
    EXPECT_EQ(Logged(31751).size(), 1u);
    // Result 2's interpretations failed for both fetched studies; result 3 was still asked.
    const std::vector<std::string> failed = Logged(31752);
    // One line for each of the two fetched studies. The study "bad" never gets as far as its
    // interpretations.
    ASSERT_EQ(failed.size(), 2u);
    for (const std::string& line : failed) EXPECT_NE(line.find("Query Interpretation Failed for Result 2"), std::string::npos) << line;
    for (const int index : {0, 2}) {
        ASSERT_TRUE(fetcher->GetFetched(index, &study, &safe)) << index;
        ASSERT_EQ(study->ResultGetSize(), 3) << index;
        EXPECT_EQ(study->ResultGetAt(0)->InterpretationGetSize(), 2);
        // Result ids count from 1, so position 1 holds result "2", whose query fails. Zero or a
        // negative size both pass as not filled.
        EXPECT_LE(study->ResultGetAt(1)->InterpretationGetSize(), 0) << "not filled";
        EXPECT_EQ(study->ResultGetAt(2)->InterpretationGetSize(), 2);
        ASSERT_TRUE(safe) << index;
        EXPECT_EQ(std::as_const(*safe).GetDcmSet().GetString(NDcm::CTag(0x4008, 0x0040)), CString(L"retrieved"));
    }
    EXPECT_FALSE(fetcher->GetFetched(3, &study, &safe));
    // Index 0 is fetched again because the loop ended on index 2, and only the first study was
    // added with the worklist data set.
    ASSERT_TRUE(fetcher->GetFetched(0, &study, &safe));
    const NDcm::CSet& set = std::as_const(*study).GetDcmSet();
    EXPECT_EQ(set.GetString(NDcm::tagStudyID), CString(L"S1"));
    EXPECT_EQ(set.GetString(NDcm::CTag(0x0008, 0x0050)), CString(L"ACC-W"));
    EXPECT_FALSE(set.GetString(NDcm::CTag(0x3109, 0x1012)).IsEmpty());
    EXPECT_EQ(set.GetString(NDcm::CTag(0x3109, 0x1013)).GetLength(), 8);
    EXPECT_GE(set.GetString(NDcm::CTag(0x3109, 0x1014)).GetLength(), 6);
    EXPECT_EQ(std::as_const(*study->GetPatient()).GetDcmSet().GetString(NDcm::tagPatientID), CString(L"PF1"));
}

// A safe result is retrieved only from exactly one implementation, and only
// a retrieval that answers "retrieved" is kept.
TEST_F(ReportFetcher, SafeResultOnlyFromOneRetrievingImplementation) {
    // The last two members are whether a safe result is kept and how many 31753 lines appear. With
    // two or no retrieving implementations nothing is asked and nothing logged; one that answers
    // merely ok was asked, so its refusal leaves one line.
    const std::tuple<const char*, EServing, DWORD, bool, size_t> cases[] = {
        {"two retrieve", kMany, 0x00040010u, false, 0},
        {"none retrieves", kNone, 0x00040010u, false, 0},
        {"retrieval answers ok only", kOnce, static_cast<DWORD>(RIS_S_OK), false, 1},
    };
    for (const auto& [name, serving, answer, kept, logged] : cases) {
        FreshCase();
        // Repeats the step that SetUp does after the base fixture, so that messages are ready
        // again before the fetcher posts any.
        NMessageImpl::InitMsg();
        InstallScriptedRis(serving, answer);
        std::unique_ptr<CDStudy> one = RisStudy(L"S1", L"2.25.711");
        CFetchedRecorder recorder;
        ref_ptr<CReportFetcher> fetcher(new CReportFetcher);
        ASSERT_EQ(fetcher->AddStudy(one.get(), nullptr), 0);
        RunToEnd(fetcher.get(), &recorder);
        ref_ptr<IRisStudy> study;
        // Declared inside the loop, so a pointer from an earlier case cannot pass for a result of
        // this one.
        ref_ptr<IRisSafeResult> safe;
        // A missing safe result does not spoil the entry: the study still counts as fetched.
        ASSERT_TRUE(fetcher->GetFetched(0, &study, &safe)) << name;
        EXPECT_EQ(bool(safe), kept) << name;
        EXPECT_EQ(Logged(31753).size(), logged) << name;
    }
}

TEST_F(ReportFetcher, TerminatedAfterTheFirstEntryPostsNothingMore) {
    // With no implementation retrieving, the answer 0 is never used.
    InstallScriptedRis(kNone, 0);
    std::unique_ptr<CDStudy> studies[] = {RisStudy(L"S1", L"2.25.721"), RisStudy(L"S2", L"2.25.722"),
                                          RisStudy(L"S3", L"2.25.723")};
    CFetchedRecorder recorder;
    ref_ptr<CReportFetcher> fetcher(new CReportFetcher);
    for (const auto& study : studies) fetcher->AddStudy(study.get(), nullptr);
    // Set before the thread starts, so the outcome does not depend on timing. The fetcher looks at
    // the event only after an entry, which is why index 0 is still completed and announced.
    fetcher->SetTerminateEvent();
    RunToEnd(fetcher.get(), &recorder);
    EXPECT_EQ(recorder.indexes, std::vector<int>{0});
    ref_ptr<IRisStudy> study;
    ref_ptr<IRisSafeResult> safe;
    EXPECT_TRUE(fetcher->GetFetched(0, &study, &safe));
    // An entry that was never reached answers like one that failed: false.
    EXPECT_FALSE(fetcher->GetFetched(1, &study, &safe)) << "the thread never got to it";
}

} // namespace
