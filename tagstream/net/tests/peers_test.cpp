// DIMSE with DCMTK as the peer: storescu sends every sample file of
// pydicom to our storing SCP, findscu, movescu and getscu ask it queries it
// does not support,
// our requester stores files into storescp and queries dcmqrscp as findscu
// does, and transfers that break off midway leave no object behind at
// either end.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "tagstream/net/query.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"
#include "testsupport/datasetdump.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/storingscp.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <set>
#include <sys/stat.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace peers_test {

using namespace NNetTest;
using namespace NDcm;
using namespace std::chrono_literals;

const char kStudyFind[] = "1.2.840.10008.5.1.4.1.2.2.1";
const CGUID kDeflated(L"1.2.840.10008.1.2.1.99");
const std::string kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// What a file holds for sending it.
struct CFileFacts {
    std::string m_path;
    CGUID m_sopClass;
    CGUID m_sopInstance;
    CGUID m_transferSyntax;
    ULONGLONG m_dataSetOffset = 0;
};

// The SOP class and instance of the data set (those of the meta
// information where it has none) and the transfer syntax of the file.
bool Facts(const std::string& path, CFileFacts* facts) {
    CStrm strm(CStrm::modeRead);
    if (!strm.Open(CString::FromUtf8(path))) return false;
    PART10INFO info;
    const bool part10 = strm.IsPart10File();
    if (part10 ? !strm.ReadPart10Header(&info, nullptr) : !strm.GuessTransfer()) return false;
    facts->m_path = path;
    // The stream reads a deflated data set inflated: the file's own syntax is the meta's.
    facts->m_transferSyntax = part10 ? info.m_transferSyntaxUID : strm.GetTransferSyntax();
    facts->m_dataSetOffset = strm.GetPosition();
    CSet set;
    strm.ReadSet(&set, 0xFFFFFFFF, CTag(0x0008, 0x0019));
    facts->m_sopClass = set.GetUID(tagSOPClassUID).IsValid() ? set.GetUID(tagSOPClassUID) : info.m_sopClassUID;
    facts->m_sopInstance =
        set.GetUID(tagSOPInstanceUID).IsValid() ? set.GetUID(tagSOPInstanceUID) : info.m_sopInstanceUID;
    return facts->m_sopClass.IsValid() && facts->m_sopInstance.IsValid() && facts->m_transferSyntax.IsValid();
}

std::vector<CFileFacts> PydicomFiles() {
    std::vector<CFileFacts> files;
    for (const std::string& path : NTest::ReadLines(LV_PART10_CASES)) {
        CFileFacts facts;
        if (Facts(path, &facts)) files.push_back(facts);
    }
    return files;
}

// How many times the text stands in the log.
int Count(const std::string& log, const std::string& text) {
    int n = 0;
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
}

// The storescu configuration that proposes, for each pair of SOP class and
// transfer syntax among the files, a context of that syntax alone; a
// deflated file also offers explicit VR little endian, which our stream reads.
std::string StorescuConfig(const std::vector<CFileFacts>& files) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> syntaxes;
    for (const CFileFacts& f : files) {
        const std::pair<std::string, std::string> pair{f.m_sopClass.ToString().ToUtf8(),
                                                       f.m_transferSyntax.ToString().ToUtf8()};
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
        if (std::find(syntaxes.begin(), syntaxes.end(), pair.second) == syntaxes.end()) syntaxes.push_back(pair.second);
    }
    std::string config = "[[TransferSyntaxes]]\n";
    for (std::size_t i = 0; i < syntaxes.size(); ++i) {
        config += "[TS" + std::to_string(i) + "]\nTransferSyntax1 = " + syntaxes[i] + "\n";
        if (CGUID(CString::FromUtf8(syntaxes[i])) == kDeflated)
            config += "TransferSyntax2 = " + std::string(kExplicitLE) + "\n";
    }
    config += "[[PresentationContexts]]\n[Contexts]\n";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::size_t ts =
            std::size_t(std::find(syntaxes.begin(), syntaxes.end(), pairs[i].second) - syntaxes.begin());
        config +=
            "PresentationContext" + std::to_string(i + 1) + " = " + pairs[i].first + "\\TS" + std::to_string(ts) + "\n";
    }
    return config + "[[Profiles]]\n[All]\nPresentationContexts = Contexts\n";
}

