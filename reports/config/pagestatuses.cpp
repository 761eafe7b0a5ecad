/*
 * Shows one list row per study status and lets the user give it a report profile. The rows are
 * filled from the sheet's status entries on the first showing; from then on the profile index in a
 * row's item data is the working value, and the name in column 1 is its display. Profile events
 * keep both in step while profiles are renamed or deleted. OnOK copies the indexes back into the
 * sheet's entries and ApplySettings passes those entries on, so OnOK has to come first.
 */
#include "reports/config/pagestatuses.h"

#include "modelcore/studystate.h"
#include "platform/ui/commctrl.h"
#include "reports/config/reportscfgsheet.h"
#include "reports/settings/dlgselectprofile.h"
#include "tagwidgets/displayconv.h"

namespace {

// (0032,000A) Study Status ID.
const NDcm::CTag kStudyStatusId(0x0032, 0x000A);

} // namespace

CReportsCfgPropPageStatuses::CReportsCfgPropPageStatuses(CReportsCfgPropSheet* sheet)
    : CReportsCfgPage(kTemplate), m_sheet(sheet) {}

CReportsCfgPropPageStatuses::~CReportsCfgPropPageStatuses() {
    // The page attaches in OnInitDialog, so one that was never shown has nothing to detach.
    if (m_attached) TMsg<CMsgCfgProfileEvent>::DetachObserver(this);
}

BOOL CReportsCfgPropPageStatuses::OnInitDialog() {
    m_list = &Bind<CListCtrl>(kList, 0, 0, 100, 100);
    Bind<CButton>(kModify, 100, 0, 100, 0);
    m_list->InsertColumn(0, L"Status", LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, L"Profile", LVCFMT_LEFT, 80);
    RG<CString> states;
    CDStudyStateProvider(-1).GetAllStates(&states);
    const RGQ<CStatusProfileEntry>& entries = m_sheet->GetStatusProfiles();
    const RGQ<CReportSettingProfile>& profiles = m_sheet->GetProfiles();
    // The entries were made from the same states; a row never goes past them.
    for (int i = 0; i < states.GetSize() && i < entries.GetSize(); ++i) {
        int index = entries[i]->m_profileIndex;
        // An index outside the profile list falls back to the default profile: with 3 profiles, a
        // stored 5 or -1 becomes 0.
        if (index < 0 || index >= profiles.GetSize()) index = 0;
        m_list->InsertItem(i, NVevavAzo::GetDisplayString(kStudyStatusId, states[i]));
        m_list->SetItemText(i, 1, profiles[index]->GetProfileName());
        // The index goes into the item data because later steps find the profile by it, not by the
        // displayed name.
        m_list->SetItemData(i, static_cast<DWORD_PTR>(index));
    }
    TMsg<CMsgCfgProfileEvent>::AttachObserver(this);
    m_attached = true;
    // The rows now hold the live indexes and will overwrite the sheet's entries, so the sheet need
    // not follow deletions any more.
    m_sheet->DetachProfileObserver();
    m_initialised = true;
    return FinishInit();
}

int CReportsCfgPropPageStatuses::SelectedRow() const {
    if (!m_list) return -1;
    const int first = m_list->GetNextItem(-1, LVNI_SELECTED);
    // A second selected row makes the answer -1, just as no selection does: with rows 2 and 4
    // selected, first is 2 and the next search finds 4.
    if (first < 0 || m_list->GetNextItem(first, LVNI_SELECTED) >= 0) return -1;
    return first;
}

LRESULT CReportsCfgPropPageStatuses::OnListNotify(WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != static_cast<UINT_PTR>(kList)) return 0;
    // The selection decides Modify, however it changed (click, keys).
    if (header->code == LVN_ITEMCHANGED) GetDlgItem(kModify)->EnableWindow(SelectedRow() >= 0);
    if (header->code == NM_DBLCLK && SelectedRow() >= 0) SelectProfile();
    return 0;
}

void CReportsCfgPropPageStatuses::OnModify() {
    if (SelectedRow() >= 0) SelectProfile();
}

void CReportsCfgPropPageStatuses::SelectProfile() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The dialog gets the current profile name from column 1 and the status text from column 0.
    CDlgSelectProfile dialog(this, m_sheet->GetProfiles(), m_list->GetItemText(row, 1), m_list->GetItemText(row, 0));
    if (dialog.DoModal() != IDOK) return;
    const int chosen = dialog.GetSelection();
    if (chosen < 0 || chosen >= m_sheet->GetProfiles().GetSize()) return;
    m_list->SetItemText(row, 1, m_sheet->GetProfiles()[chosen]->GetProfileName());
    m_list->SetItemData(row, static_cast<DWORD_PTR>(chosen));
}

void CReportsCfgPropPageStatuses::StoreStatusProfiles() {
    // Without a list the page was never shown, and the sheet's entries, kept up to date by its own
    // observer, stand as they are.
    if (!m_list) return;
    RGQ<CStatusProfileEntry>& entries = m_sheet->GetStatusProfiles();
    for (int i = 0; i < m_list->GetItemCount() && i < entries.GetSize(); ++i)
        entries[i]->m_profileIndex = static_cast<int>(m_list->GetItemData(i));
}

void CReportsCfgPropPageStatuses::OnOK() {
    StoreStatusProfiles();
    CReportsCfgPage::OnOK();
}

void CReportsCfgPropPageStatuses::OnNotify(const CMsgCfgProfileEvent& message) {
    if (!m_list) return;
    const int rows = m_list->GetItemCount();
    if (message.GetKind() == CMsgCfgProfileEvent::kModified) {
        // The rows of that profile, by index: a name alone could be shown by another row.
        for (int i = 0; i < rows; ++i)
            if (static_cast<int>(m_list->GetItemData(i)) == message.GetIndex())
                m_list->SetItemText(i, 1, message.GetName());
    } else if (message.GetKind() == CMsgCfgProfileEvent::kDeleted) {
        // Keeps the indexes valid after a profile has left the list. With profile 2 deleted, rows
        // holding 1, 2 and 3 end up with 1, 0 and 2.
        const int deleted = message.GetIndex();
        for (int i = 0; i < rows; ++i) {
            const int index = static_cast<int>(m_list->GetItemData(i));
            if (index == deleted) {
                m_list->SetItemText(i, 1, m_sheet->GetProfiles()[0]->GetProfileName());
                m_list->SetItemData(i, 0);
            } else if (index > deleted) {
                // The name in column 1 stays: it is the same profile, one place further up.
                m_list->SetItemData(i, static_cast<DWORD_PTR>(index - 1));
            }
        }
    }
}

// Reads the entries, not the rows; a choice made in the list counts once StoreStatusProfiles has
// run.
bool CReportsCfgPropPageStatuses::ApplySettings() {
    m_sheet->GetSettings()->SetStatusProfiles(m_sheet->GetStatusProfiles());
    return true;
}

BEGIN_MESSAGE_MAP(CReportsCfgPropPageStatuses, CReportsCfgPage)
ON_BN_CLICKED(kModify, OnModify)
ON_MESSAGE(WM_NOTIFY, OnListNotify)
END_MESSAGE_MAP()
