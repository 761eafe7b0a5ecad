// CLVWorklistWnd: a plain child window with a thin frame around one
// worklist control, which it keeps registered with the worklist-control
// manager for as long as it lives.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "platform/ui/wnd.h"

class CUIQueueGrid;
class IRisListCtrl;
struct CUIWLEvent;

class CLVWorklistWnd : public CWnd, public TIObserver<CUIWLEvent> {
public:
    // The frame's width around the control.
    static constexpr int kBorder = 4;

    // Makes and registers the control; no window yet.
    CLVWorklistWnd();
    ~CLVWorklistWnd() override;
    CLVWorklistWnd(const CLVWorklistWnd&) = delete;
    CLVWorklistWnd& operator=(const CLVWorklistWnd&) = delete;

    // The window ("Worklist Wnd") and the control inside its frame, sending
    // its commands to target. The window's own creation decides the result.
    BOOL Create(CWnd* parent, CRect rect, UINT id, CCmdTarget* target);
    using CWnd::Create;

    virtual BOOL SetListCtrl(IRisListCtrl* listCtrl);
    // No reference added.
    virtual IRisListCtrl* GetListCtrl();
    virtual CUIQueueGrid* GetQueueGrid();

protected:
    // Activation makes the control the manager's active one; a column
    // change reaches every control that shows the same view.
    void OnNotify(const CUIWLEvent& event) override;
    // The frame in the face colour.
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    ref_ptr<CUIQueueGrid> m_queueGrid;
};
