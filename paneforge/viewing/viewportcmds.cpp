// The viewport's view commands from its menu and shortcuts: zoom, window/level
// presets and functions, invert, flips, rotations, quality, reset, undo,
// full screen, key-image marking, image information and cine tagging. Each
// display change becomes one undoable view command spread over the scope.
#include "paneforge/viewing/viewport.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewcmdkeyimage.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"

#include <memory>

// ---- zoom -----------------------------------------------------------------------------

void CUIViewport::OnZoomRelative(UINT id) {
    // The ids run on from ZOOM_RELATIVE_FIRST and the distance gives the factor: the first id
    // means 1.0, the third (first + 2) means 3.0. An id must not lie below the first.
    ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(
        CVZoom(CVZoom::RELATIVE, static_cast<double>(id - NViewportIds::ZOOM_RELATIVE_FIRST + 1)), true));
}

void CUIViewport::OnZoomAbsolute(UINT id) {
    ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(
        CVZoom(CVZoom::ABSOLUTE, static_cast<double>(id - NViewportIds::ZOOM_ABSOLUTE_FIRST + 1)), true));
}

void CUIViewport::OnZoomTrueSize() {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    // Hands over the image's current factor along with the mode, which is why this handler needs
    // an image while the other zoom handlers do not ask for one.
    ProcessScopedCommand(
        std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::TRUE_SIZE, context->GetZoom().GetFactor()), true));
}

// ---- window/level presets -----------------------------------------------------------------

void CUIViewport::OnChangePreset(UINT id) { ChangePreset(static_cast<int>(id - NViewportIds::WL_PRESET_FIRST)); }

// The index counts from 0 at the first preset id, the same count m_currentPreset uses in
// OnUpdatePreset.
void CUIViewport::ChangePreset(int index) {
    if (!GetImageContext()) return;
    ProcessScopedCommand(std::make_unique<CUIViewCmdWindow>(GetWLPreset(index), true));
}

void CUIViewport::ChangePreset(const CString& name) {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    // A menu may show a preset under a qualified name ("CT: Lung"); the
    // registry knows it by the last part only.
    const int colon = name.ReverseFind(L':');
    // Cuts after the last colon: "A:B:Lung" gives "Lung", and a name without a colon stays whole.
    const CString key = colon < 0 ? name : name.Mid(colon + 1);
    RGQ<CDWindowLevel> presets;
    NVLUtils::GetWindowLevelPresets(*context, &presets);
    // The first exact match wins, and its place in this list becomes the preset index, so the list
    // must have the order GetWLPreset counts in. An unknown name changes nothing.
    for (int i = 0; i < presets.GetSize(); ++i) {
        if (presets[i]->GetRegistryName() == key) {
            ChangePreset(i);
            return;
        }
    }
}

void CUIViewport::OnUpdatePreset(CCmdUI* cmdUI) {
    cmdUI->SetRadio(static_cast<int>(cmdUI->m_nID - NViewportIds::WL_PRESET_FIRST) == m_currentPreset);
    cmdUI->Enable(GetImageContext() != nullptr);
}

// ---- window functions ---------------------------------------------------------------------

void CUIViewport::OnMenuChangeWindowLevelType(UINT id) {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    // The distance from the first id is the enum value itself, so the menu ids must keep the order
    // of EDWindowFunction; OnUpdateWindowType counts the same way.
    const auto function = static_cast<EDWindowFunction>(id - NViewportIds::WINDOW_FUNCTION_FIRST);
    const CDWindowLevel copy(context->GetWindowLevel(false));
    double first = 0.0;
    double second = copy.GetParam0();
    switch (function) {
    // Starting values by function: exponential and logarithmic take 3.0, WF_SIGMOID1 takes 4.0,
    // and the others keep the 0.0 set above unless a cine supplies its own.
    case WF_EXPONENTIAL:
    case WF_LOGARITHMIC:
        first = 3.0;
        break;
    case WF_SIGMOID1:
        first = 4.0;
        break;
    case WF_SIGMOID2:
        // A cine plays with the slope and asymmetry its display settings
        // give, so that the frames need no tuning one by one.
        if (GetType() == typeCine) {
            const CVDisplaySettings& settings = CVDisplaySettingsMgr::Instance()->GetSettings(context->GetImage());
            first = settings.GetSigmoid2SlopeDefault();
            second = settings.GetSigmoid2AsymmetryDefault();
        }
        break;
    default:
        break;
    }
    // Minimum and maximum carry over from the current window: on a window of 0 to 2000, choosing
    // WF_SIGMOID1 keeps both limits and replaces just the curve and its parameters.
    const CDWindowLevel level(CDMinMaxPrime(copy.GetMin(), copy.GetMaxPrime()), function, first, second, WT_DERIVED,
                              CString());
    ProcessScopedCommand(std::make_unique<CUIViewCmdWindow>(level, true));
}

void CUIViewport::OnUpdateWindowType(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    const EDWindowFunction current = context->GetWindowLevel(false).GetWindowFunction();
    // The WF_VOILUT entry is turned off once that function is in force; the enabled state of the
    // other entries is not touched here.
    if (cmdUI->m_nID == NViewportIds::WINDOW_FUNCTION_FIRST + WF_VOILUT) cmdUI->Enable(current != WF_VOILUT);
    cmdUI->SetRadio(static_cast<int>(cmdUI->m_nID - NViewportIds::WINDOW_FUNCTION_FIRST) == current);
}

