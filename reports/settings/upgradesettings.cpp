/*
 * Moves a flat set of report values from the module key into the sub-key of the default profile.
 * UpgradeReportSettings first looks for that sub-key and stops when it exists. Otherwise it opens
 * a transaction, makes the sub-key, and lets MoveOldValues fill a profile object in memory while
 * deleting each old value. The profile reaches its key only with the final write, and the result
 * of that write decides how the transaction ends.
 */
#include "reports/settings/upgradesettings.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

namespace NReportsUpgrade {

namespace {

// The old values, in the order they move; each is deleted from the module
// key afterwards, whether or not it was there.
void MoveOldValues(CGKey& moduleKey, CReportSettingProfile& profile) {
    using Profile = CReportSettingProfile;
    // An absent value becomes the given default, so the setter runs in either case. The setter
    // comes in as a member pointer, which lets one helper serve all the text values.
    const auto text = [&](const wchar_t* tag, const wchar_t* missing, void (Profile::*set)(const CString&, bool)) {
        (profile.*set)(moduleKey.GetTagCString(tag, CString(missing), true, false), false);
        moduleKey.DeleteTag(tag);
    };
    // Unlike the text values, an absent list does not call the setter, so the profile keeps what
    // its constructor gave it.
    const auto list = [&](const wchar_t* tag, void (Profile::*set)(const RG<CString>&, bool)) {
        RG<CString> lines;
        if (moduleKey.GetTagRGCString(&lines, tag, true)) (profile.*set)(lines, false);
        moduleKey.DeleteTag(tag);
    };
    const auto option = [&](const wchar_t* tag, int (*fromText)(const CString&), int fallback,
                            void (Profile::*set)(int, bool)) {
        // The stored text is turned into its number, and a negative number means it was not
        // recognised. An unreadable "BrowserScriptLanguage" thus ends as eScriptJ.
        const int value = fromText(moduleKey.GetTagCString(tag, CString(), true, false));
        (profile.*set)(value < 0 ? fallback : value, false);
        moduleKey.DeleteTag(tag);
    };

    list(L"BrowserURL", &Profile::SetBrowserURL);
    option(L"BrowserScriptLanguage", EScript__FromString, eScriptJ, &Profile::SetBrowserScriptLanguage);
    text(L"BrowserSaveScript", Profile::kDefaultBrowserSaveScript, &Profile::SetBrowserSaveScript);
    list(L"BrowserSetTagsScript", &Profile::SetBrowserSetTagsScript);
    text(L"BrowserIsReadyScript", Profile::kDefaultIsReadyScript, &Profile::SetBrowserIsReadyScript);
    text(L"BrowserSetReadOnlyScript", Profile::kDefaultSetReadOnlyScript, &Profile::SetBrowserSetReadOnlyScript);
    text(L"BrowserHasChangedScript", L"", &Profile::SetBrowserHasChangedScript);
    option(L"SplitAreaContents", ESplitAreaContents__FromString, eSplitInfoLeft, &Profile::SetSplitAreaContents);
    text(L"HtmlScriptFile", Profile::kDefaultHtmlScriptFile, &Profile::SetHtmlScriptFile);
    text(L"HtmlSetTextScript", Profile::kDefaultHtmlSetTextScript, &Profile::SetHtmlSetTextScript);
    text(L"HtmlGetTextScript", Profile::kDefaultHtmlGetTextScript, &Profile::SetHtmlGetTextScript);
    list(L"HtmlSetTagsScript", &Profile::SetHtmlSetTagsScript);
    text(L"HtmlSetReadOnlyScript", Profile::kDefaultSetReadOnlyScript, &Profile::SetHtmlSetReadOnlyScript);
    text(L"HtmlIsReadyScript", Profile::kDefaultIsReadyScript, &Profile::SetHtmlIsReadyScript);
    option(L"HtmlScriptLanguage", EScript__FromString, eScriptJ, &Profile::SetHtmlScriptLanguage);
    text(L"WordTemplateFile", Profile::kDefaultWordTemplateFile, &Profile::SetWordTemplateFile);
    list(L"WordReportFieldNames", &Profile::SetWordReportFieldNames);
    list(L"WordReadOnlyFields", &Profile::SetWordReadOnlyFields);
    text(L"WordStartupScript", Profile::kDefaultWordStartupScript, &Profile::SetWordStartupScript);
    text(L"WordFinishScript", L"", &Profile::SetWordFinishScript);
}

} // namespace

bool UpgradeReportSettings(const CGKey& key) {
    CGKey moduleKey(key);
    // Built from the same two constants that CSettingMgr reads with, so the upgraded profile is
    // found there as profile 0.
    const CString path = CGKey::StrKeyConcat(CSettingMgr::kProfilesKey, CSettingMgr::kDefaultProfile);
    CGKey defaultKey;
    // Must come before the key is opened for creation below, or the mark would always be found.
    // The mere existence of the key counts, whatever it contains.
    if (defaultKey.OpenIfExists(moduleKey, path)) {
        NGEventLog::LogIf(NGEventLog::Information, 31765, [] {
            return NGEventLog::CMessage(L"Upgrade reports: already upgraded before, possibly by another user");
        });
        return true;
    }
    // The profile's key marks the upgrade as done: it appears only with the
    // moved values, and the old ones go in the same step.
    CGKeyTransaction txn(moduleKey);
    if (!txn.IsActive() || !defaultKey.Open(moduleKey, path, true)) {
        NGEventLog::LogIf(NGEventLog::Error, 31766, [] {
            return NGEventLog::CMessage(L"Could not upgrade reports: key Profiles/default could not be opened");
        });
        return false;
    }
    // Stays empty when the value is missing, which matches neither remote type below and so leads
    // to local reporting.
    CString controlType;
    moduleKey.GetString(L"ControlType", &controlType, nullptr, 1);

    CReportSettingProfile profile;
    // Binds the profile to the new key, so that the write at the end goes there and not to the
    // module key the values came from.
    profile.AttachKey(defaultKey);
    MoveOldValues(moduleKey, profile);

    // The browser type gives ReportingLocal false and eRemoteBrowser; the HIS/RIS type gives false
    // and eRemoteHisRis. Any other text gives ReportingLocal true, yet still eRemoteHisRis as the
    // remote type. That has no effect on CSettingMgr::UsesRisInterface, which answers false for
    // local reporting before it looks at a profile.
    const bool browser = controlType == ERemoteType__ToString(eRemoteBrowser);
    const bool remote = browser || controlType == ERemoteType__ToString(eRemoteHisRis);
    profile.SetRemoteType(browser ? eRemoteBrowser : eRemoteHisRis, true);
    profile.SetProfileName(CSettingMgr::kDefaultProfile, true);
    // The settings read the flag and the profile when they are initialised.
    const bool stored = moduleKey.SetTagBool(L"ReportingLocal", !remote) && profile.Write(true);
    // Nothing stored (logged): the next start tries again.
    return txn.End(stored);
}

} // namespace NReportsUpgrade
