// Study write locks asked for by client processes of other users: the local
// server session runs here over a lock table, each client is the peer
// program run under an account of its own.
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "platform/localpipe.h"
#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace localprocess_test {

using namespace NLocalServerTest;

const char* const kPipeUtf8 = "\\\\.\\pipe\\LvLocalProcessTest\\Database";

struct SLockTable {
    std::mutex lock;
    // study -> holder's user and computer
    std::map<std::wstring, std::pair<CString, CString>> holders;
};

// Grants a study to the first account that asks, and again to that account
// on that computer; refuses everyone else and names the holder.
class CLockTableServer : public CRecordingServer {
public:
    CLockTableServer(std::shared_ptr<SServerState> state, std::shared_ptr<SLockTable> table)
        : CRecordingServer(std::move(state)), m_table(std::move(table)) {}

protected:
    bool GetWriteLock(CGUID study, CString requester, CString user, CString computer, EDB_LockType type,
                      EDB_LockResult* result, bool* granted, EDBError* error, CString* holderUser,
                      CString* holderComputer, CString* lockTime, CString* message) override {
        if (!CRecordingServer::GetWriteLock(study, requester, user, computer, type, result, granted, error, holderUser,
                                            holderComputer, lockTime, message))
            return false;
        std::lock_guard guard(m_table->lock);
        const auto [it, fresh] = m_table->holders.emplace(study.ToString().GetString(), std::make_pair(user, computer));
        *granted = fresh || it->second == std::make_pair(user, computer);
        *result = *granted ? static_cast<EDB_LockResult>(type) : EDB_LockResult{0};
        *error = *granted ? kDBErrorNone : EDBError{3};
        *holderUser = it->second.first;
        *holderComputer = it->second.second;
        return true;
    }

private:
    std::shared_ptr<SLockTable> m_table;
};

class LocalProcessTest : public CServiceRegistryTest {
protected:
    void TearDown() override {
        if (m_listener) m_listener->TerminateThread(COstrelTick(0));
        CServiceRegistryTest::TearDown();
    }
    ref_ptr<CListener> m_listener;
};

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// Only root can run a client as another user. The service admits the
// accounts of its group; the first account to ask holds the study, and
// every other asker is told that account as the connection's credentials
// give it, whoever its request claims to be.
TEST_F(LocalProcessTest, AStudyLockedByOneAccountIsRefusedToAnother) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run clients as other users";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    const group* users = ::getgrnam("users");
    if (!users) GTEST_SKIP() << "needs the group users";
    const std::string gid = std::to_string(users->gr_gid);
    // getpwnam answers in one buffer: each account is copied before the next.
    struct SAccount {
        std::string name, uid;
    };
    auto account = [](const char* name) {
        const passwd* pw = ::getpwnam(name);
        return pw ? SAccount{pw->pw_name, std::to_string(pw->pw_uid)} : SAccount{};
    };
    const SAccount nobody = account("nobody"), daemon = account("daemon");
    if (nobody.name.empty() || daemon.name.empty()) GTEST_SKIP() << "needs the accounts nobody and daemon";
    {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"ServiceGroup", L"users"));
    }
    auto state = std::make_shared<SServerState>();
    auto table = std::make_shared<SLockTable>();
    const CString pipe = CString::FromUtf8(kPipeUtf8);
    m_listener = new CListener(pipe, [state, table] { return new CLockTableServer(state, table); });
    ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), pipe));
    std::string socket, stop;
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(pipe, &socket));
    for (const std::string& path : {socket, std::string(LV_LOCAL_PEER)}) {
        ASSERT_TRUE(NSessionTest::LetOthersPass(path, m_dir.Path(), &stop));
        if (!stop.empty()) GTEST_SKIP() << stop << " does not let other users pass";
    }

    const std::string host = NGUserInfo::GetComputerNameW().ToUtf8();
    const std::string me = NGUserInfo::GetUserNameW().ToUtf8();
    const std::string asNobody = "/usr/bin/setpriv --reuid=" + nobody.uid + " --regid=" + gid + " --clear-groups ";
    const std::string asDaemon = "/usr/bin/setpriv --reuid=" + daemon.uid + " --regid=" + gid + " --clear-groups ";
    struct SCase {
        std::string identity; // the command that runs the peer as the asker
        const char* claims; // the user its request names
        int exitCode;
    };
    const SCase cases[] = {
        {asNobody, "mallory", 0},
        // The holder's name claimed from another account gains nothing.
        {asDaemon, "nobody", 1},
        {std::string(), "mallory", 1},
        {asNobody, "root", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.identity + c.claims);
        std::string output;
        EXPECT_EQ(NTest::Run(c.identity + Quoted(LV_LOCAL_PEER) + " " + Quoted(kPipeUtf8) + " 1.2.840.99.7 " +
                                 Quoted(c.claims),
                             &output),
                  c.exitCode);
        const std::string expected = "granted " + std::to_string(c.exitCode == 0 ? 1 : 0) + "\nuser " + nobody.name +
                                     "\ncomputer " + host + "\n";
        EXPECT_EQ(output, expected);
    }

    // The service was told each asker's account, never what it claimed.
    std::vector<std::string> calls;
    {
        std::lock_guard guard(state->lock);
        calls = state->calls;
    }
    const std::string asked = "GetWriteLock:1.2.840.99.7|Viewer|";
    EXPECT_EQ(calls, (std::vector<std::string>{asked + nobody.name + "|" + host + "|2",
                                               asked + daemon.name + "|" + host + "|2", asked + me + "|" + host + "|2",
                                               asked + nobody.name + "|" + host + "|2"}));
}

} // namespace localprocess_test
