// Printing one sheet: measuring the boxes, scaling the image into the space
// they leave, and drawing header, image, report and footers.
#include "basecraft/sheetprint.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "platform/lasterror.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Text formats: boxes measure and draw with word breaks, expanded tabs and
// edit-control line breaking; titles are single lines.
constexpr UINT kMeasureFormat =
    DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL | DT_CALCRECT; // 0x2D50
// Derived from the measuring format so that both wrap text at the same places; if the two drifted
// apart, a box measured in SetHeader or SetReport would no longer fit the text drawn into it.
constexpr UINT kDrawFormat = kMeasureFormat & ~DT_CALCRECT; // 0x2950
constexpr UINT kDrawRightFormat = kDrawFormat | DT_RIGHT; // 0x2952
constexpr UINT kTitleFormat = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX; // 0x920
constexpr UINT kTitleMeasureFormat = kTitleFormat | DT_CALCRECT; // 0xD20

const wchar_t kHeaderTitle[] = L"Patient Demographics";
const wchar_t kReportTitle[] = L"Report";
const wchar_t kTruncated[] = L"<--Truncated-->";

void LogInfo(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information)) NGEventLog::Log(NGEventLog::Information, id, message);
}

// Logs a failed printing call with the text of its error.
void LogFailure(int id, const wchar_t* format, DWORD error) {
    if (!NGEventLog::IsBeingLogged(NGEventLog::Error)) return;
    // FormatLastError takes no argument, so the code has to be put back as the last error just
    // before the call.
    NPlat::SetLastError(error);
    NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << NGUtil::FormatLastError());
}

} // namespace

CGDriveWP::CGDriveWP() = default;

CGDriveWP::~CGDriveWP() {
    if (m_pDC) AbortJob();
}

// A job still open is aborted first. When the start fails, the new context stays attached until
// AbortJob, the next InitJob or the destructor releases it, and the last error tells the caller
// the reason.
int CGDriveWP::InitJob(HDC printer, CString documentName, CString outputFile) {
    if (m_pDC) AbortJob();
    m_pDC = new NPlat::CPrinterDC;
    m_pDC->Attach(printer);
    if (m_pDC->StartDoc(documentName, outputFile) > 0) {
        const int xres = m_pDC->GetDeviceCaps(HORZRES);
        const int yres = m_pDC->GetDeviceCaps(VERTRES);
        if (xres > 0 && yres > 0) {
            m_nPageWidth = 1000;
            // The height is scaled by the factor that makes the width 1000, which keeps the
            // proportions of the pixel grid. A page of 4800 by 6800 pixels gets 6800 * 1000 / 4800
            // = 1416 units; the product is formed in 64 bits so that it cannot overflow.
            m_nPageHeight = static_cast<LONG>(static_cast<long long>(yres) * 1000 / xres);
            LogInfo(10554, NGEventLog::CMessage(L"DriveWP: page XRes=%1 page YRes=%2 page XSize=%3 page YSize=%4")
                               << xres << yres << m_nPageWidth << m_nPageHeight);
            // The mapping mode has to be set before the extents, because GDI ignores new extents
            // in its fixed modes. With positive extents on both axes, y grows downwards.
            m_pDC->SetMapMode(MM_ANISOTROPIC);
            m_pDC->SetWindowExt(m_nPageWidth, m_nPageHeight);
            m_pDC->SetViewportExt(xres, yres);
            m_pDC->SetWindowOrg(0, 0);
            m_pDC->SetViewportOrg(0, 0);
            m_pDC->SetTextAlign(TA_LEFT | TA_TOP);
            return true;
        }
        // A device without a page cannot print the sheet.
        m_pDC->AbortDoc();
        // StartDoc succeeded on this path, so an error is set by hand for the shared failure code
        // below to read.
        NPlat::SetLastError(ENODEV);
    }
    // Saved at once, since the logging calls that follow may change the last error; it is restored
    // before returning.
    const DWORD error = NPlat::GetLastError();
    LogFailure(10551, L"print: StartDoc() failed: %1", error);
    if (NPlat::IsPrintServerUnavailable(error) && NGEventLog::IsBeingLogged(NGEventLog::Error)) {
        NGEventLog::Log(NGEventLog::Error, 10552, NGEventLog::CMessage(L"unable to connect to Network printer"));
        NGEventLog::Log(
            NGEventLog::Error, 10553,
            NGEventLog::CMessage(L"to resolve the issue, add the %1 user to the Printer Server's user database")
                << NGUserInfo::GetUserNameW());
    }
    if (NPlat::IsPrintAccessDenied(error) && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13210,
                        NGEventLog::CMessage(
                            L"Access denied. Please check whether the print service has access rights to the printer"));
    NPlat::SetLastError(error);
    return false;
}

