// Queries through the client against a double of the database service that
// keeps an SQLite index of the files of a dcmqrscp store and answers through
// the SQLite dialect of the WHERE-clause builder: for every query the
// studies the client gets are those findscu gets from dcmqrscp. dcmqrscp
// matches no value lists outside UIDs and ignores Modalities in Study:
// those queries are checked against the studies of the files instead.
#include "platform/localpipe.h"
#include "platform/sqlitedb.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/qrserver.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/sqlquerybuilder.h"
#include "svcbridge/database/tests/findscupeer.h"
#include "svcbridge/database/tests/studyindexdouble.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace qrindex_test {

using namespace NQrIndexTest;

// SetUp writes one set of DICOM files and feeds it to two sides: the SQLite index behind the pipe
// listener and the database of a dcmqrscp process. The test then puts each query to our client and
// compares sets of Study Instance UIDs, either with what findscu gets for the same keys or with
// study numbers listed beside the query. Both sides must hold the same files, so the index is
// filled from the files after dcmodify has changed them. TearDown stops things in the reverse
// order of SetUp.
const wchar_t* const kPipe = L"\\\\.\\pipe\\LvQrIndexTest\\Database";
// Only a template: SetUp copies it for each row and overwrites the attributes that the queries
// look at. If it is not installed, cp fails and SetUp ends there.
const std::string kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// Inside single quotes the shell takes everything literally except the quote itself, which is
// therefore closed, escaped and reopened: O'BRIEN becomes 'O'\''BRIEN'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One row makes one file. Rows with the same study number form one study and must agree in
// everything but modality, as the other fields describe the patient or the study.
struct SFile {
    int study;
    const char* name;
    const char* id;
    const char* date;
    const char* time;
    const char* description;
    const char* modality;
};

class QrIndexTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        ::mkdir((m_dir / "db").c_str(), 0755);
        ::mkdir((m_dir / "files").c_str(), 0755);
        m_port = NNetTest::FreePort();
        NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(m_port, m_dir / "db"));
        // The values aim at the edges of matching: names and descriptions that differ only in
        // case, an apostrophe, the SQL wildcards % and _ as plain text, and the first and last
        // second of a day. Studies 1 and 8 share patient P1, and studies 2, 4 and 7 have two
        // modalities.
        const SFile files[] = {
            {1, "DOE^JOHN", "P1", "20240101", "083000", "Head CT", "CT"},
            {2, "DOE^JANE", "P2", "20240102", "101500", "Chest", "CT"},
            {2, "DOE^JANE", "P2", "20240102", "101500", "Chest", "SR"},
            {3, "SMITH^ANN", "P3", "20240115", "120000", "Knee MR", "MR"},
            {4, "O'BRIEN^PAT", "P4", "20240131", "235959", "abdomen", "MR"},
            {4, "O'BRIEN^PAT", "P4", "20240131", "235959", "abdomen", "CT"},
            {5, "doe^john", "P5", "20240201", "000000", "HEAD CT", "US"},
            {6, "DOE^JOHNNY", "P6", "20231231", "103000", "10% dose", "CT"},
            {7, "YAMADA^TARO", "P7", "20240101", "103059", "Brain_MR", "MR"},
            {7, "YAMADA^TARO", "P7", "20240101", "103059", "Brain_MR", "PT"},
            {8, "BROWN^BOB", "P1", "20240110", "143000", "Chest", "CR"},
        };
        std::string paths;
        int n = 0;
        for (const SFile& f : files) {
            const std::string path = m_dir / ("files/f" + std::to_string(++n) + ".dcm");
            // The study number ends the UID, and the running file number is added for series and
            // instance. The third file belongs to study 2, so its series ends in .2.3 and its
            // instance in .2.3.1, which keeps them unique.
            const std::string study = "1.2.826.0.1.3680043.9999." + std::to_string(f.study);
            // Only name and description go through Quoted. The other fields are put into the
            // command bare and must stay free of characters the shell treats specially.
            const std::string command =
                "cp " + kCtSmall + " '" + path + "' && dcmodify -nb -m " +
                Quoted(std::string("PatientName=") + f.name) + " -m PatientID=" + f.id + " -m StudyDate=" + f.date +
                " -m StudyTime=" + f.time + " -m " + Quoted(std::string("StudyDescription=") + f.description) +
                " -m Modality=" + f.modality + " -m StudyInstanceUID=" + study + " -m SeriesInstanceUID=" + study +
                "." + std::to_string(n) + " -m SOPInstanceUID=" + study + "." + std::to_string(n) + ".1 '" + path +
                "' 2>&1";
            std::string out;
            ASSERT_EQ(NTest::Run(command, &out), 0) << out;
            paths += " '" + path + "'";
            // Reads the finished file back instead of using the row, so the index sees the same
            // values that dcmqridx will register.
            NDcm::CStrm strm(NDcm::CStrm::modeRead);
            ASSERT_TRUE(strm.Open(CString::FromUtf8(path)));
            NDcm::PART10INFO info;
            CSet set;
            ASSERT_TRUE(strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(&set, 0xFFFFFFFF));
            m_index.AddFile(set);
        }
        std::string out;
        // Registers all files in one run, before dcmqrscp starts, so the server finds a complete
        // database.
        ASSERT_EQ(NTest::Run("dcmqridx '" + (m_dir / "db") + "'" + paths + " 2>&1", &out), 0) << out;
        m_qrscp = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{"dcmqrscp", "-c", m_dir / "qr.cfg"},
                                                       m_dir / "dcmqrscp.log");
        ASSERT_TRUE(NNetTest::WaitListening(m_port));
        m_listener = new CIndexListener(kPipe, &m_index);
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kPipe));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when an ASSERT ended SetUp early, so the listener may not
        // exist yet.
        if (m_listener) m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CIndexListener>();
        m_qrscp.reset();
        CServiceRegistryTest::TearDown();
    }

    using Keys = std::vector<std::pair<CTag, std::string>>;

    // Asks dcmqrscp at study level under Study Root, with an empty Study Instance UID key so that
    // the UID is returned. The number n gives each call a directory of its own, which keeps the
    // matches of one query apart from those of another.
    std::set<std::string> Findscu(const Keys& keys, int n) {
        std::vector<std::string> argv = {"findscu", "-S",       "-aec", "QRSCP", "-k", "QueryRetrieveLevel=STUDY",
                                         "-k",      "0020,000d"};
        for (const auto& [tag, value] : keys) argv.insert(argv.end(), {"-k", NQrTest::FindscuKey(tag, value)});
        std::set<std::string> studies;
        for (const CSet& match : NQrTest::FindscuMatches(argv, m_dir / ("findscu-" + std::to_string(n)), m_port))
            studies.insert(GetText(match, NDcm::tagStudyInstanceUID).Trim().ToUtf8());
        return studies;
    }

    // The listener holds a pointer to this index, so it must outlive the listener. TearDown lets
    // go of the listener while the fixture still exists.
    SStudyIndex m_index;
    unsigned m_port = 0;
    std::unique_ptr<NNetTest::CProcess> m_qrscp;
    ref_ptr<CIndexListener> m_listener;
};

