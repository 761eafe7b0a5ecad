// Older protocol stores brought up to date once per configuration key and
// kind of user: the older default store moved into the default set with
// " (SV)", " (MV)" and "*" names, both sets written again, the marker set.
#include "hptest.h"

#include "basecraft/security.h"
#include "layoutrules/hpmgrimpl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace upgrade_test {

using NTest::MakeHP;

const CCtlMonitorConfig kOneByTwo{1, 2};

class HPUpgrade : public NTest::CHPRegistryTest {
protected:
    // The older default store: two protocols of "Viewing", two of "SingleView"
    // (one named like a "Viewing" one once suffixed) and one of "MultiView".
    static void SeedOlderStore() {
        std::vector<std::unique_ptr<CVHangingProtocol>> viewing, single, multi;
        viewing.push_back(MakeHP(L"Chest", 0));
        viewing.push_back(MakeHP(L"Knee (SV)", 1));
        single.push_back(MakeHP(L"Knee", 0));
        single.push_back(MakeHP(L"Hand", 1));
        multi.push_back(MakeHP(L"Spine", 0));
        StoreSet(L"Default 1x2\\Viewing", std::move(viewing));
        StoreSet(L"Default 1x2\\SingleView", std::move(single));
        StoreSet(L"Default 1x2\\MultiView", std::move(multi));
    }
    // The default set as "name:priority" in priority order.
    static std::string DefaultSet() {
        CGKeyEnumParent parent;
        if (!parent.SetKey(ConfigKey(), L"Buttons 1x2")) return "<no set>";
        RGQ<CVHangingProtocol> set;
        NHPSets::RestoreHPs(parent, set, true, kOneByTwo, false);
        std::string text;
        for (int i = 0; i < set.GetSize(); ++i)
            text += (i ? "," : "") + set[i]->GetName().ToUtf8() + ":" + std::to_string(set[i]->GetPriority());
        return text;
    }
    static CString Marker() {
        return CGSecurity::IsAdministratorUser(nullptr) ? L"UpdatedByAdmin  1x2" : L"Updated  1x2";
    }
    static bool OlderStoreExists() {
        CGKey d;
        return d.OpenIfExists(ConfigKey(), L"Default 1x2");
    }
    static void Upgrade(bool isViewing) {
        CGKey key = ConfigKey();
        CUIHPMgrImpl::UpgradeRegistry(key, kOneByTwo, isViewing);
    }
    // The set's supply of sub-key numbers used up: nothing can be added.
    static void ExhaustDefaultSet(bool exhausted) {
        CGKey buttons;
        ASSERT_TRUE(buttons.Open(ConfigKey(), L"Buttons 1x2", true));
        if (exhausted)
            ASSERT_TRUE(buttons.SetTagDWORD(L"FreeSubKeyUID_user_", 0x20000000));
        else
            ASSERT_TRUE(buttons.DeleteTag(L"FreeSubKeyUID_user_"));
    }
};

TEST_F(HPUpgrade, TheOlderStoreMovesOnceWithItsNewNames) {
    SeedOlderStore();
    Upgrade(true);
    EXPECT_EQ(DefaultSet(), "Chest:0,Knee (SV):1,Knee (SV)*:2,Hand (SV):3,Spine (MV):4");
    EXPECT_TRUE(ConfigKey().ExistsTag(Marker()));
    // The marker's name has two blanks, the upgrade looks for exactly that.
    EXPECT_EQ(Marker().Find(L"  1x2"), Marker().GetLength() - 5);
    EXPECT_TRUE(OlderStoreExists()) << "an administrator's run keeps the older store";

    // Marked: a second run leaves everything alone.
    std::vector<std::unique_ptr<CVHangingProtocol>> more;
    more.push_back(MakeHP(L"Late", 9));
    StoreSet(L"Default 1x2\\Viewing", std::move(more));
    Upgrade(true);
    EXPECT_EQ(DefaultSet(), "Chest:0,Knee (SV):1,Knee (SV)*:2,Hand (SV):3,Spine (MV):4");
}

