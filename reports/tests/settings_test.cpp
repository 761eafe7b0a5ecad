// The reporting settings: the option tables byte for byte, the global values
// and the profiles as a start reads and stores them (sqlite3), the status
// mapping, writes that replace the profile list, and whether reports come
// through the HIS/RIS interface.
#include "reports_fixture.h"

#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

#include <functional>

namespace {

// Tests write their values into the key first and then call Start, since the settings are read
// from the key there. Initialize also stores what it has read, so the checks can look at the
// objects as well as at the stored values.
class ReportSettings : public NTest::CReportsTest {
protected:
    // The module key made as the installation makes it; the settings read from it.
    CSettingMgr* Start() {
        CSettingMgr* settings = CSettingMgr::Instance();
        // EXPECT and not ASSERT: the function returns a value, and ASSERT can only be used in
        // functions returning void.
        EXPECT_TRUE(settings->Initialize(MachineKey(L"Modules\\Reports")));
        return settings;
    }
    static void ProfileValue(const wchar_t* profile, const wchar_t* name, const wchar_t* value) {
        CGKey key = MachineKey(CString(L"Modules\\Reports\\Profiles\\") + profile);
        ASSERT_TRUE(key.SetTagCString(name, value));
    }
    static std::string Names(const CSettingMgr& settings) {
        std::string names;
        for (const auto& profile : settings.GetProfiles().Items())
            names += (names.empty() ? "" : "|") + profile->GetProfileName().ToUtf8();
        return names;
    }
};

TEST_F(ReportSettings, OptionTablesHoldTheirTextsByteForByte) {
    struct STable {
        const char* name;
        CString (*toText)(int);
        int (*fromText)(const CString&);
        // A text's position is its option value: "Browser" stands at 1 in ERemoteType and must
        // convert to 1 and back. Texts can't be reordered without changing the values.
        std::vector<const char*> texts;
    };
    // EInViewing shares the ToString of EInSelector, as their texts are the same, but has its own
    // FromString, because the message for an invalid text names the option.
    const STable tables[] = {
        {"EInSelector", EInSelector__ToString, EInSelector__FromString, {"Disabled", "Enabled"}},
        {"EInViewing", EInSelector__ToString, EInViewing__FromString, {"Disabled", "Enabled"}},
        {"ERemoteType", ERemoteType__ToString, ERemoteType__FromString, {"HIS/RIS Interface", "Browser"}},
        {"ESplitAreaContents",
         ESplitAreaContents__ToString,
         ESplitAreaContents__FromString,
         {"Horizontal split, Additional info at top", "Vertical split, Additional info at left",
          "Horizontal split, Additional info at bottom", "Vertical split, Additional info at right",
          "No Additional Info"}},
        {"ECtrlTypeDetached",
         ECtrlTypeDetached__ToString,
         ECtrlTypeDetached__FromString,
         {"Plain Text", "Container with HTML", "Container with MS-Word"}},
        {"ECtrlTypeStructured",
         ECtrlTypeStructured__ToString,
         ECtrlTypeStructured__FromString,
         {"Plain Text", "Container with HTML", "Container with MS-Word", "Container with XML"}},
        {"EScript", EScript__ToString, EScript__FromString, {"VBScript", "JScript"}},
        {"EAmendmentType",
         EAmendmentType__ToString,
         EAmendmentType__FromString,
         {"Don't allow amendments", "Amendments in multiline edit control", "Amendments in plain text control"}},
    };
    for (const STable& t : tables) {
        SCOPED_TRACE(t.name);
        const int count = static_cast<int>(t.texts.size());
        for (int v = 0; v < count; ++v) {
            EXPECT_EQ(t.toText(v).ToUtf8(), t.texts[static_cast<std::size_t>(v)]) << v;
            EXPECT_EQ(t.fromText(CString::FromUtf8(t.texts[static_cast<std::size_t>(v)])), v);
            // Letter case does not count when reading.
            EXPECT_EQ(t.fromText(CString::FromUtf8(t.texts[static_cast<std::size_t>(v)]).MakeLower()), v);
        }
        // The first value past the table and -1 both give an empty text. As -1 is also what
        // FromString answers for a text it does not know, an unknown value converts back to "".
        EXPECT_EQ(t.toText(count).ToUtf8(), "");
        EXPECT_EQ(t.toText(-1).ToUtf8(), "");
        // The log runs on through all tables, so each one counts from here. The empty text must
        // leave the count as it is, and "Wide" must raise it by one.
        const std::size_t logged = Logged(10627).size();
        EXPECT_EQ(t.fromText(CString()), -1);
        EXPECT_EQ(Logged(10627).size(), logged) << "an empty text is not logged";
        EXPECT_EQ(t.fromText(L"Wide"), -1);
        ASSERT_EQ(Logged(10627).size(), logged + 1);
        EXPECT_EQ(Logged(10627).back(), "Invalid value 'Wide' for option " + std::string(t.name));
    }
}

TEST_F(ReportSettings, UnknownOptionTextsFallBackAndAreStoredAsTheFallback) {
    CGKey module = MachineKey(L"Modules\\Reports");
    ASSERT_TRUE(module.SetTagCString(L"ReportingInViewing", L"On"));
    ASSERT_TRUE(module.SetTagCString(L"ReportingInSelector", L"disabled"));
    ProfileValue(L"Default", L"SplitAreaContents", L"Wide");
    ProfileValue(L"Default", L"ControlTypeStructured", L"container WITH xml");
    CSettingMgr* settings = Start();
    // "On" is no valid text and falls back to Enabled, while "disabled" is accepted in lower case.
    // The same happens in the profile: "Wide" becomes the split with the info at left, "container
    // WITH xml" the XML container.
    EXPECT_EQ(settings->GetReportingInViewing(), eViewingEnabled);
    EXPECT_EQ(settings->GetReportingInSelector(), eSelectorDisabled);
    EXPECT_EQ(settings->GetProfiles()[0]->GetSplitAreaContents(), eSplitInfoLeft);
    EXPECT_EQ(settings->GetProfiles()[0]->GetControlTypeStructured(), eStructuredXml);
    // The whole list is compared, so values that are merely absent from the key must not be
    // logged, and the module's own options must be read before those of the profiles.
    EXPECT_EQ(Logged(10627), (std::vector<std::string>{"Invalid value 'On' for option EInViewing",
                                                       "Invalid value 'Wide' for option ESplitAreaContents"}));
    // Write is not called here; Start alone has replaced the texts, including valid ones in other
    // letter case.
    const auto values = ModuleValues();
    EXPECT_EQ(values.at("|ReportingInViewing"), "Enabled");
    EXPECT_EQ(values.at("|ReportingInSelector"), "Disabled");
    EXPECT_EQ(values.at("Profiles/Default|SplitAreaContents"), "Vertical split, Additional info at left");
    EXPECT_EQ(values.at("Profiles/Default|ControlTypeStructured"), "Container with XML");
}

TEST_F(ReportSettings, ProfilesAndTheStatusMappingAsRead) {
    // "Default" comes first whatever the store lists, and keeps its name.
    ProfileValue(L"Alpha", L"ProfileName", L"Alpha");
    ProfileValue(L"Alpha", L"RemoteType", L"Browser");
    ProfileValue(L"Default", L"ProfileName", L"Standard");
    MachineKey(L"Modules\\Reports").SetTagRGCString(L"StatusMapping",
                                                     {L"FINAL Alpha", L"IN WORK Alpha", L"NOBLANK", L"READ Beta"});
    CSettingMgr* settings = Start();
    EXPECT_EQ(Names(*settings), "Default|Alpha");
    CReportSettingProfile* standard = settings->GetProfiles()[0];
    CReportSettingProfile* alpha = settings->GetProfiles()[1];

    std::string entries;
    for (const auto& e : settings->GetStatusProfiles().Items())
        entries += "[" + e->m_status.ToUtf8() + "]" + std::to_string(e->m_profileIndex) + " ";
    // An entry is split at its first blank. "IN WORK Alpha" gives status "IN" and a profile "WORK
    // Alpha" that does not exist, hence index 0; "NOBLANK" gives an empty status, and "READ Beta"
    // names a missing profile. Only "FINAL Alpha" finds index 1.
    EXPECT_EQ(entries, "[FINAL]1 [IN]0 []0 [READ]0 ");

    struct SCase {
        const wchar_t* status;
        CReportSettingProfile* profile;
    };
    // Trailing blanks of a status are ignored, leading ones and letter case are not. What has no
    // entry gets the default profile.
    const SCase cases[] = {{L"FINAL", alpha},   {L"FINAL  ", alpha},  {L"final", standard},
                           {L"IN WORK", standard}, {L"IN", standard}, {L"", standard}, {L" FINAL", standard}};
    for (const SCase& c : cases)
        EXPECT_EQ(settings->GetProfileForStatus(c.status), c.profile) << CString(c.status).ToUtf8();

    // Entries of the default profile and of missing profiles are not stored again.
    const auto values = ModuleValues();
    EXPECT_EQ(values.at("|StatusMapping"), "FINAL Alpha");
    EXPECT_EQ(values.at("Profiles/Default|ProfileName"), "Default");
    EXPECT_EQ(ProfileKeys(), (std::vector<std::string>{"Alpha", "Default"}));
}

TEST_F(ReportSettings, AKeyNamedInAnotherCaseIsTheDefaultProfile) {
    ProfileValue(L"default", L"RemoteType", L"Browser");
    CSettingMgr* settings = Start();
    // "default" is taken as the default profile and its Browser value is kept; no second profile
    // appears beside it.
    EXPECT_EQ(Names(*settings), "Default");
    EXPECT_EQ(settings->GetProfiles()[0]->GetRemoteType(), eRemoteBrowser);
}

TEST_F(ReportSettings, AProfileKeyWithoutANameKeepsTheKeysName) {
    ProfileValue(L"Gamma", L"RemoteType", L"Browser");
    CSettingMgr* settings = Start();
    // The key has no ProfileName, so its own name is used and then stored as that value.
    EXPECT_EQ(Names(*settings), "Default|Gamma");
    EXPECT_EQ(ProfileKeys(), (std::vector<std::string>{"Default", "Gamma"}));
    EXPECT_EQ(ModuleValues().at("Profiles/Gamma|ProfileName"), "Gamma");
    EXPECT_EQ(ValueNames("Profiles").size(), 0u) << "nothing stored in \"Profiles\" itself";
}

TEST_F(ReportSettings, AWriteReplacesTheProfilesWhole) {
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Night"}) ProfileValue(name, L"ProfileName", name);
    MachineKey(L"Modules\\Reports").SetTagRGCString(L"StatusMapping", {L"READ Beta", L"FINAL Night"});
    CSettingMgr* settings = Start();
    ASSERT_EQ(Names(*settings), "Default|Alpha|Beta|Night");

    // Beta goes, Night becomes Evening; the statuses follow the indexes they are given.
    RGQ<CReportSettingProfile> edited;
    // Edits of the copies reach the settings only through SetProfiles, which the comparison of the
    // pointers below makes sure of.
    settings->CopyProfiles(edited);
    ASSERT_EQ(edited.GetSize(), 4);
    EXPECT_NE(edited[1], settings->GetProfiles()[1]) << "copies";
    // The renaming comes first, while Night is still at index 3. Erasing Beta at index 2 moves it
    // down to 2, the index that the FINAL entry below refers to.
    edited[3]->SetProfileName(L"Evening", true);
    edited.Items().erase(edited.Items().begin() + 2);
    RGQ<CStatusProfileEntry> statuses;
    statuses.Add(std::make_unique<CStatusProfileEntry>(L"FINAL", 2));
    // Index 0 is the default profile, so this entry is dropped on writing and the mapping holds
    // FINAL alone.
    statuses.Add(std::make_unique<CStatusProfileEntry>(L"NEW", 0));
    settings->SetProfiles(edited);
    settings->SetStatusProfiles(statuses);
    // Both setters take the entries out of the lists they are given, which therefore can't be used
    // again afterwards.
    EXPECT_TRUE(edited.IsEmpty());
    EXPECT_TRUE(statuses.IsEmpty());
    EXPECT_TRUE(settings->Write(true));

    EXPECT_EQ(ProfileKeys(), (std::vector<std::string>{"Alpha", "Default", "Evening"}));
    // The number of values stored for one profile. It has to be adapted when a profile gains or
    // loses a stored setting.
    EXPECT_EQ(ValueNames("Profiles/Evening").size(), 37u);
    EXPECT_EQ(ModuleValues().at("Profiles/Evening|ProfileName"), "Evening");
    EXPECT_EQ(ModuleValues().at("|StatusMapping"), "FINAL Evening");
    EXPECT_EQ(settings->GetStatusMapping().GetSize(), 1);
}

TEST_F(ReportSettings, HisRisInterfaceInUse) {
    struct SCase {
        const char* what;
        bool local;
        int defaultType;
        int alphaType;
        bool mapped;
        bool uses;
    };
    const SCase cases[] = {
        {"local reports", true, eRemoteHisRis, eRemoteHisRis, true, false},
        {"default through HIS/RIS", false, eRemoteHisRis, eRemoteBrowser, false, true},
        {"Alpha through HIS/RIS, mapped", false, eRemoteBrowser, eRemoteHisRis, true, true},
        {"Alpha through HIS/RIS, not mapped", false, eRemoteBrowser, eRemoteHisRis, false, false},
        {"browsers only", false, eRemoteBrowser, eRemoteBrowser, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a store of its own: the mapping written by one case would otherwise
        // still be there for the next that expects none.
        FreshCase();
        ProfileValue(L"Alpha", L"ProfileName", L"Alpha");
        if (c.mapped) MachineKey(L"Modules\\Reports").SetTagRGCString(L"StatusMapping", {L"FINAL Alpha"});
        CSettingMgr* settings = Start();
        settings->SetReportingLocal(c.local, false);
        settings->GetProfiles()[0]->SetRemoteType(c.defaultType, false);
        settings->GetProfiles()[1]->SetRemoteType(c.alphaType, false);
        // The default profile counts without any mapping, Alpha only when a status leads to it,
        // and local reporting rules out both.
        EXPECT_EQ(settings->UsesRisInterface(), c.uses);
        // A single profile does not look at the mapping: in the unmapped case Alpha answers true
        // while the settings as a whole answer false.
        EXPECT_EQ(settings->GetProfiles()[1]->UsesRisInterface(), !c.local && c.alphaType == eRemoteHisRis);
    }
}

} // namespace
