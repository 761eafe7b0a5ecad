// The local study store's service program as its clients meet it: the
// real program runs in a process of its own and every request of the local
// and the query/retrieve protocol goes to it through the clients of the
// workstation, over studies made by DCMTK's dump2dcm; the replies, the
// events other clients get and what lies on disk are checked.
#include "basecraft/gkey.h"
#include "forwardia/autoroutemgr.h"
#include "platform/localpipe.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/localstore/storeerrors.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace storeservice_test {

using namespace NLocalStore;

constexpr NDcm::CTag kLevel{0x0008, 0x0052};
constexpr NDcm::CTag kEventMode{0x3109, 0x10EF};

// A client that keeps every event it gets, as the worklists and viewers do.
class CEventClient : public CSDB_Local_Client {
public:
    struct SEvent {
        unsigned long id;
        std::vector<unsigned char> data;
    };
    std::vector<SEvent> Events() {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    // The first event of the id that the test accepts, within the deadline.
    template <class Test>
    bool WaitFor(unsigned long id, Test test) {
        return NTest::WaitUntil([&] {
            for (const SEvent& event : Events())
                if (event.id == id && test(event)) return true;
            return false;
        });
    }

protected:
    bool OnEventEx(unsigned long id, void* data, unsigned long size) override {
        {
            std::lock_guard guard(m_lock);
            const auto* bytes = static_cast<const unsigned char*>(data);
            m_events.push_back({id, bytes ? std::vector<unsigned char>(bytes, bytes + size)
                                          : std::vector<unsigned char>()});
        }
        return CSDB_Local_Client::OnEventEx(id, data, size);
    }

private:
    std::mutex m_lock;
    std::vector<SEvent> m_events;
};

// The change event's action and study.
bool IsChange(const CEventClient::SEvent& event, CSDB_EventData::EAction action, const CString& study) {
    if (event.data.size() < 400) return false;
    const unsigned char* b = event.data.data();
    const unsigned int got = b[256] | b[257] << 8 | b[258] << 16 | static_cast<unsigned int>(b[259]) << 24;
    return got == static_cast<unsigned int>(action) && std::string(reinterpret_cast<const char*>(b) + 260) == study.ToUtf8();
}

class StoreServiceTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        // The keys the workstation and the service program use.
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
        m_store = m_dir / "store";
        std::filesystem::create_directories(m_store);
        m_pipe = "\\\\.\\pipe\\LvStoreService" + std::to_string(::getpid()) + "\\Database";
        // No connection service here: its pipe is configured as none (an
        // empty name), so that what needs it is refused at once, not after
        // the client's wait for a configured service that has yet to start.
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(services.SetTagCString(CSCN_CIClient::kPipeSetting, CString()));
        ASSERT_NO_FATAL_FAILURE(StartService());
    }
    void StartService() {
        m_service = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{LV_STORE_SERVICE, m_pipe, "--folders", m_store + "/folders.db"},
            m_dir / ("service" + std::to_string(++m_starts) + ".log"));
        std::string socket;
        ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(CString::FromUtf8(m_pipe), &socket));
        ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
        // A socket that a killed service left answers nobody until the new one listens.
        ASSERT_TRUE(NTest::WaitUntil([&] { return bool(m_a = Connect(L"first")); }));
        m_b = Connect(L"second");
        ASSERT_TRUE(m_a && m_b);
    }
    // The service killed at once, without ending its work, and started again.
    void KillAndRestart() {
        for (auto* client : {&m_a, &m_b}) (*client)->Close();
        m_a = m_b = ref_ptr<CEventClient>();
        m_service->Kill(SIGKILL);
        ASSERT_NE(m_service->Wait(NTest::kDeadlineMs), -1);
        ASSERT_NO_FATAL_FAILURE(StartService());
    }
    void TearDown() override {
        for (auto* client : {&m_a, &m_b})
            if (*client) (*client)->Close();
        m_a = m_b = ref_ptr<CEventClient>();
        m_service.reset();
        CServiceRegistryTest::TearDown();
    }
    ref_ptr<CEventClient> Connect(const wchar_t* name) {
        ref_ptr<CEventClient> client(new CEventClient);
        (void)name;
        // Opened as the worklists open it: the session, then the local database.
        if (!client->OpenOstrelConnection(CString::FromUtf8(m_pipe), NTest::kDeadlineMs))
            return ref_ptr<CEventClient>();
        // Every change event, not only those of the studies it listed.
        NDcm::CSet query;
        query.InsertValue(kLevel, L"STUDY");
        NSvcBridge::NQueryKeys::PutText(&query, kEventMode, L"EVENTS_ALL");
        RGQ<NDcm::CSet> results;
        if (!client->Query(query, &results, 0)) return ref_ptr<CEventClient>();
        return client;
    }

    // A CT image of the series, made by dump2dcm in the folder: 2 by 2
    // pixels, or side by side pixels of a gradient (Pixels).
    static void MakeImage(const std::string& folder, const std::string& study, const std::string& series,
                          int number, const std::string& patient = "Doe^Jane",
                          int side = 2) {
        std::filesystem::create_directories(folder);
        const std::string dump = folder + "/dump" + std::to_string(number) + ".txt";
        std::ofstream(dump) << "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" << series << "." << number
                            << "]\n(0008,0060) CS [CT]\n(0008,0020) DA [20240105]\n(0010,0010) PN [" << patient
                            << "]\n(0010,0020) LO [P7]\n(0020,000d) UI [" << study << "]\n(0020,000e) UI [" << series
                            << "]\n(0020,0011) IS [1]\n(0020,0013) IS [" << number
                            << "]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US " << side << "\n"
                               "(0028,0011) US " << side << "\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n"
                               "(0028,0103) US 0\n(7fe0,0010) OW "
                            << Pixels(side) << "\n";
        std::string out;
        ASSERT_EQ(NTest::Run("dump2dcm -q +l 100000 -g +te '" + dump + "' '" + folder + "/I" + std::to_string(number) +
                                 ".dcm' 2>&1 && rm '" + dump + "'",
                             &out),
                  0)
            << out;
    }
    // The pixels of an image as dcmdump prints them.
    static std::string Pixels(int side) {
        if (side == 2) return "0001\\0002\\0003\\0004";
        std::string text;
        char value[8];
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::snprintf(value, sizeof value, "%04x", (x * 64 + y * 61) % 4096);
                text += (text.empty() ? "" : "\\") + std::string(value);
            }
        return text;
    }
    // A study folder of the store: two series of two images each.
    std::string MakeStudy(const std::string& study, const std::string& patient = "Doe^Jane") {
        const std::string folder = m_store + "/" + study;
        for (int series = 1; series <= 2; ++series)
            for (int i = 1; i <= 2; ++i) MakeImage(folder, study, study + "." + std::to_string(series), series * 10 + i, patient);
        return folder;
    }
    CGUID Add(const std::string& folder) {
        CGUID added;
        EXPECT_TRUE(m_a->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), true, &added))
            << std::hex << m_a->GetError();
        return added;
    }
    int Count(CSDB_Local_Client* client, const wchar_t* level, std::vector<std::pair<NDcm::CTag, CString>> keys) {
        NDcm::CSet query;
        query.InsertValue(kLevel, level);
        for (const auto& [tag, value] : keys) query.InsertValue(tag, value);
        RGQ<NDcm::CSet> results;
        if (!client->Query(query, &results, 0)) return -1;
        return results.GetSize();
    }
    // A request no client method sends, answered by the generic reply.
    bool SendRaw(const CDModule& request) { return m_a->SendAndReceiveMsg(request, nullptr); }

    std::string m_store, m_pipe;
    int m_starts = 0;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CEventClient> m_a, m_b;
};


