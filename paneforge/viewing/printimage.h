// CPrintImage: the small modal dialog a viewport's print command shows
// before it prints the displayed image on one sheet: whether the page gets
// the patient header, and which printer (changed through the print-setup
// dialog), with whether that printer prints into a file (port "FILE:").
#pragma once

#include "platform/printing.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

// The file that a job for the printer into a file ("FILE:") goes to, asked
// for in a save dialog of ".prn" files; false when the user cancels.
bool AskPrintFile(CWnd* parent, CString* path);

class CPrintImage : public CUIDialogEx {
public:
    // Control ids of the dialog's template.
    static constexpr UINT IDD = 10007;
    static constexpr int IDC_HEADER = 133;
    static constexpr int IDC_PRINTER_SETUP = 136;
    static constexpr int IDC_TEXT = 1095;

    explicit CPrintImage(CWnd* parent);
    // Deletes the printer context it holds: callers use it only while the
    // dialog object lives, and never delete it themselves.
    ~CPrintImage() override;
    CPrintImage(const CPrintImage&) = delete;
    CPrintImage& operator=(const CPrintImage&) = delete;

    // The printer context: the system's default printer, asked for once,
    // or the printer last chosen in the setup dialog; null when the system
    // has no printer.
    HDC GetDefaultPrinter();
    // The chosen printer's name (a queue, a PDF file, or "FILE:").
    const CString& GetPrinterName() const { return m_strPrinter; }

    BOOL OnInitDialog() override;

    // Read by the print command after DoModal.
    bool m_bHeader = true;
    bool m_bPrintToFile = false;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnPrinterSetup();

    DECLARE_MESSAGE_MAP()

private:
    // Holds a new printer context, deleting the one before.
    void HoldPrinter(HDC printer, const CString& name, const CString& port);

    CUIControl<CButton> m_btnHeader, m_btnOk, m_btnCancel, m_btnSetup, m_btnHelp;
    CUIControl<CStatic> m_text;
    HDC m_hPrinter = nullptr;
    CString m_strPrinter;
};
