// The service registry and the system information: which object answers
// each id through each service, a taken id, Common's view of the host, and
// the work folders of the program and of its modules.
#include "host_fixture.h"

#include "basecraft/gkey.h"
#include "common/services/systeminfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Answers nothing itself. The tests use its address alone, to tell which service was registered.
class CService : public IGUnknown {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
};

using LumivueRegistry = NTest::CHostTest;

TEST_F(LumivueRegistry, EachServiceAnswersEachId) {
    NTest::CHost& h = *m_host;
    // Held as IGUnknown pointers from the start, so that the table compares addresses of the same
    // base type.
    IGUnknown* const registry = &h.registry;
    // The information and the setter are two interfaces of the one object h.system.
    IGUnknown* const info = h.system.GetInfo();
    IGUnknown* const setter = h.system.GetSetter();
    IGUnknown* const modules = &h.modules;
    IGUnknown* const dispatcher = &h.dispatcher;
    struct Row {
        // Used only to name the row when a check fails.
        const char* asked;
        IGUnknown* service;
        EQueryInterface id;
        IGUnknown* answer;
    } rows[] = {
        // The system information answers 0 and 1 itself: it is the host object the modules hold.
        {"info", info, QI_NONE, nullptr},
        {"setter", setter, QI_NONE, nullptr},
        {"info", info, QI_INTERFACE_MGR, h.system.AsHost()},
        {"setter", setter, QI_INTERFACE_MGR, h.system.AsHost()},
        // Everything else is the registry's answer.
        {"registry", registry, QI_NONE, nullptr},
        {"registry", registry, QI_INTERFACE_MGR, registry},
        {"modules", modules, QI_INTERFACE_MGR, registry},
        {"dispatcher", dispatcher, QI_INTERFACE_MGR, registry},
        {"info", info, QI_MODULE_INFO, modules},
        {"registry", registry, QI_EVENT_DISPATCHER, dispatcher},
        {"modules", modules, QI_SYSTEM_INFO, info},
        {"dispatcher", dispatcher, QI_SET_SYSTEM_INFO, setter},
        {"info", info, QI_VIEWING, nullptr},
        {"setter", setter, QI_MAIN_OBJECT, nullptr},
    };
    // The last two rows expect null because nothing has been registered under those ids in this
    // test.
    for (const Row& r : rows)
        EXPECT_EQ(r.service->QueryInterface(r.id), r.answer) << r.asked << " asked for " << static_cast<int>(r.id);
    // Both faces are one object.
    EXPECT_EQ(h.system.AsHost(), static_cast<IGUnknown*>(static_cast<ILVSystemInfo_01*>(&h.system)));
}

TEST_F(LumivueRegistry, ATakenIdStaysWithItsFirstService) {
    CService viewer, other;
    ILVSystemInfo_01* info = m_host->system.GetInfo();
    // Registering through the system information fills the host's registry, so the id is then
    // taken from either side.
    EXPECT_TRUE(info->RegisterInterface(QI_VIEWING, &viewer));
    EXPECT_FALSE(info->RegisterInterface(QI_VIEWING, &other));
    EXPECT_FALSE(m_host->registry.RegisterInterface(QI_VIEWING, &other));
    EXPECT_EQ(info->QueryInterface(QI_VIEWING), &viewer);
    EXPECT_FALSE(info->RegisterInterface(QI_SYSTEM_INFO, &other)) << "the host's own ids are taken too";

    // A null service takes its id as well.
    EXPECT_TRUE(info->RegisterInterface(QI_PLUGIN_MODULE, nullptr));
    // A query cannot tell a null service from a free id, as both give null. The refused second
    // registration is what shows that the id is taken.
    EXPECT_FALSE(info->RegisterInterface(QI_PLUGIN_MODULE, &other));

    EXPECT_TRUE(info->UnregisterInterface(QI_VIEWING));
    // The second removal fails because the first one already freed the id.
    EXPECT_FALSE(info->UnregisterInterface(QI_VIEWING));
    EXPECT_EQ(info->QueryInterface(QI_VIEWING), nullptr);
    EXPECT_TRUE(info->RegisterInterface(QI_VIEWING, &other));
    // Asked of the registry directly, to show that the service registered through info is kept
    // there.
    EXPECT_EQ(m_host->registry.QueryInterface(QI_VIEWING), &other);
}

TEST_F(LumivueRegistry, CommonFindsBothFacesThroughTheHostObject) {
    // Common is given a single host pointer and finds both interfaces from it.
    ASSERT_EQ(CSystemInfo::Init(m_host->system.AsHost()), 1);
    EXPECT_EQ(CSystemInfo::Instance(), m_host->system.GetInfo());
    EXPECT_EQ(CSystemInfo::InstanceSet(), m_host->system.GetSetter());
    // The setter side hands itself back.
    EXPECT_EQ(CSystemInfo::InstanceSet()->SetCOMApp(nullptr), m_host->system.GetSetter());
    // Common's statics outlive this test's host, so they must let go of it.
    CSystemInfo::Init(nullptr);
}

