/*
 * Finds in-process COM classes through HKEY_CLASSES_ROOT, creates their objects, and writes or
 * removes their registrations. A ProgID is first turned into a CLSID; the CLSID's InprocServer32
 * key gives the module's path, the module's DllGetClassObject gives a class factory, and the
 * factory makes the object. Loaded modules are shared by all threads in a map keyed by path and
 * guarded by its own lock, and they leave it only through CoFreeUnusedLibraries. The registering
 * functions write the same keys that the lookups read.
 */
#include "platform/classreg.h"

#include "platform/module.h"
#include "platform/registry.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

const IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The value of a hexadecimal digit in either case, or -1 for any other character.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// A key's text value ("" names the default value); false when absent or no text.
bool ReadClassesText(const CString& subKey, const wchar_t* valueName, CString* text) {
    HKEY key = nullptr;
    if (NPlat::RegOpenKeyEx(HKEY_CLASSES_ROOT, subKey.GetString(), KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // Asks for type and size first, so that a value of another type is turned down before anything
    // is read.
    bool ok = NPlat::RegQueryValueEx(key, valueName, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        std::string bytes(size, '\0');
        ok = NPlat::RegQueryValueEx(key, valueName, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
             ERROR_SUCCESS;
        bytes.resize(ok ? size : 0);
        // The stored text normally counts its closing NUL, two zero bytes in UTF-16. "A" is held
        // as 41 00 00 00 and is cut to 41 00; without this the NUL would become part of the
        // string.
        while (bytes.size() >= 2 && bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0')
            bytes.resize(bytes.size() - 2);
        *text = CString::FromUtf16LE(bytes.data(), bytes.size());
    }
    NPlat::RegCloseKey(key);
    return ok;
}

// Modules stay loaded from their first use until they say they may go; one
// lock keeps two threads from loading the same file twice.
struct CLoadedModules {
    std::mutex lock;
    std::map<std::string, HINSTANCE> byPath;
};
CLoadedModules& Loaded() {
    static CLoadedModules* modules = new CLoadedModules; // lives as long as the modules it holds
    return *modules;
}

// Gives the module of a path, loading it at first use. The lock is held from the lookup to the
// insertion, so a second thread asking for the same path waits and then finds the entry.
HRESULT ModuleOf(const CString& path, HINSTANCE* module) {
    CLoadedModules& loaded = Loaded();
    const std::lock_guard hold(loaded.lock);
    const std::string key = path.ToUtf8();
    if (auto it = loaded.byPath.find(key); it != loaded.byPath.end()) {
        *module = it->second;
        // The checks below are not repeated for a module already in the map; they ran when it was
        // loaded.
        return S_OK;
    }
    // A registered path is only trusted as far as the file and its folders are.
    if (path.IsEmpty() || path[0] != L'/') return CO_E_DLLNOTFOUND;
    // A missing file is told apart from one we refuse to load.
    if (!NPlat::IsSafeToLoad(path)) return ::access(key.c_str(), F_OK) == 0 ? E_ACCESSDENIED : CO_E_DLLNOTFOUND;
    DWORD error = 0;
    HINSTANCE m = NPlat::LoadLibrary(path, &error);
    if (!m) return CO_E_DLLNOTFOUND;
    // Only successful loads are entered, so a path that failed is tried afresh at the next call.
    loaded.byPath.emplace(key, m);
    *module = m;
    return S_OK;
}

} // namespace

// Accepts just the braced form, with digits in either case. The result is written only after the
// whole text has passed, so a refused text leaves clsid as it was.
HRESULT CLSIDFromString(const wchar_t* text, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: the digits' places and the dashes.
    static constexpr wchar_t kShape[] = L"{########-####-####-####-############}";
    // 38 characters: 32 digits, 4 dashes and 2 braces. The exact length also lets the loop index
    // the text without further checks.
    if (!text || std::wcslen(text) != 38) return CO_E_CLASSSTRING;
    BYTE bytes[16] = {};
    int n = 0;
    for (int i = 0; i < 38; ++i) {
        if (kShape[i] != L'#') {
            if (text[i] != kShape[i]) return CO_E_CLASSSTRING;
            continue;
        }
        const int d = HexDigit(text[i]);
        if (d < 0) return CO_E_CLASSSTRING;
        // Two digits fill one byte, the high half first: 'C' makes it 0x0C, and the '0' after it
        // 0xC0.
        bytes[n / 2] = static_cast<BYTE>(bytes[n / 2] << 4 | d);
        ++n;
    }
    // The text writes the first three fields with their highest byte first, so they are put
    // together by shifts, whatever the machine's byte order. The last eight bytes are taken in the
    // order written.
    clsid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                   static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    clsid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    clsid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) clsid->Data4[i] = bytes[8 + i];
    return S_OK;
}

HRESULT CLSIDFromProgID(const wchar_t* progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    CString text;
    // An empty ProgID is turned away before the lookup, as its key would be just "\CLSID". A
    // missing key and a malformed CLSID in it both count as a class that is not registered.
    if (!*progId || !ReadClassesText(CString(progId) + L"\\CLSID", L"", &text)) return REGDB_E_CLASSNOTREG;
    return SUCCEEDED(CLSIDFromString(text.GetString(), clsid)) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only in-process servers are supported. Other bits in the context do no harm as long as this
    // one is set.
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    CString path;
    // The empty value name reads the key's default value, where RegisterInprocClass puts the
    // module's path.
    if (!ReadClassesText(L"CLSID\\" + GuidToString(clsid) + L"\\InprocServer32", L"", &path))
        return REGDB_E_CLASSNOTREG;
    HINSTANCE module = nullptr;
    if (const HRESULT hr = ModuleOf(path, &module); FAILED(hr)) return hr;
    const auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(NPlat::GetProcAddress(module, "DllGetClassObject"));
    if (!get) return CO_E_ERRORINDLL;
    // The module itself decides whether it knows the class and the interface; its result goes to
    // the caller unchanged.
    return get(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The factory is needed for one call only, and the smart pointer releases it on every way out.
    CComPtr<IClassFactory> factory;
    const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(outer, iid, object);
}

// Asks each loaded module whether it may go. One that does not export DllCanUnloadNow, or answers
// anything but S_OK, stays loaded.
void CoFreeUnusedLibraries() {
    CLoadedModules& loaded = Loaded();
    const std::lock_guard hold(loaded.lock);
    for (auto it = loaded.byPath.begin(); it != loaded.byPath.end();) {
        const auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(NPlat::GetProcAddress(it->second, "DllCanUnloadNow"));
        if (canUnload && canUnload() == S_OK) {
            NPlat::FreeLibrary(it->second);
            // The entry goes with the module, so that ModuleOf loads the file again at next use
            // and hands out no stale handle.
            it = loaded.byPath.erase(it);
        } else {
            ++it;
        }
    }
}

namespace NPlat {

LONG SetClassesText(const CString& subKey, const wchar_t* valueName, const CString& text) {
    // Stored with its closing NUL, which counts in the size: "A" takes 4 bytes.
    std::string bytes = text.ToUtf16LE();
    bytes.append(2, '\0');
    // A class registered again at each start finds its texts there: a read,
    // and no write that would end what every reader of the layer has kept.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subKey.GetString(), KEY_READ, &key) == ERROR_SUCCESS) {
        // Two bytes longer than the wanted text, so a value longer by one character can still be
        // read and is then told apart by its size. A read that fails for a still longer value
        // leads to the write below.
        std::string held(bytes.size() + 2, '\0');
        DWORD type = 0, size = static_cast<DWORD>(held.size());
        const LONG read =
            RegQueryValueEx(key, valueName ? valueName : L"", &type, reinterpret_cast<BYTE*>(held.data()), &size);
        RegCloseKey(key);
        key = nullptr;
        if (read == ERROR_SUCCESS && type == REG_SZ && size == bytes.size() && held.compare(0, size, bytes) == 0)
            return ERROR_SUCCESS;
    }
    LONG result = RegCreateKeyEx(HKEY_CLASSES_ROOT, subKey.GetString(), KEY_ALL_ACCESS, &key);
    if (result != ERROR_SUCCESS) return result;
    result = RegSetValueEx(key, valueName ? valueName : L"", REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return result;
}

HRESULT RegisterInprocClass(const SInprocClass& cls) {
    const CString clsid = GuidToString(cls.clsid);
    const CString clsidKey = L"CLSID\\" + clsid;
    const CString typeName = cls.typeName ? CString(cls.typeName) : clsid;
    const CString progId = cls.progId;
    // The chain stops at the first text that cannot be written; those before it remain. The ProgID
    // and the CLSID keys name each other, so that either leads to the other.
    bool ok = SetClassesText(progId, nullptr, typeName) == ERROR_SUCCESS &&
              SetClassesText(progId + L"\\CLSID", nullptr, clsid) == ERROR_SUCCESS &&
              SetClassesText(clsidKey, nullptr, typeName) == ERROR_SUCCESS &&
              SetClassesText(clsidKey + L"\\ProgID", nullptr, progId) == ERROR_SUCCESS &&
              SetClassesText(clsidKey + L"\\InprocServer32", nullptr, cls.modulePath) == ERROR_SUCCESS;
    // The threading model is optional and sits as a named value beside the module's path.
    if (ok && cls.threadingModel)
        ok = SetClassesText(clsidKey + L"\\InprocServer32", L"ThreadingModel", cls.threadingModel) == ERROR_SUCCESS;
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterInprocClass(REFCLSID clsid, const wchar_t* progId) {
    bool ok = true;
    // Both keys are tried even when the first cannot be deleted. Without a ProgID the second name
    // is empty and is skipped.
    for (const CString& key : {L"CLSID\\" + GuidToString(clsid), CString(progId ? progId : L"")}) {
        if (key.IsEmpty()) continue;
        const LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, key.GetString());
        // A key that is already gone counts as removed, so unregistering twice succeeds.
        ok = ok && (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND);
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

} // namespace NPlat
