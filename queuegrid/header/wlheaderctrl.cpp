// The column header strip: one header per item kind, the one of the kind
// the tree shows visible, all scrolled with the tree.
#include "queuegrid/header/wlheaderctrl.h"

#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreectrl.h"

#include "basecraft/gkey.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"

#include <algorithm>

namespace {

// Keeps one header window per item kind and lets the grid's events drive them. Create builds the
// windows and attaches to the grid; after that OnNotify rebuilds the items, picks the visible
// header or moves all of them. Layout runs through FollowTree, which hands the tree the content
// width and takes back the offset for ScrollTo. Since headers can exist without windows, the
// methods test GetSafeHwnd before touching one.
constexpr DWORD kHeaderStyle = WS_CHILD | HDS_BUTTONS | HDS_HOTTRACK | HDS_HIDDEN | HDS_DRAGDROP | HDS_FULLDRAG;

} // namespace

CUIWLHeaderCtrl::CUIWLHeaderCtrl() = default;

// The headers hold a plain pointer to this strip, so they are destroyed while it is still whole.
CUIWLHeaderCtrl::~CUIWLHeaderCtrl() {
    if (m_attached && m_grid) m_grid->DetachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    m_headers.clear();
}

void CUIWLHeaderCtrl::Create(CUIQueueGrid* grid, CUIWLTreeCtrl* tree) {
    m_grid = grid;
    m_tree = tree;
    // The query row shows unless the user's layer says otherwise; the default is written for the user to find.
    CGKey key;
    m_queryRowShown = true;
    if (key.OpenVestral(L"Worklists", true, false))
        m_queryRowShown = key.GetTagBool(L"ColumnHeaderQueryShow", true, true);
    // The flag keeps a repeated Create from attaching a second time, and tells the destructor
    // whether there is anything to detach.
    if (m_grid && !m_attached) {
        m_grid->AttachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
        m_attached = true;
    }
    m_headers.clear();
    for (ERisItem kind : kKinds) m_headers.push_back(std::make_unique<CUIWLHeader>(grid, this, kind));
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // MoveWindow wants the parent's client coordinates, hence the conversion from screen ones. The
    // client area is read again so the headers are created at the halved height, for example 20
    // instead of 40.
    if (!m_queryRowShown) {
        CRect place;
        GetWindowRect(&place);
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&place);
        MoveWindow(place.left, place.top, place.Width(), client.Height() / 2);
        GetClientRect(&client);
    }
    for (const auto& header : m_headers) {
        header->Create(kHeaderStyle, client, this, static_cast<UINT>(header->GetKind()) + 100);
        header->Setup(0, 0, 100, 100);
        header->SetFilterChangeTimeout(0);
    }
}

void CUIWLHeaderCtrl::OnNotify(const CUIWLEvent& event) {
    if (!GetSafeHwnd()) return;
    switch (event.m_kind) {
    case CUIWLEvent::viewChanged:
        RefreshHeaders();
        break;
    case CUIWLEvent::listChanged: {
        IRisListCtrl* ctrl = m_grid ? m_grid->GetListCtrl() : nullptr;
        // The rebuild waits for a valid, idle list controller; choosing the header and redrawing
        // happen regardless.
        if (ctrl && ctrl->IsValid() && !ctrl->IsWorking()) RefreshHeaders();
        ref_ptr<IRisBase> shown;
        if (m_tree && m_tree->GetSafeHwnd() && m_tree->GetRootItem()) {
            // Without a selection the root item decides. With no tree window or root, the item
            // stays null and FindHeader falls back to the list's kind.
            if (!m_tree->GetCurrentSelection(&shown) || !shown) shown = m_tree->GetItemRef(m_tree->GetRootItem());
        }
        ShowHeaderFor(shown.get());
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        break;
    }
    case CUIWLEvent::horizontalScroll:
        if (m_tree && m_tree->GetSafeHwnd()) ScrollTo(m_tree->ClampHorizontalScroll());
        break;
    default:
        break;
    }
}

int CUIWLHeaderCtrl::GetContentWidth() {
    int width = 0;
    for (const auto& header : m_headers) width = std::max(width, header->GetContentWidth());
    return width;
}

