// CDlgHpScriptInfo: a long text, such as what a selection script may use,
// in a resizable window whose text follows every edge of the dialog.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CDlgHpScriptInfo : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19753;
    static constexpr int kText = 19607;

    explicit CDlgHpScriptInfo(CWnd* parent = nullptr);
    // Before the dialog shows.
    void SetText(const CString& text) { m_text = text; }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CUIControl<CEdit> m_edit;
    CUIControl<CButton> m_ok;
    CString m_text;
};