TEST_F(HPUpgrade, OtherModulesMoveOnlyTheViewingProtocols) {
    SeedOlderStore();
    Upgrade(false);
    EXPECT_EQ(DefaultSet(), "Chest:0,Knee (SV):1");
}

TEST_F(HPUpgrade, WithoutOlderStoreTheSetsAreRewritten) {
    Upgrade(true);
    EXPECT_TRUE(ConfigKey().ExistsTag(Marker()));
    EXPECT_EQ(DefaultSet(), "");

    // With a current set and an older store only in the machine layer
    // nothing moves; the current set is written again.
    ConfigKey().DeleteTag(Marker());
    std::vector<std::unique_ptr<CVHangingProtocol>> current;
    current.push_back(MakeHP(L"Current", 0));
    StoreSet(L"Buttons 1x2", std::move(current));
    CGKey machine = MachineKey(L"Modules\\Viewing\\HangingProtocols\\Default 1x2\\Viewing");
    (void)machine;
    Upgrade(true);
    EXPECT_EQ(DefaultSet(), "Current:0");
    EXPECT_TRUE(ConfigKey().ExistsTag(Marker()));
}

// A move that cannot be written keeps the older store and leaves the
// upgrade unmarked, so that the next manager tries again.
TEST_F(HPUpgrade, AFailedMoveIsTriedAgain) {
    SeedOlderStore();
    ExhaustDefaultSet(true);
    NTest::CLogCapture log(m_dir / "log.txt");
    Upgrade(true);
    EXPECT_EQ(log.Logged(10713).size(), 1u) << log.Text();
    EXPECT_FALSE(ConfigKey().ExistsTag(Marker()));
    EXPECT_TRUE(OlderStoreExists());

    ExhaustDefaultSet(false);
    Upgrade(true);
    EXPECT_EQ(DefaultSet(), "Chest:0,Knee (SV):1,Knee (SV)*:2,Hand (SV):3,Spine (MV):4");
    EXPECT_TRUE(ConfigKey().ExistsTag(Marker()));
}

// The same registry run by a process of a user who is no administrator
// (whether one is, is settled once per process, so it takes a process of
// its own): started by the test below, it inherits the registry's place.
class HPUpgradeAsUser : public HPUpgrade {
protected:
    void SetUp() override {
        if (!std::getenv("LV_HP_UPGRADE_AS_USER")) GTEST_SKIP() << "run by HPUpgrade.AUsersOlderStoreGoes...";
        CGKey::SetUseRegistry(true);
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    }
    void TearDown() override {}
};

TEST_F(HPUpgradeAsUser, TheOlderStoreGoesOnlyAfterASuccessfulMove) {
    ASSERT_EQ(CGSecurity::IsAdministratorUser(nullptr), 0);
    SeedOlderStore();
    ExhaustDefaultSet(true);
    Upgrade(true);
    EXPECT_TRUE(OlderStoreExists()) << "a failed move keeps the older store";
    EXPECT_FALSE(ConfigKey().ExistsTag(L"Updated  1x2"));
    ExhaustDefaultSet(false);
    Upgrade(true);
    EXPECT_FALSE(OlderStoreExists());
    EXPECT_TRUE(ConfigKey().ExistsTag(L"Updated  1x2"));
    EXPECT_EQ(DefaultSet(), "Chest:0,Knee (SV):1,Knee (SV)*:2,Hand (SV):3,Spine (MV):4");
}

TEST_F(HPUpgrade, AUsersOlderStoreGoesOnlyAfterASuccessfulMove) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string userDir = m_root + "/user";
    ASSERT_EQ(::mkdir(userDir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(userDir.c_str(), NTest::kNobody, NTest::kNobody), 0);
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string out;
    const int rc = NTest::Run("setpriv --reuid=65534 --regid=65534 --clear-groups env LV_HP_UPGRADE_AS_USER=1 '" +
                                  std::string(self) + "' --gtest_filter='HPUpgradeAsUser.*' 2>&1",
                              &out);
    EXPECT_EQ(rc, 0) << "setpriv (util-linux) runs the user's process:\n" << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace upgrade_test
