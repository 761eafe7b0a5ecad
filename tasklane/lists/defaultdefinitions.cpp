#include "tasklane/lists/defaultdefinitions.h"

#include "basecraft/gkey.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"

void EnsureDefaultDefinitions(const CString& keyPath) {
    if (keyPath.IsEmpty()) return;
    CGKey implementation;
    CGKey worklists;
    if (!implementation.OpenRemote(HKEY_LOCAL_MACHINE, keyPath, true) ||
        !worklists.Open(implementation, L"Worklists", true))
        return;
    RG<CString> names;
    if (worklists.EnumSubKeys(&names) && !names.IsEmpty()) return;
    // The fixed UIDs make a second writer (another process starting at the
    // same moment) overwrite the same keys with the same values.
    CMetaListItemPSL::CreateDefault(worklists, true, true);
    CreateDefaultInternalWorklists(worklists);
}
