// Test support: a menu's items as text, one "id:text" line each (">" for a
// submenu, whose items follow indented, "-" for a separator, " *" after a
// checked item), so that a whole menu compares in one expectation.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/menu.h"

#include <string>

namespace NTest {

inline std::string MenuItems(CMenu* menu, const std::string& indent = "") {
    std::string out;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        UINT type = 0, id = 0;
        menu->GetMenuItemInfo(i, &type, &id);
        CString text;
        menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (type & MFT_SEPARATOR) {
            out += indent + "-\n";
            continue;
        }
        CMenu* sub = menu->GetSubMenu(i);
        out += indent + (sub ? std::string(">") : std::to_string(id)) + ":" + text.ToUtf8();
        if (!sub && (menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED)) out += " *";
        out += "\n";
        if (sub) out += MenuItems(sub, indent + "  ");
    }
    return out;
}

} // namespace NTest
