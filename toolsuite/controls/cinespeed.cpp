/*
 * Shows and changes the speed of the active viewport's cine. Slider moves become limited speeds
 * written to the cine context, and UpdateSpeed carries the context's speed back to the slider, so
 * the context holds the value and the window stores none of its own. The indicator works by
 * messages instead: it observes cine contexts from construction to destruction and turns frames of
 * the active cine into text.
 */
#include "toolsuite/controls/cinespeed.h"

#include "toolsuite/controls/toolbarbuttons.h"
#include "toolsuite/toolsuiteids.h"

#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <new>

// The record ties a class name to its factory, and GetButtonClass returns the address of this same
// record.
SECButtonClass classCLVCineSpeedBtn = {"CLVCineSpeedBtn", &CLVCineSpeedBtn::CreateButton};
SECButtonClass classCLVCineSpeedIndicator = {"CLVCineSpeedIndicator", &CLVCineSpeedIndicator::CreateButton};

namespace NLVCineSpeed {

// Follows the chain from system information to viewport afresh on each call; a gap at any step
// gives null, so callers need only one test.
CVCineContext* GetActiveCineContext() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    CUIViewingArea* area = desktop ? desktop->GetViewingArea() : nullptr;
    CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr;
    return viewport ? viewport->GetCineContext() : nullptr;
}

// The thumb position counts only for the two thumb codes. Steps past an end are clamped: a page up
// from 3 gives 3 - 5 = -2 and so 1, a page down from 98 gives 103 and so 100.
int StepSpeed(int current, UINT code, int position) {
    int next = current;
    switch (code) {
    case TB_LINEUP: next = current - 1; break;
    case TB_LINEDOWN: next = current + 1; break;
    case TB_PAGEUP: next = current - kPage; break;
    case TB_PAGEDOWN: next = current + kPage; break;
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK: next = position; break;
    case TB_TOP: next = kMinSpeed; break;
    case TB_BOTTOM: next = kMaxSpeed; break;
    default: break; // the end of tracking keeps the speed
    }
    return std::clamp(next, kMinSpeed, kMaxSpeed);
}

CString SpeedText(bool running, double speed, EVCineDir direction) {
    if (!running) speed = 0.0;
    CString number;
    // The width of three pads short numbers with spaces: 24.6 becomes " 25", and a cine that is
    // not running shows "  0".
    number.Format(L"%3.0lf", speed);
    CString prefix;
    if (running && direction == CINE_UP) prefix = L"< ";
    if (running && direction == CINE_DOWN) prefix = L"> ";
    return prefix + (CUIMsgStr(NToolSuiteIds::kTextCineSpeed, 1) << number).ToString();
}

} // namespace NLVCineSpeed

// ---- the speed window -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLVCineSpeedWnd, CUIChildWndEx)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CLVCineSpeedWnd::CLVCineSpeedWnd() : CUIChildWndEx(NToolSuiteIds::kTemplateCineSpeed, nullptr) {}

void CLVCineSpeedWnd::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, NToolSuiteIds::NCineSpeed::kSlow, m_slow);
    DDX_Control(dx, NToolSuiteIds::NCineSpeed::kFast, m_fast);
    DDX_Control(dx, NToolSuiteIds::NCineSpeed::kSlider, m_slider);
}

BOOL CLVCineSpeedWnd::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_slow.InitSizing(0, 0, 0, 100);
    m_fast.InitSizing(100, 0, 100, 100);
    m_slider.InitSizing(0, 0, 100, 100);
    if (m_slider.m_hWnd) {
        // The same limits and page as in StepSpeed, so the slider's range and the speeds a scroll
        // can set agree.
        m_slider.SetRange(NLVCineSpeed::kMinSpeed, NLVCineSpeed::kMaxSpeed, FALSE);
        m_slider.SetPageSize(NLVCineSpeed::kPage);
    }
    return TRUE;
}

