/*
 * Lets the user choose a printer and the header option for printing an image, and asks for a file
 * name when output goes to a file. The dialog owns one printer context at a time: HoldPrinter is
 * the one place that replaces or deletes it, and it updates the name and the print-to-file flag
 * along with it.
 */
#include "paneforge/viewing/printimage.h"

#include "paneforge/viewing/viewportids.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/printdlg.h"
#include "widgetry/msgstr.h"

namespace {

constexpr int kPrintImageHelpId = 57670; // ID_HELP

} // namespace

bool AskPrintFile(CWnd* parent, CString* path) {
    // Each filter is a label and a pattern separated by "|", and the list ends with "||".
    const CString filter = CUIMsgStr(NViewportIds::TEXT_PRN_FILES, 0).ToString() + L" (*.prn)|*.prn|" +
                           CUIMsgStr(NViewportIds::TEXT_ALL_FILES, 0).ToString() + L" (*.*)|*.*||";
    CFileDialog files(FALSE, L"prn", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent);
    // On cancel the caller's path is left as it was.
    if (files.DoModal() != IDOK) return false;
    *path = files.GetPathName();
    return true;
}

CPrintImage::CPrintImage(CWnd* parent) : CUIDialogEx(IDD, parent) {}

CPrintImage::~CPrintImage() { HoldPrinter(nullptr, CString(), CString()); }

void CPrintImage::HoldPrinter(HDC printer, const CString& name, const CString& port) {
    // The same handle may come back, and deleting it then would leave m_hPrinter pointing at a
    // dead context.
    if (m_hPrinter && m_hPrinter != printer) NPlat::DeleteDC(m_hPrinter);
    m_hPrinter = printer;
    m_strPrinter = name;
    m_bPrintToFile = printer && port == kPrintToFilePort;
}

HDC CPrintImage::GetDefaultPrinter() {
    // A context chosen in the setup dialog is kept; after a failed query the next call asks again.
    if (!m_hPrinter) {
        CPrintDialog dialog(FALSE, 0, nullptr);
        if (dialog.GetDefaults() && dialog.GetPrinterDC())
            HoldPrinter(dialog.GetPrinterDC(), dialog.GetDeviceName(), dialog.GetPortName());
    }
    return m_hPrinter;
}

void CPrintImage::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_HEADER, m_btnHeader);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_PRINTER_SETUP, m_btnSetup);
    DDX_Control(dx, kPrintImageHelpId, m_btnHelp);
    DDX_Control(dx, IDC_TEXT, m_text);
    int header = m_bHeader ? 1 : 0;
    DDX_Check(dx, IDC_HEADER, header);
    m_bHeader = header != 0;
}

BOOL CPrintImage::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_text.InitSizing(0, 0, 100, 0);
    m_btnHeader.InitSizing(0, 0, 0, 0);
    m_btnOk.InitSizing(0, 100, 0, 100);
    m_btnCancel.InitSizing(50, 100, 50, 100);
    m_btnSetup.InitSizing(100, 100, 100, 100);
    m_btnHelp.InitSizing(100, 100, 100, 100);
    return TRUE;
}

void CPrintImage::OnPrinterSetup() {
    CPrintDialog dialog(TRUE, PD_RETURNDC, this);
    dialog.m_pd.hDC = m_hPrinter;
    // Cancelling, or getting no context, keeps the printer held so far.
    if (dialog.DoModal() != IDOK || !dialog.GetPrinterDC()) return;
    HoldPrinter(dialog.GetPrinterDC(), dialog.GetDeviceName(), dialog.GetPortName());
}

BEGIN_MESSAGE_MAP(CPrintImage, CUIDialogEx)
ON_BN_CLICKED(IDC_PRINTER_SETUP, OnPrinterSetup)
END_MESSAGE_MAP()
