/*
 * Shows the active image's cutline sets as a list of check boxes and turns a change of a box into
 * the command for that set. One index ties the two directions together: line i stands for set i
 * and for the command kSetFirst + i. The card keeps no visibility state of its own; Refill reads
 * the flags from the image context.
 */
#include "toolsuite/cards/lvtabcutlines.h"

#include "toolsuite/toolsuiteids.h"

#include "paneforge/viewing/viewport.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/dialog.h"

namespace {

namespace NCutlinesCard = NToolSuiteIds::NCutlinesCard;
using NToolSuiteIds::NCutlines::kSetCount;
using NToolSuiteIds::NCutlines::kSetFirst;

// The display commands in the card's order.
constexpr unsigned kCutlineModeIds[] = {NToolSuiteIds::NCutlines::kModeAll, NToolSuiteIds::NCutlines::kModeDisplayed,
                                 NToolSuiteIds::NCutlines::kModeNone, NToolSuiteIds::NCutlines::kFirstLastOnly};

} // namespace

BEGIN_MESSAGE_MAP(CLVTabCutlines, CLVTabCard)
ON_CONTROL(CLBN_CHKCHANGE, NCutlinesCard::kList, OnCheckChange)
END_MESSAGE_MAP()

CLVTabCutlines::CLVTabCutlines() = default;

CLVTabCutlines::~CLVTabCutlines() = default;

bool CLVTabCutlines::Create(CLVTabCtrl* tabCtrl) {
    return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateCutlinesCard, NToolSuiteIds::kTabCutlinesCard);
}

void CLVTabCutlines::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, NCutlinesCard::kFrame, m_frame);
    DDX_Control(dx, NCutlinesCard::kList, m_list);
    DDX_Control(dx, NToolSuiteIds::NCutlines::kShowAll, m_showAll);
    DDX_Control(dx, NToolSuiteIds::NCutlines::kHideAll, m_hideAll);
    DDX_Control(dx, NCutlinesCard::kLabel, m_label);
    // The table supplies the ids, so its order decides which button each element of m_modes holds,
    // and its length has to match the array.
    for (int k = 0; k < 4; ++k) DDX_Control(dx, static_cast<int>(kCutlineModeIds[k]), m_modes[k]);
}

BOOL CLVTabCutlines::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    m_frame.InitSizing(0, 0, 100, 100);
    m_list.InitSizing(0, 0, 100, 100);
    m_showAll.InitSizing(0, 100, 50, 100);
    m_hideAll.InitSizing(50, 100, 100, 100);
    m_label.InitSizing(0, 100, 100, 100);
    for (CUIControl<CButton>& mode : m_modes) mode.InitSizing(0, 100, 100, 100);
    return TRUE;
}

void CLVTabCutlines::UpdateFromViewport(CUIViewport* viewport) {
    // A running cine would rebuild the list at every frame.
    if (!viewport || !viewport->IsStatic()) return;
    UpdateDialogControls(this, FALSE);
    Refill();
}

// An image without sets, or no image at all, leaves the list empty and disabled.
void CLVTabCutlines::Refill() {
    const CVImageContext* context = GetActiveImageContext();
    const bool has = context && !context->GetCutlineSets().IsEmpty();
    if (m_frame.m_hWnd) m_frame.EnableWindow(has);
    if (!m_list.m_hWnd) return;
    // Rebuilt without a redraw in between, at the same scroll position and selection.
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    // Both values are read before ResetContent, which discards them. If the new list is too short
    // for the old selection, the list box ends up with none.
    const int top = m_list.GetTopIndex();
    const int selection = m_list.GetCurSel();
    m_list.ResetContent();
    bool someShown = false;
    if (has) {
        const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
        for (int i = 0; i < sets.GetSize(); ++i) {
            // OnCheckChange takes the line number for the set's index, so the list must append its
            // lines and not sort them.
            const int line = m_list.AddString(sets[i]->GetDescription().Str().c_str());
            const bool visible = sets[i]->GetVisibleFlag();
            someShown = someShown || visible;
            m_list.SetCheck(line, visible ? BST_CHECKED : BST_UNCHECKED);
            // Only the first sets have a command that switches them.
            m_list.Enable(line, i < kSetCount);
        }
    }
    m_list.SetTopIndex(top);
    m_list.SetCurSel(selection);
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    m_list.EnableWindow(has);
    // The label is enabled only if at least one set is visible.
    if (m_label.m_hWnd) m_label.EnableWindow(someShown);
}

// Takes the line from the current selection; the third line, index 2, sends kSetFirst + 2. Lines
// from kSetCount on are refused, since their ids would run past the set commands.
void CLVTabCutlines::OnCheckChange() {
    const int index = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    if (index < 0 || index >= kSetCount) return;
    // Sent, not posted, so the command has been handled before the buttons are updated from the
    // new state.
    SendMessage(WM_COMMAND, kSetFirst + static_cast<unsigned>(index));
    UpdateDialogControls(this, FALSE);
}