// storescu sends the files to the server's SCP on the contexts that
// StorescuConfig proposes; its verbose log, once the SCP is idle again.
std::string SendWithStorescu(const std::vector<CFileFacts>& files, CScpServer& server, const NTest::CTempDir& dir,
                             int timeout) {
    NTest::WriteFile(dir / "storescu.cfg", StorescuConfig(files));
    std::vector<std::string> argv = {"storescu", "-v",   "-nh",  "-xf",       dir / "storescu.cfg",
                                     "All",      "-aec", kOwnAE, "127.0.0.1", std::to_string(server.Port())};
    for (const CFileFacts& f : files) argv.push_back(f.m_path);
    CProcess storescu(argv, dir / "storescu.log");
    EXPECT_EQ(storescu.Wait(timeout), 0);
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    return NTest::ReadFile(dir / "storescu.log");
}

// The files that storescu's verbose log reports sent with success, in order.
std::vector<std::string> SentBy(const std::string& log) {
    std::vector<std::string> sent;
    std::istringstream lines(log);
    std::string line, sending;
    while (std::getline(lines, line)) {
        if (line.rfind("I: Sending file: ", 0) == 0) sending = line.substr(17);
        if (line.rfind("I: Received Store Response (Success)", 0) == 0) sent.push_back(sending);
    }
    return sent;
}

// Binary values above the spool threshold and pixel fragments of a set and
// its items: how many there are and how many of them were read into memory.
void CountSpooled(const CSet& set, int* values, int* inMemory) {
    for (const CElement& element : set) {
        const CValue& value = element.GetValue();
        if (const COther* other = value.GetOther(); other && other->GetLength() > 0x20000) {
            ++*values;
            *inMemory += other->IsReadIntoMemory() ? 1 : 0;
        }
        if (const CPixelData* pixels = value.GetPixelData()) {
            for (int f = 0; f < pixels->GetFrameCount(); ++f) {
                for (int g = 0; g < pixels->GetFrame(f).GetFragmentCount(); ++g) {
                    ++*values;
                    *inMemory += pixels->GetFrame(f).GetFragment(g).IsInMemory() ? 1 : 0;
                }
            }
        }
        if (const CSequence* sequence = value.GetSequence())
            for (int i = 0; i < sequence->GetSize(); ++i) CountSpooled(sequence->GetAt(i), values, inMemory);
    }
}

std::vector<std::string> DcmFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : NTest::ListDir(folder))
        if (name.find(".dcm") != std::string::npos || name.find(".part") != std::string::npos) names.push_back(name);
    return names;
}

// A requester for the contexts, each of its SOP class and transfer syntax.
std::unique_ptr<IDcmAssocRQ> Associate(unsigned port, const std::wstring& called, const RG<CPresCtxt>& proposals) {
    std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(L"127.0.0.1", port, ref_ptr<IDcmFeedback>());
    if (!assoc) return nullptr;
    assoc->SetTimeout(30);
    if (!assoc->Request(called.c_str(), L"LUMIVUE", proposals)) return nullptr;
    return assoc;
}

