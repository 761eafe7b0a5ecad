#include "tasklane/config/comboboxexpacs.h"

BEGIN_MESSAGE_MAP(CComboBoxExPacs, CUIComboBoxEx)
ON_WM_DESTROY()
END_MESSAGE_MAP()

int CComboBoxExPacs::AddWorklist(const CString& name, const CString& id) {
    m_ids[name] = id;
    // The box's own insertion: a sorted box places the name in its order.
    return CComboBox::AddString(name.GetString());
}

CString CComboBoxExPacs::GetSelectedName() const {
    const int selected = GetCurSel();
    CString name;
    if (selected >= 0) GetLBText(selected, name);
    return name;
}

CString CComboBoxExPacs::GetSelectedId() const {
    if (GetCurSel() < 0) return CString();
    const auto found = m_ids.find(GetSelectedName());
    return found == m_ids.end() ? CString() : found->second;
}

void CComboBoxExPacs::OnDestroy() {
    m_ids.clear();
    CUIComboBoxEx::OnDestroy();
}
