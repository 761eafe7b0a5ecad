// CGDriveWP: prints one sheet: a titled box "Patient Demographics" at the
// top, below it an image scaled to the page, below that a titled box
// "Report", and a left and a right footer at the bottom; any part may be
// left out. After InitJob the page is 1000 logical units wide, y growing
// downwards. Calling order: InitJob; the Set... calls and PreprocessFooter
// (the measuring ones need the job); PrintSheet; EndJob, or AbortJob after a
// failure.
#pragma once

#include "platform/cstring.h"
#include "platform/printing.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

class CGDriveWP {
public:
    // Parts of the sheet (m_dwFlags).
    enum : DWORD { FlagHeader = 0x1, FlagBitmap = 0x2, FlagReport = 0x4, FlagFooter = 0x8 };

    CGDriveWP();
    CGDriveWP(const CGDriveWP&) = delete;
    CGDriveWP& operator=(const CGDriveWP&) = delete;
    // Aborts a job still open.
    ~CGDriveWP();

    // Starts a document on the printer (which stays the caller's), into
    // outputFile when that is not empty; true when it started.
    int InitJob(HDC printer, CString documentName, CString outputFile);
    void SetHeader(const CString& text);
    void SetReport(const CString& text);
    // A top-down device-independent bitmap; bits and info must stay valid
    // until PrintSheet has run. Only the height of rect is used: the space
    // the image takes on the page (0: as much as it needs).
    void SetBitmap(const void* bits, const BITMAPINFO* info, const CRect& rect);
    void SetFooter(const CString& left, const CString& right);
    // Fills "%d", "%t" and "%u" of the footers with the date, the time and
    // user, and measures them.
    void PreprocessFooter(CString user);
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    DWORD GetFlags() const { return m_dwFlags; }
    bool GetPageSizeInMm(int* width, int* height);
    CRect GetAvailableRect() const;
    int GetPageHeight() const { return m_nPageHeight; }
    int PrintSheet();
    int EndJob();
    int AbortJob();

private:
    int DrawBoxedText(const CString& title, const CString& text, CRect& box, UINT format);
    int GetRemainingHeight() const;
    double GetScale() const;
    bool ReportFits() const;
    int ImageWidth() const;
    int ImageHeight() const;

    const void* m_pBits = nullptr;
    const BITMAPINFO* m_pBitmapInfo = nullptr;
    CString m_strReport;
    CString m_strHeader;
    CString m_strFooterLeft;
    CString m_strFooterRight;
    DWORD m_dwFlags = 0;
    NPlat::CPrinterDC* m_pDC = nullptr;
    int m_nPageWidth = 1000;
    LONG m_nPageHeight = 0;
    int m_nGap = 5;
    CRect m_rcHeader;
    CRect m_rcReport;
    CRect m_rcFooterLeft;
    CRect m_rcFooterRight;
    CRect m_rcBitmap;
};
