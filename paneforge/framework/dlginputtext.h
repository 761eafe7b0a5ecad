// CUIDlgInputText: the one-line text entry of annotation texts; it accepts
// only a text that can be stored in a DICOM data set.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CUIDlgInputText : public CUIDialogEx {
public:
    CUIDlgInputText(const CString& text, const CString& title, CWnd* parent);
    // The text entered, after OK.
    const CString& GetText() const { return m_text; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Whether a text can be stored as an annotation's text with the default
    // character sets (an empty text can).
    static bool IsStorable(const CString& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CString m_text;
    CString m_title;
    CUIControl<CEdit> m_edit;
    CUIControl<CStatic> m_static;
    CUIControl<CButton> m_ok, m_cancel;
};