void CLVCineSpeedWnd::UpdateSpeed() {
    if (!m_slider.m_hWnd) return;
    const CVCineContext* cine = NLVCineSpeed::GetActiveCineContext();
    m_slider.EnableWindow(cine ? TRUE : FALSE);
    // The position is set only when it differs, which spares the slider a needless redraw on
    // repeated updates.
    if (cine && m_slider.GetPos() != cine->GetSpeed()) m_slider.SetPos(cine->GetSpeed());
}

void CLVCineSpeedWnd::OnHScroll(UINT code, UINT position, CWnd*) {
    CVCineContext* cine = NLVCineSpeed::GetActiveCineContext();
    if (!cine) return;
    // Steps count from the cine's own speed, not from the slider, so they stay right if the thumb
    // lags behind. A result equal to the present speed, such as a line up at 1, is not set again.
    const int speed = NLVCineSpeed::StepSpeed(cine->GetSpeed(), code, static_cast<int>(position));
    if (speed != cine->GetSpeed()) cine->SetSpeed(speed);
}

// ---- the speed button -----------------------------------------------------------------

SECStdBtn* CLVCineSpeedBtn::CreateButton() { return new (std::nothrow) CLVCineSpeedBtn; }

SECButtonClass* CLVCineSpeedBtn::GetButtonClass() const { return &classCLVCineSpeedBtn; }

BOOL CLVCineSpeedBtn::CreateWnd(CWnd* parent, DWORD, const CRect&, UINT) {
    return CLVCineSpeedWnd::Create(NToolSuiteIds::kTemplateCineSpeed, parent);
}

// ---- the indicator ------------------------------------------------------------------------

CLVCineSpeedIndicator::CLVCineSpeedIndicator() { TMsg<CVMsgCineContext>::AttachObserver(this); }

// Ends what the constructor began; without it later messages would go to a destroyed object.
CLVCineSpeedIndicator::~CLVCineSpeedIndicator() { TMsg<CVMsgCineContext>::DetachObserver(this); }

SECStdBtn* CLVCineSpeedIndicator::CreateButton() { return new (std::nothrow) CLVCineSpeedIndicator; }

SECButtonClass* CLVCineSpeedIndicator::GetButtonClass() const { return &classCLVCineSpeedIndicator; }

BOOL CLVCineSpeedIndicator::CreateWnd(CWnd* parent, DWORD style, const CRect& rect, UINT id) {
    return CStatic::Create(L"0", style | SS_RIGHT | WS_BORDER, rect, parent, id);
}

// Speed and direction are read only from a context that exists and is not paused; otherwise zeros
// stand in, and SpeedText adds no arrow.
CString CLVCineSpeedIndicator::GetSpeedText(const CVCineContext* context) {
    const bool running = context && !context->IsCinePaused();
    return NLVCineSpeed::SpeedText(running, running ? context->GetActualSpeed() : 0.0,
                                   running ? context->GetDirection() : static_cast<EVCineDir>(0));
}

void CLVCineSpeedIndicator::OnNotify(const CVMsgCineContext& message) {
    // Each frame of a cine arrives here: the bar repaints only when the text changes.
    if (!m_hWnd || message.GetType() != CVMsgCineContext::eFrameChanged) return;
    // Frames of cines in other viewports arrive too and are dropped by comparing context pointers.
    // The earlier type test comes first, so other messages cost no lookup.
    if (message.GetCineContext() != NLVCineSpeed::GetActiveCineContext()) return;
    const CString text = GetSpeedText(message.GetCineContext());
    CString now;
    // The window's own text is the reference, so the "0" it was created with is replaced by the
    // first differing text.
    GetWindowText(now);
    if (now == text) return;
    SetWindowText(text);
    ++m_writes;
    // Paints at once: WM_PAINT waits behind other messages, and the number could lag while frames
    // keep coming.
    UpdateWindow();
}
