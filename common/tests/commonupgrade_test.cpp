// The upgrade of older versions' settings: old keyboard shortcuts
// renumbered, and keys and lists moved from Common's module key to the
// application key in each hive, user views over the standard views, all
// as sqlite3 finds them in the stores afterwards.
#include "common/services/commonupgrade.h"

#include "entry_fixture.h"
#include "hostdouble.h"
#include "common/desktop/lvmoduleinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using NLVCommonUpgrade::ConvertAcceleratorKeys;
using NLVCommonUpgrade::MapAcceleratorCommandId;

// Turns a list into plain UTF-8 strings, which can be compared as a whole and are readable in a
// failure message.
std::vector<std::string> CuTexts(const RG<CString>& list) {
    std::vector<std::string> texts;
    for (const CString& s : list) texts.push_back(s.ToUtf8());
    return texts;
}

// Seeds the stores with settings in their old places, runs one upgrade step or the whole upgrade,
// and compares a listing of both hives with what should be there. ModuleUserKey supplies the key
// the upgrade starts from, made through a module record as in the program. The logs are checked as
// closely as the stores, because malformed entries and failed steps are told apart there by
// message number. The last two tests belong together: one starts the other as a different user in
// a process of its own.
class CommonUpgrade : public NTest::CCommonEntryTest {
protected:
    // Common's user key, as the host hands it to the module.
    CGKey ModuleUserKey() {
        // The record lives only for this call; the key is returned by value. The check has to be
        // EXPECT, since the ASSERT form cannot be used in a function that returns a value.
        CLVModuleInfo info;
        EXPECT_NE(info.Init(0, m_host.Host()), 0);
        return info.GetKeyUser();
    }

    // A member, so that the host lives as long as the test and every call of ModuleUserKey uses
    // the same one.
    NTest::CHostDouble m_host;
};

TEST_F(CommonUpgrade, OldCommandIdsMapToTheirNewOnes) {
    // Many pairs sit at the edges of renumbered groups, where a wrong bound would show. 10700 and
    // 10800 both go down by 58, while their neighbours 10699 and 10801 stay. The distance changes
    // between close ids: 30630 goes down by 102, but 30631 by 106. An id without a new number is
    // returned as it is, 0 included.
    const std::pair<unsigned int, unsigned int> cases[] = {
        {10699, 10699}, {10700, 10642}, {10800, 10742}, {10801, 10801}, {10802, 10974}, {10920, 10754},
        {10921, 10755}, {10922, 10756}, {10999, 19000}, {18899, 18899}, {18900, 18045}, {18911, 18056},
        {18912, 18912}, {22833, 22757}, {22855, 22759}, {30499, 30499}, {30500, 30412}, {30505, 30417},
        {30599, 30511}, {30616, 30514}, {30618, 30618}, {30619, 30517}, {30630, 30528}, {30631, 30525},
        {30632, 30526}, {30633, 30527}, {30800, 30543}, {30801, 30801}, {30899, 30642}, {30900, 30643},
        {30933, 30397}, {30934, 30398}, {30939, 30404}, {30940, 30405}, {32399, 32399}, {32400, 19785},
        {32599, 19984}, {32771, 10957}, {32782, 10968}, {32783, 32783}, {40000, 40000}, {0, 0},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(MapAcceleratorCommandId(from), to) << from;
}

TEST_F(CommonUpgrade, ShortcutEntriesKeepTheirKeysAndNamesAndMalformedOnesGo) {
    struct Case {
        const wchar_t* entry;
        const char* converted; // null: dropped with 31299
    };
    // An entry has three numbers and an optional name. The name is everything after the third
    // comma, so "a,b" survives whole, and an empty name loses its comma. Blanks before a number
    // are skipped, but a blank before a comma makes the entry malformed. Numbers too wide are cut:
    // 264 - 256 = 8 and 65601 - 65536 = 65.
    const Case cases[] = {
        {L"8,65,30505,Zoom In", "8,65,30417,Zoom In"},
        {L"8,65,30505", "8,65,30417"},
        {L"8,65,30505,", "8,65,30417"},
        {L"8,65,30505,a,b", "8,65,30417,a,b"},
        {L"8,65,30801,Kept", "8,65,30801,Kept"},
        {L"1,113,40000", "1,113,40000"},
        {L" 8, 65, 30505", "8,65,30417"},
        // The widths of a table entry: 8 bits, then 16 bits.
        {L"264,65601,30505", "8,65,30417"},
        {L"8,65", nullptr},
        {L"8,65,", nullptr},
        {L"8 ,65,30505", nullptr},
        {L"Zoom In", nullptr},
        {L"", nullptr},
    };
    // Numbers the log files, so that each case has its own and the exact message lists below cover
    // a single entry.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.entry).ToUtf8());
        NTest::CLogCapture log(m_dir / ("convert" + std::to_string(n++) + ".log"));
        RG<CString> converted;
        const bool any = ConvertAcceleratorKeys(RG<CString>{c.entry}, &converted);
        // The result tells whether at least one entry was converted. With one entry in the list it
        // is the same as that entry being well formed.
        EXPECT_EQ(any, c.converted != nullptr);
        EXPECT_EQ(CuTexts(converted), c.converted ? std::vector<std::string>{c.converted} : std::vector<std::string>{});
        EXPECT_EQ(log.Logged(31299),
                  c.converted ? std::vector<std::string>{} : std::vector<std::string>{"Syntax error in registry key AcceleratorKeys"});
        // This total counts the entries given, so it is 1 for a malformed entry too; the success
        // count that follows leaves those out.
        EXPECT_EQ(log.Logged(31298), std::vector<std::string>{"Total number of acceleratorkeys to migrate: 1"});
        EXPECT_EQ(log.Logged(31300), std::vector<std::string>{std::string("Total number of acceleratorkeys migrated successfully: ") +
                                                              (c.converted ? "1" : "0")});
    }
}

