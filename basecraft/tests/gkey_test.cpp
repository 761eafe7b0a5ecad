// Configuration keys: the machine and user layers, typed tags, limits,
// defaults, option lists and macros.
#include "basecraft/gkey.h"
#include "basecraft/tests/registry_fixture.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NTest::CLogCapture;
using NTest::CRegistryTest;

class GKey : public CRegistryTest {
protected:
    // A machine copy of "Viewer" with a value and two sub-keys.
    void MakeMachineViewer() {
        CGKey m = MachineKey(L"Viewer");
        ASSERT_TRUE(m.SetTagInt(L"Zoom", 3));
        ASSERT_TRUE(m.SetTagCString(L"Mode", L"machine"));
        CGKey sub;
        ASSERT_TRUE(sub.Create(m, L"MachineSub1"));
        ASSERT_TRUE(sub.Create(m, L"MachineSub2"));
    }
    // The raw value as the machine layer holds it.
    static bool MachineInt(const wchar_t* path, const wchar_t* name, int* value) {
        CGKey m;
        return m.OpenApp(path, false, false) && m.GetTagInt(value, name);
    }
};

} // namespace

TEST_F(GKey, LayeredKeyFallsBackToMachineAndCreatesItsCopyOnFirstWrite) {
    MakeMachineViewer();
    CGKey user;
    ASSERT_TRUE(user.OpenUser(L"Viewer"));
    EXPECT_FALSE(user.ExistsUserKey());
    EXPECT_TRUE(user.IsReadable());
    EXPECT_TRUE(user.IsWriteable());
    EXPECT_EQ(user.GetName(), CString(L"SOFTWARE\\Ostrel\\Lumivue\\8.0\\Viewer"));

    // Reads, and writes that would not change anything, leave the user layer alone.
    EXPECT_EQ(user.GetTagInt(L"Zoom", 0), 3);
    EXPECT_TRUE(user.SetTagInt(L"Zoom", 3, true));
    EXPECT_FALSE(user.ExistsUserKey());
    EXPECT_FALSE(NTest::Exists(UserFile()));

    ASSERT_TRUE(user.SetTagInt(L"Zoom", 5, true));
    EXPECT_TRUE(user.ExistsUserKey());
    EXPECT_EQ(user.GetTagInt(L"Zoom", 0), 5);
    EXPECT_EQ(user.GetTagCString(L"Mode", L""), CString(L"machine")) << "other tags still fall back";
    int machine = 0;
    ASSERT_TRUE(MachineInt(L"Viewer", L"Zoom", &machine));
    EXPECT_EQ(machine, 3);
    // The whole path exists below the user's root now.
    CGRegKey copy;
    EXPECT_TRUE(copy.Open(HKEY_CURRENT_USER, L"SOFTWARE\\Ostrel\\Lumivue\\8.0\\Viewer", KEY_READ));

    // Deleting the user's tag lets the machine value show through again.
    EXPECT_TRUE(user.DeleteTag(L"Zoom"));
    EXPECT_EQ(user.GetTagInt(L"Zoom", 0), 3);
}

