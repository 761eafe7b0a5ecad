/*
 * Passes activation, lookups and destruction through a tree of screen areas. Activation climbs to
 * the root before a node sets its own flag, while deactivation reaches the deepest active node
 * first. Lookups go down through the children in list order; questions about scope or manager
 * climb until an override answers. A node must be attached before it is activated, or its parent
 * and siblings take no part.
 */
#include "paneforge/viewing/areabase.h"

CUIAreaBase::~CUIAreaBase() {
    for (int i = m_children.GetSize() - 1; i >= 0; --i) delete m_children[i];
}

void CUIAreaBase::Activate(bool active) {
    if (active == m_active) return;
    if (active && m_parent) m_parent->OnActivateChild(this);
    if (!active) {
        if (CUIAreaBase* child = GetUntypedActiveAreaChild()) child->Activate(false);
    }
    m_active = active;
    OnActivate(active);
    if (active) SendActivationNotification();
}

void CUIAreaBase::OnActivateChild(CUIAreaBase* child) {
    // Read before anything changes: the child being activated has no flag yet, so this finds the
    // sibling to switch off. With B active and C activated, the order is parent on, B off, C on.
    CUIAreaBase* previous = GetUntypedActiveAreaChild();
    Activate(true);
    if (previous && previous != child) previous->Activate(false);
}

void CUIAreaBase::GetViewports(RG<CUIViewport*>* out, bool selectedOnly) {
    for (int i = 0; i < m_children.GetSize(); ++i) m_children[i]->GetViewports(out, selectedOnly);
}

CUIViewport* CUIAreaBase::GetActiveViewport() const {
    if (!m_active) return nullptr;
    const CUIAreaBase* child = GetUntypedActiveAreaChild();
    return child ? child->GetActiveViewport() : nullptr;
}

CUIViewport* CUIAreaBase::GetViewport(CPoint point) const {
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (CUIViewport* viewport = m_children[i]->GetViewport(point)) return viewport;
    }
    return nullptr;
}

bool CUIAreaBase::SelectFirstViewport() {
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (m_children[i]->SelectFirstViewport()) return true;
    }
    return false;
}

EScope CUIAreaBase::GetScope() { return m_parent ? m_parent->GetScope() : SCOPE_NOT_GIVEN; }

const CUIViewingMgr* CUIAreaBase::GetViewingMgr() const {
    // The cast selects the const overload, as m_parent points to a non-const node even in a const
    // method.
    return m_parent ? static_cast<const CUIAreaBase*>(m_parent)->GetViewingMgr() : nullptr;
}

CUIViewingMgr* CUIAreaBase::GetViewingMgr() { return m_parent ? m_parent->GetViewingMgr() : nullptr; }

void CUIAreaBase::OnActivate(bool active) { (void)active; }

CUIAreaBase* CUIAreaBase::GetUntypedActiveAreaChild() const {
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (m_children[i]->m_active) return m_children[i];
    }
    return nullptr;
}

void CUIAreaBase::AddUntypedAreaChild(CUIAreaBase* child) {
    child->m_parent = this;
    m_children.Add(child);
}

std::unique_ptr<CUIAreaBase> CUIAreaBase::SetUntypedAreaChild(int index, CUIAreaBase* child) {
    std::unique_ptr<CUIAreaBase> previous(m_children[index]);
    child->m_parent = this;
    m_children[index] = child;
    return previous;
}

void CUIAreaBase::DestroyAreaChildren() {
    while (!m_children.IsEmpty()) {
        const int last = m_children.GetSize() - 1;
        CUIAreaBase* child = m_children[last];
        child->DestroyAreaChildren();
        // Off the list before the delete, so nothing running in the child's destructor can find it
        // through this node.
        m_children.RemoveAt(last);
        delete child;
    }
}

CUIViewportIterator::CUIViewportIterator(CUIAreaBase* area, bool selectedOnly) {
    if (area) area->GetViewports(&m_viewports, selectedOnly);
}
