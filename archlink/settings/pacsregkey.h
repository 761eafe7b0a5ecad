// CPacsRegKey: the PACS client's machine-wide settings in the registry key
// "PACS": the PACS accounts with their sealed passwords, the default-user
// flag, the password-change page's error expression, the save options, the
// send retries, the access-control settings file and the smart-card session
// timings. Short-lived: construct, ask, let go.
#pragma once

#include "basecraft/registry.h"
#include "platform/cstring.h"

class CPacsRegKey {
public:
    CPacsRegKey();
    ~CPacsRegKey();
    CPacsRegKey(const CPacsRegKey&) = delete;
    CPacsRegKey& operator=(const CPacsRegKey&) = delete;

    void Close();
    bool IsOpen() const { return m_bOpen; }

    bool UseDefaultUser();
    void SetUseDefaultUser(bool use);

    // Every account is empty until an administrator sets it; a password is
    // set by writing it in clear into the value of its name + "Changed",
    // which the next read seals and deletes.
    CString GetServicesUsername();
    CString GetServicesPassword();
    CString GetDefaultPacsUsername();
    CString GetDefaultPacsPassword();
    bool SetDefaultUser(const CString& user, const CString& password);
    CString GetTrustedPacsUsername();
    CString GetTrustedPacsPassword();
    bool SetTrustedUser(const CString& user, const CString& password);
    // The two accounts that the NAS mount tries last: read-only and
    // read-write. Empty accounts are skipped.
    CString GetNasReadOnlyUsername();
    CString GetNasReadOnlyPassword();
    CString GetNasReadWriteUsername();
    CString GetNasReadWritePassword();

    // Seals every new clear password and removes it, as its reader would:
    // the program's start, so that none stays in clear until it is read.
    // Opens the key for writing only when it holds one.
    static void SealNewPasswords();

    CString GetChangePwRegExp();
    // A text value, or the default when it is absent or empty: the names
    // that the PACS web services define (their namespaces).
    CString GetSetting(const wchar_t* name, const CString& defaultValue);
    bool DoSaveNewSRs();
    bool DoSaveNewSCs();
    bool DoSaveNewGSPSs();
    bool DoSaveNewKOs();
    int GetSendMaxRetries();
    int GetSendWaitPeriod();
    // The application data folder + "\" + the file name.
    CString GetGateKeepSettingsFileName();
    long GetSpineSessionTimeout();
    long GetSpineSessionTimeoutWarningPeriod();
    long GetSpineIdleTimeout();
    long GetSpineIdleTimeoutWarningPeriod();
    long GetSpineSmartcardPollingInterval();
    long GetSpineHeartbeatInterval();
    bool IsSpineFallbackAuthenticationEnabled();
    bool EnableSpineFallbackAuthentication(bool enable);

private:
    CString GetText(const wchar_t* name);
    bool GetFlag(const wchar_t* name, bool defaultValue, bool closedValue);
    long GetNumber(const wchar_t* name, long defaultValue);
    CString GetPassword(const wchar_t* sealedName, const wchar_t* plainName);
    // The new clear password once it is sealed and removed; empty when
    // there is none, or when it cannot be sealed and removed (logged).
    CString SealNewPassword(const wchar_t* sealedName, const wchar_t* plainName);
    bool SetUser(const wchar_t* userName, const wchar_t* sealedName, const CString& user, const CString& password);

    bool m_bOpen = false;
    CGRegKey m_key;
};
