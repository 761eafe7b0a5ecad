/*
 * Creates the window first and gives it its text after, so m_title must be filled in by the time
 * Create runs.
 */
#include "reports/windows/studyreportdlg.h"

CStudyReportDlg::CStudyReportDlg(CReportSettingProfile* profile) : m_profile(profile) {}

CStudyReportDlg::~CStudyReportDlg() = default;

bool CStudyReportDlg::Create(CWnd* parent) {
    if (!CDialog::Create(GetTemplateID(), parent)) return false;
    // The title names the report's tab.
    SetWindowText(m_title);
    return true;
}
