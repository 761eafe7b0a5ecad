// The source clients of DICOM nodes and DICOM media against real peers:
// DCMTK's dcmqrscp filled by storescu (and a scripted SCP that answers
// twice) for the node, a folder indexed by dcmmkdir for the medium.
#include "basecraft/appmessages.h"
#include "basecraft/gkey.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "svcbridge/database/tests/findscpdouble.h"
#include "tagstream/net/tests/netpeer.h"
#include "tasklane/sources/clientdicom.h"
#include "tasklane/sources/clientdicomvolume.h"
#include "tasklane/tests/sourcefixture.h"
#include "testsupport/dcmqrscp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

namespace {

using NDcm::CSet;
using NDcm::CTag;
using NSourceTest::CEventRecorder;
using NSourceTest::CTestList;
using NSourceTest::CTestStudy;

// The tests work on copies of this file, so the pydicom test data must be installed, while the
// file itself stays as it is.
const std::string kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
constexpr CTag kLevel{0x0008, 0x0052};
constexpr CTag kRetrieveAE{0x0008, 0x0054};
constexpr CTag kStudyPath{0x3109, 0x1001};
const char* const kStudyA = "1.2.826.0.1.3680043.9999.66.1";
const char* const kStudyB = "1.2.826.0.1.3680043.9999.66.2";

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class NodeSourcesTest : public NSourceTest::CSourceFixture {
protected:
    // These tests start no database service, so nothing listens on the pipe that the base fixture
    // asks for.
    NodeSourcesTest() : CSourceFixture(L"pipe\\unused") {}
    void SetUp() override {
        CSourceFixture::SetUp();
        SetOwnAETitle(L"LUMIVUE");
    }
    // A copy of CT_small in the study, at the path.
    void MakeObject(const std::string& path, const char* study, int instance) {
        std::string out;
        ASSERT_EQ(NTest::Run("cp " + kCtSmall + " '" + path + "' && dcmodify -nb -m StudyInstanceUID=" + study +
                                 " -m SeriesInstanceUID=" + study + ".0 -m SOPInstanceUID=" + study + ".0." +
                                 std::to_string(instance) + " '" + path + "' 2>&1",
                             &out),
                  0)
            << out;
    }
    // The item carries a study UID and an empty folder, so whatever else a test finds in its data
    // set was put there by the client.
    static ref_ptr<IRisBase> Item(const char* study) {
        return ref_ptr<IRisBase>(new CTestStudy(CString::FromUtf8(study), CString(), false));
    }
};

TEST_F(NodeSourcesTest, ANodeItemGetsItsRetrieveAETitleFromOneFind) {
    ::mkdir((m_dir / "db").c_str(), 0755);
    const unsigned port = NNetTest::FreePort();
    NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(port, m_dir / "db"));
    // The option -v makes dcmqrscp log each association. The test counts those lines to learn how
    // many queries the client sent.
    NNetTest::CProcess qrscp({"dcmqrscp", "-v", "-c", m_dir / "qr.cfg"}, m_dir / "qr.log");
    // The node needs a moment to start, and storescu would fail if it connected before the port
    // listens.
    ASSERT_TRUE(NNetTest::WaitListening(port));
    MakeObject(m_dir / "a.dcm", kStudyA, 1);
    std::string out;
    ASSERT_EQ(
        NTest::Run("storescu -aec QRSCP 127.0.0.1 " + std::to_string(port) + " '" + (m_dir / "a.dcm") + "' 2>&1", &out),
        0)
        << out;

    ref_ptr<CClientDICOM> client(new CClientDICOM(CSource(L"QRSCP", L"127.0.0.1", port)));
    ASSERT_TRUE(client->Open());
    EXPECT_TRUE(client->IsOpen());
    const auto log = [&] { return NTest::ReadFile(m_dir / "qr.log"); };
    // The count is taken after the store and after Open, since storescu has already made an
    // association of its own. The checks below compare against this baseline and not against fixed
    // numbers.
    const int before = Occurrences(log(), "Association Received");

