#include "tasklane/config/dlgmodifyfield.h"

#include "basecraft/bitmask.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/edittag.h"
#include "tagwidgets/translator.h"
#include "tasklane/config/editfields.h"
#include "widgetry/messageboxes.h"

BEGIN_MESSAGE_MAP(CDlgModifyField, CUIDialogEx)
ON_EN_CHANGE(CDlgModifyField::kTagEdit, OnChangeTag)
END_MESSAGE_MAP()

CDlgModifyField::CDlgModifyField(CWnd* parent, NDcm::CTag tag, const CString& value, bool editable)
    : CUIDialogEx(kTemplate, parent), m_tag(tag), m_value(value), m_editable(editable) {}

CDlgModifyField::~CDlgModifyField() = default;

CString CDlgModifyField::GetValue() const { return NVevavAzo::GetDicomString(m_tag, m_value); }

void CDlgModifyField::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kValueCombo, m_valueCombo);
    if (!m_tagEdit) DDX_Control(dx, kTagEdit, m_placeholder);
    DDX_Text(dx, kValueCombo, m_value);
}

BOOL CDlgModifyField::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    if (!m_editable) m_valueCombo.EnableWindow(FALSE);
    m_valueCombo.InitSizing(0, 0, 100, 0);
    m_placeholder.InitSizing(0, 0, 100, 0);
    m_tagEdit = NVevavAzo::CUIEditTag::CreateInPlaceOf(&m_placeholder, m_tag, CBitMaskT<unsigned long>(kTagLevels), this);
    OnChangeTag();
    return TRUE;
}

void CDlgModifyField::OnChangeTag() {
    if (!m_tagEdit || !m_tagEdit->m_hWnd) return;
    UpdateData(TRUE);
    m_valueCombo.ResetContent();
    m_tag = m_tagEdit->m_tag;
    RG<CString> known;
    NVevavAzo::GetDisplayStrings(&known, m_tag);
    for (const CString& text : known) m_valueCombo.AddString(text.GetString());
    UpdateData(FALSE);
}

void CDlgModifyField::OnOK() {
    UpdateData(TRUE);
    if (m_tagEdit) m_tag = m_tagEdit->m_tag;
    if (m_tag.IsUndefined()) {
        NUIWndUtils::MessageBoxI18N(L"Invalid DICOM tag", L"Field", NEditFields::kExclamationBox, this);
        return;
    }
    CUIDialogEx::OnOK();
}
