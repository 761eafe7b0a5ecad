/*
 * Turns the card's buttons and slider into zoom commands for the active viewport and shows the
 * zoom, interpolation and true-size state that come back. m_zoom is the zoom last shown and fills
 * in what a control leaves open: a kind button keeps its factor, while the slider and the presets
 * keep its type. The handlers do not change m_zoom; ShowZoom does, once UpdateFromViewport has
 * read the zoom from the image context.
 */
#include "toolsuite/cards/lvtabfliprot.h"

#include "toolsuite/cards/cardcontrols.h"
#include "toolsuite/cards/zoomscale.h"
#include "toolsuite/toolsuiteids.h"

#include "common/services/systeminfo.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/dialog.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

namespace NZoom = NToolSuiteIds::NZoomCard;



// A monitor exception counts as not calibrated, which merely disables true size; other exceptions
// pass through to the caller.
bool MonitorsCalibrated() {
    try {
        return CCtlMonitorSystem::Instance()->IsCalibrated();
    } catch (const CCtlMonitorException&) {
        return false;
    }
}

} // namespace

// OnKind takes every id in its range other than kRelative for absolute, so no other control's id
// may lie between the two. The four preset ids have to be consecutive, because OnPreset derives
// the index by subtraction.
BEGIN_MESSAGE_MAP(CLVTabFlipRot, CLVTabCard)
ON_WM_HSCROLL()
ON_COMMAND_RANGE(NZoom::kRelative, NZoom::kAbsolute, OnKind)
ON_COMMAND_RANGE(NZoom::kPreset1, NZoom::kPreset4, OnPreset)
END_MESSAGE_MAP()

CLVTabFlipRot::CLVTabFlipRot() = default;

CLVTabFlipRot::~CLVTabFlipRot() = default;

bool CLVTabFlipRot::Create(CLVTabCtrl* tabCtrl) {
    return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateZoomCard, NToolSuiteIds::kTabZoomCard);
}

void CLVTabFlipRot::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, NZoom::kZoomGroup, m_zoomGroup);
    DDX_Control(dx, NZoom::kRelative, m_relative);
    DDX_Control(dx, NZoom::kAbsolute, m_absolute);
    DDX_Control(dx, NZoom::kTrueSize, m_trueSize);
    for (unsigned k = 0; k < 4; ++k) DDX_Control(dx, static_cast<int>(NZoom::kPreset1 + k), m_presets[k]);
    DDX_Control(dx, NZoom::kSlider, m_slider);
    DDX_Control(dx, NZoom::kText, m_text);
    DDX_Control(dx, NZoom::kMagnifier, m_magnifier);
    DDX_Control(dx, NZoom::kQualityGroup, m_qualityGroup);
    DDX_Control(dx, NZoom::kLinear, m_linear);
    DDX_Control(dx, NZoom::kPixel, m_pixel);
    DDX_Control(dx, NZoom::kOrientGroup, m_orientGroup);
    DDX_Control(dx, NZoom::kFlipHorizontal, m_flipHorizontal);
    DDX_Control(dx, NZoom::kFlipVertical, m_flipVertical);
    DDX_Control(dx, NZoom::kRotateLeft, m_rotateLeft);
    DDX_Control(dx, NZoom::kRotateRight, m_rotateRight);
}

