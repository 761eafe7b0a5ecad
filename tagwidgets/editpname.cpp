#include "tagwidgets/editpname.h"

#include "basecraft/strutil.h"

namespace NVevavAzo {

namespace {

constexpr UINT kTemplate = 10952;
// Member order: suffix, prefix, middle, given, surname.
constexpr int kLabelIds[5] = {1008, 1006, 1004, 1002, 1000};
constexpr int kEditIds[5] = {1009, 1007, 1005, 1003, 1001};
// The edit of each component, surname first.
constexpr int kComponentIds[5] = {1001, 1003, 1005, 1007, 1009};

void TrimRight(CString* text, wchar_t ch) {
    while (!text->IsEmpty() && (*text)[text->GetLength() - 1] == ch) *text = text->Left(text->GetLength() - 1);
}

} // namespace

void NotifyParentChange(CWnd* control) {
    if (CWnd* parent = control->GetParent())
        parent->SendMessage(WM_COMMAND,
                            MAKEWPARAM(static_cast<WORD>(control->GetDlgCtrlID()), static_cast<WORD>(EN_CHANGE)),
                            reinterpret_cast<LPARAM>(control->m_hWnd));
}

CUIEditPName::CUIEditPName() : CUIChildWndEx(kTemplate, nullptr) {}

bool CUIEditPName::Create(const CRect& rect, CWnd* parent) {
    if (!CDialog::Create(kTemplate, parent)) return false;
    MoveWindow(&rect, TRUE);
    ShowWindow(SW_SHOWNOACTIVATE);
    return true;
}

void CUIEditPName::SetName(CString name) {
    RG<CString> groups;
    NGStrUtil::Split(&groups, name, L"=");
    RG<CString> lists[5];
    for (int g = 0; g < groups.GetSize(); ++g) {
        RG<CString> components;
        NGStrUtil::Split(&components, groups[g], L"^");
        for (int k = 0; k < 5; ++k) lists[k].Add(k < components.GetSize() ? components[k] : CString());
    }
    for (int k = 0; k < 5; ++k) {
        m_component[k] = NGStrUtil::Join(lists[k], L"=");
        TrimRight(&m_component[k], L'=');
    }
    if (m_hWnd) UpdateData(FALSE);
}

CString CUIEditPName::GetName() const {
    auto* self = const_cast<CUIEditPName*>(this);
    if (m_hWnd) self->UpdateData(TRUE);
    RG<CString> pieces[5];
    int groups = 0;
    for (int k = 0; k < 5; ++k) {
        NGStrUtil::Split(&pieces[k], m_component[k], L"=");
        groups = std::max(groups, pieces[k].GetSize());
    }
    RG<CString> names;
    for (int g = 0; g < groups; ++g) {
        RG<CString> components;
        for (int k = 0; k < 5; ++k) components.Add(g < pieces[k].GetSize() ? pieces[k][g] : CString());
        CString group = NGStrUtil::Join(components, L"^");
        TrimRight(&group, L'^');
        names.Add(group);
    }
    return NGStrUtil::Join(names, L"=");
}

void CUIEditPName::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    for (int i = 0; i < 5; ++i) {
        DDX_Control(dx, kLabelIds[i], m_label[i]);
        DDX_Control(dx, kEditIds[i], m_edit[i]);
    }
    for (int k = 0; k < 5; ++k) DDX_Text(dx, kComponentIds[k], m_component[k]);
}

BOOL CUIEditPName::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    for (int i = 0; i < 5; ++i) {
        m_label[i].InitSizing(0, 0, 0, 0);
        m_edit[i].InitSizing(0, 0, 100, 0);
    }
    return TRUE;
}

void CUIEditPName::OnChangeEdit() { NotifyParentChange(this); }

BEGIN_MESSAGE_MAP(CUIEditPName, CUIChildWndEx)
ON_EN_CHANGE(1001, OnChangeEdit)
ON_EN_CHANGE(1003, OnChangeEdit)
ON_EN_CHANGE(1005, OnChangeEdit)
ON_EN_CHANGE(1007, OnChangeEdit)
ON_EN_CHANGE(1009, OnChangeEdit)
END_MESSAGE_MAP()

} // namespace NVevavAzo
