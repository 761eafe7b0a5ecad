// The subtraction mode of the application viewport and the one DSA dialog
// of the process, which follows the active viewport.
#include "common/desktop/lvviewport.h"

#include "basecraft/gkey.h"
#include "common/desktop/lvdesktop.h"
#include "common/imagesettings/dlgdsa.h"
#include "common/imagesettings/dsasettings.h"
#include "common/imagesettings/subtractcontext.h"
#include "common/services/systeminfo.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/contextstack.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"

namespace {

// Created on first need by ShowDialogDSA and emptied by ViewportDestroyDialogDSA; null means that
// no dialog is open.
std::unique_ptr<CDlgDSA> g_viewportDialogDSA;

// Hands a dialog that is gone from the screen over to the next turn of the
// message loop for deletion: it may be the one whose handler ended the mode.
class CViewportDSADialogRelease : public CGMsgBase {
public:
    explicit CViewportDSADialogRelease(std::unique_ptr<CDlgDSA> dialog) : m_dialog(std::move(dialog)) {}
    // Nothing to do on delivery: the message exists to own the dialog, which is deleted along with
    // it.
    void Send() override {}

private:
    std::unique_ptr<CDlgDSA> m_dialog;
};

void ViewportDestroyDialogDSA() {
    if (!g_viewportDialogDSA) return;
    // The global is emptied before the window is destroyed, so code that runs during DestroyWindow
    // gets null from GetDialogDSA, and a nested call of this function returns at once.
    std::unique_ptr<CDlgDSA> dialog = std::move(g_viewportDialogDSA);
    if (dialog->m_hWnd) dialog->DestroyWindow();
    (new CViewportDSADialogRelease(std::move(dialog)))->Post();
}

// A missing key counts as false, so the image's recommended mode is followed by default.
bool ViewportIgnoresRecommendedMode() {
    CGKey key;
    if (!key.OpenUser(L"Modules\\Viewing", false)) return false;
    return key.GetTagBool(L"IgnoreRecommendedViewingMode", false, false);
}

} // namespace

CDlgDSA* CLVViewport::GetDialogDSA() { return g_viewportDialogDSA.get(); }

void CLVViewport::EnableModeDSA() {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    CDSASettings settings;
    settings.SetPixelShift(NVTransform::CSizeImg{0, 0});
    std::unique_ptr<CSubtractContext> subtract =
        CSubtractContext::CreateInstance(context->GetImage(), context->GetFrameIndex(), -1, settings);
    if (subtract && GetCineController()) subtract->DeselectMaskFramesFromCine(GetCineController()->GetCineContext());
    // When no context could be created, this passes null and the mode ends up off, even if it was
    // on before.
    SetSubtractContext(std::move(subtract));
}

void CLVViewport::DisableModeDSA() {
    SetSubtractContext(nullptr);
    ShowDialogDSA(nullptr, false);
    OnParamsDSAChanged();
}

void CLVViewport::ShowDSA(bool on) {
    if (on)
        EnableModeDSA();
    else
        DisableModeDSA();
}

// The order matters: filters and windows of the stack are put back first, then the context is
// exchanged, and only then is the new filter set. Switching on notifies the callback twice, once
// from SetFilterDSA and once at the end, so OnDSAChanged must bear repeated calls.
void CLVViewport::SetSubtractContext(std::unique_ptr<CSubtractContext> context) {
    if (m_subtract) ResetFilterDSA();
    if (context.get() != m_subtract.get()) m_subtract = std::move(context);
    if (m_subtract) SetFilterDSA(true);
    ShowDialogDSA(GetImageContext(), m_subtract != nullptr);
    OnParamsDSAChanged();
}

// Covers the whole stack, not just the shown image, so scrolling stays subtracted. setWindow is
// true for a new subtraction context only; parameter changes pass false and keep the window the
// user has set. Without a subtraction context it just notifies.
void CLVViewport::SetFilterDSA(bool setWindow) {
    if (m_subtract) {
        if (const ref_ptr<CUIContextStack> stack = GetContextStack()) {
            for (int i = 0; i < stack->GetCount(); ++i) {
                CVImageContext* context = stack->GetImageContexts()[i];
                m_subtract->SetFilter(context);
                if (setWindow) context->SetWindowLevel(m_subtract->GetWindowLevel());
            }
        }
    }
    OnParamsDSAChanged();
}

