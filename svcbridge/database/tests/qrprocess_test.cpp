// Client and service double in two processes, the double answering from
// DCMTK's dcmqrscp through our C-FIND requester: at every agreed version
// and level the client's flat results hold the matches that findscu gets
// from the same dcmqrscp (at the oldest version the keys its fields carry),
// and folder events keep the client's folder list the service's.
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/tests/findscupeer.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace qrprocess_test {

using NDcm::CSet;
using NDcm::CTag;

// The same name in two forms from one literal: the UTF-8 text goes to the double as a program
// argument, the wide one to the clients, so both processes meet at one pipe.
const char* const kPipeUtf8 = "\\\\.\\pipe\\LvQrProc\\Database";
const CString kPipe = CString::FromUtf8(kPipeUtf8);
// File names are appended directly, so the trailing slash is needed. The tests need these files
// installed there.
const std::string kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
constexpr CTag kLevel{0x0008, 0x0052};

using Tuple = std::vector<std::string>;

// Keeps a missing attribute apart from an empty one: the first gives "<absent>", the second "".
// Blanks around a value are trimmed, so padding makes no difference between the two sides.
std::string Value(const CSet& set, CTag tag) {
    const NDcm::CValue* v = set.FindValue(tag, &set);
    if (!v) return "<absent>";
    CString text = v->GetUnformattedString();
    text.Trim();
    return text.ToUtf8();
}

// Element k of the tuple belongs to tags[k]. The masking by index in the query test and the lookup
// of the series UID rely on that order.
Tuple TupleOf(const CSet& set, const std::vector<CTag>& tags) {
    Tuple t;
    for (CTag tag : tags) t.push_back(Value(set, tag));
    return t;
}

class CVersionClient : public CSDB_QR_Client {
public:
    // The version is set before the connection opens, because Connect then expects exactly this
    // version as the agreed one.
    explicit CVersionClient(unsigned version) { SetProtocolVersionSelf(version); }
};

struct SLevelQuery {
    const char* level;
    const char* root; // findscu's option
    // An empty value matches everything and asks for the attribute back; a filled one, such as the
    // study UID at SERIES level, narrows the matches.
    std::vector<std::pair<CTag, std::string>> keys;
    // These tags must be among the keys, or the replies need not carry them.
    std::vector<CTag> compared;
    // The keys that the oldest replies do not carry.
    std::vector<CTag> notInGeneration1;
};

class QrProcessTest : public CServiceRegistryTest {
protected:
    // The order matters: the directory and the index exist before dcmqrscp starts, and dcmqrscp
    // listens before the double is started to query it. Nothing here waits for the double's pipe;
    // the time-out that Connect passes has to cover its start.
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        ::mkdir((m_dir / "db").c_str(), 0755);
        // Chosen once and shared by the configuration, dcmqrscp, the double and findscu.
        m_port = NNetTest::FreePort();
        NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(m_port, m_dir / "db"));
        std::string out;
        std::string files;
        for (const char* name : {"CT_small.dcm", "MR_small.dcm", "rtplan.dcm", "rtdose.dcm", "rtstruct.dcm",
                                 "JPEG2000.dcm", "liver_1frame.dcm"})
            files += " " + kPydicom + name;
        // Error output is joined to the standard output, so a failed indexing shows its reason in
        // the test message.
        ASSERT_EQ(NTest::Run("dcmqridx '" + (m_dir / "db") + "'" + files + " 2>&1", &out), 0) << out;
        m_qrscp = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{"dcmqrscp", "-c", m_dir / "qr.cfg"},
                                                       m_dir / "dcmqrscp.log");
        ASSERT_TRUE(NNetTest::WaitListening(m_port));
        m_double = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_QR_PEER, kPipeUtf8, std::to_string(m_port)}, m_dir / "double.log");
    }

    // Uses EXPECT, since ASSERT cannot leave a function that returns a value. A client that failed
    // to connect is therefore still returned, and the caller's next ASSERT has to stop the test.
    ref_ptr<CVersionClient> Connect(unsigned version) {
        ref_ptr<CVersionClient> client(new CVersionClient(version));
        EXPECT_TRUE(client->OpenOstrelConnection(kPipe, 20000));
        EXPECT_EQ(client->GetProtocolVersionCommon(), version);
        return client;
    }

    // findscu's matches of the query, as tuples of the compared keys.
    std::multiset<Tuple> Findscu(const SLevelQuery& q, const std::string& name) {
        std::vector<std::string> argv = {"findscu", q.root, "-aec",
                                         "QRSCP",   "-k",   std::string("QueryRetrieveLevel=") + q.level};
        for (const auto& [tag, value] : q.keys) argv.insert(argv.end(), {"-k", NQrTest::FindscuKey(tag, value)});
        // A multiset ignores the order of the matches but still counts duplicates.
        std::multiset<Tuple> matches;
        for (const CSet& match : NQrTest::FindscuMatches(argv, m_dir / ("findscu-" + name), m_port))
            matches.insert(TupleOf(match, q.compared));
        return matches;
    }

    // Builds the client's query from the same level and keys that Findscu passes on its command
    // line, so both sides ask the same question.
    static void QuerySet(const SLevelQuery& q, CSet* query) {
        NSvcBridge::NQueryKeys::PutText(query, kLevel, CString::FromUtf8(q.level));
        for (const auto& [tag, value] : q.keys) NSvcBridge::NQueryKeys::PutText(query, tag, CString::FromUtf8(value));
    }

    unsigned m_port = 0;
    std::unique_ptr<NNetTest::CProcess> m_qrscp;
    // Declared after m_qrscp and so destroyed before it: the double goes before the server it
    // queries.
    std::unique_ptr<NNetTest::CProcess> m_double;
};