// Opening by name, the database list, the echo, the disk space, and the
// import, which needs the connection service that does not run here.
TEST_F(StoreServiceTest, OpensByNameListsDatabasesAndRefusesImport) {
    EXPECT_TRUE(m_a->Echo());
    EXPECT_TRUE(m_a->OpenDatabase(L"LOCAL"));
    EXPECT_FALSE(m_a->OpenDatabase(L"Nowhere"));
    EXPECT_EQ(m_a->GetError(), kStoreErrorUnknownDatabase);
    ASSERT_TRUE(m_a->AddFolder(L"Teaching", L"cases for the residents"));
    EXPECT_TRUE(m_b->OpenDatabase(L"teaching"));
    RGQ<CSDatabase> databases;
    ASSERT_TRUE(m_a->GetDatabaseList(&databases));
    ASSERT_EQ(databases.GetSize(), 2);
    EXPECT_EQ(databases[0]->m_name, CString(L"LOCAL"));
    EXPECT_EQ(databases[1]->m_name, CString(L"Teaching"));
    EXPECT_EQ(databases[1]->m_kind, CString(L"FOLDER"));
    EXPECT_EQ(databases[1]->m_description, CString(L"cases for the residents"));

    const CGUID study = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.1"));
    unsigned long total = 0, free = 0, used = 0, studies = 0;
    ASSERT_TRUE(m_a->GetDiskSpace(&total, &free, &used, &studies, CString()));
    EXPECT_GE(total, free);
    EXPECT_GT(total, 0ul);
    EXPECT_EQ(used, 1ul); // four small files, rounded up to one MB
    EXPECT_EQ(studies, 1ul);

    CDMOD_Import_01 import;
    import.m_uid = study.ToString();
    EXPECT_FALSE(SendRaw(import));
    EXPECT_EQ(m_a->GetError(), kStoreErrorNoConnectionService);
}

// Every query level over a stored study, and the study's folder.
TEST_F(StoreServiceTest, AnswersEveryQueryLevelAndTheFolder) {
    const std::string folder = MakeStudy("1.2.826.0.1.3680043.2.1125.70.2");
    const CGUID study = Add(folder);
    ASSERT_TRUE(study.IsValid());
    Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.3", "Roe^Rick"));
    const CString uid = study.ToString();
    const CString series = uid + L".1";
    struct SCase {
        const wchar_t* level;
        std::vector<std::pair<NDcm::CTag, CString>> keys;
        int expected;
    } cases[] = {
        {L"PATIENT", {}, 2},
        {L"PATIENT", {{NDcm::tagPatientName, L"Roe*"}}, 1},
        {L"STUDY", {}, 2},
        {L"STUDY", {{NDcm::tagPatientName, L"Doe*"}}, 1},
        {L"STUDY", {{NDcm::tagPatientName, L"X*"}}, 0},
        // A key that would break joined SQL text matches nothing and harms nothing.
        {L"STUDY", {{NDcm::tagPatientName, L"x' OR '1'='1"}}, 0},
        {L"SERIES", {{NDcm::tagStudyInstanceUID, uid}}, 2},
        {L"IMAGE", {{NDcm::tagStudyInstanceUID, uid}}, 4},
        {L"IMAGE", {{NDcm::tagSeriesInstanceUID, series}}, 2},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Count(m_b.get(), c.level, c.keys), c.expected) << CString(c.level).ToUtf8() << " "
                                                                  << (c.keys.empty() ? "" : c.keys[0].second.ToUtf8());
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 2) << "the index survives the hostile key";
    CString path;
    ASSERT_TRUE(m_b->GetFilename(study, &path));
    EXPECT_EQ(path, CString::FromUtf8(folder));
    // An unknown study has no folder (the typed reply comes all the same).
    path = L"unchanged";
    EXPECT_TRUE(m_b->GetFilename(CGUID(L"1.2.3.4"), &path));
    EXPECT_TRUE(path.IsEmpty());
}

