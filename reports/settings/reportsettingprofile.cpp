#include "reports/settings/reportsettingprofile.h"

#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/settingmgr.h"

namespace {

// Lists are stored as the lines of their default text split at each line feed.
RG<CString> Lines(const wchar_t* text) {
    RG<CString> lines;
    NGStrUtil::Split(&lines, text, L"\n");
    return lines;
}

const wchar_t* const kDefaultBrowserURL = L"%PROGRAMDIR%\\bin\\RptBrows.htm";
const wchar_t* const kDefaultBrowserSetTags = L"SetTag('PatientName', '@00100010@');";
const wchar_t* const kDefaultInfoPatientStudy = L"Patient name\t\t@00100010@\nPatient date of birth\t\t@00100030@\n";
const wchar_t* const kDefaultInfoResults =
    L"=== Results Level === @A@ of @B@\nResultsID\t\t\t@40080040@\nResultsIDIssuer\t\t@40080042@\n"
    L"Impressions\t\t@40080300@\n";
const wchar_t* const kDefaultInfoInterpretation =
    L"=== Interpretation Level ===\t@C@ of @D@\nInterpretationID\t\t@40080200@\nInterpretIDIssuer\t\t@40080202@\n"
    L"InterpretTypeID\t\t@40080210@\nInterpretStatusID\t\t@40080212@\nInterpretRecDate\t\t@40080100@\n"
    L"InterpretRecTime\t\t@40080101@\nInterpretRecorder\t\t@40080102@\nInterpretTranscrDate\t@40080108@\n"
    L"InterpretTranscrTime\t@40080109@\nInterpretTranscriber\t\t@4008010A@\nInterpretAuthor\t\t@4008010C@\n"
    L"InterpretDiagnDesc:\n@40080115@\n";
const wchar_t* const kDefaultInfoHtmlFile = L"%PROGRAMDIR%\\bin\\StructuredReportInfo.htm";
const wchar_t* const kDefaultInfoReportID = L"@00200013@, @00080023@, @00080033@: @0040A043[0]00080104@";
const wchar_t* const kDefaultHtmlSetTags =
    L"SetTag('PatientName', '@00100010@');\nSetTag('PatientBirthDate', '@00100030@');";
const wchar_t* const kDefaultXmlScriptFile = L"%PROGRAMDIR%\\bin\\StructuredReport.htm";
const wchar_t* const kDefaultXmlPrototypeFile = L"%PROGRAMDIR%\\bin\\StructuredReportPrototype.xml";
const wchar_t* const kDefaultXmlPrepareToLeave = L"PrepareToLeave()";
const wchar_t* const kDefaultWordReportFields =
    L"ReportText1 Report field #1\nReportText2 Report field #2\nReportText3 Report field #3";
const wchar_t* const kDefaultWordReadOnlyFields = L"00100010\n00100020\n00080020\n00100030 PatientBirthDate";

// The value of an older version that named one editor for both kinds of report.
const wchar_t* const kOldControlType = L"ControlType";

// One line of the description: name, tab, value; a list gives its first
// element there and each further one on a line of its own after two tabs.
void DescribeText(CString* text, const wchar_t* name, const CString& value) {
    *text += CString(name) + L"\t" + value + L"\r\n";
}
void DescribeList(CString* text, const wchar_t* name, const RG<CString>& values) {
    DescribeText(text, name, values.IsEmpty() ? CString() : values[0]);
    for (int i = 1; i < values.GetSize(); ++i) *text += L"\t\t" + values[i] + L"\r\n";
}

} // namespace

const wchar_t* const CReportSettingProfile::kDefaultBrowserSaveScript = L"Save();";
const wchar_t* const CReportSettingProfile::kDefaultIsReadyScript = L"IsReadyToLeave();";
const wchar_t* const CReportSettingProfile::kDefaultSetReadOnlyScript = L"SetReadOnly();";
const wchar_t* const CReportSettingProfile::kDefaultHtmlScriptFile = L"%PROGRAMDIR%\\bin\\RptEdit.htm";
const wchar_t* const CReportSettingProfile::kDefaultHtmlSetTextScript = L"SetText(%s);";
const wchar_t* const CReportSettingProfile::kDefaultHtmlGetTextScript = L"GetText();";
const wchar_t* const CReportSettingProfile::kDefaultWordTemplateFile = L"%PROGRAMDIR%\\bin\\RptWord.doc";
const wchar_t* const CReportSettingProfile::kDefaultWordStartupScript = L"StartupScript";

