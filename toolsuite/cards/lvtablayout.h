// CLVTabLayout: the tool-tab card about the desktop's layout: the name of
// the hanging-protocol layout applied last, the layout buttons of the
// viewing area's protocols, three toggles of the desktop's control bars
// (thumbnail index, report area, data selector), and, where the desktop or
// a plug-in module gives them, the key-image card, the presentation-state
// card and a plug-in window. It follows the desktop that was active when
// it was made.
#pragma once

#include "common/desktop/lvlayoutbuttons.h"
#include "common/desktop/lvtabcard.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "platform/ui/controls.h"
#include "widgetry/scrollwndex.h"
#include "widgetry/wndmove.h"

#include <memory>

class CLVTabLayout : public CLVTabCard,
                     public TIObserver<CUIMsgControlBarActivated>,
                     public TIObserver<CUIMsgHangingProtocolApplied> {
public:
    CLVTabLayout();
    ~CLVTabLayout() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_LAYOUT; }
    // The embedded cards follow every update, a cine or not; the card's own
    // controls only a still image.
    void UpdateFromViewport(CUIViewport* viewport) override;
    void OnNotify(const CUIMsgControlBarActivated& message) override;
    void OnNotify(const CUIMsgHangingProtocolApplied& message) override;
    using CLVTabCard::OnNotify;

    // A new layout-buttons window in the scroll window; false when it
    // cannot be made (the scroll window then keeps what it had).
    bool BuildLayoutButtons();

    CLVLayoutButtonsWnd* GetLayoutButtons() const { return m_layoutButtons; }
    CLVTabCard* GetKeyImagesCard() const { return m_keyImages.get(); }
    CLVTabCard* GetPresStatesCard() const { return m_presStates.get(); }
    CUIWndMove* GetPluginWindow() const { return m_plugin.get(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // The observing ends with the window, while the desktop is still there.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Detach();
    // The window takes the place holder's rectangle and anchors; nothing without a window.
    static void TakePlace(CWnd* placeholder, CUIWndMove* window);

    CUIControl<CButton> m_frame;
    CUIControl<CStatic> m_layoutName;
    CUIControl<CStatic> m_presStatesPlace;
    CUIControl<CButton> m_barsFrame;
    CUIControl<CButton> m_showThumbnails;
    CUIControl<CButton> m_showSelector;
    CUIControl<CButton> m_showReport;
    CUIControl<CStatic> m_buttonsPlace;
    CUIControl<CStatic> m_keyImagesPlace;
    CUIControl<CStatic> m_pluginPlace;

    std::unique_ptr<CUIScrollWndEx> m_scroll;
    std::unique_ptr<CLVTabCard> m_presStates;
    std::unique_ptr<CLVTabCard> m_keyImages;
    std::unique_ptr<CUIWndMove> m_plugin;
    // Owned by the scroll window.
    CLVLayoutButtonsWnd* m_layoutButtons = nullptr;

    TSubject<CUIMsgControlBarActivated>* m_barsSubject = nullptr;
    TSubject<CUIMsgHangingProtocolApplied>* m_layoutSubject = nullptr;
};
