#include "common/services/lvlistdlg.h"

#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/frame.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlviewmgr.h"

#include <utility>

namespace {

// The nearest window up the parent chain that is not a child window (the
// window itself when it is none): the top-level window the dialog sits in.
CWnd* ListDlgParentOwner(CWnd* wnd) {
    while (wnd && (wnd->GetStyle() & WS_CHILD)) {
        CWnd* parent = wnd->GetParent();
        if (!parent) break;
        wnd = parent;
    }
    return wnd;
}

} // namespace

CLVListDlg::CLVListDlg(ref_ptr<IUIWLView> view) : m_view(std::move(view)) {
    if (!m_view) m_view = ref_ptr<IUIWLView>(CUIWLView::NewDefault(true, CGUID()));
}

CLVListDlg::~CLVListDlg() {
    // The dialog's own removal, not a derived one's: the derived part is gone.
    CLVListDlg::RemoveQueueGrid();
    m_view = {};
    m_queueGrid = {};
}

void CLVListDlg::DoDataExchange(CDataExchange*) {}

BOOL CLVListDlg::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    CreateQueueGrid();
    return TRUE;
}

void CLVListDlg::CreateQueueGrid() {
    ILVQueueGridMgr* mgr = CLVListFacade::Config();
    if (!m_queueGrid) {
        m_queueGrid = ref_ptr<CUIQueueGrid>(new CUIQueueGrid);
        mgr->Register(m_queueGrid.get());
        // A control window needs the dialog's window as its parent: without
        // one the control stays registered but windowless until it goes.
        if (GetSafeHwnd()) m_queueGrid->Create(kQueueGridId, this, GetParentFrame());
        if (m_queueGrid->GetSafeHwnd()) {
            // The control fills the dialog and follows its size.
            CRect client;
            GetClientRect(&client);
            m_queueGrid->MoveWindow(&client);
            m_queueGrid->InitSizing(0, 0, 100, 100, this);
        }
        m_queueGrid->SetView(m_view.get());
        m_queueGrid->AttachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    }
    mgr->SetActive(m_queueGrid.get());
}

void CLVListDlg::RemoveQueueGrid() {
    if (!m_queueGrid) return;
    ILVQueueGridMgr* mgr = CLVListFacade::Config();
    mgr->Unregister(m_queueGrid.get());
    m_queueGrid->DetachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    if (mgr->GetActive() == m_queueGrid.get()) {
        mgr->SetActive(nullptr);
        if (GetSafeHwnd())
            if (CWnd* owner = ListDlgParentOwner(this)) owner->SetFocus();
    }
    if (m_queueGrid->GetSafeHwnd()) m_queueGrid->DestroyWindow();
    m_queueGrid = {};
}

bool CLVListDlg::SetInitialView(const CString& description) {
    RGR<IUIWLView> views;
    CUIWLFacade::ViewMgr()->GetViewList(&views);
    for (const ref_ptr<IUIWLView>& view : views) {
        if (view && view->GetDescription().CompareNoCase(description) == 0) {
            m_view = view;
            return true;
        }
    }
    return false;
}

ref_ptr<IRisMetaListItem> CLVListDlg::FindMetaListItem(const ERisListType* type) const {
    if (!m_view) return {};
    RGR<IRisMetaListItem> items;
    NRRisFacade::Access()->QueryMetaList(&items);
    const CGUID listUid = m_view->GetListUID();
    for (const ref_ptr<IRisMetaListItem>& item : items) {
        if (!item || (type && item->GetType() != *type)) continue;
        if (item->GetUID() == listUid) return item;
    }
    return {};
}

ref_ptr<IRisMetaListItem> CLVListDlg::GetRisMetaListItem(ERisListType type) const { return FindMetaListItem(&type); }

ref_ptr<IRisMetaListItem> CLVListDlg::GetRisMetaListItem() const { return FindMetaListItem(nullptr); }

void CLVListDlg::OnNotify(const CUIWLEvent& event) {
    if (m_queueGrid && event.m_control == m_queueGrid.get() && event.m_kind == CUIWLEvent::activated)
        CLVListFacade::Config()->SetActive(m_queueGrid.get());
}
