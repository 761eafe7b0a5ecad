// The database client in DICOM mode against real archives, DCMTK's
// dcmqrscp and Orthanc on loopback, each holding the same small store: at
// every level the client gets the sets that findscu gets with the same
// keys, and a query at its limit ends with a C-CANCEL and a release.
#include "svcbridge/database/dicomfind.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/tests/findscupeer.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/dcmqrscp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicompeers_test {

using NDcm::CSet;
using NDcm::CTag;

const std::string kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
const std::string kOrthanc = "/usr/sbin/Orthanc";
constexpr CTag kLevel{0x0008, 0x0052};
constexpr CTag kRetrieveAE{0x0008, 0x0054};
// The root ends in a dot, and each level adds its own prefix: study 1 becomes root + "1", series 1
// root + "0.1" and instance 1 root + "0.0.1". Equal numbers at different levels therefore never
// give equal UIDs.
const std::string kUid = "1.2.826.0.1.3680043.9999.50.";

// One object of the store: patient, study, series and instance numbers.
struct SObject {
    const char* patientId;
    const char* patientName;
    int study;
    int series;
    int instance;
    const char* modality;
};

// The match counts in Queries() are counted from these rows, so a change here needs one there:
// four patients, five studies, two of them for P3, two series in study 1 and two images in series
// 1.
const SObject kObjects[] = {
    {"P1", "DOE^JOHN", 1, 1, 1, "CT"},  {"P1", "DOE^JOHN", 1, 1, 2, "CT"}, {"P1", "DOE^JOHN", 1, 2, 3, "MR"},
    {"P2", "SMITH^ANN", 2, 3, 4, "CT"}, {"P3", "ROE^RICH", 3, 4, 5, "US"}, {"P3", "ROE^RICH", 4, 5, 6, "CR"},
    {"P4", "MOE^MAX", 5, 6, 7, "MR"},
};

std::string StudyUid(int n) { return kUid + std::to_string(n); }
std::string SeriesUid(int n) { return kUid + "0." + std::to_string(n); }

// A result as a comparable value: every element's text but the Retrieve AE
// Title, which the client fills in where a peer leaves it out.
using Flat = std::map<std::string, std::string>;
// Texts are trimmed so that padding, which peers may handle differently, does not make equal
// values differ. The map is ordered, which lets whole results be compared and sorted.
Flat Flatten(const CSet& set) {
    Flat flat;
    for (const auto& element : set) {
        if (element.GetTag() == kRetrieveAE) continue;
        flat[element.GetTag().ToString().ToUtf8()] = CString(element.GetString()).Trim().ToUtf8();
    }
    return flat;
}

// Keeps the order of the results; the limited query's test relies on it, while ExpectFindscuSets
// sorts afterwards.
std::vector<Flat> Flatten(const RGQ<CSet>& sets) {
    std::vector<Flat> flats;
    for (int i = 0; i < sets.GetSize(); ++i) flats.push_back(Flatten(*sets[i]));
    return flats;
}

// An empty key list asks for everything at the level. The expected count is kept beside the keys
// so that the client and findscu cannot pass by both finding nothing.
struct SQuery {
    const char* name;
    const wchar_t* level;
    std::vector<std::pair<CTag, std::string>> keys;
    std::size_t matches;
};

const std::vector<SQuery>& Queries() {
    static const std::vector<SQuery> queries = {
        {"all patients", L"PATIENT", {}, 4},
        {"one patient by name", L"PATIENT", {{NDcm::tagPatientName, "SMITH*"}}, 1},
        {"all studies", L"STUDY", {}, 5},
        {"studies of a patient", L"STUDY", {{NDcm::tagPatientID, "P3"}}, 2},
        {"series of a study", L"SERIES", {{NDcm::tagStudyInstanceUID, StudyUid(1)}}, 2},
        {"images of a series",
         L"IMAGE",
         {{NDcm::tagStudyInstanceUID, StudyUid(1)}, {NDcm::tagSeriesInstanceUID, SeriesUid(1)}},
         2},
    };
    return queries;
}

