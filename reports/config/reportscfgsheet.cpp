/*
 * Holds the working copies behind the reports configuration and its three pages. The constructor
 * copies the profiles and matches the stored status entries to the current states, and the pages
 * edit these copies. Until the status page is first shown, the sheet itself corrects the entries
 * when a profile is deleted; then DetachProfileObserver hands that task over. ApplySettings
 * gathers the pages' values and writes the settings.
 */
#include "reports/config/reportscfgsheet.h"

#include "modelcore/studystate.h"
#include "reports/config/pagegeneral.h"
#include "reports/config/pageprofiles.h"
#include "reports/config/pagestatuses.h"

CReportsCfgPropSheet::CReportsCfgPropSheet(CWnd* parent, CSettingMgr* settings)
    : CUIPropertySheetEx(L"Reports Configuration", parent, 0), m_settings(settings) {
    // The copies have to be filled before the pages are made, as those work on them through the
    // sheet.
    m_settings->CopyProfiles(m_profiles);
    RG<CString> states;
    CDStudyStateProvider(-1).GetAllStates(&states);
    BuildStatusProfiles(states, m_settings->GetStatusProfiles(), &m_statusProfiles);
    m_local = m_settings->GetReportingLocal();
    m_general = std::make_unique<CReportsCfgPropPageGeneral>(this);
    m_profilesPage = std::make_unique<CReportsCfgPropPageProfiles>(this);
    m_statuses = std::make_unique<CReportsCfgPropPageStatuses>(this);
    AddPage(m_general.get());
    AddPage(m_profilesPage.get());
    AddPage(m_statuses.get());
    TMsg<CMsgCfgProfileEvent>::AttachObserver(this);
    m_observing = true;
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

CReportsCfgPropSheet::~CReportsCfgPropSheet() {
    DetachProfileObserver();
    // The pages go before the sheet's window base does.
    if (m_hWnd) DestroyWindow();
}

void CReportsCfgPropSheet::DetachProfileObserver() {
    if (m_observing) TMsg<CMsgCfgProfileEvent>::DetachObserver(this);
    // Clearing the flag lets the status page and the destructor both call this without detaching
    // twice.
    m_observing = false;
}

void CReportsCfgPropSheet::BuildStatusProfiles(const RG<CString>& states, const RGQ<CStatusProfileEntry>& stored,
                                               RGQ<CStatusProfileEntry>* entries) {
    entries->RemoveAll();
    for (const CString& state : states) {
        // A state without a stored entry gets the default profile. States A and B with stored B=2
        // and C=1 give A=0 and B=2.
        int index = 0;
        for (int i = 0; i < stored.GetSize(); ++i) {
            if (stored[i]->m_status == state) {
                index = stored[i]->m_profileIndex;
                break;
            }
        }
        entries->Add(std::make_unique<CStatusProfileEntry>(state, index));
    }
}

void CReportsCfgPropSheet::RemapDeleted(RGQ<CStatusProfileEntry>* entries, int index) {
    // The default profile at 0 is the fallback itself, and negative indexes stand for no list
    // entry; neither shifts anything.
    if (index <= 0) return;
    for (int i = 0; i < entries->GetSize(); ++i) {
        // A reference, so the entry changes in place. Deleting profile 1 turns the indexes 0, 1,
        // 2, 3 into 0, 0, 1, 2.
        int& profile = (*entries)[i]->m_profileIndex;
        if (profile == index)
            profile = 0;
        else if (profile > index)
            --profile;
    }
}

void CReportsCfgPropSheet::OnNotify(const CMsgCfgProfileEvent& message) {
    if (message.GetKind() == CMsgCfgProfileEvent::kDeleted) RemapDeleted(&m_statusProfiles, message.GetIndex());
}

bool CReportsCfgPropSheet::ApplySettings() {
    // The first page that returns false stops the chain, and Write is not reached.
    if (!m_general->ApplySettings() || !m_profilesPage->ApplySettings() || !m_statuses->ApplySettings()) return false;
    // A write that fails leaves the stored configuration as it was and says so.
    return m_settings->Write(true);
}

BEGIN_MESSAGE_MAP(CReportsCfgPropSheet, CUIPropertySheetEx)
END_MESSAGE_MAP()