// Status, flags, properties, compression and history of a stored study;
// each request on a study the store does not hold is refused by its code.
TEST_F(StoreServiceTest, KeepsStudyStateAndHistory) {
    const CGUID study = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.4"));
    const CGUID unknown(L"1.2.3.4.5");
    NDcm::CSet properties;
    properties.InsertValue(NDcm::CTag(0x0008, 0x1030), L"REGISTER");
    RG<CString> names;
    CString name;
    struct SCase {
        const char* request;
        std::function<bool(const CGUID&)> send;
    } cases[] = {
        {"status", [&](const CGUID& s) { return m_a->SetStatus(s, L"SEEN"); }},
        {"flags", [&](const CGUID& s) { return m_a->SetFlags(s, 0x80000001ul); }},
        {"properties", [&](const CGUID& s) { return m_a->SetStudyProperties(s, properties); }},
        {"compress", [&](const CGUID& s) { return m_a->CompressStudy(s, L"JPEG::LL"); }},
        {"move", [&](const CGUID& s) { return m_a->MoveData(s, CString()); }},
        {"lock", [&](const CGUID& s) { return m_a->LockStudy(s, true) && m_a->LockStudy(s, false); }},
    };
    for (const SCase& c : cases) {
        EXPECT_TRUE(c.send(study)) << c.request << " " << std::hex << m_a->GetError();
        EXPECT_FALSE(c.send(unknown)) << c.request;
        EXPECT_EQ(m_a->GetError(), kStoreErrorUnknownStudy) << c.request;
    }
    // The other client hears of the status change, in the store's own database.
    EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_CHANGED, [&](const CEventClient::SEvent& e) {
        return IsChange(e, CSDB_EventData::actionChange, study.ToString()) && e.data[0] == 0;
    }));
    // Compression: what a study is asked to be, else what it is stored in.
    ASSERT_TRUE(m_a->CompressQueryStudy(study, &names, &name));
    EXPECT_EQ(name, CString(L"JPEG::LL"));
    EXPECT_GE(names.GetSize(), 3);
    EXPECT_FALSE(m_a->CompressStudy(study, L"ZIP"));
    EXPECT_EQ(m_a->GetError(), kStoreErrorBadValue);
    ASSERT_TRUE(m_a->CompressQuery(L"LOCAL", CString(), &names, &name));
    EXPECT_EQ(name, CString(L"NONE"));
    ASSERT_TRUE(m_a->CompressSet(L"LOCAL", L"JPEG:90", true));
    ASSERT_TRUE(m_b->CompressQuery(L"LOCAL", CString(), &names, &name));
    EXPECT_EQ(name, CString(L"JPEG:90"));
    EXPECT_FALSE(m_a->CompressSet(L"No folder", L"JPEG:90", true));
    EXPECT_EQ(m_a->GetError(), kStoreErrorUnknownFolder);
    // The trigger that asks for nothing to be sent.
    EXPECT_TRUE(m_a->Trigger(CGUID(), RG<CGUID>(), 0, CGUID(), false));

    // History: added by one client, found by the keys by another, deleted.
    const CGUID other(L"1.2.826.0.1.3680043.2.1125.70.99");
    ASSERT_TRUE(m_a->AddHistoryEntry(study, L"VIEWED", CGUID(), L"A", L"Smith^Ann", L"WS1", L"20240105", L"101500",
                                     L"", L"first look"));
    ASSERT_TRUE(m_a->AddHistoryEntry(study, L"PRINTED", CGUID(), L"B", L"Jones^Bo", L"WS2", L"20240106", L"111500",
                                     L"", L"film"));
    ASSERT_TRUE(m_a->AddHistoryEntry(other, L"VIEWED", CGUID(), L"C", L"Jones^Bo", L"WS2", L"20240107", L"121500",
                                     L"", L""));
    EXPECT_FALSE(m_a->AddHistoryEntry(CGUID(), L"VIEWED", CGUID(), L"", L"", L"", L"", L"", L"", L""));
    struct SKeys {
        std::vector<const wchar_t*> first, second;
        int expected;
    } keys[] = {
        {{}, {}, 3},
        {{L"VIEWED"}, {L""}, 2},
        {{L"VIEWED"}, {L"Jones^Bo"}, 1},
        {{L"PRINTED", L"VIEWED"}, {L"", L"Smith^Ann"}, 2},
        {{L"DELETED"}, {L""}, 0},
    };
    for (const SKeys& k : keys) {
        RG<CString> first, second;
        for (const wchar_t* t : k.first) first.Add(t);
        for (const wchar_t* t : k.second) second.Add(t);
        RGQ<CSDBHistoryEntry> entries;
        ASSERT_TRUE(m_b->QueryHistory(first, second, &entries));
        EXPECT_EQ(entries.GetSize(), k.expected) << (k.first.empty() ? "all" : CString(k.first[0]).ToUtf8());
    }
    RGQ<CSDBHistoryEntry> entries;
    RG<CString> printed, any;
    printed.Add(L"PRINTED");
    any.Add(L"");
    ASSERT_TRUE(m_b->QueryHistory(printed, any, &entries));
    ASSERT_EQ(entries.GetSize(), 1);
    EXPECT_EQ(entries[0]->m_value1, study.ToString());
    EXPECT_EQ(entries[0]->m_value6, CString(L"Jones^Bo"));
    EXPECT_EQ(entries[0]->m_value8, CString(L"20240106"));
    EXPECT_EQ(entries[0]->m_value7, CString(L"111500"));
    EXPECT_EQ(entries[0]->m_value10, CString(L"film"));
    RG<CGUID> doomed;
    doomed.Add(study);
    ASSERT_TRUE(m_a->DeleteHistory(doomed));
    ASSERT_TRUE(m_b->QueryHistory(RG<CString>(), RG<CString>(), &entries));
    ASSERT_EQ(entries.GetSize(), 1);
    EXPECT_EQ(entries[0]->m_value1, other.ToString());
}

