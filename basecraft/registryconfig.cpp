/*
 * Implements the configuration backend on the platform's registry calls, holding one key handle
 * with its display name and root. The public Open forms all end in OpenBelow, which closes the
 * current key, breaks the path into steps where needed and leaves the last step to OpenLevel. A
 * failed open therefore leaves the object closed, not on its earlier key. Ownership of the handle
 * follows one rule throughout: predefined roots are shared and never closed, other handles are
 * closed exactly by whoever holds them. Values are converted here between program types and the
 * stored little-endian bytes.
 */
#include "basecraft/registryconfig.h"

#include "basecraft/eventlog.h"
#include "basecraft/registry.h"
#include "basecraft/strutil.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"

#include <string>
#include <vector>

namespace {

// Keys of the system's own tree are reached through this prefix in one
// step, so that a user who may write only a deeper key still reaches it.
const CString kOstrelPrefix = L"SOFTWARE\\Ostrel";

// Closes a handle that a temporary opened, unless it is a predefined root.
void CloseOwned(HKEY key) {
    if (key && !NPlat::IsPredefinedKey(key)) NPlat::RegCloseKey(key);
}

} // namespace

CRegistryConfig::~CRegistryConfig() { Close(); }

// Only a predefined root gets a real name; any other handle is named "<unknown>".
bool CRegistryConfig::Attach(HKEY key) {
    m_hKey = key;
    m_strName = CGRegKey::NameFromHKeyRoot(key);
    return true;
}

// Hands the handle to the caller without closing it. Close and OpenBelow both use this to clear
// the members before they deal with the handle.
HKEY CRegistryConfig::Detach() {
    HKEY key = m_hKey;
    m_hKey = nullptr;
    m_strName.Empty();
    return key;
}

// A handle that is not a root is duplicated so that original and clone can each close their own.
// If that fails the clone is closed, though it still carries the name and root.
CConfiguration* CRegistryConfig::Clone() const {
    HKEY copy = nullptr;
    if (m_hKey && NPlat::IsPredefinedKey(m_hKey))
        copy = m_hKey;
    else if (m_hKey && NPlat::RegDuplicateKey(m_hKey, 0, &copy) != ERROR_SUCCESS)
        copy = nullptr;
    return new CRegistryConfig(copy, m_strName, m_hKeyRoot);
}

// "HKLM\SOFTWARE\App" gives "App"; a name without a backslash is its own leaf.
CString CRegistryConfig::GetName(bool leafOnly) const {
    if (!leafOnly) return m_strName;
    const int slash = m_strName.ReverseFind(L'\\');
    return slash < 0 ? m_strName : m_strName.Mid(slash + 1);
}

// Of the three Open forms only this one asks for the prefix step.
bool CRegistryConfig::Open(const CGRegKey& parent, CString path, DWORD access, bool create) {
    return OpenBelow(parent.GetHandle(), parent.GetName(false), parent.GetHandleRoot(), std::move(path), access, create,
                     true);
}

bool CRegistryConfig::Open(HKEY root, CString path, DWORD access, bool create) {
    return OpenBelow(root, CGRegKey::NameFromHKeyRoot(root), root, std::move(path), access, create, false);
}

// "HKLM\SOFTWARE\App" splits at index 4 into the root "HKLM" and the path "SOFTWARE\App". A bare
// "HKLM" leaves an empty path, which opens the root itself.
bool CRegistryConfig::Open(CString fullPath, DWORD access, bool create) {
    Close();
    const int slash = fullPath.Find(L'\\');
    const HKEY root = CGRegKey::HKeyRootFromName(slash < 0 ? fullPath : fullPath.Left(slash));
    if (!root) {
        // No registry call has been made at this point, so the last error has to be set by hand.
        NPlat::SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return false;
    }
    return Open(root, slash < 0 ? CString() : fullPath.Mid(slash + 1), access, create);
}

