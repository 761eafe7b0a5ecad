// CUITabCtrlEx: a tab control with one page window per tab. The pages are
// siblings of the control, placed over its display area; the page of the
// current tab is the topmost of them. The control can own its pages.
// COwnerDrawTab draws its tabs itself in the skin's colours.
#pragma once

#include "widgetry/wndmove.h"

#include "basecraft/rg.h"
#include "platform/ui/commctrl.h"

class CUITabCtrlEx : public CUIControl<CTabCtrl> {
public:
    CUITabCtrlEx() = default;
    // Deletes the pages it owns (their windows go with their parent).
    ~CUITabCtrlEx() override;

    // An index below 0 or beyond the tabs appends. With own the control deletes the page at its end.
    void InsertAt(const CString& caption, CUIWndMove* page, int index, bool own, bool activate);
    void InsertAt(CBitmap* caption, CUIWndMove* page, int index, bool own, bool activate);
    // The bitmap from the resource chain.
    void InsertAt(unsigned int bitmapId, CUIWndMove* page, int index, bool own, bool activate);
    // Shows the tab's page (-1: the last tab); false only without tabs.
    virtual BOOL ActivateAt(int index, bool setFocus);
    // The tab of the page, without moving the focus; false when no tab holds it.
    BOOL Activate(CUIWndMove* page);
    CUIWndMove* GetChildWindowAt(int index) const;
    CUIWndMove* GetCurrentChildWindow() const { return GetChildWindowAt(GetCurSel()); }
    // Removes the tab and hands the page back, its window untouched; null without such a tab.
    CUIWndMove* ReleaseAt(int index);
    // Removes the tab and destroys the page's window; the page object is deleted when the control
    // owned it. False when the window could not be destroyed.
    BOOL RemoveAt(int index);
    // Places every page over the display area.
    void ResizeTabs();

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void AutoPlaceDescendants() override;
    void OnGetMinMaxInfo(MINMAXINFO* info);
    // The display area in the parent's client coordinates.
    CRect GetPageRect();
    void Insert(TCITEMW& item, CUIWndMove* page, int index, bool own, bool activate);
    bool Owns(const CUIWndMove* page) const;

    CImageList m_imageList;
    RG<CUIWndMove*> m_ownedPages;

    DECLARE_MESSAGE_MAP()
};

class COwnerDrawTab : public CUITabCtrlEx {
public:
    void DrawItem(DRAWITEMSTRUCT* item) override;

protected:
    BOOL OnEraseBkgnd(CDC* dc);

    DECLARE_MESSAGE_MAP()
};