// What the store keeps of a study lies in the index's own file: a kill -9
// of the service loses none of it, as the next start and sqlite3 show.
TEST_F(StoreServiceTest, StudyStateOutlivesAKillOfTheService) {
    const CGUID study = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.30"));
    ASSERT_TRUE(m_a->SetStatus(study, L"READ"));
    ASSERT_TRUE(m_a->SetFlags(study, 0x80000001ul));
    NDcm::CSet properties;
    properties.InsertValue(NDcm::CTag(0x0008, 0x1030), L"REGISTER");
    ASSERT_TRUE(m_a->SetStudyProperties(study, properties));
    ASSERT_TRUE(m_a->AddHistoryEntry(study, L"VIEWED", CGUID(), L"A", L"Smith^Ann", L"WS1", L"20240105", L"101500", L"",
                                     L"first look"));
    ASSERT_TRUE(m_a->AddFolder(L"Teaching", L"cases for the residents"));
    ASSERT_TRUE(m_a->MoveData(study, L"Teaching"));
    ASSERT_TRUE(m_a->CompressStudy(study, L"JPEG::LL"));
    ASSERT_NO_FATAL_FAILURE(KillAndRestart());

    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, study.ToString()}}), 4);
    RGQ<CSDBHistoryEntry> entries;
    ASSERT_TRUE(m_b->QueryHistory(RG<CString>(), RG<CString>(), &entries));
    ASSERT_EQ(entries.GetSize(), 1);
    EXPECT_EQ(entries[0]->m_value10, CString(L"first look"));
    RG<CString> folders;
    ASSERT_TRUE(m_b->GetFolders(&folders));
    ASSERT_EQ(folders.GetSize(), 1);
    EXPECT_EQ(folders[0], CString(L"Teaching"));
    ASSERT_TRUE(m_b->OpenDatabase(L"Teaching"));
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 1);
    RG<CString> names;
    CString name;
    ASSERT_TRUE(m_b->CompressQueryStudy(study, &names, &name));
    EXPECT_EQ(name, CString(L"JPEG::LL"));
    // What no request reads back, read from the file by SQLite's own tool.
    struct SRow {
        const char* sql;
        const char* expected;
    } rows[] = {
        {"SELECT Status FROM StudyStatus", "READ"},
        {"SELECT Flags FROM StudyFlags", "2147483649"},
        {"SELECT Value FROM StudyProperty", "REGISTER"},
    };
    for (const SRow& row : rows) {
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + m_store + "/folders.db' '" + row.sql + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(out, std::string(row.expected) + "\n") << row.sql;
    }
}

// The values a dcmdump option prints for each file, one line a file (UIDs
// as numbers).
std::vector<std::string> Dumped(const std::string& option, const std::vector<std::string>& files) {
    std::string command = "dcmdump -q -Un " + option;
    for (const std::string& file : files) command += " '" + file + "'";
    std::string out;
    EXPECT_EQ(NTest::Run(command + " 2>&1", &out), 0) << out;
    std::vector<std::string> values;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        // "(gggg,eeee) VR [text]", "=name" or numbers up to the comment.
        std::size_t open = line.find_first_of("[=");
        if (open == std::string::npos) open = 14;
        values.push_back(line.substr(open + 1, line.find_first_of(line[open] == '[' ? "]" : " ", open + 1) - open - 1));
    }
    return values;
}

// The numbers of a dcmdump line of hexadecimal values.
std::vector<int> Values(const std::string& text) {
    std::vector<int> values;
    for (std::size_t at = 0; at < text.size(); at = text.find('\\', at) + 1) {
        values.push_back(static_cast<int>(std::strtol(text.c_str() + at, nullptr, 16)));
        if (text.find('\\', at) == std::string::npos) break;
    }
    return values;
}

// A study's files recompressed on request: into lossy JPEG when the name
// says so, back to uncompressed, and left as they are where no codec of
// this computer writes the compression asked. The files, the DICOMDIR (as
// dcmdump reads them) and the index follow, and DCMTK's and GDCM's decoders
// read the pixels the store wrote.
TEST_F(StoreServiceTest, RecompressesAStudysFilesIntoTheCompressionAsked) {
    const std::string folder = m_store + "/recompressed";
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        // The lossy coder takes images of 32 by 32 pixels and more.
        ASSERT_NO_FATAL_FAILURE(MakeImage(folder, "2.25.900", "2.25.900.1", i, "Doe^Jane", 32));
        files.push_back(folder + "/IM" + std::to_string(i));
        std::filesystem::rename(folder + "/I" + std::to_string(i) + ".dcm", files.back());
    }
    ASSERT_EQ(NTest::Run("cd '" + folder + "' && dcmmkdir -q +I +id . IM*"), 0);
    const CGUID study = Add(folder);
    const std::string jpeg = "1.2.840.10008.1.2.4.51", plain = "1.2.840.10008.1.2.1";
    // The pixels as a decoder of the peer gives them, one line a file.
    const auto decoded = [&](const std::string& tool) {
        std::vector<std::string> out;
        for (const std::string& file : files) {
            EXPECT_EQ(NTest::Run(tool + " '" + file + "' '" + file + ".out' >/dev/null 2>&1"), 0) << tool;
            const std::vector<std::string> pixels = Dumped("+L +P 7fe0,0010", {file + ".out"});
            out.push_back(pixels.empty() ? std::string() : pixels[0]);
            std::filesystem::remove(file + ".out");
        }
        return out;
    };
    std::vector<std::string> jpegPixels;
    const struct {
        const wchar_t* name;
        const std::string& syntax;
        // What else holds once the request is answered.
        std::function<void()> check;
    } cases[] = {
        // 12 bits stored: the extended process, as DCMTK's and GDCM's
        // decoders read it, close to what was stored.
        {L"JPEG:90", jpeg,
         [&] {
             // The files say they went through a lossy step, under their own UIDs.
             EXPECT_EQ(Dumped("+P 0028,2110", files), std::vector<std::string>(files.size(), "01"));
             EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagSOPInstanceUID, L"2.25.900.1.1"}}), 1);
             jpegPixels = decoded("dcmdjpeg");
             EXPECT_EQ(decoded("gdcmconv --raw"), jpegPixels);
             // Close to what was stored: each value within 1/64 of the range.
             const std::vector<int> stored = Values(Pixels(32));
             for (const std::string& pixels : jpegPixels) {
                 const std::vector<int> values = Values(pixels);
                 ASSERT_EQ(values.size(), stored.size());
                 int worst = 0;
                 for (std::size_t i = 0; i < values.size(); ++i) worst = std::max(worst, std::abs(values[i] - stored[i]));
                 EXPECT_LE(worst, 64);
                 EXPECT_NE(values, stored) << "the lossy coder kept every value";
             }
         }},
        // No lossless JPEG or JPEG 2000 coder here, and no lossy one for a
        // lossless name: the files stay as they are, and the log says so.
        {L"JPEG::LL", jpeg,
         [&] {
             EXPECT_NE(NTest::ReadFile(m_dir / "service1.log").find("left as it is: no codec"), std::string::npos);
         }},
        {L"JPEG2000LL", jpeg, [] {}},
        // Uncompressed again: the very pixels the peers decoded.
        {L"NONE", plain, [&] { EXPECT_EQ(Dumped("+L +P 7fe0,0010", files), jpegPixels); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        ASSERT_TRUE(m_a->CompressStudy(study, c.name)) << std::hex << m_a->GetError();
        EXPECT_EQ(Dumped("+P 0002,0010", files), std::vector<std::string>(files.size(), c.syntax))
            << NTest::ReadFile(m_dir / "service1.log");
        EXPECT_EQ(Dumped("+P 0004,1512", {folder + "/DICOMDIR"}), std::vector<std::string>(files.size(), c.syntax));
        NDcm::CSet query;
        query.InsertValue(kLevel, L"IMAGE");
        query.InsertValue(NDcm::tagStudyInstanceUID, study.ToString());
        query.InsertValue(NDcm::CTag(0x0002, 0x0010), L"");
        RGQ<NDcm::CSet> images;
        ASSERT_TRUE(m_b->Query(query, &images, 0));
        ASSERT_EQ(images.GetSize(), static_cast<int>(files.size()));
        for (const auto& image : images.Items())
            EXPECT_EQ(image->GetString(NDcm::CTag(0x0002, 0x0010)).ToUtf8(), c.syntax);
        RG<CString> names;
        CString name;
        ASSERT_TRUE(m_b->CompressQueryStudy(study, &names, &name));
        EXPECT_EQ(name, CString(c.name));
        ASSERT_NO_FATAL_FAILURE(c.check());
        // Nothing of the work is left beside the files.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".lvrecompressed"), std::string::npos) << entry.path();
    }
}

