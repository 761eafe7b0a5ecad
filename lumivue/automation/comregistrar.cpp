/*
 * Describes the server's registry entries as trees of keys and writes them to, or removes them
 * from, HKEY_CLASSES_ROOT. AppIdScript and ClassScript only build the trees; Run walks them
 * through Register or Unregister, which call themselves for the subkeys. The removal mode of a key
 * decides how much of it goes. The first error ends the run and nothing done so far is rolled
 * back, but a run can be repeated: existing keys are opened again, and entries already gone count
 * as removed.
 */
#include "lumivue/automation/comregistrar.h"

#include "lumivue/automation/lumivuelib.h"
#include "lumivue/automation/objectmap.h"

#include "platform/comauto.h"
#include "platform/registry.h"

#include <string>

namespace NLVComRegistrar {
namespace {

// Stands for the module path in default and named values. It is replaced only on writing, so
// scripts are built without knowing the path; key names are not expanded.
constexpr wchar_t kModule[] = L"%MODULE%";

SKey Key(const CString& name, ERemoval removal = ERemoval::Remove) {
    SKey key;
    key.name = name;
    key.removal = removal;
    return key;
}

SKey Key(const CString& name, const CString& defaultValue, ERemoval removal = ERemoval::Remove) {
    SKey key = Key(name, removal);
    key.hasDefault = true;
    key.defaultValue = defaultValue;
    return key;
}

LONG SetText(HKEY key, const CString& name, const CString& text) {
    // The size of a REG_SZ value is in bytes and includes the two-byte terminator: the text "ab"
    // is stored as 6 bytes.
    std::string bytes = text.ToUtf16LE();
    bytes.append(2, '\0');
    return NPlat::RegSetValueEx(key, name.GetString(), REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size()));
}

CString Expanded(CString text, const CString& modulePath) {
    text.Replace(kModule, modulePath);
    return text;
}

LONG Register(HKEY parent, const SKey& key, const CString& modulePath) {
    // Clears what an earlier registration left, so that entries no longer in the script do not
    // survive. On a first registration there is nothing to delete, which is no error.
    if (key.removal == ERemoval::ForceRemove) {
        const LONG gone = NPlat::RegDeleteTree(parent, key.name.GetString());
        if (gone != ERROR_SUCCESS && gone != ERROR_FILE_NOT_FOUND) return gone;
    }
    HKEY opened = nullptr;
    LONG rc = NPlat::RegCreateKeyEx(parent, key.name.GetString(), KEY_ALL_ACCESS, &opened);
    if (rc != ERROR_SUCCESS) return rc;
    // The empty name addresses the key's default value.
    if (key.hasDefault) rc = SetText(opened, CString(), Expanded(key.defaultValue, modulePath));
    for (std::size_t i = 0; rc == ERROR_SUCCESS && i < key.values.size(); ++i)
        rc = SetText(opened, key.values[i].first, Expanded(key.values[i].second, modulePath));
    for (std::size_t i = 0; rc == ERROR_SUCCESS && i < key.keys.size(); ++i)
        rc = Register(opened, key.keys[i], modulePath);
    NPlat::RegCloseKey(opened);
    return rc;
}

LONG Unregister(HKEY parent, const SKey& key) {
    // The whole subtree goes at once, including entries that the script does not name.
    if (key.removal == ERemoval::ForceRemove) {
        const LONG gone = NPlat::RegDeleteTree(parent, key.name.GetString());
        return gone == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : gone;
    }
    HKEY opened = nullptr;
    LONG rc = NPlat::RegOpenKeyEx(parent, key.name.GetString(), KEY_ALL_ACCESS, &opened);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    // Subkeys go first, as a key that still has some cannot be deleted with RegDeleteKey.
    for (std::size_t i = 0; rc == ERROR_SUCCESS && i < key.keys.size(); ++i) rc = Unregister(opened, key.keys[i]);
    for (std::size_t i = 0; rc == ERROR_SUCCESS && i < key.values.size(); ++i) {
        const LONG gone = NPlat::RegDeleteValue(opened, key.values[i].first.GetString());
        if (gone != ERROR_SUCCESS && gone != ERROR_FILE_NOT_FOUND) rc = gone;
    }
    // Subkeys still there after the script's own are gone were made by someone else, and they keep
    // the key in place. Leftover values do not; they disappear with the key.
    std::vector<CString> left;
    if (rc == ERROR_SUCCESS) rc = NPlat::RegEnumKeys(opened, &left);
    NPlat::RegCloseKey(opened);
    if (rc != ERROR_SUCCESS || key.removal == ERemoval::NoRemove || !left.empty()) return rc;
    rc = NPlat::RegDeleteKey(parent, key.name.GetString());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

} // namespace

std::vector<SKey> AppIdScript() {
    const CString appId = GuidToString(APPID_Workstation);
    // Other programs keep their entries under this key too, so unregistering only takes out the
    // ones listed here. The CLSID key of ClassScript is treated the same way.
    SKey root = Key(L"AppID", ERemoval::NoRemove);
    root.keys.push_back(Key(appId, L"Workstation"));
    SKey exe = Key(L"Workstation.EXE");
    exe.values.emplace_back(L"AppID", appId);
    root.keys.push_back(exe);
    return {root};
}

std::vector<SKey> ClassScript(const SLVObjectMapEntry& entry) {
    const CString clsid = entry.clsidText;
    SKey progId = Key(entry.progId, entry.description);
    progId.keys.push_back(Key(L"CLSID", clsid));
    SKey independent = Key(entry.versionIndependentProgId, entry.description);
    independent.keys.push_back(Key(L"CLSID", clsid));
    independent.keys.push_back(Key(L"CurVer", entry.progId));
    SKey server = Key(L"LocalServer32", kModule);
    // A class without a threading model gets no such value, rather than an empty one.
    if (entry.threadingModel) server.values.emplace_back(L"ThreadingModel", entry.threadingModel);
    // ForceRemove makes the class key start empty at each registration and go as a whole at
    // unregistration, so the modes of its subkeys matter only while registering.
    SKey cls = Key(clsid, entry.description, ERemoval::ForceRemove);
    cls.keys.push_back(Key(L"ProgID", entry.progId));
    cls.keys.push_back(Key(L"VersionIndependentProgID", entry.versionIndependentProgId));
    cls.keys.push_back(Key(L"Programmable", ERemoval::ForceRemove));
    cls.keys.push_back(server);
    cls.values.emplace_back(L"AppID", GuidToString(APPID_Workstation));
    cls.keys.push_back(Key(L"TypeLib", GuidToString(LIBID_LUMIVUELib)));
    SKey classes = Key(L"CLSID", ERemoval::NoRemove);
    classes.keys.push_back(cls);
    return {progId, independent, classes};
}

LONG Run(const std::vector<SKey>& script, bool registering, const CString& modulePath) {
    for (const SKey& key : script) {
        const LONG rc = registering ? Register(HKEY_CLASSES_ROOT, key, modulePath) : Unregister(HKEY_CLASSES_ROOT, key);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

} // namespace NLVComRegistrar
