/*
 * Ties an editor to one report of one study and turns edited text into a report version stored
 * there. The editor keeps the report's UID, not a pointer, and looks the report up in the study at
 * each use. Showing sets the study and the UID first; saving and verifying then work on whatever
 * those two lead to.
 */
#include "reports/editors/reporteditor.h"

#include "basecraft/eventlog.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "reports/settings/reportsettingprofile.h"
#include "tagstream/tags.h"
#include "tagwidgets/username.h"

CReportEditor::CReportEditor() = default;

CReportEditor::~CReportEditor() = default;

void CReportEditor::MarkReportVerified() {
    CDStructuredReport* report = GetStructuredReport();
    if (!report) return;
    // A stored report, unchanged since, is signed as a new version of itself.
    if (report->GetDataStatus() == NDcm::dataUnchanged) report->CreateInstanceUID();
    report->MarkVerified(NVevavAzo::GetUserNameW(), NVevavAzo::GetUserOrganization());
}

CDStructuredReport* CReportEditor::GetStructuredReport() {
    if (!m_reportUID.IsValid() || !m_study) return nullptr;
    return m_study->FindStructuredReport(m_reportUID);
}

void CReportEditor::SetReportUID(const CDDicomIOD* report) {
    // A null report stores a blank UID, which GetStructuredReport answers with null.
    m_reportUID = report ? report->GetInstanceUID() : CGUID();
}

CMultiLineEditCtrl::CMultiLineEditCtrl(CReportSettingProfile* profile) : m_profile(profile) {}

CMultiLineEditCtrl::~CMultiLineEditCtrl() = default;

bool CMultiLineEditCtrl::SaveReport() {
    CString text;
    // The text is read before a report is made, so a failed read adds nothing to the study.
    if (!GetText(&text)) return false;
    CDStructuredReport* report = GetStructuredReport();
    CGUID uid;
    // The report shown goes in and the new one comes out through the same variable; it is null as
    // well when there is no study.
    CreateReportVersion(&uid, m_profile, m_study, &report);
    if (!report) {
        NGEventLog::Log(NGEventLog::Error, 31745, NGEventLog::CMessage(L"Could not create new report"));
        return false;
    }
    if (uid.IsValid()) report->SetInstanceUID(uid);
    // The content date and time become now with the text.
    report->SetSimpleReport(text);
    report->UpdateImageReferences();
    return true;
}

bool CMultiLineEditCtrl::ShowStudyReport(CDStudy* study, const NDcm::CSet* tagSet) {
    m_study = study;
    if (GetSafeHwnd()) ShowWindow(SW_SHOW);
    SetReportUID(study ? CDStructuredReport::FindMainOstrelReport(study) : nullptr);
    CString text;
    // Without a main report the text stays empty and is still set, so the text of the study shown
    // before does not linger.
    if (CDStructuredReport* report = GetStructuredReport()) report->GetSimpleReport(&text);
    return SetText(text, study, tagSet, nullptr);
}

void CreateReportVersion(CGUID* uid, const CReportSettingProfile* profile, CDStudy* study,
                         CDStructuredReport** report) {
    // The input is kept aside before both results are cleared, so an early return below reports no
    // new version.
    CDStructuredReport* shown = *report;
    *report = nullptr;
    *uid = CGUID();
    if (!study) return;
    int series = study->GetNewSeriesNumber();
    int instance = 0;
    if (shown) {
        int value = 0;
        if (shown->GetValue(NDcm::tagSeriesNumber, &value)) series = value;
        // The reset keeps the series number from passing for an instance number. A shown instance
        // 4 is followed by 5.
        value = 0;
        shown->GetValue(NDcm::tagInstanceNumber, &value);
        instance = value + 1;
        // Kept versions keep their UIDs; otherwise the new version takes the shown one's.
        if (!(profile && profile->GetSaveOldVersions())) *uid = shown->GetInstanceUID();
    }
    std::unique_ptr<CDStructuredReport> made = CDStructuredReport::CreateInstance(series, instance);
    if (!made) return;
    // The plain pointer is taken before the move, which leaves made empty.
    CDStructuredReport* added = made.get();
    if (study->AddStructuredReport(std::move(made))) *report = added;
}
