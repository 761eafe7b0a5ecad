// The user's name (in DICOM person-name form) and organisation, kept per
// user in the configuration; the first read without them proposes a name
// from the account and asks the user to confirm it (CDlgSetUserName).
#pragma once

#include "tagwidgets/editpname.h"

#include "widgetry/dialogex.h"

namespace NVevavAzo {

// Stored values; without both, the dialog asks (and stores on OK).
CString GetUserNameW();
CString GetUserOrganization();
void SetUserName(CString name);
void SetUserOrganization(CString organisation);
// "First Rest of name" becomes "Rest of name^First"; a name without a space stays as it is.
CString ConvertToDicomPN(CString name);

class CDlgSetUserName : public CUIDialogEx {
public:
    // The option is kept for callers that pass it; nothing here depends on it.
    CDlgSetUserName(CWnd* parent, bool option);

    void SetName(CString name) { m_editName.SetName(std::move(name)); }
    CString GetName() const { return m_editName.GetName(); }
    void SetOrganization(CString organisation) { m_sOrganization = std::move(organisation); }
    CString GetOrganization() const { return m_sOrganization; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;
    CUIControl<CStatic> m_namePlace;
    CUIControl<CStatic> m_organizationLabel;
    CUIControl<CEdit> m_organizationEdit;
    CString m_sOrganization;
    CUIEditPName m_editName;
    bool m_bOption;
};

} // namespace NVevavAzo
