// Numbered item lists over the machine and user layers.
#include "basecraft/keyenum.h"
#include "basecraft/tests/registry_fixture.h"

#include <gtest/gtest.h>

namespace {

using NTest::CLogCapture;
using NTest::CRegistryTest;

class KeyEnum : public CRegistryTest {
protected:
    // Shipped items below the machine copy of "Protocols".
    void MakeSystemItems(std::initializer_list<const wchar_t*> names) {
        CGKey machine = MachineKey(L"Protocols");
        for (const wchar_t* n : names) {
            CGKey item;
            ASSERT_TRUE(item.Create(machine, n));
            ASSERT_TRUE(item.SetTagCString(L"Origin", L"system"));
        }
    }
    CGKey UserParentKey() {
        CGKey user;
        EXPECT_TRUE(user.OpenUser(L"Protocols"));
        return user;
    }
};

} // namespace

TEST(KeyEnumNames, BuildAndParse) {
    EXPECT_EQ(CGKeyEnum::GetKeyName(true, 0x10000000, L"x"), CString(L"enum_0x10000000_user_x"));
    EXPECT_EQ(CGKeyEnum::GetKeyName(false, 26, L""), CString(L"enum_0x1a_"));

    const struct {
        const wchar_t* name;
        bool ok, user;
        unsigned long uid;
        const wchar_t* text;
        const char* reason;
    } cases[] = {
        {L"ENUM_0X1A_Chest", true, false, 26, L"chest", nullptr},
        {L"enum_0x1a_user_a_b", false, false, 0, L"", "Reason: UID0x1a is out of range.."},
        {L"enum_0x1000001a_user_a_b", true, true, 0x1000001a, L"a_b", nullptr},
        {L"enum_0x1a", false, false, 0, L"", "Reason: Could not locate user postfix _user_ or system postfix _.."},
        {L"enum_12_user_", false, false, 0, L"", "UID0xc is out of range."},
        {L"enum_12_", true, false, 12, L"", nullptr},
        {L"list_0x1a_", false, false, 0, L"",
         "Invalid enumeration key name: list_0x1a_. Reason: Could not locate prefix enum_.."},
        {L"enum_1z_", false, false, 0, L"", "Reason: Invalid UID 1z.."},
    };
    NTest::CTempDir dir;
    CLogCapture log(dir / "log.txt");
    for (const auto& c : cases) {
        bool user = !c.user;
        unsigned long uid = 0;
        CString text;
        const std::string name = CString(c.name).ToUtf8();
        ASSERT_EQ(CGKeyEnumParent::ParseKeyName(c.name, &user, &uid, &text), c.ok) << name;
        if (c.ok) {
            EXPECT_EQ(user, c.user) << name;
            EXPECT_EQ(uid, c.uid) << name;
            EXPECT_EQ(text, CString(c.text)) << name;
        } else {
            EXPECT_EQ(log.Count({"<E>", ":10590]", c.reason}), 1) << name << "\n" << log.Text();
        }
    }
    EXPECT_TRUE(CGKeyEnumParent::ParseKeyName(L"enum_0x5_", nullptr, nullptr, nullptr));
}