// Opens path below parent into this object, calling itself for one part of the path at a time. The
// arguments may describe this very object, so the name is copied first: Detach and Close empty
// m_strName, which parentName may refer to.
bool CRegistryConfig::OpenBelow(HKEY parent, const CString& parentName, HKEY parentRoot, CString path, DWORD access,
                                bool create, bool prefixStep) {
    // The parent may be this very key: keep what is needed before closing.
    const CString name = parentName;
    HKEY parentHandle = parent;
    HKEY ownedParent = nullptr;
    // Detaching keeps Close from closing the handle that the rest of the method still opens from.
    // closeParent then closes it on every way out, unless the handle itself becomes the result. A
    // predefined root needs none of this, as Close leaves it open.
    if (parent && parent == m_hKey && !NPlat::IsPredefinedKey(parent)) {
        ownedParent = Detach();
        parentHandle = ownedParent;
    }
    Close();
    struct CCloser {
        HKEY h;
        ~CCloser() { CloseOwned(h); }
    } closeParent{ownedParent};

    // Trailing backslashes would otherwise count as empty levels at the end.
    path.TrimRight(L'\\');

    // The prefix is opened or created with a single call, and the rest is opened below it: the
    // prefix has 15 characters, so Mid(16) also skips the backslash after it.
    if (prefixStep && path.Left(kOstrelPrefix.GetLength()) == kOstrelPrefix) {
        HKEY prefix = nullptr;
        const LONG rc = create ? NPlat::RegCreateKeyEx(parentHandle, kOstrelPrefix, access, &prefix)
                               : NPlat::RegOpenKeyEx(parentHandle, kOstrelPrefix, access, &prefix);
        if (rc == ERROR_SUCCESS) {
            CCloser closePrefix{prefix};
            return OpenBelow(prefix, CString(), prefix, path.Mid(kOstrelPrefix.GetLength() + 1), access, create, true);
        }
        // The prefix could not be reached by itself, so the whole path is tried in one call, whose
        // result is final.
        return OpenLevel(parentHandle, name, parentRoot, path, access, create);
    }

    const int slash = path.Find(L'\\');
    // An existing key deeper down opens in one look-up: the store checks
    // rights by file, not by level, so each level would only answer as the
    // last does, at a transaction of its own. (Creating keeps its steps:
    // each new level is made with the rights asked for; so does a path
    // with empty components, or one with the prefix yet to take.)
    if (slash > 0 && !create && path.Find(L"\\\\") < 0 && !(prefixStep && path.Find(kOstrelPrefix) >= 0))
        return OpenLevel(parentHandle, name, parentRoot, path, access, create);
    // Creating "A\B\C" below HKLM makes "A" in first, then calls again for "B\C", and the names
    // grow as "HKLM\A", "HKLM\A\B" and "HKLM\A\B\C". Each intermediate handle is closed when its
    // first goes out of scope. An empty component, as in "A\\B", opens the same level once more
    // and goes on from there.
    if (slash >= 0) {
        CRegistryConfig first;
        if (!first.OpenBelow(parentHandle, name, parentRoot, path.Left(slash), access, create, false)) return false;
        return OpenBelow(first.m_hKey, first.m_strName, first.m_hKeyRoot, path.Mid(slash + 1), access, create,
                         prefixStep);
    }

    // An empty path means the parent key itself. A root is used as it is, the handle detached
    // above is put back, and any other parent is duplicated with the requested access so that both
    // objects can close their own.
    if (path.IsEmpty()) {
        if (!parentHandle) return false;
        HKEY key = parentHandle;
        if (ownedParent) {
            closeParent.h = nullptr; // the handle we held is the result
        } else if (!NPlat::IsPredefinedKey(parentHandle) &&
                   NPlat::RegDuplicateKey(parentHandle, access, &key) != ERROR_SUCCESS) {
            return false;
        }
        m_hKey = key;
        m_strName = name;
        m_hKeyRoot = parentRoot;
        return true;
    }
    return OpenLevel(parentHandle, name, parentRoot, path, access, create);
}

// Passes the whole remaining path to one registry call. The members are set only on success;
// OpenBelow has already cleared them, so a failure leaves the key closed.
bool CRegistryConfig::OpenLevel(HKEY parent, const CString& parentName, HKEY parentRoot, const CString& path,
                                DWORD access, bool create) {
    HKEY key = nullptr;
    const LONG rc =
        create ? NPlat::RegCreateKeyEx(parent, path, access, &key) : NPlat::RegOpenKeyEx(parent, path, access, &key);
    if (rc != ERROR_SUCCESS) return false; // the registry call left its error as the last error
    m_hKey = key;
    m_strName = CGRegKey::StrKeyConcat(parentName, path);
    m_hKeyRoot = parentRoot;
    return true;
}

// Detaching first leaves the object closed even if the registry call fails, and makes a second
// Close a harmless success.
bool CRegistryConfig::Close() {
    HKEY key = Detach();
    if (!key || NPlat::IsPredefinedKey(key)) return true;
    return NPlat::RegCloseKey(key) == ERROR_SUCCESS;
}

