// The module loader over module libraries of the test (testmodule.cpp,
// built once for each way a module ends its start) that sqlite3 lists in
// the registry store under "Modules": the start order and ids, what a
// failing module leaves behind, files that others may change, and Common's
// own entry on the program's host.
#include "host_fixture.h"
#include "lumivue_bundle.h"
#include "modulerecorder.h"

#include "basecraft/gkey.h"
#include "common/services/commonentry.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "entry_fixture.h"
#include "lumivue/dlgsplash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder of the test's module copies, which "%LVTESTMODULES%" names: one
// for the process, since a macro once registered keeps its value.
const std::string& ModuleFolder() {
    // s_folder is declared before s_filled, so it exists when the lambda copies into it. Both are
    // set up on the first call, and later calls only return the path.
    static NTest::CTempDir s_folder;
    // The modes are set explicitly because the loader turns down a module when its file or folder
    // can be written by group or others.
    static const bool s_filled = [] {
        ::chmod(s_folder.Path().c_str(), 0755);
        // Each kind loses its prefix on the way: lumivue_testmodule_ready.so becomes ready.so, the
        // name the stored "Filename" values use.
        for (const char* kind : {"ready", "refuses", "throws_text", "throws_other", "no_entry"}) {
            const fs::path to = fs::path(s_folder.Path()) / (std::string(kind) + ".so");
            fs::copy_file(fs::path(LV_TEST_MODULES) / (std::string("lumivue_testmodule_") + kind + ".so"), to);
            ::chmod(to.c_str(), 0755);
        }
        CGKey::AddExpand(L"LVTESTMODULES", CString::FromUtf8(s_folder.Path()));
        return true;
    }();
    (void)s_filled;
    return s_folder.Path();
}

// One report of a module's entry. The equality compares the key with its case, so an expected list
// must spell names as they are stored.
struct SEntered {
    std::string key;
    int id;
    bool operator==(const SEntered&) const = default;
};

// Lets gtest print a failed comparison of entry lists as text such as Beta@1.
std::ostream& operator<<(std::ostream& os, const SEntered& e) { return os << e.key << "@" << e.id; }

// Keeps the reports in the order they arrive. An entry that reports and then refuses or throws is
// still listed, so the list shows attempts, not successes.
class CRecorder : public NTest::IModuleRecorder {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    void Entered(const CString& keyName, int moduleId, IGUnknown* host, bool* upgraded) override {
        entered.push_back({keyName.ToUtf8(), moduleId});
        hosts.push_back(host);
        // Once set, the flag stays set, so one check at the end covers the whole start.
        if (upgraded) flagGiven = true;
    }

    std::vector<SEntered> entered;
    std::vector<IGUnknown*> hosts;
    bool flagGiven = false;
};

// A module of the store: its sub-key, its "Filename" (none when empty) and
// its "Priority" (none when absent).
struct SStoredModule {
    std::string name;
    std::string file;
    std::optional<long long> priority;
};

// Makes an SQL string literal by doubling each single quote: it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class LumivueModuleLoader : public NTest::CHostTest {
protected:
    // The recorder goes into the host's registry before any module is loaded, because the test
    // modules look it up there by its id.
    void SetUp() override {
        CHostTest::SetUp();
        ModuleFolder();
        m_host->registry.RegisterInterface(NTest::QI_TEST_RECORDER, &m_recorder);
    }
    void TearDown() override {
        // The static pointer would outlive m_recorder, which goes with the fixture object.
        s_recorder = nullptr;
        CHostTest::TearDown();
    }

    // The modules written into the machine store with sqlite3, as an
    // installation writes them.
    void Store(const std::vector<SStoredModule>& modules) {
        // Opened through the program first: the script creates no tables and expects to find the
        // row folded as 'modules'.
        MachineKey(L"Modules");
        const std::string parent = "(SELECT id FROM keys WHERE folded='modules')";
        std::string sql = "BEGIN;\n";
        for (const SStoredModule& m : modules) {
            // The sub-key's id is looked up by parent and folded name, so its row in keys must be
            // inserted before the rows in vals that refer to it.
            const std::string key =
                "(SELECT id FROM keys WHERE parent=" + parent + " AND folded=" + Quoted(Lower(m.name)) + ")";
            sql += "INSERT INTO keys(parent, name, folded) VALUES(" + parent + ", " + Quoted(m.name) + ", " +
                   Quoted(Lower(m.name)) + ");\n";
            if (!m.file.empty())
                sql += "INSERT INTO vals(key, name, folded, type, data) VALUES(" + key +
                       ", 'Filename', 'filename', 1, " + Quoted(m.file) + ");\n";
            if (m.priority)
                sql += "INSERT INTO vals(key, name, folded, type, data) VALUES(" + key +
                       ", 'Priority', 'priority', 4, " + std::to_string(*m.priority) + ");\n";
        }
        sql += "COMMIT;\n";
        const std::string script = m_dir / "modules.sql";
        // Feeding the script through a file keeps its quotes away from the shell. Errors are
        // joined to the output so that the assertion can show them.
        NTest::WriteFile(script, sql);
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' < '" + script + "' 2>&1", &out), 0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
    }

    // Common as the static module, through an entry that reports as the
    // test modules do and answers as told.
    void AddCommon(int answer = 1) {
        // The entry is a plain function without a context argument, so the recorder and the answer
        // reach it through statics. They must be set before LoadModules runs.
        s_recorder = &m_recorder;
        s_answer = answer;
        m_host->modules.AddStaticModule(L"Common", &CommonEntry);
    }
    static int CommonEntry(int moduleId, IGUnknown* host, bool* upgraded) {
        // Reports before answering, so a start that is told to fail is recorded too.
        s_recorder->Entered(L"Common", moduleId, host, upgraded);
        return s_answer;
    }

    // The path as the log shows it, with the macro already expanded.
    std::string Module(const char* kind) const { return ModuleFolder() + "/" + kind + ".so"; }

    CRecorder m_recorder;
    static inline CRecorder* s_recorder = nullptr;
    static inline int s_answer = 1;
};

