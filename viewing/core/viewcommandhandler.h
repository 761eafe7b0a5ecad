// CViewCommandHandler: the viewer's command handler and, through its
// ILVViewing part, the viewer service of the host (id 15). It follows
// permission changes for the whole module and keeps the user's prior-view
// setting.
#pragma once

#include "basecraft/messages.h"
#include "common/services/moduleprotocol.h"
#include "paneforge/framework/permissiondb.h"

class CViewCommandHandler : public ILVViewing, public TIObserver<CMsgPermissionChanged> {
public:
    // Made on the first call, from any thread; lives as long as the library.
    static CViewCommandHandler* Instance();
    ~CViewCommandHandler() override;
    CViewCommandHandler(const CViewCommandHandler&) = delete;
    CViewCommandHandler& operator=(const CViewCommandHandler&) = delete;

    // Itself for id 15, else null.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // The window of the active viewer desktop, or null without one.
    CWnd* GetWindow() override;

    // "PriorView" of the viewer's user key, read at the first call and kept.
    bool IsPriorViewEnabled();

    // Reason 0 withdraws every permission; any other reads them again.
    void OnNotify(const CMsgPermissionChanged& message) override;

private:
    CViewCommandHandler();

    int m_priorView = -1;
};
