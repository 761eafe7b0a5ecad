// CUIDeskTop: the reading screen of one module. It is the root of the
// module's area tree, spread over one desktop window per monitor it uses;
// it routes commands through its command targets and its own table, shows
// progress in its first window's status bar, keeps the control bars of
// windows on one monitor group in step, and closes itself (and a desktop
// opened over it) on request. A desktop opened with a parent covers the
// parent's windows while it lives.
#pragma once

#include "basecraft/appmessages.h"
#include "basecraft/gkey.h"
#include "basecraft/messages.h"
#include "basecraft/rg.h"
#include "paneforge/viewing/areabase.h"
#include "pixelvane/desktop.h"
#include "platform/ui/cmdtarget.h"

#include <memory>
#include <vector>

class CMsgSetProgressBar;
class CProgressCtrl;
class CCtlMonitorGroup;
class CUIControlBar;
class CUIDeskTopWnd;
class CUIMonitorWnd;
class CUIShortcutTable;
class CUIViewingArea;
class CMouseClickMgr;
class CWnd;

// A control bar of a desktop was shown or hidden.
class CUIMsgControlBarActivated {
public:
    CUIMsgControlBarActivated(UINT barId, bool shown) : m_barId(barId), m_shown(shown) {}
    UINT GetBarId() const { return m_barId; }
    bool IsShown() const { return m_shown; }

private:
    UINT m_barId;
    bool m_shown;
};

class CUIDeskTop : public CCmdTarget,
                   public CVDesktop,
                   public CUIAreaBase,
                   public TSubject<CUIMsgControlBarActivated>,
                   public TIObserver<CGMsgIdle> {
public:
    // Passed through to HandleLeaveDeskTop; the monitor windows pass SaveOnClose.
    enum ESaveProtocol : int { SaveOnClose = 1 };

    CUIDeskTop();
    ~CUIDeskTop() override;
    CUIDeskTop(const CUIDeskTop&) = delete;
    CUIDeskTop& operator=(const CUIDeskTop&) = delete;

    // A desktop over parent: takes its window key, name and icon and hides its windows.
    void Create(CUIDeskTop* parent, const CGKey& key1, const CGKey& key2);
    // A desktop of its own.
    void CreatePopup(const CGKey& key1, const CGKey& key2, const CGKey& keyWindow, const CString& appName,
                     HICON icon);

    const CGKey& GetKeyWindow() const { return m_keyWindow; }
    CGKey& GetKeyUser() { return m_keyUser; }
    CGKey& GetKeyUserCommon() { return m_keyUserCommon; }
    const CString& GetApplicationName() const { return m_appName; }
    HICON GetIcon() const { return m_icon; }
    CUIDeskTop* GetParent() const { return m_parent; }
    CUIDeskTop* GetChild() const { return m_child; }
    void SetAllowSavingAllDockedStates(int allow) { m_allowSaving = allow != 0; }
    // The keyboard shortcuts of the desktop's windows; none until the module desktop fills them in.
    CUIShortcutTable* GetShortcuts() const { return m_shortcuts.get(); }

    // ---- windows ----
    int GetDeskTopWndCount() const { return m_windows.GetSize(); }
    // None for an invalid index.
    CUIDeskTopWnd* GetDeskTopWnd(int index) const;
    bool HasMultipleWindows() const { return m_windows.GetSize() >= 2; }
    // The window the user works in: the one holding the focus, else the first.
    CUIDeskTopWnd* GetWindow() const;
    CUIDeskTopWnd* GetDeskTopWndUnderPoint(CPoint screen) const;
    // The desktop window the window lies in, or none.
    CUIDeskTopWnd* GetDeskTopWndForChild(CWnd* wnd) const;
    void Hide();
    void AttachToMonitors();
    // Every window's caption: the application name, " - " and the text.
    void SetCaption(const CString& text);
    // The status text of wnd (when it is one of ours) or of the first window.
    void SetStatusBarText(const CString& text, CUIDeskTopWnd* wnd = nullptr);

    // ---- progress, in pane 0 of the first window's status bar ----
    // From any thread: the bar is set on the user-interface thread before
    // the call returns; nothing is shown without the message channel.
    void SetProgressBar(int lower, int upper, const CString& text);
    void SetPosProgressBar(int pos);
    void RemoveProgressBar();
    // The bar, once made (none before the first SetProgressBar).
    CProgressCtrl* GetProgressBar() const { return m_progress.get(); }

    // ---- commands ----
    // The desktop owns the target from now on; targets are asked in the order added.
    void AddCommandTarget(CCmdTarget* target);
    int GetCommandTargetCount() const { return static_cast<int>(m_targets.size()); }
    // In the order they were added; null outside the list.
    CCmdTarget* GetCommandTarget(int index) const {
        return index >= 0 && index < GetCommandTargetCount() ? m_targets[static_cast<std::size_t>(index)].get() : nullptr;
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The module desktop makes its window in the monitor window; this body
    // makes a plain desktop window (none when it cannot be created).
    virtual CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) = 0;
    // Commands a viewport does not take itself.
    virtual BOOL OnViewportCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) = 0;
    // Copies the control-bar layout of wnd into the other windows of its monitor group.
    virtual void SyncStates(CUIDeskTopWnd* wnd);
    // The module desktop keeps the scope.
    virtual void SetScope(EScope scope, EScope previous);

    // Records wnd for SyncStates at the next idle pass (one at a time).
    void TriggerSync(CUIDeskTopWnd* wnd);
    void OnNotify(const CGMsgIdle& message) override;

    // ---- control bars of the windows (a group of none matches every window) ----
    // The first visible bar with the id on a window of the group, or none.
    CUIControlBar* GetAnyVisibleControlBar(UINT id, const CCtlMonitorGroup* group) const;
    // False once a bar with the id on the group is hidden (true when there is none).
    bool IsAllVisibleControlBars(UINT id, const CCtlMonitorGroup* group) const;
    // Whether a bar with the id on the group shows otherwise than its cached visibility.
    bool IsRestorePossible(UINT id, const CCtlMonitorGroup* group) const;
    // Those bars go back to their cached visibility.
    void RestoreControlBars(UINT id, bool delay, const CCtlMonitorGroup* group);
    // With a window: that window's bar. Else every bar of the id on the
    // group. The cached visibility of each bar first takes its present one.
    void ShowControlBar(CUIDeskTopWnd* wnd, UINT id, bool show, bool delay, const CCtlMonitorGroup* group);

    // ---- saving and closing ----
    void SaveAllToolbarMgrStates(CUIDeskTopWnd* except);
    void SaveAllStatesPermanent(bool final);
    // Marks, for the whole process, that the next saving of the states
    // (SaveAllStatesPermanent) also makes the saved layouts the machine's
    // defaults, which users without layouts of their own start from.
    void SaveWindowPositionsAsDefault();
    static bool IsSavingWindowPositionsAsDefault();
    // The window buttons (combo boxes and the like) of every toolbar of the
    // desktop's windows take their places again, as after a change of the
    // button size.
    void RepositionComboboxes();
    // A child desktop closes first; false (both stay) when it or this one refuses.
    bool CloseDeskTop(bool flag, ESaveProtocol protocol);

    // ---- the area tree's root and the image question ----
    // The tree owns the area from now on.
    void AddViewingArea(CUIViewingArea* area);
    // The first area child, or none.
    CUIViewingArea* GetViewingArea() const;
    // Only the active viewport stays selected, and it becomes the anchor.
    void DeselectAllViewports();
    // A click in the viewport wnd, which is already the active one, as the
    // user's "MouseClicks" map it (previous: the viewport active before):
    // 0 nothing done, 1 a command ran, 2 the selection changed.
    int ProcessMouseClick(CWnd* wnd, UINT flags, bool doubleClick, CUIViewport* previous);
    EScope GetScope() override { return SCOPE_NOT_GIVEN; }
    const CUIViewingMgr* GetViewingMgr() const override;
    CUIViewingMgr* GetViewingMgr() override;
    bool IsImageShown(bool* active, const CGUID& image) const override;

    DECLARE_MESSAGE_MAP()