TEST_F(LumivueModuleLoader, ModulesStartByPriorityAndAFailedOneLeavesItsIdToTheNext) {
    // Alpha is stored first but starts after Beta and Delta, as a higher priority goes first and
    // modules without one come last. Delta's backslash checks that this separator works too.
    Store({
        {"Alpha", "%LVTESTMODULES%/ready.so", 5},
        {"Beta", "%LVTESTMODULES%/ready.so", 20000}, // clamped: after Common, not before it
        {"COMMON", "%LVTESTMODULES%/ready.so", {}}, // Common is there already
        {"Delta", "%LVTESTMODULES%\\ready.so", 10000},
        {"Echo", "%LVTESTMODULES%/refuses.so", {}},
        {"Foxtrot", "%LVTESTMODULES%/ready.so", {}},
        {"Golf", "%LVTESTMODULES%/throws_text.so", {}},
        {"Hotel", "%LVTESTMODULES%/no_entry.so", {}},
        {"India", "%LVTESTMODULES%/throws_other.so", {}},
        {"Juliet", "%LVTESTMODULES%/ready.so", {}},
        {"Kilo", "", {}},
    });
    AddCommon();
    // Locals are destroyed in reverse order, so the bundle stays registered until the splash is
    // gone.
    NTest::CLumivueBundle bundle;
    CDlgSplash splash; // never shown: it only keeps the texts

    ASSERT_TRUE(m_host->modules.LoadModules(&splash));

    // An id is used up only by a module that succeeds. Echo enters with 4 and refuses, so Foxtrot
    // gets 4. Golf and India both throw with 5, which leaves 5 for Juliet. Hotel has no entry
    // function and Kilo no file, so neither appears here.
    const std::vector<SEntered> entered = {{"Common", 0},  {"Beta", 1}, {"Delta", 2}, {"Alpha", 3}, {"Echo", 4},
                                           {"Foxtrot", 4}, {"Golf", 5}, {"India", 5}, {"Juliet", 5}};
    EXPECT_EQ(m_recorder.entered, entered);
    for (IGUnknown* host : m_recorder.hosts) EXPECT_EQ(host, m_host->system.AsHost());
    EXPECT_FALSE(m_recorder.flagGiven) << "the host asks no module to move older settings";

    // Names are found whatever their case, as "common" and "juliet" show, and a module that failed
    // gives -1.
    const std::vector<std::pair<const wchar_t*, int>> kept = {
        {L"common", 0}, {L"Beta", 1},  {L"Delta", 2},  {L"Alpha", 3},  {L"Foxtrot", 4}, {L"juliet", 5},
        {L"Echo", -1},  {L"Golf", -1}, {L"Hotel", -1}, {L"India", -1}, {L"Kilo", -1}};
    for (const auto& [name, id] : kept) EXPECT_EQ(m_host->modules.FindModule(name), id) << CString(name).ToUtf8();
    // Common, Beta, Delta, Alpha, Foxtrot and Juliet remain.
    EXPECT_EQ(m_host->modules.GetModuleCount(), 6);
    // Each id opens the module's own key.
    EXPECT_EQ(m_host->modules.GetKeyModu(4).GetName(true), CString(L"Foxtrot"));
    // Kilo fails for want of a file, yet its name is shown: the text is set before the outcome is
    // known and stays after the last module.
    EXPECT_EQ(splash.GetText(), CString(L"Loading Kilo..."));

    EXPECT_EQ(Logged(31193), std::vector<std::string>{"Creating static module from Common"});
    EXPECT_EQ(Logged(31192).size(), 10u) << "every sub-key but COMMON";
    // Refusing, lacking the entry function and lacking a file end in the same message. Modules
    // that throw are logged under 31201 instead.
    EXPECT_EQ(Logged(31198), (std::vector<std::string>{"Echo: module could not be initialized",
                                                       "Hotel: module could not be initialized",
                                                       "Kilo: module could not be initialized"}));
    // Golf throws a text, which is appended after the colon. India throws something else, so its
    // line ends without one.
    EXPECT_EQ(Logged(31201),
              (std::vector<std::string>{
                  "\tGolf: unknown exception while initializing module interface: no licence for this workstation",
                  "\tIndia: unknown exception while initializing module interface"}));
    // Hotel is logged twice, here with the file and the function sought, and above under its key
    // name.
    EXPECT_EQ(Logged(31195),
              std::vector<std::string>{Module("no_entry") + ": could not get address of function InitLVModule"});
    EXPECT_EQ(Logged(31200).size(), 6u);
    EXPECT_TRUE(Logged(31194).empty());
}

