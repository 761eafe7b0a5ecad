#include "reports/windows/studyreportdlg.h"

CStudyReportDlg::CStudyReportDlg(CReportSettingProfile* profile) : m_profile(profile) {}

CStudyReportDlg::~CStudyReportDlg() = default;

bool CStudyReportDlg::Create(CWnd* parent) { return CDialog::Create(GetTemplateID(), parent) != FALSE; }
