// The registry scripts of the automation server: the application id
// (script 102) and one script a creatable class (103 to 107), as key trees
// under HKEY_CLASSES_ROOT, and the registrar that runs them either way.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <utility>
#include <vector>

struct SLVObjectMapEntry;

namespace NLVComRegistrar {

enum class ERemoval {
    Remove, // removed when unregistering, unless sub-keys are left in it
    NoRemove, // never removed, only what is below it
    ForceRemove, // removed with everything in it; replaced when registering
};

struct SKey {
    CString name;
    ERemoval removal = ERemoval::Remove;
    bool hasDefault = false;
    CString defaultValue;
    std::vector<std::pair<CString, CString>> values; // named text values
    std::vector<SKey> keys;
};

// Script 102: HKCR\AppID\{APPID} and HKCR\AppID\Workstation.EXE.
std::vector<SKey> AppIdScript();
// The script of a class: its ProgID, its version-independent ProgID and its
// CLSID key with the local server "%MODULE%".
std::vector<SKey> ClassScript(const SLVObjectMapEntry& entry);

// Registering writes the keys and values (a force-removed key is deleted and
// written anew); unregistering removes what the removal marks allow (a key
// that is already gone is no failure). "%MODULE%" in a value is the module
// path. 0, or the registry's error at the first step that failed.
LONG Run(const std::vector<SKey>& script, bool registering, const CString& modulePath);

} // namespace NLVComRegistrar
