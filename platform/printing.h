// Printer device contexts: the printing part of GDI that sheet printing uses
// (documents, pages, device facts, a window-to-viewport mapping, text
// drawing and measuring, lines and stretched bitmaps).
//
// A printer is named as a CUPS queue (an empty name is the default queue),
// or as a file: a name ending in ".pdf" (any case) is the path of a PDF file
// to print into. The drawing itself happens in the print module
// libLvPlatformPrint.so (Qt print support), loaded beside this library on
// first use, so that programs that never print never load Qt.
#pragma once

#include "platform/cstring.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

#include <vector>

namespace NPlat {
class IPrinterDevice;
}

// A printer handle: created by NPlat::CreatePrinterDC, owned by its creator.
using HDC = NPlat::IPrinterDevice*;

namespace NPlat {

// A handle for the printer; null with the last error set when the print
// module cannot be loaded. Whether the printer is there shows at StartDoc.
HDC CreatePrinterDC(const CString& printerName);
bool DeleteDC(HDC printer);
// The name the printer handle was created for.
CString GetPrinterName(HDC printer);

// The printer that needs no choosing: the destination that LPDEST or else
// PRINTER names (as for lp), else the CUPS default queue; empty when there
// is none (or the print module cannot be loaded).
CString GetDefaultPrinterName();
// The CUPS queues the print server offers, in its order; empty when it
// offers none or cannot be reached.
std::vector<CString> EnumPrinterNames();

// Whether a last error of StartDoc says that the print server could not be
// reached (refused, unreachable, timed out) or refused access.
bool IsPrintServerUnavailable(DWORD error);
bool IsPrintAccessDenied(DWORD error);

// The device-context object of a print job, attached to a printer handle
// that stays its creator's. Results follow GDI: StartDoc gives a job
// number above 0, the page and document calls a value above 0, and a value
// of 0 or below is a failure with the last error set.
class CPrinterDC {
public:
    CPrinterDC() = default;
    ~CPrinterDC() = default;
    CPrinterDC(const CPrinterDC&) = delete;
    CPrinterDC& operator=(const CPrinterDC&) = delete;

    bool Attach(HDC printer);
    HDC Detach();
    HDC GetSafeHdc() const { return m_hDC; }

    // Starts a document; with outputFile not empty the job goes into that
    // file (as PDF) instead of to the printer.
    int StartDoc(const CString& documentName, const CString& outputFile = CString());
    int EndDoc();
    int AbortDoc();
    int StartPage();
    int EndPage();

    int GetDeviceCaps(int index) const;
    int SetMapMode(int mode);
    void SetWindowOrg(int x, int y);
    void SetWindowExt(int cx, int cy);
    void SetViewportOrg(int x, int y);
    void SetViewportExt(int cx, int cy);
    UINT SetTextAlign(UINT flags);

    // Draws or, with DT_CALCRECT, measures text in logical units; returns
    // the text height (0 on failure). Measuring sets the rectangle's right
    // and bottom edges to the text's extent.
    int DrawText(const CString& text, RECT* rect, UINT format);
    void MoveTo(int x, int y);
    bool LineTo(int x, int y);
    // Stretches a device-independent bitmap (8 bits with its colour table,
    // 24 or 32 bits; rows padded to 4 bytes) into the destination
    // rectangle; the number of rows drawn, or GDI_ERROR.
    int StretchDIBits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

private:
    HDC m_hDC = nullptr;
    POINT m_current{0, 0};
};

} // namespace NPlat
