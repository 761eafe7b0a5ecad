/*
 * Lets a sender read or change one item through WM_UI_CHECKLISTBOX. Queries return from inside the
 * switch, while changes fall through to the parent's notification.
 */
#include "widgetry/checklistboxex.h"

BEGIN_MESSAGE_MAP(CUICheckListBoxEx, CUIControl<CCheckListBox>)
ON_MESSAGE(WM_UI_CHECKLISTBOX, OnCheckMessage)
END_MESSAGE_MAP()

LRESULT CUICheckListBoxEx::OnCheckMessage(WPARAM wParam, LPARAM lParam) {
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    if (index < 0 || index >= GetCount()) return -1;
    // Read ahead of the switch because the changes below overwrite it: kCheck on an unchecked item
    // answers BST_UNCHECKED.
    const int before = GetCheck(index);
    switch (lParam) {
    case kIsEnabled: return IsEnabled(index);
    case kGetCheck: return before;
    case kDisable: Enable(index, FALSE); break;
    case kEnable: Enable(index, TRUE); break;
    case kUncheck: SetCheck(index, BST_UNCHECKED); break;
    case kCheck: SetCheck(index, BST_CHECKED); break;
    case kIndeterminate: SetCheck(index, BST_INDETERMINATE); break;
    default: return -1;
    }
    // As if the user had clicked the item.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(CLBN_CHKCHANGE)),
                            reinterpret_cast<LPARAM>(m_hWnd));
    // SendMessage is synchronous, so the parent has handled the change by the time the sender gets
    // its answer.
    return before;
}
