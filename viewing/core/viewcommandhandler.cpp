#include "viewing/core/viewcommandhandler.h"

#include "basecraft/gkey.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "platform/syncobjects.h"
#include "viewing/core/viewmoduleinfo.h"

#include <atomic>

CViewCommandHandler* CViewCommandHandler::Instance() {
    static CCriticalSection s_sect;
    static std::atomic<CViewCommandHandler*> s_made{nullptr};
    if (CViewCommandHandler* made = s_made.load()) return made;
    CCritSecLock lock(s_sect);
    // Never deleted before the library goes: the host keeps its ILVViewing.
    static CViewCommandHandler* s_handler = new CViewCommandHandler;
    s_made.store(s_handler);
    return s_handler;
}

CViewCommandHandler::CViewCommandHandler() { CMsgPermissionChanged::AttachObserver(this); }

CViewCommandHandler::~CViewCommandHandler() { CMsgPermissionChanged::DetachObserver(this); }

IGUnknown* CViewCommandHandler::QueryInterface(EQueryInterface id) { return id == QI_VIEWING ? this : nullptr; }

CWnd* CViewCommandHandler::GetWindow() {
    CUIDeskTop* desk = CViewModuleInfo::Instance()->GetActiveDeskTop();
    return desk ? desk->GetWindow() : nullptr;
}

bool CViewCommandHandler::IsPriorViewEnabled() {
    if (m_priorView < 0) {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        if (!info->HasRecord()) return false;
        m_priorView = info->GetKeyUser().GetTagBool(L"PriorView", false) ? 1 : 0;
    }
    return m_priorView == 1;
}

void CViewCommandHandler::OnNotify(const CMsgPermissionChanged& message) {
    CViewModuleInfo::Instance()->RefreshPermissions(static_cast<int>(message.GetReason()) == 0);
}
