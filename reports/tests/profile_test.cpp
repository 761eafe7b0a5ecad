// Report setting profiles: what a profile key reads as and holds after its
// first reading (sqlite3), the conversion of the older "ControlType", the
// description of a profile byte for byte, and copies that have no key.
#include "reports_fixture.h"

#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

namespace {

// Each test drives a CReportSettingProfile against a real key below Modules\Reports\Profiles and
// then checks the store on its own through ValueNames and ModuleValues, so an error in the
// profile's reading cannot hide one in its writing. Init ties a profile to a key, reads it and
// stores the full set of values back; AttachKey only ties, and Write stores later. Setters called
// with false change the object in memory and leave the store alone. Names in the store use
// slashes, as in "Profiles/Alpha|ProfileName".
class ReportProfiles : public NTest::CReportsTest {
protected:
    static CGKey ProfileKey(const wchar_t* name) { return MachineKey(CString(L"Modules\\Reports\\Profiles\\") + name); }
};

TEST_F(ReportProfiles, AnOlderControlTypeSetsBothEditorsOnce) {
    struct SCase {
        const char* what;
        const wchar_t* controlType; // null: none stored
        const wchar_t* detached; // null: none stored
        int detachedAfter;
        int structuredAfter;
    };
    // The older value wins over a stored newer one: in the first case "Plain Text" gives way to
    // the word-processor in both editors. It must match exactly, though. "container with html"
    // converts nothing, so the stored detached editor stays Word and the structured one, never
    // stored, falls back to plain text.
    const SCase cases[] = {
        {"word-processor", L"Container with MS-Word", L"Plain Text", eDetachedWord, eStructuredWord},
        {"HTML", L"Container with HTML", nullptr, eDetachedHtml, eStructuredHtml},
        {"other letter case", L"container with html", L"Container with MS-Word", eDetachedWord, eStructuredPlainText},
        {"anything else", L"Browser", nullptr, eDetachedPlainText, eStructuredPlainText},
        {"only a name", nullptr, nullptr, eDetachedPlainText, eStructuredPlainText},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the key Alpha and Init leaves it filled. Without a fresh start "anything
        // else" would find the ControlTypeDetached of the case before and read Word instead of
        // plain text.
        FreshCase();
        CGKey key = ProfileKey(L"Alpha");
        ASSERT_TRUE(key.SetTagCString(L"ProfileName", L"Alpha"));
        // Null leaves the value out of the key, which is not the same as storing an empty text.
        if (c.controlType) {
            ASSERT_TRUE(key.SetTagCString(L"ControlType", c.controlType));
        }
        if (c.detached) {
            ASSERT_TRUE(key.SetTagCString(L"ControlTypeDetached", c.detached));
        }

        CReportSettingProfile profile;
        // Init alone does the storing; no Write is called before the store is checked below.
        EXPECT_TRUE(profile.Init(key));
        EXPECT_EQ(profile.GetControlTypeDetached(), c.detachedAfter);
        EXPECT_EQ(profile.GetControlTypeStructured(), c.structuredAfter);
        EXPECT_EQ(profile.GetProfileName(), CString(L"Alpha"));
        // Every value is stored at once, the older one gone.
        const auto names = ValueNames("Profiles/Alpha");
        // The count is the same whether two or three values were there before, since missing ones
        // are added and ControlType is not among them. A setting added to the profile changes this
        // number here and in the copy test.
        EXPECT_EQ(names.size(), 37u);
        // If the older value stayed, the next Init would convert it again and overrule an editor
        // chosen since, as the first case shows.
        EXPECT_EQ(std::count(names.begin(), names.end(), "ControlType"), 0);
        // The editor is stored as its text, not as the enumeration's number.
        EXPECT_EQ(ModuleValues().at("Profiles/Alpha|ControlTypeStructured"),
                  ECtrlTypeStructured__ToString(c.structuredAfter).ToUtf8());
    }
}

TEST_F(ReportProfiles, ADescriptionShowsTheValuesOfItsKind) {
    struct SCase {
        const char* what;
        bool local;
        int remote;
        int detached;
        int structured;
        const char* text;
    };
    // Local reporting hides the remote type: "local, XML" is also set to browser, yet has neither
    // a RemoteType nor a Browser line. Local reports then show the structured editor's settings,
    // HIS/RIS ones the detached editor's, and a browser profile neither. So "HIS/RIS,
    // word-processor" lists Word values although its structured editor is HTML. Further entries of
    // a list start with two tabs, and an empty value keeps its name and tab.
    const SCase cases[] = {
        {"browser", false, eRemoteBrowser, eDetachedHtml, eStructuredXml,
         "ProfileName\tNight\r\n"
         "RemoteType\tBrowser\r\n"
         "BrowserURL\thttp://ris/report.htm\r\n"
         "\t\thttp://ris/second.htm\r\n"
         "BrowserScriptLanguage\tJScript\r\n"
         "BrowserSaveScript\tSave();\r\n"
         "BrowserSetTagsScript\tSetTag('PatientName', '@00100010@');\r\n"
         "BrowserIsReadyScript\tIsReadyToLeave();\r\n"
         "BrowserSetReadOnlyScript\tSetReadOnly();\r\n"
         "BrowserHasChangedScript\t\r\n"},
        {"local, XML", true, eRemoteBrowser, eDetachedWord, eStructuredXml,
         "ProfileName\tNight\r\n"
         "SplitAreaContents\tVertical split, Additional info at left\r\n"
         "XmlScriptFile\t%PROGRAMDIR%\\bin\\StructuredReport.htm\r\n"
         "XmlPrototypeFile\t%PROGRAMDIR%\\bin\\StructuredReportPrototype.xml\r\n"
         "XmlPrepareToLeaveScript\tPrepareToLeave()\r\n"
         "XmlScriptLanguage\tJScript\r\n"},
        {"local, plain text", true, eRemoteHisRis, eDetachedHtml, eStructuredPlainText,
         "ProfileName\tNight\r\n"
         "SplitAreaContents\tVertical split, Additional info at left\r\n"},
        {"HIS/RIS, word-processor", false, eRemoteHisRis, eDetachedWord, eStructuredHtml,
         "ProfileName\tNight\r\n"
         "RemoteType\tHIS/RIS Interface\r\n"
         "SplitAreaContents\tVertical split, Additional info at left\r\n"
         "WordTemplateFile\t%PROGRAMDIR%\\bin\\RptWord.doc\r\n"
         "WordReportFieldNames\tReportText1 Report field #1\r\n"
         "\t\tReportText2 Report field #2\r\n"
         "\t\tReportText3 Report field #3\r\n"
         "WordReadOnlyFields\t00100010\r\n"
         "\t\t00100020\r\n"
         "\t\t00080020\r\n"
         "\t\t00100030 PatientBirthDate\r\n"
         "WordStartupScript\tStartupScript\r\n"
         "WordFinishScript\t\r\n"},
        {"HIS/RIS, HTML", false, eRemoteHisRis, eDetachedHtml, eStructuredWord,
         "ProfileName\tNight\r\n"
         "RemoteType\tHIS/RIS Interface\r\n"
         "SplitAreaContents\tVertical split, Additional info at left\r\n"
         "HtmlScriptFile\t%PROGRAMDIR%\\bin\\RptEdit.htm\r\n"
         "HtmlSetTextScript\tSetText(%s);\r\n"
         "HtmlGetTextScript\tGetText();\r\n"
         "HtmlSetTagsScript\tSetTag('PatientName', '@00100010@');\r\n"
         "\t\tSetTag('PatientBirthDate', '@00100030@');\r\n"
         "HtmlSetReadOnlyScript\tSetReadOnly();\r\n"
         "HtmlIsReadyScript\tIsReadyToLeave();\r\n"
         "HtmlScriptLanguage\tJScript\r\n"},
        {"local, word-processor, empty list", true, eRemoteBrowser, eDetachedPlainText, eStructuredWord,
         "ProfileName\tNight\r\n"
         "SplitAreaContents\tVertical split, Additional info at left\r\n"
         "WordTemplateFile\t%PROGRAMDIR%\\bin\\RptWord.doc\r\n"
         "WordReportFieldNames\t\r\n"
         "WordReadOnlyFields\t00100010\r\n"
         "\t\t00100020\r\n"
         "\t\t00080020\r\n"
         "\t\t00100030 PatientBirthDate\r\n"
         "WordStartupScript\tStartupScript\r\n"
         "WordFinishScript\t\r\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The global setting decides, not an edited copy's view of it.
        CSettingMgr::Instance()->SetReportingLocal(c.local, false);
        // This profile is never given a key, so the expected values that are not set below, such
        // as the script names and template paths, are the built-in defaults. Changing a default
        // means changing these texts.
        CReportSettingProfile profile;
        profile.SetProfileName(L"Night", false);
        profile.SetRemoteType(c.remote, false);
        profile.SetControlTypeDetached(c.detached, false);
        profile.SetControlTypeStructured(c.structured, false);
        profile.SetBrowserURL({L"http://ris/report.htm", L"http://ris/second.htm"}, false);
        // The case's name is the switch here: renaming it would bring back the three default field
        // names and fail the comparison.
        if (std::string(c.what).find("empty list") != std::string::npos) profile.SetWordReportFieldNames({}, false);
        EXPECT_EQ(profile.GetDescription().ToUtf8(), c.text);
    }
}

TEST_F(ReportProfiles, ACopyHasNoKeyUntilItIsAttached) {
    CGKey key = ProfileKey(L"Alpha");
    CReportSettingProfile original;
    ASSERT_TRUE(original.Init(key));
    // Set after Init and with false, so the name and the result line exist in memory only; the
    // last check relies on that.
    original.SetProfileName(L"Alpha", false);
    original.SetInfoResults({L"@A@ of @B@"}, false);

    CReportSettingProfile copy(original);
    EXPECT_EQ(copy.GetInfoResults().GetSize(), 1);
    // Even with true the new name reaches only the object, because the copy took over the values
    // but not the key.
    copy.SetProfileName(L"Beta", true);
    EXPECT_FALSE(copy.Write(true)) << "nowhere to write";
    EXPECT_TRUE(ValueNames("Profiles/Beta").empty());

    // Attaching has to precede Write, and unlike Init it must not read: Beta is still empty, and
    // reading it would replace the copied values with defaults.
    ASSERT_TRUE(copy.AttachKey(ProfileKey(L"Beta")));
    EXPECT_EQ(copy.GetProfileName(), CString(L"Beta")) << "attaching reads nothing";
    EXPECT_TRUE(copy.Write(true));
    EXPECT_EQ(ValueNames("Profiles/Beta").size(), 37u);
    EXPECT_EQ(ModuleValues().at("Profiles/Beta|InfoResults"), "@A@ of @B@");
    // Init found no name under Alpha and stored an empty one. Neither the later change in memory
    // nor the copy's Write to Beta touched it.
    EXPECT_EQ(ModuleValues().at("Profiles/Alpha|ProfileName"), "") << "the original is stored as it was read";
}

} // namespace