TEST_F(CommonUpgrade, OldSettingsMoveToTheApplicationKeyInEachHive) {
    // User hive, below Common's module key.
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common\\Window Levels\\Lung", L"Values", {L"-600", L"1500"});
    // The user's filters are the exception among these settings: they stay below the module key,
    // while the machine's filters move.
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common\\Filters\\CT", L"Filter1", {L"user"});
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common\\SpecialCommands", L"Command", {L"user"});
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common", L"ZoomPresets", {L"2.0", L"4.0"});
    // Machine hive, the same places.
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\Window Levels\\Bone", L"Values", {L"300", L"1500"});
    // The value lies one level deeper than the user's, so the move has to take subkeys along.
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\Filters\\CT\\CHEST", L"Filter1", {L"machine"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\SpecialCommands", L"Command", {L"machine"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common", L"ZoomPresets", {L"8.0"});
    // Shortcuts below the application key: converted where they are.
    RawStrings(HKEY_CURRENT_USER, CString(), L"AcceleratorKeys", {L"8,65,30505,Zoom In", L"8,65", L"0,112,30801"});
    // No entry of this list can be converted, which is the case where the stored value is left
    // alone instead of being replaced by an empty list.
    RawStrings(HKEY_LOCAL_MACHINE, CString(), L"AcceleratorKeys", {L"8,65", L"x"});

    NTest::CLogCapture log(m_dir / "upgrade.log");
    // True in spite of the malformed shortcuts: dropping an entry does not count as a failed step.
    EXPECT_TRUE(NLVCommonUpgrade::UpgradeRegistry(ModuleUserKey()));

    const auto stored = StoredValues();
    const auto value = [&](const std::string& name) {
        const auto at = stored.find(name);
        return at == stored.end() ? std::string("<none>") : at->second;
    };
    const std::pair<const char*, const char*> expected[] = {
        {"U:Window Levels/Lung|Values", "-600|1500"},
        {"U:Modules/Common/Window Levels/Lung|Values", "<none>"},
        {"M:Window Levels/Bone|Values", "300|1500"},
        {"M:Modules/Common/Window Levels/Bone|Values", "<none>"},
        // Each user keeps the filters where they are.
        {"U:Modules/Common/Filters/CT|Filter1", "user"},
        {"U:Filters/CT|Filter1", "<none>"},
        {"M:Filters/CT/CHEST|Filter1", "machine"},
        {"M:Modules/Common/Filters/CT/CHEST|Filter1", "<none>"},
        {"U:SpecialCommands|Command", "user"},
        {"M:SpecialCommands|Command", "machine"},
        {"U:Modules/Common/SpecialCommands|Command", "<none>"},
        {"M:Modules/Common/SpecialCommands|Command", "<none>"},
        {"U:|ZoomPresets", "2.0|4.0"},
        {"M:|ZoomPresets", "8.0"},
        {"U:Modules/Common|ZoomPresets", "<none>"},
        {"M:Modules/Common|ZoomPresets", "<none>"},
        {"U:|AcceleratorKeys", "8,65,30417,Zoom In|0,112,30801"},
        // Every entry dropped: the value stays as it was.
        {"M:|AcceleratorKeys", "8,65|x"},
    };
    for (const auto& [name, data] : expected) EXPECT_EQ(value(name), data) << name;
    // The old keys themselves must have gone, not only the values in them.
    for (const char* gone : {"U:Modules/Common/Window Levels", "M:Modules/Common/Window Levels", "M:Modules/Common/Filters",
                             "U:Modules/Common/SpecialCommands", "M:Modules/Common/SpecialCommands"})
        EXPECT_EQ(stored.count(gone), 0u) << gone;
    EXPECT_EQ(stored.count("U:Modules/Common/Filters"), 1u);
    // One malformed entry in the user's list and two in the machine's make 3.
    EXPECT_EQ(log.Logged(31299).size(), 3u);
    // The messages of the move steps run over these numbers, and a run without failures writes
    // none of them.
    for (int id = 31301; id <= 31311; ++id) EXPECT_TRUE(log.Logged(id).empty()) << id;

    // Nothing left to move: a second run changes nothing and still succeeds.
    EXPECT_TRUE(NLVCommonUpgrade::UpgradeRegistry(ModuleUserKey()));
    // The second run meets shortcuts that are already converted, such as 30417, and has to leave
    // them as they are. Otherwise the ids would shift further with every run.
    EXPECT_EQ(StoredValues(), stored);
}

TEST_F(CommonUpgrade, NothingToMoveIsSuccessWithoutAWord) {
    NTest::CLogCapture log(m_dir / "nothing.log");
    const CGKey user = ModuleUserKey();
    CGKey missing;
    // Nothing was stored, so this opens no key. The result is left unchecked on purpose: the
    // unopened key is the input the test needs.
    missing.OpenUser(user, L"Window Levels", false);
    CGKey target;
    target.OpenUser(L"Window Levels", false);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // With nothing to move the target does not matter, and a null target is accepted as well,
        // in either hive.
        EXPECT_TRUE(NLVCommonUpgrade::MoveKey(root, missing, &target));
        EXPECT_TRUE(NLVCommonUpgrade::MoveKey(root, missing, nullptr));
    }
    EXPECT_TRUE(NLVCommonUpgrade::UpgradeRegistry(user));
    // Not even the shortcut totals, 31298 and 31300, are written when there is no shortcut list.
    EXPECT_EQ(log.Text(), "");
    // A move without a source must not leave an empty target key behind either.
    EXPECT_EQ(StoredValues().count("U:Window Levels"), 0u);
    EXPECT_EQ(StoredValues().count("M:Window Levels"), 0u);
}