bool CRegistryConfig::DeleteKey(CString subKey, bool recursive) {
    if (!m_hKey) {
        NPlat::SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return false;
    }
    // A tree goes in one step: a crash never leaves half of it.
    return (recursive ? NPlat::RegDeleteTree(m_hKey, subKey) : NPlat::RegDeleteKey(m_hKey, subKey)) == ERROR_SUCCESS;
}

bool CRegistryConfig::DeleteValue(const wchar_t* name) { return NPlat::RegDeleteValue(m_hKey, name) == ERROR_SUCCESS; }

bool CRegistryConfig::EnumKeys(RG<CString>* names) const {
    // Emptied before the query, so a failure leaves no old names behind; EnumValues does the same.
    names->RemoveAll();
    std::vector<CString> list;
    if (NPlat::RegEnumKeys(m_hKey, &list) != ERROR_SUCCESS) return false;
    names->Vector().assign(list.begin(), list.end());
    return true;
}

bool CRegistryConfig::EnumValues(RG<CString>* names) const {
    names->RemoveAll();
    std::vector<CString> list;
    if (NPlat::RegEnumValues(m_hKey, &list) != ERROR_SUCCESS) return false;
    names->Vector().assign(list.begin(), list.end());
    return true;
}

bool CRegistryConfig::Copy(const CGRegKey& source, bool recursive) { return CopyTree(source, recursive); }

// Used by CopyTree. The name is a single level as listed by the source, so the prefix step is off;
// a sub-key that already exists is opened and written into.
std::unique_ptr<CConfiguration> CRegistryConfig::CreateSubKey(const CString& name) {
    auto sub = std::make_unique<CRegistryConfig>();
    if (!sub->OpenBelow(m_hKey, m_strName, m_hKeyRoot, name, KEY_ALL_ACCESS, true, false)) return nullptr;
    return sub;
}

bool CRegistryConfig::GetType(DWORD* type, const wchar_t* name) const {
    // Null data and size pointers ask for the type alone.
    return NPlat::RegQueryValueEx(m_hKey, name, type, nullptr, nullptr) == ERROR_SUCCESS;
}

bool CRegistryConfig::GetValue(DWORD* value, const wchar_t* name) const {
    // Zeroed so that a value stored with fewer than four bytes reads as if padded with zeros; one
    // with more does not fit and fails.
    BYTE data[4] = {};
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    // The bytes are stored lowest first: 10 27 00 00 in hex gives 0x2710, or 10000. The top byte
    // is widened to DWORD before its shift because 0x80 and above would overflow a signed int.
    if (NPlat::RegQueryValueEx(m_hKey, name, &type, data, &size) != ERROR_SUCCESS || type != REG_DWORD) return false;
    *value = static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
    return true;
}

bool CRegistryConfig::GetValue(CString* value, const wchar_t* name) const {
    // Strings of up to 512 bytes, terminator included, need a single query. "abc" is stored as 8
    // bytes: units is (8 + 1) / 2 = 4, and (4 - 1) * 2 = 6 bytes are converted. A value of zero
    // bytes gives an empty string.
    std::vector<BYTE> data(512);
    auto size = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    LONG rc = NPlat::RegQueryValueEx(m_hKey, name, &type, data.data(), &size);
    // Longer strings are read again with the size that the first query reported. Other types are
    // not worth a second call, since they are refused below.
    if (rc == ERROR_MORE_DATA && type == REG_SZ) {
        data.resize(size);
        rc = NPlat::RegQueryValueEx(m_hKey, name, &type, data.data(), &size);
    }
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        value->Empty();
        return false;
    }
    // Characters: the byte count rounded up to even, halved, less the terminator.
    const DWORD units = (size + 1) / 2;
    *value = CString::FromUtf16LE(data.data(), units > 0 ? (units - 1) * 2 : 0);
    return true;
}

bool CRegistryConfig::GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const {
    // The list's size on entry is the first buffer. For an empty list and a 10-byte value, the
    // first query returns only the size, the list grows to 10 and the second query fills it. A
    // value of zero bytes needs no second query.
    const auto capacity = static_cast<DWORD>(data->GetSize());
    DWORD size = capacity;
    DWORD valueType = REG_NONE;
    LONG rc = NPlat::RegQueryValueEx(m_hKey, name, &valueType, capacity ? data->GetData() : nullptr, &size);
    // An empty list asked for the size only.
    if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && capacity == 0 && size > 0)) {
        data->SetSize(static_cast<int>(size));
        rc = NPlat::RegQueryValueEx(m_hKey, name, &valueType, data->GetData(), &size);
    }
    if (rc != ERROR_SUCCESS) return false;
    // Cuts a list that came in larger than the value down to the bytes actually read.
    data->SetSize(static_cast<int>(size));
    if (type) *type = valueType;
    return true;
}

