#include "tagwidgets/username.h"

#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/userinfo.h"
#include "platform/cruntime.h"

namespace NVevavAzo {

namespace {

constexpr UINT kUserNameTemplate = 10953;
constexpr int kHelpId = 57670;
constexpr int kNamePlaceId = 1003;
constexpr int kOrganizationLabelId = 1010;
constexpr int kOrganizationEditId = 1011;

// Both values, or false when either cannot be read.
bool ReadStored(CString* name, CString* organisation) {
    CGRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_READ, false)) return false;
    return key.GetValue(name, L"UserName") && key.GetValue(organisation, L"UserOrganization");
}

// A fresh per-user store has no key yet: writing makes it, or the user's
// answer would be lost and asked for again at every read.
void Store(const wchar_t* valueName, const CString& value) {
    CGRegKey key;
    if (key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_WRITE, true)) key.SetValue(valueName, value);
}

// The account's full name in PN form, else the logon name as it is.
CString ProposedName() {
    const CString fullName = CString::FromUtf8(NPlat::EffectiveUserFullName());
    if (!fullName.IsEmpty()) return ConvertToDicomPN(fullName);
    return NGUserInfo::GetUserNameW();
}

// The stored values, or what the user confirms (stored on OK) or the proposal for this call only.
void Read(CString* name, CString* organisation) {
    if (ReadStored(name, organisation)) return;
    *name = *organisation = ProposedName();
    CDlgSetUserName dialog(nullptr, false);
    dialog.SetName(*name);
    dialog.SetOrganization(*organisation);
    if (dialog.DoModal() != IDOK) return;
    *name = dialog.GetName();
    *organisation = dialog.GetOrganization();
    SetUserName(*name);
    SetUserOrganization(*organisation);
}

} // namespace

CString GetUserNameW() {
    CString name, organisation;
    Read(&name, &organisation);
    return name;
}

CString GetUserOrganization() {
    CString name, organisation;
    Read(&name, &organisation);
    return organisation;
}

void SetUserName(CString name) { Store(L"UserName", name); }

void SetUserOrganization(CString organisation) { Store(L"UserOrganization", organisation); }

CString ConvertToDicomPN(CString name) {
    const int space = name.Find(L' ');
    if (space < 0) return name;
    return name.Mid(space + 1) + L"^" + name.Left(space);
}

CDlgSetUserName::CDlgSetUserName(CWnd* parent, bool option)
    : CUIDialogEx(kUserNameTemplate, parent, false), m_bOption(option) {}

void CDlgSetUserName::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpId, m_help);
    DDX_Control(dx, kNamePlaceId, m_namePlace);
    DDX_Control(dx, kOrganizationLabelId, m_organizationLabel);
    DDX_Control(dx, kOrganizationEditId, m_organizationEdit);
    DDX_Text(dx, kOrganizationEditId, m_sOrganization);
}

BOOL CDlgSetUserName::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_namePlace.InitSizing(0, 0, 100, 0);
    m_organizationLabel.InitSizing(0, 0, 0, 0);
    m_organizationEdit.InitSizing(0, 0, 0, 0);
    for (CUIControl<CButton>* button : {&m_ok, &m_cancel, &m_help}) button->InitSizing(100, 100, 100, 100);
    CRect place;
    m_namePlace.GetWindowRect(&place);
    ScreenToClient(&place);
    m_editName.Create(place, this);
    m_editName.ReplaceControl(&m_namePlace);
    return TRUE;
}

void CDlgSetUserName::OnOK() {
    m_editName.UpdateData(TRUE);
    UpdateData(TRUE);
    CUIDialogEx::OnOK();
}

} // namespace NVevavAzo