// A data set of a secondary capture with one large binary value.
void LargeObject(CSet* set, unsigned size) {
    set->InsertValue(tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(tagSOPInstanceUID, CGUID(L"1.2.3.4.5.6.7"));
    set->InsertValue(tagPatientID, L"BIG");
    set->InsertValue(CTag(0x0042, 0x0011), std::make_unique<COther>(size));
}

// storescu sends every sample of pydicom that it can read in one run; each
// arrives whole (its data set bytes as sent, dcmdump showing the same data
// set), its pixel fragments and large values left in the spool file that
// became the object's file, and nothing but complete objects in the folder.
TEST(DcmtkPeers, StorescuSendsEveryPydicomFile) {
    NTest::CTempDir dir;
    const std::vector<CFileFacts> files = PydicomFiles();
    ASSERT_GT(files.size(), 40u);
    ::mkdir((dir / "store").c_str(), 0755);
    CStoreFolder folder(dir / "store");
    std::mutex lock;
    int values = 0, inMemory = 0;
    folder.m_onStored = [&](const std::string&, const CSet& set) {
        std::lock_guard guard(lock);
        CountSpooled(set, &values, &inMemory);
    };
    CScpServer server(&folder, 60);
    ASSERT_TRUE(server.IsListening());
    const std::string log = SendWithStorescu(files, server, dir, 120000);
    EXPECT_EQ(log.find("Store Failed"), std::string::npos) << log;
    const std::vector<std::string> sent = SentBy(log);
    // storescu takes a few samples for no objects at all (a JPEG file cut
    // short, UIDs only in the meta information): every other one goes.
    const int unread = Count(log, "E: Bad DICOM file") + Count(log, "E: No SOP Class or Instance UID");
    EXPECT_LE(unread, 10);
    EXPECT_EQ(int(sent.size()) + unread, int(files.size())) << log;

    std::vector<std::string> stored = DcmFiles(folder.m_dir);
    ASSERT_EQ(stored.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]);
        EXPECT_EQ(stored[i].substr(stored[i].size() - 4), ".dcm");
        const std::string copy = folder.m_dir + "/" + stored[i];
        const std::string dump = NTest::DataSetDump(copy, NTest::EDumpOf::kSentByStorescu);
        EXPECT_FALSE(dump.empty());
        EXPECT_EQ(dump, NTest::DataSetDump(sent[i], NTest::EDumpOf::kSentByStorescu));
        const auto original =
            std::find_if(files.begin(), files.end(), [&](const CFileFacts& f) { return f.m_path == sent[i]; });
        ASSERT_NE(original, files.end());
        CFileFacts received;
        ASSERT_TRUE(Facts(copy, &received));
        EXPECT_TRUE(received.m_sopInstance == original->m_sopInstance);
        EXPECT_TRUE(received.m_transferSyntax == original->m_transferSyntax || original->m_transferSyntax == kDeflated);
    }
    EXPECT_GT(values, 40);
    EXPECT_EQ(inMemory, 0);
}

// DCMTK's findscu, movescu and getscu meet the default query object: one
// final response each, status 0x0110 (processing failure) with the
// comment that says why, and the association ends in a release.
TEST(DcmtkPeers, QueriesAndRetrievesAreRefusedByTheDefaultQuery) {
    const struct {
        const char* tool;
        std::vector<std::string> options;
        const char* response; // how the tool names the final response
    } cases[] = {
        {"findscu", {"-k", "PatientID=*"}, "Received Final Find Response"},
        {"movescu", {"-aem", "NOWHERE", "-k", "StudyInstanceUID=1.2.3"}, "Received Final Move Response"},
        {"getscu", {"-k", "StudyInstanceUID=1.2.3"}, "Received C-GET Response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        NTest::CTempDir dir;
        NTest::CLogCapture ourLog(dir / "log.txt");
        CScpServer server;
        ASSERT_TRUE(server.IsListening());
        std::vector<std::string> arguments{c.tool, "-d", "-S", "-aec", kOwnAE, "-k", "QueryRetrieveLevel=STUDY"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"127.0.0.1", std::to_string(server.Port())});
        CProcess tool(arguments, dir / "tool.log");
        tool.Wait(NTest::kDeadlineMs);
        const std::string log = NTest::ReadFile(dir / "tool.log");
        EXPECT_NE(log.find(c.response), std::string::npos) << log;
        EXPECT_EQ(Count(log, "DIMSE Status                  : 0x0110: Failure"), 1) << log;
        EXPECT_NE(log.find("(0000,0902) LO [SCP does not support queries]"), std::string::npos) << log;
        EXPECT_EQ(log.find("Pending"), std::string::npos) << log;
        EXPECT_NE(log.find("Releasing Association"), std::string::npos) << log;
        EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
        EXPECT_EQ(ourLog.Logged(10372),
                  std::vector<std::string>{"0x0110: processing failure: SCP does not support queries"});
    }
}

