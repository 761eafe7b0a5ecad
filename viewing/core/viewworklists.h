// CViewWorklists: the commands of the viewer's worklist pane that choose
// which list it shows and open the local worklist's list definitions; the
// pane's popup and the frame's "Worklist" menu carry them.
#pragma once

#include "platform/ui/cmdtarget.h"

class CMenu;
class CUIQueueGrid;
class CWnd;

class CViewWorklists : public CCmdTarget {
public:
    static constexpr UINT kCmdConfigureLists = 15700, kCmdFirstList = 15701, kCmdLastList = 15760;
    // The caption of the popup of lists, and the text of an empty one.
    static constexpr UINT kTextLists = 15761, kTextNoLists = 15762;

    // Made on the first call on the user-interface thread; never deleted.
    static CViewWorklists* Instance();

    // Appends to a popup of the worklist pane: the lists, one item each
    // (the one shown checked), and the configuration of the lists.
    static void AddListChoice(CMenu* menu);
    // The worklist control of the viewer's pane, else the active one.
    static CUIQueueGrid* PaneWorklist();
    // The list the pane showed last ("WorklistPaneList" of the viewer's
    // user key: the description of its view); empty when none was chosen.
    static CString KeptList();
    // The dialogs of the local worklist over the parent; true on OK, when
    // the pane's lists were brought up to date.
    static bool ConfigureLists(CWnd* parent);

protected:
    void OnConfigureLists();
    void OnShowList(UINT id);
    void OnUpdateShowList(CCmdUI* ui);
    void OnUpdateConfigureLists(CCmdUI* ui);

    DECLARE_MESSAGE_MAP()
};
