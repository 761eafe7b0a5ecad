#include "tasklane/config/dlgmodifydwl.h"

#include "basecraft/gkey.h"
#include "tagwidgets/dlgping.h"
#include "tasklane/config/editfields.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/sources/source.h"
#include "widgetry/messageboxes.h"

BEGIN_MESSAGE_MAP(CDlgModifyDWL, CUIDialogEx)
ON_BN_CLICKED(CDlgModifyDWL::kTestButton, OnTest)
ON_EN_CHANGE(CDlgModifyDWL::kAETitleEdit, OnChangeEdit)
ON_EN_CHANGE(CDlgModifyDWL::kHostnameEdit, OnChangeEdit)
ON_EN_CHANGE(CDlgModifyDWL::kPortEdit, OnChangeEdit)
END_MESSAGE_MAP()

CDlgModifyDWL::CDlgModifyDWL(CWnd* parent, ref_ptr<CMetaListItemDWL> item, const RGR<IRisMetaListItem>* definitions)
    : CUIDialogEx(kTemplate, parent), m_item(std::move(item)), m_definitions(definitions) {
    if (m_item->GetType() != RIS_LIST_DICOM_WORKLIST) m_item->SetType(RIS_LIST_DICOM_WORKLIST);
    m_description = m_item->GetDescription();
    const CSource& node = m_item->GetSource();
    m_aeTitle = node.GetAETitle();
    m_hostname = node.GetHostname();
    m_port = node.GetPortNumber();
}

CDlgModifyDWL::~CDlgModifyDWL() = default;

void CDlgModifyDWL::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kDescriptionEdit, m_descriptionEdit);
    DDX_Control(dx, kAETitleEdit, m_aeTitleEdit);
    DDX_Control(dx, kHostnameEdit, m_hostnameEdit);
    DDX_Control(dx, kPortEdit, m_portEdit);
    DDX_Control(dx, kTypeCombo, m_type);
    DDX_Control(dx, kTestButton, m_test);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, NEditFields::kHelpButton, m_help);
    DDX_Text(dx, kDescriptionEdit, m_description);
    DDX_Text(dx, kAETitleEdit, m_aeTitle);
    DDX_Text(dx, kHostnameEdit, m_hostname);
    // The port is read as typed: while the user clears it, it is 0.
    NEditFields::ExchangeNumber(dx, kPortEdit, m_port);
}

BOOL CDlgModifyDWL::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* field : std::initializer_list<CUIWndMove*>{&m_descriptionEdit, &m_aeTitleEdit, &m_hostnameEdit,
                                                                 &m_portEdit, &m_type})
        field->InitSizing(0, 0, 100, 0);
    for (CUIWndMove* button : std::initializer_list<CUIWndMove*>{&m_test, &m_ok, &m_cancel, &m_help})
        button->InitSizing(100, 100, 100, 100);
    m_type.SetCurSel(m_type.AddString(L"DICOM Modality Worklist"));
    m_loaded = true;
    UpdateTestButton();
    return TRUE;
}

void CDlgModifyDWL::UpdateTestButton() {
    UpdateData(TRUE);
    m_test.EnableWindow(!m_hostname.IsEmpty() && m_port != 0 && !m_aeTitle.IsEmpty());
}

void CDlgModifyDWL::OnChangeEdit() {
    // Filling the edits one by one reports each; reading them back before
    // the last is filled would lose the rest.
    if (m_loaded) UpdateTestButton();
}

void CDlgModifyDWL::OnTest() {
    UpdateData(TRUE);
    CGKey layer;
    CGKey dicom;
    if (!layer.OpenVestral(CString()) || !dicom.OpenUser(layer, L"DICOM", true)) return;
    const CString callingAETitle = NVevavAzo::CDlgPing::GetAETitleFromRegistry();
    NVevavAzo::CDlgPing ping(this, dicom, m_hostname, static_cast<int>(m_port), m_aeTitle, callingAETitle);
    ping.AddPingArea(NVevavAzo::PA_WORKLIST);
    ping.Ping();
}

void CDlgModifyDWL::Refuse(const wchar_t* message, int control) {
    NUIWndUtils::MessageBoxI18N(message, L"Add/Modify", NEditFields::kExclamationBox, this);
    GetDlgItem(control)->SetFocus();
}

void CDlgModifyDWL::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_aeTitle.IsEmpty()) return Refuse(L"Field AE Title must be filled", kAETitleEdit);
    if (m_description.IsEmpty()) return Refuse(L"Field Description must be filled", kDescriptionEdit);
    if (!CMetaListItem::IsDescriptionUnique(m_item->GetUID(), m_description, *m_definitions))
        return Refuse(L"Description already exists", kDescriptionEdit);
    if (m_hostname.IsEmpty()) return Refuse(L"Field Hostname must be filled", kHostnameEdit);
    if (m_port == 0) return Refuse(L"Field Port number must be filled", kPortEdit);
    m_item->SetDescription(m_description);
    m_item->SetSource(CSource(m_aeTitle, m_hostname, static_cast<unsigned int>(m_port)));
    CUIDialogEx::OnOK();
}
