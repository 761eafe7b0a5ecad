/*
 * Offers the reports of several report windows in one check list and hands back the ticked studies
 * together with a printer. The list is filled once, when the dialog opens; each item carries its
 * study pointer, which OnOK turns back into the selection. The printer comes from the setup button
 * or, failing that, from the system default when a getter first needs it. The dialog owns the
 * device context throughout.
 */
#include "reports/windows/printreportdlg.h"

#include "reports/reportsres.h"
#include "reports/windows/reportmonitorwnd.h"

#include "platform/ui/printdlg.h"

CPrintReportDlg::CPrintReportDlg(CWnd* parent, std::vector<CReportMonitorWnd*> windows, const RG<CDStudy*>& selected)
    : CUIDialogEx(NReportsRes::kTemplatePrintReport, parent), m_windows(std::move(windows)), m_selected(selected) {}

CPrintReportDlg::~CPrintReportDlg() { ReleasePrinter(); }

void CPrintReportDlg::ReleasePrinter() {
    if (m_printerDC) NPlat::DeleteDC(m_printerDC);
    m_printerDC = nullptr;
}

void CPrintReportDlg::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlHelp, m_btnHelp);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, NReportsRes::kCtrlPrinterSetup, m_btnPrinter);
    DDX_Control(dx, NReportsRes::kCtrlPrintPlaceholder, m_placeholder);
}

BOOL CPrintReportDlg::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_placeholder.InitSizing(0, 0, 100, 100);
    for (CUIWndMove* button : {static_cast<CUIWndMove*>(&m_btnHelp), static_cast<CUIWndMove*>(&m_btnOK),
                               static_cast<CUIWndMove*>(&m_btnCancel), static_cast<CUIWndMove*>(&m_btnPrinter)})
        button->InitSizing(100, 100, 100, 100);
    const CRect area = CUIWndMove::RemoveControl(&m_placeholder);
    // LBS_HASSTRINGS is needed because an owner-drawn list box otherwise keeps the pointer given
    // to AddString instead of the text. Without LBS_SORT the items stay in window and report
    // order.
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, area, this,
                  NReportsRes::kCtrlPrintList);
    m_list.InitSizing(0, 0, 100, 100);
    for (CReportMonitorWnd* window : m_windows) {
        RG<CDStudy*> studies;
        RG<CString> titles;
        window->CollectStudies(&studies, &titles);
        for (int i = 0; i < studies.GetSize(); ++i) {
            const int item = m_list.AddString(titles[i]);
            m_list.SetItemData(item, reinterpret_cast<DWORD_PTR>(studies[i]));
            bool checked = false;
            // Stops at the first match: with studies A, B, C offered and B selected, only the
            // second item starts checked.
            for (int j = 0; j < m_selected.GetSize() && !checked; ++j) checked = m_selected[j] == studies[i];
            m_list.SetCheck(item, checked ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    return TRUE;
}

void CPrintReportDlg::OnOK() {
    // The preselection is replaced only here, so after Cancel GetSelected still returns the
    // studies passed in.
    m_selected.RemoveAll();
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetCheck(i) == BST_CHECKED) m_selected.Add(reinterpret_cast<CDStudy*>(m_list.GetItemData(i)));
    CUIDialogEx::OnOK();
}

void CPrintReportDlg::OnPrinterSetup() {
    CPrintDialog setup(TRUE, PD_RETURNDC, this);
    if (setup.DoModal() != IDOK) return;
    // Released only after the setup was confirmed, so cancelling it keeps the printer chosen
    // earlier.
    ReleasePrinter();
    m_printerDC = setup.GetPrinterDC();
    m_printerName = setup.GetDeviceName();
}

// The returned handle stays with the dialog: callers must not delete it, and it is gone after
// another confirmed printer setup or once the dialog is destroyed. A failed lookup of the default
// is tried again on the next call.
HDC CPrintReportDlg::GetPrinterDC() {
    if (!m_printerDC) {
        CPrintDialog defaults(FALSE);
        if (defaults.GetDefaults()) m_printerDC = defaults.GetPrinterDC();
    }
    return m_printerDC;
}

CString CPrintReportDlg::GetPrinterName() {
    if (m_printerName.IsEmpty()) {
        CPrintDialog defaults(TRUE);
        if (defaults.GetDefaults()) m_printerName = defaults.GetDeviceName();
    }
    return m_printerName;
}

BEGIN_MESSAGE_MAP(CPrintReportDlg, CUIDialogEx)
ON_BN_CLICKED(NReportsRes::kCtrlPrinterSetup, OnPrinterSetup)
END_MESSAGE_MAP()