// A compression set for the store or a folder to be applied automatically:
// the files of a study saved into the store, or moved into the folder, are
// recompressed, and in maintenance those of every study; without the flag
// it is kept as a setting only.
TEST_F(StoreServiceTest, AppliesAnAutomaticCompressionOnSaveAndOnAMove) {
    ASSERT_TRUE(m_a->AddFolder(L"Teaching", CString()));
    const std::string jpeg = "1.2.840.10008.1.2.4.51", plain = "1.2.840.10008.1.2.1";
    const struct {
        const char* what;
        const wchar_t* scope;
        bool automatic;
        // Set once the study is saved (else before).
        bool setLater;
        // Asked of the study once saved and the compression set.
        std::function<bool(const CGUID&)> then;
        const std::string& syntax;
    } cases[] = {
        {"a setting only", L"LOCAL", false, false, [](const CGUID&) { return true; }, plain},
        {"saved into the store", L"LOCAL", true, false, [](const CGUID&) { return true; }, jpeg},
        {"moved into a folder", L"Teaching", true, true, [&](const CGUID& s) { return m_a->MoveData(s, L"Teaching"); },
         jpeg},
        {"moved elsewhere", L"Teaching", true, true, [&](const CGUID& s) { return m_a->MoveData(s, L"LOCAL"); }, plain},
        {"in maintenance", L"LOCAL", true, true, [&](const CGUID&) { return m_a->StartMaintenance() == 1; }, jpeg},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_a->CompressSet(L"LOCAL", L"NONE", false));
        ASSERT_TRUE(m_a->CompressSet(L"Teaching", L"NONE", false));
        const std::string study = "2.25.910" + std::to_string(++n), folder = m_store + "/" + study;
        ASSERT_NO_FATAL_FAILURE(MakeImage(folder, study, study + ".1", 1, "Doe^Jane", 32));
        if (!c.setLater) {
            ASSERT_TRUE(m_a->CompressSet(c.scope, L"JPEG:80", c.automatic));
        }
        const CGUID added = Add(folder);
        if (c.setLater) {
            ASSERT_TRUE(m_a->CompressSet(c.scope, L"JPEG:80", c.automatic));
        }
        ASSERT_TRUE(c.then(added));
        EXPECT_EQ(Dumped("+P 0002,0010", {folder + "/I1.dcm"}), std::vector<std::string>{c.syntax});
        EXPECT_EQ(Count(m_b.get(), L"IMAGE",
                        {{NDcm::tagStudyInstanceUID, CString::FromUtf8(study)},
                         {NDcm::CTag(0x0002, 0x0010), CString::FromUtf8(c.syntax)}}),
                  1);
    }
}

