/*
 * Keeps the cine card's controls in step with the active viewport's cine context and writes the
 * user's speed and frame range back to it. UpdateFromViewport does the full refresh; a cine
 * message arrives in OnNotify, which runs that refresh for a changed cine and otherwise rewrites
 * just the measured speed. The frame edits and the slider work the other way, through
 * ApplyFrameRange and OnHScroll into the context. Frame numbers count from 1 in the controls and
 * from 0 in the context.
 */
#include "toolsuite/cards/lvtabcine.h"

#include "toolsuite/cards/cardcontrols.h"
#include "toolsuite/commands/commonupdateui.h"
#include "toolsuite/controls/cinespeed.h"
#include "toolsuite/toolsuiteids.h"

#include "common/desktop/lvtabctrl.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/dialog.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

namespace NCine = NToolSuiteIds::NCineCard;

constexpr wchar_t kDigitsOnly[] = L"RA0-9";

} // namespace

// The frame range is taken over when an edit loses the focus, not at each keystroke.
BEGIN_MESSAGE_MAP(CLVTabCine, CLVTabCard)
ON_WM_HSCROLL()
ON_CONTROL(EN_KILLFOCUS, NCine::kLast, OnKillFocusLast)
ON_CONTROL(EN_KILLFOCUS, NCine::kFirst, OnKillFocusFirst)
END_MESSAGE_MAP()

CLVTabCine::CLVTabCine() = default;

// The observer list was given a plain pointer to this card in OnInitDialog, so it has to be taken
// off before the card's memory goes.
CLVTabCine::~CLVTabCine() { CVMsgCineContext::DetachObserver(this); }

bool CLVTabCine::Create(CLVTabCtrl* tabCtrl) {
    return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateCineCard, NToolSuiteIds::kTabCineCard);
}

void CLVTabCine::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, NCine::kStackMode, m_stackMode);
    DDX_Control(dx, NCine::kLast, m_last);
    DDX_Control(dx, NCine::kLastLabel, m_lastLabel);
    DDX_Control(dx, NCine::kFirstLabel, m_firstLabel);
    DDX_Control(dx, NCine::kSetSpeed, m_setSpeed);
    DDX_Control(dx, NCine::kMeasured, m_measured);
    DDX_Control(dx, NCine::kPlayGroup, m_playGroup);
    DDX_Control(dx, NCine::kSweep, m_sweep);
    DDX_Control(dx, NCine::kForward, m_forward);
    DDX_Control(dx, NCine::kBackward, m_backward);
    DDX_Control(dx, NCine::kSpeed, m_speed);
    DDX_Control(dx, NCine::kFirstSpin, m_firstSpin);
    DDX_Control(dx, NCine::kFirst, m_first);
    DDX_Control(dx, NCine::kLastSpin, m_lastSpin);
    DDX_Control(dx, NCine::kPlay, m_play);
    DDX_Control(dx, NCine::kStop, m_stop);
    DDX_Control(dx, NCine::kPause, m_pause);
    DDX_Control(dx, NCine::kTag, m_tag);
    // The five link buttons need consecutive ids from kEndLink on, in the order of m_link.
    for (unsigned k = 0; k < 5; ++k) DDX_Control(dx, static_cast<int>(NCine::kEndLink + k), m_link[k]);
    DDX_Control(dx, NCine::kLinkGroup, m_linkGroup);
}