    ref_ptr<IRisBase> item = Item(kStudyA);
    std::unique_ptr<CDStudyLoader> loader = client->CreateStudyLoader(item);
    ASSERT_TRUE(loader);
    // A loader that is not null says that the study belongs to this client, but it loads nothing
    // itself: both IsValid and LoadAll are false.
    EXPECT_FALSE(loader->IsValid());
    EXPECT_FALSE(loader->LoadAll());
    // DICOM pads text to an even length, so the five characters of "QRSCP" may come back with a
    // trailing space, which Trim removes.
    EXPECT_EQ(item->GetDcmSet().GetString(kRetrieveAE).Trim(), L"QRSCP");
    EXPECT_EQ(Occurrences(log(), "Association Received"), before + 1);
    // Known now: no further query.
    EXPECT_TRUE(client->CreateStudyLoader(item));
    EXPECT_EQ(Occurrences(log(), "Association Received"), before + 1);
    // A study the node does not hold is not this client's.
    EXPECT_FALSE(client->CreateStudyLoader(Item(kStudyB)));
    // The loader is still alive here, so a count of one shows that neither it nor the client holds
    // a reference to the item.
    EXPECT_EQ(item->GetRefCount(), 1);
}

// A list's study keys carry the workstation's own study folder (3109,1001);
// Orthanc matches such a key against its files and finds nothing, so the
// node's query leaves it out and answers the studies findscu finds with
// the standard keys.
TEST_F(NodeSourcesTest, AStudyQueryWithTheStudyFolderFindsTheStudiesOfOrthanc) {
    const std::string orthanc = "/usr/sbin/Orthanc";
    ASSERT_TRUE(NTest::Exists(orthanc)) << "scripts/deps.sh installs orthanc";
    const unsigned port = NNetTest::FreePort();
    // The configuration registers no peers, so the DicomAlwaysAllow settings are what let
    // storescu, findscu and the client store and query. The called title is not checked either.
    NTest::WriteFile(m_dir / "orthanc.json",
                     "{\"Name\": \"LvNode\", \"StorageDirectory\": \"" + (m_dir / "orthanc") +
                         "\", \"IndexDirectory\": \"" + (m_dir / "orthanc") + "\", \"DicomAet\": \"ORTHANC\", " +
                         "\"DicomPort\": " + std::to_string(port) +
                         ", \"HttpServerEnabled\": false, \"DicomCheckCalledAet\": false, \"RemoteAccessAllowed\": "
                         "false, \"DicomAlwaysAllowStore\": true, \"DicomAlwaysAllowEcho\": true, "
                         "\"DicomAlwaysAllowFind\": true, \"Plugins\": []}\n");
    NNetTest::CProcess peer({orthanc, m_dir / "orthanc.json"}, m_dir / "orthanc.log");
    ASSERT_TRUE(NNetTest::WaitListening(port)) << NTest::ReadFile(m_dir / "orthanc.log");
    MakeObject(m_dir / "a.dcm", kStudyA, 1);
    MakeObject(m_dir / "b.dcm", kStudyB, 2);
    std::string out;
    ASSERT_EQ(NTest::Run("storescu -aec ORTHANC 127.0.0.1 " + std::to_string(port) + " '" + (m_dir / "a.dcm") + "' '" +
                             (m_dir / "b.dcm") + "' 2>&1",
                         &out),
              0)
        << out;
    // This is the control: it proves that the node holds both studies and finds them by standard
    // keys, so an empty answer to the client further down could come just from the keys the client
    // sends. With no match grep ends with an error, and the assertion fails already here.
    ASSERT_EQ(NTest::Run("findscu -S -aec ORTHANC 127.0.0.1 " + std::to_string(port) +
                             " -k QueryRetrieveLevel=STUDY -k StudyInstanceUID -k PatientName 2>&1 |"
                             " grep -c '(0020,000d)'",
                         &out),
              0)
        << out;
    EXPECT_EQ(out, "2\n") << "findscu finds both studies";

    ref_ptr<CClientDICOM> client(new CClientDICOM(CSource(L"ORTHANC", L"127.0.0.1", port)));
    ASSERT_TRUE(client->Open());
    CSet keys;
    keys.InsertValue(kLevel, L"STUDY");
    keys.InsertEmptyValue(NDcm::tagStudyInstanceUID);
    keys.InsertEmptyValue(CTag(0x0010, 0x0010));
    // Elements (3109,1000) to (3109,10FF) are private, and DICOM wants the creator that reserves
    // this block in (3109,0010). The study folder key below lies in it.
    keys.InsertValue(CTag(0x3109, 0x0010), L"OSTREL");
    keys.InsertEmptyValue(kStudyPath);
    RGQ<CSet> results;
    ASSERT_TRUE(client->Query(keys, &results, 0));
    std::vector<std::string> studies;
    for (int i = 0; i < results.GetSize(); ++i)
        studies.push_back(results[i]->GetString(NDcm::tagStudyInstanceUID).Trim().ToUtf8());
    // The node may answer in either order, so the UIDs are sorted before they are compared.
    std::sort(studies.begin(), studies.end());
    EXPECT_EQ(studies, (std::vector<std::string>{kStudyA, kStudyB}));
    EXPECT_TRUE(keys.FindTag(kStudyPath) != keys.end()) << "the caller's keys stay as they were";
}

