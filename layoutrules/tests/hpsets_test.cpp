// The protocol sets of a module in the registry: read in priority order,
// protocols that fail their check left out, and the manager dialog's
// additions, changes and removals written back.
#include "hptest.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace hpsets_test {

using NTest::MakeHP;

const CCtlMonitorConfig kOneByTwo{1, 2};

class HPSets : public NTest::CHPRegistryTest {
protected:
    void SetUp() override {
        CHPRegistryTest::SetUp();
        ASSERT_TRUE(m_parent.SetKey(ConfigKey(), L"Buttons 1x2"));
    }
    bool Restore(RGQ<CVHangingProtocol>* set) {
        CGKeyEnumParent parent;
        EXPECT_TRUE(parent.SetKey(ConfigKey(), L"Buttons 1x2"));
        return NHPSets::RestoreHPs(parent, *set, true, kOneByTwo, false);
    }
    // What the user layer holds, as sqlite3 reads it.
    std::string Sql(const std::string& query) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"" + query + "\" 2>&1", &out), 0)
            << "sqlite3 (scripts/deps.sh installs it): " << out;
        return out;
    }
    CGKeyEnumParent m_parent;
};

TEST_F(HPSets, ProtocolsComeBackInPriorityOrderWithTheirBlankLines) {
    RGQ<CVHangingProtocol> set;
    EXPECT_TRUE(Restore(&set)) << "a set key without protocols is an empty set";
    EXPECT_EQ(set.GetSize(), 0);

    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"Third", 30));
    hps.push_back(MakeHP(L"First", 10, true, L"\tx = 1\r\n\r\n\r\n"));
    hps.push_back(MakeHP(L"Second", 20));
    StoreSet(L"Buttons 1x2", std::move(hps));
    // The stored lists keep an empty line as one blank.
    std::string hex;
    for (unsigned char ch : std::string("\tx = 1\0 \0 \0 \0", 13)) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[ch >> 4];
        hex += digits[ch & 15];
    }
    EXPECT_EQ(Sql("SELECT hex(data) FROM vals WHERE name='SelectionCriteria' AND hex(data) LIKE '0978%'"),
              hex + "\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM vals WHERE name='Index'"), "3\n");

    ASSERT_TRUE(Restore(&set));
    EXPECT_EQ(Names(set), "First,Second,Third");
    EXPECT_EQ(set[0]->GetSelectionCriteria(), L"\tx = 1\r\n\r\n\r\n");
    EXPECT_TRUE(set[0]->IsDefault());
    EXPECT_FALSE(set[0]->HasChanged());
}

TEST_F(HPSets, ClashingAndEqualProtocolsAreReported) {
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"Chest PA", 1));
    hps.push_back(MakeHP(L"Knee", 2));
    hps.push_back(MakeHP(L"Hand", 2));
    StoreSet(L"Buttons 1x2", std::move(hps));
    // A second protocol of the same identifier, written behind the set's back.
    std::vector<std::unique_ptr<CVHangingProtocol>> more;
    more.push_back(MakeHP(L"Chest-PA", 0));
    StoreSet(L"Buttons 1x2", std::move(more));

    NTest::CLogCapture log(m_dir / "log.txt");
    RGQ<CVHangingProtocol> set;
    EXPECT_FALSE(Restore(&set));
    EXPECT_EQ(set.GetSize(), 3);
    EXPECT_EQ(log.Logged(10711).size(), 1u) << log.Text();
    EXPECT_GE(log.Logged(10705).size(), 1u);
    EXPECT_EQ(set[0]->GetPriority(), set[0]->GetName() == L"Chest-PA" ? 0 : 1);
}

TEST_F(HPSets, SavingAppliesRemovalsAdditionsAndChanges) {
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"A", 1));
    hps.push_back(MakeHP(L"B", 2));
    hps.push_back(MakeHP(L"C", 3));
    StoreSet(L"Buttons 1x2", std::move(hps));
    RGQ<CVHangingProtocol> set;
    ASSERT_TRUE(Restore(&set));

    RGQ<CVHangingProtocol> added, changed;
    RG<CVHangingProtocol*> removed;
    EXPECT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, m_parent, set)) << "nothing to do";

    auto gone = MakeHP(L"B", 2);
    auto stranger = MakeHP(L"Nowhere", 9);
    removed.Add(gone.get());
    removed.Add(stranger.get());
    added.Add(MakeHP(L"D", 0));
    auto c = MakeHP(L"C", -1, true, L"\tchanged = 1\r\n");
    changed.Add(std::move(c));
    // A removed protocol's change does not count as lost.
    changed.Add(MakeHP(L"Nowhere", 5));
    removed.Add(changed[1]);
    EXPECT_FALSE(NHPSets::SaveHPChanges(added, changed, removed, m_parent, set)) << "Nowhere was not in the set";
    EXPECT_TRUE(added.IsEmpty());
    EXPECT_TRUE(changed.IsEmpty());
    EXPECT_TRUE(removed.IsEmpty());
    EXPECT_EQ(Names(set), "C,D,A");

    RGQ<CVHangingProtocol> back;
    ASSERT_TRUE(Restore(&back));
    EXPECT_EQ(Names(back), "C,D,A");
    EXPECT_EQ(back[0]->GetSelectionCriteria(), L"\tchanged = 1\r\n");

    // A change whose name the set does not know fails, but still goes away.
    changed.Add(MakeHP(L"Unknown", 4));
    EXPECT_FALSE(NHPSets::SaveHPChanges(added, changed, removed, m_parent, set));
    EXPECT_EQ(Names(set), "C,D,A");
}

// A change that cannot be written fails the save.
TEST_F(HPSets, AChangeThatCannotBeWrittenFailsTheSave) {
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(MakeHP(L"A", 1));
    StoreSet(L"Buttons 1x2", std::move(hps));
    RGQ<CVHangingProtocol> set;
    ASSERT_TRUE(Restore(&set));
    // Its key taken away, the set's protocol has nowhere to be written to.
    delete set[0]->ReleaseKey();
    RGQ<CVHangingProtocol> added, changed;
    RG<CVHangingProtocol*> removed;
    changed.Add(MakeHP(L"A", 1, true, L"\tx = 2\r\n"));
    EXPECT_FALSE(NHPSets::SaveHPChanges(added, changed, removed, m_parent, set));
    EXPECT_EQ(set[0]->GetSelectionCriteria(), L"\tx = 2\r\n");
}

} // namespace hpsets_test