// Queries below the study level carry the UIDs of the levels above them as keys, as the
// hierarchical query model demands.
std::unique_ptr<CSet> MakeQuery(const SQuery& q) {
    auto query = std::make_unique<CSet>();
    query->InsertValue(kLevel, q.level);
    for (const auto& [tag, value] : q.keys) query->InsertValue(tag, CString::FromUtf8(value));
    return query;
}

class DicomPeersTest : public CServiceRegistryTest {
protected:
    // Both derived fixtures inherit this, so it runs once for each of their suites, and each
    // builds its own copy of the store. GoogleTest runs the suites one after the other, so they
    // can share the static members.
    static void SetUpTestSuite() {
        s_store = new NTest::CTempDir;
        int n = 0;
        for (const SObject& o : kObjects) {
            const std::string path = *s_store / ("f" + std::to_string(++n) + ".dcm");
            // Every object is a copy of one CT image whose identifying elements dcmodify rewrites
            // in place; -nb keeps it from leaving backup files beside the copies. The && makes a
            // failed copy fail the whole command.
            const std::string command =
                "cp " + kCtSmall + " '" + path + "' && dcmodify -nb -m PatientID=" + o.patientId +
                " -m PatientName=" + o.patientName + " -m StudyInstanceUID=" + StudyUid(o.study) +
                " -m StudyID=" + std::to_string(o.study) + " -m SeriesInstanceUID=" + SeriesUid(o.series) +
                " -m SeriesNumber=" + std::to_string(o.series) + " -m Modality=" + o.modality +
                " -m SOPInstanceUID=" + kUid + "0.0." + std::to_string(o.instance) +
                " -m InstanceNumber=" + std::to_string(o.instance) + " '" + path + "' 2>&1";
            std::string out;
            ASSERT_EQ(NTest::Run(command, &out), 0) << out;
            s_files.push_back(path);
        }
    }
    static void TearDownTestSuite() {
        delete s_store;
        s_store = nullptr;
        // The next suite appends to the same vector, so paths left here would point it at the
        // files of the store just deleted.
        s_files.clear();
    }

    // Each path comes quoted and with a leading blank, so the result can be appended straight to a
    // command line.
    static std::string Files() {
        std::string files;
        for (const std::string& f : s_files) files += " '" + f + "'";
        return files;
    }

    // findscu's matches of the identifier that the client sends for the
    // query, in the order findscu lists them.
    std::vector<Flat> Findscu(const std::string& calledAE, unsigned port, const CSet& query) {
        // The client's own preparation builds the keys, so findscu asks for the same attributes
        // and any difference lies in the exchange or its results. PATIENT queries use the Patient
        // Root model (-P), the other levels Study Root (-S).
        CSet identifier;
        EXPECT_TRUE(NSvcBridge::PrepareFindIdentifier(&identifier, query, query.GetString(kLevel)));
        std::vector<std::string> argv = {"findscu", query.GetString(kLevel) == L"PATIENT" ? "-P" : "-S", "-aec",
                                         calledAE};
        for (const auto& element : identifier)
            argv.insert(argv.end(),
                        {"-k", NQrTest::FindscuKey(element.GetTag(), CString(element.GetString()).ToUtf8())});
        // The counter gives each run a directory of its own, so matches of an earlier query are
        // not picked up again.
        std::vector<Flat> matches;
        for (const CSet& match : NQrTest::FindscuMatches(argv, m_dir / ("findscu-" + std::to_string(++m_runs)), port))
            matches.push_back(Flatten(match));
        return matches;
    }

    // Every query of the table gives the client what it gives findscu.
    void ExpectFindscuSets(CSDB_QR_Client* client, const std::string& calledAE, unsigned port) {
        for (const SQuery& q : Queries()) {
            SCOPED_TRACE(q.name);
            std::unique_ptr<CSet> query = MakeQuery(q);
            RGQ<CSet> results;
            ASSERT_TRUE(client->Query(*query, &results, 0));
            // Flatten leaves this element out of the comparison, so its presence is checked here,
            // on the client's results only.
            for (int i = 0; i < results.GetSize(); ++i) EXPECT_FALSE(results[i]->GetString(kRetrieveAE).IsEmpty());
            std::vector<Flat> ours = Flatten(results);
            std::vector<Flat> theirs = Findscu(calledAE, port, *query);
            EXPECT_EQ(ours.size(), q.matches);
            // The order of matches is no part of what is promised between two separate queries, so
            // both sides are sorted before they are compared.
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(ours, theirs);
        }
    }