// Needs an open job: the box starts with no height and DrawBoxedText moves its bottom edge to suit
// the text. Without a job it stays at height 0.
void CGDriveWP::SetHeader(const CString& text) {
    m_strHeader = text;
    m_dwFlags |= FlagHeader;
    m_rcHeader.SetRect(0, 0, m_nPageWidth, 0);
    const int height = DrawBoxedText(kHeaderTitle, m_strHeader, m_rcHeader, kMeasureFormat);
    LogInfo(10549, NGEventLog::CMessage(L"DriveWP: htHeader = %1") << height);
}

void CGDriveWP::SetReport(const CString& text) {
    m_strReport = text;
    m_dwFlags |= FlagReport;
    m_rcReport.SetRect(0, 0, m_nPageWidth, 0);
    const int height = DrawBoxedText(kReportTitle, m_strReport, m_rcReport, kMeasureFormat);
    LogInfo(10550, NGEventLog::CMessage(L"DriveWP: htReport = %1") << height);
}

// Keeps the two pointers without copying what they point to. GetScale and PrintSheet read the
// image size through info later.
void CGDriveWP::SetBitmap(const void* bits, const BITMAPINFO* info, const CRect& rect) {
    m_pBits = bits;
    m_pBitmapInfo = info;
    m_rcBitmap = rect;
    m_dwFlags |= FlagBitmap;
}

// Measures nothing: the footer rectangles get their height in PreprocessFooter, and until then
// GetRemainingHeight sets aside no more than the gap for them.
void CGDriveWP::SetFooter(const CString& left, const CString& right) {
    m_strFooterLeft = left;
    m_strFooterRight = right;
    m_dwFlags |= FlagFooter;
}

void CGDriveWP::PreprocessFooter(CString user) {
    SYSTEMTIME st;
    NPlat::GetLocalTime(&st);
    const COleDateTime now(st);
    const CString date = NGStrUtil::GetFormattedDate(now, LOCALE_USER_DEFAULT, 0);
    const CString time = NGStrUtil::GetFormattedTime(now, LOCALE_USER_DEFAULT, 0);
    // The user name goes in last, so a "%d" or "%t" inside it is left as it stands. The replacing
    // comes before the measuring because it changes the length of the text.
    for (CString* footer : {&m_strFooterLeft, &m_strFooterRight}) {
        footer->Replace(L"%d", date);
        footer->Replace(L"%t", time);
        footer->Replace(L"%u", user);
    }
    int height = 0;
    if (m_pDC) {
        m_rcFooterLeft.SetRect(0, 0, m_nPageWidth, 0);
        m_pDC->DrawText(m_strFooterLeft, &m_rcFooterLeft, kMeasureFormat);
        m_rcFooterRight.SetRect(0, 0, m_nPageWidth, 0);
        m_pDC->DrawText(m_strFooterRight, &m_rcFooterRight, kMeasureFormat | DT_RIGHT);
        // Measuring may have narrowed the rectangle to the text. The full page width is restored
        // so that DT_RIGHT aligns the footer with the right edge of the page when it is drawn.
        m_rcFooterRight.left = 0;
        m_rcFooterRight.right = m_nPageWidth;
        height = std::max(m_rcFooterLeft.Height(), m_rcFooterRight.Height());
    }
    LogInfo(10555, NGEventLog::CMessage(L"DriveWP: htFooter = %1") << height);
}

bool CGDriveWP::GetPageSizeInMm(int* width, int* height) {
    if (!m_pDC) return false;
    *width = m_pDC->GetDeviceCaps(HORZSIZE);
    *height = m_pDC->GetDeviceCaps(VERTSIZE);
    return true;
}

// The space between header and footer. The report is not subtracted, so a caller dividing this
// area between image and report has to allow for it.
CRect CGDriveWP::GetAvailableRect() const { return CRect(0, 0, m_nPageWidth, GetRemainingHeight()); }

