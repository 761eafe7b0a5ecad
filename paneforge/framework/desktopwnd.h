// CUIDeskTopWnd: the part of a desktop that lives on one monitor, a child
// frame filling its monitor window's client area. It carries the status
// bar and the dock bars with the control bars and toolbars of that
// monitor, loads and saves their layout under a name that identifies the
// window, keeps it in step with the other windows of its monitor group,
// holds a full and a reduced accelerator table and opens context help.
#pragma once

#include "basecraft/messages.h"
#include "platform/ui/dockframe.h"
#include "platform/ui/statusbar.h"
#include "widgetry/acceltranslator.h"

#include <functional>
#include <memory>

class CMenu;
class CUIControlBar;
class CUIDeskTop;
class CUIMonitorWnd;
class CGRegKey;
class CUIDeskTopWnd;

// A desktop window was hidden or is being destroyed.
class CUIMsgDeskTopHidden final : public TMsgSync<CUIMsgDeskTopHidden> {
public:
    explicit CUIMsgDeskTopHidden(CUIDeskTopWnd* wnd) : m_wnd(wnd) {}
    CUIDeskTopWnd* GetDeskTopWnd() const { return m_wnd; }

private:
    CUIDeskTopWnd* m_wnd;
};

// Thrown when the toolbar manager's default layout failed (logged as 11407).
class COTException {};

class CUIDeskTopWnd : public SECFrameWnd, public IAccelBase {
public:
    CUIDeskTopWnd();
    ~CUIDeskTopWnd() override;

    // The name windows of this class are known by (derived windows give their own).
    virtual CString GetRuntimeClassName() const { return L"CUIDeskTopWnd"; }

    // A child frame over the monitor window's client area with its status
    // bar; false (logged) when the status bar cannot be made.
    virtual BOOL Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd);
    virtual CRect GetDeskTopRect() const { return m_rectDeskTop; }
    // Loads the docking layout once (under the permanent name, else the
    // fallback name); isDefault set when no stored layout was found or the
    // tool-tab bar is missing afterwards.
    virtual BOOL LoadState(int* isDefault);
    virtual BOOL LoadStateDefault(int* isDefault);
    // Saves the toolbar manager's state under the permanent name.
    virtual BOOL SaveState();
    // The bar of that id as the toolbar manager makes it, docked and shown
    // as the bar itself asks; the window owns it. None when none was made.
    CUIControlBar* CreateControlBar(UINT id);
    virtual BOOL MaintainToolbarPermissions() { return FALSE; }
    virtual BOOL MaintainToolbars() { return FALSE; }
    // The full and the reduced table; a replaced table is destroyed.
    virtual void SetBothAccelTables(HACCEL full, HACCEL reduced);
    virtual CMenu* GetDesktopMenu() const { return nullptr; }
    virtual void WindowStateChanged(UINT sizeType) { (void)sizeType; }
    virtual void ActivateApp(bool active) { (void)active; }

    HACCEL GetAccelTable(bool reduced) const override { return reduced ? m_hAccelReduced : m_hAccelTable; }

    CUIDeskTop* GetDeskTop() const { return m_pDeskTop; }
    CStatusBar* GetStatusBar() { return &m_wndStatusBar; }
    CUIMonitorWnd* GetMonitorWnd() const { return m_pMonitorWnd; }
    void SetMonitorIndex(int index) { m_nMonitorIndex = index; }
    int GetMonitorIndex() const { return m_nMonitorIndex; }
    // This window becomes its monitor window's desktop window.
    void AttachToMonitor();
    // The monitor window lets it go; observers are told; the window hides.
    void Hide();
    // Sets the monitor window's caption (through a dummy text, so it repaints).
    void SetCaption(const CString& text);

    // The dock bars of its sides are CUIDockBar.
    SECDockBar* CreateNewDockBar() override;
    // The layout as last loaded or read from the window (none before LoadState).
    SECDockState* GetSavedDockState() const { return m_pDockState.get(); }
    // Reads the layout from the window and saves it under the permanent name.
    BOOL SaveDockState();
    // The window's layout with each bar's own state (a toolbar's title and buttons).
    void RecordDockState(SECDockState* state) const;
    // Applies a recorded layout: the bars take their places and their own
    // state again, and user toolbars the layout does not know go. It
    // becomes the window's layout as last read. False without a layout.
    BOOL DoSetDockState(const SECDockState* state);
    // The user's stored layouts of the application become the machine's
    // defaults (replacing those); false when they could not be written.
    static bool SaveDockedWindowsAsDefault();
    // The toolbar manager's state saved under the permanent name.
    BOOL SaveToolbarMgrState();
    // Copies this window's layout records into target's (when it has one);
    // true when a record of target changed. Unless forced, only from the
    // window the user works in.
    BOOL SyncDockState(CUIDeskTopWnd* target, BOOL force);
    // The manager of the window's toolbars and bars (a plain one unless a module window sets its own).
    SECToolBarManager* GetControlBarManager() const { return m_pManager.get(); }
    void SetControlBarManager(std::unique_ptr<SECToolBarManager> manager);

    // Opens the per-user summary key of the permanent name.
    bool OpenDockSummaryKey(CGRegKey* key) const;
    // Copies the machine's stored layouts when the user has none; true only when copied.
    BOOL CopyDockedWindowsLMtoCUWhenEmpty() const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Context help: builds the help file's name, logs it (11410) and hands it to the opener.
    virtual void WinHelp(DWORD_PTR data, UINT command);
    using HelpOpener = std::function<void(CWnd* wnd, const CString& file, UINT command, DWORD_PTR data)>;
    // Replaces what opens help files (none: nothing is opened); gives the previous one.
    static HelpOpener SetHelpOpener(HelpOpener opener);

    // "<class>[_<nesting>]-<rows>x<columns>[+...]-<position>".
    virtual CString GetPermanentName() const;
    virtual CString GetFallbackName() const { return CString(); }

    DECLARE_MESSAGE_MAP()

protected:
    void SetAccelTable(HACCEL table, bool reduced);
    // The wheel steps the active viewport's frames, 120 to a step.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    // The parent's key of stored layouts ("DockedWindows\<application>" of the user).
    static CString DockedWindowsPath();

    CStatusBar m_wndStatusBar;
    std::unique_ptr<SECDockState> m_pDockState;
    CUIDeskTop* m_pDeskTop = nullptr;
    HACCEL m_hAccelReduced = nullptr;
    CUIMonitorWnd* m_pMonitorWnd = nullptr;
    int m_nMonitorIndex = 0;
    CRect m_rectDeskTop;
    std::unique_ptr<SECToolBarManager> m_pManager;
    // Wheel delta not yet turned into steps.
    int m_nWheelRemainder = 0;

private:
    // The window the user works in, when it is a desktop window.
    static CUIDeskTopWnd* GetCurrentDeskTopWnd();
    // No summary is stored for the name.
    static bool IsRegistryStateEmpty(const CString& name);
};
