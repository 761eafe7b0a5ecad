// CLVTabCtrl: the vertical tab control of the tool tabs, its tabs bitmaps;
// each tab shows one card in a scrolling page. It tells the desktop window
// which card is active and passes commands on to the tool tabs.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "widgetry/tabctrlex.h"

#include "paneforge/framework/permissiondb.h"

#include <memory>

class CBitmap;
class CLVTooltabs;

class CLVTabCtrl : public COwnerDrawTab {
public:
    explicit CLVTabCtrl(CLVTooltabs* owner);
    ~CLVTabCtrl() override;

    bool Create(const CRect& rect);
    // Shows the card (made now when it has no window) on a new last tab; the
    // tab's picture is bitmap or the card's bitmap resource. False (the card
    // untouched) when its window or page could not be made.
    bool AddTab(CLVTabCard* card, CBitmap* bitmap, bool activate);
    // The card goes with the tab control, or at once when it cannot be shown.
    void AddTab(std::unique_ptr<CLVTabCard> card);
    bool RemoveTab(HWND page);
    // Shows the tab's page and makes its card the active one, brought up to
    // date from the active viewport.
    BOOL ActivateAt(int index, bool setFocus) override;
    // The card of the tab, or null.
    CLVTabCard* GetCardAt(int index) const;
    // The window a card's dialog is made in: the one a CCardParentScope names
    // (the page of the tab AddTab is adding), else the tab control.
    CWnd* GetCardParent();

    // While it lives, cards made on the tab control are made in parent (their
    // page, or the card that holds them) rather than moved there afterwards: a
    // window given another parent has all its widgets made a second time.
    class CCardParentScope {
    public:
        CCardParentScope(CLVTabCtrl* tabCtrl, CWnd* parent);
        ~CCardParentScope();
        CCardParentScope(const CCardParentScope&) = delete;
        CCardParentScope& operator=(const CCardParentScope&) = delete;

    private:
        CLVTabCtrl* m_tabCtrl;
        CWnd* m_previous;
    };

    void SetActiveToolTab(CLVTabCard* card);
    CLVTabCard* GetActiveToolTab() const;
    void UpdateActiveToolTab(CCmdTarget* target, int hint);

    CUIViewport* GetActiveViewport() const;
    const CGKey& GetKeyUser() const;
    EModuleOrigin GetModuleOrigin() const;
    CLVTooltabs* GetOwnerTooltabs() const { return m_owner; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

private:
    void ShowCurrentCard();

    CLVTooltabs* m_owner;
    CWnd* m_cardParent = nullptr;
};
