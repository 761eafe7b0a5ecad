// The registry backend and the key handle over it.
#include "basecraft/registry.h"
#include "basecraft/registrywrapper.h"
#include "basecraft/tests/registry_fixture.h"
#include "platform/lasterror.h"
#include "platform/regreadscope.h"
#include "testsupport/figures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

using NTest::CRegistryTest;

CString Concat(const wchar_t* a, const wchar_t* b) { return CGRegKey::StrKeyConcat(a, b); }

RG<BYTE> RegBytes(std::initializer_list<BYTE> b) { return RG<BYTE>(b); }

class RegKey : public CRegistryTest {
protected:
    // HKLM\Viewer\Zoom is 100 in a backup of the machine store and 150 in
    // the store itself; `held` stays open on the key.
    void KeepABackupAt100ThenSet150(CGRegKey* held) {
        ASSERT_TRUE(held->Open(HKEY_LOCAL_MACHINE, L"Viewer", KEY_ALL_ACCESS, true));
        ASSERT_TRUE(held->SetValue(L"Zoom", DWORD{100}));
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \".backup '" + m_dir / "copy.db" + "'\" 2>&1", &out), 0)
            << out;
        ASSERT_TRUE(held->SetValue(L"Zoom", DWORD{150}));
    }
    // The backup is put back as a restore does: moved over the store.
    void RestoreTheBackup() {
        const std::string file = MachineFile();
        ASSERT_EQ(
            NTest::Run("rm -f '" + file + "-wal' '" + file + "-shm' && mv '" + m_dir / "copy.db" + "' '" + file + "'"),
            0);
    }
};

} // namespace

