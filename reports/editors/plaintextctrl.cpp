/*
 * Edits and prints a plain text report in a dialog with one edit control. The text lives in
 * m_strText, in the control's form with carriage returns, and UpdateData moves it to the window
 * and back; SetText and GetText convert at the boundary, so callers deal in bare line feeds. Calls
 * made before the window exists work on the members alone, and OnInitDialog brings the control in
 * line with them.
 */
#include "reports/editors/plaintextctrl.h"

#include "basecraft/sheetprint.h"
#include "basecraft/strutil.h"
#include "paneforge/viewing/printimage.h"
#include "platform/printing.h"
#include "platform/ui/printdlg.h"
#include "reports/reportsres.h"
#include "widgetry/messageboxes.h"

#include <memory>

namespace {
// Two below the edit control's own limit of an editable report.
constexpr int kTextLimit = 10238;
} // namespace

CPlainTextCtrl::CPlainTextCtrl(bool readOnly, CReportSettingProfile* profile)
    : CMultiLineEditCtrl(profile), m_bReadOnly(readOnly) {
    DisableArrowKeys(true);
}

CPlainTextCtrl::~CPlainTextCtrl() {
    // Done here and not left to a base class, because m_edit and this class's overrides still
    // exist at this point.
    if (GetSafeHwnd()) DestroyWindow();
}

bool CPlainTextCtrl::CreateEditor(CWnd* parent) {
    return CDialog::Create(NReportsRes::kTemplatePlainTextEditor, parent) != FALSE;
}

void CPlainTextCtrl::DoDataExchange(CDataExchange* dx) {
    CMultiLineEditCtrl::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlPlainText, m_edit);
    // UpdateData(FALSE) copies m_strText into the control, UpdateData(TRUE) copies the control's
    // text back.
    DDX_Text(dx, NReportsRes::kCtrlPlainText, m_strText);
}

BOOL CPlainTextCtrl::OnInitDialog() {
    CMultiLineEditCtrl::OnInitDialog();
    m_edit.InitSizing(0, 0, 100, 100);
    SetReadOnly(m_bReadOnly);
    // Filling the control is not an edit.
    m_bChanged = false;
    return TRUE;
}

void CPlainTextCtrl::SetReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    // Without a window only the wish is recorded; OnInitDialog calls again with the stored flag
    // once the control exists.
    if (!m_edit.GetSafeHwnd()) return;
    if (readOnly)
        m_edit.SendMessage(EM_SETREADONLY, 1, 0);
    else
        m_edit.SendMessage(EM_LIMITTEXT, kTextLimit, 0);
}

EEditStatus CPlainTextCtrl::GetEditStatus() { return m_bChanged ? eEditChanged : eEditUnchanged; }

bool CPlainTextCtrl::GetIsReadyToLeave(CString) { return true; }

bool CPlainTextCtrl::SetText(CString text, CDStudy*, const NDcm::CSet*, CDInterpretation*) {
    NGStrUtil::InsertCRs(&text);
    m_strText = text;
    if (GetSafeHwnd()) UpdateData(FALSE);
    // Cleared after the control is filled, so that a change notice raised by the filling does not
    // count as the user's edit.
    m_bChanged = false;
    return true;
}

bool CPlainTextCtrl::GetText(CString* text) {
    if (GetSafeHwnd()) UpdateData(TRUE);
    // Works on a copy, so m_strText keeps its carriage returns for the control and for printing.
    // "a\r\n\r\n" is returned as "a".
    CString out = m_strText;
    NGStrUtil::RemoveCRs(&out);
    while (out.Right(1) == L"\n") out = out.Left(out.GetLength() - 1);
    *text = out;
    return true;
}

bool CPlainTextCtrl::Print(const CString& header, HDC printerDC, CString printerName) {
    // Both a cancelled and a failed print return false; this flag tells them apart, so it is reset
    // before each attempt.
    m_printCancelled = false;
    if (GetSafeHwnd()) UpdateData(TRUE);
    // Without a context handed on, the named printer's own (deleted with the job).
    std::unique_ptr<NPlat::IPrinterDevice, bool (*)(HDC)> own(nullptr, NPlat::DeleteDC);
    // Only a context made here goes into own and is deleted on return; one that was passed in
    // remains the caller's.
    if (!printerDC && !printerName.IsEmpty()) {
        own.reset(NPlat::CreatePrinterDC(printerName));
        printerDC = own.get();
    }
    if (!printerDC) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrNoPrinter, NReportsRes::kStrPrintCaption, NReportsRes::kBoxOk, this);
        return false;
    }
    // The printer into a file prints where the user names.
    CString outputFile;
    if (NPlat::GetPrinterName(printerDC) == kPrintToFilePort && !AskPrintFile(this, &outputFile)) {
        m_printCancelled = true;
        return false;
    }
    // Declared after own, so it is destroyed first, while the printer context it was given still
    // exists.
    CGDriveWP sheet;
    if (sheet.InitJob(printerDC, L"Ostrel Print", outputFile) <= 0) {
        NUIWndUtils::MessageBoxW(NReportsRes::kStrPrintJobFailed, NReportsRes::kStrPrintCaption, NReportsRes::kBoxOk,
                                 this);
        return false;
    }
    sheet.SetFlags(0);
    sheet.SetHeader(header);
    sheet.SetReport(m_strText);
    // Success needs both the sheet and the end of the job to report a positive result. A sheet
    // that fails aborts the job instead of ending it.
    if (sheet.PrintSheet() > 0) return sheet.EndJob() > 0;
    sheet.AbortJob();
    return false;
}

void CPlainTextCtrl::OnChangeText() { m_bChanged = true; }

// A start of -1 removes the selection, so that the first key typed after the control gains focus
// does not replace marked text.
void CPlainTextCtrl::OnSetFocusText() { m_edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), -1); }

BEGIN_MESSAGE_MAP(CPlainTextCtrl, CMultiLineEditCtrl)
ON_EN_CHANGE(NReportsRes::kCtrlPlainText, OnChangeText)
ON_CONTROL(EN_SETFOCUS, NReportsRes::kCtrlPlainText, OnSetFocusText)
END_MESSAGE_MAP()
