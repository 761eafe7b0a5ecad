#include "archlink/settings/stsmount.h"

#include "archlink/settings/pacsregkey.h"
#include "archlink/settings/sealedvalue.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/shares.h"
#include "basecraft/soap.h"
#include "basecraft/xmlutil.h"

#include <atomic>

namespace {

const wchar_t kStsPath[] = L"/axis/services/StsUserProfileInfoSvc";
const wchar_t kStsNamespace[] = L"http://www.trevane.com/axis/services/StsUserProfileInfoSvc";
const wchar_t kMaskedStsPassword[] = L"********";

void LogMount(NGEventLog::EKind kind, int id, const wchar_t* format, const CString& argument = CString()) {
    NGEventLog::LogIf(kind, id, [&] { return NGEventLog::CMessage(format) << argument; });
}

// The text of the child element of that local name; false when it is missing.
bool ChildText(IXMLDOMNode* node, const wchar_t* name, CString* text) {
    IXMLDOMNodePtr child = node->selectSingleNode(CString(L"*[local-name()='") + name + L"']");
    if (!child) return false;
    *text = child->get_text();
    return true;
}

IXMLDOMNodeListPtr Profiles(IXMLDOMNode* table) {
    return table->selectNodes(L"descendant-or-self::*[local-name()='STSUserProfileVO']");
}

} // namespace

std::unique_ptr<CStsMount> CStsMount::s_qtype;
CCriticalSection CStsMount::s_sect;
CCriticalSection CStsMount::s_mountSect;

CStsMount* CStsMount::Instance() {
    static std::atomic<CStsMount*> instance{nullptr};
    if (CStsMount* made = instance.load(std::memory_order_acquire)) return made;
    CCritSecLock lock(s_sect);
    if (!s_qtype) {
        s_qtype.reset(new CStsMount);
        instance.store(s_qtype.get(), std::memory_order_release);
    }
    return s_qtype.get();
}

CStsMount::CStsMount() { CGTerminateMgr::Register(this); }

CStsMount::~CStsMount() { UnmountAll(); }

// The mounts end here too, while the share layer still stands: the
// process's instance is destroyed only after the statics it would need.
void CStsMount::Terminate() {
    CCritSecLock lock(s_mountSect);
    m_table = IXMLDOMNodePtr();
    UnmountAll();
}

void CStsMount::Init(const CString& url, const CString& user, const CString& password, long timeoutMs) {
    CCritSecLock lock(s_mountSect);
    const CString stsUrl = url + kStsPath;
    m_lTimeout = timeoutMs;
    if (stsUrl == m_strStsUrl && user == m_strUser && password == m_strPassword) return;
    m_strStsUrl = stsUrl;
    m_strUser = user;
    m_strPassword = password;
    m_table = IXMLDOMNodePtr(); // the share accounts were another user's
    UnmountAll();
}

void CStsMount::UnmountAll() {
    for (const CString& path : m_mounted) NShare::Dismount(path);
    m_mounted.clear();
}

void CStsMount::CheckMount(const CString& path, bool write) {
    CCritSecLock lock(s_mountSect);
    if (m_mounted.count(path)) return;
    CString converted = path;
    converted.Replace(L'/', L'\\');
    const int last = converted.ReverseFind(L'\\');
    const int before = last > 0 ? CString(converted.Left(last)).ReverseFind(L'\\') : -1;
    const CString share = last >= 0 ? converted.Mid(last + 1) : CString();
    const CString host = last >= 0 ? converted.Mid(before + 1, last - before - 1) : CString();
    if (share.IsEmpty() || host.IsEmpty())
        throw CStsMountException(L"NAS path not in expected form '[...]\\\\1.2.3.4\\sharename' : " + converted);
    MountShare(host, share, path, write);
    m_mounted.insert(path);
}

bool CStsMount::GetRegistryAccount(CString* user, CString* password) {
    CGKey app;
    if (!app.OpenApp(CString(), false, false)) return false;
    const CString keyPath = app.GetName() + L"\\";
    app.Close();
    CGRegKey key;
    bool writable = key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_ALL_ACCESS, false);
    if (!writable && !key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ, false)) return false;
    DWORD type = 0;
    if (!key.GetValue(user, L"NasUn") || !key.GetType(&type, L"NasPw")) return false;
    if (type == REG_BINARY) {
        *password = NSealedValue::Open(key, L"NasPw");
        return true;
    }
    if (!key.GetValue(password, L"NasPw")) return false;
    // A password left in clear is sealed where it stands on its first read.
    if (!password->IsEmpty() && !(writable && NSealedValue::Seal(key, L"NasPw", *password)))
        LogMount(NGEventLog::Warning, -1, L"The NAS password %1 is stored in clear and could not be sealed", L"NasPw");
    return true;
}

