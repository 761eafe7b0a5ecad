// CUICheckListBoxEx: a check list box that other windows and test tools
// drive by one message, with the same effect as the user's click.
#pragma once

#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"

// wParam: the item; lParam: what to do (the ECheckOp codes). The answer
// is -1 for an unknown code or an index outside the items.
constexpr UINT WM_UI_CHECKLISTBOX = WM_USER + 0x501;

class CUICheckListBoxEx : public CUIControl<CCheckListBox> {
public:
    enum ECheckOp {
        kIsEnabled = 1, // answers whether the item is enabled
        kGetCheck = 2, // answers the check state
        // These answer the check state before and tell the parent CLBN_CHKCHANGE.
        kDisable = 3,
        kEnable = 4,
        kUncheck = 5,
        kCheck = 6,
        kIndeterminate = 7,
    };

protected:
    LRESULT OnCheckMessage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