TEST_F(LumivueModuleLoader, AFailingStaticModuleStopsTheStart) {
    Store({{"Alpha", "%LVTESTMODULES%/ready.so", {}}});
    // An answer of 0 from a static module makes LoadModules return false before Alpha is tried,
    // whereas a stored module that fails is skipped.
    AddCommon(0);
    EXPECT_FALSE(m_host->modules.LoadModules(nullptr));
    EXPECT_EQ(m_recorder.entered, (std::vector<SEntered>{{"Common", 0}}));
}

TEST_F(LumivueModuleLoader, WithoutModulesOnlyTheStaticModuleStarts) {
    AddCommon();
    // An empty list is logged but still counts as a successful start.
    EXPECT_TRUE(m_host->modules.LoadModules(nullptr));
    EXPECT_EQ(m_recorder.entered, (std::vector<SEntered>{{"Common", 0}}));
    EXPECT_EQ(Logged(31202), std::vector<std::string>{"Could not load any module name"});
}

TEST_F(LumivueModuleLoader, AFileOthersMayChangeIsNotLoaded) {
    // The same module under a mode or in a folder that lets more than its owner write.
    struct Case {
        const char* name;
        const char* folder; // below the test's folder, "" for the module folder
        // The write bits for group and others decide: 0775 & 022 is 020 and 0757 & 022 is 002,
        // both refused, while 0755 & 022 is 0. Each refused row has such a bit in just one of its
        // two modes.
        unsigned folderMode;
        unsigned fileMode;
    } cases[] = {
        {"GroupWrites", "group", 0755, 0775},
        {"OthersWrite", "others", 0755, 0757},
        {"FolderShared", "shared", 0775, 0755},
        {"Sound", "sound", 0755, 0755},
    };
    std::vector<SStoredModule> stored;
    for (const Case& c : cases) {
        const std::string folder = m_dir / c.folder;
        ::mkdir(folder.c_str(), 0700);
        const std::string file = folder + "/" + c.name + ".so";
        fs::copy_file(Module("ready"), file);
        // The modes are set after the copy and by chmod, which the process's umask does not alter,
        // unlike the mode given to mkdir.
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        stored.push_back({c.name, file, {}});
    }
    Store(stored);
    AddCommon();

    ASSERT_TRUE(m_host->modules.LoadModules(nullptr));

    // Sound gets id 1 although three modules come before it in the list, since a refused file
    // takes no id.
    EXPECT_EQ(m_recorder.entered, (std::vector<SEntered>{{"Common", 0}, {"Sound", 1}}));
    std::vector<std::string> refused;
    for (const Case& c : cases)
        if (std::string(c.name) != "Sound")
            refused.push_back(m_dir / c.folder + "/" + c.name + ".so: could not load module");
    // Both lists are sorted because the order of the refusals is not what is tested.
    std::vector<std::string> logged = Logged(31194);
    std::sort(logged.begin(), logged.end());
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(logged, refused);
}

// Common's own entry on the program's host: Common keeps the host's
// services and its own module information over its record.
class LumivueCommonStart : public NTest::CCommonEntryTest {
protected:
    // The globals point into m_host, so they are cleared before it is destroyed.
    void TearDown() override {
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        m_host.reset();
        CCommonEntryTest::TearDown();
    }
    // Built with the fixture object, so it exists before SetUp runs.
    std::unique_ptr<NTest::CHost> m_host = std::make_unique<NTest::CHost>();
};

TEST_F(LumivueCommonStart, CommonStartsFirstAndTakesTheHostsServices) {
    MachineKey(L"Modules\\Common");
    m_host->modules.AddStaticModule(L"Common", &InitCommon);
    ASSERT_TRUE(m_host->modules.LoadModules(nullptr));
    EXPECT_EQ(m_host->modules.FindModule(L"Common"), 0);
    // The pointers themselves are compared: Common must hold the host's own objects.
    EXPECT_EQ(CSystemInfo::Instance(), m_host->system.GetInfo());
    EXPECT_EQ(CSystemInfo::InstanceSet(), m_host->system.GetSetter());
    EXPECT_EQ(g_pEventDispatcher, &m_host->dispatcher);
    // Common writes its settings below its own module key.
    ASSERT_TRUE(CCommonModuleInfo::Instance()->GetKeyUser().SetTagInt(L"Probe", 7));
    // The default is 0, so reading 7 shows that both keys lead to the same place.
    EXPECT_EQ(m_host->modules.GetKeyUser(0).GetTagInt(L"Probe", 0), 7);
    EXPECT_EQ(CCommonModuleInfo::Instance()->GetKeyUser().GetName(), m_host->modules.GetKeyUser(0).GetName());
}

} // namespace
