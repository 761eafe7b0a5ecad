// CReportCommandHandler: the target of the reporting module's commands,
// which the event handler routes here (none is handled yet: the report
// windows and the configuration are still to come), and the module's
// observer of permission changes.
#pragma once

#include "basecraft/messages.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/ui/cmdtarget.h"

class CReportCommandHandler : public CCmdTarget, public TIObserver<CMsgPermissionChanged> {
public:
    // Made on the first call; lives as long as the module.
    static CReportCommandHandler* Instance();
    ~CReportCommandHandler() override;
    CReportCommandHandler(const CReportCommandHandler&) = delete;
    CReportCommandHandler& operator=(const CReportCommandHandler&) = delete;

    // Starts following permission changes (once); always true.
    bool Init();
    // Reason 0 withdraws every permission; any other reads them again.
    void OnNotify(const CMsgPermissionChanged& message) override;

private:
    CReportCommandHandler() = default;

    bool m_attached = false;
};