// The filter comes from the display settings of each image, but the window goes to automatic: a
// window set by the user before or during the subtraction is not brought back.
void CLVViewport::ResetFilterDSA() {
    const ref_ptr<CUIContextStack> stack = GetContextStack();
    if (!stack) return;
    for (int i = 0; i < stack->GetCount(); ++i) {
        CVImageContext* context = stack->GetImageContexts()[i];
        context->SetFilter(CVDisplaySettingsMgr::Instance()->GetSettings(context->GetImage()).GetFilter());
        context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(0, 1), WT_AUTO, CString()));
    }
}

void CLVViewport::SetParamsDSA(int first, int last, const CDSASettings& settings) {
    CVImageContext* context = GetImageContext();
    if (!context || !m_subtract) return;
    m_subtract->Update(context->GetImage(), first, last, settings);
    SetFilterDSA(false);
}

void CLVViewport::SetLandscapeFactor(int factor) {
    // With a current factor of 50, a new 50, -1 or 101 is dropped without a notification, while 0
    // and 100 are accepted.
    if (!m_subtract || factor == m_subtract->GetLandscapeFactor() || factor < 0 || factor > 100) return;
    m_subtract->SetLandscapeFactor(factor);
    SetFilterDSA(false);
}

void CLVViewport::OnParamsDSAChanged() {
    UpdateInfoWindows();
    if (m_callbackDSA) m_callbackDSA->OnDSAChanged();
    if (CVImageContext* context = GetImageContext()) context->InvalidateSurface();
}

void CLVViewport::ShowDialogDSA(const CVImageContext* context, bool show) {
    // The dialog is shared, so an inactive viewport may neither take it over nor close it.
    if (!IsActive()) return;
    if (!show) {
        ViewportDestroyDialogDSA();
        return;
    }
    if (!g_viewportDialogDSA) {
        ILVSystemInfo_01* info = CSystemInfo::Instance();
        g_viewportDialogDSA = std::make_unique<CDlgDSA>(info ? info->GetActiveDeskTop() : GetUIDeskTop());
    }
    // Also called for a dialog that is already open, which binds it to this viewport and image.
    g_viewportDialogDSA->ShowForViewport(this, context);
}

// Goes by the bound viewport and not by IsActive(), because ShowDialogDSA would do nothing for an
// inactive viewport and leave the dialog pointing to it.
void CLVViewport::DestroyOwnDialogDSA() {
    if (g_viewportDialogDSA && g_viewportDialogDSA->GetViewport() == this) ViewportDestroyDialogDSA();
}

void CLVViewport::OnToggleSubtract() {
    if (!IsActive()) return;
    if (m_subtract)
        DisableModeDSA();
    else
        EnableModeDSA();
    UpdateControls();
}

void CLVViewport::OnUpdateToggleSubtract(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    // The command needs a cine context and, further down, an XA series. Elsewhere it is shown
    // disabled and unchecked, even if the mode is on.
    if (!GetCineContext() || !context) {
        cmdUI->SetCheck(0);
        cmdUI->Enable(FALSE);
        return;
    }
    const CDSeries* series = context->GetImage() ? context->GetImage()->GetSeries() : nullptr;
    const bool enable = series && series->GetModality() == L"XA";
    cmdUI->Enable(enable);
    cmdUI->SetCheck(enable && m_subtract ? 1 : 0);
}

void CLVViewport::SetImageContext(CVImageContext* context) {
    // The dialog is given the incoming context as an argument, since GetImageContext() still
    // returns the old one until the base call. A null context closes the dialog but keeps the
    // subtraction context.
    if (m_subtract) ShowDialogDSA(context, context != nullptr);
    CUIViewport::SetImageContext(context);
}

void CLVViewport::OnActivate(bool active) {
    CUIViewport::OnActivate(active);
    // On deactivation ShowDialogDSA returns early and the dialog stays open; the viewport
    // activated next rebinds it, or closes it if it has no subtraction.
    ShowDialogDSA(GetImageContext(), m_subtract != nullptr);
}

void CLVViewport::OnNewImageLoaded() {
    CVImageContext* context = GetImageContext();
    if (!context || !GetViewingArea()) return;
    const CLVDeskTop* desktop = GetLVDeskTop();
    CDImage* image = context->GetImage();
    // Recommended Viewing Mode. DICOM pads text to an even length, so the value is stored as "SUB"
    // plus a space and must be trimmed. Each newly loaded image decides afresh: a mode switched on
    // by hand ends with the next image that does not ask for it.
    const bool on = !ViewportIgnoresRecommendedMode() && desktop &&
                    desktop->GetModuleOrigin() == MODULE_ORIGIN_VIEWER && image &&
                    image->GetString(NDcm::CTag(0x0028, 0x1090)).Trim() == L"SUB";
    if (on)
        EnableModeDSA();
    else
        DisableModeDSA();
}
