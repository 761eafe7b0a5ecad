// CPACSConfigMgr: the process's PACS server settings, read once from
// "serversettings.xml" and "kelviproperties.xml" in the application data
// folder: the middle-tier host and the URLs built from it, the web-service
// time-out, the image management server and the DICOM archive. A few
// values can be written back; EscapeURL escapes texts for those URLs.
#pragma once

#include "platform/cstring.h"
#include "platform/syncobjects.h"
#include "platform/xmldom.h"

#include <memory>

class CPACSConfigMgr {
public:
    // Made and loaded on first use; never null, even when loading failed.
    static CPACSConfigMgr* Instance();
    ~CPACSConfigMgr();
    CPACSConfigMgr(const CPACSConfigMgr&) = delete;
    CPACSConfigMgr& operator=(const CPACSConfigMgr&) = delete;

    CString GetMiddleTierHostName() const { return m_strMiddleTierHost; }
    void SetMiddleTierHostName(CString host) { m_strMiddleTierHost = std::move(host); }
    long GetWebserviceTimeout() const { return m_lWebserviceTimeout; }
    CString GetURLFenwold() const { return m_strURLFenwold; }
    CString GetKelvHostName() const { return m_strKelvHost; }
    void SetKelvHostName(CString host) { m_strKelvHost = std::move(host); }
    unsigned GetKelvPort() const { return m_nKelvPort; }
    void SetKelvPort(unsigned port) { m_nKelvPort = port; }
    CString GetDASHostName() const { return m_strDASHost; }
    void SetDASHostName(CString host) { m_strDASHost = std::move(host); }
    unsigned GetDASPort() const { return m_nDASPort; }
    void SetDASPort(unsigned port) { m_nDASPort = port; }
    CString GetDASAETitle() const { return m_strDASAETitle; }
    void SetDASAETitle(CString title) { m_strDASAETitle = std::move(title); }
    int GetDASPDUSize() const { return m_nDASPDUSize; }

    // The security-service URL with the host (the middle-tier host when
    // empty) in place of every "%defaulthost%".
    CString GetURLMiddleTier(const CString& host) const;
    CString GetSecuritySvcUrl(const CString& host) const { return GetURLMiddleTier(host); }
    CString GetPacsSecuritySvcUrl(const CString& host) const;
    // The report export URL with the escaped user name. A password is never
    // put into the URL: the password parameter is left out.
    CString GetURLReportsProvider(const CString& user, const CString& password) const;
    // UTF-8 bytes other than letters, digits and !'()*-./:_~ as %xx; empty
    // when the result would be longer than 2047 characters.
    static CString EscapeURL(const CString& text);

    // Writes the middle-tier host and the DICOM archive's host, port and AE
    // title, then the image management server's host and port; a file that
    // lacks one of their elements is not written.
    bool SaveSettings();

private:
    friend struct CPACSConfigMgrTestAccess;

    CPACSConfigMgr() = default;
    bool Init();
    bool LoadServerSettings();
    bool LoadKelvSettings();
    bool SaveServerSettings();
    bool SaveKelvSettings();

    CString m_strMiddleTierHost;
    long m_lWebserviceTimeout = 0;
    bool m_bLogWebserverXml = false;
    CString m_strLogFolder;
    CString m_strURLFenwold;
    CString m_strURLReportsProvider;
    CString m_strURLSecuritySvc;
    CString m_strURLPacsSecuritySvc;
    CString m_strKelvHost;
    unsigned m_nKelvPort = 0;
    CString m_strDASHost;
    unsigned m_nDASPort = 0;
    CString m_strDASAETitle;
    int m_nDASPDUSize = 0;

    static std::unique_ptr<CPACSConfigMgr> s_qtype;
    static CCriticalSection s_sect;
};