// ---------------------------------------------------------------- work folders

// The data folder that "%DATADIR%" names: one for the process, since a
// macro once registered keeps its value.
const std::string& DataFolder() {
    // The folder is declared first because the registration in the next static needs its path.
    static NTest::CTempDir s_folder;
    static const bool s_registered = CGKey::AddExpand(L"DATADIR", CString::FromUtf8(s_folder.Path()));
    (void)s_registered;
    return s_folder.Path();
}

// The data folder is shared by the tests of this process, so each test first removes what another
// may have left. The call to DataFolder also registers the macro before a path needs it.
class LumivueWorkFolders : public NTest::CHostTest {
protected:
    void SetUp() override {
        CHostTest::SetUp();
        NTest::Run("rm -rf '" + DataFolder() + "/WORK' '" + DataFolder() + "/elsewhere'");
    }
};

TEST_F(LumivueWorkFolders, TheProgramsFolderIsMadeOneLevelDeep) {
    const std::string work = DataFolder() + "/WORK";
    struct Case {
        const char* value; // "WorkDirectory", null for none
        bool before; // the folder is there before
        // Expected both as the result of InitWorkDirectory and as the folder's presence on disk.
        bool made;
        // The path is reported even when the folder could not be made. In the last row "missing"
        // does not exist, and only the last level, WORK, would be created. Backslashes in the
        // value come out as slashes.
        std::string folder;
    } cases[] = {
        {nullptr, false, true, work},
        {nullptr, true, true, work},
        {"%DATADIR%\\elsewhere", false, true, DataFolder() + "/elsewhere"},
        {"%DATADIR%\\missing\\WORK", false, false, DataFolder() + "/missing/WORK"},
    };
    for (const Case& c : cases) {
        // Rows share the same paths, so a folder made by one must not be there for the next.
        NTest::Run("rm -rf '" + work + "' '" + DataFolder() + "/elsewhere'");
        CGKey app = MachineKey();
        if (c.value)
            app.SetTagCString(L"WorkDirectory", CString::FromUtf8(c.value));
        else
            app.DeleteTag(L"WorkDirectory");
        if (c.before) {
            ::mkdir(work.c_str(), 0700);
            // A marker file: it would vanish if the existing folder were removed and made again.
            NTest::WriteFile(work + "/kept", "x");
        }
        // A new object for each row starts without the folder of the row before.
        CHostSystemInfo host(&m_host->registry);
        EXPECT_EQ(host.InitWorkDirectory(), c.made) << (c.value ? c.value : "(default)");
        EXPECT_EQ(host.GetWorkDirectory().ToUtf8(), c.folder);
        EXPECT_EQ(NTest::Exists(c.folder), c.made);
        if (c.before) {
            EXPECT_TRUE(NTest::Exists(work + "/kept")) << "the folder was made anew";
        }
    }
    // One entry in all, from the last row. An existing folder counts as success and is not logged.
    EXPECT_EQ(Logged(31230), std::vector<std::string>{"Failed to create application (base) work directory " +
                                                      DataFolder() + "/missing/WORK"});
}

TEST_F(LumivueWorkFolders, AModulesFolderIsMadeOnceElseTheProgramsIsUsed) {
    // The modules' folders lie inside the program's folder, so that one has to be made first.
    ASSERT_TRUE(m_host->system.InitWorkDirectory());
    const std::string work = DataFolder() + "/WORK";
    // A lambda without captures converts to the function pointer. It is not called here, since the
    // test does not run LoadModules; adding the modules is enough to give them ids 0 and 1.
    const PFN_InitLVModule unused = [](int, IGUnknown*, bool*) { return 1; };
    m_host->modules.AddStaticModule(L"Common", unused);
    m_host->modules.AddStaticModule(L"Blocked", unused);
    // A plain file of that name makes creating the directory fail.
    NTest::WriteFile(work + "/Blocked", "a file where the folder would be");

    EXPECT_EQ(m_host->modules.GetDirWork(0).ToUtf8(), work + "/Common");
    NTest::WriteFile(work + "/Common/kept", "x");
    // The second request must return the same folder with its contents untouched.
    EXPECT_EQ(m_host->modules.GetDirWork(0).ToUtf8(), work + "/Common");
    EXPECT_TRUE(NTest::Exists(work + "/Common/kept"));

    // With its own folder blocked, the module is given the program's folder, and the failure is
    // logged.
    EXPECT_EQ(m_host->modules.GetDirWork(1).ToUtf8(), work);
    EXPECT_EQ(Logged(31203), std::vector<std::string>{"Cannot create work directory " + work + "/Blocked"});
}

} // namespace