// Order and repeats are left out of the comparison, since both sides are collected into std::set.
TEST_F(QrIndexTest, StudyMatchesEqualThoseOfDcmqrscp) {
    using namespace NDcm;
    struct SQuery {
        Keys keys;
        // The studies, where dcmqrscp cannot answer the query.
        std::vector<int> expected = {};
    };
    // In a listed query, the date list 20240101\20240115 finds studies 1 and 7 by the first date
    // and 3 by the second. The last query may go to dcmqrscp although it names a modality: patient
    // P1 has studies 1 and 8, the date range already excludes 8, and study 1 is CT, so ignoring
    // the modality changes nothing.
    const std::vector<SQuery> queries = {
        {{{tagPatientID, "P1"}}},
        {{{tagPatientName, "DOE^JOHN"}}},
        {{{tagPatientName, "DOE*"}}},
        {{{tagPatientName, "*JOHN*"}}},
        {{{tagPatientName, "doe*"}}},
        {{{tagPatientName, "D?E^JANE"}}},
        {{{tagPatientName, "O'BRIEN^PAT"}}},
        {{{tagPatientName, "*"}}},
        {{{tagStudyDate, "20240101"}}},
        {{{tagStudyDate, "20240101-20240131"}}},
        {{{tagStudyDate, "20240110-"}}},
        {{{tagStudyDate, "-20240101"}}},
        {{{tagStudyDate, "20240101\\20240115"}}, {1, 3, 7}},
        {{{tagStudyTime, "083000"}}},
        {{{tagStudyTime, "1030-1031"}}},
        {{{tagStudyTime, "-100000"}}},
        {{{tagStudyTime, "120000-"}}},
        {{{tagStudyDescription, "Chest"}}},
        {{{tagStudyDescription, "*CT"}}},
        {{{tagStudyDescription, "10%*"}}},
        {{{tagStudyDescription, "Brain_MR"}}},
        {{{tagStudyDescription, "Brain?MR"}}},
        {{{tagStudyDescription, "HEAD*"}}},
        {{{tagPatientID, "P1\\P3"}}, {1, 3, 8}},
        {{{tagModalitiesInStudy, "CT"}}, {1, 2, 4, 6}},
        {{{tagModalitiesInStudy, "MR"}}, {3, 4, 7}},
        {{{tagModalitiesInStudy, "CT\\MR"}}, {1, 2, 3, 4, 6, 7}},
        {{{tagModalitiesInStudy, "PT"}}, {7}},
        {{{tagPatientName, "SMITH^ANN"}, {tagStudyDate, "20240115"}}},
        {{{tagPatientID, "P1"}, {tagStudyDate, "20240101-20240105"}, {tagModalitiesInStudy, "CT"}}},
    };
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"work", nullptr));
    ASSERT_TRUE(client->OpenOstrelConnection(kPipe, 10000));
    int n = 0;
    for (const SQuery& q : queries) {
        const Keys& keys = q.keys;
        CSet query;
        // Level and empty study UID mirror the fixed keys in Findscu, so both sides get the same
        // question. An empty key matches everything and asks for the value to be returned.
        PutText(&query, kLevel, L"STUDY");
        PutText(&query, tagStudyInstanceUID, CString());
        std::string shown;
        for (const auto& [tag, value] : keys) {
            PutText(&query, tag, CString::FromUtf8(value));
            shown += tag.ToString().ToUtf8() + "=" + value + " ";
        }
        RGQ<CSet> results;
        // A failed query ends the test, while a differing result below is only noted, so one run
        // shows every mismatch.
        ASSERT_TRUE(client->Query(query, &results, 0)) << shown;
        std::set<std::string> ours;
        for (int i = 0; i < results.GetSize(); ++i)
            ours.insert(GetText(*results[i], tagStudyInstanceUID).Trim().ToUtf8());
        ++n;
        // An empty list means that dcmqrscp decides, so a query that should find nothing cannot be
        // expressed through expected.
        if (q.expected.empty()) {
            EXPECT_EQ(ours, Findscu(keys, n)) << shown;
            continue;
        }
        std::set<std::string> expected;
        // The prefix must be the one SetUp gives its studies, or no listed query could match.
        for (int study : q.expected) expected.insert("1.2.826.0.1.3680043.9999." + std::to_string(study));
        EXPECT_EQ(ours, expected) << shown;
    }
    client->Close();
}

} // namespace qrindex_test