TEST_F(CommonUpgrade, AMachineKeyIsNotTheUsersToMove) {
    // Only the machine has the old key: the user's step leaves it to the machine's.
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\SpecialCommands", L"Command", {L"machine"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common", L"ZoomPresets", {L"8.0"});
    const CGKey user = ModuleUserKey();
    CGKey from;
    from.OpenUser(user, L"SpecialCommands", false);
    CGKey to;
    to.OpenUser(L"SpecialCommands", false);
    NTest::CLogCapture log(m_dir / "machine.log");
    // The hive argument decides whose setting may be moved. A source found only in the machine's
    // hive counts as nothing to do for the user, so the call succeeds and changes nothing.
    EXPECT_TRUE(NLVCommonUpgrade::MoveKey(HKEY_CURRENT_USER, from, &to));
    CGKey app;
    app.OpenUser(CString(), false);
    // The same rule for a single value: the machine's ZoomPresets is not taken into the user's
    // hive.
    EXPECT_TRUE(NLVCommonUpgrade::MoveMultiString(HKEY_CURRENT_USER, user, app, L"ZoomPresets"));
    const auto stored = StoredValues();
    EXPECT_EQ(stored.count("U:SpecialCommands|Command"), 0u);
    // The machine's settings are still in their old places, where the step for the machine's hive
    // can find them.
    EXPECT_EQ(stored.count("M:Modules/Common/SpecialCommands|Command"), 1u);
    EXPECT_EQ(stored.count("M:Modules/Common|ZoomPresets"), 1u);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(CommonUpgrade, UserViewsReplaceTheStandardViewOfTheirDescription) {
    // This description differs from the user view's "My List" in case only, and the two are to be
    // matched all the same.
    RawText(HKEY_LOCAL_MACHINE, L"Views\\enum_0x00000001_Std", L"Description", L"MY LIST");
    RawText(HKEY_LOCAL_MACHINE, L"Views\\enum_0x00000001_Std", L"Columns", L"standard");
    RawText(HKEY_LOCAL_MACHINE, L"Views\\enum_0x00000002_Std", L"Description", L"Other");
    RawText(HKEY_CURRENT_USER, L"Views\\enum_0x10000001_user_1", L"Description", L"My List");
    RawText(HKEY_CURRENT_USER, L"Views\\enum_0x10000001_user_1", L"Columns", L"mine");
    // An empty description matches no standard view, so this user view has to stay under its own
    // name.
    RawText(HKEY_CURRENT_USER, L"Views\\enum_0x10000002_user_2", L"Description", L"");
    RawText(HKEY_CURRENT_USER, L"Views\\enum_0x10000002_user_2", L"Columns", L"kept");
    // A second standard view of the same description finds the user view gone.
    RawText(HKEY_LOCAL_MACHINE, L"Views\\enum_0x00000003_Std", L"Description", L"my list");

    NTest::CLogCapture log(m_dir / "views.log");
    // For each standard view the step looks for a user view of the same description, and moves it
    // to the standard view's name in the user's hive.
    EXPECT_TRUE(NLVCommonUpgrade::UpgradeUserViews());

    const auto stored = StoredValues();
    // The machine's view keeps its "standard" columns. The user's "mine" lies under the same name
    // in the other hive, so the standard view is covered, not overwritten.
    const std::pair<const char*, const char*> expected[] = {
        {"U:Views/enum_0x00000001_Std|Description", "My List"}, {"U:Views/enum_0x00000001_Std|Columns", "mine"},
        {"M:Views/enum_0x00000001_Std|Columns", "standard"},    {"U:Views/enum_0x10000002_user_2|Columns", "kept"},
        {"U:Views/enum_0x10000002_user_2|Description", ""},
    };
    for (const auto& [name, data] : expected) {
        ASSERT_EQ(stored.count(name), 1u) << name;
        EXPECT_EQ(stored.at(name), data) << name;
    }
    EXPECT_EQ(stored.count("U:Views/enum_0x10000001_user_1"), 0u);
    // "Other" has no user view of its description, so no user key is made for that standard view.
    EXPECT_EQ(stored.count("U:Views/enum_0x00000002_Std"), 0u);
    EXPECT_EQ(stored.count("U:Views/enum_0x00000003_Std"), 0u) << "the moved view is not copied again";
    // The message comes once for each standard view that matches, here 1 and 3, although only the
    // first of them received the view.
    EXPECT_EQ(log.Logged(31310), (std::vector<std::string>{"User Worklist View My List upgraded correctly!",
                                                             "User Worklist View My List upgraded correctly!"}));
    EXPECT_TRUE(log.Logged(31311).empty());
}

} // namespace

