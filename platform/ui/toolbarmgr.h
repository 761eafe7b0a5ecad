// The toolbar manager of a frame: the default toolbars (title, buttons,
// where they dock), the button map and images its toolbars share, the
// customisation state (configuration mode, the window buttons may not be
// dropped on) and the saving and restoring of the frame's toolbars with its
// dock state. A button group is a titled set of commands the customise
// sheet offers on a toolbar of its own.
#pragma once

#include "platform/ui/toolbar.h"

#include <functional>
#include <utility>
#include <vector>

// A toolbar as the manager makes it when there is no saved state.
struct SECDefaultToolBar {
    UINT m_nID = 0;
    CString m_strTitle;
    std::vector<UINT> m_btnIDs;
    DWORD m_dwAlignment = CBRS_ALIGN_ANY;
    UINT m_nDockBarID = AFX_IDW_DOCKBAR_TOP;
    UINT m_nDockNextToID = 0;
    BOOL m_bDocked = TRUE;
    BOOL m_bVisible = TRUE;
};

class SECToolBarManager : public CCmdTarget {
public:
    explicit SECToolBarManager(CFrameWnd* frame = nullptr);
    ~SECToolBarManager() override;
    SECToolBarManager(const SECToolBarManager&) = delete;
    SECToolBarManager& operator=(const SECToolBarManager&) = delete;

    virtual CFrameWnd* GetFrameWnd() const { return m_pFrameWnd; }
    // Restores the frame's bars saved under the name below parent (toolbars
    // missing from the frame are made); false (nothing changed) when nothing
    // is stored there.
    virtual BOOL LoadState(HKEY parent, const CString& name);
    // Saves the frame's bars, toolbars with their buttons.
    virtual BOOL SaveState(HKEY parent, const CString& name) const;
    // The kind of a bar as its record says: the kit's toolbars 1, others 0.
    virtual DWORD GetBarTypeID(CControlBar* bar) const;
    // The extra state of a record being loaded.
    virtual std::unique_ptr<SECControlBarInfoEx> CreateControlBarInfoEx(SECControlBarInfo* info) const;
    // Makes a bar of a restored record the frame does not have: a toolbar
    // for a toolbar's record, else none.
    virtual CControlBar* DynCreateControlBar(SECControlBarInfo* info);
    // The toolbar the screen rectangle lies over (its middle), or null.
    virtual SECCustomToolBar* ToolBarUnderRect(const CRect& screen) const;
    virtual SECCustomToolBar* ToolBarFromID(UINT id) const;
    // Makes the default toolbars the frame does not have, docks them
    // (beside the toolbar each names), hides and floats them as defined.
    virtual void SetDefaultDockState();

    void DefineDefaultToolBar(UINT id, const wchar_t* title, UINT count, const UINT* ids, DWORD alignment,
                              UINT dockBarId, UINT dockNextToId = 0, BOOL docked = TRUE, BOOL visible = TRUE);
    const std::vector<SECDefaultToolBar>& GetDefaultToolBars() const { return m_defaults; }
    // The default buttons of a toolbar; false when it has no definition.
    BOOL GetDefaultBtns(UINT toolbarId, std::vector<UINT>* ids) const;
    // A defined toolbar gets its default buttons back (made when missing).
    BOOL ResetToolBar(UINT toolbarId);
    void ResetAllToolBars();

    // User toolbars: made by the user, empty at first, with ids from 0xE850
    // (0xE8FF, the menu bar's, excluded). None when every id is taken.
    static constexpr UINT kFirstUserToolBarId = 0xE850;
    static constexpr UINT kLastUserToolBarId = 0xE8FE;
    static bool IsUserToolBarId(UINT id) { return id >= kFirstUserToolBarId && id <= kLastUserToolBarId; }
    virtual SECCustomToolBar* CreateUserToolBar(const wchar_t* title);

    // The toolbar resources (small and large images) the frame's toolbars
    // draw from (see AddToolBarResource below), loaded together once the
    // frame is complete.
    BOOL LoadToolBarResource();
    const std::vector<std::pair<const wchar_t*, const wchar_t*>>& GetToolBarResources() const { return m_resources; }
    BOOL IsToolBarResourceLoaded() const { return m_bResourceLoaded; }

    // What the toolbars it makes or is given share.
    void SetToolBarInfo(SECCustomToolBar* toolbar);
    void SetButtonMap(const SECBtnMapEntry* map);
    const SECBtnMapEntry* GetButtonMap() const { return m_pBtnMap; }
    SECBmpMgr* GetBmpMgr() { return &m_bmpMgr; }
    // The button images of a toolbar resource pair (integer resource ids):
    // the bitmap of the same id as the resource holds one image per button,
    // separators taking none; the small resource's images serve normal
    // buttons, the large one's large buttons. A resource without a bitmap
    // gives no images.
    void AddToolBarResource(const wchar_t* small, const wchar_t* large);
    // The window the toolbars it makes are owned by (their commands go there); the frame by default.
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    CWnd* GetOwner() const { return m_pOwner; }
    // Makes an object of the toolbar class of the frame's toolbars.
    std::function<SECCustomToolBar*()> m_fnCreateToolBar;

