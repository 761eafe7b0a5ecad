// CUIParsedComboBox: an editable combo box whose edit part follows the
// format text of CUIParsedEdit (which characters may enter, case mapping),
// so that a typed value is checked as it is typed; picking a list item
// puts the item's text in the edit part.
#pragma once

#include "widgetry/parsededit.h"
#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"

class CUIParsedComboBox : public CUIControl<CComboBox> {
public:
    // The child id of the edit part, as a combo box gives its edit.
    static constexpr UINT kEditId = 1001;

    // The box must be a drop-down box with an edit part (CBS_DROPDOWN);
    // the format is that of CUIParsedEdit. Creates the edit part when it
    // does not exist yet.
    void SetTemplate(const CString& format);
    // Null until the box has its edit part.
    CUIParsedEdit* GetEdit() { return m_edit.GetSafeHwnd() ? &m_edit : nullptr; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool EnsureEdit();
    // Puts the text in the edit part without telling the parent of an edit.
    void SetEditText(const CString& text);

    CUIParsedEdit m_edit;
    // The program, not the user, is changing the edit part's text.
    bool m_bSettingText = false;
};