namespace {

// The variable has two uses: its presence marks the child process, and its value is the root of
// the store the parent prepared.
constexpr const char* kCuNobodyEnv = "LV_COMMONUPGRADE_NOBODY";

// Run only by AFailedStepLeavesTheOthersToRun, as a user who may not write
// the machine's store, in a process of its own.
TEST_F(CommonUpgrade, ChildUpgradesBesideAReadOnlyMachineStore) {
    const char* root = std::getenv(kCuNobodyEnv);
    // In an ordinary run the variable is not set, so the test skips itself instead of running with
    // the wrong user and store.
    if (!root) GTEST_SKIP() << "run by AFailedStepLeavesTheOthersToRun";
    ::setenv("LUMIVUE_ROOT", root, 1);
    ::setenv("XDG_CONFIG_HOME", (std::string(root) + "/../xdg").c_str(), 1);
    const std::string dir = std::string(root) + "/../nobody";
    // Written by the child itself, so these settings belong to the user who may not write the
    // machine's store.
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common\\Window Levels\\Lung", L"Values", {L"-600", L"1500"});
    RawStrings(HKEY_CURRENT_USER, L"Modules\\Common", L"ZoomPresets", {L"2.0"});
    {
        // The inner block ends the log capture before the marker file is written, so the parent
        // finds a finished log beside it.
        NTest::CLogCapture log(dir + "/log.txt");
        // False, because the machine's steps cannot write. The parent checks that the user's steps
        // were carried out nevertheless.
        EXPECT_FALSE(NLVCommonUpgrade::UpgradeRegistry(ModuleUserKey()));
    }
    // The marker is written only when no check has failed. A child that skipped itself or ended
    // early leaves none, so the parent cannot mistake it for a success.
    if (!::testing::Test::HasFailure()) NTest::WriteFile(dir + "/done", "done");
}

TEST_F(CommonUpgrade, AFailedStepLeavesTheOthersToRun) {
    // Root is needed to give directories to another user and to start a process as that user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // Written by root, so that the child can read these settings but not move them.
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\Window Levels\\Bone", L"Values", {L"300", L"1500"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common\\Filters\\CT", L"Filter1", {L"machine"});
    RawStrings(HKEY_LOCAL_MACHINE, L"Modules\\Common", L"ZoomPresets", {L"8.0"});
    RawStrings(HKEY_LOCAL_MACHINE, CString(), L"AcceleratorKeys", {L"8,65,30505,Zoom In"});
    const std::string root = std::getenv("LUMIVUE_ROOT");
    const std::string nobodyDir = root + "/../nobody";
    // The places the child has to write: the user's store, its log and marker, and its
    // configuration directory. Mode 0700 with the new owner gives them to that user alone.
    for (const std::string& d : {root + "/user", nobodyDir, root + "/../xdg"}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0) << d;
        ASSERT_EQ(::chown(d.c_str(), NTest::kNobody, NTest::kNobody), 0);
    }
    const std::string result =
        NTest::RerunAsNobody("CommonUpgrade.ChildUpgradesBesideAReadOnlyMachineStore", kCuNobodyEnv, root);
    EXPECT_EQ(result, "");
    // Read before the marker is checked, so that a failed child shows its log in the message.
    const std::string log = NTest::ReadFile(nobodyDir + "/log.txt");
    EXPECT_EQ(NTest::ReadFile(nobodyDir + "/done"), "done") << log;

    // The user's own settings moved; the machine's stayed where they were.
    const auto stored = StoredValues();
    EXPECT_EQ(stored.count("U:Window Levels/Lung|Values"), 1u);
    EXPECT_EQ(stored.count("U:|ZoomPresets"), 1u);
    EXPECT_EQ(stored.count("M:Modules/Common/Window Levels/Bone|Values"), 1u);
    EXPECT_EQ(stored.count("M:Modules/Common/Filters/CT|Filter1"), 1u);
    EXPECT_EQ(stored.count("M:Modules/Common|ZoomPresets"), 1u);
    // The shortcuts still carry the old id 30505, since the converted list could not be written
    // back.
    EXPECT_EQ(stored.at("M:|AcceleratorKeys"), "8,65,30505,Zoom In");

    // Each machine step that could not write said so, with the key's name.
    const std::string app = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Lumivue\\8.0\\";
    const std::string logFile = nobodyDir + "/log.txt";
    // The text names the target key in full, with its hive. SpecialCommands is missing from the
    // list because the machine has no such key here, and a step without a source writes nothing.
    EXPECT_EQ(NTest::LoggedIn(logFile, 31303),
              (std::vector<std::string>{"Upgrade: Could open key for writing: " + app + "Window Levels",
                                        "Upgrade: Could open key for writing: " + app + "Filters"}));
    // The shortcuts and the zoom presets are both lists of strings, but their failed writes have
    // different message numbers, so a log tells the two steps apart.
    EXPECT_EQ(NTest::LoggedIn(logFile, 31302),
              std::vector<std::string>{"Upgrade: Could write multi-string: " + app + "AcceleratorKeys"});
    EXPECT_EQ(NTest::LoggedIn(logFile, 31308),
              std::vector<std::string>{"Upgrade: Could write multi-string: " + app + "ZoomPresets"});
    // No other upgrade step may report a failure. A message here would mean that one refused write
    // had spread to steps that had nothing to do with it.
    for (int id : {31301, 31304, 31305, 31306, 31307, 31309}) EXPECT_TRUE(NTest::LoggedIn(logFile, id).empty()) << id;
}

} // namespace