TEST_F(QrProcessTest, QueriesAtEveryVersionAndLevelMatchFindscu) {
    const CTag patientName{0x0010, 0x0010}, patientId{0x0010, 0x0020}, studyDate{0x0008, 0x0020},
        studyUid{0x0020, 0x000D}, seriesUid{0x0020, 0x000E}, modality{0x0008, 0x0060}, seriesNumber{0x0020, 0x0011},
        sopUid{0x0008, 0x0018}, instanceNumber{0x0020, 0x0013};
    std::vector<SLevelQuery> queries = {
        {"PATIENT", "-P", {{patientName, ""}, {patientId, ""}}, {patientId, patientName}, {patientName}},
        {"STUDY",
         "-S",
         {{patientName, ""}, {patientId, ""}, {studyDate, ""}, {studyUid, ""}},
         {patientId, studyDate, studyUid, patientName},
         {patientName}},
    };
    // The series and images of MR_small's study.
    const std::string study = "1.3.6.1.4.1.5962.1.2.4.20040826185059.5457";
    queries.push_back({"SERIES",
                       "-S",
                       {{studyUid, study}, {seriesUid, ""}, {modality, ""}, {seriesNumber, ""}},
                       {studyUid, seriesUid, modality, seriesNumber},
                       {}});
    // The name differs from the level, so the later "SERIES" run writes to another path than this
    // probe.
    const std::multiset<Tuple> series = Findscu(queries.back(), "series-probe");
    // Exactly one match is required because the next line takes the first tuple as the series;
    // index 1 is seriesUid in the compared list above.
    ASSERT_EQ(series.size(), 1u);
    const std::string seriesOfStudy = series.begin()->at(1);
    queries.push_back({"IMAGE",
                       "-S",
                       {{studyUid, study}, {seriesUid, seriesOfStudy}, {sopUid, ""}, {instanceNumber, ""}},
                       {sopUid, instanceNumber},
                       {}});

    for (const SLevelQuery& q : queries) {
        // Fetched once per level and compared with all four versions. It must not be empty, or two
        // empty sets would pass as equal.
        const std::multiset<Tuple> theirs = Findscu(q, q.level);
        ASSERT_FALSE(theirs.empty()) << q.level;
        for (unsigned version : {0u, 1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << q.level << " at version " << version);
            ref_ptr<CVersionClient> client = Connect(version);
            CSet query;
            QuerySet(q, &query);
            RGQ<CSet> results;
            ASSERT_TRUE(client->Query(query, &results, 0));
            std::multiset<Tuple> ours, expected;
            for (int i = 0; i < results.GetSize(); ++i) {
                // Generation 1 labels patients' studies "STUDY".
                const std::string level = version == 0 && std::string(q.level) == "PATIENT" ? "STUDY" : q.level;
                EXPECT_EQ(Value(*results[i], kLevel), level);
                Tuple t = TupleOf(*results[i], q.compared);
                // At version 0 the keys that the reply lacks become "-" here and in the expected
                // tuples. For PATIENT, compared as {patientId, patientName}, ("P1", "Doe^Jane")
                // becomes ("P1", "-"), so the IDs and the number of matches are still checked.
                for (std::size_t k = 0; k < q.compared.size(); ++k)
                    for (CTag absent : q.notInGeneration1)
                        if (version == 0 && q.compared[k] == absent) t[k] = "-";
                ours.insert(t);
            }
            // Each tuple is copied, so the masking for version 0 leaves theirs whole for the later
            // versions.
            for (Tuple t : theirs) {
                for (std::size_t k = 0; k < q.compared.size(); ++k)
                    for (CTag absent : q.notInGeneration1)
                        if (version == 0 && q.compared[k] == absent) t[k] = "-";
                expected.insert(t);
            }
            EXPECT_EQ(ours, expected);
            client->Close();
        }
    }
}

// The double makes one folder change per echo and tells its clients.
TEST_F(QrProcessTest, FolderEventsFromAnotherProcess) {
    // This client stays connected through all the echoes, so its list has to follow the events.
    ref_ptr<CVersionClient> client = Connect(4);
    RG<CString> folders;
    ASSERT_TRUE(client->GetFolders(&folders));
    EXPECT_EQ(folders, (RG<CString>{L"Inbox", L"Teaching"}));
    // The expected list after each echo. The fourth equals the third: that echo must leave the
    // list as it was.
    const RG<CString> after[] = {{L"Inbox", L"Teaching", L"Added"},
                                 {L"Inbox", L"Teaching", L"Renamed"},
                                 {L"Inbox", L"Teaching"},
                                 {L"Inbox", L"Teaching"}};
    for (const RG<CString>& expected : after) {
        ASSERT_TRUE(client->Echo());
        // A new client holds no list from earlier, so its answer shows what the service has now,
        // independent of the first client's cache.
        ref_ptr<CVersionClient> fresh = Connect(4);
        RG<CString> service;
        ASSERT_TRUE(fresh->GetFolders(&service));
        fresh->Close();
        EXPECT_EQ(service, expected);
        RG<CString> cached;
        // The event reaches the first client on its own time, possibly after the echo has
        // returned, so its list is polled until it equals the service's.
        EXPECT_TRUE(NSessionTest::WaitUntil([&] { return client->GetFolders(&cached) && cached == service; }));
    }
}

} // namespace qrprocess_test