// Our requester stores 50 files, as they are, into storescp, which writes
// what it receives bit for bit: each arrives with the data set it had.
TEST(DcmtkPeers, RequesterStoresFiftyFilesIntoStorescp) {
    NTest::CTempDir dir;
    ::mkdir((dir / "store").c_str(), 0755);
    CStoreScp scp(dir / "store", dir / "storescp.log", {"+xa", "+B", "+uf"});
    ASSERT_TRUE(scp.m_listening);
    std::vector<CFileFacts> files = PydicomFiles();
    files.erase(
        std::remove_if(files.begin(), files.end(), [](const CFileFacts& f) { return f.m_transferSyntax == kDeflated; }),
        files.end());
    RG<CPresCtxt> proposals;
    for (const CFileFacts& f : files) {
        const CPresCtxt context(f.m_sopClass, f.m_transferSyntax);
        if (std::find(proposals.begin(), proposals.end(), context) == proposals.end()) proposals.Add(context);
    }
    std::unique_ptr<IDcmAssocRQ> assoc = Associate(scp.m_port, L"STORESCP", proposals);
    ASSERT_TRUE(assoc);
    std::multiset<std::string> sentDumps;
    int sent = 0;
    for (std::size_t i = 0; sent < 50 && i < 4 * files.size(); ++i) {
        const CFileFacts& f = files[i % files.size()];
        if (!assoc->SelectPresCtxt(f.m_sopClass, RG<CGUID>{f.m_transferSyntax}))
            continue; // storescp has no codec for it
        const std::string dump = NTest::DataSetDump(f.m_path, NTest::EDumpOf::kSentByStorescu);
        if (dump.empty()) continue; // nothing to compare with
        auto file = std::make_shared<CFile>();
        ASSERT_TRUE(file->Open(CString::FromUtf8(f.m_path), CFile::modeRead));
        file->Seek(LONGLONG(f.m_dataSetOffset), CFile::begin);
        CCommandRQ store(msgCStore, f.m_sopClass, f.m_sopInstance);
        ASSERT_TRUE(assoc->SendCommandFile(&store, file, f.m_transferSyntax)) << f.m_path;
        CCommandRSP rsp;
        ASSERT_TRUE(assoc->ReceiveCommand(&rsp));
        EXPECT_TRUE(rsp.IsValid(store, assoc.get())) << f.m_path;
        EXPECT_EQ(rsp.GetStatus().GetValue(), 0) << f.m_path;
        sentDumps.insert(dump);
        ++sent;
    }
    EXPECT_EQ(sent, 50);
    EXPECT_TRUE(assoc->Release());
    std::multiset<std::string> storedDumps;
    for (const std::string& name : NTest::ListDir(dir / "store"))
        storedDumps.insert(NTest::DataSetDump(dir / "store/" + name, NTest::EDumpOf::kSentByStorescu));
    EXPECT_EQ(storedDumps.size(), 50u);
    EXPECT_TRUE(storedDumps == sentDumps);
}

