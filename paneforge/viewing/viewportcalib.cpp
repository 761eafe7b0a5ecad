// Calibration of the pixel spacing from a drawn distance: the user draws a
// line over something of known length and types that length; the spacing
// of the image (of every frame of an angiography run) is scaled to match.
#include "paneforge/viewing/viewport.h"

#include "modelcore/image.h"
#include "paneforge/framework/dlgcalibration.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/viewportxa.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/messageboxes.h"

#include <cmath>

namespace {

// The callback of the calibration line: once it is drawn the viewport
// calibrates from it, and the line goes away again.
class CCalibration : public CVAnnot::ICallback {
public:
    explicit CCalibration(CUIViewport* viewport) : m_viewport(viewport) {}
    // A copy of the line calibrates nothing.
    std::unique_ptr<ICallback> CreateCopy() override { return nullptr; }
    void OnMove(CVAnnot*, const CVAnnot::CVertexList&) override {}
    void OnMoveCompleted(CVAnnot* annot, const CVAnnot::CVertexList&) override {
        ref_ptr<CVAnnot> hold(annot);
        m_viewport->DoCalibration(annot);
        if (CVImageContext* context = m_viewport->GetStaticContext()) context->RemoveImageAnnot(hold);
    }
    void OnCreatePopupMenu(CVAnnot*, CMenu*) override {}
    void OnSetImageContext(CVAnnot*, CVImageContext*) override {}

private:
    CUIViewport* m_viewport;
};

} // namespace

void CUIViewport::OnCalibrate() {
    ref_ptr<CVAnnot> line = CVAnnot::CreateInstance(NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE);
    if (!line) return;
    line->SetCallback(std::make_unique<CCalibration>(this));
    StartAnnot(line);
}

void CUIViewport::OnUpdateCalibrate(CCmdUI* cmdUI) {
    CVImageContext* context = GetStaticContext();
    const CDImage* image = context && context->GetShowImageAnnots() ? context->GetImage() : nullptr;
    double x = 0.0, y = 0.0;
    cmdUI->Enable(image && (NViewportAnnot::IsAngiography(image) || !image->GetPixelSpacing(&x, &y)));
}

bool CUIViewport::DoCalibration(CVAnnot* annot) {
    CVImageContext* context = GetStaticContext();
    if (!context || !annot) return false;
    const NVTransform::CSizeImg size = annot->GetSizeImg();
    const bool angiography = NViewportAnnot::IsAngiography(context->GetImage());
    if (angiography) {
        // A short line multiplies the error of its ends into the spacing.
        if (std::hypot(size.cx, size.cy) < 32.0 &&
            NUIWndUtils::MessageBoxW(NViewportIds::TEXT_SHORT_CALIBRATION, NViewportIds::TEXT_SHORT_CALIBRATION_CAPTION,
                                     NViewportIds::BOX_YESNO | NViewportIds::BOX_ICONEXCLAMATION, this) != IDYES)
            return false;
        if (!NViewportAnnot::ConfirmCalibrationWarnings(context->GetImage(), this)) return false;
    }
    double sx = 1.0, sy = 1.0;
    const bool spaced = context->GetPixelSpacing(&sx, &sy);
    if (!spaced) {
        sx = 1.0;
        CSize ratio;
        sy = context->GetPixelAspectRatio(&ratio) && ratio.cx != 0 ? static_cast<double>(ratio.cy) / ratio.cx : 1.0;
    }
    const double dx = sx * size.cx, dy = sy * size.cy;
    if (dx == 0.0 && dy == 0.0) return false;
    const double measured = std::hypot(dx, dy);
    CUIDlgCalibration dialog(spaced ? measured : 0.0, this);
    if (dialog.DoModal() != IDOK) return true;
    const double factor = dialog.GetLength() / measured;
    const double nx = factor * sx, ny = factor * sy;
    if (angiography) {
        // Every frame of the run shares the geometry of the line.
        const EVAnnotLevel level = context->GetAnnotLevel();
        const ref_ptr<CUIContextStack> stack = GetContextStack();
        if (stack) {
            for (const ref_ptr<CVImageContext>& frame : stack->GetImageContexts()) {
                if (frame->GetImage() != context->GetImage()) continue;
                frame->SetPixelSpacing(nx, ny);
                frame->SetShowCaliper(true, level);
            }
            return true;
        }
    }
    context->SetPixelSpacing(nx, ny);
    context->SetShowCaliper(true, context->GetAnnotLevel());
    return true;
}
