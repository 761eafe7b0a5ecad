/*
 * Answers the dispatcher's calls through one shared handler object. Creating a desktop adds
 * command targets and buttons and then reads the annotation settings; destroying one writes them
 * back, and data selectors are left out of both. Commands pass through two shared handlers in a
 * fixed order, and the first to accept one ends the search.
 */
#include "toolsuite/commands/genericeventhandler.h"

#include "toolsuite/cards/cardtable.h"
#include "toolsuite/commands/cinecommandhandler.h"
#include "toolsuite/commands/commoncommandhandler.h"
#include "toolsuite/commands/commonupdateui.h"
#include "toolsuite/commands/cutlinecommandhandler.h"
#include "toolsuite/controls/toolbarbuttons.h"
#include "toolsuite/toolsuiteids.h"

#include "basecraft/gkey.h"
#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/commonmoduleinfo.h"
#include "inkmarks/annotsettings.h"
#include "platform/ui/menu.h"

#include <memory>

namespace {

bool IsDataSelector(int moduleOrigin) { return moduleOrigin == MODULE_ORIGIN_DATASELECTOR; }

} // namespace

CGenericEventHandler* CGenericEventHandler::Instance() {
    static const std::unique_ptr<CGenericEventHandler> s_qtype = std::make_unique<CGenericEventHandler>();
    return s_qtype.get();
}

bool CGenericEventHandler::OnInitPopupMenu(int, int menuOrigin, CMenu* menu, IMenuData_01*, bool) {
    if (menuOrigin != MENU_ORIGIN_DESKTOP || !menu) return true;
    // Without the menu in the bundles nothing is merged.
    if (!menu->LoadMenu(NToolSuiteIds::kMenuGeneric)) return true;
    // Runs after LoadMenu, because the item must be in the menu before it can be taken out; it is
    // found by command id, so its position does not matter.
    if (!CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::CustomizeUI))
        menu->DeleteMenu(NToolSuiteIds::kCmdCustomize, MF_BYCOMMAND);
    return true;
}

void CGenericEventHandler::OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) {
    if (IsDataSelector(moduleOrigin) || !desktop) return;
    // The desktop owns the targets it is given, so nothing here deletes them.
    desktop->AddCommandTarget(new CUICineCommandHandler(desktop));
    desktop->AddCommandTarget(new CUICutlineCommandHandler(desktop));
    // A desktop without a button map skips only the buttons; its targets and the settings are
    // still set up.
    if (CLVButtonMap* map = desktop->GetButtonMap())
        for (const NToolSuiteButtons::SButton& button : NToolSuiteButtons::GetButtons())
            map->AddWndButton(button.buttonClass, button.id, button.id, 0, button.windowStyle, button.width,
                              button.minimumWidth, button.height);
    LoadAnnotationSettings();
}

bool CGenericEventHandler::CanChange(int, CLVDeskTop*, bool, int) { return true; }

void CGenericEventHandler::OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop*) {
    if (!IsDataSelector(moduleOrigin)) SaveAnnotationSettings();
}

void CGenericEventHandler::AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) {
    if (!IsDataSelector(moduleOrigin)) NToolSuiteCards::AddCards(moduleOrigin, tooltabs);
}

bool CGenericEventHandler::OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // Order matters: the second handler sees a command only when the first has declined it.
    if (CCommonCommandHandler::Instance()->OnCmdMsg(id, code, extra, handlerInfo)) return true;
    return CCommonUpdateUI::Instance()->OnCmdMsg(id, code, extra, handlerInfo) != FALSE;
}

void CGenericEventHandler::LoadAnnotationSettings() {
    CAnnotSettings* settings = CAnnotSettings::Get();
    CGKey key;
    // The settings live below Common's user key; they learn it with the first desktop.
    if ((!settings->GetKey(&key) || !key.IsReadable()) && CCommonModuleInfo::Instance()->HasRecord()) {
        CGKey user(CCommonModuleInfo::Instance()->GetKeyUser());
        // The settings take the key only if it opens. After a failure they still have no readable
        // key, so the next desktop created tries again.
        if (key.Open(user, L"ImageAnnotations", true)) settings->SetKey(key);
    }
    // Reached on every call, whether the key was just set, was there before or could not be
    // opened.
    settings->RestoreFromRegistry();
}

void CGenericEventHandler::SaveAnnotationSettings() { CAnnotSettings::Get()->SaveToRegistry(); }
