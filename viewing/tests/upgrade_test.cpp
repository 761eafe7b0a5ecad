// The settings of older versions that the module entry moves when the
// host asks for it, read back from the stores with sqlite3, and the Direct
// View settings that go from the user to the module key.
#include "registry_fixture.h"
#include "storesql.h"

#include "basecraft/registry.h"
#include "common/services/moduleprotocol.h"
#include "platform/module.h"
#include "viewing/core/viewentry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A host that offers nothing: the entry stops right after the upgrade.
class CEmptyHost : public IGUnknown {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
};

class ViewingSettingsUpgrade : public NTest::CRegistryTest {
protected:
    // The entry as the loader finds it in the library.
    static PFN_InitLVModule Entry() {
        HINSTANCE module = NPlat::LoadLibrary(CString(LV_VIEWING_MODULE));
        return module ? reinterpret_cast<PFN_InitLVModule>(NPlat::GetProcAddress(module, "InitLVModule")) : nullptr;
    }
    static void Text(HKEY root, const CString& path, const wchar_t* name, const wchar_t* value) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(root, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(key.SetValue(name, CString(value)));
    }
    // Empty stores of their own, for the next case of a table.
    void FreshStore() {
        const std::string dir = m_dir / ("case" + std::to_string(++m_stores));
        ::mkdir(dir.c_str(), 0755);
        ::mkdir((dir + "/root").c_str(), 0755);
        ::setenv("LUMIVUE_ROOT", (dir + "/root").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
    }
    // One start of the module with the upgrade asked for; the flag it set.
    bool StartUpgrading() {
        PFN_InitLVModule entry = Entry();
        EXPECT_NE(entry, nullptr);
        bool upgraded = false;
        CEmptyHost host;
        if (entry) {
            EXPECT_EQ(entry(0, &host, &upgraded), 0);
        }
        return upgraded;
    }

    int m_stores = 0;
};

TEST_F(ViewingSettingsUpgrade, OldViewerSettingsMoveToCommonOnceAndOnlyInTheirHive) {
    MachineKey(L"Modules\\Viewing");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing\\Modalities\\CT", L"WindowWidth", L"400");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing\\ImageAnnotations", L"Font", L"Arial");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing", L"MaskState", L"SHOW");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing", L"MaskType", L"ROI");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing", L"AnnotationLevel", L"BASIC");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing", L"PriorView", L"stays");
    // The machine's annotation level moves; its mask state is no user's to move.
    Text(HKEY_LOCAL_MACHINE, L"Modules\\Viewing", L"AnnotationLevel", L"NONE");
    Text(HKEY_LOCAL_MACHINE, L"Modules\\Viewing", L"MaskState", L"ACTIVATE");

    EXPECT_TRUE(StartUpgrading());
    const std::vector<std::string> user = {
        "modules\\common\\imageannotations|Font|Arial", "modules\\common\\modalities\\ct|WindowWidth|400",
        "modules\\common|AnnotationLevel|BASIC",        "modules\\common|MaskState|SHOW",
        "modules\\common|MaskType|ROI",                 "modules\\viewing|PriorView|stays"};
    EXPECT_EQ(NViewTest::Values(UserFile(), "Modules"), user);
    EXPECT_FALSE(NViewTest::HasKey(UserFile(), "Modules\\Viewing\\Modalities"));
    EXPECT_FALSE(NViewTest::HasKey(UserFile(), "Modules\\Viewing\\ImageAnnotations"));
    const std::vector<std::string> machine = {"modules\\common|AnnotationLevel|NONE",
                                              "modules\\viewing|MaskState|ACTIVATE"};
    EXPECT_EQ(NViewTest::Values(MachineFile(), "Modules"), machine);

    // A second start finds nothing left to move.
    const std::string userBefore = NViewTest::Sql(UserFile(), ".dump");
    const std::string machineBefore = NViewTest::Sql(MachineFile(), ".dump");
    EXPECT_TRUE(StartUpgrading());
    EXPECT_EQ(NViewTest::Sql(UserFile(), ".dump"), userBefore);
    EXPECT_EQ(NViewTest::Sql(MachineFile(), ".dump"), machineBefore);
}

TEST_F(ViewingSettingsUpgrade, WithoutTheViewersMachineKeyNothingMovesAndNothingIsMade) {
    MachineKey(L"Modules\\Other");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing", L"MaskState", L"SHOW");
    EXPECT_TRUE(StartUpgrading());
    EXPECT_EQ(NViewTest::Values(UserFile(), "Modules"), std::vector<std::string>{"modules\\viewing|MaskState|SHOW"});
    EXPECT_FALSE(NViewTest::HasKey(MachineFile(), "Modules\\Common"));
    EXPECT_FALSE(NViewTest::HasKey(UserFile(), "Modules\\Common"));
}

TEST_F(ViewingSettingsUpgrade, WithoutTheFlagTheEntryMovesNothing) {
    MachineKey(L"Modules\\Viewing");
    Text(HKEY_CURRENT_USER, L"Modules\\Viewing", L"MaskState", L"SHOW");
    CEmptyHost host;
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()(0, &host, nullptr), 0);
    EXPECT_EQ(NViewTest::Values(UserFile(), "Modules"), std::vector<std::string>{"modules\\viewing|MaskState|SHOW"});
}

// The user's Direct View settings of an older version go to the module
// key, but never over settings the module key has.
TEST_F(ViewingSettingsUpgrade, DirectViewIsCopiedToTheModuleKeyOnlyWhenItHasNone) {
    struct Case {
        const char* name;
        bool moduleHas;
        bool userHas;
        std::vector<std::string> machine;
    };
    const Case cases[] = {
        {"user only", false, true,
         {"modules\\viewing\\directview|Enabled|1", "modules\\viewing\\directview|RetrieveAETitle|USERAE"}},
        {"both", true, true, {"modules\\viewing\\directview|RetrieveAETitle|MODULEAE"}},
        {"neither", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey module;
        ASSERT_TRUE(module.OpenApp(L"Modules\\Viewing", true));
        CGKey user;
        ASSERT_TRUE(user.OpenUser(L"Modules\\Viewing"));
        if (c.moduleHas) Text(HKEY_LOCAL_MACHINE, L"Modules\\Viewing\\DirectView", L"RetrieveAETitle", L"MODULEAE");
        if (c.userHas) {
            CGKey directView;
            ASSERT_TRUE(directView.Open(user, L"DirectView", true));
            ASSERT_TRUE(directView.SetTagBool(L"Enabled", true));
            ASSERT_TRUE(directView.SetTagCString(L"RetrieveAETitle", L"USERAE"));
            // As the host opens it at the start: over the user's copy that is there now.
            ASSERT_TRUE(user.OpenUser(L"Modules\\Viewing"));
        }
        NViewEntry::CopyDirectViewSettings(module, user);
        EXPECT_EQ(NViewTest::Values(MachineFile(), "Modules\\Viewing\\DirectView"), c.machine);
        EXPECT_EQ(NViewTest::HasKey(MachineFile(), "Modules\\Viewing\\DirectView"), c.moduleHas || c.userHas);
        module.Close();
        user.Close();
        FreshStore();
    }
}

} // namespace
