// CSaveReportDlg: asks, for one changed report, whether to save it before
// the reports are left. Its modal result is the id of the button pressed:
// 1047 save it, 1048 save it and all further ones, 1049 do not save it,
// 1050 leave without asking about the rest, 1051 stay.
#pragma once

#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CSaveReportDlg : public CUIDialogEx {
public:
    // With more to follow the answers for all further reports are offered.
    CSaveReportDlg(CWnd* parent, bool moreToFollow, const CString& reportTitle);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnAnswer(UINT id);

private:
    CUIControl<CStatic> m_icon;
    CUIControl<CStatic> m_title;
    CUIControl<CButton> m_save;
    CUIControl<CButton> m_dontSave;
    CUIControl<CButton> m_saveAll;
    CUIControl<CButton> m_leave;
    CUIControl<CButton> m_cancel;
    CString m_reportTitle;
    bool m_moreToFollow;

    DECLARE_MESSAGE_MAP()
};
