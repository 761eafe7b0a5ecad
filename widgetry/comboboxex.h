// CUIComboBoxEx: a combo box whose items carry 32-bit data, inserted,
// found and selected by it; items stay in the order they were added,
// whatever the box's sort style.
#pragma once

#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"

template <class T>
class TUIComboBoxBase : public CUIControl<T> {};

class CUIComboBoxEx : public TUIComboBoxBase<CComboBox> {
public:
    // The new item's index; -1 when it could not be inserted.
    int InsertString(int index, const CString& text, DWORD data);
    // Appends at the end, sorted box or not.
    int AddString(const CString& text, DWORD data);
    // The first index at or after start with that data; -1 when none has it.
    int FindItemData(DWORD data, int start = 0) const;
    // Selects FindItemData's item; the index, or -1 with the selection left as it was.
    int SelectData(DWORD data, int start = 0);

    // The box's own notifications reach the hooks below first; the parent
    // still hears them.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    // The box got the focus.
    virtual void DoOnSetFocus() {}
    // The user left the dropped list without a choice.
    virtual void DoOnSelEndCancel() {}
    // The list closed; next is the window that holds the focus then (null: none of ours).
    virtual void DoOnCloseUp(CWnd* next) { (void)next; }
};
