// The upgrade of older report settings at the module's start: old values
// written straight into the store with sqlite3, moved into the default
// profile with "ReportingLocal" and its remote type derived from
// "ControlType", and a second start that finds the work done.
#include "reports_fixture.h"

#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/upgradesettings.h"

namespace {

// Every value an older version kept in the module key.
const char* const kOldValues[] = {
    "BrowserURL", "BrowserScriptLanguage", "BrowserSaveScript", "BrowserSetTagsScript", "BrowserIsReadyScript",
    "BrowserSetReadOnlyScript", "BrowserHasChangedScript", "SplitAreaContents", "HtmlScriptFile", "HtmlSetTextScript",
    "HtmlGetTextScript", "HtmlSetTagsScript", "HtmlSetReadOnlyScript", "HtmlIsReadyScript", "HtmlScriptLanguage",
    "WordTemplateFile", "WordReportFieldNames", "WordReadOnlyFields", "WordStartupScript", "WordFinishScript"};

class ReportsUpgrade : public NTest::CReportsTest {
protected:
    // The start of an installation whose module key holds the older values.
    bool StartUpgrading(NTest::CHostDouble& host) {
        bool upgraded = false;
        EXPECT_EQ(InitLVModule(0, host.Host(), &upgraded), 1);
        return upgraded;
    }
};

TEST_F(ReportsUpgrade, OldValuesMoveIntoTheDefaultProfile) {
    struct SCase {
        const char* what;
        const char* controlType; // null: none stored
        std::function<void()> seed;
        bool local;
        const char* remoteType;
        std::map<std::string, std::string> profile; // values of the default profile
        std::vector<std::string> invalid; // what 10627 logged
    };
    const SCase cases[] = {
        {"browser with two pages", "Browser",
         [this] {
             SeedList("BrowserURL", {"http://ris/report.htm", "http://ris/second.htm"});
             SeedText("BrowserSaveScript", "SaveAll();");
             SeedText("BrowserScriptLanguage", "vbscript");
         },
         false, "Browser",
         {{"BrowserURL", "http://ris/report.htm|http://ris/second.htm"},
          {"BrowserSaveScript", "SaveAll();"},
          {"BrowserScriptLanguage", "VBScript"},
          {"BrowserIsReadyScript", "IsReadyToLeave();"}},
         {}},
        {"HIS/RIS interface", "HIS/RIS Interface",
         [this] {
             SeedText("SplitAreaContents", "No Additional Info");
             SeedList("WordReadOnlyFields", {"00100010"});
             SeedText("WordFinishScript", "Finish");
         },
         false, "HIS/RIS Interface",
         {{"SplitAreaContents", "No Additional Info"}, {"WordReadOnlyFields", "00100010"}, {"WordFinishScript", "Finish"}},
         {}},
        {"an editor kind", "Container with HTML", [this] { SeedText("HtmlSetTextScript", "Put(%s);"); },
         true, "HIS/RIS Interface", {{"HtmlSetTextScript", "Put(%s);"}, {"HtmlGetTextScript", "GetText();"}}, {}},
        {"no control type", nullptr, [] {}, true, "HIS/RIS Interface",
         {{"WordStartupScript", "StartupScript"}, {"BrowserSetReadOnlyScript", "SetReadOnly();"}}, {}},
        {"browser in other letter case", "browser", [] {}, true, "HIS/RIS Interface", {}, {}},
        {"an unknown script language", "Browser",
         [this] {
             SeedText("HtmlScriptLanguage", "Perl");
             SeedText("SplitAreaContents", "Wide");
         },
         false, "Browser", {{"HtmlScriptLanguage", "JScript"}, {"SplitAreaContents", "Vertical split, Additional info at left"}},
         {"Invalid value 'Wide' for option ESplitAreaContents", "Invalid value 'Perl' for option EScript"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase();
        MachineKey(L"Modules\\Reports");
        if (c.controlType) SeedText("ControlType", c.controlType);
        c.seed();
        const std::size_t logged = Logged(10627).size();

        NTest::CHostDouble host({L"Reports"});
        EXPECT_TRUE(StartUpgrading(host));

        const auto values = ModuleValues();
        EXPECT_EQ(values.at("|ReportingLocal"), c.local ? "1" : "0");
        EXPECT_EQ(values.at("Profiles/Default|RemoteType"), c.remoteType);
        EXPECT_EQ(values.at("Profiles/Default|ProfileName"), "Default");
        EXPECT_EQ(ValueNames("Profiles/Default").size(), 37u);
        for (const auto& [name, data] : c.profile) EXPECT_EQ(values.at("Profiles/Default|" + name), data) << name;
        // The old values are gone, "ControlType" stays.
        for (const char* old : kOldValues) EXPECT_EQ(values.count(std::string("|") + old), 0u) << old;
        if (c.controlType) {
            EXPECT_EQ(values.at("|ControlType"), c.controlType);
        }
        const auto logs = Logged(10627);
        EXPECT_EQ(std::vector<std::string>(logs.begin() + static_cast<std::ptrdiff_t>(logged), logs.end()), c.invalid);

        // The settings read what the upgrade stored.
        CSettingMgr* settings = CSettingMgr::Instance();
        EXPECT_EQ(settings->GetReportingLocal(), c.local);
        EXPECT_EQ(ERemoteType__ToString(settings->GetProfileForStatus(L"")->GetRemoteType()).ToUtf8(), c.remoteType);
    }
}

TEST_F(ReportsUpgrade, ASecondStartFindsTheWorkDoneAndChangesNothing) {
    MachineKey(L"Modules\\Reports");
    SeedText("ControlType", "Browser");
    SeedList("BrowserURL", {"http://ris/report.htm", "http://ris/second.htm"});
    {
        NTest::CHostDouble host({L"Reports"});
        EXPECT_TRUE(StartUpgrading(host));
    }
    EXPECT_TRUE(Logged(31765).empty());
    const std::string before = DumpStores();

    ResetModule();
    NTest::CHostDouble host({L"Reports"});
    EXPECT_TRUE(StartUpgrading(host));
    EXPECT_EQ(Logged(31765), std::vector<std::string>{"Upgrade reports: already upgraded before, possibly by another user"});
    EXPECT_EQ(DumpStores(), before);
    // Without a place for the result there is no upgrade at all.
    ResetModule();
    NTest::CHostDouble plain({L"Reports"});
    EXPECT_EQ(InitLVModule(0, plain.Host(), nullptr), 1);
    EXPECT_EQ(Logged(31765).size(), 1u);
}

TEST_F(ReportsUpgrade, ASettingsKeyReadBeforeCountsAsUpgraded) {
    // A start without the upgrade reads the settings, which makes the default profile.
    MachineKey(L"Modules\\Reports");
    SeedText("ControlType", "Browser");
    {
        NTest::CHostDouble host({L"Reports"});
        ASSERT_EQ(InitLVModule(0, host.Host(), nullptr), 1);
    }
    EXPECT_TRUE(NReportsUpgrade::UpgradeReportSettings(MachineKey(L"Modules\\Reports")));
    EXPECT_EQ(Logged(31765).size(), 1u);
    EXPECT_EQ(ModuleValues().at("Profiles/Default|RemoteType"), "HIS/RIS Interface");
}

} // namespace