// The same study-level query to dcmqrscp from findscu and from our
// requester, which gathers the pending responses: the same matches.
TEST(DcmtkPeers, FindAgainstDcmqrscpMatchesFindscu) {
    NTest::CTempDir dir;
    ::mkdir((dir / "db").c_str(), 0755);
    ::mkdir((dir / "findscu").c_str(), 0755);
    const unsigned port = FreePort();
    NTest::WriteFile(dir / "qr.cfg", NTest::DcmqrscpConfig(port, dir / "db"));
    std::string out;
    ASSERT_EQ(NTest::Run("dcmqridx '" + (dir / "db") + "' " + kPydicom + "CT_small.dcm " + kPydicom + "MR_small.dcm " +
                             kPydicom + "rtplan.dcm " + kPydicom + "rtdose.dcm " + kPydicom + "rtstruct.dcm " +
                             kPydicom + "JPEG2000.dcm " + kPydicom + "liver_1frame.dcm 2>&1",
                         &out),
              0)
        << out;
    CProcess qrscp({"dcmqrscp", "-c", dir / "qr.cfg"}, dir / "dcmqrscp.log");
    ASSERT_TRUE(WaitListening(port));
    const std::vector<CTag> keys = {tagPatientName, tagPatientID, tagStudyDate, tagStudyInstanceUID};

    CProcess findscu({"findscu", "-S", "-aec", "QRSCP", "-k", "QueryRetrieveLevel=STUDY", "-k", "PatientName", "-k",
                      "PatientID", "-k", "StudyDate", "-k", "StudyInstanceUID", "-X", "-od", dir / "findscu",
                      "127.0.0.1", std::to_string(port)},
                     dir / "findscu.log");
    ASSERT_EQ(findscu.Wait(NTest::kDeadlineMs), 0) << NTest::ReadFile(dir / "findscu.log");
    std::multiset<std::vector<CString>> theirs;
    for (const std::string& name : NTest::ListDir(dir / "findscu")) {
        CStrm strm(CStrm::modeRead);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(dir / "findscu/" + name)));
        PART10INFO info;
        CSet match;
        ASSERT_TRUE(strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(&match, 0xFFFFFFFF));
        std::vector<CString> values;
        for (CTag key : keys) values.push_back(match.GetString(key));
        theirs.insert(values);
    }
    ASSERT_GE(theirs.size(), 4u);

    std::unique_ptr<IDcmAssocRQ> assoc = Associate(port, L"QRSCP", {CPresCtxt(CGUID(kStudyFind), CGUID())});
    ASSERT_TRUE(assoc);
    CCommandRQ find(msgCFind, CGUID(kStudyFind), CGUID());
    CSet identifier;
    identifier.InsertValue(CTag(0x0008, 0x0052), L"STUDY");
    for (CTag key : keys) identifier.InsertEmptyValue(key);
    ASSERT_TRUE(assoc->SendCommand(&find, &identifier));
    std::multiset<std::vector<CString>> ours;
    int pending = 0;
    for (;;) {
        CCommandRSP rsp;
        ASSERT_TRUE(assoc->ReceiveCommand(&rsp));
        ASSERT_TRUE(rsp.IsValid(find, assoc.get()));
        if (rsp.GetStatus().GetValue() != 0xFF00 && rsp.GetStatus().GetValue() != 0xFF01) {
            EXPECT_EQ(rsp.GetStatus().GetValue(), 0);
            EXPECT_FALSE(rsp.HasData());
            break;
        }
        ++pending;
        CSet match;
        ASSERT_TRUE(assoc->ReceiveDataSet(&match, nullptr));
        std::vector<CString> values;
        for (CTag key : keys) values.push_back(match.GetString(key));
        ours.insert(values);
    }
    EXPECT_TRUE(assoc->Release());
    EXPECT_EQ(pending, int(theirs.size()));
    EXPECT_TRUE(ours == theirs);
}

// An association with storescp (storing into its own folder) for
// secondary captures in explicit VR little endian.
class StorescpStore : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir((m_dir / "store").c_str(), 0755);
        m_scp = std::make_unique<CStoreScp>(m_dir / "store", m_dir / "storescp.log", std::vector<std::string>{"-v"});
        ASSERT_TRUE(m_scp->m_listening);
        m_assoc =
            Associate(m_scp->m_port, L"STORESCP", {CPresCtxt(CGUID(L"1.2.840.10008.5.1.4.1.1.7"), CGUID(kExplicitLE))});
        ASSERT_TRUE(m_assoc);
    }
    bool StoredNothing() const { return NTest::ListDir(m_dir / "store").empty(); }

    NTest::CTempDir m_dir;
    std::unique_ptr<CStoreScp> m_scp;
    std::unique_ptr<IDcmAssocRQ> m_assoc;
};

