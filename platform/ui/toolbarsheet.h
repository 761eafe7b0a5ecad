// The customise sheet of a frame's toolbars and its toolbars page: the
// toolbars in a check list (checked while shown), new user toolbars, reset
// of one toolbar or all, removal of a user toolbar, cool look, large
// buttons and tool tips. While the page is active the manager is in
// configuration mode, so buttons are dragged off and onto the toolbars
// with a plain press, and the frame takes input beside the modal sheet.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/propsheet.h"

#include <memory>
#include <vector>

class SECCustomToolBar;
class SECToolBarManager;

// What a toolbars page works on: the frame's toolbar manager and the
// toolbar list with the toolbar of its selected row.
class SECToolBarsBase {
public:
    SECToolBarsBase() = default;
    virtual ~SECToolBarsBase();
    SECToolBarsBase(const SECToolBarsBase&) = delete;
    SECToolBarsBase& operator=(const SECToolBarsBase&) = delete;

    // Not owned; set before the page's window is made.
    void SetManager(SECToolBarManager* manager) { m_pManager = manager; }
    SECToolBarManager* GetManager() const { return m_pManager; }
    // The toolbar of the selected row, none without one or while it is not made.
    SECCustomToolBar* GetCurBar() const;
    // The bar ids of the list's rows, in its order.
    std::vector<UINT> ListedToolBars() const;
    CCheckListBox& GetToolBarList() { return m_toolbarList; }

protected:
    // The manager's defined toolbars (made or not) and the frame's user
    // toolbars, each with its title, checked while it shows.
    void FillToolBarList();
    // Every row's check box follows its toolbar's visibility again.
    void UpdateChecks();
    UINT RowBarId(int row) const;

    SECToolBarManager* m_pManager = nullptr;
    CCheckListBox m_toolbarList;
};

class SECToolBarsPage : public CPropertyPage, public SECToolBarsBase {
public:
    static constexpr UINT kTemplateId = 0xE840;
    static constexpr UINT IDC_TOOLBAR_RENAME = 43092;
    static constexpr UINT IDC_TOOLBAR_LIST = 43094;
    static constexpr UINT IDC_TOOLBAR_NEW = 43098;
    static constexpr UINT IDC_TOOLBAR_RESET = 43100;
    static constexpr UINT IDC_TOOLBAR_DELETE = 43101;
    static constexpr UINT IDC_TOOLBAR_LARGEBTNS = 43103;
    static constexpr UINT IDC_TOOLBAR_COOLLOOK = 43104;
    static constexpr UINT IDC_TOOLBAR_TOOLTIPS = 43105;
    static constexpr UINT IDC_TOOLBAR_RESET_ALL = 0xE843;

    // A page of the layer's own template; SetManager names the manager.
    explicit SECToolBarsPage(UINT templateId = kTemplateId);
    explicit SECToolBarsPage(SECToolBarManager* manager);
    ~SECToolBarsPage() override;

    BOOL OnInitDialog() override;
    // Configuration mode on, the frame taking input, the sheet a place buttons are not dropped on.
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnReset() override;

    // The registered message the other pages of the sheet get when the
    // look of the toolbars changed (wParam 1: the manager's settings, such
    // as large buttons; 2: the cool look).
    static UINT ToolBarStyleChangingMessage();

    DECLARE_MESSAGE_MAP()

protected:
    // A user toolbar named "Toolbar <n>", docked in a row of its own.
    void OnNewToolBar();
    // The toolbar of the row whose box changed shows or hides (a defined
    // toolbar not made yet is made with its default buttons); the row
    // becomes the selected one.
    void OnToolBarCheckChange();
    void OnSelChangeToolBarList();
    void OnResetToolBar();
    void OnResetAll();
    // Only a user toolbar can be removed.
    void OnDeleteToolBar();
    void OnCoolLook();
    void OnLargeButtons();
    void OnToolTips();
    // The buttons that act on the selected row follow its kind.
    void UpdateButtons();
    // Tells the sheet's other pages.
    void BroadcastStyleChange(WPARAM what);
    // The row of the new toolbar, checked and selected.
    void AddToolBarRow(SECCustomToolBar* toolbar);
    void EndConfigMode();

    bool m_bConfiguring = false;
};

class SECToolBarSheet : public CPropertySheet {
public:
    // With the layer's toolbars page first.
    SECToolBarSheet(SECToolBarManager* manager, CWnd* parent = nullptr, const wchar_t* caption = L"Customize");
    // Without a page of its own: the caller adds its pages (a toolbars page among them).
    SECToolBarSheet(UINT captionId, CWnd* parent, UINT selectPage = 0);
    ~SECToolBarSheet() override;

    BOOL OnInitDialog() override;
    // The layer's toolbars page; only for a sheet made with a manager.
    SECToolBarsPage& GetToolBarsPage() { return *m_page; }

    DECLARE_MESSAGE_MAP()

protected:
    // Configuration mode ends however the sheet closes.
    void OnDestroy();

    SECToolBarManager* m_pManager = nullptr;
    std::unique_ptr<SECToolBarsPage> m_page;
    bool m_bConfiguring = false;
};
