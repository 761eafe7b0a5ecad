// The DICOM Modality Worklist list against DCMTK's wlmscpfs on loopback,
// with worklist files made by dump2dcm and by pydicom, beside findscu -W,
// and against a scripted C-FIND SCP that ends the query with a failure,
// falls silent or floods: items per requested procedure, the identifier the
// node receives and its character sets, the association's end, the bounds
// of a query, and the items, patients and studies the list makes.
#include "basecraft/gkey.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "svcbridge/database/tests/findscpdouble.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/sequence.h"
#include "tagstream/strm.h"
#include "tasklane/lists/dcmworklist.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/sources/source.h"
#include "tasklane/tests/sourcefixture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <utility>
#include <vector>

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

// A Modality Worklist SCP's script: count answers, one patient each, with
// a comment of commentLength characters when it is not 0.
NQrTest::SFindScript Patients(int count, int commentLength = 0) {
    NQrTest::SFindScript script;
    script.m_accepted = {CGUID(L"1.2.840.10008.5.1.4.31")};
    for (int i = 1; i <= count; ++i) {
        script.m_matches.push_back([i, commentLength](CSet* match) {
            match->InsertValue(NDcm::tagPatientName, FormatString(L"PAT^%d", i));
            match->InsertValue(NDcm::tagStudyInstanceUID, FormatString(L"1.2.3.%d", i));
            if (commentLength > 0)
                match->InsertValue(CTag(0x0010, 0x4000), CString(std::wstring(std::size_t(commentLength), L'x')));
        });
    }
    return script;
}

// A patient's ID and name (UTF-8), as a list item or findscu's answer holds them.
using Answer = std::pair<std::string, std::string>;

class DcmWorkListTest : public NSourceTest::CSourceFixture {
protected:
    DcmWorkListTest() : CSourceFixture(L"pipe\\unused") {}

    // A setting of the library key "DICOM".
    static void SetDicomValue(const wchar_t* name, DWORD value) {
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        ASSERT_TRUE(dicom.SetTagDWORD(name, value));
    }

    // A folder that wlmscpfs serves under the AE title WLSCP.
    std::string WorklistFolder() {
        const std::string folder = m_dir / "wl";
        ::mkdir(folder.c_str(), 0755);
        ::mkdir((folder + "/WLSCP").c_str(), 0755);
        NTest::WriteFile(folder + "/WLSCP/lockfile", "");
        return folder;
    }
    // The folder with kEntry in it, made by dump2dcm.
    std::string WorklistFolderWithEntry() {
        const std::string folder = WorklistFolder();
        NTest::WriteFile(m_dir / "entry.dump", kEntry);
        std::string out;
        EXPECT_EQ(NTest::Run("dump2dcm '" + (m_dir / "entry.dump") + "' '" + folder + "/WLSCP/entry.wl' 2>&1", &out), 0)
            << out;
        return folder;
    }

    static std::vector<Answer> Answers(const CDcmWorkList& list) {
        std::vector<Answer> answers;
        for (int i = 0; i < list.GetSize(); ++i) {
            const CSet& item = list.GetAt(i)->GetDcmSet();
            answers.emplace_back(item.GetString(NDcm::tagPatientID).ToUtf8(),
                                 item.GetString(NDcm::tagPatientName).ToUtf8());
        }
        std::sort(answers.begin(), answers.end());
        return answers;
    }

    // What findscu -W gets from the node for the identifier that the list
    // sends for the query, each answer decoded by pydicom.
    std::vector<Answer> Findscu(unsigned port, const CSet& query) {
        CSet identifier;
        CDcmWorkList::BuildQueryKeys(query, &identifier);
        const std::string run = m_dir / ("findscu" + std::to_string(++m_runs));
        ::mkdir(run.c_str(), 0755);
        const NDcm::PART10INFO info{CGUID(L"1.2.840.10008.5.1.4.31"), CGUID(L"1.2.826.0.1.3680043.9999.144.99"),
                                    NDcm::uidTSExplicitLittleEndian};
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        EXPECT_TRUE(strm.Open(CString::FromUtf8(run + "/query.dcm")) && strm.WritePart10Header(info, CString()) &&
                    strm.WriteSet(identifier));
        strm.Close();
        std::string out;
        ::mkdir((run + "/answers").c_str(), 0755);
        NTest::Run("cd '" + run + "' && findscu -v -W -X -od answers -aec WLSCP 127.0.0.1 " + std::to_string(port) +
                       " query.dcm 2>&1",
                   &out);
        EXPECT_NE(out.find("Received Final Find Response"), std::string::npos) << out;
        EXPECT_EQ(NTest::Run("cd '" + run +
                                 "/answers' && /usr/bin/python3 -c \"import pydicom, sys\n"
                                 "for f in sys.argv[1:]:\n    d = pydicom.dcmread(f)\n    print(d.PatientID + '|' + "
                                 "str(d.PatientName))\" $(ls) 2>&1",
                             &out),
                  0)
            << out;
        std::vector<Answer> answers;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const auto bar = line.find('|');
            if (bar != std::string::npos) answers.emplace_back(line.substr(0, bar), line.substr(bar + 1));
        }
        std::sort(answers.begin(), answers.end());
        return answers;
    }

    int m_runs = 0;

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
    const std::string folder = WorklistFolderWithEntry();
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
    NQrTest::SFindScript script = Patients(2);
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

