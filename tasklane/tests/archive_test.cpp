// The enterprise archive's client against a python3 stand-in of its
// locking web service on loopback and DCMTK's dcmqrscp as the archive's
// DICOM node: the five requests as the service reads them and byte for
// byte as they went out, locks kept per host, AE titles with markup
// arriving as text (xmllint reads them back), the service's namespace and
// port from the settings or their defaults (which sqlite3 finds written),
// the release of left-over locks only by the computer's sole archive user,
// and an archive that does not verify reached by no association.
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "platform/folders.h"
#include "tagstream/net/tests/netpeer.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/sources/archive/lockingservice.h"
#include "tasklane/tests/archivetesting.h"
#include "testsupport/dcmqrscp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace {

const char* const kStudy = "1.2.826.0.1.3680043.9999.77.1";
const char* const kForeignStudy = "1.2.826.0.1.3680043.9999.77.99";

// The stand-in with another computer's exclusive lock on the foreign study.
class CStandIn : public NArchiveTest::CLockingStandIn {
public:
    CStandIn(const std::string& dir, const std::string& archiveAe, const std::string& archiveId,
             const std::vector<std::string>& environment = {}, unsigned port = 0)
        : CLockingStandIn(dir, archiveAe, archiveId, {std::string(kForeignStudy) + ":Exclusive:OTHERHOST:alice"},
                          environment, port) {}
};

class ArchiveTest : public NArchiveTest::CArchiveFixture {
protected:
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
    // xmllint warns of the relative namespace name only.
    std::string title;
    ASSERT_EQ(0, NTest::Run("xmllint --xpath \"string(//*[local-name()='archiveInfo']/*[local-name()='AeTitle'])\" '" +
                                service.BodyPath(1) + "' 2>/dev/null",
                            &title));
    EXPECT_EQ(title.substr(0, title.find_last_not_of('\n') + 1), "A<&'B");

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

// Every request byte for byte as it went out, for ordinary values: the
// declaration, the envelope with its three declarations in single quotes,
// no white space between elements (the transport ends each request with
// CRLF).
TEST_F(ArchiveTest, RequestsGoOutInTheServicesExactForm) {
    CStandIn service(m_dir.Path(), "ARCH1", "arch1");
    ASSERT_TRUE(service.IsListening());
    UseService(service.Port());
    ref_ptr<CClientArcheon> client(new CClientArcheon(nullptr, Archive(L"ARCH1", 104, L"arch1"), CGUID(L"1.2.3")));
    const CGUID study(CString::FromUtf8(kStudy));
    EDB_LockResult result{};
    EDBError error{};
    CString user, computer;
    int type = 0;
    EXPECT_TRUE(client->VerifyArchive());
    EXPECT_TRUE(
        client->GetWriteLock(study, L"Lumivue viewer", EDB_LockType(2), &result, &error, &user, &computer, nullptr));
    EXPECT_TRUE(client->RetrieveLockType(study, &type));
    EXPECT_TRUE(client->ReleaseWriteLock(study));
    EXPECT_TRUE(client->ReleaseAllLocks());
    // A type the service does not know goes as "None" (which it grants as
    // no lock at all: the answer reads as a failure).
    EXPECT_FALSE(
        client->GetWriteLock(study, L"Lumivue viewer", EDB_LockType(7), &result, &error, &user, &computer, nullptr));

    const std::string clientHead = "<clientInfo><AeTitle>LUMIVUE</AeTitle><HostName>" +
                                   NGUserInfo::GetComputerNameW().ToUtf8() + "</HostName><ProductName>";
    const std::string userName =
        "</ProductName><UserName>" + NGUserInfo::GetUserNameW().ToUtf8() + "</UserName></clientInfo>";
    const std::string entity =
        std::string("<lockEntity><EntityType>Study</EntityType><Id>") + kStudy + "</Id></lockEntity>";
    const std::string archive = "<archiveInfo><AeTitle>ARCH1</AeTitle><Id>arch1</Id></archiveInfo>";
    const std::string bodies[] = {
        "<VerifyArchive>" + archive + "</VerifyArchive>",
        "<Lock><lockType>Write</lockType>" + entity + clientHead + "Lumivue viewer" + userName + archive + "</Lock>",
        "<RetrieveLockType>" + entity + clientHead + userName + "</RetrieveLockType>",
        "<Unlock>" + entity + clientHead + userName + "</Unlock>",
        "<ReleaseAllLocksByHost>" + clientHead + userName + "</ReleaseAllLocksByHost>",
        "<Lock><lockType>None</lockType>" + entity + clientHead + "Lumivue viewer" + userName + archive + "</Lock>",
    };
    int n = 0;
    for (const std::string& body : bodies) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(service.Body(n),
                  "<?xml version='1.0' encoding='utf-8'?><s:Envelope xmlns='Orvantis.Nubrion.Marnholm' "
                  "xmlns:s='http://schemas.xmlsoap.org/soap/envelope/' "
                  "xmlns:a='http://schemas.datacontract.org/2004/07/System.Net'><s:Body>" +
                      body + "</s:Body></s:Envelope>\r\n");
    }
}