TEST_F(NodeSourcesTest, TwoAnswersGiveNoLoader) {
    NQrTest::SFindScript script;
    // This is the SOP class of the Study Root query (FIND), the only one the scripted peer
    // accepts.
    script.m_accepted = {CGUID(L"1.2.840.10008.5.1.4.1.2.2.1")};
    for (const char* title : {"ONE", "TWO"}) {
        // Both answers name the same study and differ in the retrieve title alone. The title is
        // captured by value because the function runs later, when the peer answers, and the loop
        // variable is gone by then.
        script.m_matches.push_back([title](CSet* match) {
            match->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kStudyA));
            match->InsertValue(kRetrieveAE, CString::FromUtf8(title));
        });
    }
    NQrTest::CFindScpDouble scp(script);
    ASSERT_TRUE(scp.IsListening());
    ref_ptr<CClientDICOM> client(new CClientDICOM(CSource(L"SCRIPTED", L"127.0.0.1", scp.GetPort())));
    ASSERT_TRUE(client->Open());
    ref_ptr<IRisBase> item = Item(kStudyA);
    EXPECT_FALSE(client->CreateStudyLoader(item));
    // With ONE and TWO on offer the client must not pick either, so the item stays without a
    // retrieve title.
    EXPECT_EQ(item->GetDcmSet().FindTag(kRetrieveAE), item->GetDcmSet().end());
}