TEST(RegKeyNames, RootTableAndConcat) {
    EXPECT_EQ(CGRegKey::HKeyRootFromName(L"HKLM"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(CGRegKey::HKeyRootFromName(L"HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(CGRegKey::HKeyRootFromName(L"HKU"), HKEY_USERS);
    EXPECT_EQ(CGRegKey::HKeyRootFromName(L"hklm"), nullptr);
    EXPECT_EQ(CGRegKey::NameFromHKeyRoot(HKEY_CURRENT_USER), CString(L"HKCU"));
    EXPECT_EQ(CGRegKey::NameFromHKeyRoot(HKEY_PERFORMANCE_DATA), CString(L"<unknown>"));
    EXPECT_EQ(Concat(L"a", L"b"), CString(L"a\\b"));
    EXPECT_EQ(Concat(L"", L"b"), CString(L"b"));
    EXPECT_EQ(Concat(L"a", L""), CString(L"a"));
}

TEST_F(RegKey, OpeningNamesKeysByHowTheyWereReached) {
    CGRegKey hklm(HKEY_LOCAL_MACHINE);
    CGRegKey parent;
    ASSERT_TRUE(parent.Open(HKEY_LOCAL_MACHINE, L"Top", KEY_ALL_ACCESS, true));
    EXPECT_EQ(parent.GetName(), CString(L"HKLM\\Top")) << "opened from a root: named from the root";

    CGRegKey deep;
    EXPECT_FALSE(deep.Open(parent, L"a\\b\\c", KEY_READ, false));
    EXPECT_EQ(NPlat::GetLastError(), static_cast<DWORD>(ENOENT));
    ASSERT_TRUE(deep.Open(parent, L"a\\b\\c\\", KEY_ALL_ACCESS, true));
    EXPECT_EQ(deep.GetName(), CString(L"HKLM\\Top\\a\\b\\c"));
    EXPECT_EQ(deep.GetName(true), CString(L"c"));
    CGRegKey walker;
    ASSERT_TRUE(walker.Open(parent, L"a", KEY_READ));
    ASSERT_TRUE(walker.Open(walker, L"b", KEY_READ)) << "a key may open below itself";
    EXPECT_EQ(walker.GetName(), CString(L"HKLM\\Top\\a\\b"));
    CGRegKey full;
    EXPECT_TRUE(full.Open(CString(L"HKEY_LOCAL_MACHINE\\top\\A\\B\\C"), KEY_READ)) << "paths ignore case";
    EXPECT_FALSE(full.Open(CString(L"HKXX\\Top"), KEY_READ));

    // The system's own prefix is stepped over: the name is what lies below it.
    CGRegKey below;
    ASSERT_TRUE(below.Open(hklm, L"SOFTWARE\\Ostrel\\Lumivue\\8.0", KEY_ALL_ACCESS, true));
    EXPECT_EQ(below.GetName(), CString(L"Lumivue\\8.0"));

    // An empty path: an independent second handle on the same key.
    {
        CGRegKey second;
        ASSERT_TRUE(second.Open(parent, L"", KEY_ALL_ACCESS));
        EXPECT_NE(second.GetHandle(), parent.GetHandle());
        EXPECT_TRUE(second.SetValue(L"v", DWORD{7}));
    }
    DWORD v = 0;
    EXPECT_TRUE(parent.GetValue(&v, L"v")) << "closing the second handle leaves the parent open";
    EXPECT_EQ(v, 7u);

    // Copies hold their own handles.
    CGRegKey copy(parent);
    parent.Close();
    EXPECT_TRUE(copy.GetValue(&v, L"v"));
    EXPECT_EQ(copy.GetName(), CString(L"HKLM\\Top"));
}

TEST_F(RegKey, TypedValuesReadOnlyAsTheirOwnType) {
    CGRegKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, L"Types", KEY_ALL_ACCESS, true));
    const CString longText(L'\u00e9', 3000);
    const CString astral = CString::FromUtf8("x \xF0\x9F\x98\x80 y");
    ASSERT_TRUE(key.SetValue(L"Long", longText));
    ASSERT_TRUE(key.SetValue(L"Astral", astral));
    ASSERT_TRUE(key.SetValue(L"Expand", RegBytes({'%', 0, 'A', 0, '%', 0, 0, 0}), REG_EXPAND_SZ));
    ASSERT_TRUE(key.SetValue(L"Four", RegBytes({1, 0, 0, 0}), REG_BINARY));
    ASSERT_TRUE(key.SetValue(L"Odd", RegBytes({1, 2, 3}), REG_SZ));
    ASSERT_TRUE(key.SetValue(L"Num", DWORD{0xDEADBEEF}));
    ASSERT_TRUE(key.SetValue(L"List", RG<CString>{L"a", L"", L"b"}));
    ASSERT_TRUE(key.SetValue(L"Empty", RG<CString>{}));

    CString s;
    EXPECT_TRUE(key.GetValue(&s, L"Long"));
    EXPECT_EQ(s, longText) << "a string beyond the first buffer is read whole";
    EXPECT_TRUE(key.GetValue(&s, L"Astral"));
    EXPECT_EQ(s, astral);
    s = L"kept?";
    EXPECT_FALSE(key.GetValue(&s, L"Expand")) << "an expandable string is not a string";
    EXPECT_TRUE(s.IsEmpty());
    DWORD d = 0;
    EXPECT_FALSE(key.GetValue(&d, L"Four")) << "four raw bytes are not a number";
    EXPECT_TRUE(key.GetValue(&d, L"Num"));
    EXPECT_EQ(d, 0xDEADBEEFu);
    RG<CString> list;
    EXPECT_TRUE(key.GetValue(&list, L"List"));
    EXPECT_EQ(list, (RG<CString>{L"a", L"", L"b"}));
    EXPECT_TRUE(key.GetValue(&list, L"Empty"));
    EXPECT_TRUE(list.IsEmpty());

    // Raw reads give back what was written, type included.
    const struct {
        const wchar_t* name;
        DWORD type;
        RG<BYTE> bytes;
    } raw[] = {
        {L"Expand", REG_EXPAND_SZ, RegBytes({'%', 0, 'A', 0, '%', 0, 0, 0})},
        {L"Four", REG_BINARY, RegBytes({1, 0, 0, 0})},
        {L"Odd", REG_SZ, RegBytes({1, 2, 3})},
        {L"Num", REG_DWORD, RegBytes({0xEF, 0xBE, 0xAD, 0xDE})},
    };
    for (const auto& r : raw) {
        RG<BYTE> data;
        DWORD type = 0;
        ASSERT_TRUE(key.GetValue(&data, &type, r.name)) << CString(r.name).ToUtf8();
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(data, r.bytes) << CString(r.name).ToUtf8();
    }

    // Value names ignore case and keep their first spelling and order.
    EXPECT_TRUE(key.SetValue(L"NUM", DWORD{5}));
    RG<CString> names;
    ASSERT_TRUE(key.EnumValues(&names));
    EXPECT_EQ(names, (RG<CString>{L"Long", L"Astral", L"Expand", L"Four", L"Odd", L"Num", L"List", L"Empty"}));
    EXPECT_TRUE(key.DeleteValue(L"num"));
    EXPECT_FALSE(key.DeleteValue(L"num"));
    EXPECT_EQ(NPlat::GetLastError(), static_cast<DWORD>(ENOENT));
    key.Close();

    // The file is an ordinary SQLite database: its text values are readable text.
    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"SELECT data FROM vals WHERE name='Astral'\"", &out), 0);
    EXPECT_EQ(out, "x \xF0\x9F\x98\x80 y\n");
}

