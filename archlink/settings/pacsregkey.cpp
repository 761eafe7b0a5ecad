#include "archlink/settings/pacsregkey.h"

#include "archlink/settings/sealedvalue.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"

namespace {

const wchar_t kDefaultRegExp[] = L".*TEXT_error.*?>{.*?}<";
const wchar_t kDefaultGateKeepFile[] = L"GateKeepSettings.xml";

// Each account's sealed password and the clear value an administrator sets it by.
struct SPassword {
    const wchar_t* sealed;
    const wchar_t* plain;
};
const SPassword kServicesPassword{L"PACSServicesPassWord", L"PACSServicesPassWordChanged"};
const SPassword kDefaultPassword{L"PACSDefaultPassWord", L"PACSDefaultPassWordChanged"};
const SPassword kTrustedPassword{L"PACSTrustedPassWord", L"PACSTrustedPassWordChanged"};
const SPassword kNasReadOnlyPassword{L"NasReadOnlyPassWord", L"NasReadOnlyPassWordChanged"};
const SPassword kNasReadWritePassword{L"NasReadWritePassWord", L"NasReadWritePassWordChanged"};
const SPassword kPasswords[] = {kServicesPassword, kDefaultPassword, kTrustedPassword, kNasReadOnlyPassword,
                                kNasReadWritePassword};

void LogKey(NGEventLog::EKind kind, int id, const wchar_t* format, const CString& argument = CString()) {
    NGEventLog::LogIf(kind, id, [&] { return NGEventLog::CMessage(format) << argument; });
}

} // namespace

CPacsRegKey::CPacsRegKey() {
    CGKey located;
    if (!located.OpenVestral(L"PACS", true)) return;
    // Only the machine's values count: no per-user overlay.
    const CString path = located.GetName() + L"\\";
    located.Close();
    if (!m_key.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, true)) {
        LogKey(NGEventLog::Warning, 12932,
                L"Could not open pacs registry key for writing, falling back to read only");
        if (!m_key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ, false)) {
            LogKey(NGEventLog::Error, 12933, L"Could not open pacs registry key for reading!");
            return;
        }
    }
    m_bOpen = true;
}

CPacsRegKey::~CPacsRegKey() { Close(); }

void CPacsRegKey::Close() {
    if (m_bOpen) m_key.Close();
    m_bOpen = false;
}

CString CPacsRegKey::GetText(const wchar_t* name) {
    return m_bOpen ? m_key.GetValue(name, CString(), false) : CString();
}

bool CPacsRegKey::GetFlag(const wchar_t* name, bool defaultValue, bool closedValue) {
    return m_bOpen ? m_key.GetValue(name, defaultValue, true) : closedValue;
}

long CPacsRegKey::GetNumber(const wchar_t* name, long defaultValue) {
    if (!m_bOpen) return defaultValue;
    return static_cast<long>(m_key.GetValue(name, static_cast<DWORD>(defaultValue), true));
}

bool CPacsRegKey::UseDefaultUser() { return GetFlag(L"UseDefaultUser", false, false); }

void CPacsRegKey::SetUseDefaultUser(bool use) { m_key.SetValue(L"UseDefaultUser", static_cast<DWORD>(use ? 1 : 0)); }

CString CPacsRegKey::GetPassword(const wchar_t* sealedName, const wchar_t* plainName) {
    if (!m_bOpen) return CString();
    const CString plain = SealNewPassword(sealedName, plainName);
    return plain.IsEmpty() ? NSealedValue::Open(m_key, sealedName) : plain;
}

CString CPacsRegKey::SealNewPassword(const wchar_t* sealedName, const wchar_t* plainName) {
    const CString plain = m_key.GetValue(plainName, CString(), false);
    if (plain.IsEmpty()) return CString();
    // The clear text is used only once it is sealed and gone: a value
    // that stayed would be read in clear by everyone, and again each time.
    if (NSealedValue::Seal(m_key, sealedName, plain) && m_key.DeleteValue(plainName)) return plain;
    LogKey(NGEventLog::Error, 12935,
           L"Could not seal and remove the new pacs password in %1, falling back to the old password",
           CString(plainName));
    return CString();
}

void CPacsRegKey::SealNewPasswords() {
    {
        CGKey located;
        if (!located.OpenVestral(L"PACS", false, false)) return;
        bool any = false;
        for (const SPassword& password : kPasswords) any = any || located.ExistsTag(password.plain);
        if (!any) return;
    }
    CPacsRegKey key;
    if (!key.m_bOpen) return;
    for (const SPassword& password : kPasswords) key.SealNewPassword(password.sealed, password.plain);
}

CString CPacsRegKey::GetSetting(const wchar_t* name, const CString& defaultValue) {
    const CString value = GetText(name);
    return value.IsEmpty() ? defaultValue : value;
}

CString CPacsRegKey::GetServicesUsername() { return GetText(L"PACSServicesUserName"); }

CString CPacsRegKey::GetServicesPassword() {
    return GetPassword(kServicesPassword.sealed, kServicesPassword.plain);
}