    static NTest::CTempDir* s_store;
    static std::vector<std::string> s_files;
    int m_runs = 0;
};

NTest::CTempDir* DicomPeersTest::s_store = nullptr;
std::vector<std::string> DicomPeersTest::s_files;

class DcmqrscpTest : public DicomPeersTest {
protected:
    // The order matters: the files are indexed before the archive starts, and the client connects
    // only once the port listens. The base class comes first because the paths here build on its
    // directory.
    void SetUp() override {
        DicomPeersTest::SetUp();
        ::mkdir((m_dir / "db").c_str(), 0755);
        m_port = NNetTest::FreePort();
        NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(m_port, m_dir / "db"));
        std::string out;
        ASSERT_EQ(NTest::Run("dcmqridx '" + (m_dir / "db") + "'" + Files() + " 2>&1", &out), 0) << out;
        m_qrscp = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"dcmqrscp", "-v", "-c", m_dir / "qr.cfg"}, m_dir / "dcmqrscp.log");
        ASSERT_TRUE(NNetTest::WaitListening(m_port));
        m_client = new CSDB_QR_Client(L"work", nullptr);
        ASSERT_TRUE(m_client->OpenDICOMConnection(L"QRSCP", L"127.0.0.1", m_port, L"LUMIVUE"));
    }
    // Teardown runs against the order of setup: the client lets go of its connection while the
    // archive still runs, then the process ends, then the base cleans up.
    void TearDown() override {
        m_client = ref_ptr<CSDB_QR_Client>();
        m_qrscp.reset();
        DicomPeersTest::TearDown();
    }
    // Reads the file anew at each call, so that a wait can poll it while the archive is still
    // writing. The messages searched for come from its -v option.
    std::string Log() const { return NTest::ReadFile(m_dir / "dcmqrscp.log"); }

    unsigned m_port = 0;
    std::unique_ptr<NNetTest::CProcess> m_qrscp;
    ref_ptr<CSDB_QR_Client> m_client;
};

TEST_F(DcmqrscpTest, EveryLevelFindsWhatFindscuFinds) { ExpectFindscuSets(m_client.get(), "QRSCP", m_port); }

// A series long enough that the archive is still sending when the cancel
// comes: the client stops it after the first two images findscu lists.
TEST_F(DcmqrscpTest, ALimitedQueryCancelsAfterItsResultsAndReleases) {
    const std::string many = m_dir / "many";
    ::mkdir(many.c_str(), 0755);
    // Writes 1000 small images of a single series, under a study number and patient that kObjects
    // does not use. The four-digit file names make the shell's sorted wildcard list them in the
    // order of their instance numbers.
    const std::string script =
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian\n"
        "for i in range(1, 1001):\n"
        "    ds = Dataset()\n"
        "    ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
        "    ds.SOPInstanceUID = '" +
        kUid +
        "9.9.%d' % i\n"
        "    ds.StudyInstanceUID = '" +
        kUid +
        "9'\n"
        "    ds.SeriesInstanceUID = '" +
        kUid +
        "9.9'\n"
        "    ds.PatientID = 'P9'; ds.PatientName = 'MANY^IMAGES'; ds.StudyID = '9'; ds.Modality = 'OT'\n"
        "    ds.SeriesNumber = 1; ds.InstanceNumber = i\n"
        "    ds.file_meta = FileMetaDataset()\n"
        "    ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID\n"
        "    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
        "    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "    ds.is_little_endian = True; ds.is_implicit_VR = False\n"
        "    ds.save_as('" +
        many + "/i%04d.dcm' % i, write_like_original=False)\n";
    NTest::WriteFile(m_dir / "many.py", script);
    std::string out;
    // The images join the index that the running archive already serves. The wildcard stands
    // outside the quotes, since the shell would not expand it within them.
    ASSERT_EQ(NTest::Run("/usr/bin/python3 '" + (m_dir / "many.py") + "' 2>&1 && dcmqridx '" + (m_dir / "db") + "' '" +
                             many + "'/*.dcm 2>&1",
                         &out),
              0)
        << out;
    CSet query;
    query.InsertValue(kLevel, L"IMAGE");
    query.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kUid + "9"));
    query.InsertValue(NDcm::tagSeriesInstanceUID, CString::FromUtf8(kUid + "9.9"));
    RGQ<CSet> results;
    // The limit of 2 must end the query as a success, not as an error, although the archive was
    // stopped early. ExpectFindscuSets passes 0 and expects every match.
    ASSERT_TRUE(m_client->Query(query, &results, 2));
    // The archive is a process of its own and may log the release after Query has returned, so the
    // test waits for it. Only then is the log complete enough to show the cancel status and the
    // lack of an abort.
    ASSERT_TRUE(NTest::WaitUntil([&] { return Log().find("Association Release") != std::string::npos; })) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("[status: Cancel"), std::string::npos) << log;
    EXPECT_EQ(log.find("Abort"), std::string::npos) << log;
    const std::vector<Flat> theirs = Findscu("QRSCP", m_port, query);
    // Without a limit all 1000 images come, so the two results above were cut short by the client
    // and not by a small store. They are compared unsorted, as they must be the first two.
    ASSERT_EQ(theirs.size(), 1000u);
    EXPECT_EQ(Flatten(results), std::vector<Flat>(theirs.begin(), theirs.begin() + 2));
}

