/*
 * Manages the sheet's working copies of the profiles through a list box whose indexes must stay
 * parallel to them. Adding, modifying and deleting bring both sides into step before
 * UpdateControls runs, because it looks the selected index up in the profiles. Editing goes
 * through a modal wizard whose values are applied only after Finish. The copies reach the settings
 * manager in ApplySettings, while modify and delete also send an event.
 */
#include "reports/config/pageprofiles.h"

#include "reports/config/reportscfgprofilesheet.h"
#include "reports/config/reportscfgsheet.h"
#include "reports/reportsres.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

CReportsCfgPropPageProfiles::CReportsCfgPropPageProfiles(CReportsCfgPropSheet* sheet)
    : CReportsCfgPage(kTemplate), m_sheet(sheet) {}

void CReportsCfgPropPageProfiles::DoDataExchange(CDataExchange* dx) {
    CReportsCfgPage::DoDataExchange(dx);
    DDX_Text(dx, kDescription, m_description);
}

BOOL CReportsCfgPropPageProfiles::OnInitDialog() {
    m_list = &Bind<CListBox>(kList, 0, 0, 100, 0);
    Bind<CEdit>(kDescription, 0, 0, 100, 100);
    for (int id : {kNew, kModify, kCopy, kDelete}) Bind<CButton>(id, 100, 0, 100, 0);
    const RGQ<CReportSettingProfile>& profiles = m_sheet->GetProfiles();
    for (int i = 0; i < profiles.GetSize(); ++i) m_list->AddString(profiles[i]->GetProfileName());
    // With no profiles nothing gets selected, GetCurSel gives -1 and UpdateControls disables the
    // buttons that need a selection.
    m_list->SetCurSel(0);
    const BOOL result = FinishInit();
    UpdateControls();
    return result;
}

void CReportsCfgPropPageProfiles::UpdateControls() {
    const int sel = m_list->GetCurSel();
    // Entry 0 is the default profile and can't be deleted; -1 means no selection, so > 0 covers
    // both.
    GetDlgItem(kDelete)->EnableWindow(sel > 0);
    GetDlgItem(kCopy)->EnableWindow(sel != -1);
    GetDlgItem(kModify)->EnableWindow(sel != -1);
    GetDlgItem(kNew)->EnableWindow(TRUE);
    const RGQ<CReportSettingProfile>& profiles = m_sheet->GetProfiles();
    m_description = sel >= 0 && sel < profiles.GetSize() ? profiles[sel]->GetDescription() : CString();
    UpdateData(FALSE);
}

void CReportsCfgPropPageProfiles::OnSelChangeProfiles() { UpdateControls(); }

bool CReportsCfgPropPageProfiles::EditProfile(CReportSettingProfile* profile, int index) {
    // Uses the sheet's current storage choice, which may not yet be applied to the settings.
    CReportsCfgPropSheetProfile wizard(this, profile, m_list, index, m_sheet->IsLocalStorage());
    if (wizard.DoModal() != static_cast<INT_PTR>(ID_WIZFINISH)) return false;
    return wizard.ApplySettings();
}

void CReportsCfgPropPageProfiles::AddEdited(std::unique_ptr<CReportSettingProfile> profile) {
    // Index -1 stands for a profile not in the list yet, so its name is checked against every
    // entry. On Cancel the unique_ptr frees the profile.
    if (!EditProfile(profile.get(), -1)) return;
    // The name is read before the move, which empties the pointer.
    m_list->AddString(profile->GetProfileName());
    m_sheet->GetProfiles().Add(std::move(profile));
    m_list->SetCurSel(m_list->GetCount() - 1);
    UpdateControls();
}

void CReportsCfgPropPageProfiles::OnNew() { AddEdited(std::make_unique<CReportSettingProfile>()); }

void CReportsCfgPropPageProfiles::OnCopy() {
    const int sel = m_list->GetCurSel();
    const RGQ<CReportSettingProfile>& profiles = m_sheet->GetProfiles();
    if (sel < 0 || sel >= profiles.GetSize()) return;
    AddEdited(std::make_unique<CReportSettingProfile>(*profiles[sel]));
}

void CReportsCfgPropPageProfiles::OnModify() {
    const int sel = m_list->GetCurSel();
    const RGQ<CReportSettingProfile>& profiles = m_sheet->GetProfiles();
    if (sel < 0 || sel >= profiles.GetSize()) return;
    CReportSettingProfile* profile = profiles[sel];
    // Copied before the wizard runs, since EditProfile changes this same profile in place.
    const CString oldName = profile->GetProfileName();
    if (!EditProfile(profile, sel)) return;
    // The entry is replaced at the same index to show the new name and stay in step with the
    // profiles.
    m_list->DeleteString(static_cast<UINT>(sel));
    m_list->InsertString(sel, profile->GetProfileName());
    m_list->SetCurSel(sel);
    UpdateControls();
    (new CMsgCfgProfileEvent(CMsgCfgProfileEvent::kModified, oldName, profile->GetProfileName(), sel))->Send();
}

void CReportsCfgPropPageProfiles::OnDelete() {
    const int sel = m_list->GetCurSel();
    RGQ<CReportSettingProfile>& profiles = m_sheet->GetProfiles();
    if (sel <= 0 || sel >= profiles.GetSize()) return;
    CString name;
    m_list->GetText(sel, name);
    const CString text = CUIMsgStr(NReportsRes::kStrDeleteProfile, 1) << name;
    if (NUIWndUtils::MessageBoxW(text, NReportsRes::kStrDeleteProfileCaption, NReportsRes::kBoxYesNo, nullptr) != IDYES)
        return;
    m_list->DeleteString(static_cast<UINT>(sel));
    // sel is at least 1 here, so the entry before it exists: deleting index 2 selects index 1.
    m_list->SetCurSel(sel - 1);
    profiles.Items().erase(profiles.Items().begin() + sel);
    UpdateControls();
    (new CMsgCfgProfileEvent(CMsgCfgProfileEvent::kDeleted, name, sel))->Send();
}

bool CReportsCfgPropPageProfiles::ApplySettings() {
    m_sheet->GetSettings()->SetProfiles(m_sheet->GetProfiles());
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageProfiles, CReportsCfgPage)
ON_BN_CLICKED(kNew, OnNew)
ON_BN_CLICKED(kModify, OnModify)
ON_BN_CLICKED(kCopy, OnCopy)
ON_BN_CLICKED(kDelete, OnDelete)
ON_LBN_SELCHANGE(kList, OnSelChangeProfiles)
ON_LBN_DBLCLK(kList, OnModify)
END_MESSAGE_MAP()