// The settings' namespace serves the requests and the reading of the
// answers; without one, or with one that could change the declarations,
// the default is used.
TEST_F(ArchiveTest, TheServicesNamespaceComesFromTheSettings) {
    CStandIn service(m_dir.Path(), "ARCH1", "arch1", {"LOCKING_NAMESPACE=urn:example:locks"});
    ASSERT_TRUE(service.IsListening());
    UseService(service.Port());
    ref_ptr<CClientArcheon> client(new CClientArcheon(nullptr, Archive(L"ARCH1", 104, L"arch1"), CGUID(L"1.2.3")));
    // The default is not the service's: it refuses the request.
    EXPECT_FALSE(client->VerifyArchive());
    EXPECT_EQ(m_log.Count({"Verify archive request failed (code:", "outside the service's namespace"}), 1);

    CGKey key;
    ASSERT_TRUE(key.OpenVestral(NLockingService::kSettingsKey, true));
    ASSERT_TRUE(key.SetTagCString(NLockingService::kNamespaceValue, L"urn:example:locks"));
    EXPECT_TRUE(client->VerifyArchive());
    EDB_LockResult result{};
    EDBError error{};
    CString user, computer;
    const CGUID study(CString::FromUtf8(kStudy));
    ASSERT_TRUE(client->GetWriteLock(study, L"x", EDB_LockType(3), &result, &error, &user, &computer, nullptr));
    EXPECT_EQ(result, EDB_LockResult(3));
    int type = 0;
    EXPECT_TRUE(client->RetrieveLockType(study, &type));
    EXPECT_EQ(type, 3);
    EXPECT_NE(service.Body(3).find("xmlns='urn:example:locks'"), std::string::npos) << service.Body(3);

    ASSERT_TRUE(key.SetTagCString(NLockingService::kNamespaceValue, L"urn:x' xmlns:soap='urn:y"));
    EXPECT_EQ(NLockingService::GetServiceNamespace(), NLockingService::kDefaultNamespace);
    EXPECT_EQ(m_log.Count({"Locking service namespace", "is not usable"}), 1);
}

// Without the settings the service is asked on port 8000 with a time-out
// of 30000 ms, and both values are written for the administrator to see.
TEST_F(ArchiveTest, WithoutSettingsThePortAndTimeOutDefaultsAreUsedAndWritten) {
    // One program at a time on the machine holds the port.
    const int lock = ::open("/tmp/lumivue-test-port8000.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ::flock(lock, LOCK_EX);
    CStandIn service(m_dir.Path(), "ARCH1", "arch1", {}, 8000);
    if (!service.HoldsPort()) {
        ::close(lock);
        GTEST_SKIP() << "port 8000 is taken by another program";
    }
    ref_ptr<CClientArcheon> client(new CClientArcheon(nullptr, Archive(L"ARCH1", 104, L"arch1"), CGUID(L"1.2.3")));
    EXPECT_TRUE(client->VerifyArchive());
    EXPECT_EQ(service.Count("VerifyArchive"), 1);
    EXPECT_EQ(NLockingService::GetTimeout(), 30000);
    std::string values;
    EXPECT_EQ(0, NTest::Run("sqlite3 '" + NPlat::MachineRegistryFile().ToUtf8() +
                                "' \"SELECT v.name || '=' || v.data FROM vals v JOIN keys k ON v.key = k.id "
                                "WHERE k.name = 'LockingService' ORDER BY 1\" 2>&1",
                            &values));
    EXPECT_EQ(values, "PortNr=8000\nTimeout=30000\n");
    ::close(lock);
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