TEST_F(RegKey, DoublesReadBackExactlyAndOldTextsStillRead) {
    CGRegKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, L"Numbers", KEY_ALL_ACCESS, true));
    for (double v : {0.123456789, 0.1 + 0.2, 1e300, -2.5e-300, 123456789.0, 0.0, -7.0}) {
        ASSERT_TRUE(key.SetValue(L"d", v));
        double back = 1;
        ASSERT_TRUE(key.GetValue(&back, L"d"));
        EXPECT_EQ(back, v);
    }
    ASSERT_TRUE(key.SetValue(L"d", 0.123456789));
    CString text;
    ASSERT_TRUE(key.GetValue(&text, L"d"));
    EXPECT_EQ(text, CString(L"0.123456789"));
    ASSERT_TRUE(key.SetValue(L"old", CString(L"0.123457")));
    EXPECT_EQ(key.GetValue(L"old", 9.0, false), 0.123457);
    ASSERT_TRUE(key.SetValue(L"junk", CString(L"12abc")));
    EXPECT_EQ(key.GetValue(L"junk", 9.0, false), 12.0) << "the leading number, as wcstod reads it";
}

TEST_F(RegKey, DeleteCopyAndStoredDefaults) {
    CGRegKey top;
    ASSERT_TRUE(top.Open(HKEY_LOCAL_MACHINE, L"Tree", KEY_ALL_ACCESS, true));
    CGRegKey leaf;
    ASSERT_TRUE(leaf.Open(top, L"src\\x\\y", KEY_ALL_ACCESS, true));
    ASSERT_TRUE(leaf.SetValue(L"deep", DWORD{1}));
    CGRegKey src;
    ASSERT_TRUE(src.Open(top, L"src", KEY_ALL_ACCESS));
    ASSERT_TRUE(src.SetValue(L"a", CString(L"1")));
    ASSERT_TRUE(src.SetValue(L"b", RG<CString>{L"p", L"q"}));

    CGRegKey flat, deep;
    ASSERT_TRUE(flat.Open(top, L"flat", KEY_ALL_ACCESS, true));
    ASSERT_TRUE(flat.Copy(src, false));
    RG<CString> names;
    ASSERT_TRUE(flat.EnumKeys(&names));
    EXPECT_TRUE(names.IsEmpty()) << "a copy without recursion leaves sub-keys alone";
    ASSERT_TRUE(flat.EnumValues(&names));
    EXPECT_EQ(names, (RG<CString>{L"a", L"b"}));
    ASSERT_TRUE(deep.Open(top, L"deep", KEY_ALL_ACCESS, true));
    ASSERT_TRUE(deep.Copy(src, true));
    CGRegKey copied;
    ASSERT_TRUE(copied.Open(deep, L"x\\y", KEY_READ));
    DWORD d = 0;
    EXPECT_TRUE(copied.GetValue(&d, L"deep"));

    EXPECT_FALSE(top.DeleteKey(L"src", false)) << "a key with sub-keys stays without recursion";
    EXPECT_EQ(NPlat::GetLastError(), static_cast<DWORD>(ENOTEMPTY));
    EXPECT_TRUE(top.DeleteKey(L"src", true));
    CGRegKey gone;
    EXPECT_FALSE(gone.Open(top, L"src\\x", KEY_READ));
    EXPECT_FALSE(leaf.SetValue(L"after", DWORD{2})) << "a handle on a deleted key fails";
    ASSERT_TRUE(top.EnumKeys(&names));
    EXPECT_EQ(names, (RG<CString>{L"deep", L"flat"}));

    // A default stored by a read is what the next plain read finds.
    EXPECT_EQ(top.GetValue(L"n", DWORD{42}, true), 42u);
    EXPECT_EQ(top.GetValue(L"s", L"text", true), CString(L"text"));
    EXPECT_EQ(top.GetValue(L"f", 2.75, true), 2.75);
    RG<CString> list;
    top.GetValue(&list, L"l", L"one\ntwo", true);
    EXPECT_EQ(list, (RG<CString>{L"one", L"two"}));
    EXPECT_TRUE(top.GetValue(&d, L"n"));
    EXPECT_EQ(d, 42u);
    CString s;
    EXPECT_TRUE(top.GetValue(&s, L"s"));
    EXPECT_EQ(s, CString(L"text"));
    double f = 0;
    EXPECT_TRUE(top.GetValue(&f, L"f"));
    EXPECT_EQ(f, 2.75);
    list.RemoveAll();
    EXPECT_TRUE(top.GetValue(&list, L"l"));
    EXPECT_EQ(list, (RG<CString>{L"one", L"two"}));
}

