#include "basecraft/gkey.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeystatics.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"

#include <optional>

namespace {

CGKeyStatics& S() { return CGKeyStatics::Get(); }

} // namespace

CGKey::CGKey(HKEY root) : m_keyRead(root), m_keyWrite(root) {
    if (root == HKEY_CURRENT_USER) m_keyMachine = CGRegKey(HKEY_LOCAL_MACHINE);
}

CGKey::~CGKey() { Close(); }

// ---- key names ----------------------------------------------------------------

void CGKey::SetAppBaseKeyName(const CString& base, const CString& version, const CString& libraryVersion) {
    S().strKeyAppBase = base;
    S().strKeyAppVersion = version;
    S().strKeyVestralVersion = libraryVersion;
    S().strKeyPrefix = StrKeyConcat(L"SOFTWARE\\Ostrel", StrKeyConcat(base, version));
    S().strKeyVestralBase =
        libraryVersion.IsEmpty() ? StrKeyConcat(S().strKeyPrefix, L"Vestral") : CString(L"SOFTWARE\\Ostrel\\Vestral");
    S().strKeyVestralPrefix = StrKeyConcat(S().strKeyVestralBase, libraryVersion);
}

CString CGKey::GetKeyAppBase() { return S().strKeyAppBase; }
CString CGKey::GetKeyAppVersion() { return S().strKeyAppVersion; }
CString CGKey::GetKeyPrefix() { return S().strKeyPrefix; }
CString CGKey::GetKeyVestralPrefix() { return S().strKeyVestralPrefix; }
CString CGKey::StrKeyConcat(const CString& a, const CString& b) { return CGRegKey::StrKeyConcat(a, b); }
void CGKey::SetUseRegistry(bool use) { S().bUseRegistry = use; }

// ---- opening ------------------------------------------------------------------

bool CGKey::Open(const CGKey& parent, const CString& path, bool create) {
    return OpenInternal(parent, path, create, true);
}

bool CGKey::OpenIfExists(const CGKey& parent, const CString& path) { return OpenInternal(parent, path, false, false); }

bool CGKey::Create(const CGKey& parent, const CString& path) { return OpenInternal(parent, path, true, true); }

bool CGKey::OpenRemote(HKEY root, const CString& path, bool create) {
    if (!NPlat::IsPredefinedKey(root)) return false;
    return OpenInternal(CGKey(root), path, create, true);
}

bool CGKey::OpenTBR(const CString& path) { return OpenInternal(CGKey(HKEY_LOCAL_MACHINE), path, false, true); }

bool CGKey::OpenApp(const CString& path, bool create, bool report) {
    return OpenInternal(CGKey(HKEY_LOCAL_MACHINE), StrKeyConcat(S().strKeyPrefix, path), create, report);
}

bool CGKey::OpenVestral(const CString& path, bool create, bool report) {
    return OpenInternal(CGKey(HKEY_LOCAL_MACHINE), StrKeyConcat(S().strKeyVestralPrefix, path), create, report);
}

bool CGKey::OpenOstrelTBR(const CString& application, bool create) {
    if (application.IsEmpty() || application.Find(L'\\') >= 0) return false;
    const CString path = StrKeyConcat(StrKeyConcat(L"SOFTWARE\\Ostrel", application), S().strKeyAppVersion);
    return OpenInternal(CGKey(HKEY_LOCAL_MACHINE), path, create, true);
}

bool CGKey::OpenModuleKey(const CString& application, const CString& version, const CString& subPath, bool create,
                          bool report) {
    const CString path = StrKeyConcat(StrKeyConcat(StrKeyConcat(L"SOFTWARE\\Ostrel", application), version), subPath);
    return OpenInternal(CGKey(HKEY_LOCAL_MACHINE), path, create, report);
}

bool CGKey::OpenUser(const CString& path, bool report) {
    return OpenInternal(CGKey(HKEY_CURRENT_USER), StrKeyConcat(S().strKeyPrefix, path), false, report);
}

bool CGKey::OpenUser(const CGKey& key, const CString& path, bool report) {
    return OpenInternal(CGKey(HKEY_CURRENT_USER), StrKeyConcat(key.GetName(false), path), false, report);
}

bool CGKey::OpenInternal(const CGKey& parentIn, CString path, bool create, bool reportMissing) {
    if (!S().bUseRegistry) return false;
    // Opening a key below itself: work from a copy, since this key closes first.
    std::optional<CGKey> self;
    if (&parentIn == this) self.emplace(parentIn);
    const CGKey& parent = self ? *self : parentIn;

    Close();
    m_strName = StrKeyConcat(parent.m_strName, path);
    if (parent.m_keyMachine.IsOpen()) m_keyMachine.Open(parent.m_keyMachine, path, KEY_READ, false);
    if (parent.m_keyRead.IsOpen()) m_keyRead.Open(parent.m_keyRead, path, KEY_READ, false);
    if (!m_keyRead.IsOpen() && !m_keyMachine.IsOpen() && !create && reportMissing)
        LogKeyError(parent, L"could not open key (for reading)", path);
    if (parent.m_keyWrite.IsOpen()) m_keyWrite.Open(parent.m_keyWrite, path, KEY_WRITE, false);
    if ((m_keyMachine.IsOpen() && !create) || m_keyRead.IsOpen()) return true;
    if (!create) return false;

    // A layered key whose user copy does not exist yet gets it created level
    // by level below the user's root, at the machine copy's path.
    std::optional<CGKey> userRoot;
    const CGKey* base = &parent;
    CString toCreate = path;
    if (!parent.m_keyRead.IsOpen() && !parent.m_keyWrite.IsOpen() && parent.m_keyMachine.IsOpen()) {
        userRoot.emplace(CGKey(HKEY_CURRENT_USER));
        base = &*userRoot;
        toCreate = m_strName;
    }
    const int slash = toCreate.ReverseFind(L'\\');
    if (slash >= 0) {
        CGKey head;
        if (!head.OpenInternal(*base, toCreate.Left(slash), true, true)) return false;
        return OpenInternal(head, toCreate.Mid(slash + 1), true, true);
    }
    if (!base->m_keyWrite.IsOpen()) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 10593,
                            NGEventLog::CMessage(L"No valid parent write key available"));
        // Without a writable parent nothing can be created below it.
        NPlat::SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
    } else if (m_keyWrite.Open(base->m_keyWrite, toCreate, KEY_ALL_ACCESS, true)) {
        return OpenInternal(*base, toCreate, false, true);
    }
    LogKeyError(parent, L"No permission to create subkey: " + NGUtil::FormatLastError(), toCreate);
    return false;
}