class MediaTest : public NodeSourcesTest {
protected:
    void SetUp() override {
        NodeSourcesTest::SetUp();
        // A plain folder plays the mounted medium. It starts without a DICOMDIR, and a test calls
        // Index once its objects are in place.
        m_medium = m_dir / "medium";
        ::mkdir(m_medium.c_str(), 0755);
        ::mkdir((m_medium + "/IMAGES").c_str(), 0755);
    }
    CSource Medium() const {
        CSource source;
        source.SetType(L"DICOM_VOLUME");
        source.SetDevice(CString::FromUtf8(m_medium));
        return source;
    }
    void Index() {
        std::string out;
        // dcmmkdir runs inside the medium, so the DICOMDIR lands in its root and refers to the
        // objects by relative paths such as IMAGES/IM1. The object names keep to the upper case
        // letters and digits that DICOM allows in file IDs.
        ASSERT_EQ(NTest::Run("cd '" + m_medium + "' && dcmmkdir +r IMAGES 2>&1", &out), 0) << out;
    }
    // The study folder is not among the keys, yet Studies expects it in each result, so the client
    // has to add it of its own accord.
    static std::unique_ptr<CSet> StudyKeys() {
        auto keys = std::make_unique<CSet>();
        keys->InsertValue(kLevel, L"STUDY");
        keys->InsertEmptyValue(NDcm::tagStudyInstanceUID);
        return keys;
    }
    int Studies(CClientDICOMVolume& client) {
        RGQ<CSet> results;
        // The query has to succeed even when the medium is empty. No studies means zero results,
        // not a failure.
        EXPECT_TRUE(client.Query(*StudyKeys(), &results, 0));
        for (int i = 0; i < results.GetSize(); ++i)
            EXPECT_EQ(results[i]->GetString(kStudyPath), CString::FromUtf8(m_medium));
        return results.GetSize();
    }

    std::string m_medium;
};

TEST_F(MediaTest, QueriesAnswerFromTheCachedDicomDirUntilItIsRewritten) {
    CClientDICOMVolume client(nullptr, Medium(), CGUID(L"1.2.4"), 0);
    EXPECT_TRUE(client.Open());
    EXPECT_TRUE(client.IsOpen());
    // An empty drive is an empty source.
    EXPECT_EQ(Studies(client), 0);
    EXPECT_FALSE(client.HasDicomDir());

    MakeObject(m_medium + "/IMAGES/IM1", kStudyA, 1);
    Index();
    // The client was opened while the medium was empty and is not opened again. It has to notice
    // the new DICOMDIR during the query, and the count goes from 0 to 1.
    EXPECT_EQ(Studies(client), 1);
    ASSERT_TRUE(client.HasDicomDir());

    // Bytes changed under the same size and times: the cached copy answers.
    const std::string dicomDir = m_medium + "/DICOMDIR";
    std::string out;
    // The command notes the modification time, overwrites the 200 bytes from offset 200 with zeros
    // and sets the time back. With notrunc the file keeps its size, provided that it is at least
    // 400 bytes long. A client that read the file again would meet the damaged bytes, so the
    // unchanged answer below must come from the cache.
    ASSERT_EQ(NTest::Run("t=$(stat -c %y '" + dicomDir + "') && dd if=/dev/zero of='" + dicomDir +
                             "' bs=1 count=200 seek=200 conv=notrunc 2>&1 && touch -d \"$t\" '" + dicomDir + "'",
                         &out),
              0)
        << out;
    EXPECT_EQ(Studies(client), 1);

    // Rewritten with a second study: read again.
    MakeObject(m_medium + "/IMAGES/IM2", kStudyB, 2);
    // The damaged file goes first, so that the new index is built from the objects alone.
    ASSERT_EQ(NTest::Run("rm '" + dicomDir + "'"), 0);
    Index();
    // A time far from the first one makes the change visible even if both versions were written
    // within the same tick of the file system's clock.
    ASSERT_EQ(NTest::Run("touch -d '2030-01-01' '" + dicomDir + "'"), 0);
    EXPECT_EQ(Studies(client), 2);

    // A study loads from the medium through the path its query gave.
    ref_ptr<IRisBase> item(new CTestStudy(CString::FromUtf8(kStudyB), CString(), true));
    std::unique_ptr<CDStudyLoader> loader = client.CreateStudyLoader(item);
    ASSERT_TRUE(loader);
    EXPECT_EQ(item->GetDcmSet().GetString(kStudyPath), CString::FromUtf8(m_medium));
    // Both UID lists are empty, so no series or instance is picked out. The patient still comes
    // with one study, the item's, although the medium holds two.
    std::unique_ptr<CDPatient> patient = loader->Load(RG<CGUID>(), RG<CGUID>());
    ASSERT_TRUE(patient);
    ASSERT_EQ(patient->GetStudyCount(), 1);
    EXPECT_EQ(patient->GetStudy(0)->GetInstanceUID(), CGUID(CString::FromUtf8(kStudyB)));
    // A study the medium does not hold: no loader, no path.
    EXPECT_FALSE(client.CreateStudyLoader(Item("1.2.3.4.5")));
}

