#include "archlink/settings/pacsconfigmgr.h"

#include "archlink/settings/settingsfile.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"

#include <atomic>

using namespace NSettingsFile;

namespace {

const wchar_t kServerFile[] = L"serversettings.xml";
const wchar_t kKelvFile[] = L"kelviproperties.xml";
const wchar_t kDefaultHost[] = L"/settings/serversettings/defaulthost";
const wchar_t kKelvHost[] = L"//kelvi[@infoname='DATABASE_IP']";
const wchar_t kKelvPort[] = L"//kelvi[@infoname='DATABASE_PORT']";

// The web services are reached over TLS by default: their requests carry
// user names and passwords.
const wchar_t kDefaultSecuritySvc[] = L"https://%defaulthost%/axis/services/SecuritySvc";
const wchar_t kDefaultPacsSecuritySvc[] = L"https://%defaulthost%/axis/services/PacsSecuritySvc";
const wchar_t kDefaultFenwold[] =
    L"https://%defaulthost%/fenwold/change_password?target=login&amp;message=null&amp;errorFlag=''&amp;readyUrl=''&amp;"
    L"username=%username%&amp;old_password=%old_password%&amp;new_password=%new_password%&amp;confirm_password=%"
    L"confirm_password%";
const wchar_t kDefaultReportsProvider[] =
    L"https://%defaulthost%/fenwold/login?username=%username%&amp;password=%password%&amp;target=exportReport&amp;"
    L"lic=false&amp;examCKey={nex:noderef/@dx:eky}";

CString SettingsPath(const wchar_t* file) { return NGUserInfo::GetApplicationDataURL() + L"\\" + file; }

IXMLDOMDocument2Ptr LoadSettingsFile(const CString& path) {
    NGFileUtils::MakeFileWritable(path);
    return NGXml::CreateDocumentX(path, false, true, true);
}

void LogError(int id, const wchar_t* format, const CString& argument) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << argument);
}

void LogComError(const wchar_t* format, const _com_error& e) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13500, NGEventLog::CMessage(format) << e);
}

// The element of the middle-tier host, which the file must have; empty
// (logged) when it does not.
IXMLDOMElementPtr DefaultHost(IXMLDOMDocument2* document, const CString& path) {
    IXMLDOMElementPtr host = document->selectSingleNode(kDefaultHost);
    if (!host) LogError(13499, L"Could not init server setting: web service host ip address missing in file: %1", path);
    return host;
}

// Removes the query parameter "name=value" with one separator ("&amp;" or
// "&") beside it.
void RemoveParameter(CString* url, const CString& parameter) {
    for (int at = url->Find(parameter); at >= 0; at = url->Find(parameter)) {
        int first = at;
        int count = parameter.GetLength();
        const CString after = url->Mid(at + count);
        if (after.Left(5) == L"&amp;") {
            count += 5;
        } else if (after.Left(1) == L"&") {
            count += 1;
        } else if (at >= 5 && url->Mid(at - 5, 5) == L"&amp;") {
            first -= 5;
            count += 5;
        } else if (at >= 1 && (*url)[at - 1] == L'&') {
            first -= 1;
            count += 1;
        }
        url->Delete(first, count);
    }
}

} // namespace

std::unique_ptr<CPACSConfigMgr> CPACSConfigMgr::s_qtype;
CCriticalSection CPACSConfigMgr::s_sect;

CPACSConfigMgr* CPACSConfigMgr::Instance() {
    static std::atomic<CPACSConfigMgr*> instance{nullptr};
    if (CPACSConfigMgr* made = instance.load(std::memory_order_acquire)) return made;
    CCritSecLock lock(s_sect);
    if (!s_qtype) {
        std::unique_ptr<CPACSConfigMgr> manager(new CPACSConfigMgr);
        manager->Init();
        s_qtype = std::move(manager);
        instance.store(s_qtype.get(), std::memory_order_release);
    }
    return s_qtype.get();
}

CPACSConfigMgr::~CPACSConfigMgr() = default;

bool CPACSConfigMgr::Init() { return LoadServerSettings() && LoadKelvSettings(); }

