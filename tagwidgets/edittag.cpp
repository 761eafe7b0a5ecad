#include "tagwidgets/edittag.h"

#include "tagwidgets/dlgpicktag.h"
#include "tagwidgets/editpname.h"
#include "tagwidgets/translator.h"
#include "widgetry/wndutils.h"

#include <cwchar>

namespace NVevavAzo {

namespace {

constexpr UINT kEditTagTemplate = 10950;
constexpr int kPickId = 1238;
constexpr int kGroupId = 1234;
constexpr int kElementId = 1235;
constexpr int kDescriptionId = 1237;

CString Hex4(unsigned value) {
    wchar_t text[8];
    std::swprintf(text, 8, L"%04X", value & 0xFFFF);
    return text;
}

} // namespace

CUIEditTag::CUIEditTag() : CUIChildWndEx(kEditTagTemplate, nullptr) {}

bool CUIEditTag::Create(const CRect& rect, NDcm::CTag tag, CBitMaskT<unsigned long> levels, CWnd* parent) {
    m_tag = tag;
    m_levels = levels;
    if (!CDialog::Create(kEditTagTemplate, parent)) return false;
    MoveWindow(&rect, TRUE);
    ShowWindow(SW_SHOWNOACTIVATE);
    return true;
}

std::unique_ptr<CUIEditTag> CUIEditTag::CreateInPlaceOf(CUIWndMove* placeholder, NDcm::CTag tag,
                                                         CBitMaskT<unsigned long> levels, CWnd* parent) {
    auto edit = std::make_unique<CUIEditTag>();
    if (!edit->Create(NUIWndUtils::GetCoords(placeholder->GetControl()), tag, levels, parent)) return nullptr;
    edit->ReplaceControl(placeholder);
    return edit;
}

void CUIEditTag::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, kPickId, m_pick);
    DDX_Control(dx, kGroupId, m_group);
    DDX_Control(dx, kElementId, m_element);
    DDX_Control(dx, kDescriptionId, m_description);
}

BOOL CUIEditTag::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_description.InitSizing(0, 0, 100, 100);
    m_group.InitSizing(0, 0, 0, 100);
    m_element.InitSizing(0, 0, 0, 100);
    m_pick.InitSizing(100, 0, 100, 100);
    for (CUIParsedEdit* edit : {static_cast<CUIParsedEdit*>(&m_group), static_cast<CUIParsedEdit*>(&m_element)}) {
        edit->SetStyle(L"UA0-9A-F");
        edit->SetLimitText(4);
    }
    UpdateTag(false);
    return TRUE;
}

void CUIEditTag::UpdateTag(bool save) {
    if (!save) {
        // Loading changes the fields, whose notifications would save them back half-way.
        const NDcm::CTag tag = m_tag;
        m_group.SetWindowText(tag.IsUndefined() ? L"" : Hex4(tag.GetGroup()).Str().c_str());
        m_element.SetWindowText(tag.IsUndefined() ? L"" : Hex4(tag.GetElem()).Str().c_str());
        m_tag = tag;
        UpdateDescription();
        return;
    }
    CString group, element;
    m_group.GetWindowText(group);
    m_element.GetWindowText(element);
    group.Trim();
    element.Trim();
    if (group.IsEmpty() || element.IsEmpty()) {
        m_tag = NDcm::CTag();
        return;
    }
    const auto g = std::wcstoul(group.Str().c_str(), nullptr, 16) & 0xFFFF;
    const auto e = std::wcstoul(element.Str().c_str(), nullptr, 16) & 0xFFFF;
    m_tag = NDcm::CTag(static_cast<unsigned int>(g << 16 | e));
}

void CUIEditTag::UpdateDescription() { m_description.SetWindowText(GetTagDescription(m_tag).Str().c_str()); }

void CUIEditTag::OnChangeEdit() {
    UpdateTag(true);
    UpdateDescription();
    NotifyParentChange(this);
}

void CUIEditTag::OnClickedPick() {
    UpdateTag(true);
    CDlgPickTag picker(m_tag, m_levels.GetBits(), this);
    if (picker.DoModal() != IDOK) return;
    m_tag = picker.m_tag;
    UpdateTag(false);
    m_group.SetFocus();
    m_group.SetSel(0, -1);
    NotifyParentChange(this);
}

BEGIN_MESSAGE_MAP(CUIEditTag, CUIChildWndEx)
ON_BN_CLICKED(kPickId, OnClickedPick)
ON_EN_CHANGE(kElementId, OnChangeEdit)
ON_EN_CHANGE(kGroupId, OnChangeEdit)
END_MESSAGE_MAP()

} // namespace NVevavAzo
