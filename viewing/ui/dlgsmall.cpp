#include "viewing/ui/dlgsmall.h"

#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "platform/ui/controls.h"
#include "tagstream/tags.h"
#include "tagwidgets/translator.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr unsigned int kSdExclamation = 0x30; // MB_ICONEXCLAMATION
constexpr const wchar_t* kSdReservedPrefix = L"Filter";

// The entries of the button-mode box: text and the mode it stands for.
struct SSdNavMode {
    unsigned int text;
    DWORD mode;
};
constexpr SSdNavMode kSdNavModes[] = {{15156, 0}, {15157, 4}, {15158, 2}, {15159, 1}};
constexpr DWORD kSdDefaultMask = 3;
// Buttons the QC module does not have.
constexpr DWORD kSdNotForQC = (1u << 4) | (1u << 5);

CString SdComboText(CWnd* dialog, int id) {
    CString text;
    if (CWnd* box = dialog->GetDlgItem(id)) box->GetWindowText(text);
    return text;
}

} // namespace

// ---- CDlgFilterSetName -------------------------------------------------------

CDlgFilterSetName::CDlgFilterSetName(CWnd* parent, const CString& name) : CUIDialogEx(kTemplate, parent) {
    RG<CString> parts;
    NGStrUtil::Split(&parts, name, L",");
    if (parts.GetSize() > 0) m_modality = parts[0];
    if (parts.GetSize() > 1) m_bodyPart = parts[1];
    NVevavAzo::GetDisplayStrings(&m_modalities, NDcm::tagModality);
    m_bodyParts.Add(CString());
    NVevavAzo::GetDisplayStrings(&m_bodyParts, NDcm::tagBodyPartExamined);
}

CString CDlgFilterSetName::GetName() const {
    if (m_bodyPart.IsEmpty()) return m_modality;
    return m_modality + L", " + m_bodyPart;
}

BOOL CDlgFilterSetName::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    auto* modality = static_cast<CComboBox*>(GetDlgItem(kModality));
    auto* bodyPart = static_cast<CComboBox*>(GetDlgItem(kBodyPart));
    for (int i = 0; i < m_modalities.GetSize(); ++i) modality->AddString(m_modalities[i]);
    for (int i = 0; i < m_bodyParts.GetSize(); ++i) bodyPart->AddString(m_bodyParts[i]);
    modality->SetCurSel(0);
    bodyPart->SetCurSel(0);
    if (m_modality.IsEmpty()) {
        if (m_modalities.GetSize() > 0) modality->SetWindowText(m_modalities[0]);
    } else {
        modality->SetWindowText(m_modality);
    }
    bodyPart->SetWindowText(m_bodyPart);
    return TRUE;
}

void CDlgFilterSetName::OnOK() {
    m_modality = SdComboText(this, kModality).Trim();
    m_bodyPart = SdComboText(this, kBodyPart).Trim();
    if (m_modality.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kNoModality, kCaption, kSdExclamation, this);
        return;
    }
    const CString name = GetName();
    // Names beginning so are those of the fixed filters.
    if (name.Find(kSdReservedPrefix) == 0) {
        NUIWndUtils::MessageBoxW(CUIMsgStr(kReservedName, 1) << kSdReservedPrefix, kCaption, kSdExclamation, this);
        return;
    }
    if (CLVFilterMgr::Instance()->FindFilterSet(name) != -1) {
        NUIWndUtils::MessageBoxW(CUIMsgStr(kNameExists, 1) << name, kCaption, kSdExclamation, this);
        return;
    }
    EndDialog(IDOK);
}

// ---- CDlgPropertyNavButtons --------------------------------------------------

CDlgPropertyNavButtons::CDlgPropertyNavButtons(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

BOOL CDlgPropertyNavButtons::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    CGKey user = CViewModuleInfo::Instance()->GetKeyUser();
    const DWORD mode = user.GetTagDWORD(L"ShowScrollButtons", 1);
    const DWORD mask = user.GetTagDWORD(L"Buttons", kSdDefaultMask);
    for (int k = 0; k < kButtonCount; ++k) CheckDlgButton(kFirstButton + k, (mask >> k) & 1u ? BST_CHECKED : BST_UNCHECKED);
    auto* box = static_cast<CComboBox*>(GetDlgItem(kMode));
    for (const SSdNavMode& entry : kSdNavModes) {
        const int index = box->AddString(CString(CUIMsgStr(entry.text, 0)));
        box->SetItemData(index, entry.mode);
        if (entry.mode == mode) box->SetCurSel(index);
    }
    OnSelchangeMode();
    return TRUE;
}

void CDlgPropertyNavButtons::OnSelchangeMode() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kMode));
    const int selected = box->GetCurSel();
    // The first mode shows no buttons and the last a fixed pair: nothing to choose.
    const BOOL choose = selected > 0 && selected < box->GetCount() - 1;
    for (int k = 0; k < kButtonCount; ++k)
        if (CWnd* check = GetDlgItem(kFirstButton + k)) check->EnableWindow(choose);
}

void CDlgPropertyNavButtons::OnOK() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kMode));
    const int selected = box->GetCurSel();
    const DWORD mode = selected >= 0 ? static_cast<DWORD>(box->GetItemData(selected)) : 0;
    DWORD mask = 0;
    if (mode == 1) {
        mask = kSdDefaultMask;
    } else if (mode != 0) {
        for (int k = 0; k < kButtonCount; ++k)
            if (IsDlgButtonChecked(kFirstButton + k) == BST_CHECKED) mask |= 1u << k;
    }
    CGKey user = CViewModuleInfo::Instance()->GetKeyUser();
    user.SetTagDWORD(L"ShowScrollButtons", mode);
    user.SetTagDWORD(L"Buttons", mask);
    CGKey qc;
    CGKey qcUser;
    if (qc.OpenModuleKey(CGKey::GetKeyAppBase(), CGKey::GetKeyAppVersion(), L"Modules\\QC", true) &&
        (qcUser.OpenUser(qc, CString(), false) || qcUser.Open(qc, CString(), true))) {
        qcUser.SetTagDWORD(L"ShowScrollButtons", mode);
        qcUser.SetTagDWORD(L"Buttons", mask & ~kSdNotForQC);
    }
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CDlgPropertyNavButtons, CUIDialogEx)
ON_CBN_SELCHANGE(CDlgPropertyNavButtons::kMode, OnSelchangeMode)
END_MESSAGE_MAP()

// ---- CDlgQuality -------------------------------------------------------------

CDlgQuality::CDlgQuality(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

void CDlgQuality::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Text(dx, kQualityEdit, m_nQuality);
    DDV_MinMaxInt(dx, m_nQuality, 0, 100);
}