// storescp killed while a data set is on its way: our side fails, without
// crashing, and storescp stores nothing.
TEST_F(StorescpStore, KilledInTheMiddleOfADataSet) {
    CStoreScp& scp = *m_scp;
    IDcmAssocRQ* assoc = m_assoc.get();
    CSet set;
    LargeObject(&set, 256u << 20);
    CCommandRQ store(msgCStore, set.GetUID(tagSOPClassUID), set.GetUID(tagSOPInstanceUID));
    auto sending = std::async(std::launch::async, [&] { return assoc->SendCommand(&store, &set); });
    ASSERT_TRUE(scp.WaitForLog("Received Store Request", NTest::kDeadlineMs)) << scp.Log();
    std::this_thread::sleep_for(50ms);
    scp.m_process->Kill(SIGKILL);
    ASSERT_EQ(sending.wait_for(NTest::kDeadline), std::future_status::ready);
    EXPECT_FALSE(sending.get());
    EXPECT_EQ(store.GetStatus().GetValue(), 0x0110);
    EXPECT_FALSE(assoc->IsEstablished());
    EXPECT_TRUE(StoredNothing());
}

// A data set that our side cannot read to its end after its command went
// out: storescp sees the association aborted and stores nothing, where an
// empty data set in its place would have ended the object early.
TEST_F(StorescpStore, SourceFailingMidwayAborts) {
    IDcmAssocRQ* assoc = m_assoc.get();
    CSet set;
    LargeObject(&set, 1u << 20);
    auto encoded = std::make_shared<CMemFile2>();
    {
        CStrm strm(CStrm::modeWrite, encoded);
        strm.SetTransferSyntax(uidTSExplicitLittleEndian);
        ASSERT_TRUE(strm.WriteSet(set));
    }
    // The file ends at half its length, as a file on a failing disk.
    auto file = std::make_shared<CMemFile2>();
    file->Write(encoded->GetData(), UINT(encoded->GetLength() / 2));
    file->SeekToBegin();
    class CCut : public CFile {
    public:
        explicit CCut(std::shared_ptr<CMemFile2> bytes) : m_bytes(std::move(bytes)) {}
        UINT Read(void* data, UINT count) override {
            const UINT n = m_bytes->Read(data, count);
            if (n == 0) throw new CFileException(CFileException::hardIO, EIO, L"cut.dcm");
            return n;
        }

    private:
        std::shared_ptr<CMemFile2> m_bytes;
    };
    CCommandRQ store(msgCStore, set.GetUID(tagSOPClassUID), set.GetUID(tagSOPInstanceUID));
    EXPECT_FALSE(assoc->SendCommandFile(&store, std::make_shared<CCut>(file), uidTSExplicitLittleEndian));
    EXPECT_EQ(store.GetStatus().GetComment(), CString(L"failed to send command data"));
    EXPECT_TRUE(m_scp->WaitForLog("Association Aborted", NTest::kDeadlineMs)) << m_scp->Log();
    EXPECT_TRUE(StoredNothing());
}

// A requester that goes away in the middle of a data set leaves nothing in
// our SCP's folder: the object was never complete under its name.
TEST(DcmtkPeers, OurScpKeepsNoPartOfABrokenTransfer) {
    NTest::CTempDir dir;
    ::mkdir((dir / "store").c_str(), 0755);
    CStoreFolder folder(dir / "store");
    CScpServer server(&folder, 30);
    ASSERT_TRUE(server.IsListening());
    CRawPeer peer = CRawPeer::Connect(server.Port());
    ASSERT_TRUE(peer.Send(AssociateRQ({{1, "1.2.840.10008.5.1.4.1.1.7", {kExplicitLE}}}, 1, 16384, kOwnAE)));
    ASSERT_EQ(peer.ReadPdu()[0], 0x02);
    CCommandRQ store(msgCStore, CGUID(L"1.2.840.10008.5.1.4.1.1.7"), CGUID(L"1.2.3.4.5.6.7"));
    store.GetSet().InsertValue(tagMessageID, 1u);
    store.GetSet().InsertValue(tagCommandDataSetType, 0x0102u);
    auto command = std::make_shared<CMemFile2>();
    {
        CStrm strm(CStrm::modeWrite, command);
        strm.SetTransferSyntax(uidTSImplicitLittleEndian);
        ASSERT_TRUE(strm.WriteSet(store.GetSet()));
    }
    ASSERT_TRUE(peer.Send(PData(1, 3, Bytes(command->GetData(), command->GetData() + command->GetLength()))));
    CSet set;
    LargeObject(&set, 1u << 20);
    auto data = std::make_shared<CMemFile2>();
    {
        CStrm strm(CStrm::modeWrite, data);
        strm.SetTransferSyntax(uidTSExplicitLittleEndian);
        ASSERT_TRUE(strm.WriteSet(set));
    }
    for (ULONGLONG at = 0; at < data->GetLength() / 2; at += 16000)
        ASSERT_TRUE(peer.Send(PData(1, 0, Bytes(data->GetData() + at, data->GetData() + at + 16000))));
    // The files exist while the object comes in, under the temporary name only.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (DcmFiles(folder.m_dir).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const std::vector<std::string> during = DcmFiles(folder.m_dir);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0], "obj00001.dcm.part");
    peer.Close();
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    EXPECT_TRUE(DcmFiles(folder.m_dir).empty());
}

