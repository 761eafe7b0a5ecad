// The DICOM Modality Worklist list against DCMTK's wlmscpfs on loopback,
// with worklist files made by dump2dcm, and against a scripted C-FIND SCP
// that ends the query with a failure: items per requested procedure, the
// identifier the node receives, the association's end, and the items,
// patients and studies the list makes.
#include "basecraft/gkey.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "svcbridge/database/tests/findscpdouble.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/sequence.h"
#include "tasklane/lists/dcmworklist.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/sources/source.h"
#include "tasklane/tests/sourcefixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using NDcm::CSet;
using NDcm::CTag;

constexpr CTag kModality{0x0008, 0x0060};
constexpr CTag kStudyId{0x0020, 0x0010};
constexpr CTag kCodeValue{0x0008, 0x0100};
constexpr CTag kProcedureCodes{0x0032, 0x1064};
constexpr CTag kStepSequence{0x0040, 0x0100};
constexpr CTag kStepStartDate{0x0040, 0x0002};
constexpr CTag kItemKey{0x3109, 0x1020};
const char* const kStudyUid = "1.2.826.0.1.3680043.9999.88.1";

// One worklist entry with three requested procedure codes and a CT step.
const char* const kEntry = R"((0008,0005) CS [ISO_IR 100]
(0008,0050) SH [ACC001]
(0010,0010) PN [DOE^JANE]
(0010,0020) LO [PID1]
(0010,0030) DA [19700101]
(0010,0040) CS [F]
(0020,000d) UI [1.2.826.0.1.3680043.9999.88.1]
(0032,1060) LO [CT abdomen]
(0032,1064) SQ (Sequence with explicit length #=3)
(fffe,e000) na (Item with explicit length #=2)
(0008,0100) SH [C1]
(0008,0102) SH [LOC]
(fffe,e00d) na (ItemDelimitationItem for re-encoding)
(fffe,e000) na (Item with explicit length #=2)
(0008,0100) SH [C2]
(0008,0102) SH [LOC]
(fffe,e00d) na (ItemDelimitationItem for re-encoding)
(fffe,e000) na (Item with explicit length #=2)
(0008,0100) SH [C3]
(0008,0102) SH [LOC]
(fffe,e00d) na (ItemDelimitationItem for re-encoding)
(fffe,e0dd) na (SequenceDelimitationItem for re-encod.)
(0040,0100) SQ (Sequence with explicit length #=1)
(fffe,e000) na (Item with explicit length #=6)
(0008,0060) CS [CT]
(0040,0001) AE [CTSCANNER]
(0040,0002) DA [20260101]
(0040,0003) TM [0800]
(0040,0007) LO [Abdomen step]
(0040,0009) SH [SPS1]
(fffe,e00d) na (ItemDelimitationItem for re-encoding)
(fffe,e0dd) na (SequenceDelimitationItem for re-encod.)
(0040,1001) SH [RP1]
)";

class DcmWorkListTest : public NSourceTest::CSourceFixture {
protected:
    DcmWorkListTest() : CSourceFixture(L"pipe\\unused") {}

    ref_ptr<CDcmWorkList> MakeList(const wchar_t* ae, unsigned port) {
        ref_ptr<CMetaListItemDWL> definition(new CMetaListItemDWL());
        definition->SetDescription(L"Modality worklist");
        definition->SetType(RIS_LIST_DICOM_WORKLIST);
        definition->SetSource(CSource(ae, L"127.0.0.1", port));
        ref_ptr<IRisList> list;
        EXPECT_EQ(definition->CreateList(&list), RIS_S_FOUND);
        return ref_ptr<CDcmWorkList>(dynamic_cast<CDcmWorkList*>(list.get()));
    }
};

TEST_F(DcmWorkListTest, WlmscpfsGivesOneItemPerRequestedProcedure) {
    const std::string folder = m_dir / "wl";
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/WLSCP").c_str(), 0755);
    NTest::WriteFile(folder + "/WLSCP/lockfile", "");
    NTest::WriteFile(m_dir / "entry.dump", kEntry);
    std::string out;
    ASSERT_EQ(NTest::Run("dump2dcm '" + (m_dir / "entry.dump") + "' '" + folder + "/WLSCP/entry.wl' 2>&1", &out), 0)
        << out;
    const unsigned port = NNetTest::FreePort();
    NNetTest::CProcess scp({"wlmscpfs", "-v", "-d", "-dfp", folder, std::to_string(port)}, m_dir / "wlm.log");
    ASSERT_TRUE(NNetTest::WaitListening(port));

    ref_ptr<CDcmWorkList> list = MakeList(L"WLSCP", port);
    ASSERT_TRUE(list);
    CSet query;
    query.InsertValue(kModality, L"CT");
    query.InsertValue(kStudyId, L"S1");
    ASSERT_TRUE(list->DoQuery(query, nullptr));
    EXPECT_TRUE(list->HasValidQuery());
    EXPECT_FALSE(list->IsLimitedQueryResult());
    ASSERT_EQ(list->GetSize(), 3) << NTest::ReadFile(m_dir / "wlm.log");
    for (int i = 0; i < 3; ++i) {
        const CSet& item = list->GetAt(i)->GetDcmSet();
        const NDcm::CSequence* codes = item.GetSequence(kProcedureCodes);
        ASSERT_TRUE(codes);
        ASSERT_EQ(codes->GetSize(), 1);
        EXPECT_EQ(codes->GetAt(0).GetString(kCodeValue).Trim(), FormatString(L"C%d", i + 1));
        // The step lifted to the top, the sequence kept.
        EXPECT_EQ(item.GetString(kModality).Trim(), L"CT");
        EXPECT_EQ(item.GetString(kStepStartDate), L"20260101");
        EXPECT_TRUE(item.GetSequence(kStepSequence));
        EXPECT_EQ(item.GetString(kItemKey), CDcmWorkListItem::MakeKey(CString::FromUtf8(kStudyUid)));
    }
    EXPECT_EQ(m_log.Logged(12735),
              std::vector<std::string>{"The DICOM Worklist SCP answered with 1 scheduled procedures"});

    // The node saw CT inside the step item and no Study ID, and the query
    // ended with a release.
    scp.Kill(SIGTERM);
    scp.Wait(NTest::kDeadlineMs);
    const std::string log = NTest::ReadFile(m_dir / "wlm.log");
    const auto request = log.find("Find SCP Request Identifiers:");
    ASSERT_NE(request, std::string::npos) << log;
    const std::string identifier = log.substr(request, log.find("=====", request) - request);
    EXPECT_NE(identifier.find("I:     (0008,0060) CS [CT]"), std::string::npos) << identifier;
    EXPECT_EQ(identifier.find("I: (0008,0060)"), std::string::npos) << identifier;
    EXPECT_EQ(identifier.find("(0020,0010)"), std::string::npos) << identifier;
    EXPECT_NE(log.find("Association Release"), std::string::npos);
    EXPECT_EQ(log.find("Association Aborted"), std::string::npos);

    // The items make their patient and study from their own data.
    auto* item = dynamic_cast<CDcmWorkListItem*>(list->GetAt(0).get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->PatientGetSize(), -1);
    EXPECT_EQ(item->StudyGetSize(), -1);
    EXPECT_EQ(item->QueryStudy(RG<unsigned long>()), RIS_S_FOUND);
    ASSERT_EQ(item->PatientGetSize(), 1);
    ASSERT_EQ(item->StudyGetSize(), 1);
    EXPECT_EQ(item->PatientGetAt(0)->GetDcmSet().GetString(NDcm::tagPatientName), L"DOE^JANE");
    EXPECT_EQ(item->StudyGetAt(0)->GetDcmSet().GetString(NDcm::tagStudyInstanceUID), CString::FromUtf8(kStudyUid));
    EXPECT_EQ(item->PatientGetAt(0)->StudyGetSize(), 1);
}

TEST_F(DcmWorkListTest, AFailureAfterTwoPendingResponsesKeepsTheItemsAndMarksTheListLimited) {
    NQrTest::SFindScript script;
    script.m_accepted = {CGUID(L"1.2.840.10008.5.1.4.31")};
    for (int i = 1; i <= 2; ++i) {
        script.m_matches.push_back([i](CSet* match) {
            match->InsertValue(NDcm::tagPatientName, FormatString(L"PAT^%d", i));
            match->InsertValue(NDcm::tagStudyInstanceUID, FormatString(L"1.2.3.%d", i));
        });
    }
    script.m_finalStatus = 0xC000;
    NQrTest::CFindScpDouble scp(script);
    ASSERT_TRUE(scp.IsListening());
    ref_ptr<CDcmWorkList> list = MakeList(L"SCRIPTED", scp.GetPort());
    EXPECT_TRUE(list->DoQuery(CSet(), nullptr));
    EXPECT_EQ(list->GetSize(), 2);
    EXPECT_TRUE(list->IsLimitedQueryResult());
    EXPECT_EQ(m_log.Logged(12735),
              std::vector<std::string>{"The DICOM Worklist SCP answered with 2 scheduled procedures"});
    EXPECT_EQ(m_log.Count({"ended with status 0xC000"}), 1);
    // An item without patient data makes no patient, and no study either.
    ASSERT_TRUE(scp.WaitForAssociations(1));
    ref_ptr<CDcmWorkListItem> bare(new CDcmWorkListItem(ref_ptr<IRisWorkList>(list.get()), CSet()));
    EXPECT_EQ(bare->QueryPatient(RG<unsigned long>()), RIS_S_EMPTY);
    EXPECT_EQ(bare->QueryStudy(RG<unsigned long>()), RIS_S_EMPTY);
}

TEST_F(DcmWorkListTest, ANodeThatRefusesTheModelIsAnEmptyAnswer) {
    NQrTest::SFindScript script;
    script.m_accepted = {CGUID(L"1.2.840.10008.5.1.4.1.2.2.1")};
    NQrTest::CFindScpDouble scp(script);
    ASSERT_TRUE(scp.IsListening());
    ref_ptr<CDcmWorkList> list = MakeList(L"NOWL", scp.GetPort());
    EXPECT_TRUE(list->DoQuery(CSet(), nullptr));
    EXPECT_FALSE(list->HasValidQuery());
    EXPECT_EQ(list->GetSize(), 0);
    EXPECT_EQ(m_log.Logged(12730), std::vector<std::string>{"NOWL: modality worklist query not supported"});
}

TEST(DcmWorkListKeys, KeysAndTags) {
    // A 60-character UID: the key keeps its rightmost 64 characters.
    const CString uid = L"1.2.826.0.1.3680043.9999.1234567890.1234567890.1234567890.12";
    ASSERT_EQ(uid.GetLength(), 60);
    const CString key = CDcmWorkListItem::MakeKey(uid);
    EXPECT_EQ(key.GetLength(), 64);
    EXPECT_EQ(key.Left(46), uid.Right(46));

    // The query's code value goes to the requested procedure only, its
    // modality to the step only; other keys stay home.
    CSet query;
    query.InsertValue(kCodeValue, L"C9");
    query.InsertValue(kModality, L"MR");
    query.InsertValue(kStudyId, L"S1");
    CSet keys;
    CDcmWorkList::BuildQueryKeys(query, &keys);
    EXPECT_EQ(keys.GetSequence(kProcedureCodes)->GetAt(0).GetString(kCodeValue), L"C9");
    const CSet& step = keys.GetSequence(kStepSequence)->GetAt(0);
    EXPECT_EQ(step.GetString(kModality), L"MR");
    EXPECT_TRUE(step.GetSequence(CTag(0x0040, 0x0008))->GetAt(0).GetString(kCodeValue).IsEmpty());
    EXPECT_EQ(keys.FindTag(kModality), keys.end());
    EXPECT_EQ(keys.FindTag(kStudyId), keys.end());

    NDcm::CSet flat;
    flat.Copy(keys);
    CDcmWorkList::FlattenSequences(&flat);
    EXPECT_NE(flat.FindTag(kStepSequence), flat.end());
    EXPECT_NE(flat.FindTag(kStepStartDate), flat.end());
    EXPECT_NE(flat.FindTag(kModality), flat.end());
}

} // namespace
