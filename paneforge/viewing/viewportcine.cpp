// The viewport's cine: its controller, frame stepping on the engine's
// request, and the frame slider shown beside the image.
#include "paneforge/viewing/viewport.h"

#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "paneforge/framework/dlgtagcine.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/cinelink.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/sliderctrl.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/userinput.h"

#include <cstdlib>

namespace {

// Each read once per process from the viewing area's user key, written
// there when absent.
struct CCineSettings {
    bool showSlider = true;
    bool lossyWarningRunning = false;
};

// The first call fixes the values for the whole process, whichever area later calls pass. With a
// null area in that first call the defaults stay: slider shown, no warning while running.
const CCineSettings& CineSettings(CUIViewingArea* area) {
    static const CCineSettings settings = [area] {
        CCineSettings read;
        if (area) {
            CGKey& key = area->GetKeyUser();
            read.showSlider = key.GetTagBool(L"ShowCineSlider", true, true);
            read.lossyWarningRunning = key.GetTagBool(L"ShowLossyCompressionWarningOnRunningCine", false, true);
        }
        return read;
    }();
    return settings;
}

// Shared by the measuring probe and the real slider, so that the measured thumb fits the one
// shown. TBS_ENABLESELRANGE lets SetSelection mark the played range.
constexpr DWORD kSliderStyle = WS_CHILD | TBS_AUTOTICKS | TBS_VERT | TBS_LEFT | TBS_ENABLESELRANGE;
constexpr UINT kSliderId = 100;

// Zero means not measured yet. A failed probe leaves it zero, so the next call of GetCineCtrlWidth
// tries again.
int g_cineCtrlWidth = 0;

} // namespace

// ---- controller -------------------------------------------------------------------------

CVCineContext* CUIViewport::GetCineContext() const {
    return m_cineController ? m_cineController->GetCineContext().get() : nullptr;
}

void CUIViewport::UpdateCineWarning(bool paused) {
    CVSurface* surface = GetSurface();
    if (!surface) return;
    surface->SetShowPermanentAnnot(paused || CineSettings(GetViewingArea()).lossyWarningRunning);
}

// Passing null ends the cine. The result is what StopCine gave for the old controller, null when
// there was none.
ref_ptr<CUIContextStack> CUIViewport::SetCineController(std::unique_ptr<CUICineController> controller) {
    ref_ptr<CUIContextStack> stopped;
    if (m_cineController) {
        if (CUIViewingArea* area = GetViewingArea()) area->RemoveCineLink();
        stopped = m_cineController->StopCine();
        m_type = typeImage;
        SetSliderVisible(false);
        if (CVSurface* surface = GetSurface()) surface->SetShowPermanentAnnot(true);
    }
    // The old controller goes only now: it may be the caller (a stack
    // that left its study ends the cine from inside the controller).
    std::unique_ptr<CUICineController> old = std::move(m_cineController);
    // The member holds the successor before the old controller is destroyed, so whatever runs in
    // that destructor finds the new state through GetCineContext.
    m_cineController = std::move(controller);
    old.reset();
    if (m_cineController) {
        m_type = typeCine;
        if (CVSurface* surface = GetSurface()) surface->SetShowPermanentAnnot(true);
        ref_ptr<CVCineContext> cine = m_cineController->GetCineContext();
        // A new cine starts paused. Its context is used unchecked, so a controller passed in must
        // already have one.
        cine->SetPaused(true);
        // Sets the context's index directly, though to its own value: the viewport's
        // SetCurrentFrameIndex would return early on an equal index.
        cine->SetCurrentFrameIndex(cine->GetCurrentFrameIndex());
    } else {
        UpdateType();
    }
    return stopped;
}

bool CUIViewport::CreateCine(ref_ptr<CUIContextStack> stack) {
    if (!stack) return false;
    RGR<CUIContextStack> stacks;
    stacks.Add(stack.get());
    SetCineController(std::make_unique<CUICineController>(this, stacks, false));
    SetCinePaused(true);
    return true;
}

// On a viewport that is not of cine type, even a pause request starts a cine through the series
// area.
void CUIViewport::SetCinePaused(bool paused) {
    if (m_type != typeCine) {
        if (CUISeriesArea* area = GetSeriesArea()) area->StartCine(this);
    }
    CVCineContext* cine = GetCineContext();
    if (!cine) return;
    cine->SetPaused(paused);
    // Linked viewports show their sliders as the link's master plays.
    if (IsCineLinkActive())
        GetViewingArea()->UpdateCineSliders();
    else
        SetSliderVisible(paused || CineSettings(GetViewingArea()).showSlider);
    UpdateCineWarning(paused);
}

