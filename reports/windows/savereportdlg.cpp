/*
 * Sets up the question's buttons and ends the dialog with the id of the one pressed. The template
 * holds the buttons for the case of further reports; for the last report OnInitDialog removes two
 * of them and moves two others into their places.
 */
#include "reports/windows/savereportdlg.h"

#include "reports/reportsres.h"

CSaveReportDlg::CSaveReportDlg(CWnd* parent, bool moreToFollow, const CString& reportTitle)
    : CUIDialogEx(NReportsRes::kTemplateSaveReport, parent), m_reportTitle(reportTitle), m_moreToFollow(moreToFollow) {}

void CSaveReportDlg::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlSaveIcon, m_icon);
    DDX_Control(dx, NReportsRes::kCtrlSaveTitle, m_title);
    DDX_Control(dx, NReportsRes::kSaveThis, m_save);
    DDX_Control(dx, NReportsRes::kSaveNotThis, m_dontSave);
    DDX_Control(dx, NReportsRes::kSaveAll, m_saveAll);
    DDX_Control(dx, NReportsRes::kSaveNoneLeave, m_leave);
    DDX_Control(dx, NReportsRes::kSaveCancel, m_cancel);
}

BOOL CSaveReportDlg::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_title.SetWindowText(m_reportTitle);
    m_icon.InitSizing(0, 0, 0, 0);
    m_title.InitSizing(0, 0, 100, 0);
    m_saveAll.InitSizing(100, 100, 100, 100);
    m_leave.InitSizing(100, 100, 100, 100);
    if (!m_moreToFollow) {
        // The answers for further reports give way to the ones for this report.
        const CRect saveAll = CUIWndMove::RemoveControl(&m_saveAll);
        m_save.MoveWindow(&saveAll, TRUE);
        const CRect leave = CUIWndMove::RemoveControl(&m_leave);
        m_dontSave.MoveWindow(&leave, TRUE);
    }
    // Sizing for the buttons that may have moved is set up after the move, so that it applies to
    // their final places.
    m_save.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    m_dontSave.InitSizing(100, 100, 100, 100);
    return TRUE;
}

// The message map sends the whole id range from kSaveThis to kSaveCancel here, so the answers' ids
// must stay contiguous.
void CSaveReportDlg::OnAnswer(UINT id) { EndDialog(static_cast<int>(id)); }

BEGIN_MESSAGE_MAP(CSaveReportDlg, CUIDialogEx)
ON_COMMAND_RANGE(NReportsRes::kSaveThis, NReportsRes::kSaveCancel, OnAnswer)
END_MESSAGE_MAP()