TEST_F(GKey, LayerEdgeCases) {
    MakeMachineViewer();
    CLogCapture log(m_dir / "log.txt");

    CGKey missing;
    EXPECT_FALSE(missing.OpenUser(L"Nowhere"));
    EXPECT_EQ(
        log.Count({"<E>", ":10591]", ": could not open key (for reading): SOFTWARE\\Ostrel\\Lumivue\\8.0\\Nowhere"}),
        1);
    EXPECT_FALSE(missing.OpenUser(L"Nowhere", false));
    EXPECT_EQ(log.Count({"could not open key (for reading)"}), 1) << "without report nothing is logged";

    // A key object opened before another created the user copy sees it on its next read.
    CGKey early, other;
    ASSERT_TRUE(early.OpenUser(L"Viewer"));
    ASSERT_TRUE(other.OpenUser(L"Viewer"));
    ASSERT_TRUE(other.SetTagCString(L"Mode", L"user"));
    EXPECT_EQ(early.GetTagCString(L"Mode", L""), CString(L"user"));

    // Withheld rights: a tag in either layer withholds, a missing one grants.
    CGKey machine = MachineKey(L"Viewer\\Permissions");
    ASSERT_TRUE(machine.SetTagBool(L"Print", false));
    CGKey perms;
    ASSERT_TRUE(perms.OpenUser(L"Viewer\\Permissions"));
    EXPECT_FALSE(perms.HasPermission(L"Print"));
    EXPECT_TRUE(perms.HasPermission(L"Export"));

    // Deleting in a layered key that has no user copy.
    EXPECT_FALSE(perms.DeleteTag(L"Print"));
    EXPECT_EQ(log.Count({":10591]", "Permissions: cannot delete non-existing HKEY_CURRENT_USER tag: Print"}), 1);
    EXPECT_FALSE(perms.DeleteSubKey(L"Any"));
    EXPECT_EQ(log.Count({"cannot delete non-existing HKEY_CURRENT_USER (sub)key: Any"}), 1);

    // Sub-keys of the machine copy, whatever the user copy holds.
    CGKey userSub;
    ASSERT_TRUE(userSub.Open(other, L"UserSub", true));
    RG<CString> names;
    ASSERT_TRUE(other.EnumSubKeys(&names, false));
    EXPECT_EQ(names, (RG<CString>{L"UserSub"}));
    ASSERT_TRUE(other.EnumSubKeys(&names, true));
    EXPECT_EQ(names, (RG<CString>{L"MachineSub1", L"MachineSub2", L"Permissions"}));
    ASSERT_TRUE(other.EnumTags(&names));
    EXPECT_EQ(names, (RG<CString>{L"Mode"})) << "tags of the user copy only";

    CGKey tbr;
    EXPECT_FALSE(tbr.OpenOstrelTBR(L"a\\b"));
    EXPECT_FALSE(tbr.OpenOstrelTBR(L""));
    EXPECT_TRUE(tbr.OpenOstrelTBR(L"Lumivue"));
    EXPECT_EQ(tbr.GetName(), CString(L"SOFTWARE\\Ostrel\\Lumivue\\8.0"));
    CGKey module;
    EXPECT_TRUE(module.OpenModuleKey(L"Lumivue", L"8.0", L"Viewer\\MachineSub1"));

    // OpenApp with creation makes the missing levels below the machine root.
    CGKey created;
    ASSERT_TRUE(created.OpenApp(L"New\\Deeper", true));
    EXPECT_TRUE(created.SetTagInt(L"x", 1));
    int x = 0;
    EXPECT_TRUE(MachineInt(L"New\\Deeper", L"x", &x));

    // A sub-key of a layered key is layered; of a machine key, a machine key.
    CGKey layeredChild;
    ASSERT_TRUE(layeredChild.OpenUser(L"New"));
    CGKey grandChild;
    ASSERT_TRUE(grandChild.Open(layeredChild, L"Deeper"));
    ASSERT_TRUE(grandChild.SetTagInt(L"x", 2));
    EXPECT_TRUE(MachineInt(L"New\\Deeper", L"x", &x));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(grandChild.GetTagInt(L"x", 0), 2);
    ASSERT_TRUE(layeredChild.Open(layeredChild, L"Deeper"));
    EXPECT_EQ(layeredChild.GetTagInt(L"x", 0), 2) << "a key may open below itself";
}

TEST_F(GKey, RegistrySwitchedOffAndKeyNames) {
    MakeMachineViewer();
    CGKey::SetUseRegistry(false);
    const std::function<bool(CGKey&)> opens[] = {
        [](CGKey& k) { return k.OpenApp(L"Viewer"); },
        [](CGKey& k) { return k.OpenApp(L"Viewer2", true); },
        [](CGKey& k) { return k.OpenUser(L"Viewer"); },
        [](CGKey& k) { return k.OpenVestral(L"", true); },
        [](CGKey& k) { return k.OpenTBR(L"SOFTWARE"); },
        [](CGKey& k) { return k.OpenOstrelTBR(L"Lumivue"); },
        [](CGKey& k) { return k.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE"); },
        [](CGKey& k) { return k.OpenModuleKey(L"Lumivue", L"8.0", L"Viewer"); },
    };
    for (const auto& open : opens) {
        CGKey k;
        EXPECT_FALSE(open(k));
    }
    CGKey k;
    EXPECT_TRUE(k.HasPermission(L"Anything"));
    EXPECT_FALSE(k.SetTagInt(L"x", 1));
    EXPECT_EQ(k.GetTagInt(L"x", 7, true), 7);
    RG<CString> names;
    EXPECT_FALSE(k.EnumSubKeys(&names));
    CGKey::SetUseRegistry(true);

    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"");
    EXPECT_EQ(CGKey::GetKeyVestralPrefix(), CString(L"SOFTWARE\\Ostrel\\Lumivue\\8.0\\Vestral"));
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.1");
    EXPECT_EQ(CGKey::GetKeyVestralPrefix(), CString(L"SOFTWARE\\Ostrel\\Vestral\\8.1"));
    EXPECT_EQ(CGKey::GetKeyPrefix(), CString(L"SOFTWARE\\Ostrel\\Lumivue\\8.0"));
    EXPECT_EQ(CGKey::GetKeyAppBase(), CString(L"Lumivue"));
    EXPECT_EQ(CGKey::GetKeyAppVersion(), CString(L"8.0"));
}

