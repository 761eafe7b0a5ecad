// CPrintDialog: the printer choice of the system. GetDefaults takes the
// printer that needs no choosing; DoModal (print setup) lets the user pick
// one of the print server's queues or the "FILE:" entry, whose jobs go into
// a file the program asks for. Without a window toolkit DoModal ends at
// once as cancelled.
#pragma once

#include "platform/cstring.h"
#include "platform/printing.h"
#include "platform/ui/uitypes.h"

class CWnd;

constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_PRINTSETUP = 0x00000040;

// The port, and the name in the setup dialog, of the printer that prints
// into a file.
inline constexpr const wchar_t* kPrintToFilePort = L"FILE:";

struct PRINTDLGW {
    DWORD Flags = 0;
    // In: the printer preset in the setup dialog. Out, with PD_RETURNDC: a
    // new printer handle for the choice, which the caller then owns.
    HDC hDC = nullptr;
};

class CPrintDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly, DWORD flags = 0, CWnd* parent = nullptr);
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;
    virtual ~CPrintDialog() = default;

    // IDOK with a printer chosen, else IDCANCEL.
    virtual INT_PTR DoModal();
    // The default printer without asking; false when the system has none.
    BOOL GetDefaults();
    // The handle made for the choice (PD_RETURNDC), null otherwise.
    HDC GetPrinterDC() const { return m_pd.hDC; }
    // The chosen printer: a queue, a PDF file or "FILE:".
    CString GetDeviceName() const { return m_strDevice; }
    // "FILE:" for the file entry, the file for a PDF file, else the queue.
    CString GetPortName() const;

    PRINTDLGW m_pd;

private:
    // Takes the printer, making a handle for it when asked to.
    bool Choose(const CString& name);

    CWnd* m_pParent;
    CString m_strDevice;
};