CString CPacsRegKey::GetDefaultPacsUsername() { return GetText(L"PACSDefaultUserName"); }

CString CPacsRegKey::GetDefaultPacsPassword() {
    const CString password = GetPassword(kDefaultPassword.sealed, kDefaultPassword.plain);
    if (m_bOpen && password.IsEmpty())
        LogKey(NGEventLog::Information, 12934,
                L"Could not find default pacs password in registry, please set the registry entry %1",
                L"PACSDefaultPassWordChanged");
    return password;
}

CString CPacsRegKey::GetTrustedPacsUsername() { return GetText(L"PACSTrustedUserName"); }

CString CPacsRegKey::GetTrustedPacsPassword() {
    const CString password = GetPassword(kTrustedPassword.sealed, kTrustedPassword.plain);
    if (m_bOpen && password.IsEmpty())
        LogKey(NGEventLog::Information, -1,
                L"Could not find pacs password for trusted user account in registry, please set the registry "
                L"entry %1",
                L"PACSTrustedPassWordChanged");
    return password;
}

CString CPacsRegKey::GetNasReadOnlyUsername() { return GetText(L"NasReadOnlyUserName"); }

CString CPacsRegKey::GetNasReadOnlyPassword() {
    return GetPassword(kNasReadOnlyPassword.sealed, kNasReadOnlyPassword.plain);
}

CString CPacsRegKey::GetNasReadWriteUsername() { return GetText(L"NasReadWriteUserName"); }

CString CPacsRegKey::GetNasReadWritePassword() {
    return GetPassword(kNasReadWritePassword.sealed, kNasReadWritePassword.plain);
}

bool CPacsRegKey::SetUser(const wchar_t* userName, const wchar_t* sealedName, const CString& user,
                          const CString& password) {
    if (!m_key.SetValue(userName, user)) return false;
    return NSealedValue::Seal(m_key, sealedName, password);
}

bool CPacsRegKey::SetDefaultUser(const CString& user, const CString& password) {
    return SetUser(L"PACSDefaultUserName", L"PACSDefaultPassWord", user, password);
}

bool CPacsRegKey::SetTrustedUser(const CString& user, const CString& password) {
    return SetUser(L"PACSTrustedUserName", L"PACSTrustedPassWord", user, password);
}

CString CPacsRegKey::GetChangePwRegExp() {
    return m_bOpen ? m_key.GetValue(L"PACSChangePasswordRegExp", CString(kDefaultRegExp), true)
                   : CString(kDefaultRegExp);
}

bool CPacsRegKey::DoSaveNewSRs() { return GetFlag(L"PacsDoSaveNewSRs", false, true); }
bool CPacsRegKey::DoSaveNewSCs() { return GetFlag(L"PacsDoSaveNewSCs", true, true); }
bool CPacsRegKey::DoSaveNewGSPSs() { return GetFlag(L"PacsDoSaveNewGSPSs", true, true); }
bool CPacsRegKey::DoSaveNewKOs() { return GetFlag(L"PacsDoSaveNewKOs", true, true); }
int CPacsRegKey::GetSendMaxRetries() { return static_cast<int>(GetNumber(L"PacsSendMaxRetries", 2)); }
int CPacsRegKey::GetSendWaitPeriod() { return static_cast<int>(GetNumber(L"PacsSendWaitPeriod", 250)); }

CString CPacsRegKey::GetGateKeepSettingsFileName() {
    CString file = kDefaultGateKeepFile;
    if (m_bOpen) file = m_key.GetValue(L"GateKeepSettingsFileName", file, true);
    return NGUserInfo::GetApplicationDataURL() + L"\\" + file;
}

long CPacsRegKey::GetSpineSessionTimeout() { return GetNumber(L"SpineSessionTimeout", 7200000); }
long CPacsRegKey::GetSpineSessionTimeoutWarningPeriod() {
    return GetNumber(L"SpineSessionTimeoutWarningPeriod", 300000);
}
long CPacsRegKey::GetSpineIdleTimeout() { return GetNumber(L"SpineIdleTimeout", 900000); }
long CPacsRegKey::GetSpineIdleTimeoutWarningPeriod() { return GetNumber(L"SpineIdleTimeoutWarningPeriod", 300000); }
long CPacsRegKey::GetSpineSmartcardPollingInterval() { return GetNumber(L"SpineSmartcardPollingInterval", 5000); }
long CPacsRegKey::GetSpineHeartbeatInterval() { return GetNumber(L"SpineHeartbeatInterval", 60000); }

// Not stored back: the fall-back stays off until someone turns it on.
bool CPacsRegKey::IsSpineFallbackAuthenticationEnabled() {
    return m_bOpen && m_key.GetValue(L"SpineEnableFallback", false, false);
}

bool CPacsRegKey::EnableSpineFallbackAuthentication(bool enable) {
    return m_bOpen && m_key.SetValue(L"SpineEnableFallback", static_cast<DWORD>(enable ? 1 : 0));
}