bool CGKey::CheckReadKey() const {
    if (m_keyWrite.IsOpen()) return true;
    if (!m_keyMachine.IsOpen()) return false;
    // A layered key without a user copy looks again: another key object may
    // have created the copy since.
    const_cast<CGKey*>(this)->OpenInternal(CGKey(HKEY_CURRENT_USER), m_strName, false, true);
    return true;
}

bool CGKey::CheckWriteKey() {
    if (m_keyWrite.IsOpen()) return true;
    if (!m_keyMachine.IsOpen()) return false;
    OpenInternal(CGKey(HKEY_CURRENT_USER), m_strName, true, true);
    if (m_keyWrite.IsOpen()) return true;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10594, NGEventLog::CMessage(L"%1 not open for writing") << m_strName);
    return false;
}

const CGRegKey* CGKey::GetRealReadKey() const {
    if (m_keyRead.IsOpen()) return &m_keyRead;
    if (m_keyMachine.IsOpen()) return &m_keyMachine;
    return nullptr;
}

// ---- state ------------------------------------------------------------------------

bool CGKey::Close() {
    if (m_keyRead.IsOpen() && m_keyRead.GetHandle() == m_keyWrite.GetHandle()) m_keyWrite.Detach();
    m_keyRead.Close();
    m_keyMachine.Close();
    m_keyWrite.Close();
    return true;
}

CString CGKey::GetName(bool leafOnly) const {
    if (!leafOnly) return m_strName;
    const int slash = m_strName.ReverseFind(L'\\');
    return slash < 0 ? m_strName : m_strName.Mid(slash + 1);
}

bool CGKey::IsReadable() const {
    CheckReadKey();
    return m_keyRead.IsOpen() || m_keyMachine.IsOpen();
}

bool CGKey::IsWriteable() const { return m_keyWrite.IsOpen() || m_keyMachine.IsOpen(); }

bool CGKey::ExistsUserKey() const { return m_keyRead.IsOpen() || m_keyWrite.IsOpen(); }

bool CGKey::HasPermission(const wchar_t* name) const {
    if (!S().bUseRegistry) return true;
    CheckReadKey();
    DWORD type = REG_NONE;
    if (m_keyRead.IsOpen() && m_keyRead.GetType(&type, name)) return false;
    if (m_keyMachine.IsOpen() && m_keyMachine.GetType(&type, name)) return false;
    return true;
}

// ---- enumeration and deletion -----------------------------------------------------

bool CGKey::EnumSubKeys(RG<CString>* names, bool machineLayer) const {
    if (!S().bUseRegistry) return false;
    CheckReadKey();
    if (machineLayer && m_keyMachine.IsOpen()) {
        CGRegKey machine;
        return machine.Open(HKEY_LOCAL_MACHINE, m_strName, KEY_READ, false) && machine.EnumKeys(names);
    }
    const CGRegKey* key = GetRealReadKey();
    return key && key->EnumKeys(names);
}

bool CGKey::EnumTags(RG<CString>* names) const {
    names->RemoveAll();
    if (!S().bUseRegistry) return false;
    CheckReadKey();
    const CGRegKey* key = GetRealReadKey();
    return key && key->EnumValues(names);
}

bool CGKey::GetType(const wchar_t* name, DWORD* type) const {
    CheckReadKey();
    const CGRegKey* key = GetRealReadKey();
    return key && key->GetType(type, name);
}

bool CGKey::ExistsTag(const wchar_t* name) const {
    DWORD type = REG_NONE;
    return GetType(name, &type);
}

bool CGKey::DeleteTag(const wchar_t* name) {
    if (!S().bUseRegistry) return false;
    if (m_keyWrite.IsOpen()) return m_keyWrite.DeleteValue(name);
    LogKeyError(*this,
                m_keyMachine.IsOpen() ? L"cannot delete non-existing HKEY_CURRENT_USER tag"
                                      : L"no permission to delete tag",
                name);
    return false;
}

bool CGKey::DeleteSubKey(const CString& subKey, bool recursive) {
    if (!S().bUseRegistry) return false;
    if (m_keyWrite.IsOpen()) return m_keyWrite.DeleteKey(subKey, recursive);
    LogKeyError(*this,
                m_keyMachine.IsOpen() ? L"cannot delete non-existing HKEY_CURRENT_USER (sub)key"
                                      : L"no permission to delete (sub)key",
                subKey);
    return false;
}

bool CGKey::CopyTo(CGKey* target, bool recursive) const {
    if (!S().bUseRegistry) return false;
    const CGRegKey* source = GetRealReadKey();
    if (!source) return false;
    CGRegKey writer(target->m_keyWrite);
    return writer.Copy(*source, recursive);
}

void CGKey::LogKeyError(const CGKey& key, const CString& text, const CString& detail) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10591,
                        NGEventLog::CMessage(L"%1: %2: %3") << key.m_strName << text << detail);
}