// Keys in three character sets against wlmscpfs, which matches the bytes
// of a key against those of its files whatever their character sets, and
// refuses escape sequences in a person name key: the list gets what findscu
// gets for the same identifier, each answer decoded in its own character
// set as pydicom decodes it.
TEST_F(DcmWorkListTest, KeysInEveryCharacterSetGetWhatFindscuGets) {
    const std::string folder = WorklistFolder();
    std::string out;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_WORKLIST_CHARSETS_SCRIPT "' '" + folder + "/WLSCP' 2>&1", &out), 0)
        << out;
    const unsigned port = NNetTest::FreePort();
    NNetTest::CProcess scp({"wlmscpfs", "-v", "-csk", "-dfp", folder, std::to_string(port)}, m_dir / "wlm.log");
    ASSERT_TRUE(NNetTest::WaitListening(port));
    ref_ptr<CDcmWorkList> list = MakeList(L"WLSCP", port);

    struct SCase {
        const wchar_t* charset;
        CTag key;
        const wchar_t* value;
        std::vector<Answer> expected;
    };
    const SCase cases[] = {
        {L"ISO_IR 100", NDcm::tagPatientName, L"M\u00FCller*", {{"L1", "M\u00FCller^Hans"}}},
        {L"ISO_IR 192", NDcm::tagPatientName, L"M\u00FCller*", {{"U1", "M\u00FCller^Anna"}}},
        {L"ISO_IR 192", NDcm::tagPatientName, L"\u5C71\u7530*", {{"U2", "\u5C71\u7530^\u82B1\u5B50"}}},
        {L"\\ISO 2022 IR 87", NDcm::tagPatientName, L"\u5C71\u7530*", {}},
        {L"",
         NDcm::tagPatientName,
         L"M*",
         {{"L1", "M\u00FCller^Hans"}, {"L2", "Meier^J\u00F6rg"}, {"U1", "M\u00FCller^Anna"}}},
        {L"", NDcm::tagPatientID, L"J1", {{"J1", "\u5C71\u7530^\u592A\u90CE"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.charset).ToUtf8() + " " + CString(c.value).ToUtf8());
        CSet query;
        if (*c.charset) query.InsertValue(NDcm::tagSpecificCharacterSet, c.charset);
        query.InsertValue(c.key, c.value);
        ASSERT_TRUE(list->DoQuery(query, nullptr));
        EXPECT_TRUE(list->HasValidQuery());
        const std::vector<Answer> ours = Answers(*list);
        EXPECT_EQ(ours, Findscu(port, query));
        EXPECT_EQ(ours, c.expected);
    }
    // The node saw the key's character set, and an empty one for keys that need none.
    scp.Kill(SIGTERM);
    scp.Wait(NTest::kDeadlineMs);
    const std::string log = NTest::ReadFile(m_dir / "wlm.log");
    EXPECT_NE(log.find("(0008,0005) CS [ISO_IR 100]"), std::string::npos) << log;
    EXPECT_NE(log.find("(0008,0005) CS (no value available)"), std::string::npos) << log;
}