BOOL CLVTabCine::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    m_stackMode.InitSizing(0, 0, 0, 0);
    m_last.InitSizing(50, 0, 100, 0);
    m_lastLabel.InitSizing(0, 0, 50, 0);
    m_firstLabel.InitSizing(0, 0, 50, 0);
    m_setSpeed.InitSizing(0, 0, 0, 0);
    m_measured.InitSizing(0, 0, 50, 0);
    m_playGroup.InitSizing(0, 0, 100, 0);
    m_sweep.InitSizing(0, 0, 0, 0);
    m_forward.InitSizing(0, 0, 0, 0);
    m_backward.InitSizing(0, 0, 0, 0);
    m_speed.InitSizing(0, 0, 100, 0);
    m_firstSpin.InitSizing(100, 0, 100, 0);
    m_first.InitSizing(50, 0, 100, 0);
    m_lastSpin.InitSizing(100, 0, 100, 0);
    m_play.InitSizing(0, 0, 0, 0);
    m_stop.InitSizing(0, 0, 0, 0);
    m_pause.InitSizing(0, 0, 0, 0);
    m_tag.InitSizing(50, 0, 50, 0);
    for (CUIControl<CButton>& link : m_link) link.InitSizing(0, 0, 0, 0);
    m_linkGroup.InitSizing(0, 0, 100, 0);
    // The spins read and write the frame numbers through their edits.
    if (m_firstSpin.m_hWnd && m_first.m_hWnd) m_firstSpin.SetBuddy(&m_first);
    if (m_lastSpin.m_hWnd && m_last.m_hWnd) m_lastSpin.SetBuddy(&m_last);
    if (m_first.m_hWnd) m_first.SetStyle(kDigitsOnly);
    if (m_last.m_hWnd) m_last.SetStyle(kDigitsOnly);
    if (m_speed.m_hWnd) {
        // The slider's position is the speed itself, with no scale in between. A trackbar limits
        // its position to its range, so a cine speed above 100 shows at the upper end.
        m_speed.SetRange(1, 100, FALSE);
        m_speed.SetPageSize(5);
    }
    // Comes after the controls are bound and ranged, because a message can lead straight to code
    // that writes to them.
    CVMsgCineContext::AttachObserver(this);
    return TRUE;
}

// Rounds to one decimal first and limits the result afterwards: 12.34 gives floor(123.9) / 10 =
// 12.3, and 250 gives 100.0. A speed of 0 becomes 0.01, which one decimal prints as 0.0.
CString CLVTabCine::FormatMeasuredSpeed(double framesPerSecond) {
    const double value = std::clamp(std::floor(10 * framesPerSecond + 0.5) / 10, 0.01, 100.0);
    wchar_t number[32];
    std::swprintf(number, 32, L"%4.1lf", value);
    return CUIMsgStr(NToolSuiteIds::kTextMeasuredSpeed, 1) << number;
}

// Works on three groups with different conditions. Speed and range follow the flag, the play
// buttons follow what the viewport allows, and the tag button needs both the flag and a suitable
// cine. A viewport without a cine context can therefore still have its play buttons enabled.
void CLVTabCine::Enable(CUIViewport* viewport, bool on) {
    for (CWnd* control : std::initializer_list<CWnd*>{&m_speed, &m_setSpeed, &m_measured, &m_first, &m_last,
                                                       &m_firstSpin, &m_lastSpin})
        NLVCardControls::Enable(*control, on);
    const bool cineAllowed = viewport && viewport->IsCineAllowed();
    for (CWnd* control : std::initializer_list<CWnd*>{&m_playGroup, &m_play, &m_pause, &m_stop})
        NLVCardControls::Enable(*control, cineAllowed);
    const CVCineContext* cine = viewport ? viewport->GetCineContext() : nullptr;
    const CUIViewingArea* area = viewport ? viewport->GetViewingArea() : nullptr;
    // Tagging needs a choice of frames, so a cine of one frame is excluded, as is a viewing area
    // with a cine link.
    NLVCardControls::Enable(m_tag, on && cine && cine->GetFrameCount() > 1 && area && !area->GetCineLink());
}

void CLVTabCine::UpdateFromViewport(CUIViewport* viewport) {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    // The desktop and the common handler are asked in turn. FALSE leaves a button alone when the
    // target has no handler for it; with TRUE one pass could disable buttons that belong to the
    // other.
    if (CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr) UpdateDialogControls(desktop, FALSE);
    UpdateDialogControls(CCommonUpdateUI::Instance(), FALSE);
    CVCineContext* cine = viewport ? viewport->GetCineContext() : nullptr;
    if (!cine) {
        Enable(viewport, false);
        return;
    }
    Enable(viewport, true);
    const int frames = cine->GetFrameCount();
    // Both spins get the same range, which lets ApplyFrameRange read the limits from the first one
    // for both.
    if (m_firstSpin.m_hWnd) m_firstSpin.SetRange32(1, frames);
    if (m_lastSpin.m_hWnd) m_lastSpin.SetRange32(1, frames);
    ShowMeasuredSpeed(cine);
    if (m_speed.m_hWnd) m_speed.SetPos(cine->GetSpeed());
    NLVCardControls::SetTextIfChanged(m_setSpeed, CUIMsgStr(NToolSuiteIds::kTextSetSpeed, 1) << cine->GetSpeed());
    ShowFrameRange(cine);
}

