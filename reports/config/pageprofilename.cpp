/*
 * Edits the profile's name and lets the wizard go on only when it is non-empty and unique in the
 * list. OnWizardNext takes and trims the text, has CheckName judge it, and either shows the reason
 * and stays or picks the next page by the local flag. The name reaches the profile in
 * ApplySettings.
 */
#include "reports/config/pageprofilename.h"

#include "platform/ui/controls.h"
#include "reports/config/pageremote.h"
#include "reports/config/pagestructured.h"
#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

CReportsCfgPropPageProfileName::CReportsCfgPropPageProfileName(CReportsCfgPropSheetProfile* sheet,
                                                               CListBox* profileList, int index, bool local)
    : CReportsCfgWizardPage(kTemplate, sheet), m_profileList(profileList), m_index(index), m_local(local),
      m_name(m_profile->GetProfileName()) {}

void CReportsCfgPropPageProfileName::DoDataExchange(CDataExchange* dx) {
    CReportsCfgWizardPage::DoDataExchange(dx);
    DDX_Text(dx, kName, m_name);
    // Acts on the control exchanged just before, so it must directly follow DDX_Text; a name of 17
    // characters fails the transfer.
    DDV_MaxChars(dx, m_name, kMaxName);
}

BOOL CReportsCfgPropPageProfileName::OnInitDialog() {
    Bind<CStatic>(1118);
    Bind<CEdit>(kName, 0, 0, 100, 0);
    return FinishInit();
}

BOOL CReportsCfgPropPageProfileName::OnSetActive() {
    PostWizardButtons(PSWIZB_NEXT);
    return CReportsCfgWizardPage::OnSetActive();
}

UINT CReportsCfgPropPageProfileName::CheckName(const CString& trimmed, const CListBox* profileList, int index) {
    if (trimmed.IsEmpty()) return NReportsRes::kStrProfileNameEmpty;
    // Without a list no name counts as taken.
    const int count = profileList ? profileList->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        CString entry;
        profileList->GetText(i, entry);
        // The profile's own entry is skipped, so an unchanged name passes. An index of -1 matches
        // no entry, so a new profile is compared with them all: with "Chest" listed, "chest" is
        // refused.
        if (i != index && entry.CompareNoCase(trimmed) == 0) return NReportsRes::kStrProfileNameInUse;
    }
    return 0;
}

LRESULT CReportsCfgPropPageProfileName::OnWizardNext() {
    if (!UpdateData(TRUE)) return -1;
    // Trimmed in the field itself, so the name checked is also the one stored.
    m_name.Trim();
    const UINT refused = CheckName(m_name, m_profileList, m_index);
    if (refused == NReportsRes::kStrProfileNameEmpty) {
        NUIWndUtils::MessageBoxW(refused, NReportsRes::kStrProfileNameCaption, NReportsRes::kBoxOk, this);
        return -1;
    }
    if (refused != 0) {
        const CString text = CUIMsgStr(refused, 1) << m_name;
        NUIWndUtils::MessageBoxW(text, NReportsRes::kStrProfileNameCaption, NReportsRes::kBoxOk, this);
        return -1;
    }
    return m_local ? CReportsCfgPropPageStructured::kTemplate : CReportsCfgPropPageRemote::kTemplate;
}

bool CReportsCfgPropPageProfileName::ApplySettings() {
    m_profile->SetProfileName(m_name, true);
    return true;
}
