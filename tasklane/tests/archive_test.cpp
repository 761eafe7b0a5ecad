// The enterprise archive's client against a python3 stand-in of its
// locking web service on loopback and DCMTK's dcmqrscp as the archive's
// DICOM node: the five requests as the service reads them, locks kept per
// host, AE titles with markup arriving as text, the release of left-over
// locks only by the computer's sole archive user, and an archive that does
// not verify reached by no association.
#include "basecraft/gkey.h"
#include "tagstream/net/tests/netpeer.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/sources/archive/lockingservice.h"
#include "tasklane/tests/sourcefixture.h"
#include "testsupport/dcmqrscp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

namespace {

using NSourceTest::CSourceFixture;

const char* const kStudy = "1.2.826.0.1.3680043.9999.77.1";
const char* const kForeignStudy = "1.2.826.0.1.3680043.9999.77.99";

// One request as the stand-in journalled it: the operation, then its leaf
// texts as "path=text" lines.
struct SRequest {
    std::string operation;
    std::string fields;
};

class CStandIn {
public:
    CStandIn(const std::string& dir, const std::string& archiveAe, const std::string& archiveId)
        : m_port(NNetTest::FreePort()), m_journal(dir + "/journal.txt") {
        NTest::WriteFile(m_journal, "");
        m_process = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"/usr/bin/python3", LV_LOCKING_STANDIN, std::to_string(m_port), m_journal,
                                     archiveAe, archiveId, std::string(kForeignStudy) + ":Exclusive:OTHERHOST:alice"},
            dir + "/standin.log");
        m_listening = NNetTest::WaitListening(m_port);
    }
    unsigned Port() const { return m_port; }
    bool IsListening() const { return m_listening; }
    std::string Journal() const { return NTest::ReadFile(m_journal); }
    int Count(const std::string& operation) const {
        int n = 0;
        std::istringstream lines(Journal());
        for (std::string line; std::getline(lines, line);)
            n += line.find("\"operation\": \"" + operation + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

private:
    unsigned m_port;
    std::string m_journal;
    std::unique_ptr<NNetTest::CProcess> m_process;
    bool m_listening = false;
};

class ArchiveTest : public CSourceFixture {
protected:
    ArchiveTest() : CSourceFixture(L"pipe\\unused") {}
    void SetUp() override {
        CSourceFixture::SetUp();
        SetOwnAETitle(L"LUMIVUE");
    }
    void UseService(unsigned port) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(NLockingService::kSettingsKey, true));
        ASSERT_TRUE(key.SetTagDWORD(NLockingService::kPortValue, port));
        ASSERT_TRUE(key.SetTagDWORD(NLockingService::kTimeoutValue, 20000));
    }
    static CSource Archive(const wchar_t* ae, unsigned port, const wchar_t* id) {
        CSource source(ae, L"127.0.0.1", port);
        source.SetType(L"Archeon");
        source.SetID(id);
        return source;
    }
    // dcmqrscp as the archive's node "QRSCP", with its log.
    void StartNode() {
        ::mkdir((m_dir / "db").c_str(), 0755);
        m_nodePort = NNetTest::FreePort();
        NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(m_nodePort, m_dir / "db"));
        m_node = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"dcmqrscp", "-v", "-c", m_dir / "qr.cfg"}, m_dir / "dcmqrscp.log");
        ASSERT_TRUE(NNetTest::WaitListening(m_nodePort));
    }
    std::string NodeLog() const { return NTest::ReadFile(m_dir / "dcmqrscp.log"); }

    unsigned m_nodePort = 0;
    std::unique_ptr<NNetTest::CProcess> m_node;
};

TEST_F(ArchiveTest, LocksAreKeptPerHost) {
    CStandIn service(m_dir.Path(), "A<&'B", "arch1");
    ASSERT_TRUE(service.IsListening());
    UseService(service.Port());
    ref_ptr<CClientArcheon> client(new CClientArcheon(nullptr, Archive(L"A<&'B", 104, L"arch1"), CGUID(L"1.2.3")));

    // The archive's title reaches the service as the text it is.
    EXPECT_TRUE(client->VerifyArchive());
    EXPECT_NE(service.Journal().find("\"archiveInfo/AeTitle\": \"A<&'B\""), std::string::npos) << service.Journal();
    EXPECT_EQ(service.Journal().find("clientInfo"), std::string::npos);

    EDB_LockResult result{};
    EDBError error{};
    CString user, computer;
    COleDateTime time;
    ASSERT_TRUE(client->GetWriteLock(CGUID(CString::FromUtf8(kStudy)), L"Lumivue viewer", EDB_LockType(2), &result,
                                     &error, &user, &computer, &time));
    EXPECT_EQ(result, EDB_LockResult(2));
    EXPECT_EQ(error, kDBErrorNone);
    EXPECT_DOUBLE_EQ(time.m_dt, 45000.5);
    EXPECT_NE(service.Journal().find("\"clientInfo/ProductName\": \"Lumivue viewer\""), std::string::npos);
    EXPECT_NE(service.Journal().find("\"lockType\": \"Write\""), std::string::npos);
    EXPECT_NE(service.Journal().find("\"soapAction\": \"\\\"\\\"\""), std::string::npos) << service.Journal();
    EXPECT_EQ(m_log.Count({"Lock acquired by", "(Write) for study", kStudy}), 1);

    int type = -1;
    EXPECT_TRUE(client->RetrieveLockType(CGUID(CString::FromUtf8(kStudy)), &type));
    EXPECT_EQ(type, 2);

    // Another computer's lock: refused, naming its holder.
    EXPECT_FALSE(client->GetWriteLock(CGUID(CString::FromUtf8(kForeignStudy)), L"Lumivue viewer", EDB_LockType(2),
                                      &result, &error, &user, &computer, &time));
    EXPECT_EQ(result, EDB_LockResult(4));
    EXPECT_EQ(error, EDBError(0));
    EXPECT_EQ(user, L"alice");
    EXPECT_EQ(computer, L"OTHERHOST");
    EXPECT_EQ(m_log.Count({"Lock study request failed: Study is locked"}), 1);

    EXPECT_TRUE(client->ReleaseWriteLock(CGUID(CString::FromUtf8(kStudy))));
    EXPECT_FALSE(client->RetrieveLockType(CGUID(CString::FromUtf8(kStudy)), &type));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(m_log.Count({"Error reading retrieve lock type response of locking service"}), 1);
    // Not this computer's to release.
    EXPECT_FALSE(client->ReleaseWriteLock(CGUID(CString::FromUtf8(kForeignStudy))));
    EXPECT_TRUE(client->ReleaseAllLocks());
}

