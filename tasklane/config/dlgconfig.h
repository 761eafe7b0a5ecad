// CDlgConfig: the base of the configuration dialog's tab pages, modeless
// child dialogs inside the main dialog. A page fills itself from the data
// it edits, shows it again when its tab becomes current, and stores it on
// the main dialog's OK.
#pragma once

#include "widgetry/dialogex.h"

class CDlgConfig : public CUIDialogEx {
public:
    CDlgConfig(UINT templateId, CWnd* parent, bool adminHelp);

    // Fills the page from the data it edits; called from OnInitDialog.
    virtual void InitPage() = 0;
    // Shows the current data again: when the page's tab becomes current and
    // after each change of a list page.
    virtual void RefreshPage() = 0;
    // Stores what the page edits.
    void OnOK() override = 0;
    // A page is no dialog of its own: Escape in it does not end anything.
    void OnCancel() override {}
};