CReportSettingProfile::CReportSettingProfile()
    : m_remoteType(eRemoteHisRis),
      m_browserURL(Lines(kDefaultBrowserURL)),
      m_browserScriptLanguage(eScriptJ),
      m_browserSaveScript(kDefaultBrowserSaveScript),
      m_browserSetTagsScript(Lines(kDefaultBrowserSetTags)),
      m_browserIsReadyScript(kDefaultIsReadyScript),
      m_browserSetReadOnlyScript(kDefaultSetReadOnlyScript),
      m_splitAreaContents(eSplitInfoLeft),
      m_controlTypeDetached(eDetachedPlainText),
      m_infoPatientStudy(Lines(kDefaultInfoPatientStudy)),
      m_infoResults(Lines(kDefaultInfoResults)),
      m_infoInterpretation(Lines(kDefaultInfoInterpretation)),
      m_skipEmptyInfoLines(false),
      m_amendmentType(eAmendNone),
      m_controlTypeStructured(eStructuredPlainText),
      m_infoHtmlFile(kDefaultInfoHtmlFile),
      m_infoReportID(kDefaultInfoReportID),
      m_saveOldVersions(true),
      m_displayMostRecentAtAdditionals(false),
      m_htmlScriptFile(kDefaultHtmlScriptFile),
      m_htmlSetTextScript(kDefaultHtmlSetTextScript),
      m_htmlGetTextScript(kDefaultHtmlGetTextScript),
      m_htmlSetTagsScript(Lines(kDefaultHtmlSetTags)),
      m_htmlSetReadOnlyScript(kDefaultSetReadOnlyScript),
      m_htmlIsReadyScript(kDefaultIsReadyScript),
      m_htmlScriptLanguage(eScriptJ),
      m_xmlScriptFile(kDefaultXmlScriptFile),
      m_xmlPrototypeFile(kDefaultXmlPrototypeFile),
      m_xmlPrepareToLeaveScript(kDefaultXmlPrepareToLeave),
      m_xmlScriptLanguage(eScriptJ),
      m_wordTemplateFile(kDefaultWordTemplateFile),
      m_wordReportFieldNames(Lines(kDefaultWordReportFields)),
      m_wordReadOnlyFields(Lines(kDefaultWordReadOnlyFields)),
      m_wordStartupScript(kDefaultWordStartupScript) {}

// The copy starts from the defaults, unbound, and takes the settings through the setters.
CReportSettingProfile::CReportSettingProfile(const CReportSettingProfile& other) : CReportSettingProfile() {
    CopyFrom(other);
}

