// CDlgModifyDWL: adds or modifies a DICOM Modality Worklist definition:
// its description and the worklist node (host name, AE title, port), with
// an association test of the node's worklist service. OK checks the
// fields and writes them into the definition.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CMetaListItemDWL;

class CDlgModifyDWL : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 137;
    static constexpr int kDescriptionEdit = 1011;
    static constexpr int kAETitleEdit = 1012;
    static constexpr int kHostnameEdit = 1013;
    static constexpr int kPortEdit = 1014;
    static constexpr int kTypeCombo = 1032;
    static constexpr int kTestButton = 3;

    // Makes the definition a DICOM worklist (type 12) at once, even when
    // the dialog is cancelled later. definitions: the configuration
    // dialog's working copy, in which the description must stay unique.
    CDlgModifyDWL(CWnd* parent, ref_ptr<CMetaListItemDWL> item, const RGR<IRisMetaListItem>* definitions);
    ~CDlgModifyDWL() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTest();
    void OnChangeEdit();
    // Test needs a host, a port and an AE title.
    void UpdateTestButton();
    // The message box of a failed check, the focus on the control.
    void Refuse(const wchar_t* message, int control);

    ref_ptr<CMetaListItemDWL> m_item;
    const RGR<IRisMetaListItem>* m_definitions; // not owned
    CString m_description;
    CString m_aeTitle;
    CString m_hostname;
    DWORD m_port = 0;
    bool m_loaded = false; // the edits show the fields
    CUIControl<CEdit> m_descriptionEdit;
    CUIControl<CEdit> m_aeTitleEdit;
    CUIControl<CEdit> m_hostnameEdit;
    CUIControl<CEdit> m_portEdit;
    CUIControl<CComboBox> m_type;
    CUIControl<CButton> m_test;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

    DECLARE_MESSAGE_MAP()
};
