// CReportCommandHandler: the target of the reporting module's commands,
// which the event handler routes here: the reports of the worklist
// selection (26001), printing the reports of the active viewport's study
// (26003), the configuration (26004) and the enabling of the viewer's
// report command (30347); also the module's observer of permission changes.
#pragma once

#include "basecraft/messages.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/ui/cmdtarget.h"

class CUIQueueGrid;
class ILVViewing;

class CReportCommandHandler : public CCmdTarget, public TIObserver<CMsgPermissionChanged> {
public:
    // At most this many studies are reported on at once.
    static constexpr int kMaxStudies = 15;

    // Made on the first call; lives as long as the module.
    static CReportCommandHandler* Instance();
    ~CReportCommandHandler() override;
    CReportCommandHandler(const CReportCommandHandler&) = delete;
    CReportCommandHandler& operator=(const CReportCommandHandler&) = delete;

    // Starts following permission changes (once); always true.
    bool Init();
    // Reason 0 withdraws every permission; any other reads them again.
    void OnNotify(const CMsgPermissionChanged& message) override;

    // Bit 0: the single selected worklist item, patient or study has a
    // visible previous sibling; bit 1: a next one. 0 for any other selection.
    static int GetNavigationFlags(CUIQueueGrid* control);

    void OnReportSelection();
    void OnConfigure();
    void OnPrintReports();
    void OnUpdateReportSelection(CCmdUI* ui);
    void OnUpdatePrintReports(CCmdUI* ui);
    void OnUpdate30347(CCmdUI* ui);

private:
    CReportCommandHandler() = default;

    bool m_attached = false;
    // The viewer, while reporting in the viewer is enabled; not owned.
    ILVViewing* m_viewing = nullptr;

    DECLARE_MESSAGE_MAP()
};