// A key that the query's character sets cannot write is refused before
// anything reaches the node, with an error that names it.
TEST_F(DcmWorkListTest, AKeyItsCharacterSetsCannotWriteIsRefusedUnsent) {
    NQrTest::SFindScript script;
    script.m_accepted = {CGUID(L"1.2.840.10008.5.1.4.31")};
    NQrTest::CFindScpDouble scp(script);
    ASSERT_TRUE(scp.IsListening());
    ref_ptr<CDcmWorkList> list = MakeList(L"NODE", scp.GetPort());
    struct SCase {
        const wchar_t* charset;
        const wchar_t* name;
        std::string logged;
    };
    const SCase cases[] = {
        {L"ISO_IR 100", L"\u5C71\u7530*", "'ISO_IR 100'"},
        {L"", L"M\u00FCller*", "'ISO_IR 6'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.logged);
        CSet query;
        if (*c.charset) query.InsertValue(NDcm::tagSpecificCharacterSet, c.charset);
        // In the step item, which takes the set's character sets.
        query.InsertValue(CTag(0x0040, 0x0006), c.name);
        EXPECT_TRUE(list->DoQuery(query, nullptr));
        EXPECT_FALSE(list->HasValidQuery());
        EXPECT_EQ(list->GetSize(), 0);
        EXPECT_EQ(m_log.Count({"NODE: the worklist query key (0040, 0006) holds characters that its Specific "
                               "Character Set " +
                               c.logged + " cannot write; the query is not sent"}),
                  1);
    }
    EXPECT_EQ(m_log.Logged(12731), std::vector<std::string>{});
    EXPECT_EQ(scp.GetAssociationCount(), 0);
}

// A node that listens but never answers, one that falls silent after the
// request and one after its first answer: each query ends after the
// configured time-out with an error, what came before it kept.
TEST_F(DcmWorkListTest, ASilentNodeEndsTheQueryAfterTheTimeOut) {
    SetDicomValue(L"WorklistTimeout", 1);
    // Listening, with connections left unaccepted.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const unsigned unaccepted = ntohs(address.sin_port);
    // Asleep for a minute once the request came.
    const std::string folder = WorklistFolderWithEntry();
    const unsigned sleeper = NNetTest::FreePort();
    NNetTest::CProcess scp({"wlmscpfs", "-s", "--sleep-before", "60", "-dfp", folder, std::to_string(sleeper)},
                           m_dir / "wlm.log");
    ASSERT_TRUE(NNetTest::WaitListening(sleeper));
    // Silent after one answer.
    NQrTest::SFindScript script = Patients(2);
    script.m_silentAfter = 1;
    NQrTest::CFindScpDouble oneAnswer(script);
    ASSERT_TRUE(oneAnswer.IsListening());

    struct SCase {
        const char* name;
        unsigned port;
        bool answer;
        int items;
        int logId;
    };
    const SCase cases[] = {
        {"before accepting", unaccepted, true, 0, 12729},
        {"after the request", sleeper, false, 0, 12786},
        {"after one answer", oneAnswer.GetPort(), false, 1, 12786},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<CDcmWorkList> list = MakeList(L"WLSCP", c.port);
        const std::size_t logged = m_log.Logged(c.logId).size();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(list->DoQuery(CSet(), nullptr), c.answer);
        // Well before the node would have said anything.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(list->HasValidQuery());
        EXPECT_EQ(list->GetSize(), c.items);
        EXPECT_EQ(m_log.Logged(c.logId).size(), logged + 1);
    }
    EXPECT_EQ(m_log.Logged(12786),
              (std::vector<std::string>{
                  "WLSCP: the worklist SCP sent nothing for 1 seconds (\"WorklistTimeout\"); the query is ended",
                  "WLSCP: the worklist SCP sent nothing for 1 seconds (\"WorklistTimeout\"); the query is ended"}));
    ::close(listener);
}

// A node that sends more answers, or more bytes, than the settings allow:
// the answers within the bound stay, the list says it is cut short, and
// the error names the setting. One answer larger than the bound is refused
// while it comes.
TEST_F(DcmWorkListTest, AnswersPastTheirBoundsAreRefused) {
    SetDicomValue(L"WorklistMaxAnswers", 5);
    SetDicomValue(L"WorklistMaxAnswerMB", 1);
    struct SCase {
        const char* name;
        NQrTest::SFindScript script;
        int items;
        bool limited;
    };
    const SCase cases[] = {
        {"as many as allowed", Patients(5), 5, false},
        {"one answer too many", Patients(6), 5, true},
        {"too many bytes", Patients(5, 400 * 1024), 2, true},
        {"one answer too large", Patients(1, 3 << 20), 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        NQrTest::CFindScpDouble scp(c.script);
        ASSERT_TRUE(scp.IsListening());
        ref_ptr<CDcmWorkList> list = MakeList(L"FLOOD", scp.GetPort());
        EXPECT_TRUE(list->DoQuery(CSet(), nullptr));
        EXPECT_TRUE(list->HasValidQuery());
        EXPECT_EQ(list->GetSize(), c.items);
        EXPECT_EQ(list->IsLimitedQueryResult(), c.limited);
    }
    EXPECT_EQ(m_log.Logged(12787),
              std::vector<std::string>{"FLOOD: the worklist SCP answers with more than 5 scheduled procedures "
                                       "(\"WorklistMaxAnswers\"); the list shows the first 5"});
    EXPECT_EQ(
        m_log.Logged(12788),
        (std::vector<std::string>{
            "FLOOD: the worklist answers exceed 1 MB (\"WorklistMaxAnswerMB\"); the list shows the first 2 of them",
            "FLOOD: the worklist answers exceed 1 MB (\"WorklistMaxAnswerMB\"); the list shows the first 0 of them"}));
    EXPECT_EQ(m_log.Logged(12734), std::vector<std::string>{});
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