protected:
    // Saves the states once, destroys the windows, deletes the desktop and,
    // for a desktop without parent, ends the program; true.
    virtual bool HandleLeaveDeskTop(bool flag, ESaveProtocol protocol);
    void SendActivationNotification() override {}
    void GetParentRgWnd(RG<CWnd*>* windows) const;
    // The anchor of a range selection moves to the viewport.
    void SetAnchor(CUIViewport* viewport);

    // Set by the module desktop, which applies it to its windows; deleted with the desktop.
    std::unique_ptr<CUIShortcutTable> m_shortcuts;

    void OnToggleZoom();
    void OnToggleInterpolation();
    void OnWindowNewDelete() {}
    void OnScopeViewport() { SetScope(SCOPE_VIEWPORT, SCOPE_NOT_GIVEN); }
    void OnScopeSeries() { SetScope(SCOPE_ONE_SERIES, SCOPE_NOT_GIVEN); }
    void OnScopeStudy() { SetScope(SCOPE_STUDY, SCOPE_NOT_GIVEN); }
    void OnScopeAll() { SetScope(SCOPE_ALL, SCOPE_NOT_GIVEN); }
    void OnUpdateScope(CCmdUI* ui);
    void OnUpdateScopeAll(CCmdUI* ui);
    void OnShowMagnifyingGlass();

private:
    friend class CMsgSetProgressBar;
    friend class CUIDeskTopWnd;
    // A window that goes leaves the list.
    void ForgetDeskTopWnd(CUIDeskTopWnd* wnd);
    void Init(CUIDeskTop* parent, const CGKey& key1, const CGKey& key2);
    void SetProgressBarImpl(int lower, int upper, const CString& text);
    void DestroyDeskTopWnds();

    RG<CUIDeskTopWnd*> m_windows; // not owned: windows delete themselves
    std::unique_ptr<CProgressCtrl> m_progress;
    CUIDeskTop* m_parent = nullptr;
    CUIDeskTop* m_child = nullptr;
    CGKey m_keyWindow;
    CGKey m_keyUser;
    CGKey m_keyUserCommon;
    bool m_allowSaving;
    bool m_statesSaved = false;
    HICON m_icon = nullptr;
    CString m_appName;
    CUIDeskTopWnd* m_pendingSync = nullptr;
    std::vector<std::unique_ptr<CCmdTarget>> m_targets;
    std::unique_ptr<CMouseClickMgr> m_mouseClicks; // made at the first click
};
