#include "reports/reportcommandhandler.h"

#include "reports/reportsmoduleinfo.h"

#include <memory>

CReportCommandHandler* CReportCommandHandler::Instance() {
    static const std::unique_ptr<CReportCommandHandler> s_instance(new CReportCommandHandler());
    return s_instance.get();
}

CReportCommandHandler::~CReportCommandHandler() {
    if (m_attached) TMsg<CMsgPermissionChanged>::DetachObserver(this);
}

bool CReportCommandHandler::Init() {
    if (!m_attached) TMsg<CMsgPermissionChanged>::AttachObserver(this);
    m_attached = true;
    return true;
}

void CReportCommandHandler::OnNotify(const CMsgPermissionChanged& message) {
    CReportsModuleInfo::Instance()->OnPermissionsChanged(static_cast<int>(message.GetReason()) == 0);
}
