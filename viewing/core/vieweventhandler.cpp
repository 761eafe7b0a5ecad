#include "viewing/core/vieweventhandler.h"

#include "paneforge/framework/permissiondb.h"
#include "platform/syncobjects.h"

#include <atomic>

CViewEventHandler* CViewEventHandler::Instance() {
    static CCriticalSection s_sect;
    static std::atomic<CViewEventHandler*> s_made{nullptr};
    if (CViewEventHandler* made = s_made.load()) return made;
    CCritSecLock lock(s_sect);
    // Never deleted before the library goes: the dispatcher keeps it.
    static CViewEventHandler* s_handler = new CViewEventHandler;
    s_made.store(s_handler);
    return s_handler;
}

int CViewEventHandler::GetModuleOrigin() { return MODULE_ORIGIN_VIEWER; }

bool CViewEventHandler::OnInitPopupMenu(int, int, CMenu*, IMenuData_01*, bool) { return false; }

void CViewEventHandler::OnDeskTopCreated(int, CLVDeskTop*) {}

bool CViewEventHandler::CanChange(int, CLVDeskTop*, bool, int) { return true; }

void CViewEventHandler::OnDeskTopDestroyed(int, CLVDeskTop*) {}

void CViewEventHandler::AddTooltabs(int, CLVTooltabs*) {}

bool CViewEventHandler::OnCommand(UINT, int, void*, AFX_CMDHANDLERINFO*) { return false; }