bool CPACSConfigMgr::LoadServerSettings() {
    const CString path = SettingsPath(kServerFile);
    try {
        IXMLDOMDocument2Ptr document = LoadSettingsFile(path);
        IXMLDOMElementPtr host = DefaultHost(document, path);
        if (!host) return false;
        host->getAttribute(L"value", &m_strMiddleTierHost);
        const CString base = L"/settings/serversettings/";
        m_strURLSecuritySvc = ReadSettingText(document, base + L"securitysvc", kDefaultSecuritySvc);
        m_strURLPacsSecuritySvc = ReadSettingText(document, base + L"pacssecuritysvc", kDefaultPacsSecuritySvc);
        m_strURLFenwold = ReadSettingUrl(document, base + L"securityfenwold", kDefaultFenwold, m_strMiddleTierHost);
        m_strURLReportsProvider =
            ReadSettingUrl(document, base + L"reportsprovider", kDefaultReportsProvider, m_strMiddleTierHost);
        m_lWebserviceTimeout = ReadSettingLong(document, base + L"webservicestimeout", 30000);
        m_bLogWebserverXml = ReadSettingBool(document, base + L"webserverlogxmloutput", false);
        m_strLogFolder = L"%ROOT%\\LOG";
        CGKey::ExpandString(&m_strLogFolder);
        m_strDASHost = ReadSettingText(document, base + L"dicomhostname", m_strMiddleTierHost);
        m_nDASPort = static_cast<unsigned>(ReadSettingLong(document, base + L"dicomportnr", 4100));
        m_strDASAETitle = ReadSettingText(document, base + L"dicomaetitle", L"TrevanePACS");
        m_nDASPDUSize = static_cast<int>(ReadSettingLong(document, base + L"dicompdupacketsize", 4096));
        return true;
    } catch (const _com_error& e) {
        LogComError(L"Failed to read PACS server settings xml file: %1", e);
        return false;
    }
}

bool CPACSConfigMgr::LoadKelvSettings() {
    try {
        IXMLDOMDocument2Ptr document = LoadSettingsFile(SettingsPath(kKelvFile));
        m_strKelvHost = ReadSettingText(document, kKelvHost, L"0.0.0.0");
        m_nKelvPort = static_cast<unsigned>(ReadSettingLong(document, kKelvPort, 20000));
        return true;
    } catch (const _com_error& e) {
        LogComError(L"Failed to read PACS server settings xml file: %1", e);
        return false;
    }
}

bool CPACSConfigMgr::SaveSettings() { return SaveServerSettings() && SaveKelvSettings(); }

bool CPACSConfigMgr::SaveServerSettings() {
    const CString path = SettingsPath(kServerFile);
    try {
        IXMLDOMDocument2Ptr document = LoadSettingsFile(path);
        IXMLDOMElementPtr host = DefaultHost(document, path);
        if (!host) return false;
        host->setAttribute(L"value", m_strMiddleTierHost);
        const CString base = L"/settings/serversettings/";
        if (!WriteSettingText(document, base + L"dicomhostname", m_strDASHost) ||
            !WriteSettingLong(document, base + L"dicomportnr", static_cast<long>(m_nDASPort)) ||
            !WriteSettingText(document, base + L"dicomaetitle", m_strDASAETitle))
            return false;
        document->save(path);
        return true;
    } catch (const _com_error& e) {
        LogComError(L"Failed to save PACS server settings xml; file: %1", e);
        return false;
    }
}

bool CPACSConfigMgr::SaveKelvSettings() {
    const CString path = SettingsPath(kKelvFile);
    try {
        IXMLDOMDocument2Ptr document = LoadSettingsFile(path);
        if (!WriteSettingText(document, kKelvHost, m_strKelvHost) ||
            !WriteSettingLong(document, kKelvPort, static_cast<long>(m_nKelvPort)))
            return false;
        document->save(path);
        return true;
    } catch (const _com_error& e) {
        LogComError(L"Failed to save PACS server settings xml; file: %1", e);
        return false;
    }
}

CString CPACSConfigMgr::GetURLMiddleTier(const CString& host) const {
    CString url = m_strURLSecuritySvc;
    url.Replace(L"%defaulthost%", host.IsEmpty() ? m_strMiddleTierHost : host);
    return url;
}

CString CPACSConfigMgr::GetPacsSecuritySvcUrl(const CString& host) const {
    CString url = m_strURLPacsSecuritySvc;
    url.Replace(L"%defaulthost%", host.IsEmpty() ? m_strMiddleTierHost : host);
    return url;
}

CString CPACSConfigMgr::GetURLReportsProvider(const CString& user, const CString&) const {
    CString url = m_strURLReportsProvider;
    RemoveParameter(&url, L"password=%password%");
    url.Replace(L"%password%", L"");
    url.Replace(L"%username%", EscapeURL(user));
    return url;
}

CString CPACSConfigMgr::EscapeURL(const CString& text) {
    static const char kKept[] = "!'()*-./:_~";
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text.ToUtf8()) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          (c != 0 && std::string_view(kKept).find(static_cast<char>(c)) != std::string_view::npos);
        if (kept) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.size() > 2047) return CString();
    return CString::FromUtf8(out);
}