// The medium answers as a node does: objects indexed by dcmmkdir and the
// same objects stored into dcmqrscp give, level by level, the answers that
// findscu gets from the node (each answer's returned keys, as pydicom reads
// findscu's files).
TEST_F(MediaTest, QueriesAnswerAsFindscuGetsFromTheNode) {
    // The series UID follows the scheme of MakeObject. IM1 and IM2 share this series, while IM3
    // belongs to the other study.
    const std::string study = kStudyA, series = study + ".0";
    MakeObject(m_medium + "/IMAGES/IM1", kStudyA, 1);
    MakeObject(m_medium + "/IMAGES/IM2", kStudyA, 2);
    MakeObject(m_medium + "/IMAGES/IM3", kStudyB, 3);
    Index();
    ::mkdir((m_dir / "db").c_str(), 0755);
    const unsigned port = NNetTest::FreePort();
    NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(port, m_dir / "db"));
    NNetTest::CProcess qrscp({"dcmqrscp", "-c", m_dir / "qr.cfg"}, m_dir / "qr.log");
    ASSERT_TRUE(NNetTest::WaitListening(port));
    std::string out;
    // The node receives the very files that the medium indexes, so a difference in the answers can
    // come just from the way they are queried.
    ASSERT_EQ(NTest::Run("storescu -aec QRSCP 127.0.0.1 " + std::to_string(port) + " '" + m_medium + "/IMAGES/IM1' '" +
                             m_medium + "/IMAGES/IM2' '" + m_medium + "/IMAGES/IM3' 2>&1",
                         &out),
              0)
        << out;

    struct SKey {
        CTag tag;
        // The DICOM keyword serves twice: as the key on findscu's command line and as the name by
        // which pydicom looks the value up.
        const char* keyword;
        std::string value; // empty: returned
    };
    const SKey studyUid{NDcm::tagStudyInstanceUID, "StudyInstanceUID", study};
    const SKey seriesUid{NDcm::tagSeriesInstanceUID, "SeriesInstanceUID", series};
    const CTag instanceUid(0x0008, 0x0018);
    // The cases narrow step by step. By the objects stored above, the study level should give two
    // answers, the series level one, the image level two, and the last case one, as it asks for
    // IM2 by its UID.
    const struct {
        const char* level;
        std::vector<SKey> keys;
    } cases[] = {
        {"STUDY", {{NDcm::tagStudyInstanceUID, "StudyInstanceUID", ""}, {CTag(0x0010, 0x0020), "PatientID", ""}}},
        {"SERIES", {studyUid, {NDcm::tagSeriesInstanceUID, "SeriesInstanceUID", ""}, {CTag(0x0008, 0x0060), "Modality", ""}}},
        {"IMAGE",
         {studyUid, seriesUid, {instanceUid, "SOPInstanceUID", ""}, {CTag(0x0020, 0x0013), "InstanceNumber", ""}}},
        {"IMAGE", {studyUid, seriesUid, {instanceUid, "SOPInstanceUID", series + ".2"}}},
    };
    CClientDICOMVolume client(nullptr, Medium(), CGUID(L"1.2.6"), 0);
    ASSERT_TRUE(client.Open());
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.level + std::to_string(k));
        CSet keys;
        keys.InsertValue(kLevel, CString::FromUtf8(c.level));
        std::string findscuKeys, keywords;
        // One list of keys feeds three forms, so that both sides ask the same question. The first
        // case gives the client two empty keys, findscu " -k StudyInstanceUID -k PatientID" and
        // the script "'StudyInstanceUID', 'PatientID'".
        for (const SKey& key : c.keys) {
            if (key.value.empty())
                keys.InsertEmptyValue(key.tag);
            else
                keys.InsertValue(key.tag, CString::FromUtf8(key.value));
            findscuKeys += " -k " + std::string(key.keyword) + (key.value.empty() ? "" : "=" + key.value);
            keywords += std::string(keywords.empty() ? "" : ", ") + "'" + key.keyword + "'";
        }
        RGQ<CSet> results;
        ASSERT_TRUE(client.Query(keys, &results, 0));
        std::vector<std::string> ours;
        for (int i = 0; i < results.GetSize(); ++i) {
            // Each answer becomes one line, its trimmed values each followed by "|". The script
            // below prints the same form, so plain strings can be compared.
            std::string line;
            for (const SKey& key : c.keys) line += results[i]->GetString(key.tag).Trim().ToUtf8() + "|";
            ours.push_back(line);
        }
        std::sort(ours.begin(), ours.end());

        // Each case gets its own folder, because findscu names its answer files alike in each run
        // and the script reads whatever the folder holds.
        const std::string answers = m_dir / ("answers" + std::to_string(k));
        ::mkdir(answers.c_str(), 0755);
        ASSERT_EQ(NTest::Run("findscu -S -X -od '" + answers + "' -aec QRSCP 127.0.0.1 " + std::to_string(port) +
                                 " -k QueryRetrieveLevel=" + c.level + findscuKeys + " 2>&1",
                             &out),
                  0)
            << out;
        // A missing element prints as an empty string, as does an element without a value, so the
        // comparison does not tell the two apart.
        ASSERT_EQ(NTest::Run("cd '" + answers + "' && /usr/bin/python3 -c \"import pydicom, sys\n"
                             "for f in sorted(sys.argv[1:]):\n    d = pydicom.dcmread(f)\n"
                             "    print(''.join(str(d.get(k, '')).strip() + '|' for k in [" + keywords +
                                 "]))\" $(ls) 2>&1",
                             &out),
                  0)
            << out;
        std::vector<std::string> theirs;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) theirs.push_back(line);
        std::sort(theirs.begin(), theirs.end());
        // Without this check two empty lists would count as agreement.
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(MediaTest, ADeviceChangeReachesTheList) {
    // The recorder exists before the client, so it can catch the first event the client raises.
    CEventRecorder events;
    ref_ptr<CTestList> list(new CTestList(L"1.2.99"));
    {
        CClientDICOMVolume client(list.get(), Medium(), CGUID(L"1.2.5"), 0);
        (new CGMsgDeviceChange(0x8000, L"/dev/sr0", 0))->Send();
        // The event is checked right after Send without any wait, so the test relies on the
        // message being handled before Send returns.
        ASSERT_EQ(events.Events().size(), 1u);
        EXPECT_EQ(events.Events()[0].listUid, "1.2.99");
        EXPECT_EQ(events.Events()[0].clientUid, "1.2.5");
        EXPECT_TRUE(events.Events()[0].withList);
        // The system's custom events name no change of media.
        (new CGMsgDeviceChange(0x8006, L"/dev/sr0", 0))->Send();
        EXPECT_EQ(events.Events().size(), 1u);
        // Without its list, nobody is told.
        client.DetachList();
        (new CGMsgDeviceChange(0x8004, L"/dev/sr0", 0))->Send();
        EXPECT_EQ(events.Events().size(), 1u);
    }
    // A client that is gone hears nothing.
    (new CGMsgDeviceChange(0x8000, L"/dev/sr0", 0))->Send();
    EXPECT_EQ(events.Events().size(), 1u);
    // The destroyed client has given its list back: the test's own reference is the only one left.
    EXPECT_EQ(list->GetRefCount(), 1);
}

} // namespace
