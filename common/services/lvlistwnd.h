// CLVListWnd: a docking pane of a desktop that holds a list dialog
// (CLVListDlg) as its one child; modules derive their list panes from it.
#pragma once

#include "paneforge/framework/uicontrolbar.h"

class CLVListDlg;
class CUIQueueGrid;

class CLVListWnd : public CUIControlBarEx {
public:
    explicit CLVListWnd(SECToolBarManager* manager);
    ~CLVListWnd() override;

    // Creates the dialog's window in the bar and makes it the bar's child,
    // which the bar then owns and places. False only without a dialog.
    bool CreateListDlg(CLVListDlg* dlg);
    // The child dialog's worklist control; null without a child.
    CUIQueueGrid* GetQueueGrid() const;
};