bool CUIViewport::SetCineSpeed(int speed) {
    CVCineContext* cine = GetCineContext();
    if (!cine) return false;
    cine->SetSpeed(speed);
    return true;
}

bool CUIViewport::SetCineDirection(EVCineDir direction) {
    CVCineContext* cine = GetCineContext();
    if (!cine) return false;
    cine->SetDirection(direction);
    return true;
}

EVCineDir CUIViewport::GetCineDirection() {
    CVCineContext* cine = GetCineContext();
    return cine ? cine->GetDirection() : CINE_DOWN;
}

// Asking for the mode already in force is granted without the area. For a cine paused with
// CINE_DOWN, CINE_MANUAL with CINE_DOWN returns true at once, while CINE_ON with CINE_DOWN goes to
// OnChangeCineMode. Without an area the change is allowed.
bool CUIViewport::CanChangeCineMode(EVCineType type, EVCineDir direction) const {
    CVCineContext* cine = GetCineContext();
    const EVCineType current = !cine ? CINE_DEFAULT : cine->IsCinePaused() ? CINE_MANUAL : CINE_ON;
    const EVCineDir currentDirection = cine ? cine->GetDirection() : CINE_BOUNCE;
    if (current == type && currentDirection == direction) return true;
    CUIViewingArea* area = GetViewingArea();
    return !area || area->OnChangeCineMode(this, type, direction);
}

// True means that no cine is moving the shown picture; without an image the answer is false.
// SurfaceToSave relies on this before it renders a picture anew.
bool CUIViewport::IsStatic() const {
    if (!GetImageContext()) return false;
    CVCineContext* cine = GetCineContext();
    if (!cine) return true;
    if (!cine->IsCinePaused()) return false;
    // A paused follower still moves with a playing master.
    return !IsCineLinkActive() || GetViewingArea()->GetCineLink()->IsMasterPaused();
}

bool CUIViewport::IsCineLinkActive() const {
    const CUIViewingArea* area = GetViewingArea();
    const CVCineLink* link = area ? area->GetCineLink() : nullptr;
    return link && link->IsLinked(this);
}

// ---- frames -----------------------------------------------------------------------------

void CUIViewport::NextFrame() {
    CVCineContext* cine = GetCineContext();
    if (!cine) return;
    int first = 0, last = 0;
    cine->GetFrameMinMax(&first, &last);
    const int current = cine->GetCurrentFrameIndex();
    // Wraps inside the played range and pulls a stray index into it. With a range of 5 to 9, 9
    // gives 5, 2 gives 5 and 7 gives 8.
    SetCurrentFrameIndex(current >= last || current < first ? first : current + 1);
}

void CUIViewport::PrevFrame() {
    CVCineContext* cine = GetCineContext();
    if (!cine) return;
    int first = 0, last = 0;
    cine->GetFrameMinMax(&first, &last);
    const int current = cine->GetCurrentFrameIndex();
    // Mirror of NextFrame: with 5 to 9, 5 gives 9, 12 gives 9 and 7 gives 6.
    SetCurrentFrameIndex(current <= first || current > last ? last : current - 1);
}

void CUIViewport::SetCurrentFrameIndex(int index) {
    CVCineContext* cine = GetCineContext();
    if (!cine || index == cine->GetCurrentFrameIndex()) return;
    const CVImageContext* frame = cine->GetFrame(index);
    if (!frame) return;
    // OnSelectFrame can refuse the frame, so it is asked before the context moves; a refusal
    // returns with the index not yet set.
    if (!OnSelectFrame(frame->GetImage(), frame->GetFrameIndex())) return;
    cine->SetCurrentFrameIndex(index);
    UpdateSliderPosition();
}

void CUIViewport::NavigateFrames(int steps) {
    IStackView* view = GetStackView();
    if (!view) return;
    // The sign is the direction and the size the number of single steps: -3 calls Navigate(true,
    // scrollImage) three times, 0 does nothing.
    for (int i = 0; i < std::abs(steps); ++i) view->Navigate(steps < 0, scrollImage);
}

