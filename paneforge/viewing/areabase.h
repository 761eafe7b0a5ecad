// CUIAreaBase: a node of the tree of areas that fills a desktop's reading
// screen (desktop, viewing area, sub-areas, series areas, viewports). Each
// node owns its children; the active nodes form one path from the root.
// CUIViewportIterator collects the viewports below a node once.
#pragma once

#include "basecraft/rg.h"
#include "layoutrules/treedef.h"
#include "platform/geometry.h"

#include <memory>

class CUIViewport;
class CUIViewingMgr;

class CUIAreaBase {
public:
    CUIAreaBase() = default;
    virtual ~CUIAreaBase();
    CUIAreaBase(const CUIAreaBase&) = delete;
    CUIAreaBase& operator=(const CUIAreaBase&) = delete;

    // Activating makes the parent active first and deactivates the sibling
    // that was active; deactivating deactivates the active child first.
    // Nothing happens when the flag is unchanged.
    virtual void Activate(bool active);
    // Appends the viewports below this node in display order.
    virtual void GetViewports(RG<CUIViewport*>* out, bool selectedOnly);
    // Null when this node is not active.
    virtual CUIViewport* GetActiveViewport() const;
    // The first viewport at the point (screen coordinates), or null.
    virtual CUIViewport* GetViewport(CPoint point) const;
    // Asks the children in order; false when none selects one.
    virtual bool SelectFirstViewport();
    // The parent's answer; a root overrides it.
    virtual EScope GetScope();
    virtual const CUIViewingMgr* GetViewingMgr() const;
    virtual CUIViewingMgr* GetViewingMgr();

    bool IsActive() const { return m_active; }
    int GetAreaChildCount() const { return m_children.GetSize(); }

protected:
    // Called after the active flag changed.
    virtual void OnActivate(bool active);
    // Called last, after the node became active.
    virtual void SendActivationNotification() = 0;

    CUIAreaBase* GetUntypedAreaParent() const { return m_parent; }
    void SetUntypedAreaParent(CUIAreaBase* parent) { m_parent = parent; }
    // The index must be valid.
    CUIAreaBase* GetUntypedAreaChild(int index) const { return m_children[index]; }
    // The first child whose active flag is set, else null.
    CUIAreaBase* GetUntypedActiveAreaChild() const;
    // Takes ownership; the child's parent becomes this node.
    void AddUntypedAreaChild(CUIAreaBase* child);
    // Puts the child at a valid index and returns the node that was there
    // (still pointing at this node as its parent).
    std::unique_ptr<CUIAreaBase> SetUntypedAreaChild(int index, CUIAreaBase* child);
    // From the last child to the first, each after its own children.
    void DestroyAreaChildren();

private:
    void OnActivateChild(CUIAreaBase* child);

    CUIAreaBase* m_parent = nullptr;
    RG<CUIAreaBase*> m_children; // owned
    bool m_active = false;
};

class CUIViewportIterator {
public:
    CUIViewportIterator(CUIAreaBase* area, bool selectedOnly);
    bool IsValid(int position) const { return position >= 0 && position < m_viewports.GetSize(); }
    int GetCount() const { return m_viewports.GetSize(); }
    CUIViewport* GetAt(int position) const { return m_viewports[position]; }
    // Walking by position: the first, the next after the current.
    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

private:
    RG<CUIViewport*> m_viewports;
    int m_position = 0;
};