// Works in two modes, chosen by DT_CALCRECT in format. Measuring sets box.bottom to suit the text;
// drawing leaves the box alone and puts title, text and frame into it. For example, a title 20
// high and a text 100 high measure as 20 + 100 + 5 = 125; drawing into that box leaves 125 - 5 -
// 20 = 100 for the text, which just fits.
int CGDriveWP::DrawBoxedText(const CString& title, const CString& text, CRect& box, UINT format) {
    if (!m_pDC) return 0;
    const bool measuring = (format & DT_CALCRECT) != 0;
    // The rectangle has no width; DT_NOCLIP in the title format lets the title run past it to the
    // right.
    CRect rcTitle(15, box.top, 15, box.bottom);
    const int titleHeight = m_pDC->DrawText(title, &rcTitle, measuring ? kTitleMeasureFormat : kTitleFormat);
    int titleWidth = 0;
    // Drawing does not report the width of the title, so it is measured separately; the frame
    // needs it to leave a gap.
    if (!measuring) {
        CRect measured(15, box.top, 15, box.bottom);
        m_pDC->DrawText(title, &measured, kTitleMeasureFormat);
        titleWidth = measured.Width();
    }

    CRect rcText(box.left + 5, box.top + titleHeight, box.right - 5, box.bottom - 5);
    CRect rcMeasured = rcText;
    const int textHeight = m_pDC->DrawText(text, &rcMeasured, format | DT_CALCRECT);
    if (textHeight > rcText.Height()) {
        // Too long for the box: the last line of the box says so. Measuring
        // boxes have no height yet and only need the text's own extent.
        CRect rcMark(rcText.left, 0, rcText.right, 0);
        const int markHeight = m_pDC->DrawText(kTruncated, &rcMark, kTitleMeasureFormat);
        // When measuring, this has no lasting effect, because the DrawText call below sets the
        // bottom anew from the height of the text.
        rcText.bottom -= markHeight;
        if (!measuring) {
            CRect at(rcText.left, rcText.bottom, rcText.right, rcText.bottom + markHeight);
            m_pDC->DrawText(kTruncated, &at, kTitleFormat);
        }
    }
    m_pDC->DrawText(text, &rcText, format);

    if (measuring) {
        // Adds back the margin of 5 that was taken off the bottom of the text rectangle above.
        box.bottom = rcText.bottom + 5;
    } else {
        // The frame, interrupted at the top by the title.
        const int y = box.top + titleHeight / 2;
        // The line starts 10 units from the left, runs around the box and ends 10 units past the
        // title. With box.left 0 and a title 200 wide, the title covers 15 to 215 and the top line
        // stays open from 10 to 225. One unit is taken off the right edge because a page 1000 wide
        // ends at 999.
        m_pDC->MoveTo(box.left + 10, y);
        m_pDC->LineTo(box.left, y);
        m_pDC->LineTo(box.left, box.bottom);
        m_pDC->LineTo(box.right - 1, box.bottom);
        m_pDC->LineTo(box.right - 1, y);
        m_pDC->LineTo(box.left + titleWidth + 25, y);
    }
    return box.Height();
}

// Each part in use costs its height plus one gap. A page of 1416 with a header of 125 and a footer
// of 40 leaves 1416 - 130 - 45 = 1241. The flags decide, so a part switched off through SetFlags
// takes no space.
int CGDriveWP::GetRemainingHeight() const {
    int height = m_nPageHeight;
    if (m_dwFlags & FlagHeader) height -= m_rcHeader.Height() + m_nGap;
    if (m_dwFlags & FlagFooter) height -= m_nGap + std::max(m_rcFooterLeft.Height(), m_rcFooterRight.Height());
    return height;
}

bool CGDriveWP::ReportFits() const { return m_rcReport.Height() < GetRemainingHeight() - m_rcBitmap.Height() - m_nGap; }

int CGDriveWP::ImageWidth() const { return m_pBitmapInfo ? m_pBitmapInfo->bmiHeader.biWidth : 0; }

// Top-down bitmaps carry a negative height.
int CGDriveWP::ImageHeight() const { return m_pBitmapInfo ? std::abs(m_pBitmapInfo->bmiHeader.biHeight) : 0; }

// Returns 0.0 when there is no usable image, which makes PrintSheet skip the drawing. Otherwise
// the image fills the page width unless it would then be too high. An image of 2000 by 1000 starts
// at scale 0.5, 500 high; if 300 are available, the scale drops to 0.3 and the image becomes 600
// by 300.
double CGDriveWP::GetScale() const {
    if (!(m_dwFlags & FlagBitmap) || !m_pBitmapInfo || ImageWidth() <= 0 || ImageHeight() <= 0) return 0.0;
    double scale = static_cast<double>(m_nPageWidth) / ImageWidth();
    int available = GetRemainingHeight();
    // With no height set aside for the image, the report is served first and the image gets what
    // is left, possibly nothing.
    if (m_rcBitmap.Height() == 0 && (m_dwFlags & FlagReport)) available -= m_rcReport.Height() + m_nGap;
    // Nor does it run past the height set aside for it.
    if (m_rcBitmap.Height() > 0) available = std::min(available, m_rcBitmap.Height());
    if (ImageHeight() * scale > available) scale = std::max(0, available) / static_cast<double>(ImageHeight());
    LogInfo(10556, NGEventLog::CMessage(L"DriveWP: scale=%1 bitmap XSize =%2, YSize  = %3")
                       << scale << ImageWidth() << ImageHeight());
    return scale;
}