void CUIViewport::OnUpdateWindowTypePaletteColor(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    cmdUI->SetRadio(context->GetWindowLevel(false).GetWindowFunction() == WF_PALETTE);
    const CDImage* image = context->GetImage();
    // Without an image the value is -1, which is neither monochrome kind, so the entry is then
    // disabled.
    const EPhotoInterp interpretation =
        image ? image->GetNormalizedMetaPixelData().m_ePhotoInterp : static_cast<EPhotoInterp>(-1);
    // Images that already carry colour get no palette: just the two monochrome kinds enable the
    // entry.
    cmdUI->Enable(interpretation == PI_MONOCHROME1 || interpretation == PI_MONOCHROME2);
}

// ---- image state --------------------------------------------------------------------------

bool CUIViewport::DoInvert() {
    CVImageContext* context = GetImageContext();
    if (!context) return false;
    // The target state is worked out from the shown image and passed as a value, not as a toggle.
    // If the shown image is normal and another in the scope is already inverted, both end up
    // inverted.
    ProcessScopedCommand(std::make_unique<CUIViewCmdInvert>(!context->GetInverted()));
    return true;
}

void CUIViewport::OnUpdateInvert(CCmdUI* cmdUI) {
    // Reads the static context, so the entry is unchecked and disabled whenever GetStaticContext
    // gives none.
    CVImageContext* context = GetStaticContext();
    cmdUI->SetCheck(context && context->GetInverted() ? 1 : 0);
    cmdUI->Enable(context != nullptr);
}

void CUIViewport::OnFlipHorz() { ProcessScopedCommand(std::make_unique<CUIViewCmdFlip>(true)); }
void CUIViewport::OnFlipVert() { ProcessScopedCommand(std::make_unique<CUIViewCmdFlip>(false)); }
void CUIViewport::OnRotateLeft() { ProcessScopedCommand(std::make_unique<CUIViewCmdRotate>(true)); }
void CUIViewport::OnRotateRight() { ProcessScopedCommand(std::make_unique<CUIViewCmdRotate>(false)); }
void CUIViewport::OnQualityLinear() { ProcessScopedCommand(std::make_unique<CUIViewCmdQuality>(QUALITY_INTERPOLATION)); }
void CUIViewport::OnQualityPixel() { ProcessScopedCommand(std::make_unique<CUIViewCmdQuality>(QUALITY_REPLICATION)); }

void CUIViewport::OnUpdateQuality(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    if (!context) {
        cmdUI->SetRadio(FALSE);
        return;
    }
    const EVQuality quality = context->GetQuality();
    // Each id but QUALITY_LINEAR is treated as the pixel replication entry. A quality other than
    // these two marks neither.
    cmdUI->SetRadio(cmdUI->m_nID == NViewportIds::QUALITY_LINEAR ? quality == QUALITY_INTERPOLATION
                                                                 : quality == QUALITY_REPLICATION);
}

void CUIViewport::OnReset() { ProcessScopedCommand(std::make_unique<CUIViewCmdReset>(false)); }

void CUIViewport::OnUndoLastCommand() {
    CUIViewingArea* area = GetViewingArea();
    CUIViewCmdProcessor* processor = area ? area->GetViewCmdProcessor() : nullptr;
    // The history belongs to the viewing area, so the command undone can be one given in another
    // viewport.
    if (processor) processor->UndoLastCommand();
}

// ---- full screen, marking ---------------------------------------------------------------

void CUIViewport::OnFullScreen() {
    if (!GetImageContext()) {
        NGEventLog::LogIf(NGEventLog::Information, 11514, [] { return NGEventLog::CMessage(L"Full Screen: No image present"); });
        return;
    }
    CUIViewingArea* area = GetViewingArea();
    CUIViewingAreaWnd* wnd = area ? area->GetViewingAreaWndForChild(this) : nullptr;
    if (!wnd) return;
    // A toggle: the viewport already shown full screen passes null and leaves the mode, while any
    // other takes its place there.
    wnd->SetFullScreen(wnd->GetFullScreenViewport() == this ? nullptr : this);
    SendMsgViewportUpdated();
}

void CUIViewport::OnMarkImage() {
    if (!m_keyImageMarking) return;
    CVImageContext* context = GetStaticContext();
    CDImage* image = context ? context->GetImage() : nullptr;
    if (!image) {
        NGEventLog::LogIf(NGEventLog::Information, 11512, [] { return NGEventLog::CMessage(L"Image Marking: No image present"); });
        return;
    }
    CUIViewingArea* area = GetViewingArea();
    // Goes straight to the area and not through ProcessScopedCommand: the mark concerns this one
    // frame, not the scope. A missing area and a refused command are logged alike.
    if (!area || !area->StoreCommand(std::make_unique<CUIViewCmdKeyImage>(area, image, context->GetFrameIndex())))
        NGEventLog::LogIf(NGEventLog::Warning, 11513,
                          [] { return NGEventLog::CMessage(L"Image Marking: Could not perform Image Marking"); });
}
