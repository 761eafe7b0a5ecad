// CReportSettingProfile: a named set of report settings (remote reporting,
// the editors of HIS/RIS and local reports, their pages and script calls,
// the additional information beside a report, amendments), stored as the
// values of the sub-key of "Profiles" that carries its name. The settings
// manager owns the profiles; report windows keep plain pointers to the one
// they were opened with.
#pragma once

#include "basecraft/gkeysettings.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

class CGKey;

class CReportSettingProfile : public CGSettings {
public:
    // Every setting at its default; bound to no key.
    CReportSettingProfile();
    // Copies every setting through the setters; the copy is bound to no key
    // until AttachKey.
    CReportSettingProfile(const CReportSettingProfile& other);
    CReportSettingProfile& operator=(const CReportSettingProfile& other);
    ~CReportSettingProfile() override;

    // Binds the profile to the key and reads it, converts an older
    // "ControlType" and stores every value that was missing.
    bool Init(const CGKey& key);
    // Binds the profile to the key without reading it, for a write into a
    // fresh key.
    bool AttachKey(const CGKey& key);

    // With remote reporting, through the HIS/RIS interface.
    bool UsesRisInterface() const;
    // The lines of the values that matter for the profile's kind, as the
    // configuration shows them.
    CString GetDescription() const;

    const CString& GetProfileName() const { return m_profileName; }
    int GetRemoteType() const { return m_remoteType; }
    const RG<CString>& GetBrowserURL() const { return m_browserURL; }
    int GetBrowserScriptLanguage() const { return m_browserScriptLanguage; }
    const CString& GetBrowserSaveScript() const { return m_browserSaveScript; }
    const RG<CString>& GetBrowserSetTagsScript() const { return m_browserSetTagsScript; }
    const CString& GetBrowserIsReadyScript() const { return m_browserIsReadyScript; }
    const CString& GetBrowserSetReadOnlyScript() const { return m_browserSetReadOnlyScript; }
    const CString& GetBrowserHasChangedScript() const { return m_browserHasChangedScript; }
    int GetSplitAreaContents() const { return m_splitAreaContents; }
    int GetControlTypeDetached() const { return m_controlTypeDetached; }
    const RG<CString>& GetInfoPatientStudy() const { return m_infoPatientStudy; }
    const RG<CString>& GetInfoResults() const { return m_infoResults; }
    const RG<CString>& GetInfoInterpretation() const { return m_infoInterpretation; }
    bool GetSkipEmptyInfoLines() const { return m_skipEmptyInfoLines; }
    int GetAmendmentType() const { return m_amendmentType; }
    int GetControlTypeStructured() const { return m_controlTypeStructured; }
    const CString& GetInfoHtmlFile() const { return m_infoHtmlFile; }
    const CString& GetInfoReportID() const { return m_infoReportID; }
    bool GetSaveOldVersions() const { return m_saveOldVersions; }
    bool GetDisplayMostRecentAtAdditionals() const { return m_displayMostRecentAtAdditionals; }
    const CString& GetHtmlScriptFile() const { return m_htmlScriptFile; }
    const CString& GetHtmlSetTextScript() const { return m_htmlSetTextScript; }
    const CString& GetHtmlGetTextScript() const { return m_htmlGetTextScript; }
    const RG<CString>& GetHtmlSetTagsScript() const { return m_htmlSetTagsScript; }
    const CString& GetHtmlSetReadOnlyScript() const { return m_htmlSetReadOnlyScript; }
    const CString& GetHtmlIsReadyScript() const { return m_htmlIsReadyScript; }
    int GetHtmlScriptLanguage() const { return m_htmlScriptLanguage; }
    const CString& GetXmlScriptFile() const { return m_xmlScriptFile; }
    const CString& GetXmlPrototypeFile() const { return m_xmlPrototypeFile; }
    const CString& GetXmlPrepareToLeaveScript() const { return m_xmlPrepareToLeaveScript; }
    int GetXmlScriptLanguage() const { return m_xmlScriptLanguage; }
    const CString& GetWordTemplateFile() const { return m_wordTemplateFile; }
    const RG<CString>& GetWordReportFieldNames() const { return m_wordReportFieldNames; }
    const RG<CString>& GetWordReadOnlyFields() const { return m_wordReadOnlyFields; }
    const CString& GetWordStartupScript() const { return m_wordStartupScript; }
    const CString& GetWordFinishScript() const { return m_wordFinishScript; }

