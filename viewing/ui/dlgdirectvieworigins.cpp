/*
 * Fills a list with the origins read from the connection service and keeps the selected one's AE
 * title and host name. Each list entry carries its position in m_origins, through which
 * OnSelChange finds the pair to copy into the members. OnOK writes that pair to the user's key,
 * and FillOrigins reads it the next time to preselect the same origin. The service is needed only
 * while the list is being filled.
 */
#include "viewing/ui/dlgdirectvieworigins.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/connection/cnrecords.h"
#include "viewing/core/viewmoduleinfo.h"

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kLogNoService = 32206, kLogNoOriginList = 32207, kLogNoOrigin = 32208;

// The user's "DirectView" sub-key; false when it cannot be opened.
bool OpenDirectViewKey(CGKey* key, bool create) {
    return key->Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", create);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgDirectViewOrigins, CUIDialogEx)
ON_CBN_SELCHANGE(CDlgDirectViewOrigins::kOrigins, OnSelChange)
END_MESSAGE_MAP()

CDlgDirectViewOrigins::CDlgDirectViewOrigins(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

void CDlgDirectViewOrigins::GetSelectedOrigin(CString* aeTitle, CString* hostName) const {
    *aeTitle = m_aeTitle;
    *hostName = m_hostName;
}

void CDlgDirectViewOrigins::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kLabel, m_label);
    DDX_Control(dx, kOrigins, m_list);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CDlgDirectViewOrigins::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // The base call must come first, as its data exchange attaches these members to their
    // controls.
    m_label.InitSizing(0, 0, 0, 0);
    m_list.InitSizing(0, 0, 100, 0);
    m_ok.InitSizing(0, 100, 0, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    FillOrigins();
    m_list.SetFocus();
    return FALSE;
}

void CDlgDirectViewOrigins::FillOrigins() {
    ref_ptr<CSCN_CIClient> client(new CSCN_CIClient);
    // When the service can't be reached the dialog still opens, with an empty list and nothing
    // chosen.
    if (client->Open(CSProtocol::typeNamedPipe, CSCN_CIClient::ReadPipeName().GetString(), kConnectTimeoutMs) != 1) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoService, [] {
            return NGEventLog::CMessage(L"Could not connect to Connection Service");
        });
        return;
    }
    RG<CGUID> uids;
    // The call needs these four lists, but only the uids are used; names, titles and hosts come
    // from GetOrigin below.
    RG<CString> texts1, texts2, texts3, texts4;
    if (!client->GetOriginList(&uids, &texts1, &texts2, &texts3, &texts4)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogNoOriginList, [] {
            return NGEventLog::CMessage(L"Could not retrieve valid connection parameters");
        });
        client->Close();
        return;
    }
    CString storedTitle, storedHost;
    // Opened without creating it, so merely showing the dialog adds no key. If there is none, both
    // texts stay empty and nothing is preselected.
    if (CGKey key; OpenDirectViewKey(&key, false)) {
        storedTitle = key.GetTagCString(L"AETitle", CString());
        storedHost = key.GetTagCString(L"HostName", CString());
        // This tag counts only when neither of the other two holds a value.
        if (storedTitle.IsEmpty() && storedHost.IsEmpty())
            storedTitle = key.GetTagCString(L"RetrieveAETitle", CString());
    }
    int match = -1;
    for (const CGUID& uid : uids) {
        CSCNOrigin origin;
        // One unreadable origin is logged and left out; the others are still listed.
        if (!uid.IsValid() || !client->GetOrigin(uid, &origin)) {
            NGEventLog::LogIf(NGEventLog::Warning, kLogNoOrigin, [] {
                return NGEventLog::CMessage(L"Could not retrieve valid connection parameters");
            });
            continue;
        }
        // The item data is the position the pair gets in m_origins two lines down: with two pairs
        // stored, the third entry carries 2. The pair is added only once the list has taken the
        // entry, so a refused one leaves no gap.
        const int index = m_list.AddString(origin.m_name, static_cast<DWORD>(m_origins.size()));
        if (index < 0) continue;
        m_origins.emplace_back(origin.m_aeTitle, origin.m_hostName);
        // The first match wins; later origins are only added.
        if (match >= 0) continue;
        // An AE title is matched in any case and then names the host; a host
        // name alone must be the same.
        if (!storedTitle.IsEmpty()) {
            if (origin.m_aeTitle.CompareNoCase(storedTitle) == 0) {
                match = index;
                storedHost = origin.m_hostName;
            }
        } else if (!storedHost.IsEmpty() && origin.m_hostName == storedHost) {
            match = index;
        }
    }
    // A match of -1 leaves the list without a selection. Selecting from code sends no
    // CBN_SELCHANGE, so OnSelChange is called by hand to fill the title and host.
    m_list.SetCurSel(match);
    if (match >= 0) OnSelChange();
    client->Close();
}

void CDlgDirectViewOrigins::OnSelChange() {
    const int index = m_list.GetCurSel();
    // No selection becomes the largest DWORD, which fails the range check below and clears both
    // texts.
    const DWORD entry = index < 0 ? DWORD(-1) : static_cast<DWORD>(m_list.GetItemData(index));
    if (entry >= m_origins.size()) {
        m_aeTitle.Empty();
        m_hostName.Empty();
        return;
    }
    m_aeTitle = m_origins[entry].first;
    m_hostName = m_origins[entry].second;
}

void CDlgDirectViewOrigins::OnOK() {
    // Here the key is created if need be. If it can't be opened, the choice still holds for the
    // caller but isn't remembered.
    if (CGKey key; OpenDirectViewKey(&key, true)) {
        key.SetTagCString(L"AETitle", m_aeTitle);
        key.SetTagCString(L"HostName", m_hostName);
    }
    CUIDialogEx::OnOK();
}
