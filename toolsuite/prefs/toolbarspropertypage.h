// CToolBarsPropertyPage: the toolbar page of the customise dialog, the
// kit's toolbars page over a desktop window's toolbar manager, kept in step
// with the other windows of the monitor group, with restoring the factory
// layout, saving the layout as every user's default and all of the opening
// (layout, buttons, look and toolbar names) given back on Cancel.
#pragma once

#include "platform/ui/dockstate.h"
#include "platform/ui/toolbarsheet.h"

class CUIDeskTopWnd;

class CToolBarsPropertyPage : public SECToolBarsPage {
public:
    static constexpr UINT kTemplateId = 10534;
    static constexpr UINT IDC_RESET_SAME = 43108;
    static constexpr UINT IDC_RESTORE_DEFAULTS = 10535;
    static constexpr UINT IDC_SAVE_AS_DEFAULT = 10537;
    static constexpr UINT kTextRestoreDefaults = 10239;
    static constexpr UINT kCaptionRestoreDefaults = 10240;
    static constexpr UINT kTextDefaultsRestored = 30735;
    static constexpr UINT kCaptionDefaultsRestored = 30736;
    // Predefined toolbars have ids below the user toolbars', the menu bar's aside.
    static constexpr UINT kMenuBarId = 0xE8FF;

    // Records the window's layout and its toolbars' look as they are now, for Cancel.
    explicit CToolBarsPropertyPage(CUIDeskTopWnd* wnd);
    ~CToolBarsPropertyPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnReset() override;
    // The look, layout, buttons and toolbar names of the opening applied
    // again, the monitor group in step.
    void OnCancel() override;
    // Restore defaults, else save as default, else save the states.
    void OnOK() override;

    const SECDockState& GetSavedLayout() const { return m_savedLayout; }
    bool IsRestoreDefaults() const { return m_bRestoreDefaults != 0; }
    bool IsSaveAsDefault() const { return m_bSaveAsDefault != 0; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnNewToolBarNamed();
    void OnCheckChangeSync();
    void OnResetSync();
    void OnCoolLookSync();
    void OnLargeButtonsSync();
    void OnRenameToolBar();
    void OnRestoreDefaults();
    void OnSaveAsDefault();

private:
    // The monitor window that owns the sheet takes input while the page is
    // active, its desktop window and that window's working area (every
    // child but the bars) while it is not; the sheet always.
    void EnableWindows(bool active);
    // The other windows of the monitor group take this window's layout.
    void Synchronize();
    // Cool look and large buttons hold for every window of the desktop, not
    // only the one whose toolbars the page shows.
    void ShareManagerSettings();
    // The toolbar's title, and its floating frame's, becomes the name.
    static void ApplyTitle(SECCustomToolBar* toolbar, const CString& name);
    // Everything but OK and Cancel, for the rest of the run.
    void DisableControls();
    // The desktop window of the monitor window that owns the sheet (the page's own as a fallback).
    CUIDeskTopWnd* OwnerDeskTopWnd() const;
    // Deletes the user's stored layouts of the application; false when they stay.
    static bool DeleteUserLayouts();

    CUIDeskTopWnd* m_pDeskTopWnd;
    SECDockState m_savedLayout;
    // The manager's look at the opening.
    BOOL m_bSavedCoolLook = FALSE;
    BOOL m_bSavedLargeBtns = FALSE;
    BOOL m_bSavedToolTips = TRUE;
    int m_bRestoreDefaults = 0;
    int m_bSaveAsDefault = 0;
};