TEST_F(KeyEnum, MergedListingHidesDeletedSystemItems) {
    MakeSystemItems({L"enum_0x5_", L"enum_0x6_ct", L"enum_0x7_mr"});
    CGKeyEnumParent parent;
    ASSERT_TRUE(parent.SetKey(UserParentKey(), CString()));

    // A user item, and the user's own copy of system item 6.
    CGKeyEnum mine, copy;
    ASSERT_TRUE(mine.Open(&parent, L"my chest", true));
    EXPECT_EQ(mine.GetEnumName(), CString(L"enum_0x10000000_user_my chest"));
    EXPECT_TRUE(mine.IsUserKey());
    ASSERT_TRUE(copy.Open(&parent, L"enum_0x6_ct", true));
    EXPECT_FALSE(copy.IsUserKey());
    ASSERT_TRUE(copy.SetIndex(3));

    RG<CString> names;
    ASSERT_TRUE(parent.EnumSubKeys(&names, false, false));
    EXPECT_EQ(names, (RG<CString>{L"enum_0x10000000_user_my chest", L"enum_0x6_ct"})) << "the user layer only";
    ASSERT_TRUE(parent.EnumSubKeys(&names, true, false));
    EXPECT_EQ(names, (RG<CString>{L"enum_0x10000000_user_my chest", L"enum_0x6_ct", L"enum_0x5_", L"enum_0x7_mr"}))
        << "item 6 once";

    // Deleting a system item hides the machine copy; a user item is just gone.
    ASSERT_TRUE(parent.DeleteSubKey(L"enum_0x5_", true));
    ASSERT_TRUE(parent.DeleteSubKey(L"enum_0x10000000_user_my chest", true));
    RG<CString> deleted;
    ASSERT_TRUE(parent.EnumDeletedSystemKeys(&deleted));
    EXPECT_EQ(deleted, (RG<CString>{L"enum_0x5_"}));
    ASSERT_TRUE(parent.EnumSubKeys(&names, true, true));
    EXPECT_EQ(names, (RG<CString>{L"enum_0x6_ct", L"enum_0x7_mr"}));

    // Another parent object on the same key restores the deleted list and the counter.
    CGKeyEnumParent again;
    ASSERT_TRUE(again.SetKey(UserParentKey(), CString()));
    ASSERT_TRUE(again.EnumDeletedSystemKeys(&deleted));
    EXPECT_EQ(deleted, (RG<CString>{L"enum_0x5_"}));
    CGKeyEnum next;
    ASSERT_TRUE(next.Open(&again, L"second", true));
    EXPECT_EQ(next.GetEnumName(), CString(L"enum_0x10000001_user_second"));

    // Items' own tags.
    bool enabled = false;
    ASSERT_TRUE(next.IsEnabled(&enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(next.Enable(false));
    ASSERT_TRUE(next.IsEnabled(&enabled));
    EXPECT_FALSE(enabled);
    int index = 0;
    CGKeyEnum reopened;
    ASSERT_TRUE(reopened.Open(&again, L"enum_0x6_ct", false));
    ASSERT_TRUE(reopened.GetIndex(&index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(reopened.UpdateOptionalText(L"head"));
    EXPECT_EQ(reopened.GetEnumName(), CString(L"enum_0x6_head"));
}

TEST_F(KeyEnum, CounterMigrationAndExhaustion) {
    {
        CGKey machine = MachineKey(L"Views");
        ASSERT_TRUE(
            machine.SetTagRGCString(L"FreeSubKeyUIDs_user_", RG<CString>{L"268435460", L"268435470", L"268435500"}));
    }
    CGKey views;
    ASSERT_TRUE(views.OpenApp(L"Views"));
    CGKeyEnumParent parent;
    ASSERT_TRUE(parent.SetKey(views, CString()));
    EXPECT_FALSE(views.ExistsTag(L"FreeSubKeyUIDs_user_")) << "the old list is dropped";
    EXPECT_EQ(views.GetTagDWORD(L"FreeSubKeyUID_user_", 0), 268435500u);
    CGKeyEnum item;
    ASSERT_TRUE(item.Open(&parent, L"a", true));
    EXPECT_EQ(item.GetEnumName(), CString(L"enum_0x1000002c_user_a"));

    // At the last UID one more item can be made, then the range is used up.
    ASSERT_TRUE(views.SetTagDWORD(L"FreeSubKeyUID_user_", 0x1FFFFFFF));
    ASSERT_TRUE(parent.SetKey(views, CString()));
    CLogCapture log(m_dir / "log.txt");
    ASSERT_TRUE(item.Open(&parent, L"last", true));
    EXPECT_EQ(item.GetEnumName(), CString(L"enum_0x1fffffff_user_last"));
    EXPECT_FALSE(item.Open(&parent, L"one more", true));
    EXPECT_EQ(log.Count({"<E>", ":10589]", "Views: enumeration limit reached"}), 1);
    // A restart knows the range is used up.
    CGKeyEnumParent restarted;
    ASSERT_TRUE(restarted.SetKey(views, CString()));
    EXPECT_FALSE(item.Open(&restarted, L"after restart", true));
    EXPECT_EQ(log.Count({"enumeration limit reached"}), 2);
}

// A UID whose use cannot be recorded is not handed out: the next attempt
// gets the same number.
TEST_F(KeyEnum, UnsavedCounterKeepsItsUID) {
    CGKeyEnumParent parent;
    ASSERT_TRUE(parent.SetKey(MachineKey(L"Hanging"), CString()));
    CLogCapture log(m_dir / "log.txt");
    CGKeyEnum item;
    CGKey::SetUseRegistry(false);
    EXPECT_FALSE(item.Open(&parent, L"x", true));
    CGKey::SetUseRegistry(true);
    EXPECT_EQ(log.Count({"<E>", ":10589]", "Hanging: free enumeration UID could not be saved"}), 1);
    EXPECT_EQ(log.Count({"enumeration limit reached"}), 0);
    ASSERT_TRUE(item.Open(&parent, L"x", true));
    EXPECT_EQ(item.GetEnumName(), CString(L"enum_0x10000000_user_x"));
}

TEST_F(KeyEnum, ADeleteThatIsNotStoredKeepsTheStoredAndTheRememberedList) {
    MakeSystemItems({L"enum_0x5_", L"enum_0x6_ct"});
    ASSERT_TRUE(UserParentKey().SetTagInt(L"Made", 1)) << "the user's layer exists";
    const auto sqlite = [this](const std::string& sql) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -cmd '.timeout 60000' '" + UserFile() + "' \"" + sql + "\" 2>&1", &out), 0)
            << out;
    };
    struct SCase {
        const char* what;
        const wchar_t* item;
        bool userCopy;
    };
    const SCase cases[] = {
        {"a system item without a user copy", L"enum_0x5_", false},
        {"a system item with the user's copy", L"enum_0x6_ct", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGKeyEnumParent parent;
        ASSERT_TRUE(parent.SetKey(UserParentKey(), CString()));
        if (c.userCopy) {
            CGKeyEnum copy;
            ASSERT_TRUE(copy.Open(&parent, c.item, true));
            ASSERT_TRUE(copy.SetIndex(2));
        }
        RG<CString> listed, remembered, deleted;
        ASSERT_TRUE(parent.EnumSubKeys(&listed, true, true));
        ASSERT_TRUE(parent.EnumDeletedSystemKeys(&remembered));
        // The user's layer refuses the remembered list.
        sqlite("CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name = 'DeletedSystemSubKeys'"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END;"
               "CREATE TRIGGER refuse2 BEFORE UPDATE ON vals WHEN NEW.name = 'DeletedSystemSubKeys'"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END");
        EXPECT_FALSE(parent.DeleteSubKey(c.item, true));
        ASSERT_TRUE(parent.EnumDeletedSystemKeys(&deleted));
        EXPECT_EQ(deleted, remembered) << "the list in memory is the stored one";
        RG<CString> after;
        ASSERT_TRUE(parent.EnumSubKeys(&after, true, true));
        EXPECT_EQ(after, listed) << "the item shows as before";
        CGKeyEnumParent stored;
        ASSERT_TRUE(stored.SetKey(UserParentKey(), CString()));
        ASSERT_TRUE(stored.EnumSubKeys(&after, true, true));
        EXPECT_EQ(after, listed) << "and is stored as before";
        if (c.userCopy) {
            CGKeyEnum copy;
            int index = 0;
            ASSERT_TRUE(copy.Open(&stored, c.item, false));
            EXPECT_TRUE(copy.GetIndex(&index) && index == 2) << "the user's copy stays";
        }

        // Once the layer takes writes again, the same delete is stored.
        sqlite("DROP TRIGGER refuse; DROP TRIGGER refuse2");
        ASSERT_TRUE(parent.DeleteSubKey(c.item, true));
        ASSERT_TRUE(parent.EnumDeletedSystemKeys(&deleted));
        EXPECT_TRUE(std::find(deleted.begin(), deleted.end(), CString(c.item)) != deleted.end());
        CGKeyEnumParent again;
        ASSERT_TRUE(again.SetKey(UserParentKey(), CString()));
        ASSERT_TRUE(again.EnumSubKeys(&after, true, true));
        EXPECT_TRUE(std::find(after.begin(), after.end(), CString(c.item)) == after.end());
    }
}