class OrthancTest : public DicomPeersTest {
protected:
    void SetUp() override {
        DicomPeersTest::SetUp();
        // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does;
        // resetting the empty process pointer there does nothing.
        if (!NTest::Exists(kOrthanc)) GTEST_SKIP() << "Orthanc is not installed";
        m_port = NNetTest::FreePort();
        const std::string config = m_dir / "orthanc.json";
        // The limits of 0 keep Orthanc from cutting off results. Both callers are listed as
        // modalities because Orthanc answers queries only from AE titles it knows; storescu is not
        // listed and gets in through DicomAlwaysAllowStore.
        NTest::WriteFile(config, "{\"Name\": \"LvTest\", \"StorageDirectory\": \"" + (m_dir / "orthanc") +
                                     "\", \"IndexDirectory\": \"" + (m_dir / "orthanc") +
                                     "\", \"DicomAet\": \"ORTHANC\", \"DicomPort\": " + std::to_string(m_port) +
                                     ", \"HttpServerEnabled\": false, \"DicomCheckCalledAet\": false, "
                                     "\"RemoteAccessAllowed\": false, \"DicomAlwaysAllowStore\": true, "
                                     "\"DicomAlwaysAllowEcho\": true, \"LimitFindResults\": 0, "
                                     "\"LimitFindInstances\": 0, \"Plugins\": [], \"DicomModalities\": "
                                     "{\"lumivue\": [\"LUMIVUE\", \"127.0.0.1\", 104], "
                                     "\"findscu\": [\"FINDSCU\", \"127.0.0.1\", 104]}}\n");
        m_orthanc =
            std::make_unique<NNetTest::CProcess>(std::vector<std::string>{kOrthanc, config}, m_dir / "orthanc.log");
        ASSERT_TRUE(NNetTest::WaitListening(m_port)) << NTest::ReadFile(m_dir / "orthanc.log");
        std::string out;
        // This store is filled over the network, so the server must be listening first. storescu
        // returns a failure if it cannot send, and the assertion then shows its output.
        ASSERT_EQ(NTest::Run("storescu -aec ORTHANC 127.0.0.1 " + std::to_string(m_port) + Files() + " 2>&1", &out), 0)
            << out;
    }
    void TearDown() override {
        m_orthanc.reset();
        DicomPeersTest::TearDown();
    }

    unsigned m_port = 0;
    std::unique_ptr<NNetTest::CProcess> m_orthanc;
};

TEST_F(OrthancTest, EveryLevelFindsWhatFindscuFinds) {
    // The client is local to the test, so it is released before TearDown stops Orthanc.
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"work", nullptr));
    ASSERT_TRUE(client->OpenDICOMConnection(L"ORTHANC", L"127.0.0.1", m_port, L"LUMIVUE"));
    ExpectFindscuSets(client.get(), "ORTHANC", m_port);
}

} // namespace dicompeers_test
