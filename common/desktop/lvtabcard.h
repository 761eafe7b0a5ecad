// CLVTabCard: the base of every card of the tool tabs, a small dialog of
// tools acting on the active viewport. Modules derive their cards from it;
// a card makes itself the active card whenever it paints (only the card of
// the current tab is visible) and routes its commands up to the desktop.
// Painting changes none of its controls: they follow the viewport when it
// changes and when the card's tab is chosen.
#pragma once

#include "widgetry/childwndex.h"

#include "basecraft/messages.h"
#include "paneforge/framework/permissiondb.h"

class CGKey;
class CLVTabCtrl;
class CUIViewport;
class CVCineContext;
class CVImageContext;

// The kinds of cards; they order the tabs and choose which cards appear.
enum ETabType : int {
    TAB_VIEWER = 6,
    TAB_KEY_IMAGES = 7,
    TAB_PRESENTATION_STATES = 8,
    TAB_CUT_LINES = 14,
    TAB_WINDOW_LEVEL = 15,
    TAB_FLIP_ROTATE = 16,
    TAB_FILTER = 17,
    TAB_CINE = 18,
    TAB_MASK = 19,
    TAB_ANNOTATION = 20,
    TAB_LAYOUT = 21,
};

class CLVTabCard : public CUIChildWndEx, public TIObserver<CMsgPermissionChanged> {
public:
    static constexpr UINT kDefaultBitmap = 10180;

    CLVTabCard();
    ~CLVTabCard() override;

    // Makes the card's window on the tab control, in the window it names for
    // cards (GetCardParent: the card's page while the tab is added); cards
    // call CreateImpl.
    virtual bool Create(CLVTabCtrl* tabCtrl) = 0;
    virtual ETabType GetTabType() const = 0;
    // Refreshes the controls from the (active) viewport.
    virtual void UpdateFromViewport(CUIViewport* viewport) = 0;
    // The same from the active viewport, when there is one.
    void RefreshFromViewport();
    void OnNotify(const CMsgPermissionChanged& message) override;

    UINT GetBitmapID() const { return m_bitmapId; }
    CLVTabCtrl* GetTabCtrl() const { return m_tabCtrl; }
    CUIViewport* GetActiveViewport() const;
    CVImageContext* GetActiveImageContext() const;
    CVCineContext* GetActiveCineContext() const;
    const CGKey& GetKeyUser() const;
    // Makes the card as tall as its contents down to control; the new base height.
    int SetHeightToFit(CWnd* control);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Enter and Escape do not close a card.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    bool CreateImpl(CLVTabCtrl* tabCtrl, UINT templateId, UINT bitmapId, CCmdTarget* target = nullptr);
    void OnPaint();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CLVTabCtrl* m_tabCtrl = nullptr;
    CCmdTarget* m_target = nullptr;
    UINT m_bitmapId = kDefaultBitmap;
};
