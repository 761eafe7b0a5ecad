// The wait panel of a running RIS command.
#include "queuegrid/control/wlwaitdlg.h"

#include "orderlink/listctrl/riscmd.h"
#include "orderlink/listctrl/rislistctrlif.h"

CUIWLWaitDlg::CUIWLWaitDlg(IRisListCtrl* listCtrl, int commandId)
    : CUIWaitDlgEx(WAITDLG_ALL), m_commandId(commandId), m_listCtrl(listCtrl) {
    // The panel takes its own reference, given back in the destructor, so OnCancel can still reach
    // the controller while the panel lives. A null controller is accepted and makes OnCancel skip
    // the command.
    if (m_listCtrl) m_listCtrl->AddRef();
}

CUIWLWaitDlg::~CUIWLWaitDlg() {
    if (m_listCtrl) m_listCtrl->Release();
}

bool CUIWLWaitDlg::Create(CWnd* parent, const CGCmdState* state) {
    if (!CUIWaitDlgEx::Create(parent, state)) return false;
    BringWindowToTop();
    const auto* risState = dynamic_cast<const CRCmdState*>(state);
    // A null state, or one that is no CRCmdState, counts as flags 0, which strips progress,
    // remaining time and Cancel; flags 1 strips only Cancel.
    m_flags = risState ? risState->GetProperties() : 0;
    unsigned long style = GetStyle();
    if (!(m_flags & 1)) style &= ~(WAITDLG_PROGRESS | WAITDLG_REMAINING);
    if (!(m_flags & 2)) style &= ~WAITDLG_CANCEL;
    SetStyle(style);
    m_created = true;
    return true;
}

void CUIWLWaitDlg::OnCancel() {
    CUIWaitDlgEx::OnCancel();
    if (m_listCtrl) m_listCtrl->CancelCommand(m_commandId);
}
