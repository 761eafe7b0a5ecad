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

constexpr int kLeadingMinWidth = 30;
constexpr int kContentMargin = 50;
constexpr DWORD kHeaderStyle = WS_CHILD | HDS_BUTTONS | HDS_HOTTRACK | HDS_HIDDEN | HDS_DRAGDROP | HDS_FULLDRAG;

} // namespace

CUIWLHeader::CUIWLHeader(CUIQueueGrid* grid, CUIWLHeaderCtrl* strip, ERisItem kind)
    : m_kind(kind), m_strip(strip), m_grid(grid) {}

void CUIWLHeader::Setup(int left, int top, int right, int bottom) {
    InitSizing(left, top, right, bottom);
    Rebuild();
}

void CUIWLHeader::Rebuild() {
    while (GetItemCount() > 0) DeleteItem(0);
    const ref_ptr<IUIWLView> view = m_grid ? m_grid->GetView() : ref_ptr<IUIWLView>();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    if (!header) return;
    wchar_t empty[1] = {0};
    HDITEMW lead;
    lead.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_ORDER;
    lead.cxy = std::max(header->GetLeadingWidth(), kLeadingMinWidth);
    lead.pszText = empty;
    lead.fmt = HDF_STRING;
    lead.iOrder = 0;
    InsertItem(0, &lead);
    for (int i = 0; i < header->GetColumnCount(); ++i) {
        const CUIWLColumn* column = header->GetColumn(i);
        const CString caption = column->GetCaption();
        HDITEMW item;
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_ORDER | HDI_FILTER;
        item.cxy = column->m_width;
        item.pszText = const_cast<wchar_t*>(caption.Str().c_str());
        item.cchTextMax = caption.GetLength() + 1;
        item.fmt = column->m_format | HDF_STRING;
        item.iOrder = i + 1;
        item.type = HDFT_HASNOVALUE;
        InsertItem(i + 1, &item);
    }
}

int CUIWLHeader::GetContentWidth() {
    const ref_ptr<IUIWLView> view = m_grid ? m_grid->GetView() : ref_ptr<IUIWLView>();
    const ref_ptr<CUIWLHeaderData> header = view ? view->GetHeader(m_kind) : ref_ptr<CUIWLHeaderData>();
    return header ? header->GetTotalWidth() + kContentMargin : 0;
}

CUIWLHeaderCtrl::CUIWLHeaderCtrl() = default;

CUIWLHeaderCtrl::~CUIWLHeaderCtrl() {
    if (m_attached && m_grid) m_grid->DetachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
    m_headers.clear();
}

void CUIWLHeaderCtrl::Create(CUIQueueGrid* grid, CUIWLTreeCtrl* tree) {
    m_grid = grid;
    m_tree = tree;
    CGKey key;
    if (key.OpenVestral(L"Worklists", true, false))
        m_queryRowShown = key.GetTagBool(L"ColumnHeaderQueryShow", true, true);
    if (m_grid && !m_attached) {
        m_grid->AttachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
        m_attached = true;
    }
    m_headers.clear();
    for (ERisItem kind : kKinds) m_headers.push_back(std::make_unique<CUIWLHeader>(grid, this, kind));
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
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
        if (ctrl && ctrl->IsValid() && !ctrl->IsWorking()) RefreshHeaders();
        ref_ptr<IRisBase> shown;
        if (m_tree && m_tree->GetSafeHwnd()) {
            HTREEITEM item = m_tree->GetCaretItem();
            if (!item) item = m_tree->GetRootItem();
            if (item) shown = m_tree->GetItemRef(item);
        }
        ShowHeaderFor(shown.get());
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        break;
    }
    case CUIWLEvent::horizontalScroll:
        ScrollTo(-1);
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
    offset = std::max(0, std::min(offset, content));
    CRect client;
    GetClientRect(&client);
    for (const auto& header : m_headers) {
        if (!header->GetSafeHwnd()) continue;
        header->MoveWindow(-offset, client.top, std::max(static_cast<int>(client.Width()), content - offset) + offset,
                           client.Height());
        header->InitSizing(0, 0, 100, 100);
    }
    m_offset = offset;
}

void CUIWLHeaderCtrl::UpdateLayout(CUIWLHeader*) {
    if (!GetSafeHwnd()) return;
    if (m_tree && m_tree->GetSafeHwnd()) m_tree->SetTreeWidth(GetContentWidth());
    ScrollTo(-1);
    if (!m_grid) return;
    m_grid->SendEvent(CUIWLEvent::layoutChanged);
    if (const ref_ptr<IUIWLView> view = m_grid->GetView())
        view->NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::Columns, view.get()));
}

void CUIWLHeaderCtrl::RefreshHeaders() {
    if (!GetSafeHwnd()) return;
    if (m_tree && m_tree->GetSafeHwnd()) m_tree->SetTreeWidth(GetContentWidth());
    ScrollTo(-1);
    const ref_ptr<IRisList> list = m_grid ? m_grid->GetList() : ref_ptr<IRisList>();
    for (const auto& header : m_headers) {
        if (!header->GetSafeHwnd()) continue;
        if (m_queryRowShown && list) {
            const bool filtered = header->GetKind() == NRLUtils::GetItemType(list->GetListType());
            header->ModifyStyle(filtered ? 0 : HDS_FILTERBAR, filtered ? HDS_FILTERBAR : 0);
        }
        header->Rebuild();
    }
}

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

CUIWLHeader* CUIWLHeaderCtrl::GetShownHeader() const {
    for (const auto& header : m_headers)
        if (header->GetSafeHwnd() && header->IsWindowVisible()) return header.get();
    return nullptr;
}
