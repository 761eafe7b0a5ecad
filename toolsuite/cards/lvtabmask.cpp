/*
 * Fills the mask card's controls and keeps them matching the viewport. DoDataExchange binds the
 * controls, OnInitDialog lays them out and fills the type list, and UpdateFromViewport then
 * refreshes selection, checks and enabling.
 */
#include "toolsuite/cards/lvtabmask.h"

#include "toolsuite/toolsuiteids.h"

#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/dialog.h"
#include "widgetry/msgstr.h"

namespace NMask = NToolSuiteIds::NMaskCard;

CLVTabMask::CLVTabMask() = default;

CLVTabMask::~CLVTabMask() = default;

bool CLVTabMask::Create(CLVTabCtrl* tabCtrl) {
    return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateMaskCard, NToolSuiteIds::kTabMaskCard);
}

void CLVTabMask::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, NMask::kTypeLabel, m_typeLabel);
    DDX_Control(dx, NMask::kType, m_type);
    // The ids are computed from the first one, so these four must stay consecutive, as must the
    // three state ids below.
    for (unsigned k = 0; k < 4; ++k) DDX_Control(dx, static_cast<int>(NMask::kCreateFirst + k), m_create[k]);
    DDX_Control(dx, NMask::kStateLabel, m_stateLabel);
    for (unsigned k = 0; k < 3; ++k) DDX_Control(dx, static_cast<int>(NMask::kStateNone + k), m_states[k]);
}

BOOL CLVTabMask::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    m_typeLabel.InitSizing(0, 0, 100, 0);
    m_type.InitSizing(0, 0, 100, 0);
    // Even and odd buttons share the width in halves: k = 0 and 2 get 0 and 50, k = 1 and 3 get 50
    // and 100.
    for (int k = 0; k < 4; ++k) m_create[k].InitSizing(k % 2 ? 50 : 0, 0, k % 2 ? 100 : 50, 0);
    m_stateLabel.InitSizing(0, 0, 100, 0);
    for (CUIControl<CButton>& state : m_states) state.InitSizing(0, 0, 0, 0);
    if (m_type.m_hWnd) {
        // UpdateFromViewport uses the mask type's number as a list index, so the order of these
        // entries must match the type values.
        m_type.AddString(CUIMsgStr(NToolSuiteIds::kTextMaskShutter, 0), 0);
        m_type.AddString(CUIMsgStr(NToolSuiteIds::kTextMaskInvertedRoi, 0), 1);
        m_type.SetCurSel(0);
    }
    return TRUE;
}

void CLVTabMask::UpdateFromViewport(CUIViewport* viewport) {
    // An open list keeps what the user is about to choose.
    CUIViewport* active = GetActiveViewport();
    if (active && m_type.m_hWnd && !m_type.GetDroppedState()) m_type.SetCurSel(static_cast<int>(active->GetMaskType()));
    const CVImageContext* context = GetActiveImageContext();
    // Without an image the state is -1, which matches no button and clears all three; state 1
    // checks only m_states[1].
    const int state = context ? static_cast<int>(context->GetShutterState()) : -1;
    for (int k = 0; k < 3; ++k) m_states[k].SetCheck(state == k ? 1 : 0);
    const bool canCreate = viewport && viewport->CanCreateShutter();
    if (m_type.m_hWnd) m_type.EnableWindow(canCreate);
    for (CUIControl<CButton>& button : m_create)
        if (button.m_hWnd) button.EnableWindow(canCreate);
}
