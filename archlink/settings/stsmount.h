// CStsMount: the process's mounts of the PACS archive's network shares.
// Before the study loader reads from a share it asks CheckMount, which
// tries the registry's NAS account, the account that the PACS's STS
// user-profile web service lists for the share, and the fall-back accounts
// of the "PACS" key, in that order. It remembers what it mounted and lets
// go of everything when its credentials change or it ends.
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"
#include "platform/xmldom.h"

#include <memory>
#include <set>

class CStsMountException : public CGException {
public:
    explicit CStsMountException(const CString& message) : CGException(message) {}
    CStsMountException(const CStsMountException&) = default;
    CGException* CreateCopy() const override { return new CStsMountException(*this); }
};

class CStsMount : public CGTerminateable {
public:
    // Made on first use; never null.
    static CStsMount* Instance();
    ~CStsMount() override;
    CStsMount(const CStsMount&) = delete;
    CStsMount& operator=(const CStsMount&) = delete;

    // url: the base of the PACS web services; user and password: the
    // services account. New credentials end every mount made so far.
    void Init(const CString& url, const CString& user, const CString& password, long timeoutMs);
    // Throws CStsMountException when the path is not "...\\host\share" or
    // no account opens the share and the path cannot be reached.
    void CheckMount(const CString& path, bool write);
    // The STS answer (multi-references resolved), fetched once and kept;
    // null when the service cannot be asked or answers with a fault.
    IXMLDOMNodePtr GetAuthentication();
    // Logs the STS answer, every password in it masked.
    void TestWebService();
    // At application exit: drops the STS answer and ends every mount.
    void Terminate() override;

private:
    friend struct CStsMountTestAccess;

    CStsMount();
    void UnmountAll();
    void MountShare(const CString& host, const CString& share, const CString& path, bool write);
    static bool TryMount(const CString& path, const CString& user, const CString& password, CString* error);
    static bool TryMountWithSts(const CString& host, const CString& share, const CString& path, IXMLDOMNode* table,
                                bool write, CString* error);
    static void GetStsCredentials(const CString& host, const CString& share, IXMLDOMNode* table, bool write,
                                  CString* user, CString* password);
    // The registry's "NasUn" and "NasPw"; false when either is missing. A
    // "NasPw" still in clear is sealed in place.
    static bool GetRegistryAccount(CString* user, CString* password);

    CString m_strStsUrl;
    CString m_strUser;
    CString m_strPassword;
    long m_lTimeout = 0;
    IXMLDOMNodePtr m_table;
    std::set<CString> m_mounted;

    static std::unique_ptr<CStsMount> s_qtype;
    static CCriticalSection s_sect;
    static CCriticalSection s_mountSect;
};
