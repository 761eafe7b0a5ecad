// CDlgDirectViewOrigins: lets the user pick the sending node (origin) whose
// data Direct View shows as a whole, among the origins the connection
// service knows; preselects the one chosen last and remembers the choice
// for the user.
#pragma once

#include "widgetry/comboboxex.h"
#include "widgetry/dialogex.h"

#include <utility>
#include <vector>

class CDlgDirectViewOrigins : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15588;
    static constexpr int kLabel = 529, kOrigins = 525;

    explicit CDlgDirectViewOrigins(CWnd* parent);

    // The chosen origin's AE title and host name; both empty when none was
    // chosen, and then Direct View has nothing to show.
    void GetSelectedOrigin(CString* aeTitle, CString* hostName) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnSelChange();

    DECLARE_MESSAGE_MAP()

private:
    void FillOrigins();

    CString m_aeTitle;
    CString m_hostName;
    // (AE title, host name) of each entry of the list, in its order.
    std::vector<std::pair<CString, CString>> m_origins;
    CUIControl<CStatic> m_label;
    CUIComboBoxEx m_list;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
};
