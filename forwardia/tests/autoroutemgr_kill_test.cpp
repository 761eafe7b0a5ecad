// The auto-route manager's store under a kill and a failing write: a process
// that modifies and saves 21 protocols over and over is killed (SIGKILL) at a
// random moment, and after each kill the stored set is whole: the one before
// the save in progress or the one after it. A write that fails half-way
// keeps the stored protocols and the manager's list, and the save answers
// false.
#include "forwardia/autoroutemgr.h"

#include "basecraft/guidgen.h"
#include "basecraft/tests/killedsaves.h"
#include "forwardia_fixture.h"
#include "protocolgenerations.h"
#include "testsupport/figures.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kProtocols = 21;

using NTest::ProtocolFields;
using NTest::ProtocolGeneration;
using NTest::ProtocolUid;

class AutoRouteMgrStore : public NForwardiaTest::CForwardiaKeyTest {
protected:
    void SetUp() override {
        NForwardiaTest::CForwardiaKeyTest::SetUp();
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337");
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(
            services.SetTagCString(L"DatabaseClientInterface", L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface"));
        CAutoRouteMgr mgr;
        ASSERT_TRUE(mgr.Init());
        for (int i = 0; i < kProtocols; ++i) ASSERT_EQ(mgr.Add(ProtocolGeneration(i, 0)), ProtocolUid(i));
    }

    // The generation of each stored protocol, as a new manager loads them;
    // a protocol that is not whole fails the test.
    std::vector<int> StoredGenerations() {
        CAutoRouteMgr mgr;
        EXPECT_TRUE(mgr.Init());
        RG<CGUID> uids;
        mgr.GetList(&uids, nullptr);
        EXPECT_EQ(uids.GetSize(), kProtocols + 1) << "the protocols and the basic one";
        std::vector<int> generations;
        for (int i = 0; i < kProtocols; ++i) {
            CForwardiaProtocol p;
            if (!mgr.Get(ProtocolUid(i), &p)) {
                ADD_FAILURE() << "protocol " << i << " is missing";
                generations.push_back(-1);
                continue;
            }
            int g = -1;
            std::sscanf(p.GetDescription().ToUtf8().c_str(), "generation %d", &g);
            EXPECT_EQ(ProtocolFields(p), ProtocolFields(ProtocolGeneration(i, g))) << "protocol " << i;
            generations.push_back(g);
        }
        return generations;
    }
};

} // namespace

TEST_F(AutoRouteMgrStore, KilledAtARandomMomentWhileSavingItKeepsAWholeSet) {
    m_key.Close();
    const auto saver = [] {
        auto mgr = std::make_shared<CAutoRouteMgr>();
        return NTest::SListSaver{[mgr] {
                                     std::vector<int> g;
                                     if (!mgr->Init()) return g;
                                     for (int i = 0; i < kProtocols; ++i) {
                                         CForwardiaProtocol p;
                                         mgr->Get(ProtocolUid(i), &p);
                                         g.push_back(-1);
                                         std::sscanf(p.GetDescription().ToUtf8().c_str(), "generation %d", &g.back());
                                     }
                                     return g;
                                 },
                                 [mgr](const std::vector<int>& g, int i) {
                                     mgr->Modify(ProtocolGeneration(i, g[static_cast<std::size_t>(i)]));
                                 }};
    };
    NTest::KillWhileSaving(NTest::Figure(4, 30), 800, saver, [this] { return StoredGenerations(); });
    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'PRAGMA integrity_check'", &out), 0);
    EXPECT_EQ(out, "ok\n");
}

TEST_F(AutoRouteMgrStore, AWriteThatFailsHalfWayKeepsTheStoredProtocolsAndTheList) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CAutoRouteMgr mgr;
    ASSERT_TRUE(mgr.Init());
    const std::string keysBefore = StoredSubKeys();
    // The store refuses the eleventh protocol's key, after ten are written.
    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() +
                             "' \"CREATE TRIGGER refuse BEFORE INSERT ON keys WHEN NEW.name = '1.5.18'"
                             " BEGIN SELECT RAISE(ABORT, 'injected'); END\" 2>&1",
                         &out),
              0)
        << out;
    EXPECT_FALSE(mgr.Modify(ProtocolGeneration(3, 1)));
    EXPECT_FALSE(mgr.Delete(ProtocolGeneration(4, 0)));
    EXPECT_FALSE(mgr.Add(ProtocolGeneration(30, 0)).IsValid());
    EXPECT_EQ(log.Logged(10596).size(), 3u) << log.Text();

    // The list is what the key holds, and the key what it held.
    for (int i = 0; i < kProtocols; ++i) {
        CForwardiaProtocol p;
        ASSERT_TRUE(mgr.Get(ProtocolUid(i), &p)) << i;
        EXPECT_EQ(ProtocolFields(p), ProtocolFields(ProtocolGeneration(i, 0))) << i;
    }
    RG<CGUID> uids;
    mgr.GetList(&uids, nullptr);
    EXPECT_EQ(uids.GetSize(), kProtocols + 1);
    EXPECT_EQ(StoredSubKeys(), keysBefore);
    EXPECT_EQ(StoredGenerations(), std::vector<int>(kProtocols, 0));

    // Once the store takes writes again, the same change is stored.
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'DROP TRIGGER refuse'"), 0);
    EXPECT_TRUE(mgr.Modify(ProtocolGeneration(3, 1)));
    std::vector<int> expected(kProtocols, 0);
    expected[3] = 1;
    EXPECT_EQ(StoredGenerations(), expected);
}