CReportSettingProfile& CReportSettingProfile::operator=(const CReportSettingProfile& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

CReportSettingProfile::~CReportSettingProfile() = default;

void CReportSettingProfile::CopyFrom(const CReportSettingProfile& o) {
    SetProfileName(o.m_profileName, true);
    SetRemoteType(o.m_remoteType, true);
    SetBrowserURL(o.m_browserURL, true);
    SetBrowserScriptLanguage(o.m_browserScriptLanguage, true);
    SetBrowserSaveScript(o.m_browserSaveScript, true);
    SetBrowserSetTagsScript(o.m_browserSetTagsScript, true);
    SetBrowserIsReadyScript(o.m_browserIsReadyScript, true);
    SetBrowserSetReadOnlyScript(o.m_browserSetReadOnlyScript, true);
    SetBrowserHasChangedScript(o.m_browserHasChangedScript, true);
    SetSplitAreaContents(o.m_splitAreaContents, true);
    SetControlTypeDetached(o.m_controlTypeDetached, true);
    SetInfoPatientStudy(o.m_infoPatientStudy, true);
    SetInfoResults(o.m_infoResults, true);
    SetInfoInterpretation(o.m_infoInterpretation, true);
    SetSkipEmptyInfoLines(o.m_skipEmptyInfoLines, true);
    SetAmendmentType(o.m_amendmentType, true);
    SetControlTypeStructured(o.m_controlTypeStructured, true);
    SetInfoHtmlFile(o.m_infoHtmlFile, true);
    SetInfoReportID(o.m_infoReportID, true);
    SetSaveOldVersions(o.m_saveOldVersions, true);
    SetDisplayMostRecentAtAdditionals(o.m_displayMostRecentAtAdditionals, true);
    SetHtmlScriptFile(o.m_htmlScriptFile, true);
    SetHtmlSetTextScript(o.m_htmlSetTextScript, true);
    SetHtmlGetTextScript(o.m_htmlGetTextScript, true);
    SetHtmlSetTagsScript(o.m_htmlSetTagsScript, true);
    SetHtmlSetReadOnlyScript(o.m_htmlSetReadOnlyScript, true);
    SetHtmlIsReadyScript(o.m_htmlIsReadyScript, true);
    SetHtmlScriptLanguage(o.m_htmlScriptLanguage, true);
    SetXmlScriptFile(o.m_xmlScriptFile, true);
    SetXmlPrototypeFile(o.m_xmlPrototypeFile, true);
    SetXmlPrepareToLeaveScript(o.m_xmlPrepareToLeaveScript, true);
    SetXmlScriptLanguage(o.m_xmlScriptLanguage, true);
    SetWordTemplateFile(o.m_wordTemplateFile, true);
    SetWordReportFieldNames(o.m_wordReportFieldNames, true);
    SetWordReadOnlyFields(o.m_wordReadOnlyFields, true);
    SetWordStartupScript(o.m_wordStartupScript, true);
    SetWordFinishScript(o.m_wordFinishScript, true);
}

bool CReportSettingProfile::Init(const CGKey& key) {
    const bool bound = CGSettings::Init(key);
    CString old;
    if (GetKey().GetTagCString(&old, kOldControlType, false) && !old.IsEmpty()) {
        if (old == ECtrlTypeDetached__ToString(eDetachedHtml)) {
            SetControlTypeDetached(eDetachedHtml, false);
            SetControlTypeStructured(eStructuredHtml, false);
        } else if (old == ECtrlTypeDetached__ToString(eDetachedWord)) {
            SetControlTypeDetached(eDetachedWord, false);
            SetControlTypeStructured(eStructuredWord, false);
        }
        RemoveValue(kOldControlType);
        Write(true);
    }
    if (bound) Write(false);
    return bound;
}

bool CReportSettingProfile::AttachKey(const CGKey& key) {
    m_readAllowed = false;
    const bool bound = CGSettings::Init(key);
    m_readAllowed = true;
    return bound;
}

bool CReportSettingProfile::UsesRisInterface() const {
    return !CSettingMgr::Instance()->GetReportingLocal() && m_remoteType == eRemoteHisRis;
}

void CReportSettingProfile::ReadValues() {
    if (!m_readAllowed) return;
    // An enumerated value as its text; a missing text or one of no value
    // gives the option's fallback.
    const auto readOption = [this](int* member, const wchar_t* tag, int (*fromText)(const CString&), int fallback) {
        CString text;
        ReadValue(&text, tag, CString(), true);
        const int value = fromText(text);
        *member = value < 0 ? fallback : value;
    };
    // Lists come without empty lines, their placeholders expanded.
    const auto readList = [this](RG<CString>* member, const wchar_t* tag, const wchar_t* defaultText) {
        ReadValue(member, tag, CString(defaultText));
        CGKey::ExpandMultiString(member);
    };
    ReadValue(&m_profileName, L"ProfileName", CString(), true);
    readOption(&m_remoteType, L"RemoteType", ERemoteType__FromString, eRemoteHisRis);
    readList(&m_browserURL, L"BrowserURL", kDefaultBrowserURL);
    readOption(&m_browserScriptLanguage, L"BrowserScriptLanguage", EScript__FromString, eScriptJ);
    ReadValue(&m_browserSaveScript, L"BrowserSaveScript", CString(kDefaultBrowserSaveScript), true);
    readList(&m_browserSetTagsScript, L"BrowserSetTagsScript", kDefaultBrowserSetTags);
    ReadValue(&m_browserIsReadyScript, L"BrowserIsReadyScript", CString(kDefaultIsReadyScript), true);
    ReadValue(&m_browserSetReadOnlyScript, L"BrowserSetReadOnlyScript", CString(kDefaultSetReadOnlyScript), true);
    ReadValue(&m_browserHasChangedScript, L"BrowserHasChangedScript", CString(), true);
    readOption(&m_splitAreaContents, L"SplitAreaContents", ESplitAreaContents__FromString, eSplitInfoLeft);
    readOption(&m_controlTypeDetached, L"ControlTypeDetached", ECtrlTypeDetached__FromString, eDetachedPlainText);
    readList(&m_infoPatientStudy, L"InfoPatientStudy", kDefaultInfoPatientStudy);
    readList(&m_infoResults, L"InfoResults", kDefaultInfoResults);
    readList(&m_infoInterpretation, L"InfoInterpretation", kDefaultInfoInterpretation);
    ReadValue(&m_skipEmptyInfoLines, L"SkipEmptyInfoLines", false);
    readOption(&m_amendmentType, L"AmendmentType", EAmendmentType__FromString, eAmendNone);
    readOption(&m_controlTypeStructured, L"ControlTypeStructured", ECtrlTypeStructured__FromString,
               eStructuredPlainText);
    ReadValue(&m_infoHtmlFile, L"InfoHtmlFile", CString(kDefaultInfoHtmlFile), true);
    ReadValue(&m_infoReportID, L"InfoReportID", CString(kDefaultInfoReportID), true);
    ReadValue(&m_saveOldVersions, L"SaveOldVersions", true);
    ReadValue(&m_displayMostRecentAtAdditionals, L"DisplayMostRecentAtAdditionals", false);
    ReadValue(&m_htmlScriptFile, L"HtmlScriptFile", CString(kDefaultHtmlScriptFile), true);
    ReadValue(&m_htmlSetTextScript, L"HtmlSetTextScript", CString(kDefaultHtmlSetTextScript), true);
    ReadValue(&m_htmlGetTextScript, L"HtmlGetTextScript", CString(kDefaultHtmlGetTextScript), true);
    readList(&m_htmlSetTagsScript, L"HtmlSetTagsScript", kDefaultHtmlSetTags);
    ReadValue(&m_htmlSetReadOnlyScript, L"HtmlSetReadOnlyScript", CString(kDefaultSetReadOnlyScript), true);
    ReadValue(&m_htmlIsReadyScript, L"HtmlIsReadyScript", CString(kDefaultIsReadyScript), true);
    readOption(&m_htmlScriptLanguage, L"HtmlScriptLanguage", EScript__FromString, eScriptJ);
    ReadValue(&m_xmlScriptFile, L"XmlScriptFile", CString(kDefaultXmlScriptFile), true);
    ReadValue(&m_xmlPrototypeFile, L"XmlPrototypeFile", CString(kDefaultXmlPrototypeFile), true);
    ReadValue(&m_xmlPrepareToLeaveScript, L"XmlPrepareToLeaveScript", CString(kDefaultXmlPrepareToLeave), true);
    readOption(&m_xmlScriptLanguage, L"XmlScriptLanguage", EScript__FromString, eScriptJ);
    ReadValue(&m_wordTemplateFile, L"WordTemplateFile", CString(kDefaultWordTemplateFile), true);
    readList(&m_wordReportFieldNames, L"WordReportFieldNames", kDefaultWordReportFields);
    readList(&m_wordReadOnlyFields, L"WordReadOnlyFields", kDefaultWordReadOnlyFields);
    ReadValue(&m_wordStartupScript, L"WordStartupScript", CString(kDefaultWordStartupScript), true);
    ReadValue(&m_wordFinishScript, L"WordFinishScript", CString(), true);
}

void CReportSettingProfile::WriteValues() {
    WriteValue(L"ProfileName", m_profileName);
    WriteValue(L"RemoteType", ERemoteType__ToString(m_remoteType));
    WriteValue(L"BrowserURL", m_browserURL);
    WriteValue(L"BrowserScriptLanguage", EScript__ToString(m_browserScriptLanguage));
    WriteValue(L"BrowserSaveScript", m_browserSaveScript);
    WriteValue(L"BrowserSetTagsScript", m_browserSetTagsScript);
    WriteValue(L"BrowserIsReadyScript", m_browserIsReadyScript);
    WriteValue(L"BrowserSetReadOnlyScript", m_browserSetReadOnlyScript);
    WriteValue(L"BrowserHasChangedScript", m_browserHasChangedScript);
    WriteValue(L"SplitAreaContents", ESplitAreaContents__ToString(m_splitAreaContents));
    WriteValue(L"ControlTypeDetached", ECtrlTypeDetached__ToString(m_controlTypeDetached));
    WriteValue(L"InfoPatientStudy", m_infoPatientStudy);
    WriteValue(L"InfoResults", m_infoResults);
    WriteValue(L"InfoInterpretation", m_infoInterpretation);
    WriteValue(L"SkipEmptyInfoLines", m_skipEmptyInfoLines);
    WriteValue(L"AmendmentType", EAmendmentType__ToString(m_amendmentType));
    WriteValue(L"ControlTypeStructured", ECtrlTypeStructured__ToString(m_controlTypeStructured));
    WriteValue(L"InfoHtmlFile", m_infoHtmlFile);
    WriteValue(L"InfoReportID", m_infoReportID);
    WriteValue(L"SaveOldVersions", m_saveOldVersions);
    WriteValue(L"DisplayMostRecentAtAdditionals", m_displayMostRecentAtAdditionals);
    WriteValue(L"HtmlScriptFile", m_htmlScriptFile);
    WriteValue(L"HtmlSetTextScript", m_htmlSetTextScript);
    WriteValue(L"HtmlGetTextScript", m_htmlGetTextScript);
    WriteValue(L"HtmlSetTagsScript", m_htmlSetTagsScript);
    WriteValue(L"HtmlSetReadOnlyScript", m_htmlSetReadOnlyScript);
    WriteValue(L"HtmlIsReadyScript", m_htmlIsReadyScript);
    WriteValue(L"HtmlScriptLanguage", EScript__ToString(m_htmlScriptLanguage));
    WriteValue(L"XmlScriptFile", m_xmlScriptFile);
    WriteValue(L"XmlPrototypeFile", m_xmlPrototypeFile);
    WriteValue(L"XmlPrepareToLeaveScript", m_xmlPrepareToLeaveScript);
    WriteValue(L"XmlScriptLanguage", EScript__ToString(m_xmlScriptLanguage));
    WriteValue(L"WordTemplateFile", m_wordTemplateFile);
    WriteValue(L"WordReportFieldNames", m_wordReportFieldNames);
    WriteValue(L"WordReadOnlyFields", m_wordReadOnlyFields);
    WriteValue(L"WordStartupScript", m_wordStartupScript);
    WriteValue(L"WordFinishScript", m_wordFinishScript);
}

CString CReportSettingProfile::GetDescription() const {
    const bool local = CSettingMgr::Instance()->GetReportingLocal();
    const bool remote = !local;
    const bool hisRis = remote && m_remoteType == eRemoteHisRis;
    const bool browser = remote && m_remoteType == eRemoteBrowser;
    CString text;
    DescribeText(&text, L"ProfileName", m_profileName);
    if (remote) DescribeText(&text, L"RemoteType", ERemoteType__ToString(m_remoteType));
    if (browser) {
        DescribeList(&text, L"BrowserURL", m_browserURL);
        DescribeText(&text, L"BrowserScriptLanguage", EScript__ToString(m_browserScriptLanguage));
        DescribeText(&text, L"BrowserSaveScript", m_browserSaveScript);
        DescribeList(&text, L"BrowserSetTagsScript", m_browserSetTagsScript);
        DescribeText(&text, L"BrowserIsReadyScript", m_browserIsReadyScript);
        DescribeText(&text, L"BrowserSetReadOnlyScript", m_browserSetReadOnlyScript);
        DescribeText(&text, L"BrowserHasChangedScript", m_browserHasChangedScript);
    }
    if (local || m_remoteType == eRemoteHisRis)
        DescribeText(&text, L"SplitAreaContents", ESplitAreaContents__ToString(m_splitAreaContents));
    const bool html = (local && m_controlTypeStructured == eStructuredHtml) ||
                      (hisRis && m_controlTypeDetached == eDetachedHtml);
    if (html) {
        DescribeText(&text, L"HtmlScriptFile", m_htmlScriptFile);
        DescribeText(&text, L"HtmlSetTextScript", m_htmlSetTextScript);
        DescribeText(&text, L"HtmlGetTextScript", m_htmlGetTextScript);
        DescribeList(&text, L"HtmlSetTagsScript", m_htmlSetTagsScript);
        DescribeText(&text, L"HtmlSetReadOnlyScript", m_htmlSetReadOnlyScript);
        DescribeText(&text, L"HtmlIsReadyScript", m_htmlIsReadyScript);
        DescribeText(&text, L"HtmlScriptLanguage", EScript__ToString(m_htmlScriptLanguage));
    }
    if (local && m_controlTypeStructured == eStructuredXml) {
        DescribeText(&text, L"XmlScriptFile", m_xmlScriptFile);
        DescribeText(&text, L"XmlPrototypeFile", m_xmlPrototypeFile);
        DescribeText(&text, L"XmlPrepareToLeaveScript", m_xmlPrepareToLeaveScript);
        DescribeText(&text, L"XmlScriptLanguage", EScript__ToString(m_xmlScriptLanguage));
    }
    const bool word = (local && m_controlTypeStructured == eStructuredWord) ||
                      (hisRis && m_controlTypeDetached == eDetachedWord);
    if (word) {
        DescribeText(&text, L"WordTemplateFile", m_wordTemplateFile);
        DescribeList(&text, L"WordReportFieldNames", m_wordReportFieldNames);
        DescribeList(&text, L"WordReadOnlyFields", m_wordReadOnlyFields);
        DescribeText(&text, L"WordStartupScript", m_wordStartupScript);
        DescribeText(&text, L"WordFinishScript", m_wordFinishScript);
    }
    return text;
}

// ---- setters -------------------------------------------------------------------

void CReportSettingProfile::SetProfileName(const CString& v, bool n) { SetMember(&m_profileName, v, n, false); }
void CReportSettingProfile::SetRemoteType(int v, bool n) { SetMember(&m_remoteType, v, n); }
void CReportSettingProfile::SetBrowserURL(const RG<CString>& v, bool n) { SetMember(&m_browserURL, v, n); }
void CReportSettingProfile::SetBrowserScriptLanguage(int v, bool n) { SetMember(&m_browserScriptLanguage, v, n); }
void CReportSettingProfile::SetBrowserSaveScript(const CString& v, bool n) {
    SetMember(&m_browserSaveScript, v, n, false);
}
void CReportSettingProfile::SetBrowserSetTagsScript(const RG<CString>& v, bool n) {
    SetMember(&m_browserSetTagsScript, v, n);
}
void CReportSettingProfile::SetBrowserIsReadyScript(const CString& v, bool n) {
    SetMember(&m_browserIsReadyScript, v, n, false);
}
void CReportSettingProfile::SetBrowserSetReadOnlyScript(const CString& v, bool n) {
    SetMember(&m_browserSetReadOnlyScript, v, n, false);
}
void CReportSettingProfile::SetBrowserHasChangedScript(const CString& v, bool n) {
    SetMember(&m_browserHasChangedScript, v, n, false);
}
void CReportSettingProfile::SetSplitAreaContents(int v, bool n) { SetMember(&m_splitAreaContents, v, n); }
void CReportSettingProfile::SetControlTypeDetached(int v, bool n) { SetMember(&m_controlTypeDetached, v, n); }
void CReportSettingProfile::SetInfoPatientStudy(const RG<CString>& v, bool n) { SetMember(&m_infoPatientStudy, v, n); }
void CReportSettingProfile::SetInfoResults(const RG<CString>& v, bool n) { SetMember(&m_infoResults, v, n); }
void CReportSettingProfile::SetInfoInterpretation(const RG<CString>& v, bool n) {
    SetMember(&m_infoInterpretation, v, n);
}
void CReportSettingProfile::SetSkipEmptyInfoLines(bool v, bool n) { SetMember(&m_skipEmptyInfoLines, v, n); }
void CReportSettingProfile::SetAmendmentType(int v, bool n) { SetMember(&m_amendmentType, v, n); }
void CReportSettingProfile::SetControlTypeStructured(int v, bool n) { SetMember(&m_controlTypeStructured, v, n); }
void CReportSettingProfile::SetInfoHtmlFile(const CString& v, bool n) { SetMember(&m_infoHtmlFile, v, n, true); }
void CReportSettingProfile::SetInfoReportID(const CString& v, bool n) { SetMember(&m_infoReportID, v, n, false); }
void CReportSettingProfile::SetSaveOldVersions(bool v, bool n) { SetMember(&m_saveOldVersions, v, n); }
void CReportSettingProfile::SetDisplayMostRecentAtAdditionals(bool v, bool n) {
    SetMember(&m_displayMostRecentAtAdditionals, v, n);
}
void CReportSettingProfile::SetHtmlScriptFile(const CString& v, bool n) { SetMember(&m_htmlScriptFile, v, n, true); }
void CReportSettingProfile::SetHtmlSetTextScript(const CString& v, bool n) {
    SetMember(&m_htmlSetTextScript, v, n, false);
}
void CReportSettingProfile::SetHtmlGetTextScript(const CString& v, bool n) {
    SetMember(&m_htmlGetTextScript, v, n, false);
}
void CReportSettingProfile::SetHtmlSetTagsScript(const RG<CString>& v, bool n) {
    SetMember(&m_htmlSetTagsScript, v, n);
}
void CReportSettingProfile::SetHtmlSetReadOnlyScript(const CString& v, bool n) {
    SetMember(&m_htmlSetReadOnlyScript, v, n, false);
}
void CReportSettingProfile::SetHtmlIsReadyScript(const CString& v, bool n) {
    SetMember(&m_htmlIsReadyScript, v, n, false);
}
void CReportSettingProfile::SetHtmlScriptLanguage(int v, bool n) { SetMember(&m_htmlScriptLanguage, v, n); }
void CReportSettingProfile::SetXmlScriptFile(const CString& v, bool n) { SetMember(&m_xmlScriptFile, v, n, true); }
void CReportSettingProfile::SetXmlPrototypeFile(const CString& v, bool n) {
    SetMember(&m_xmlPrototypeFile, v, n, true);
}
void CReportSettingProfile::SetXmlPrepareToLeaveScript(const CString& v, bool n) {
    SetMember(&m_xmlPrepareToLeaveScript, v, n, false);
}
void CReportSettingProfile::SetXmlScriptLanguage(int v, bool n) { SetMember(&m_xmlScriptLanguage, v, n); }
void CReportSettingProfile::SetWordTemplateFile(const CString& v, bool n) {
    SetMember(&m_wordTemplateFile, v, n, true);
}
void CReportSettingProfile::SetWordReportFieldNames(const RG<CString>& v, bool n) {
    SetMember(&m_wordReportFieldNames, v, n);
}
void CReportSettingProfile::SetWordReadOnlyFields(const RG<CString>& v, bool n) {
    SetMember(&m_wordReadOnlyFields, v, n);
}
void CReportSettingProfile::SetWordStartupScript(const CString& v, bool n) {
    SetMember(&m_wordStartupScript, v, n, false);
}
void CReportSettingProfile::SetWordFinishScript(const CString& v, bool n) {
    SetMember(&m_wordFinishScript, v, n, false);
}
