// CUIScrollWndEx: a window that shows one child at least at the child's
// minimum size and scrolls it with its own scroll bars when there is less
// room.
#pragma once

#include "widgetry/wndmove.h"

class CUIScrollWndEx : public CUIControl<CWnd> {
public:
    CUIScrollWndEx() = default;
    // Deletes the child when it owns it.
    ~CUIScrollWndEx() override;

    bool Create(DWORD style, const CRect& rect, CWnd* parent);
    // Replaces the child (an owned old one goes); the child takes the window's text.
    void SetChild(CUIWndMove* child, bool own);
    CUIWndMove* GetChild() const { return m_pChild; }
    // The owner calls it when the child's minimum size changed.
    void UpdateSizing() override;

protected:
    void AutoPlaceDescendants() override;
    void OnScroll(int bar, int code, int position);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    CSize Needed() const;

    CUIWndMove* m_pChild = nullptr;
    bool m_bOwnsChild = false;
    bool m_bPlacing = false;

    DECLARE_MESSAGE_MAP()
};
