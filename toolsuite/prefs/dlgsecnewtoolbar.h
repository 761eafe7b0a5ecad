// CDlgSecNewToolBar: the small dialog that names a new user toolbar or
// renames one; a name has at most 128 characters.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CDlgSecNewToolBar : public CUIDialogEx {
public:
    static constexpr UINT kTemplateId = 10597;
    static constexpr UINT IDC_LABEL = 10598;
    static constexpr UINT IDC_NAME = 10599;
    static constexpr UINT IDC_HELP = 57670;
    static constexpr UINT kRenameCaption = 10356;
    static constexpr int kMaxName = 128;

    // name: empty for a new toolbar, the current title for a rename.
    CDlgSecNewToolBar(CWnd* parent, const CString& name);
    ~CDlgSecNewToolBar() override;

    BOOL OnInitDialog() override;
    const CString& GetName() const { return m_strName; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Cuts a longer name to its first 128 characters; OK only with a name.
    void OnChangeName();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strName;
    CString m_strInitial;
    CUIControl<CStatic> m_label;
    CUIControl<CEdit> m_name;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;
};
