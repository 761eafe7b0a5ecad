/*
 * Hosts one worklist control in a framed child window and links it to the worklist-control
 * manager. The control is made and registered with the object, gets its window in Create, and is
 * withdrawn in the destructor. Its events come back through OnNotify, which passes them to the
 * manager or the shared view.
 */
#include "common/services/lvworklistwnd.h"

#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "platform/ui/dc.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "widgetry/wndutils.h"

namespace {

// The skin's 3D face colour.
constexpr int kWorklistWndFrameColor = 15;

} // namespace

BEGIN_MESSAGE_MAP(CLVWorklistWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CLVWorklistWnd::CLVWorklistWnd() : m_queueGrid(new CUIQueueGrid) {
    m_queueGrid->AttachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    CLVListFacade::Config()->Register(m_queueGrid.get());
}

CLVWorklistWnd::~CLVWorklistWnd() {
    ILVQueueGridMgr* mgr = CLVListFacade::Config();
    mgr->Unregister(m_queueGrid.get());
    // Detached before the control's window is destroyed, so that events sent while it closes do
    // not reach this object during its destruction.
    m_queueGrid->DetachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    // A control that goes hands the manager back its default control.
    if (mgr->GetActive() == m_queueGrid.get()) mgr->SetActive(nullptr);
    // The control has no window if Create never ran or failed.
    if (m_queueGrid->GetSafeHwnd()) m_queueGrid->DestroyWindow();
    m_queueGrid = {};
}

BOOL CLVWorklistWnd::Create(CWnd* parent, CRect rect, UINT id, CCmdTarget* target) {
    const BOOL created = CWnd::Create(nullptr, L"Worklist Wnd", WS_CHILD | WS_VISIBLE, rect, parent, id);
    if (!created) return created;
    // The control needs this window as its parent, so it comes second; if it gets no window, the
    // result is still success.
    m_queueGrid->Create(0, this, target);
    if (m_queueGrid->GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        // Leaves room for the frame: a client area of 400 by 300 gives the control 392 by 292 at
        // (4, 4).
        client.DeflateRect(kBorder, kBorder);
        m_queueGrid->MoveWindow(&client, TRUE);
        m_queueGrid->InitSizing(0, 0, 100, 100);
    }
    return created;
}

BOOL CLVWorklistWnd::SetListCtrl(IRisListCtrl* listCtrl) { return m_queueGrid->SetListCtrl(listCtrl) ? TRUE : FALSE; }

IRisListCtrl* CLVWorklistWnd::GetListCtrl() { return m_queueGrid->GetListCtrl(); }

CUIQueueGrid* CLVWorklistWnd::GetQueueGrid() { return m_queueGrid.get(); }

void CLVWorklistWnd::OnNotify(const CUIWLEvent& event) {
    switch (event.m_kind) {
    case CUIWLEvent::activated:
        CLVListFacade::Config()->SetActive(m_queueGrid.get());
        break;
    case CUIWLEvent::columnsChanged:
        if (m_queueGrid && m_queueGrid->GetListCtrl()) {
            // Every control that shows the view takes up the new columns.
            if (const ref_ptr<IUIWLView> view = m_queueGrid->GetView())
                view->NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::Changed, view.get()));
        }
        break;
    default:
        break;
    }
}

void CLVWorklistWnd::OnPaint() {
    CPaintDC dc(this);
    CPen pen(PS_SOLID, 1, NUIWndUtils::GetSkinSysColor(kWorklistWndFrameColor));
    CPen* oldPen = dc.SelectObject(&pen);
    // Without a brush, Rectangle draws only the outline and leaves the inside alone.
    dc.SelectNullBrush();
    CRect frame;
    GetClientRect(&frame);
    // Nested outlines one pixel wide, at insets 0 to 3, fill exactly the border that Create left
    // free.
    for (int i = 0; i < kBorder; ++i) {
        dc.Rectangle(&frame);
        frame.DeflateRect(1, 1);
    }
    // pen is destroyed before dc, so it must be deselected first.
    dc.SelectObject(oldPen);
}
