// CViewTabCard: the viewer's tool-tab card: the View button and one button per
// default hanging-protocol layout, which views the selection with that layout;
// the layout buttons are made again when the default protocols change.
#pragma once

#include "common/desktop/lvlayoutbuttons.h"
#include "common/desktop/lvtabcard.h"
#include "layoutrules/hpmgr.h"
#include "widgetry/scrollwndex.h"

#include <memory>

class CViewTabCard : public CLVTabCard, public TIObserver<CMsgHPDefaultChanged> {
public:
    static constexpr UINT kTemplate = 15570, kBitmap = 15108, kFrame = 450, kView = 15572, kPlaceholder = 452;

    CViewTabCard();
    ~CViewTabCard() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_VIEWER; }
    void UpdateFromViewport(CUIViewport*) override {}
    void OnNotify(const CMsgHPDefaultChanged& message) override;

    // The current layout buttons, owned by the scroll window; null before the dialog is initialised.
    CLVLayoutButtonsWnd* GetLayoutButtons() const { return m_layoutButtons; }
    // A new button window over the default protocols; false (the old one kept) when it cannot be made.
    bool CreateLayoutButtons();
    // Views the selection with the layout of the pressed button.
    void OnLayoutButton(UINT id);

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CUIControl<CButton> m_frame;
    CUIControl<CButton> m_view;
    CUIControl<CStatic> m_placeholder;
    std::unique_ptr<CUIScrollWndEx> m_scroll;
    CLVLayoutButtonsWnd* m_layoutButtons = nullptr;
    bool m_observing = false;
};