TEST_F(RegKey, OlderWrapper) {
    CGRegistry user;
    ASSERT_TRUE(user.OpenKey(CGRegistry::HKCU, L"SOFTWARE\\Old", KEY_ALL_ACCESS, true));
    EXPECT_TRUE(user.GetValue(L"missing", true));
    EXPECT_FALSE(user.GetValue(L"missing", false));
    ASSERT_TRUE(user.SetValue(L"flag", true));
    CGRegistry child;
    ASSERT_TRUE(child.OpenKey(user, L"Child", KEY_ALL_ACCESS, true));
    ASSERT_TRUE(child.SetValue(L"flag", false));
    CGRegistry again;
    ASSERT_TRUE(again.OpenKey(CGRegistry::HKCU, L"SOFTWARE\\Old\\Child", KEY_READ));
    EXPECT_FALSE(again.GetValue(L"flag", true));
    EXPECT_TRUE(user.DeleteKey(L"Child"));
    EXPECT_FALSE(again.OpenKey(CGRegistry::HKCU, L"SOFTWARE\\Old\\Child", KEY_READ));
    EXPECT_FALSE(again.IsKeyOpen());
    // The user layer lives in its own file.
    EXPECT_TRUE(NTest::Exists(UserFile()));
    EXPECT_FALSE(NTest::Exists(MachineFile()));
}

TEST_F(RegKey, TwoProcessesWritingAtOnceLoseNothing) {
    {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, L"Busy", KEY_ALL_ACCESS, true));
    }
    constexpr int kWrites = 1000;
    auto writer = [](int id) {
        return [id]() -> std::string {
            CGRegKey key;
            if (!key.Open(HKEY_LOCAL_MACHINE, L"Busy", KEY_ALL_ACCESS)) return "open failed";
            for (int i = 0; i < kWrites; ++i) {
                if (!key.SetValue(FormatString(L"w%d_%d", id, i), static_cast<DWORD>(i))) return "write failed";
                // Both create the same sub-keys at the same time.
                CGRegKey sub;
                if (i % 10 == 0 && !sub.Open(key, FormatString(L"shared\\k%d", i % 50), KEY_ALL_ACCESS, true))
                    return "create failed";
            }
            return std::string();
        };
    };
    // Both children start before either finishes: the parent holds no key now.
    NTest::CChild first(writer(1)), second(writer(2));
    EXPECT_EQ(first.Finish(), "");
    EXPECT_EQ(second.Finish(), "");

    CGRegKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, L"Busy", KEY_READ));
    RG<CString> names;
    ASSERT_TRUE(key.EnumValues(&names));
    EXPECT_EQ(names.GetSize(), 2 * kWrites);
    DWORD v = 0;
    EXPECT_TRUE(key.GetValue(&v, L"w2_999"));
    EXPECT_EQ(v, 999u);
    CGRegKey shared;
    ASSERT_TRUE(shared.Open(key, L"shared", KEY_READ));
    ASSERT_TRUE(shared.EnumKeys(&names));
    EXPECT_EQ(names.GetSize(), 5);
    key.Close();
    shared.Close();

    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'PRAGMA integrity_check'", &out), 0);
    EXPECT_EQ(out, "ok\n");
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'PRAGMA journal_mode'", &out), 0);
    EXPECT_EQ(out, "wal\n");
}