BOOL CLVTabFlipRot::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    m_zoomGroup.InitSizing(0, 0, 100, 0);
    m_relative.InitSizing(0, 0, 0, 0);
    m_absolute.InitSizing(0, 0, 0, 0);
    m_trueSize.InitSizing(0, 0, 0, 0);
    m_presets[0].InitSizing(0, 0, 0, 0);
    m_presets[1].InitSizing(33, 0, 33, 0);
    m_presets[2].InitSizing(66, 0, 66, 0);
    m_presets[3].InitSizing(100, 0, 100, 0);
    m_slider.InitSizing(0, 0, 100, 0);
    m_text.InitSizing(0, 0, 0, 0);
    m_magnifier.InitSizing(0, 0, 100, 0);
    m_qualityGroup.InitSizing(0, 0, 100, 0);
    m_linear.InitSizing(0, 0, 0, 0);
    m_pixel.InitSizing(0, 0, 0, 0);
    m_orientGroup.InitSizing(0, 0, 100, 0);
    m_flipHorizontal.InitSizing(0, 0, 50, 0);
    m_flipVertical.InitSizing(50, 0, 100, 0);
    m_rotateLeft.InitSizing(0, 0, 50, 0);
    m_rotateRight.InitSizing(50, 0, 100, 0);
    if (m_slider.m_hWnd) {
        m_slider.SetRange(NLVZoomScale::kLowest, NLVZoomScale::kHighest, FALSE);
        // The slider holds positions of NLVZoomScale, not factors; ToPosition and ToFactor convert
        // at every exchange.
        m_slider.SetPos(NLVZoomScale::ToPosition(1.0));
    }
    if (m_flipHorizontal.m_hWnd) m_flipHorizontal.LoadBitmapW(NToolSuiteIds::kBitmapFlipHorizontal);
    if (m_flipVertical.m_hWnd) m_flipVertical.LoadBitmapW(NToolSuiteIds::kBitmapFlipVertical);
    if (m_rotateLeft.m_hWnd) m_rotateLeft.LoadBitmapW(NToolSuiteIds::kBitmapRotateLeft);
    if (m_rotateRight.m_hWnd) m_rotateRight.LoadBitmapW(NToolSuiteIds::kBitmapRotateRight);
    // These checks agree with the relative zoom of 1 stored below and hold until the first update
    // from a viewport.
    m_relative.SetCheck(1);
    m_presets[0].SetCheck(1);
    m_linear.SetCheck(1);
    m_zoom = CVZoom(CVZoom::RELATIVE, 1.0);
    m_dragging = false;
    return TRUE;
}

// Only issues the command. The card's own display changes with the next UpdateFromViewport, and
// the return value is otherwise that of the command.
bool CLVTabFlipRot::ApplyZoom(const CVZoom& zoom, bool undoable) {
    CUIViewport* viewport = GetActiveViewport();
    if (!viewport) return false;
    return viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(zoom, undoable));
}

void CLVTabFlipRot::OnKind(UINT id) {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    if (!info || !info->GetActiveDeskTop()) return;
    // The factor is carried over unconverted: relative 2.0 becomes absolute 2.0.
    ApplyZoom(CVZoom(id == NZoom::kRelative ? CVZoom::RELATIVE : CVZoom::ABSOLUTE, m_zoom.GetFactor()), true);
}

void CLVTabFlipRot::OnPreset(UINT id) {
    const unsigned k = id - NZoom::kPreset1;
    // Posted: the zoom command runs once the click is done, routed to the viewport.
    if (m_zoom.GetType() == CVZoom::TRUE_SIZE) return;
    // Each kind has its own run of commands in the order of the presets, so the third preset under
    // an absolute zoom posts kCmdAbsoluteFirst + 2.
    const unsigned first = m_zoom.GetType() == CVZoom::ABSOLUTE ? NZoom::kCmdAbsoluteFirst : NZoom::kCmdRelativeFirst;
    PostMessage(WM_COMMAND, first + k);
}