// Folders added, renamed and deleted, each told to every client; studies
// moved into them; maintenance drops what left the disk.
TEST_F(StoreServiceTest, ManagesFoldersAndTellsEveryClient) {
    ASSERT_TRUE(m_a->AddFolder(L"Teaching", L""));
    EXPECT_FALSE(m_a->AddFolder(L"teaching", L""));
    EXPECT_EQ(m_a->GetError(), kStoreErrorFolderExists);
    EXPECT_FALSE(m_a->AddFolder(L"", L""));
    EXPECT_EQ(m_a->GetError(), kStoreErrorBadValue);
    const auto folderEvent = [](const wchar_t* added, const wchar_t* removed) {
        return [=](const CEventClient::SEvent& e) {
            if (!CSDB_EventFolder::IsValid(e.data.data(), static_cast<unsigned long>(e.data.size()))) return false;
            const CSDB_EventFolder block(e.data.data());
            return block.GetAdded() == CString(added) && block.GetRemoved() == CString(removed);
        };
    };
    EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_FOLDER, folderEvent(L"Teaching", L"")));
    ASSERT_TRUE(m_a->RenameFolder(L"Teaching", L"Conference"));
    EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_FOLDER, folderEvent(L"Conference", L"Teaching")));
    EXPECT_FALSE(m_a->RenameFolder(L"Teaching", L"Other"));
    EXPECT_EQ(m_a->GetError(), kStoreErrorUnknownFolder);
    RG<CString> folders;
    ASSERT_TRUE(m_b->GetFolders(&folders));
    ASSERT_EQ(folders.GetSize(), 1);
    EXPECT_EQ(folders[0], CString(L"Conference"));

    const std::string kept = MakeStudy("1.2.826.0.1.3680043.2.1125.70.5");
    const std::string lost = MakeStudy("1.2.826.0.1.3680043.2.1125.70.6");
    const CGUID study = Add(kept);
    const CGUID gone = Add(lost);
    ASSERT_TRUE(m_a->MoveData(study, L"Conference"));
    EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_CHANGED, [&](const CEventClient::SEvent& e) {
        return IsChange(e, CSDB_EventData::actionChange, study.ToString()) &&
               std::string(reinterpret_cast<const char*>(e.data.data())) == "Conference";
    }));
    EXPECT_FALSE(m_a->MoveData(study, L"Nowhere"));
    EXPECT_EQ(m_a->GetError(), kStoreErrorUnknownFolder);
    // Opened by its name, a folder answers the studies moved into it.
    ASSERT_TRUE(m_b->OpenDatabase(L"conference"));
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 1);
    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, study.ToString()}}), 4);
    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, gone.ToString()}}), 0);
    ASSERT_TRUE(m_b->OpenDatabase(L"LOCAL"));
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 2);
    ASSERT_TRUE(m_a->DeleteFolder(L"Conference"));
    EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_FOLDER, folderEvent(L"", L"Conference")));
    EXPECT_FALSE(m_a->DeleteFolder(L"Conference"));

    std::filesystem::remove_all(lost);
    ASSERT_EQ(m_a->StartMaintenance(), 1);
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 1);
    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, study.ToString()}}), 4);
    EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_CHANGED, [&](const CEventClient::SEvent& e) {
        return IsChange(e, CSDB_EventData::actionRemove, gone.ToString());
    }));
}

// Parts of a study, whole studies (also by the request no client sends),
// a study locked against deletion, new UIDs and replaced data.
TEST_F(StoreServiceTest, DeletesReplacesAndRenamesData) {
    const std::string folder = MakeStudy("1.2.826.0.1.3680043.2.1125.70.7");
    const CGUID study = Add(folder);
    const CString uid = study.ToString();
    RG<CGUID> parts;
    parts.Add(CGUID(uid + L".1"));             // a series
    parts.Add(CGUID(uid + L".2.21"));          // an object of the other
    ASSERT_TRUE(m_a->DeleteData(study, parts)) << std::hex << m_a->GetError();
    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, uid}}), 1);
    EXPECT_EQ(Count(m_b.get(), L"SERIES", {{NDcm::tagStudyInstanceUID, uid}}), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/I11.dcm"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/I21.dcm"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/I22.dcm"));

    // New UID of the study: found under it, its state along.
    NDcm::CSet set;
    const CGUID renamed(L"1.2.826.0.1.3680043.2.1125.70.8");
    set.InsertValue(NDcm::tagStudyInstanceUID, renamed);
    ASSERT_TRUE(m_a->SetStudyData(study, set));
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {{NDcm::tagStudyInstanceUID, renamed.ToString()}}), 1);
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {{NDcm::tagStudyInstanceUID, uid}}), 0);

    // Locked against deletion until unlocked.
    ASSERT_TRUE(m_a->LockStudy(renamed, true));
    EXPECT_FALSE(m_b->DeleteData(renamed, RG<CGUID>()));
    EXPECT_EQ(m_b->GetError(), kStoreErrorStudyLocked);
    ASSERT_TRUE(m_a->LockStudy(renamed, false));
    ASSERT_TRUE(m_b->DeleteData(renamed, RG<CGUID>()));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(Count(m_a.get(), L"STUDY", {}), 0);
    // Of the store's own database: a worklist that opened it compares the
    // event's database with the empty name it opened.
    EXPECT_TRUE(m_a->WaitFor(OSTREL_EVENT_DB_CHANGED, [&](const CEventClient::SEvent& e) {
        return IsChange(e, CSDB_EventData::actionRemove, renamed.ToString()) && e.data[0] == 0;
    }));
    EXPECT_FALSE(m_b->DeleteData(renamed, RG<CGUID>()));
    EXPECT_EQ(m_b->GetError(), kStoreErrorUnknownStudy);

    // Replaced: the old study leaves the index, the new folder's takes its place.
    const CGUID first = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.9"));
    const std::string second = MakeStudy("1.2.826.0.1.3680043.2.1125.70.10");
    RG<CGUID> replaced;
    replaced.Add(first);
    ASSERT_TRUE(m_a->ReplaceData(CString::FromUtf8(second), replaced, CString(), CString()));
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 1);
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {{NDcm::tagStudyInstanceUID, L"1.2.826.0.1.3680043.2.1125.70.10"}}), 1);
    EXPECT_FALSE(m_a->ReplaceData(CString::FromUtf8(m_store + "/empty"), replaced, CString(), CString()));

    // The deletion of whole studies that no client method sends.
    CDMOD_DeleteStudy_01 request;
    request.m_uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.2.826.0.1.3680043.2.1125.70.10"));
    request.SetPresent(CDMOD_DeleteStudy_01::bitUids, true);
    ASSERT_TRUE(SendRaw(request)) << std::hex << m_a->GetError();
    EXPECT_EQ(Count(m_b.get(), L"STUDY", {}), 0);
    EXPECT_FALSE(std::filesystem::exists(second));
}