TEST_F(ArchiveTest, ServiceFailuresAreLoggedAndAnswerFalse) {
    // Nobody listens: the transport's failure is the request's.
    UseService(NNetTest::FreePort());
    ref_ptr<CClientArcheon> client(new CClientArcheon(nullptr, Archive(L"ARCH", 104, L"arch1"), CGUID(L"1.2.3")));
    EXPECT_FALSE(client->VerifyArchive());
    EXPECT_EQ(m_log.Count({"Verify archive request failed ("}), 1);
    EDB_LockResult result{};
    EDBError error{};
    CString user, computer;
    EXPECT_FALSE(client->GetWriteLock(CGUID(CString::FromUtf8(kStudy)), L"x", EDB_LockType(3), &result, &error, &user,
                                      &computer, nullptr));
    EXPECT_EQ(result, EDB_LockResult(0));
    EXPECT_EQ(error, EDBError(2));
    EXPECT_EQ(m_log.Count({"Lock request failed ("}), 1);
}

TEST_F(ArchiveTest, AnArchiveThatDoesNotVerifyOpensNoAssociation) {
    StartNode();
    CStandIn service(m_dir.Path(), "QRSCP", "arch1");
    ASSERT_TRUE(service.IsListening());
    UseService(service.Port());
    ref_ptr<CClientArcheon> wrong(
        new CClientArcheon(nullptr, Archive(L"QRSCP", m_nodePort, L"other"), CGUID(L"1.2.3")));
    EXPECT_FALSE(wrong->Open());
    EXPECT_FALSE(wrong->IsOpen());
    EXPECT_EQ(m_log.Count({"Archive (id: other) could not be verified"}), 1);
    EXPECT_EQ(NodeLog().find("Association Received"), std::string::npos) << NodeLog();
    EXPECT_EQ(service.Count("ReleaseAllLocksByHost"), 0);

    ref_ptr<CClientArcheon> right(
        new CClientArcheon(nullptr, Archive(L"QRSCP", m_nodePort, L"arch1"), CGUID(L"1.2.3")));
    EXPECT_TRUE(right->Open());
    EXPECT_TRUE(right->IsOpen());
    EXPECT_NE(NodeLog().find("Association Received"), std::string::npos);
    // Opened again: nothing more is asked of the service.
    const std::string journal = service.Journal();
    EXPECT_TRUE(right->Open());
    EXPECT_EQ(service.Journal(), journal);
}

// A suite of its own, so a process of its own: the first archive client of
// a process releases the computer's left-over locks only while no other
// process uses the archive.
class ArchiveUse : public ArchiveTest {};

TEST_F(ArchiveUse, ASecondProcessKeepsTheFirstFromReleasingAllLocks) {
    StartNode();
    CStandIn service(m_dir.Path(), "QRSCP", "arch1");
    ASSERT_TRUE(service.IsListening());
    UseService(service.Port());
    // The other process opens first, alone: it releases, then stays open.
    NNetTest::CProcess other({LV_ARCHIVE_USER, std::to_string(m_nodePort), "QRSCP", "arch1"}, m_dir / "user.log");
    ASSERT_TRUE(NTest::WaitUntil([&] { return NTest::ReadFile(m_dir / "user.log").find("open") != std::string::npos; }))
        << NTest::ReadFile(m_dir / "user.log");
    EXPECT_EQ(service.Count("ReleaseAllLocksByHost"), 1);

    ref_ptr<CClientArcheon> client(
        new CClientArcheon(nullptr, Archive(L"QRSCP", m_nodePort, L"arch1"), CGUID(L"1.2.3")));
    EXPECT_TRUE(client->Open());
    EXPECT_EQ(service.Count("ReleaseAllLocksByHost"), 1);
    EXPECT_EQ(service.Count("VerifyArchive"), 2);
}

} // namespace