    void EnableToolTips(BOOL enable) { m_bToolTips = enable; }
    BOOL ToolTipsEnabled() const { return m_bToolTips; }
    void EnableFlyBy(BOOL enable) { m_bFlyBy = enable; }
    BOOL FlyByEnabled() const { return m_bFlyBy; }
    // The frame's toolbars take the new look at once.
    void EnableCoolLook(BOOL enable,
                        DWORD exStyle = SECCustomToolBar::CBRS_EX_COOLBORDERS | SECCustomToolBar::CBRS_EX_GRIPPER);
    BOOL CoolLookEnabled() const { return m_bCoolLook; }
    void EnableLargeBtns(BOOL enable);
    BOOL LargeBtnsEnabled() const { return m_bLargeBtns; }
    // The window and bar styles of toolbars it makes, and their extended bar style.
    DWORD GetDefaultBarStyle() const;
    DWORD GetDefaultExBarStyle() const { return m_bCoolLook ? m_dwCoolStyle : 0; }

    // Configuration mode: every toolbar of the frame drags its buttons on a plain press.
    void EnableConfigMode(BOOL enable);
    BOOL InConfigMode() const { return m_bConfigMode; }
    // The frame takes input again, or not, while a customise sheet is up.
    void EnableMainFrame();
    void DisableMainFrame();
    // A window (the customise sheet) a button dropped on is neither moved nor removed.
    void SetNoDropWnd(CWnd* wnd) { m_hNoDrop = wnd ? wnd->m_hWnd : nullptr; }
    BOOL GetNoDropRect(CRect* rect) const;

    // Windows told of its toolbars' events by the registered "WM_BARNOTIFY"
    // (wParam the bar id, lParam the code).
    void AddNotify(CWnd* wnd);
    void RemoveNotify(CWnd* wnd);
    void Notify(UINT barId, LPARAM code) const;
    static UINT BarNotifyMessage();
    enum { NotifyCreated = 2, NotifyButtonsChanged = 3, NotifyCurBtn = 4 };

    // Whether the customise sheet may change the toolbars (a derived manager may forbid it).
    virtual BOOL CanCustomize() const { return TRUE; }

protected:
    // The images of every resource pair at the size of the buttons now.
    void LoadImages();
    // Every kit toolbar of the frame gets this manager and its images.
    virtual void ReparentToolBars();
    SECFrameWnd* KitFrame() const;
    // Makes, registers and docks nothing: a toolbar of the definition, created in the frame.
    SECCustomToolBar* MakeToolBar(UINT id, const CString& title, DWORD alignment);

    CFrameWnd* m_pFrameWnd = nullptr;
    CWnd* m_pOwner = nullptr;
    std::vector<SECDefaultToolBar> m_defaults;
    const SECBtnMapEntry* m_pBtnMap = nullptr;
    SECBmpMgr m_bmpMgr;
    // The resource pairs whose images the manager holds, small first.
    std::vector<std::pair<UINT, UINT>> m_imageResources;
    std::vector<HWND> m_notify;
    HWND m_hNoDrop = nullptr;
    DWORD m_dwCoolStyle = 0;
    BOOL m_bToolTips = TRUE;
    BOOL m_bFlyBy = FALSE;
    BOOL m_bCoolLook = FALSE;
    BOOL m_bLargeBtns = FALSE;
    BOOL m_bConfigMode = FALSE;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> m_resources;
    BOOL m_bResourceLoaded = FALSE;
};

// A titled set of commands shown on a toolbar of its own.
class SECBtnGroup {
public:
    SECBtnGroup(const wchar_t* title, int count, const UINT* ids);
    virtual ~SECBtnGroup();
    SECBtnGroup(const SECBtnGroup&) = delete;
    SECBtnGroup& operator=(const SECBtnGroup&) = delete;

    // Makes the group's toolbar in parent (its buttons from the manager's map and images).
    virtual BOOL CreateWnd(CWnd* parent, SECToolBarManager* manager, UINT id);
    virtual void SetWndRect(const CRect& rect);
    virtual void EnableConfigMode(BOOL enable);

    CString m_strTitle;
    std::vector<UINT> m_btnIDs;
    CWnd* m_pWnd = nullptr; // owned; made by CreateWnd
};
