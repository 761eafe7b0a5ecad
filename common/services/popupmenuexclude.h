// Popup-menu exclusions: the commands a user does not see in a popup menu,
// kept per module origin and menu origin in Common's user key, and their
// removal from a menu the modules have built. A command is named by its id;
// a submenu, which has none, by its text without mnemonic markers.
#pragma once

#include "basecraft/rg.h"
#include "common/services/moduleprotocol.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/cstring.h"

class CMenu;

// Every command the menu can hold, as the modules contribute it; a submenu
// has the id 0xFFFFFFFF. Ids and texts at the same index.
void GetPopupmenuItems(EModuleOrigin module, EMenuOrigin menu, RG<unsigned long>* ids, RG<CString>* texts);
void GetPopupmenuExcludes(EModuleOrigin module, EMenuOrigin menu, RG<unsigned long>* ids, RG<CString>* texts);
// Replaces what is stored; texts holds at least as many entries as ids.
bool SetPopupmenuExcludes(EModuleOrigin module, EMenuOrigin menu, const RG<unsigned long>& ids,
                          const RG<CString>& texts);
void DoPopupmenuExclude(EModuleOrigin module, EMenuOrigin menu, CMenu* popup);

namespace NLVPopupmenuExclude {
// One stored entry: the id, then the text quoted.
CString FormatEntry(unsigned long id, const CString& text);
// False when the entry does not start with an id.
bool ParseEntry(const CString& entry, unsigned long* id, CString* text);
} // namespace NLVPopupmenuExclude
