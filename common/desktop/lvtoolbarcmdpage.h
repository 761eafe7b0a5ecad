// The page of the toolbar customisation sheet that offers all buttons of a
// module, group by group: each group shows its commands on a small toolbar
// of its own, from which the user drags buttons onto the desktop's
// toolbars. One group's toolbar is shown, in configuration mode, at a time.
#pragma once

#include "basecraft/rgq.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/toolbarmgr.h"

// One group of buttons: a title, command ids and the toolbar that shows them.
class CLVTBBtnGroup : public SECBtnGroup {
public:
    CLVTBBtnGroup(const wchar_t* title, int count, const UINT* ids);
    ~CLVTBBtnGroup() override;

    // The group's toolbar in parent, styled and fed as the manager's (which may be null).
    BOOL CreateWnd(CWnd* parent, SECToolBarManager* manager, UINT id) override;
    // The toolbar lays its buttons out in the rectangle (parent coordinates).
    void SetWndRect(const CRect& rect) override;
    // In configuration mode buttons are dragged off the toolbar.
    void EnableConfigMode(BOOL enable) override;
};

class CLVToolBarCmdPage : public CPropertyPage {
public:
    static constexpr UINT kTemplateId = 30538;
    static constexpr UINT IDC_GROUP_LIST = 43094;
    static constexpr UINT IDC_TOOLBAR_PLACE = 43093;
    static constexpr UINT IDC_DESCRIPTION = 43095;
    // The window id of the first group's toolbar; each further group one less.
    static constexpr UINT kFirstGroupWndId = 59567;

    using CGroupArray = RGQ<CLVTBBtnGroup>;

    CLVToolBarCmdPage();
    ~CLVToolBarCmdPage() override;

    // Before the page's window is made.
    void AddButtonGroup(const wchar_t* title, int count, unsigned int* ids);
    // Not owned; the page registers for its bar notifications.
    void SetToolBarManager(SECToolBarManager* manager);

    const CGroupArray& GetGroups() const { return m_groups; }
    int GetCurrentGroup() const { return m_nCurGroup; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnReset() override;

    // The toolkit's registered messages.
    static UINT BarNotifyMessage();
    static UINT ToolBarStyleChangingMessage();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

protected:
    void OnSelChangeGroupList();
    // wParam the bar's id, lParam the notification code.
    LRESULT OnBarNotify(WPARAM wParam, LPARAM lParam);
    // wParam what changed: 1 the manager's settings, 2 the cool look.
    LRESULT OnToolBarStyleChanging(WPARAM wParam, LPARAM lParam);

private:
    // The monitor window the sheet belongs to, taking input or not, its desktop window the opposite.
    void EnableOwner(bool ownerEnabled);
    CLVTBBtnGroup* Group(int index) const;
    void ShowDescription(int commandId);

    CGroupArray m_groups;
    SECToolBarManager* m_pManager = nullptr;
    int m_nCurGroup = -1;
};