// Places the parts from top to bottom, with y as the running position, and the footers from the
// bottom edge. A false return leaves the job open, so the caller has to follow it with AbortJob.
int CGDriveWP::PrintSheet() {
    if (!m_pDC) {
        NPlat::SetLastError(EBADF);
        LogFailure(10557, L"print: StartPage() failed: %1", EBADF);
        return false;
    }
    const double scale = GetScale();
    if (m_pDC->StartPage() <= 0) {
        LogFailure(10557, L"print: StartPage() failed: %1", NPlat::GetLastError());
        return false;
    }
    int y = 0;
    if (m_dwFlags & FlagHeader) {
        CRect rc = m_rcHeader;
        rc.MoveToY(y);
        DrawBoxedText(kHeaderTitle, m_strHeader, rc, kDrawFormat);
        y = m_rcHeader.Height() + m_nGap;
    }
    if (m_dwFlags & FlagBitmap) {
        // Adding 0.5 before floor rounds to the nearest unit.
        const int width = static_cast<int>(std::floor(ImageWidth() * scale + 0.5));
        const int height = static_cast<int>(std::floor(ImageHeight() * scale + 0.5));
        LogInfo(10558, NGEventLog::CMessage(L"DriveWP: dest. XSize = %1, YSize  = %2") << width << height);
        if (width > 0 && height > 0 &&
            m_pDC->StretchDIBits((m_nPageWidth - width) / 2, y, width, height, 0, 0, ImageWidth(), ImageHeight(),
                                 m_pBits, m_pBitmapInfo, DIB_RGB_COLORS, SRCCOPY) == GDI_ERROR) {
            LogFailure(10559, L"print: StretchDIBits() failed: %1", NPlat::GetLastError());
            return false;
        }
        // A height set aside counts in full even when the image is smaller, so the report starts
        // where the caller planned it.
        y += (m_rcBitmap.Height() ? m_rcBitmap.Height() : height) + m_nGap;
    }
    if (m_dwFlags & FlagReport) {
        if (!ReportFits()) {
            const int reserved = (m_dwFlags & FlagBitmap) ? m_rcBitmap.Height() + m_nGap : 0;
            // The box is cut to the space left, and DrawBoxedText then finds the text too high and
            // adds the truncation mark. With 1241 remaining and 600 set aside for the image, the
            // report gets 1241 - 605 = 636.
            m_rcReport.bottom = m_rcReport.top + GetRemainingHeight() - reserved;
        }
        CRect rc = m_rcReport;
        rc.MoveToY(y);
        DrawBoxedText(kReportTitle, m_strReport, rc, kDrawFormat);
    }
    if (m_dwFlags & FlagFooter) {
        CRect left = m_rcFooterLeft;
        // Each footer is shifted so that its bottom meets the end of the page; footers of
        // different heights therefore share their last line's position, not their first.
        left.OffsetRect(0, m_nPageHeight - left.bottom);
        m_pDC->DrawText(m_strFooterLeft, &left, kDrawFormat);
        CRect right = m_rcFooterRight;
        right.OffsetRect(0, m_nPageHeight - right.bottom);
        m_pDC->DrawText(m_strFooterRight, &right, kDrawRightFormat);
    }
    if (m_pDC->EndPage() <= 0) {
        LogFailure(10560, L"print: EndPage() failed: %1", NPlat::GetLastError());
        return false;
    }
    return true;
}

// Returns the result of EndDoc, or 0 without a job. The printer handle belongs to the caller, so
// it is detached before the wrapper is deleted.
int CGDriveWP::EndJob() {
    if (!m_pDC) return 0;
    const int result = m_pDC->EndDoc();
    m_pDC->Detach();
    delete m_pDC;
    m_pDC = nullptr;
    return result;
}

// Having no job counts as success here, unlike in EndJob. Clearing the pointer lets the destructor
// and InitJob tell that nothing is open.
int CGDriveWP::AbortJob() {
    if (!m_pDC) return true;
    const int result = m_pDC->AbortDoc();
    m_pDC->Detach();
    delete m_pDC;
    m_pDC = nullptr;
    return result;
}