const std::string kFixtures = std::string(LV_PEER_FIXTURES) + "/";

// dcmdump's listing of the elements named (+P), values whole.
std::string Elements(const std::string& path, const std::string& tags) {
    std::string out;
    if (NTest::Run("dcmdump -q +L +U8 " + tags + " '" + path + "' 2>&1", &out) != 0) return "dcmdump failed: " + out;
    return out;
}

// Files that peers make and our SCP once refused or damaged: JPEG frames in
// fragments of 1 KiB with an empty basic offset table (and with an extended
// one), texts with CR LF in UTF-8 and GB18030, values longer than a 2-byte
// length. storescu sends them; each is stored whole, its frames found, and
// dcmdjpeg decodes the stored JPEG.
TEST(DcmtkPeers, StorescuSendsWhatPeersMake) {
    NTest::CTempDir dir;
    std::vector<CFileFacts> files;
    for (const char* name :
         {"mr3_jpeg_fragments.dcm", "mr3_jpeg_extended.dcm", "text_utf8.dcm", "text_gb18030.dcm", "long_values.dcm"}) {
        CFileFacts facts;
        ASSERT_TRUE(Facts(kFixtures + name, &facts)) << name;
        files.push_back(facts);
    }
    ::mkdir((dir / "store").c_str(), 0755);
    CStoreFolder folder(dir / "store");
    std::mutex lock;
    std::vector<int> frames;
    folder.m_onStored = [&](const std::string&, const CSet& set) {
        std::lock_guard guard(lock);
        frames.push_back(set.GetPixelData() ? set.GetPixelData()->GetFrameCount() : 0);
    };
    CScpServer server(&folder, 60);
    ASSERT_TRUE(server.IsListening());
    const std::string log = SendWithStorescu(files, server, dir, 60000);
    EXPECT_EQ(SentBy(log).size(), files.size()) << log;
    EXPECT_EQ(frames, (std::vector<int>{3, 3, 0, 0, 0}));
    const std::vector<std::string> stored = DcmFiles(folder.m_dir);
    ASSERT_EQ(stored.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].m_path);
        EXPECT_EQ(NTest::DataSetDump(folder.m_dir + "/" + stored[i], NTest::EDumpOf::kSentByStorescu),
                  NTest::DataSetDump(files[i].m_path, NTest::EDumpOf::kSentByStorescu));
    }
    std::string out;
    ASSERT_EQ(NTest::Run("dcmdjpeg " + folder.m_dir + "/" + stored[0] + " " + (dir / "decoded.dcm") + " 2>&1", &out), 0)
        << out;
    EXPECT_EQ(Elements(dir / "decoded.dcm", "+P 7fe0,0010"), Elements(kFixtures + "mr3.dcm", "+P 7fe0,0010"));
}