    // The file settings expand "%NAME%" placeholders; the others store the
    // value as given.
    void SetProfileName(const CString& value, bool notify);
    void SetRemoteType(int value, bool notify);
    void SetBrowserURL(const RG<CString>& value, bool notify);
    void SetBrowserScriptLanguage(int value, bool notify);
    void SetBrowserSaveScript(const CString& value, bool notify);
    void SetBrowserSetTagsScript(const RG<CString>& value, bool notify);
    void SetBrowserIsReadyScript(const CString& value, bool notify);
    void SetBrowserSetReadOnlyScript(const CString& value, bool notify);
    void SetBrowserHasChangedScript(const CString& value, bool notify);
    void SetSplitAreaContents(int value, bool notify);
    void SetControlTypeDetached(int value, bool notify);
    void SetInfoPatientStudy(const RG<CString>& value, bool notify);
    void SetInfoResults(const RG<CString>& value, bool notify);
    void SetInfoInterpretation(const RG<CString>& value, bool notify);
    void SetSkipEmptyInfoLines(bool value, bool notify);
    void SetAmendmentType(int value, bool notify);
    void SetControlTypeStructured(int value, bool notify);
    void SetInfoHtmlFile(const CString& value, bool notify);
    void SetInfoReportID(const CString& value, bool notify);
    void SetSaveOldVersions(bool value, bool notify);
    void SetDisplayMostRecentAtAdditionals(bool value, bool notify);
    void SetHtmlScriptFile(const CString& value, bool notify);
    void SetHtmlSetTextScript(const CString& value, bool notify);
    void SetHtmlGetTextScript(const CString& value, bool notify);
    void SetHtmlSetTagsScript(const RG<CString>& value, bool notify);
    void SetHtmlSetReadOnlyScript(const CString& value, bool notify);
    void SetHtmlIsReadyScript(const CString& value, bool notify);
    void SetHtmlScriptLanguage(int value, bool notify);
    void SetXmlScriptFile(const CString& value, bool notify);
    void SetXmlPrototypeFile(const CString& value, bool notify);
    void SetXmlPrepareToLeaveScript(const CString& value, bool notify);
    void SetXmlScriptLanguage(int value, bool notify);
    void SetWordTemplateFile(const CString& value, bool notify);
    void SetWordReportFieldNames(const RG<CString>& value, bool notify);
    void SetWordReadOnlyFields(const RG<CString>& value, bool notify);
    void SetWordStartupScript(const CString& value, bool notify);
    void SetWordFinishScript(const CString& value, bool notify);

    // The defaults of the settings that older versions kept in the module
    // key, as the upgrade stores them when they are missing there.
    static const wchar_t* const kDefaultBrowserSaveScript;
    static const wchar_t* const kDefaultIsReadyScript;
    static const wchar_t* const kDefaultSetReadOnlyScript;
    static const wchar_t* const kDefaultHtmlScriptFile;
    static const wchar_t* const kDefaultHtmlSetTextScript;
    static const wchar_t* const kDefaultHtmlGetTextScript;
    static const wchar_t* const kDefaultWordTemplateFile;
    static const wchar_t* const kDefaultWordStartupScript;

protected:
    void ReadValues() override;
    void WriteValues() override;

private:
    void CopyFrom(const CReportSettingProfile& other);

    CString m_profileName;
    int m_remoteType;
    RG<CString> m_browserURL;
    int m_browserScriptLanguage;
    CString m_browserSaveScript;
    RG<CString> m_browserSetTagsScript;
    CString m_browserIsReadyScript;
    CString m_browserSetReadOnlyScript;
    CString m_browserHasChangedScript;
    int m_splitAreaContents;
    int m_controlTypeDetached;
    RG<CString> m_infoPatientStudy;
    RG<CString> m_infoResults;
    RG<CString> m_infoInterpretation;
    bool m_skipEmptyInfoLines;
    int m_amendmentType;
    int m_controlTypeStructured;
    CString m_infoHtmlFile;
    CString m_infoReportID;
    bool m_saveOldVersions;
    bool m_displayMostRecentAtAdditionals;
    CString m_htmlScriptFile;
    CString m_htmlSetTextScript;
    CString m_htmlGetTextScript;
    RG<CString> m_htmlSetTagsScript;
    CString m_htmlSetReadOnlyScript;
    CString m_htmlIsReadyScript;
    int m_htmlScriptLanguage;
    CString m_xmlScriptFile;
    CString m_xmlPrototypeFile;
    CString m_xmlPrepareToLeaveScript;
    int m_xmlScriptLanguage;
    CString m_wordTemplateFile;
    RG<CString> m_wordReportFieldNames;
    RG<CString> m_wordReadOnlyFields;
    CString m_wordStartupScript;
    CString m_wordFinishScript;
    // Clear only while AttachKey binds the profile.
    bool m_readAllowed = true;
};
