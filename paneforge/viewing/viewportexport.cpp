// The viewport's picture leaving it: printed on one sheet, copied to the
// clipboard as a device-independent bitmap, or written as a BMP file. Print
// and copy are exports of the study: only a user who may export studies
// can start them, and each one that succeeds is written to the audit trail.
#include "paneforge/viewing/viewport.h"

#include "authority/audittrail.h"
#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "basecraft/memfile_clipboard.h"
#include "modelcore/study.h"
#include "tagstream/tags.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/secondarycapture.h"
#include "pixelvane/surface.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/vlutils.h"

#include <vector>

namespace {

// The clipboard format of a device-independent bitmap.
constexpr unsigned kClipboardDib = 8;

} // namespace

void CUIViewport::OnUpdateExport(CCmdUI* cmdUI) { cmdUI->Enable(CPrincipalPermission(L"StudyExporter").Demand()); }

void CUIViewport::AuditExport(CDStudy* study) {
    if (!study) return;
    CAuditTrail::Instance()->Write(
        CAuditTrailMessage(AUDIT_STUDY_EXPORTED, L"Study exported", study->GetUID(NDcm::tagStudyInstanceUID).ToString()));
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

bool CUIViewport::SaveImageAsBitmap(const CString& path, bool rendered) {
    if (rendered) {
        // A picture rendered anew must be the one the user sees: a playing
        // cine would move on under it.
        if (!IsStatic()) return false;
        std::unique_ptr<CVSurfaceGDI> surface = NVSecondaryCapture::CreateColorSurface(this, false, false);
        return surface && NVLUtils::WriteSurfaceToFile(surface.get(), path, NVLUtils::FILE_FORMAT_BMP);
    }
    if (m_hWnd) UpdateWindow();
    CVSurface* surface = GetSurface();
    return surface && NVLUtils::WriteSurfaceToFile(surface, path, NVLUtils::FILE_FORMAT_BMP);
}