bool CRegistryConfig::GetValue(RG<CString>* values, const wchar_t* name) const {
    RG<BYTE> data;
    DWORD type = REG_NONE;
    // The list starts empty, so the call asks for the size first. The length is passed on to the
    // split below because the text has null characters between its strings.
    if (!GetValue(&data, &type, name) || type != REG_MULTI_SZ) return false;
    const CString text = CString::FromUtf16LE(data.GetData(), static_cast<std::size_t>(data.GetSize()));
    NGStrUtil::RGStrFromMultiSZ(values, text.GetString(), text.GetLength());
    return true;
}

void CRegistryConfig::GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store) {
    if (GetValue(values, name)) return;
    // "a\nb" becomes the two entries "a" and "b". The caller gets them even when they are not
    // stored.
    NGStrUtil::Split(values, defaultText, L"\n");
    if (!store) return;
    CRegistryConfig writer;
    // The empty path opens this same key again with write access, since m_hKey may be open for
    // reading only.
    if (writer.OpenBelow(m_hKey, m_strName, m_hKeyRoot, CString(), KEY_WRITE, false, false))
        writer.SetValue(name, *values);
}

void CRegistryConfig::LogSetFailure(int id, const wchar_t* name, LONG error, bool withHandle) const {
    // Tested first so that the message and error text are built only when they will be logged.
    if (!NGEventLog::IsBeingLogged(NGEventLog::Error)) return;
    if (withHandle)
        NGEventLog::Log(NGEventLog::Error, id,
                        NGEventLog::CMessage(L"Failed to set regkey value '%1' (handle %2): error occurred: %3")
                            << CString(name) << static_cast<const void*>(m_hKey)
                            << NGUtil::StrError(static_cast<DWORD>(error)));
    else
        NGEventLog::Log(NGEventLog::Error, id,
                        NGEventLog::CMessage(L"Failed to set regkey value '%1': error occurred: %2")
                            << CString(name) << NGUtil::StrError(static_cast<DWORD>(error)));
}

bool CRegistryConfig::SetValue(const wchar_t* name, const RG<CString>& values) {
    RG<wchar_t> buffer;
    NGStrUtil::MultiSZFromRGStr(&buffer, values);
    const std::string bytes = CString(buffer.GetData(), buffer.GetSize()).ToUtf16LE();
    // Clears the lowest bit to keep whole two-byte units: 7 would become 6. Below one unit, null
    // and a size of 0 are stored.
    const auto size = static_cast<DWORD>(bytes.size() & ~std::size_t{1});
    const LONG rc =
        NPlat::RegSetValueEx(m_hKey, name, REG_MULTI_SZ,
                             size < 2 ? nullptr : reinterpret_cast<const BYTE*>(bytes.data()), size < 2 ? 0 : size);
    if (rc == ERROR_SUCCESS) return true;
    LogSetFailure(12904, name, rc, false);
    return false;
}

bool CRegistryConfig::SetValue(const wchar_t* name, const CString& value) {
    std::string bytes = value.ToUtf16LE();
    // The two zero bytes are the UTF-16 terminator, which GetValue takes off again: "abc" is
    // stored as 6 + 2 = 8 bytes.
    bytes.append(2, '\0');
    const LONG rc = NPlat::RegSetValueEx(m_hKey, name, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                         static_cast<DWORD>(bytes.size()));
    if (rc == ERROR_SUCCESS) return true;
    LogSetFailure(12903, name, rc, true);
    return false;
}

bool CRegistryConfig::SetValue(const wchar_t* name, DWORD value) {
    // Shifts put the lowest byte first on any machine, matching the order in which GetValue
    // reassembles them.
    const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                          static_cast<BYTE>(value >> 24)};
    const LONG rc = NPlat::RegSetValueEx(m_hKey, name, REG_DWORD, data, sizeof data);
    if (rc == ERROR_SUCCESS) return true;
    LogSetFailure(12902, name, rc, false);
    return false;
}

// Stores the bytes under the given type without checking that they fit it; CopyTree relies on this
// to copy values of any type.
bool CRegistryConfig::SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type) {
    const LONG rc = NPlat::RegSetValueEx(m_hKey, name, type, data.GetData(), static_cast<DWORD>(data.GetSize()));
    if (rc == ERROR_SUCCESS) return true;
    LogSetFailure(12901, name, rc, false);
    return false;
}
