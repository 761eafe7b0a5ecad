#include "tasklane/config/dlgmodifypsl.h"

#include "orderlink/rislutils.h"
#include "tasklane/config/editfields.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/source.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr int kSourceGroup = 1033;

bool IsOneOf(const CString& type, std::initializer_list<const wchar_t*> types) {
    for (const wchar_t* one : types)
        if (type == one) return true;
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgModifyPSL, CUIDialogEx)
ON_BN_CLICKED(CDlgModifyPSL::kAddButton, OnAdd)
ON_BN_CLICKED(CDlgModifyPSL::kDeleteButton, OnDelete)
ON_BN_CLICKED(CDlgModifyPSL::kModifyButton, OnModify)
ON_LBN_DBLCLK(CDlgModifyPSL::kSourceList, OnDblclkSources)
ON_CBN_SELCHANGE(CDlgModifyPSL::kTypeCombo, OnSelchangeType)
END_MESSAGE_MAP()

CDlgModifyPSL::CDlgModifyPSL(CWnd* parent, ref_ptr<CMetaListItemPSL> item, const RGR<IRisMetaListItem>* definitions)
    : CUIDialogEx(kTemplate, parent), m_item(std::move(item)), m_definitions(definitions) {
    if (m_item->GetType() == RIS_LIST_NONE) m_item->SetType(RIS_LIST_STUDIES_LOCAL);
    m_description = m_item->GetDescription();
    NEditFields::CopySources(m_item->GetSource(), &m_sources);
}

CDlgModifyPSL::~CDlgModifyPSL() = default;

ERisListType CDlgModifyPSL::ListTypeFor(int kind, const RGQ<CSource>& sources) {
    const bool patients = kind == kPatientList;
    if (sources.IsEmpty()) return patients ? RIS_LIST_PATIENTS_LOCAL : RIS_LIST_STUDIES_LOCAL;
    if (sources.GetSize() > 1) return patients ? RIS_LIST_PATIENTS_MULTI : RIS_LIST_STUDIES_MULTI;
    const CString type = sources[0]->GetType();
    if (IsOneOf(type, {L"Local", L"KXS"})) return patients ? RIS_LIST_PATIENTS_LOCAL : RIS_LIST_STUDIES_LOCAL;
    if (IsOneOf(type, {L"DICOM", L"DICOM_VOLUME", L"PACS", L"Archeon"}))
        return patients ? RIS_LIST_PATIENTS_REMOTE : RIS_LIST_STUDIES_REMOTE;
    return RIS_LIST_NONE;
}

void CDlgModifyPSL::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kDescriptionEdit, m_descriptionEdit);
    DDX_Control(dx, kTypeCombo, m_type);
    DDX_Control(dx, kSourceGroup, m_group);
    DDX_Control(dx, kSourceList, m_list);
    DDX_Control(dx, kAddButton, m_add);
    DDX_Control(dx, kModifyButton, m_modify);
    DDX_Control(dx, kDeleteButton, m_delete);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, NEditFields::kHelpButton, m_help);
    DDX_Text(dx, kDescriptionEdit, m_description);
}

BOOL CDlgModifyPSL::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_descriptionEdit.InitSizing(0, 0, 100, 0);
    m_type.InitSizing(0, 0, 100, 0);
    m_group.InitSizing(0, 0, 100, 100);
    m_list.InitSizing(0, 0, 100, 100);
    for (CUIWndMove* button : std::initializer_list<CUIWndMove*>{&m_add, &m_modify, &m_delete})
        button->InitSizing(100, 0, 100, 0);
    for (CUIWndMove* button : std::initializer_list<CUIWndMove*>{&m_ok, &m_cancel, &m_help})
        button->InitSizing(100, 100, 100, 100);
    m_type.AddString(L"Study list");
    m_type.AddString(L"Patient list");
    m_type.SetCurSel(NRLUtils::GetItemType(m_item->GetType()) == RIS_ITEM_PATIENT ? kPatientList : kStudyList);
    FillSources();
    return TRUE;
}

void CDlgModifyPSL::FillSources() { NEditFields::FillSources(m_list, m_sources, true); }

void CDlgModifyPSL::OnAdd() {
    if (NEditFields::EditSource(this, &m_sources, -1, m_type.GetCurSel())) FillSources();
}

void CDlgModifyPSL::OnDelete() {
    const int line = NEditFields::SelectedLine(m_list, L"Delete", this);
    if (line < 0) return;
    m_sources.Items().erase(m_sources.Items().begin() + line);
    FillSources();
}

void CDlgModifyPSL::OnModify() {
    const int line = NEditFields::SelectedLine(m_list, L"Modify", this);
    if (line >= 0 && NEditFields::EditSource(this, &m_sources, line, m_type.GetCurSel())) FillSources();
}

void CDlgModifyPSL::OnDblclkSources() { OnModify(); }

void CDlgModifyPSL::Refuse(const wchar_t* message, int control) {
    NUIWndUtils::MessageBoxI18N(message, L"Patient/Study List", NEditFields::kExclamationBox, this);
    if (control) GetDlgItem(control)->SetFocus();
}

void CDlgModifyPSL::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_description.IsEmpty()) return Refuse(L"No description", kDescriptionEdit);
    if (!CMetaListItem::IsDescriptionUnique(m_item->GetUID(), m_description, *m_definitions))
        return Refuse(L"Description already exists", kDescriptionEdit);
    if (m_sources.IsEmpty()) return Refuse(L"No sources defined", 0);
    m_item->SetDescription(m_description);
    m_item->SetType(ListTypeFor(m_type.GetCurSel(), m_sources));
    m_item->SetSource(m_sources);
    CUIDialogEx::OnOK();
}