TEST_F(RegKey, OpeningAndClosingPerWriteKeepsTheJournalSmall) {
    // A key opened and closed around each write, as many callers do: the
    // journal must stay small, and the store sound.
    const int kWrites = NTest::Figure(400, 9000);
    for (int i = 0; i < kWrites; ++i) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, L"PerWrite", KEY_ALL_ACCESS, true));
        ASSERT_TRUE(key.SetValue(FormatString(L"v%d", i % 20), CString(std::wstring(200, L'x').c_str())));
    }
    struct stat st {};
    ASSERT_EQ(::stat((MachineFile() + "-wal").c_str(), &st), 0) << "the journal stays for readers who may not write";
    EXPECT_LT(st.st_size, 1 << 20);
    std::string out;
    ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' 'PRAGMA integrity_check'", &out), 0);
    EXPECT_EQ(out, "ok\n");
}

TEST_F(RegKey, AStoreReplacedWhileTheProgramRunsIsTheOneReadAndWritten) {
    // What sqlite3 reads of HKLM\Viewer\Zoom in the store file now.
    const auto storedZoom = [this] {
        std::string out;
        NTest::Run("sqlite3 -readonly '" + MachineFile() +
                       "' \"SELECT v.data FROM vals v JOIN keys k ON v.key = k.id"
                       " WHERE k.name = 'Viewer' AND v.name = 'Zoom'\" 2>&1",
                   &out);
        return out;
    };
    const auto zoom = [] {
        CGRegKey key;
        DWORD v = 0;
        return key.Open(HKEY_LOCAL_MACHINE, L"Viewer", KEY_READ) && key.GetValue(&v, L"Zoom") ? static_cast<int>(v)
                                                                                              : -1;
    };
    CGRegKey held;
    ASSERT_NO_FATAL_FAILURE(KeepABackupAt100ThenSet150(&held));
    EXPECT_EQ(zoom(), 150);

    ASSERT_NO_FATAL_FAILURE(RestoreTheBackup());
    ASSERT_EQ(storedZoom(), "100\n");
    EXPECT_EQ(zoom(), 100) << "a key opened now reads the store that is there";
    {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, L"Viewer", KEY_ALL_ACCESS));
        ASSERT_TRUE(key.SetValue(L"Zoom", DWORD{175}));
    }
    EXPECT_EQ(storedZoom(), "175\n") << "and another process reads what it writes";
    // A key opened before went with the store it was in: it answers as a
    // deleted key does, never with the old store's value.
    DWORD v = 0;
    EXPECT_FALSE(held.GetValue(&v, L"Zoom"));
    EXPECT_EQ(NPlat::GetLastError(), static_cast<DWORD>(ENOENT));
    EXPECT_FALSE(held.SetValue(L"Zoom", DWORD{1}));
    EXPECT_EQ(storedZoom(), "175\n");
}

// A read scope reads one state: begun before the store is replaced, its
// keys and values are those of the store it began in until it ends (its
// reads do not look at the path again); afterwards a key opened before
// answers as a deleted key does and a key opened now reads the new store.
TEST_F(RegKey, AReadScopeBegunBeforeAStoreIsReplacedReadsTheStateItBeganWith) {
    CGRegKey held;
    ASSERT_NO_FATAL_FAILURE(KeepABackupAt100ThenSet150(&held));
    const auto read = [](CGRegKey* key) {
        DWORD v = 0;
        return key->GetValue(&v, L"Zoom") ? static_cast<int>(v) : -1;
    };
    {
        NPlat::CRegReadScope scope(HKEY_LOCAL_MACHINE);
        EXPECT_EQ(read(&held), 150);
        ASSERT_NO_FATAL_FAILURE(RestoreTheBackup());
        EXPECT_EQ(read(&held), 150);
        CGRegKey opened;
        ASSERT_TRUE(opened.Open(HKEY_LOCAL_MACHINE, L"Viewer", KEY_READ));
        EXPECT_EQ(read(&opened), 150);
    }
    EXPECT_EQ(read(&held), -1);
    CGRegKey now;
    ASSERT_TRUE(now.Open(HKEY_LOCAL_MACHINE, L"Viewer", KEY_READ));
    EXPECT_EQ(read(&now), 100);
}