// Our requester sends data sets that it read from big-endian files (8-bit
// and 1-bit pixels in OB), from UTF-8 and GB18030 files and from an
// implicit-VR file with values longer than a 2-byte length, written anew in
// Explicit VR Little Endian: storescp keeps pixels and long values as
// dcmconv converts them and texts with their CR LF. A data set of JPEG
// frames is not sent in that syntax: the association is aborted and
// storescp keeps nothing of it.
TEST(DcmtkPeers, RequesterWritesWhatStorescpKeeps) {
    NTest::CTempDir dir;
    ::mkdir((dir / "store").c_str(), 0755);
    CStoreScp scp(dir / "store", dir / "storescp.log", {"-v", "+xa"});
    ASSERT_TRUE(scp.m_listening);
    const std::string files[] = {kPydicom + "ExplVR_BigEnd.dcm", kPydicom + "liver_expb_1frame.dcm",
                                 kFixtures + "text_utf8.dcm", kFixtures + "text_gb18030.dcm",
                                 kFixtures + "long_values.dcm"};
    RG<CPresCtxt> proposals;
    std::vector<CSet> sets(std::size(files));
    for (std::size_t i = 0; i < std::size(files); ++i) {
        CStrm strm(CStrm::modeRead);
        PART10INFO info;
        ASSERT_TRUE(strm.Open(CString::FromUtf8(files[i])) && strm.ReadPart10Header(&info, nullptr) &&
                    strm.ReadSet(&sets[i], 0xFFFFFFFF));
        const CPresCtxt context(sets[i].GetUID(tagSOPClassUID), uidTSExplicitLittleEndian);
        if (std::find(proposals.begin(), proposals.end(), context) == proposals.end()) proposals.Add(context);
    }
    std::unique_ptr<IDcmAssocRQ> assoc = Associate(scp.m_port, L"STORESCP", proposals);
    ASSERT_TRUE(assoc);
    for (CSet& set : sets) {
        CCommandRQ store(msgCStore, set.GetUID(tagSOPClassUID), set.GetUID(tagSOPInstanceUID));
        ASSERT_TRUE(assoc->SendCommand(&store, &set));
        CCommandRSP rsp;
        ASSERT_TRUE(assoc->ReceiveCommand(&rsp));
        EXPECT_EQ(rsp.GetStatus().GetValue(), 0);
    }
    EXPECT_TRUE(assoc->Release());
    std::map<std::string, std::string> stored;
    for (const std::string& name : NTest::ListDir(dir / "store")) {
        CFileFacts facts;
        if (Facts(dir / ("store/" + name), &facts)) stored[facts.m_sopInstance.ToString().ToUtf8()] = facts.m_path;
    }
    ASSERT_EQ(stored.size(), std::size(files));
    const std::string texts =
        "+P 0008,0081 +P 0010,4000 +P 0040,a160 +P 0010,0010 +P 0020,4000 +P 0040,9212 +P 7fe0,0010";
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        const std::string converted = dir / "converted.dcm";
        ASSERT_EQ(NTest::Run("dcmconv +te '" + files[i] + "' " + converted), 0);
        const std::string theirs = Elements(converted, texts);
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(Elements(stored[sets[i].GetUID(tagSOPInstanceUID).ToString().ToUtf8()], texts), theirs);
    }

    CSet jpeg;
    {
        CStrm strm(CStrm::modeRead);
        PART10INFO info;
        ASSERT_TRUE(strm.Open(CString::FromUtf8(kFixtures + "mr3_jpeg_fragments.dcm")) &&
                    strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(&jpeg, 0xFFFFFFFF));
    }
    NTest::CTempDir logDir;
    NTest::CLogCapture ourLog(logDir / "log.txt");
    assoc = Associate(scp.m_port, L"STORESCP",
                      RG<CPresCtxt>{CPresCtxt(jpeg.GetUID(tagSOPClassUID), uidTSExplicitLittleEndian)});
    ASSERT_TRUE(assoc);
    CCommandRQ store(msgCStore, jpeg.GetUID(tagSOPClassUID), jpeg.GetUID(tagSOPInstanceUID));
    EXPECT_FALSE(assoc->SendCommand(&store, &jpeg));
    EXPECT_EQ(store.GetStatus().GetValue(), 0x0110);
    EXPECT_TRUE(scp.WaitForLog("Association Aborted", NTest::kDeadlineMs)) << scp.Log();
    EXPECT_EQ(NTest::ListDir(dir / "store").size(), std::size(files));
    EXPECT_EQ(ourLog.Count({"cannot be written in 1.2.840.10008.1.2.1 unless its frames are decoded first"}), 1);
}

} // namespace peers_test
