/*
 * Keeps the tree of areas: a parent owns its children, and a child reaches the host by climbing
 * its parent pointers. Rectangles stay in content coordinates, and the scroll position is applied
 * when an area is hit-tested, invalidated or painted, so scrolling changes no stored rectangle.
 */
#include "thumbsheet/areas/area.h"

#include "platform/ui/wnd.h"
#include "thumbsheet/areas/host.h"

#include <algorithm>

CPIArea::~CPIArea() {
    // In a destructor the virtual call runs this class's own GetHost, which asks the parent; an
    // area without a parent finds no host here.
    if (IPIHost* host = GetHost()) host->ForgetArea(this);
    // The children's destructors climb through this area to reach the host, so they run while
    // m_pParent is still usable.
    m_children.clear();
}

IPIHost* CPIArea::GetHost() const { return m_pParent ? m_pParent->GetHost() : nullptr; }

void CPIArea::RemoveAllChildren() { m_children.clear(); }

void CPIArea::OnCommand(UINT id) {
    if (m_pParent) m_pParent->OnCommand(id);
}

CPIArea* CPIArea::GetRoot() {
    CPIArea* area = this;
    while (area->m_pParent) area = area->m_pParent;
    return area;
}

CPIArea* CPIArea::AddChild(std::unique_ptr<CPIArea> child) {
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

void CPIArea::GetChildren(int type, std::vector<CPIArea*>* out) const {
    for (const auto& child : m_children)
        if (child->GetType() == type) out->push_back(child.get());
}

CPIArea* CPIArea::FindChild(int type) const {
    for (const auto& child : m_children)
        if (child->GetType() == type) return child.get();
    return nullptr;
}

CPIArea* CPIArea::FindLastChild(int type) const {
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->GetType() == type) return it->get();
    return nullptr;
}

void CPIArea::RemoveChildren(int type) {
    // Counts down because an erase moves the later children: with matches at 0 and 2, removing 2
    // first leaves 0 in place.
    for (std::size_t i = m_children.size(); i-- > 0;)
        if (m_children[i]->GetType() == type) {
            // Out of the list first, so that what its destruction asks finds it gone.
            std::unique_ptr<CPIArea> child = std::move(m_children[i]);
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

CRect CPIArea::GetScrolledRect() const {
    CRect r = m_rect;
    if (const IPIHost* host = GetHost()) {
        // An area with top 500 at scroll position 120 comes out at 380.
        if (host->IsVertical())
            r.OffsetRect(0, -host->GetScrollPos());
        else
            r.OffsetRect(-host->GetScrollPos(), 0);
    }
    return r;
}

CPIArea* CPIArea::HitTest(int x, int y) {
    // A child that sticks out of its parent is not found there, since the parent is tested first.
    if (!GetScrolledRect().PtInRect(CPoint(x, y))) return nullptr;
    for (const auto& child : m_children)
        if (child->GetScrolledRect().PtInRect(CPoint(x, y))) return child->HitTest(x, y);
    return this;
}

void CPIArea::Invalidate() {
    IPIHost* host = GetHost();
    CWnd* wnd = host ? host->GetWindow() : nullptr;
    if (!wnd || !wnd->GetSafeHwnd()) return;
    const CRect r = GetScrolledRect();
    wnd->InvalidateRect(&r, FALSE);
}

void CPIArea::RebuildAndRelayout() {
    Rebuild();
    if (IPIHost* host = GetHost()) host->Relayout();
}

void CPIArea::PaintTree(CDC* dc, const RECT& clip) {
    CRect common;
    // The intersection just decides whether to paint; the children get the whole clip.
    if (!common.IntersectRect(GetScrolledRect(), clip)) return;
    Paint(dc);
    for (const auto& child : m_children) child->PaintTree(dc, clip);
    PaintOverlay(dc);
}
