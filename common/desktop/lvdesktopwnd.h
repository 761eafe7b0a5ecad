// CLVDeskTopWnd: the frame window of a module desktop on one monitor. It
// adds the module's menu with the contributions of all modules, the layout
// menu's control-bar commands, the default toolbars, the status bar with
// the logged-on user, the commands shortcuts can bind to and their
// accelerator tables, tooltips that name a button's shortcut, and the
// automation events of the window. A module's frame derives from it and
// supplies its menu, tool tabs and default control bars.
#pragma once

#include "paneforge/framework/desktopwnd.h"

#include "basecraft/rg.h"

#include <memory>
#include <utility>
#include <vector>

class CComboBox;
class CCustomizeShortcuts;
class CLVDeskTop;
class CLVDynCommandMgr;
class CLVTabCard;
class CLVToolBarCmdPage;
class CPropertySheet;
class CUICommandList;
class CUIReportAreaWnd;
class CUIShortcutTable;
class CUIThumbSheetSelector;
class SECControlBarInfo;
class SECCustomToolBar;
struct NMHDR;
struct SECBtnMapEntry;

class CLVDeskTopWnd : public CUIDeskTopWnd {
public:
    // Control bars the frame knows by id.
    static constexpr UINT kBarTooltabs = 10969, kBarThumbSheet = 10970, kBarReportArea = 10971,
                          kBarDataSelector = 10972, kBarThumbSheetSelector = 10752;
    // The layout menu's first item, which the frame replaces by its commands.
    static constexpr UINT kCmdLayoutPlaceholder = 30818;

    CLVDeskTopWnd();
    ~CLVDeskTopWnd() override;
    CLVDeskTopWnd(const CLVDeskTopWnd&) = delete;
    CLVDeskTopWnd& operator=(const CLVDeskTopWnd&) = delete;

    CString GetRuntimeClassName() const override { return L"CLVDeskTopWnd"; }

    BOOL Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd) override;
    // Menu, toolbars, saved layout, layout menu, shortcuts and status bar,
    // once the desktop is complete.
    virtual bool FinalizeCreate();
    CLVDeskTop* GetLVDeskTop() const;
    CMenu* GetDesktopMenu() const override { return m_menu.get(); }
    CLVDynCommandMgr* GetDynCommandMgr() const { return m_dynCommands.get(); }
    // The card of the tool tabs that follows the active viewport, set by the
    // tool tabs; not owned.
    CLVTabCard* GetActiveTabCard() const { return m_activeTabCard; }
    void SetActiveTabCard(CLVTabCard* card) { m_activeTabCard = card; }
    // The accelerator tables are built again at the next activation.
    virtual void InvalidateAccelTable() { m_accelValid = false; }
    bool IsAccelTableValid() const { return m_accelValid; }
    virtual CUIReportAreaWnd* CreateReportArea() { return nullptr; }

    // ---- toolbars ----
    void AddToolBarResource(const wchar_t* small, const wchar_t* large);
    // A title given as a resource id is that string's text.
    virtual void DefineDefaultToolBar(UINT toolbarId, const wchar_t* title, UINT count, const UINT* ids,
                                      DWORD alignment, UINT dockBar, UINT dockNextTo, BOOL docked, BOOL visible);
    const std::vector<std::pair<UINT, CString>>& GetDefaultToolBarList() const { return m_defaultToolbars; }
    void SetButtonMap(const SECBtnMapEntry* map);
    // The controls of every control bar show the state their commands give them.
    void EnableControlBars(bool enable);
    // The combo boxes of the command on the window's toolbars; their count.
    virtual int GetToolbarCombo(UINT commandId, RG<CComboBox*>* combos) const;
    BOOL IsButtonInAnyDefaultToolbar(UINT id) const;
    // Buttons in no default toolbar go; a toolbar left empty is hidden.
    BOOL MaintainToolbarPermissions() override;
    // The context toolbar with that control-bar id, or none.
    SECCustomToolBar* GetContextToolbar(UINT toolbarId) const;
    // The toolbar command page for the customise sheet (the frame keeps it).
    virtual void OnToolsCustomize(CPropertySheet* sheet, CCustomizeShortcuts* shortcuts);
    // The bars a saved layout names that the frame makes itself.
    virtual CControlBar* DynCreateControlBar(SECControlBarInfo* info);
    virtual std::unique_ptr<CUIThumbSheetSelector> CreateThumbSheet();

    // ---- shortcuts and accelerators ----
    void ApplyFilteredShortcuts();
    void DoApplyFilteredShortcuts(CUIShortcutTable* table);
    // The desktop's own table applied to this window; out and commands filled.
    void GetShortcuts(CUIShortcutTable* out, CUICommandList* commands);
    virtual void ShortcutMaintenance(CUIShortcutTable* table, CUICommandList* commands);
    virtual void RemoveDynamicMenuCommands(CUICommandList* list);
    void SaveAccelTables();
    // While a text field needs them the arrow keys are no shortcuts.
    virtual void DisableArrowKeys(bool disable);
    CUICommandList* GetExtraCommands();
    void UpdateExtraCommands();
    virtual CUICommandList* CreateExtraCommands();

    // ---- names of saved states, automation events ----
    CString GetPermanentName() const override;
    CString GetFallbackName() const override;
    void WindowStateChanged(UINT sizeType) override;
    void ActivateApp(bool active) override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The tooltip of a button with its shortcut appended, within the text buffer.
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    // The toolkit's notification of a window on a toolbar (Enter in a combo).
    LRESULT OnToolBarWndNotify(WPARAM code, LPARAM hwnd);
    // Shows the bar when it (or, with wholeDesktop, every copy in the group) is hidden, else hides it.
    void ShowControlBarOnDeskTop(UINT barId, bool wholeDesktop);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

protected:
    virtual CMenu* CreateDesktopMenu() = 0;
    virtual CControlBar* CreateTooltabs() = 0;
    virtual void CreateControlBars() = 0;

    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnLayoutShowToolTabs();
    void OnLayoutShowPictorialViewing();
    void OnLayoutShowReport();
    void OnLayoutShowSelector();
    void OnLayoutShowViewingArea();
    void OnUpdateLayoutShowToolTabs(CCmdUI* ui);
    void OnUpdateLayoutShowThumbSheet(CCmdUI* ui);
    void OnUpdateLayoutShowReportArea(CCmdUI* ui);
    void OnUpdateLayoutShowDataSelector(CCmdUI* ui);
    void OnUpdateLayoutShowViewingArea(CCmdUI* ui);
    void OnHelp();
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

private:
    // The layout submenu's control-bar commands.
    void CompleteLayoutMenu();
    void SetupStatusBar();
    void UpdateBarCheck(CCmdUI* ui, UINT barId) const;

    std::vector<std::pair<UINT, CString>> m_defaultToolbars;
    std::unique_ptr<CMenu> m_menu;
    std::unique_ptr<CUICommandList> m_extraCommands;
    std::unique_ptr<CLVDynCommandMgr> m_dynCommands;
    HACCEL m_accelWithArrows = nullptr;
    HACCEL m_accelWithoutArrows = nullptr;
    bool m_accelValid = false;
    CLVTabCard* m_activeTabCard = nullptr;
    std::unique_ptr<CLVToolBarCmdPage> m_customizePage;
};
