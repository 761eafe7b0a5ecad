// CDlgUsers: shows which users, on which computers, the database service
// serves, and the computer the service runs on. Each refresh opens a
// short-lived client session, asks the service for its clients and closes
// the session again.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "widgetry/dialogex.h"

class CSDB_QR_Client;

class CDlgUsers : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30542;
    static constexpr int kServerName = 624;
    static constexpr int kClientList = 625;
    static constexpr int kRefresh = 626;
    // Column titles, the two failure texts and their caption.
    static constexpr UINT kComputerTitle = 30672;
    static constexpr UINT kUserTitle = 30673;
    static constexpr UINT kNoServiceText = 30674;
    static constexpr UINT kNoAnswerText = 30675;
    static constexpr UINT kMessageCaption = 30676;
    // A column is never narrower than this, plus the margin.
    static constexpr int kMinColumnWidth = 125;
    static constexpr int kColumnMargin = 10;

    explicit CDlgUsers(CWnd* parent);
    ~CDlgUsers() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void RefreshUsers();
    // An open session with the service, or null (logged).
    ref_ptr<CSDB_QR_Client> OpenDatabaseClient();

    CListCtrl m_clients;
    CString m_sServerName;

    DECLARE_MESSAGE_MAP()
};
