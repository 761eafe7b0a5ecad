// CUIWLWaitDlg: the wait panel the worklist tree shows while a RIS command
// runs; its Cancel cancels that command at the list controller.
#pragma once

#include "basecraft/refobject.h"
#include "widgetry/waitdlg.h"

class CGCmdState;
class IRisListCtrl;

class CUIWLWaitDlg : public CUIWaitDlgEx {
public:
    CUIWLWaitDlg(IRisListCtrl* listCtrl, int commandId);
    ~CUIWLWaitDlg() override;

    // The panel over parent with the parts the state's display flags ask
    // for: bit 0 progress and remaining time, bit 1 Cancel.
    bool Create(CWnd* parent, const CGCmdState* state);
    void OnCancel() override;

    bool IsCreated() const { return m_created; }
    int GetCommandId() const { return m_commandId; }
    unsigned long GetFlags() const { return m_flags; }

private:
    bool m_created = false;
    int m_commandId;
    IRisListCtrl* m_listCtrl; // counted
    unsigned long m_flags = 0;
};
