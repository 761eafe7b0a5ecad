/*
 * Asks the database service over a named pipe for its clients and shows them as rows of computer
 * and user. RefreshUsers runs once while the dialog opens and again for each click on the refresh
 * button; OpenDatabaseClient gives it a session that it uses for one query and then closes.
 * Nothing of the session is kept between refreshes, and the rows already shown are replaced only
 * after the service has answered.
 */
#include "toolsuite/dialogs/dlgusers.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "common/services/commonmoduleinfo.h"
#include "platform/ui/dc.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/serviceutils.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitcursor.h"
#include "widgetry/wndutils.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kDefaultPipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";
constexpr int kOpenTimeoutMs = 500;
constexpr unsigned int kExclamation = 0x30;

} // namespace

CDlgUsers::CDlgUsers(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

CDlgUsers::~CDlgUsers() = default;

void CDlgUsers::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kClientList, m_clients);
    DDX_Text(dx, kServerName, m_sServerName);
}

BOOL CDlgUsers::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    NUIWndUtils::PerformRescale(this, true, true, true);
    m_sServerName = NSServiceUtils::GetServerName();
    // Copies m_sServerName to its control, so it must follow the assignment above.
    UpdateData(FALSE);
    m_clients.InsertColumn(0, CUIMsgStr(kComputerTitle, 0).ToString(), LVCFMT_LEFT);
    m_clients.InsertColumn(1, CUIMsgStr(kUserTitle, 0).ToString(), LVCFMT_LEFT);
    // Needs both columns in place, since it fills cells of column 1 and sets both widths.
    RefreshUsers();
    return TRUE;
}

// The pipe name comes from the registry, with kDefaultPipe as the fallback for the tag. The
// default does not help when the Services key itself cannot be opened: that is logged and ends the
// attempt.
ref_ptr<CSDB_QR_Client> CDlgUsers::OpenDatabaseClient() {
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(CCommonModuleInfo::Instance()->GetDirWork(), nullptr));
    CString pipe = kDefaultPipe;
    CGKey services;
    if (!services.OpenVestral(L"Services", false)) {
        NGEventLog::LogIf(NGEventLog::Error, 31334, NGEventLog::CMessage(L"Cannot open base Vestral registry key"));
        return nullptr;
    }
    pipe = services.GetTagCString(L"DatabaseClientInterface", pipe);
    if (client->GetStatus() != CSProtocol::statusOpen &&
        !client->Open(CSProtocol::typeNamedPipe, pipe, kOpenTimeoutMs, nullptr, nullptr))
        NGEventLog::LogIf(NGEventLog::Error, 31335, NGEventLog::CMessage(L"Pipe with local database could not be opened"));
    // A failed Open is only logged above; this status test is what turns it into the null the
    // caller checks.
    if (client->GetStatus() != CSProtocol::statusOpen) return nullptr;
    return client;
}

void CDlgUsers::RefreshUsers() {
    CUIWaitCursor wait;
    ref_ptr<CSDB_QR_Client> client = OpenDatabaseClient();
    if (!client) {
        NUIWndUtils::MessageBoxW(kNoServiceText, kMessageCaption, kExclamation);
        return;
    }
    RG<CString> users, computers;
    // Both failure paths return before DeleteAllItems, so the list keeps the rows of the last
    // successful refresh.
    if (!client->GetClientsOfServer(&users, &computers)) {
        NUIWndUtils::MessageBoxW(kNoAnswerText, kMessageCaption, kExclamation);
        client->Close();
        return;
    }
    m_clients.DeleteAllItems();
    int widths[2] = {kMinColumnWidth, kMinColumnWidth};
    CClientDC dc(&m_clients);
    // Text is measured in the list's own font, as a new device context starts with another one.
    // The old font is selected back before the context goes.
    CFont* oldFont = dc.SelectObject(m_clients.GetFont());
    for (int i = 0; i < users.GetSize(); ++i) {
        // The service answers with two lists of one length; a shorter computer list leaves the cell empty.
        const CString computer = i < computers.GetSize() ? computers[i] : CString();
        const CString& user = users[i];
        m_clients.InsertItem(i, computer);
        m_clients.SetItemText(i, 1, user);
        widths[0] = std::max(widths[0], static_cast<int>(dc.GetTextExtent(computer).cx));
        widths[1] = std::max(widths[1], static_cast<int>(dc.GetTextExtent(user).cx));
    }
    dc.SelectObject(oldFont);
    // The widest text counts, but at least kMinColumnWidth: a widest text of 90 gives 125 + 10 =
    // 135, one of 200 gives 210.
    m_clients.SetColumnWidth(0, widths[0] + kColumnMargin);
    m_clients.SetColumnWidth(1, widths[1] + kColumnMargin);
    client->Close();
}

BEGIN_MESSAGE_MAP(CDlgUsers, CUIDialogEx)
ON_BN_CLICKED(CDlgUsers::kRefresh, RefreshUsers)
END_MESSAGE_MAP()
