// CSetGetDialog: a composite child dialog that looks like one edit box to
// its host: the host sets and reads its whole value as one text
// (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH) and hears of changes by EN_CHANGE.
#pragma once

#include "platform/ui/dialog.h"

class CSetGetDialog : public CDialog {
public:
    CSetGetDialog() = default;
    explicit CSetGetDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    virtual void GetWindowTextW(CString& text) const = 0;
    virtual void SetWindowTextW(const wchar_t* text) = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Tells the parent that the value changed, as an edit box does.
    void SendEnChange();

    CFont* m_pFont = nullptr; // the dialog's font, not owned
};
