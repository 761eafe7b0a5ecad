// CLVDeskTop: the desktop every module screen builds on. It ties the module
// to the main program (module origin, active desktop, event dispatcher),
// creates its frame windows with the timer events, keeps the shortcuts,
// routes commands, scrolls from the keyboard and decides whether the
// desktop may be left.
#pragma once

#include "paneforge/framework/desktop.h"
#include "paneforge/framework/permissiondb.h"

#include "basecraft/rg.h"

#include <memory>
#include <vector>

class CComboBox;
class CContextToolbar;
class CLVButtonMap;
class CLVDeskTopWnd;
class CLVTabCard;
class CLVTabCtrl;
class CUIShortcutTable;
struct SECButtonClass;
class SECCustomToolBar;
struct SECBtnMapEntry;

class CLVDeskTop : public CUIDeskTop {
public:
    explicit CLVDeskTop(EModuleOrigin origin);
    ~CLVDeskTop() override;

    // A top-level desktop: one frame window per monitor of its group.
    bool CreatePopup(const CGKey& key, CString caption, HICON icon);
    // A desktop over the parent's windows.
    bool Create(CLVDeskTop* parent, const CGKey& key);
    // The viewing area, the modules told, the shortcuts, then each frame
    // window finalised and shown.
    virtual bool FinalizeCreate();

    EModuleOrigin GetModuleOrigin() const { return m_origin; }
    int IsToolsCustomizing() const { return m_customizing ? 1 : 0; }
    void SetToolsCustomizing(bool customizing);
    void EnableControlBars(bool enable);
    CString GetStrShortcutTableDefault() const { return m_shortcutDefault; }
    void EnableScroll(bool enable) { m_scrollEnabled = enable; }
    bool IsScrollEnabled() const { return m_scrollEnabled; }
    CLVButtonMap* GetButtonMap() const { return m_buttonMap.get(); }

    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The window the user works in when it is one of ours, else the first.
    CLVDeskTopWnd* GetLVDeskTopWnd() const;
    CLVDeskTopWnd* GetLVDeskTopWnd(int index) const;

    void AddToolBarResource(const wchar_t* small, const wchar_t* large);
    void SetButtonMap(const SECBtnMapEntry* map);
    void UpdateExtraCommands();
    void AddButtonMap(SECButtonClass* buttonClass, UINT id);
    // The active tool-tab card of every frame window that has one.
    void GetActiveTabCards(RG<CLVTabCard*>* out) const;

    // ---- toolbars ----
    // The toolbar of the small resource's buttons (its title the string of
    // the same id) on every frame window.
    void InstantiateToolBar(UINT toolbarId, const wchar_t* small, const wchar_t* large, UINT dockNextTo,
                            bool visible);
    void LoadToolbarResource(RG<UINT>* ids, const wchar_t* small, const wchar_t* large);
    // One toolbar per flag bit; with hidden all of them hidden and undocked
    // from each other.
    void DefineDefaultViewingToolBars(DWORD flags, int hidden);
    void CreateContextToolbar(UINT toolbarId);
    void AddContextToolbar(UINT toolbarId, UINT small, UINT large);
    void RemoveContextToolbar(UINT toolbarId, UINT small, UINT large);
    SECCustomToolBar* GetContextToolbar(UINT toolbarId) const;
    void UpdateContextToolbars();
    // The context toolbar of that id, or none.
    CContextToolbar* FindContextToolbar(UINT toolbarId) const;

    // Keeps a copy of the table (saved first) and invalidates the accelerators.
    void SetShortcuts(const CUIShortcutTable& table);
    // Here and up the chain of module desktops.
    void InvalidateAllAccelTables();
    // The default shortcut text: Ctrl+I, then the scroll keys plain and with Shift.
    virtual void InitStrShortcutTableDefault();
    // A module's own default rows, after a line feed when there are rows already.
    void AppendStrShortcutTableDefault(const CString& rows);

    EScope GetScope() override;
    void SetScope(EScope scope, EScope previous) override;

    // "<name> <version>[ - <type>]" of the installation's product.
    static CString GetCaption();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnViewportCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // key: a virtual-key code of page up ... down (33 to 40).
    void Scroll(UINT key);
    void OnScroll(UINT id);
    void OnScrollUp();
    void OnScrollDown();
    void OnScrollSeriesUp();
    void OnScrollSeriesDown();
    void OnBack();

    // ---- the combo boxes of the toolbars ----
    // The focused combo box when it has items, else none.
    static CComboBox* GetActiveCombo();
    // The focused combo box's selection; -1 without one. A card's combo
    // reports -1 after a cancelled list, else keeps the selection first.
    static int GetCurSelOfActiveCombo();
    // A card's combo's choice (item data + 10110) is posted as a command to the first window.
    void OnSelEndOkWindowType();
    // The chosen presentation-state group (item data: its context loader) goes to the active viewport.
    void OnSelChangePresState();
    // The key-images and presentation-state cards of a module that has them; none here.
    virtual std::unique_ptr<CLVTabCard> CreateKeyImagesDialog(CLVTabCtrl* tabCtrl, CWnd* parent);
    virtual std::unique_ptr<CLVTabCard> CreatePresentationStatesDialog(CLVTabCtrl* tabCtrl, CWnd* parent);
    void OnSelEndOkWindowPreset();
    void OnShortcutChangePreset(UINT id);
    void OnSelEndOkMaskType();
    void OnSelFilter();
    // A zoom preset chosen in the list of the zoom combo's edit part.
    void OnSelZoom();
    void OnSetFocusZoom();
    void OnKillFocusZoom();
    void OnSelChangeHPPreset();
    void OnUpdateUIComboHPs(CCmdUI* ui);
    void UpdateAllComboHPs();
    // The automated protocols (item data 19785 on), then the default ones
    // (19885 on), the one hanging now selected.
    void UpdateComboHP(CComboBox* combo);
    void ComboSetCurSel(UINT comboId, const CString& text);

    DECLARE_MESSAGE_MAP()

protected:
    bool HandleLeaveDeskTop(bool byAutomation, ESaveProtocol save) override;
    // The module's desktop makes its viewing area here.
    virtual void CreateViewingArea() = 0;

private:
    CString m_shortcutDefault;
    const EModuleOrigin m_origin;
    bool m_customizing = false;
    bool m_scrollEnabled = true;
    std::unique_ptr<CLVButtonMap> m_buttonMap;
    std::vector<std::unique_ptr<RG<UINT>>> m_toolbarButtons;
    std::vector<std::unique_ptr<CContextToolbar>> m_contextToolbars;
};