void CUIWLHeaderCtrl::ScrollTo(int offset) {
    if (!GetSafeHwnd()) return;
    const int content = GetContentWidth();
    if (offset == -1) offset = m_offset;
    // Clamped even for a kept offset, because the content may have shrunk: 400 becomes 350 when
    // only 350 remain.
    offset = std::max(0, std::min(offset, content));
    CRect client;
    GetClientRect(&client);
    for (const auto& header : m_headers) {
        if (!header->GetSafeHwnd()) continue;
        // Shifted left and widened by the same offset, so the right edge never ends before the
        // strip's. With client 300 and content 500, offset 120 gives width 500, and offset 300
        // gives width 600, ending exactly at 300.
        header->MoveWindow(-offset, client.top, std::max(static_cast<int>(client.Width()), content - offset) + offset,
                           client.Height());
        header->InitSizing(0, 0, 100, 100);
    }
    m_offset = offset;
}

// The argument is unused because all headers share one offset and width. The tree is adjusted
// before the grid's and the view's observers hear of the change.
void CUIWLHeaderCtrl::UpdateLayout(CUIWLHeader*) {
    if (!GetSafeHwnd()) return;
    FollowTree();
    if (!m_grid) return;
    m_grid->SendEvent(CUIWLEvent::layoutChanged);
    if (const ref_ptr<IUIWLView> view = m_grid->GetView())
        view->NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::Columns, view.get()));
}

// The width must be set before the offset is asked for, so that the clamping sees the new width.
void CUIWLHeaderCtrl::FollowTree() {
    if (m_tree && m_tree->GetSafeHwnd()) {
        m_tree->SetTreeWidth(GetContentWidth());
        ScrollTo(m_tree->ClampHorizontalScroll());
    } else {
        ScrollTo(-1);
    }
}

void CUIWLHeaderCtrl::RefreshHeaders() {
    if (!GetSafeHwnd()) return;
    FollowTree();
    const ref_ptr<IRisList> list = m_grid ? m_grid->GetList() : ref_ptr<IRisList>();
    // Without a list no header gets the query row.
    const ERisItem root = list ? NRLUtils::GetItemType(list->GetListType()) : static_cast<ERisItem>(0);
    for (const auto& header : m_headers) {
        if (!header->GetSafeHwnd()) continue;
        // Only the root kind's header queries; without the query row none does.
        const bool filtered = m_queryRowShown && list && header->GetKind() != 0 && header->GetKind() == root;
        // The style is removed as well as added, so a header whose kind is no longer the root
        // loses its query row.
        header->ModifyStyle(filtered ? 0 : HDS_FILTERBAR, filtered ? HDS_FILTERBAR : 0);
        header->Rebuild();
    }
}

// Falls back from the item to the list's root kind, then to the study kind. The result is null for
// a kind outside kKinds, and ShowHeaderFor then leaves the current header up.
CUIWLHeader* CUIWLHeaderCtrl::FindHeader(IRisBase* item) {
    ERisItem kind = RIS_ITEM_STUDY;
    if (item) {
        kind = item->GetItemType();
    } else if (const ref_ptr<IRisList> list = m_grid ? m_grid->GetList() : ref_ptr<IRisList>()) {
        kind = NRLUtils::GetItemType(list->GetListType());
    }
    for (const auto& header : m_headers)
        if (header->GetKind() == kind) return header.get();
    return nullptr;
}

void CUIWLHeaderCtrl::ShowHeaderFor(IRisBase* item) {
    CUIWLHeader* found = FindHeader(item);
    if (!found || !found->GetSafeHwnd()) return;
    for (const auto& header : m_headers)
        if (header.get() != found && header->GetSafeHwnd() && header->IsWindowVisible()) header->ShowWindow(SW_HIDE);
    if (!found->IsWindowVisible()) {
        found->ShowWindow(SW_SHOW);
        found->BringWindowToTop();
        found->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    }
}

// IsWindowVisible also requires visible parents, so this gives null while the strip itself is
// hidden.
CUIWLHeader* CUIWLHeaderCtrl::GetShownHeader() const {
    for (const auto& header : m_headers)
        if (header->GetSafeHwnd() && header->IsWindowVisible()) return header.get();
    return nullptr;
}