TEST_F(GKey, LimitsAndDefaults) {
    CGKey key = MachineKey(L"Limits");
    ASSERT_TRUE(key.SetTagDWORD(L"three", 3));
    ASSERT_TRUE(key.SetTagDWORD(L"thirty", 30));
    ASSERT_TRUE(key.SetTagInt(L"seven", 7));
    ASSERT_TRUE(key.SetTagInt(L"minus", -5));
    ASSERT_TRUE(key.SetTagDouble(L"half", 0.5));

    const struct {
        const wchar_t* tag;
        DWORD def, min, max, expected;
    } dwords[] = {
        {L"three", 5, 10, 20, 10},
        {L"thirty", 5, 10, 20, 20},
        {L"missing", 5, 10, 20, 5},
        {L"thirty", 5, 0, 0, 30},
    };
    for (const auto& c : dwords)
        EXPECT_EQ(key.GetTagDWORD(c.tag, c.def, c.min, c.max), c.expected) << CString(c.tag).ToUtf8();
    const struct {
        const wchar_t* tag;
        int def, min, max, expected;
    } ints[] = {
        {L"seven", 0, 1, 0, 0},
        {L"minus", 0, -3, 3, -3},
        {L"minus", 0, 0, 0, -5},
        {L"missing", 99, 1, 2, 99},
    };
    for (const auto& c : ints)
        EXPECT_EQ(key.GetTagInt(c.tag, c.def, c.min, c.max), c.expected) << CString(c.tag).ToUtf8();
    EXPECT_EQ(key.GetTagDouble(L"half", 0.0, 1.0, 2.0), 1.0);
    EXPECT_EQ(key.GetValue(L"minus", 0u, 1u, 100u), 100u) << "DWORDs compare unsigned";
    EXPECT_EQ(key.GetValue(L"minus", 0, 1, 100), 1) << "integers compare signed";

    // A default that is stored becomes a tag.
    EXPECT_FALSE(key.GetTagBool(L"flag", false, true));
    DWORD type = 0;
    ASSERT_TRUE(key.GetType(L"flag", &type));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(key.GetTagDWORD(L"flag", 9), 0u);
    EXPECT_EQ(key.GetTagCString(L"never", L"d"), CString(L"d"));
    EXPECT_FALSE(key.ExistsTag(L"never")) << "without store nothing is written";

    // Older reads log what they cannot read.
    CLogCapture log(m_dir / "log.txt");
    DWORD d = 0;
    EXPECT_EQ(key.GetDWORD(L"thirty", &d, 5, 10, 20), 0);
    EXPECT_EQ(d, 20u);
    EXPECT_EQ(key.GetDWORD(L"three", &d, 5, 10, 20), 0);
    EXPECT_EQ(d, 10u);
    EXPECT_EQ(log.Count({"<E>", ":10595]", "Limits\\thirty: DWORD: tag could not be read"}), 1);
    CString s = L"old";
    EXPECT_EQ(key.GetString(L"nothing", &s), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(log.Count({"Limits\\nothing: string: tag could not be read"}), 1);
    EXPECT_EQ(key.GetString(L"nothing", &s, L"fallback"), 0);
    EXPECT_EQ(s, CString(L"fallback"));
    EXPECT_EQ(log.Count({"tag could not be read"}), 3) << "a given default reads silently";
    int b = 7;
    EXPECT_EQ(key.GetBOOL(L"seven", &b), 1);
    EXPECT_EQ(b, 1);
    double dbl = 0;
    EXPECT_EQ(key.GetDouble(L"half", &dbl, 0, 0, 0), 1);
    EXPECT_EQ(dbl, 0.5);
}

TEST_F(GKey, ListsWithEmptyEntriesAndOptions) {
    CGKey key = MachineKey(L"Lists");
    const RG<CString> withEmpty{L"a", L"", L"b"};
    ASSERT_TRUE(key.SetTagRGCString(L"marked", withEmpty, false, L"M"));
    ASSERT_TRUE(key.SetTagRGCString(L"plain", withEmpty));
    const struct {
        const wchar_t* tag;
        const wchar_t* marker;
        RG<CString> expected;
    } cases[] = {
        {L"marked", L"M", withEmpty},
        {L"marked", L"", {L"a", L"M", L"b"}},
        {L"plain", L"", {L"a", L"b"}},
    };
    for (const auto& c : cases) {
        RG<CString> read{L"left over"};
        EXPECT_TRUE(key.GetTagRGCString(&read, c.tag, false, c.marker));
        EXPECT_EQ(read, c.expected) << CString(c.tag).ToUtf8() << " / " << CString(c.marker).ToUtf8();
    }
    RG<CString> untouched{L"keep"};
    EXPECT_FALSE(key.GetTagRGCString(&untouched, L"none"));
    EXPECT_EQ(untouched, (RG<CString>{L"keep"}));
    key.GetTagRGCString(&untouched, L"none", L"x\n\ny", false, L"", true);
    EXPECT_EQ(untouched, (RG<CString>{L"x", L"y"}));
    ASSERT_TRUE(key.GetTagRGCString(&untouched, L"none"));
    EXPECT_EQ(untouched, (RG<CString>{L"x", L"y"})) << "the stored default";

    const wchar_t* const options[] = {L"On", L"Off", nullptr};
    ASSERT_TRUE(key.SetTagCString(L"switch", L"off"));
    ASSERT_TRUE(key.SetTagCString(L"odd", L"maybe"));
    CString value;
    EXPECT_EQ(key.GetOption(L"switch", &value, L"On", options), 1);
    EXPECT_EQ(value, CString(L"Off")) << "as written in the list";
    EXPECT_EQ(key.GetOption(L"odd", &value, L"Dflt", options), 0);
    EXPECT_EQ(value, CString(L"Dflt"));
}

TEST_F(GKey, DoublesStoreTheirShortestExactText) {
    CGKey key = MachineKey(L"Doubles");
    ASSERT_TRUE(key.SetTagDouble(L"d", 0.123456789));
    CString text;
    ASSERT_TRUE(key.GetTagCString(&text, L"d"));
    EXPECT_EQ(text, CString(L"0.123456789"));
    EXPECT_EQ(key.GetTagDouble(L"d", 0.0), 0.123456789);
    // Texts written the old way, with six digits, still read.
    ASSERT_TRUE(key.SetTagCString(L"old", L"0.123457"));
    EXPECT_EQ(key.GetTagDouble(L"old", 0.0), 0.123457);
    EXPECT_TRUE(key.SetTagDouble(L"old", 0.123457, true));
    ASSERT_TRUE(key.GetTagCString(&text, L"old"));
    EXPECT_EQ(text, CString(L"0.123457")) << "an equal number is left alone";
    EXPECT_EQ(key.SetDouble(L"older", 1.0 / 3.0), 1);
    double third = 0;
    EXPECT_EQ(key.GetDouble(L"older", &third), 1);
    EXPECT_EQ(third, 1.0 / 3.0);
}

TEST_F(GKey, MacrosExpandAndCollapse) {
    // The table is shared by the whole process: names of this test only.
    CGKey::AddExpand(L"TDATADIR", L"C:\\Data");
    CString s = L"%TDATADIR%\\log %NEVER%";
    CGKey::ExpandString(&s);
    EXPECT_EQ(s, CString(L"C:\\Data\\log %NEVER%"));
    CGKey::CollapseString(&s);
    EXPECT_EQ(s, CString(L"%TDATADIR%\\log %NEVER%"));

    CGKey::AddExpand(L"TSUB", L"C:\\Data\\Sub");
    CString sub = L"C:\\Data\\Sub\\x";
    CGKey::CollapseString(&sub);
    EXPECT_EQ(sub, CString(L"%TDATADIR%\\Sub\\x")) << "the first registered value that occurs wins";

    // Reading expands; a stored default stays unexpanded.
    CGKey key = MachineKey(L"Macros");
    EXPECT_EQ(key.GetTagCString(L"path", L"%TDATADIR%\\a", true, true), CString(L"C:\\Data\\a"));
    CString raw;
    ASSERT_TRUE(key.GetTagCString(&raw, L"path"));
    EXPECT_EQ(raw, CString(L"%TDATADIR%\\a"));
    EXPECT_EQ(key.GetValue(L"path", L""), CString(L"C:\\Data\\a"));
    RG<CString> list{L"%TDATADIR%", L"x"};
    ASSERT_TRUE(key.SetTagRGCString(L"list", list));
    EXPECT_EQ(key.GetMultiString(L"list", &list), 1);
    EXPECT_EQ(list, (RG<CString>{L"C:\\Data", L"x"}));

    // A name registered again (another data root in the same process) takes
    // the new value in its old place, so it still collapses before TSUB.
    CGKey::AddExpand(L"TDATADIR", L"C:\\Data\\Sub");
    CString again = L"%TDATADIR%\\log";
    CGKey::ExpandString(&again);
    EXPECT_EQ(again, CString(L"C:\\Data\\Sub\\log"));
    CGKey::CollapseString(&again);
    EXPECT_EQ(again, CString(L"%TDATADIR%\\log"));
    CString old = L"C:\\Data\\x";
    CGKey::CollapseString(&old);
    EXPECT_EQ(old, CString(L"C:\\Data\\x")) << "the old value is gone";

    // The system's folders.
    CGKey::AddFolderExpands();
    CString root = L"%ROOT%/registry";
    CGKey::ExpandString(&root);
    EXPECT_EQ(root.ToUtf8(), m_root + "/registry");
    CString program = L"%PROGRAMDIR%";
    CGKey::ExpandString(&program);
    EXPECT_FALSE(program.IsEmpty());
    EXPECT_NE(program, CString(L"%PROGRAMDIR%"));
}

// A user who may not write the machine layer: the machine key cannot be
// created, but the user's own copy of a layered key can, and another process
// of the same user reads it back.
TEST_F(GKey, UserWithoutMachineRightsWritesOnlyTheUserLayer) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    MakeMachineViewer();
    const std::string userDir = m_root + "/user";
    const std::string logDir = m_dir / "nobodylog";
    for (const auto& d : {userDir, logDir}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
        ASSERT_EQ(::chown(d.c_str(), NTest::kNobody, NTest::kNobody), 0);
    }

    const std::string writer = NTest::RunInChild([&]() -> std::string {
        if (!NTest::BecomeNobody()) return "cannot become nobody";
        CLogCapture log(logDir + "/writer.log");
        std::string failures;
        CGKey app;
        if (app.OpenApp(L"Forbidden", true)) failures += "machine key was created; ";
        if (log.Count({"<E>", ":10591]",
                       "No permission to create subkey: Last Error = 13 (Permission denied): Forbidden"}) != 1)
            failures += "no creation failure logged: " + log.Text() + "; ";
        CGKey machine;
        if (!machine.OpenApp(L"Viewer") || machine.GetTagInt(L"Zoom", 0) != 3) failures += "machine key unreadable; ";
        if (machine.SetTagInt(L"Zoom", 4)) failures += "machine value written; ";
        HKEY h = nullptr;
        if (NPlat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ostrel\\Lumivue\\8.0\\Viewer", KEY_WRITE, &h) != EACCES)
            failures += "write access not denied; ";
        if (NPlat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Missing", KEY_WRITE, &h) != ENOENT)
            failures += "missing key not reported as missing; ";
        CGKey user;
        if (!user.OpenUser(L"Viewer") || !user.SetTagInt(L"Zoom", 42)) failures += "user copy not written; ";
        return failures;
    });
    EXPECT_EQ(writer, "");

    const std::string reader = NTest::RunInChild([&]() -> std::string {
        if (!NTest::BecomeNobody()) return "cannot become nobody";
        CGKey user;
        if (!user.OpenUser(L"Viewer")) return "cannot open";
        if (!user.ExistsUserKey()) return "no user copy";
        const int zoom = user.GetTagInt(L"Zoom", 0);
        return zoom == 42 ? std::string() : "read " + std::to_string(zoom);
    });
    EXPECT_EQ(reader, "");
    int machine = 0;
    ASSERT_TRUE(MachineInt(L"Viewer", L"Zoom", &machine));
    EXPECT_EQ(machine, 3);
    struct stat st {};
    ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NTest::kNobody);
}
