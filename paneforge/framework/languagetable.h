// The display engine's texts from PaneForge's string resources: each entry
// of the engine's table has the resource id of its text here.
#pragma once

#include "platform/types.h"

namespace NUILanguageTable {

// The resource id of an entry of the engine's table (0 to 95); 0 outside it.
UINT ResourceIdOf(int entry);
// Loads every entry's text from the resources (empty when missing) into
// the engine's table.
void LoadLanguageTable();

} // namespace NUILanguageTable