void CLVTabCine::ShowMeasuredSpeed(const CVCineContext* cine) {
    // Paused is read from the button's check, not from the context, and the card never sets that
    // check itself. UpdateFromViewport runs the command updates before it gets here.
    if (m_pause.m_hWnd && m_pause.GetCheck() == BST_CHECKED) {
        NLVCardControls::SetTextIfChanged(m_measured, CUIMsgStr(NToolSuiteIds::kTextPaused, 0));
        return;
    }
    NLVCardControls::SetTextIfChanged(m_measured, FormatMeasuredSpeed(cine ? cine->GetActualSpeed() : 0));
}

void CLVTabCine::ShowFrameRange(const CVCineContext* cine) {
    // The user is typing a frame number.
    if (NLVCardControls::HasFocus(m_first) || NLVCardControls::HasFocus(m_last)) return;
    int first = 0;
    int last = 0;
    cine->GetFrameMinMax(&first, &last);
    // The context counts from 0, so a range of 0 to 29 shows as 1 to 30.
    if (m_firstSpin.m_hWnd) m_firstSpin.SetPos32(first + 1);
    if (m_lastSpin.m_hWnd) m_lastSpin.SetPos32(last + 1);
}

// Reads both ends, whichever edit was left. A number the spin reports as an error falls back to
// the full range at its end. If the ends cross, the one just edited gives way: with 5 to 20 shown,
// typing 25 as first gives 20 to 20, passed on as 19 to 19.
void CLVTabCine::ApplyFrameRange(bool firstEdited) {
    if (!m_firstSpin.m_hWnd || !m_lastSpin.m_hWnd) return;
    int lowest = 0;
    int highest = 0;
    m_firstSpin.GetRange32(lowest, highest);
    BOOL error = FALSE;
    int lo = m_firstSpin.GetPos32(&error);
    if (error) lo = lowest;
    int hi = m_lastSpin.GetPos32(&error);
    if (error) hi = highest;
    if (hi < lo) {
        if (firstEdited)
            lo = hi;
        else
            hi = lo;
    }
    if (CVCineContext* cine = GetActiveCineContext()) cine->SetFrameMinMax(lo - 1, hi - 1);
}

void CLVTabCine::OnKillFocusLast() { ApplyFrameRange(false); }

void CLVTabCine::OnKillFocusFirst() { ApplyFrameRange(true); }

void CLVTabCine::OnHScroll(UINT code, UINT position, CWnd* bar) {
    if (!bar || !m_speed.m_hWnd || bar->m_hWnd != m_speed.m_hWnd) return;
    CVCineContext* cine = GetActiveCineContext();
    if (!cine) return;
    // The step starts from the context's speed, not from the slider's position, and an unchanged
    // result is not written back.
    const int speed = NLVCineSpeed::StepSpeed(cine->GetSpeed(), code, static_cast<int>(position));
    if (speed != cine->GetSpeed()) cine->SetSpeed(speed);
}

void CLVTabCine::OnNotify(const CVMsgCineContext& message) {
    CLVTabCtrl* tabs = GetTabCtrl();
    // A card behind another tab ignores the messages.
    if (!tabs || tabs->GetActiveToolTab() != this) return;
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    if (!desktop || desktop->GetAreaChildCount() < 1) return;
    // The null test matters: without it, a message that carries no context would match a viewport
    // that has none.
    if (!message.GetCineContext() || message.GetCineContext() != GetActiveCineContext()) return;
    if (message.GetType() == CVMsgCineContext::eCineChanged)
        UpdateFromViewport(GetActiveViewport());
    else
        ShowMeasuredSpeed(message.GetCineContext());
}