// In a drag the first TB_THUMBTRACK is undoable and sets m_dragging; later ones, the
// TB_THUMBPOSITION on release and the closing TB_ENDTRACK are not. Undo therefore returns to the
// zoom before the drag.
void CLVTabFlipRot::OnHScroll(UINT code, UINT position, CWnd* bar) {
    if (!bar || !m_slider.m_hWnd || bar->m_hWnd != m_slider.m_hWnd) return;
    bool undoable = true;
    // A drag or a run of page steps is one undo step, taken at its start.
    auto startOrContinue = [&] {
        if (m_dragging)
            undoable = false;
        else
            m_dragging = true;
    };
    switch (code) {
    case TB_PAGEUP:
    case TB_PAGEDOWN: startOrContinue(); break;
    case TB_THUMBPOSITION:
        m_slider.SetPos(static_cast<int>(position));
        undoable = false;
        break;
    case TB_THUMBTRACK:
        // The position is set first because the factor is computed from GetPos at the end.
        m_slider.SetPos(static_cast<int>(position));
        startOrContinue();
        break;
    case TB_ENDTRACK:
        // With no drag under way the step stays undoable. That covers the arrow keys: their line
        // codes end in the default branch, and the zoom is applied here when the key is released.
        if (m_dragging) {
            m_dragging = false;
            undoable = false;
        }
        break;
    default: return;
    }
    // Keeps the current type, so the slider changes only the factor.
    ApplyZoom(CVZoom(m_zoom.GetType(), NLVZoomScale::ToFactor(m_slider.GetPos())), undoable);
}

void CLVTabFlipRot::UpdateFromViewport(CUIViewport* viewport) {
    CVImageContext* active = GetActiveImageContext();
    bool trueSize = false;
    // True size needs calibrated monitors, an image and a known pixel spacing. Only the success of
    // GetPixelSpacing counts here; the values it fills in are not used.
    if (MonitorsCalibrated() && active && active->GetImage()) {
        double x = 0;
        double y = 0;
        bool imager = false;
        trueSize = active->GetPixelSpacing(&x, &y, &imager);
    }
    if (m_trueSize.m_hWnd) m_trueSize.EnableWindow(trueSize);
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    // Without an image context the other controls keep their last state; the true-size button has
    // already been updated.
    if (!context) return;
    const EVQuality quality = context->GetQuality();
    // Quality 0 checks the pixel button and 1 the linear one; any other value clears both.
    m_pixel.SetCheck(quality == 0 ? 1 : 0);
    m_linear.SetCheck(quality == 1 ? 1 : 0);
    ShowZoom(context->GetZoom());
}

// Stores the zoom before touching the controls, as the handlers take its type and factor from
// m_zoom. True size replaces the number with a text and locks the presets and the slider;
// otherwise the factor shows with one decimal, 2.46 as 2.5.
void CLVTabFlipRot::ShowZoom(const CVZoom& zoom) {
    m_zoom = zoom;
    const bool trueSize = zoom.GetType() == CVZoom::TRUE_SIZE;
    if (trueSize) {
        NLVCardControls::SetTextIfChanged(m_text, CUIMsgStr(NToolSuiteIds::kTextTrueSize, 0));
    } else {
        wchar_t number[32];
        std::swprintf(number, 32, L"%3.1lf", zoom.GetFactor());
        NLVCardControls::SetTextIfChanged(m_text, CUIMsgStr(NToolSuiteIds::kTextZoomFactor, 1) << number);
    }
    for (CUIControl<CButton>& preset : m_presets)
        if (preset.m_hWnd) preset.EnableWindow(!trueSize);
    if (m_slider.m_hWnd) m_slider.EnableWindow(!trueSize);
    m_relative.SetCheck(zoom.GetType() == CVZoom::RELATIVE ? 1 : 0);
    m_absolute.SetCheck(zoom.GetType() == CVZoom::ABSOLUTE ? 1 : 0);
    m_trueSize.SetCheck(trueSize ? 1 : 0);
    const int preset = NLVZoomScale::PresetOf(zoom.GetFactor());
    // A factor that matches no preset leaves all four unchecked.
    for (int k = 0; k < 4; ++k) m_presets[k].SetCheck(preset == k ? 1 : 0);
    // Setting a trackbar's position from code sends no scroll message, so showing a zoom does not
    // lead back into OnHScroll and issue another command.
    if (m_slider.m_hWnd) m_slider.SetPos(NLVZoomScale::ToPosition(zoom.GetFactor()));
}
