// The viewport's picture leaving it: printed on one sheet, copied to the
// clipboard as a device-independent bitmap, or written as a BMP file. Print
// and copy are exports of the study: only a user who may export studies
// can start them, and each one that succeeds is written to the audit trail.
#include "paneforge/viewing/viewport.h"

#include "authority/audittrail.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/memfile_clipboard.h"
#include "basecraft/sheetprint.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "tagstream/tags.h"
#include "paneforge/viewing/printimage.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/secondarycapture.h"
#include "pixelvane/surface.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/vlutils.h"
#include "tagwidgets/taghandler.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <vector>

namespace {

// The clipboard format of a device-independent bitmap.
constexpr unsigned kClipboardDib = 8;
constexpr unsigned kIconExclamation = 0x30; // MB_ICONEXCLAMATION

const wchar_t kDefaultPrintHeader[] = L"Patient Name:      @00100010@  (ID @00100020@)  Sex:          @00100040@\n"
                                      L"Study Description: @00081030@  (ID @00200010@)\n"
                                      L"Birth Date:        @00100030@  Examination Date: @00080020@";
const wchar_t kDefaultFooterRight[] = L"Printed by %u on %d, %t";

} // namespace

void CUIViewport::OnUpdateExport(CCmdUI* cmdUI) { cmdUI->Enable(CPrincipalPermission(L"StudyExporter").Demand()); }

void CUIViewport::AuditExport(CDStudy* study) {
    if (!study) return;
    CAuditTrail::Instance()->Write(
        CAuditTrailMessage(AUDIT_STUDY_EXPORTED, L"Study exported", study->GetUID(NDcm::tagStudyInstanceUID).ToString()));
}

void CUIViewport::OnPrint() {
    if (PrintImage()) AuditExport(GetStudy());
}

bool CUIViewport::PrintImage() {
    Redraw();
    CVSurface* surface = GetSurface();
    CVImageContext* context = GetImageContext();
    if (!surface || !context) return false;
    CPrintImage dialog(this);
    HDC printer = dialog.GetDefaultPrinter();
    if (!printer) {
        NUIWndUtils::MessageBoxW(CUIMsgStr(NViewportIds::TEXT_NO_PRINTER, 0), NViewportIds::TEXT_PRINT_CAPTION,
                                 kIconExclamation, this);
        return false;
    }
    if (dialog.DoModal() != IDOK) return false;
    // The dialog's setup may have chosen another printer.
    printer = dialog.GetDefaultPrinter();
    CString outputFile;
    if (dialog.m_bPrintToFile && !AskPrintFile(this, &outputFile)) return false;
    CGDriveWP job;
    if (!job.InitJob(printer, L"Ostrel Print", outputFile)) {
        NUIWndUtils::MessageBoxW(CUIMsgStr(NViewportIds::TEXT_PRINT_FAILED, 0), NViewportIds::TEXT_PRINT_CAPTION, 0,
                                 this);
        return false;
    }
    CGKey key;
    if (CUIViewingArea* area = GetViewingArea()) key.Open(area->GetKeyUser(), L"Print", true);
    RG<CString> header;
    if (dialog.m_bHeader) {
        key.GetTagRGCString(&header, L"Header", kDefaultPrintHeader);
        NVevavAzo::CTagHandler formatter(true);
        if (CDImage* image = context->GetImage()) formatter.AddIOD(image);
        if (CDStudy* study = context->GetStudy()) formatter.AddStudy(*study);
        job.SetHeader(formatter.Format(header, false));
    }
    // The job reads the bitmap while it prints: the buffer outlives it.
    const CVCopyBitmap bitmap(surface, true);
    std::vector<unsigned char> dib(static_cast<std::size_t>(bitmap.GetDibLength()));
    if (!bitmap.WriteDib(dib.data())) {
        job.AbortJob();
        return false;
    }
    job.SetBitmap(dib.data() + bitmap.GetHeaderSize(), reinterpret_cast<const BITMAPINFO*>(dib.data()), CRect());
    job.SetFooter(key.GetTagCString(L"FooterLeft", CString()), key.GetTagCString(L"FooterRight", kDefaultFooterRight));
    job.PreprocessFooter(L"\\\\" + NGUserInfo::GetComputerNameW() + L"\\" + NGUserInfo::GetUserNameW());
    if (!job.PrintSheet()) {
        job.AbortJob();
        return false;
    }
    job.EndJob();
    return true;
}

void CUIViewport::OnCopy() {
    if (CopyToClipboard()) AuditExport(GetStudy());
}

bool CUIViewport::CopyToClipboard() {
    Redraw();
    CVSurface* surface = GetSurface();
    if (!surface || !GetImageContext()) return false;
    CGClipboard clipboard;
    if (!clipboard.Open(this)) return false;
    const CVCopyBitmap bitmap(surface, true);
    void* memory = clipboard.AllocMemory(static_cast<unsigned>(bitmap.GetDibLength()));
    if (!memory) return false;
    if (!bitmap.WriteDib(memory) || !clipboard.CopyTo(kClipboardDib)) {
        NGEventLog::LogIf(NGEventLog::Error, 11519,
                          [] { return NGEventLog::CMessage(L"Could not paste viewport bitmap to clipboard"); });
        return false;
    }
    return true;
}

namespace {

// The picture to save, rendered anew into own or the window's; null when
// there is none.
CVSurface* SurfaceToSave(CUIViewport* viewport, bool rendered, std::unique_ptr<CVSurfaceGDI>* own) {
    if (rendered) {
        // A picture rendered anew must be the one the user sees: a playing
        // cine would move on under it.
        if (!viewport->IsStatic()) return nullptr;
        *own = NVSecondaryCapture::CreateColorSurface(viewport, false, false);
        return own->get();
    }
    if (viewport->GetSafeHwnd()) viewport->UpdateWindow();
    return viewport->GetSurface();
}

} // namespace

bool CUIViewport::SaveImageAsBitmap(const CString& path, bool rendered) {
    std::unique_ptr<CVSurfaceGDI> own;
    CVSurface* surface = SurfaceToSave(this, rendered, &own);
    return surface && NVLUtils::WriteSurfaceToFile(surface, path, NVLUtils::FILE_FORMAT_BMP);
}

bool CUIViewport::SaveImageAsBitmap(const NPlat::CFolderHandle& folder, const CString& relative, bool rendered) {
    std::unique_ptr<CVSurfaceGDI> own;
    CVSurface* surface = SurfaceToSave(this, rendered, &own);
    return surface && NVLUtils::WriteSurfaceToFolder(surface, folder, relative, NVLUtils::FILE_FORMAT_BMP);
}