void CStsMount::MountShare(const CString& host, const CString& share, const CString& path, bool write) {
    CString error;
    CString user, password;
    if (GetRegistryAccount(&user, &password)) {
        if (TryMount(path, user, password, &error)) return;
        LogMount(NGEventLog::Warning, -1,
            L"Error mounting NAS using registry keys: %1, falling back to PACS sts authentication", error);
    }
    IXMLDOMNodePtr table = GetAuthentication();
    if (table && TryMountWithSts(host, share, path, table, write, &error)) return;
    LogMount(NGEventLog::Warning, 13360,
        L"Error mounting NAS using PACS sts authentication: %1, falling back to default sts authentication", error);
    {
        CPacsRegKey key;
        // Accounts nobody configured are not tried.
        if (!write) {
            user = key.GetNasReadOnlyUsername();
            password = key.GetNasReadOnlyPassword();
            if (!user.IsEmpty()) {
                if (TryMount(path, user, password, &error)) return;
                LogMount(NGEventLog::Warning, -1,
                    L"Error mounting NAS using 'ro' sts authentication: %1, falling back to 'rw' sts authentication",
                    error);
            }
        }
        user = key.GetNasReadWriteUsername();
        password = key.GetNasReadWritePassword();
        if (!user.IsEmpty()) {
            if (TryMount(path, user, password, &error)) return;
            LogMount(NGEventLog::Warning, -1, L"Error mounting NAS using 'rw' sts authentication: %1", error);
        }
    }
    if (NGFileUtils::IsDirectory(path)) {
        LogMount(NGEventLog::Information, -1, L"Continuing as if mounted, able to access path: %1", path);
        return;
    }
    LogMount(NGEventLog::Warning, -1, L"Error accessing path: %1", path);
    LogMount(NGEventLog::Error, -1, L"Error mounting NAS, all sts authentication possibilities exhausted");
    throw CStsMountException(error);
}

bool CStsMount::TryMount(const CString& path, const CString& user, const CString& password, CString* error) {
    try {
        NShare::Mount(path, user, password);
        return true;
    } catch (const CGException& e) {
        *error = e.GetMessage();
        return false;
    }
}

bool CStsMount::TryMountWithSts(const CString& host, const CString& share, const CString& path, IXMLDOMNode* table,
                                bool write, CString* error) {
    CString user, password;
    try {
        GetStsCredentials(host, share, table, write, &user, &password);
    } catch (const CStsMountException& e) {
        *error = e.GetMessage();
        return false;
    }
    return TryMount(path, user, password, error);
}

void CStsMount::GetStsCredentials(const CString& host, const CString& share, IXMLDOMNode* table, bool write,
                                  CString* user, CString* password) {
    // Compared here, not in an XPath: a share name is no query.
    IXMLDOMNodeListPtr profiles = Profiles(table);
    for (long i = 0, n = profiles ? profiles->get_length() : 0; i < n; ++i) {
        IXMLDOMNodePtr profile = profiles->get_item(i);
        CString device, mode;
        if (!ChildText(profile, L"deviceId", &device) || device != share) continue;
        if (write && !(ChildText(profile, L"accessMode", &mode) && mode == L"W")) continue;
        if (!ChildText(profile, L"userId", user) || !ChildText(profile, L"password", password))
            throw CStsMountException(L"Device profile without user or password in sts authentication table: " +
                                     host + L"\\" + share);
        return;
    }
    throw CStsMountException(L"Device username and password not found in sts authentication table: " + host + L"\\" +
                             share + (write ? L" for write access." : L""));
}

IXMLDOMNodePtr CStsMount::GetAuthentication() {
    CCritSecLock lock(s_mountSect); // the table is shared with mounts on other threads
    if (m_table) return m_table;
    try {
        if (m_strStsUrl.Left(8).CompareNoCase(L"https://") != 0)
            throw CGSoapServerException(L"The sts web service must be reached over https: " + m_strStsUrl);
        CGSoapServer soap(m_strStsUrl, false, CString());
        soap.SetVerifyAlways();
        soap.InitX(m_strUser, m_strPassword, m_lTimeout);
        IXMLDOMDocument2Ptr request = NGXml::CreateDocumentX(CString(), false, true, true);
        request->loadXML(CString(L"<?xml version='1.0' encoding='utf-8'?>"
                                 L"<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'"
                                 L" xmlns:SOAP-ENC='http://schemas.xmlsoap.org/soap/encoding/'"
                                 L" xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
                                 L" xmlns:xsd='http://www.w3.org/2001/XMLSchema'"
                                 L" SOAP-ENV:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'>"
                                 L"<SOAP-ENV:Body><m:getAllDeviceInfoForWeb xmlns:m='") +
                         kStsNamespace + L"'/></SOAP-ENV:Body></SOAP-ENV:Envelope>");
        CString faultString, faultCode;
        IXMLDOMDocument2Ptr response = soap.DoRequestX(request, &faultString, &faultCode);
        if (!faultString.IsEmpty()) {
            NGEventLog::LogIf(NGEventLog::Error, 13361, [&] {
                return NGEventLog::CMessage(L"soap fault from sts authentication web service: %1 (%2)")
                       << faultString << faultCode;
            });
            return IXMLDOMNodePtr();
        }
        m_table = soap.ResolveMultiRefsX(response);
        return m_table;
    } catch (const CGSoapServerException& e) {
        LogMount(NGEventLog::Error, 13362, L"exception during soap request to sts authentication web service: %1",
            e.ToString());
    } catch (const _com_error& e) {
        LogMount(NGEventLog::Error, 13362, L"exception during soap request to sts authentication web service: %1",
            CString(e.Description()));
    }
    return IXMLDOMNodePtr();
}

void CStsMount::TestWebService() {
    CCritSecLock lock(s_mountSect);
    IXMLDOMNodePtr table = GetAuthentication();
    if (!table) return;
    IXMLDOMNodePtr copy = table->cloneNode(true);
    IXMLDOMNodeListPtr profiles = Profiles(copy);
    for (long i = 0, n = profiles ? profiles->get_length() : 0; i < n; ++i) {
        IXMLDOMNodePtr password = profiles->get_item(i)->selectSingleNode(L"*[local-name()='password']");
        if (password) password->put_text(kMaskedStsPassword);
    }
    LogMount(NGEventLog::Information, 12928, L"Result from Sts Web Service: %1", copy->get_xml());
}
