// Moves settings that older versions kept below Common's module key to the
// places this version reads them from, and renumbers the commands of old
// keyboard shortcuts. Run only when the caller asks for the result.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/registry.h"

class CGKey;

namespace NLVCommonUpgrade {

// Every step runs, even after a failure; true when all of them succeeded.
bool UpgradeRegistry(const CGKey& moduleUserKey);

// "HKEY_CURRENT_USER\..." or "HKEY_LOCAL_MACHINE\..." for messages.
CString KeyDisplayName(HKEY root, const CGKey& key);

// The keys only name the paths; each is opened in the root's own hive.
// The source goes with all it holds; true also when there is nothing to move.
bool MoveKey(HKEY root, const CGKey& source, const CGKey* target);
bool MoveMultiString(HKEY root, const CGKey& source, const CGKey& target, const wchar_t* valueName);
// Rewrites the key's "AcceleratorKeys" in place when any entry converts.
bool MigrateAcceleratorKeys(HKEY root, const CGKey& key);
// Entries "fVirt,key,command[,name]" with the command renumbered; malformed
// entries are dropped. True when any entry converted.
bool ConvertAcceleratorKeys(const RG<CString>& entries, RG<CString>* converted);
unsigned int MapAcceleratorCommandId(unsigned int id);
// A user's own worklist view replaces the standard view of the same
// description (letter case aside).
bool UpgradeUserViews();

} // namespace NLVCommonUpgrade