LRESULT CUIViewport::OnDisplayNextFrame(WPARAM, LPARAM) {
    CVCineContext* cine = GetCineContext();
    if (!cine) return 1;
    // The user comes first: a frame is skipped while input waits.
    if (GetQueueStatus(QS_INPUT) >> 16) return 0;
    CUIViewingArea* area = GetViewingArea();
    CUIViewingAreaWnd* wnd = area ? area->GetViewingAreaWndForChild(this) : nullptr;
    // In full screen mode just the viewport shown there steps; another one keeps its frame but
    // still returns 1.
    if (!wnd || !wnd->IsFullScreenModeActive() || wnd->GetFullScreenViewport() == this) {
        cine->StepCurrentFrameIndex();
        UpdateWindow();
    }
    return 1;
}

void CUIViewport::DoTagCineImages() {
    CVCineContext* cine = GetCineContext();
    if (!cine || IsCineLinkActive()) return;
    CUIDlgTagCineImages dialog(cine, GetParent());
    dialog.DoModal();
}

// ---- slider -----------------------------------------------------------------------------

int CUIViewport::GetCineCtrlWidth() const {
    if (g_cineCtrlWidth == 0) {
        CSliderCtrl probe;
        if (probe.Create(kSliderStyle, CRect(0, 0, 100, 100), const_cast<CUIViewport*>(this), 0)) {
            CRect thumb;
            probe.GetThumbRect(&thumb);
            g_cineCtrlWidth = thumb.Width() + 12;
            probe.DestroyWindow();
        }
    }
    return g_cineCtrlWidth;
}

// True means the wanted state is reached, also when nothing had to change. False means the slider
// could not be created, for instance without a window.
bool CUIViewport::SetSliderVisible(bool visible) {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    if (!visible) {
        if (!m_slider) return true;
        m_slider.reset();
        if (m_hWnd) SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
        return true;
    }
    if (m_slider) return true;
    if (!m_hWnd) return false;
    const int width = GetCineCtrlWidth();
    auto slider = std::make_unique<CUISliderCtrl>();
    if (!slider->Create(kSliderStyle, CRect(client.right - width, client.top, client.right, client.bottom), this, kSliderId))
        return false;
    m_slider = std::move(slider);
    m_slider->ShowWindow(SW_SHOW);
    // The window's size is unchanged; the message makes the size handler run again now that
    // m_slider is set.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
    // Range before position, because a trackbar clamps a position to its current range.
    UpdateSliderRange();
    UpdateSliderPosition();
    return true;
}

// The slider spans all frames, while selection and marks show the played part: 10 frames with 2 to
// 5 played give a range of 0 to 9 and marks set on 2, 3, 4 and 5.
void CUIViewport::UpdateSliderRange() {
    CVCineContext* cine = GetCineContext();
    if (!m_slider || !cine) return;
    m_slider->SetRange(0, cine->GetFrameCount() - 1, FALSE);
    int first = 0, last = 0;
    cine->GetFrameMinMax(&first, &last);
    m_slider->SetSelection(first, last);
    for (int i = 0; i < cine->GetFrameCount(); ++i) m_slider->SetMark(i, i >= first && i <= last);
}

void CUIViewport::UpdateSliderPosition() {
    CVCineContext* cine = GetCineContext();
    if (!m_slider || !cine) return;
    if (m_slider->GetPos() != cine->GetCurrentFrameIndex()) m_slider->SetPos(cine->GetCurrentFrameIndex());
}

LRESULT CUIViewport::OnVScrollMessage(WPARAM wParam, LPARAM lParam) {
    OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))));
    return 0;
}

void CUIViewport::OnVScroll(UINT code, UINT position, CScrollBar*) {
    CVCineContext* cine = GetCineContext();
    if (!cine || !m_slider) return;
    Activate(true);
    switch (code) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Paused first, so that a playing cine does not step away from the frame being dragged to.
        SetCinePaused(true);
        SetCurrentFrameIndex(static_cast<int>(position));
        UpdateWindow();
        break;
    case CUISliderCtrl::SB_SELECTIONCHANGED: {
        if (!m_slider) break;
        int first = 0, last = 0;
        m_slider->GetSelection(first, last);
        cine->SetFrameMinMax(first, last);
        break;
    }
    default: break;
    }
}

// Messages of other cine contexts are dropped, and so is each message while no slider is shown;
// SendMsgViewportUpdated is then not called from here.
void CUIViewport::OnNotify(const CVMsgCineContext& message) {
    CVCineContext* cine = GetCineContext();
    if (!m_slider || !cine || message.GetCineContext() != cine) return;
    if (message.GetType() == CVMsgCineContext::eCineChanged) {
        UpdateSliderRange();
        if (cine->IsCinePaused() && GetImageContext()) Invalidate(FALSE);
    }
    UpdateSliderPosition();
    SendMsgViewportUpdated();
}