// Write and origin locks: one holder at a time, the others told who; the
// holder's locks go when its session ends.
TEST_F(StoreServiceTest, LocksGoWithTheirHoldersSession) {
    const CGUID study = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.11"));
    EDB_LockResult result{};
    EDBError error{};
    CString user, computer;
    COleDateTime time;
    ASSERT_TRUE(m_a->GetWriteLock(study, L"viewer", EDB_LockType{2}, &result, &error, &user, &computer, &time));
    ASSERT_TRUE(m_a->GetOriginLock(L"MODALITY", L"ct1", L"import", &error, &user, &computer, &time));
    user = CString();
    EXPECT_FALSE(m_b->GetWriteLock(study, L"viewer", EDB_LockType{2}, &result, &error, &user, &computer, &time));
    EXPECT_FALSE(user.IsEmpty());
    EXPECT_TRUE(time.GetStatus() == COleDateTime::valid);
    EXPECT_FALSE(m_b->GetOriginLock(L"MODALITY", L"ct1", L"import", &error, &user, &computer, &time));
    m_a->Close();
    m_a = ref_ptr<CEventClient>();
    EXPECT_TRUE(NTest::WaitUntil([&] {
        CString u, c;
        return m_b->GetWriteLock(study, L"viewer", EDB_LockType{2}, &result, &error, &u, &c, &time);
    }));
    EXPECT_TRUE(m_b->GetOriginLock(L"MODALITY", L"ct1", L"import", &error, &user, &computer, &time));
}

// New images of a study that a client holds locked reach every client with
// their files, as the viewer's live loading waits for them.
TEST_F(StoreServiceTest, TellsNewImagesOfALockedStudy) {
    const std::string uid = "1.2.826.0.1.3680043.2.1125.70.12";
    const std::string folder = MakeStudy(uid);
    const CGUID study = Add(folder);
    EDB_LockResult result{};
    EDBError error{};
    CString user, computer;
    COleDateTime time;
    ASSERT_TRUE(m_b->GetOriginLock(L"MODALITY", L"ct1", L"import", &error, &user, &computer, &time));
    ASSERT_TRUE(m_b->GetWriteLock(study, L"viewer", EDB_LockType{2}, &result, &error, &user, &computer, &time));
    // The holder's own save tells nobody: it shows what it saved.
    const std::string saved = m_store + "/saved";
    MakeImage(saved, uid, uid + ".4", 41);
    CGUID added;
    ASSERT_TRUE(m_b->AddData(CString::FromUtf8(saved), RG<CGUID>(), CString(), true, &added));
    const std::string arrived = m_store + "/arrived";
    MakeImage(arrived, uid, uid + ".3", 31);
    ASSERT_TRUE(Add(arrived) == study);
    EXPECT_TRUE(m_a->WaitFor(OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY, [&](const CEventClient::SEvent& e) {
        const CSDB_EventNewImageLockedStudy2 event(e.data.data(), static_cast<unsigned long>(e.data.size()));
        return event.GetStudyUID() == study && event.GetSeriesUID() == CGUID(CString::FromUtf8(uid + ".3")) &&
               event.GetSopUids().GetSize() == 1 && event.GetFilenames().GetSize() == 1 &&
               event.GetFilenames()[0] == CString::FromUtf8(arrived + "/I31.dcm") &&
               event.GetAETitle() == CString(L"MODALITY") && event.GetHostName() == CString(L"ct1");
    }));
    // The images the store held already are not new; the events come in
    // order, so the holder's save would have come first.
    for (const auto& e : m_a->Events()) {
        if (e.id != OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY) continue;
        const CSDB_EventNewImageLockedStudy2 event(e.data.data(), static_cast<unsigned long>(e.data.size()));
        EXPECT_EQ(event.GetSopUids().GetSize(), 1);
        EXPECT_NE(event.GetSeriesUID(), CGUID(CString::FromUtf8(uid + ".4")));
    }
}

// A worklist's query/retrieve session: the answers the local protocol
// gives, and the import refused.
TEST_F(StoreServiceTest, ServesTheQueryRetrieveProtocol) {
    ref_ptr<CSDB_QR_Client> worklist(new CSDB_QR_Client(L"worklist"));
    ASSERT_TRUE(worklist->OpenOstrelConnection(CString::FromUtf8(m_pipe), NTest::kDeadlineMs));
    EXPECT_FALSE(worklist->IsLocalDatabase()) << "a query/retrieve session";
    ASSERT_TRUE(m_a->AddFolder(L"Teaching", L""));
    EXPECT_TRUE(worklist->OpenDatabase(L"Teaching"));
    EXPECT_FALSE(worklist->OpenDatabase(L"Nowhere"));
    EXPECT_EQ(worklist->GetError(), kStoreErrorUnknownDatabase);
    EXPECT_TRUE(worklist->Echo());
    RGQ<CSDatabase> databases;
    ASSERT_TRUE(worklist->GetDatabaseList(&databases));
    EXPECT_EQ(databases.GetSize(), 2);
    RG<CString> folders;
    ASSERT_TRUE(worklist->GetFolders(&folders));
    ASSERT_EQ(folders.GetSize(), 1);

    // Every event, as the local clients here ask.
    NDcm::CSet events;
    events.InsertValue(kLevel, L"STUDY");
    NSvcBridge::NQueryKeys::PutText(&events, kEventMode, L"EVENTS_ALL");
    RGQ<NDcm::CSet> none;
    ASSERT_TRUE(worklist->Query(events, &none, 0));
    const CGUID study = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.14"));
    {
        // The folder the session opened holds no study yet.
        NDcm::CSet query;
        query.InsertValue(kLevel, L"STUDY");
        RGQ<NDcm::CSet> results;
        ASSERT_TRUE(worklist->Query(query, &results, 0));
        EXPECT_EQ(results.GetSize(), 0);
    }
    ASSERT_TRUE(worklist->OpenDatabase(L"LOCAL"));
    const std::pair<const wchar_t*, int> levels[] = {{L"PATIENT", 1}, {L"STUDY", 1}, {L"SERIES", 2}, {L"IMAGE", 4}};
    for (const auto& [level, expected] : levels) {
        NDcm::CSet query;
        query.InsertValue(kLevel, level);
        query.InsertValue(NDcm::tagStudyInstanceUID, study);
        RGQ<NDcm::CSet> results;
        ASSERT_TRUE(worklist->Query(query, &results, 0)) << CString(level).ToUtf8();
        EXPECT_EQ(results.GetSize(), expected) << CString(level).ToUtf8();
    }
    unsigned long total = 0, free = 0, used = 0, studies = 0;
    ASSERT_TRUE(worklist->GetDiskSpace(&total, &free, &used, &studies, CString()));
    EXPECT_EQ(studies, 1ul);
    CDMOD_Import_01 import;
    import.m_uid = study.ToString();
    EXPECT_FALSE(worklist->SendAndReceiveMsg(import, nullptr));
    EXPECT_EQ(worklist->GetError(), kStoreErrorNoConnectionService);
    worklist->Close();
}

