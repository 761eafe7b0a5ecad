// CUISplitterEx: a window split into two panes by a draggable bar 6 pixels
// across: stacked (vertical) or side by side. A size change moves the bar
// in proportion, with the first pane, or not at all; the panes' minimum
// sizes limit the bar. The panes are moved directly; nothing is notified.
#pragma once

#include "widgetry/wndmove.h"

class CUISplitterEx : public CUIControl<CWnd> {
public:
    enum enumShowMode { SHOW_BOTH = 0, SHOW_FIRST = 1, SHOW_SECOND = 2 };
    enum enumSizeMode { SIZE_PROPORTIONAL = 0, SIZE_FIRST = 1, SIZE_FIXED = 2 };

    CUISplitterEx() = default;
    // Deletes the panes when it owns them.
    ~CUISplitterEx() override;

    bool Create(DWORD style, const CRect& rect, CWnd* parent, bool vertical, unsigned int firstShare,
                enumSizeMode sizeMode);
    void SetChildren(CUIWndMove* first, CUIWndMove* second, bool own);
    void SetShowMode(enumShowMode mode);
    int GetSplitterPercentage() const;
    // The bar's centre in pixels from the top (vertical) or left edge.
    double GetBarPosition() const { return m_dPosition; }
    // The bar's rectangle in client coordinates.
    CRect GetBarRect() const;

protected:
    void AutoPlaceDescendants() override;
    void MoveBar(int delta, bool force);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnPaint();
    void SetSizeCursor() const;
    int MinimumOf(CUIWndMove* pane) const;

    int m_nLastX = 0;
    int m_nLastY = 0;
    bool m_bDragging = false;
    CUIWndMove* m_pFirst = nullptr;
    CUIWndMove* m_pSecond = nullptr;
    bool m_bVertical = true;
    bool m_bOwnsPanes = false;
    int m_nShowMode = SHOW_BOTH;
    int m_nSizeMode = SIZE_PROPORTIONAL;
    double m_dPosition = -1.0;
    int m_nExtent = 0;

    DECLARE_MESSAGE_MAP()
};
