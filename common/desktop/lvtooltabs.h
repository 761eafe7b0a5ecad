// CLVTooltabs: the dialog inside the dockable tool-tabs bar of a desktop
// window: an optional information pane over a vertical tab control of
// cards. Modules add their cards while the bar is made; the module that
// owns the window then sets the tab order and shows them. CLVControlBar is
// the bar, docked at the right edge by default.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "paneforge/framework/uicontrolbar.h"
#include "widgetry/childwndex.h"

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/ui/controls.h"

#include <memory>
#include <utility>
#include <vector>

class CBitmap;
class CLVDeskTop;
class CLVDeskTopWnd;
class CLVTabCtrl;
class CUIDeskTopWnd;

class CLVControlBar : public CUIControlBarEx {
public:
    static constexpr UINT kBarId = 10969;
    explicit CLVControlBar(SECToolBarManager* manager) : CUIControlBarEx(manager) {}
    ~CLVControlBar() override = default;
    UINT GetDefaultDockPosition() override { return AFX_IDW_DOCKBAR_RIGHT; }
    int GetDefaultHeight() override { return 300; }
};

class CLVTooltabs : public CUIChildWndEx {
public:
    CLVTooltabs(CLVDeskTop* desktop, CLVDeskTopWnd* desktopWnd);
    ~CLVTooltabs() override;

    // Makes the bar in the desktop window and the tool tabs in it, the
    // modules adding their cards; null (nothing left behind) on failure.
    static std::unique_ptr<CControlBar> CreateControlbar(CUIDeskTopWnd* desktopWnd,
                                                         std::unique_ptr<CLVTooltabs> tooltabs);
    virtual BOOL Create(CLVControlBar* bar, const CGKey& key);

    // Keeps the card until ShowTooltabs; bitmap (may be null) stays the caller's.
    void AddTab(std::unique_ptr<CLVTabCard> card, CBitmap* bitmap);
    void SetTabOrder(const RG<ETabType>& order);
    // The pending cards move into the tab control in tab order; kinds not in it stay pending.
    void ShowTooltabs();

    CLVTabCtrl* GetTabCtrl() const { return m_tabCtrl.get(); }
    CLVDeskTop* GetDeskTop() const { return m_desktop; }
    CLVDeskTopWnd* GetDeskTopWnd() const { return m_desktopWnd; }
    const CGKey& GetKeyUser() const { return m_key; }
    EModuleOrigin GetModuleOrigin() const;
    CUIViewport* GetActiveViewport() const;
    CWnd* GetInfoWnd() const { return m_info.get(); }
    int GetPendingCount() const { return static_cast<int>(m_pending.size()); }

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    // Enter and Escape give the keyboard back to the active viewport.
    void OnOK() override { SetFocusToActiveViewport(); }
    void OnCancel() override { SetFocusToActiveViewport(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Called once the tab control exists; FALSE takes it away again.
    virtual BOOL CreateTabs(CLVTabCtrl* tabCtrl);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void SetFocusToActiveViewport();

private:
    void CreateInfoWnd();
    void CreateTabCtrl();
    int GetTabCardEntry(ETabType kind) const;

    CUIControl<CStatic> m_infoPlaceholder;
    CUIControl<CStatic> m_tabPlaceholder;
    CRect m_infoRect;
    CRect m_tabRect;
    CLVDeskTop* m_desktop;
    CLVDeskTopWnd* m_desktopWnd;
    std::unique_ptr<CUIChildWndEx> m_info;
    std::unique_ptr<CLVTabCtrl> m_tabCtrl;
    CLVControlBar* m_bar = nullptr;
    CGKey m_key;
    std::vector<std::pair<std::unique_ptr<CLVTabCard>, CBitmap*>> m_pending;
    RG<ETabType> m_tabOrder;

    DECLARE_MESSAGE_MAP()
};