// A trigger succeeds while no auto-transmit protocol asks for it (a save
// after viewing on a workstation that routes nothing); one that a protocol
// asks for needs the connection service, and is refused by that code.
TEST_F(StoreServiceTest, TriggerNeedsTheConnectionServiceOnlyWhenAProtocolAsks) {
    const CGUID study = Add(MakeStudy("1.2.826.0.1.3680043.2.1125.70.13"));
    RG<CGUID> uids;
    uids.Add(CGUID(L"1.2.826.0.1.3680043.2.1125.70.13.1.11"));
    EXPECT_TRUE(m_a->Trigger(study, uids, eForwardiaSaveAfterViewing, CGUID(), false)) << std::hex << m_a->GetError();
    // A study that another source keeps is not in this store: nothing to send either.
    EXPECT_TRUE(m_a->Trigger(CGUID(L"1.2.3.4.5"), uids, eForwardiaSaveAfterViewing, CGUID(), false));
    EXPECT_FALSE(m_a->Trigger(CGUID(), uids, eForwardiaSaveAfterViewing, CGUID(), false));
    EXPECT_EQ(m_a->GetError(), kStoreErrorBadValue);
    CAutoRouteMgr routes;
    ASSERT_TRUE(routes.Init());
    CForwardiaProtocol protocol;
    protocol.SetUid(CGUID(L"1.2.826.0.1.3680043.2.1125.70.77"));
    protocol.SetName(L"to the archive");
    protocol.SetTrigger(eForwardiaSaveAfterViewing);
    ASSERT_TRUE(routes.Add(protocol).IsValid());
    EXPECT_FALSE(m_a->Trigger(study, uids, eForwardiaSaveAfterViewing, CGUID(), false));
    EXPECT_EQ(m_a->GetError(), kStoreErrorNoConnectionService);
    EXPECT_TRUE(m_a->Trigger(study, uids, eForwardiaKeyImagesDefined, CGUID(), false));
}

// Maintenance tells every client what the folders brought: a study folder
// that appeared on the disk is added, a study whose folder gained an image
// behind the service's back is changed, one whose folder went is removed,
// each once and with its data set; a study left as it was is not told.
TEST_F(StoreServiceTest, MaintenanceTellsTheStudiesTheFoldersBroughtOrChanged) {
    const std::string base = "1.2.826.0.1.3680043.2.1125.71.";
    const CGUID same = Add(MakeStudy(base + "1"));
    const std::string grownFolder = MakeStudy(base + "2");
    const CGUID grown = Add(grownFolder);
    const std::string goneFolder = MakeStudy(base + "3");
    const CGUID gone = Add(goneFolder);
    ASSERT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_CHANGED,
                             [&](const auto& e) { return IsChange(e, CSDB_EventData::actionAdd, gone.ToString()); }));
    const std::size_t before = m_b->Events().size();
    MakeImage(grownFolder, base + "2", base + "2.1", 13);
    std::filesystem::remove_all(goneFolder);
    const CString appeared = CString::FromUtf8(base + "4");
    MakeStudy(base + "4");
    ASSERT_EQ(m_a->StartMaintenance(), 1);
    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, grown.ToString()}}), 5);
    EXPECT_EQ(Count(m_b.get(), L"IMAGE", {{NDcm::tagStudyInstanceUID, appeared}}), 4);

    struct SCase {
        CString study;
        CSDB_EventData::EAction action;
    } const cases[] = {{grown.ToString(), CSDB_EventData::actionChange},
                       {appeared, CSDB_EventData::actionAdd},
                       {gone.ToString(), CSDB_EventData::actionRemove}};
    for (const SCase& c : cases)
        EXPECT_TRUE(m_b->WaitFor(OSTREL_EVENT_DB_CHANGED, [&](const auto& e) { return IsChange(e, c.action, c.study); }))
            << c.study.ToUtf8();
    // The events of one request come in the order they were sent, the
    // studies' in the order of their UIDs: all have come now.
    const std::vector<CEventClient::SEvent> events = m_b->Events();
    for (const CString& study : {same.ToString(), grown.ToString(), appeared, gone.ToString()}) {
        SCOPED_TRACE(study.ToUtf8());
        std::vector<const CEventClient::SEvent*> told;
        for (std::size_t i = before; i < events.size(); ++i)
            if (events[i].id == OSTREL_EVENT_DB_CHANGED && events[i].data.size() >= 400 &&
                std::string(reinterpret_cast<const char*>(events[i].data.data()) + 260) == study.ToUtf8())
                told.push_back(&events[i]);
        EXPECT_EQ(told.size(), study == same.ToString() ? 0u : 1u);
        // With the study's data set behind the 400 bytes of the block.
        for (const auto* event : told) EXPECT_GT(event->data.size(), 400u);
    }
}

} // namespace storeservice_test
