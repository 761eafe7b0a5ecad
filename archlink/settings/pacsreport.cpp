#include "archlink/settings/pacsreport.h"

#include "archlink/session/kelvi.h"
#include "archlink/session/kelvisession.h"
#include "archlink/session/pacspage.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "archlink/settings/pacsregkey.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "platform/htmltext.h"

namespace {

const wchar_t kExamKey[] = L"{nex:noderef/@dx:eky}";

void LogReportError(int id, const wchar_t* format, const CString& argument) {
    NGEventLog::LogIf(NGEventLog::Error, id, [&] { return NGEventLog::CMessage(format) << argument; });
}

CString ValueOf(IXMLDOMDocument2* document, const wchar_t* xpath, bool* found) {
    IXMLDOMElementPtr element = document->selectSingleNode(xpath);
    *found = static_cast<bool>(element);
    CString value;
    if (element) element->getAttribute(L"value", &value);
    return value;
}

} // namespace

CPacsReport::CPacsReport(CString url, CString user, CString password)
    : m_strURL(std::move(url)), m_strUser(std::move(user)), m_strPassword(std::move(password)) {}

CPacsReport::~CPacsReport() = default;

std::unique_ptr<CPacsReport> CPacsReport::CreateInstance() {
    CString user, password;
    {
        CPacsRegKey key;
        user = key.GetDefaultPacsUsername();
        password = key.GetDefaultPacsPassword();
    }
    const CString path = NGUserInfo::GetApplicationDataURL() + L"\\serversettings.xml";
    CString url;
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, false, true, true);
        if (!document) {
            LogReportError(31963, L"Could not load pacs server settings document: %1", path);
        } else {
            bool found = false;
            const CString host = ValueOf(document, L"/settings/serversettings/defaulthost", &found);
            if (!found) LogReportError(31962, L"Web service host ip address missing in file: %1", path);
            url = ValueOf(document, L"/settings/serversettings/reportsprovider", &found);
            url.Replace(L"%defaulthost%", host);
            url.Replace(L"%username%", CPACSConfigMgr::EscapeURL(user));
            url.Replace(L"%password%", CPACSConfigMgr::EscapeURL(password));
        }
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 31964, [&] {
            return NGEventLog::CMessage(L"COM error occurred while reading pacs server settings: %1") << e;
        });
        return nullptr;
    }
    return std::unique_ptr<CPacsReport>(new CPacsReport(url, user, password));
}

CString CPacsReport::GetExamKeyForUID(const CGUID& studyUid) {
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    std::unique_ptr<CKelviSession> session =
        client->Logon(CPACSConfigMgr::Instance()->GetURLMiddleTier(CString()), m_strUser, m_strPassword);
    const int key = session->ToExamCKey(studyUid);
    // -1: the PACS does not know the study.
    return key == -1 ? CString() : FormatString(L"%d", key);
}

CString CPacsReport::GetUrlPacsReport(const CGUID& studyUid) {
    const CString key = GetExamKeyForUID(studyUid);
    if (key.IsEmpty()) return CString();
    CString url = m_strURL;
    url.Replace(kExamKey, key);
    return url;
}

CString CPacsReport::GetReportFromUrl(const CString& url) {
    NPacsPage::SPage page;
    CString failure;
    if (!NPacsPage::Post(url, &page, &failure)) {
        LogReportError(31972, L"Failed to retrieve PACS report (%1)", failure);
        return CString();
    }
    // Only the page itself is a report: an error status, a redirect or the
    // log-in page (wrong credentials) is not.
    if (page.status != 200 || page.location.Find(L"login.jsp") >= 0) {
        LogReportError(31972, L"Failed to retrieve PACS report (%1)",
                 FormatString(L"HTTP status %ld", page.status) +
                     (page.location.IsEmpty() ? CString() : L", page " + page.location));
        return CString();
    }
    std::string text;
    if (!NPlat::HtmlBodyText(page.body, &text)) {
        LogReportError(31972, L"Failed to retrieve PACS report (%1)", CString(L"the page has no body"));
        return CString();
    }
    return CString::FromUtf8(text);
}

CString CPacsReport::GetReportContents(const CGUID& studyUid) {
    const CString url = GetUrlPacsReport(studyUid);
    if (url.IsEmpty()) return CString();
    const CString text = GetReportFromUrl(url);
    CString trimmed = text;
    trimmed.Trim();
    if (!trimmed.IsEmpty() && trimmed.CompareNoCase(L"no reports found.") != 0) return text;
    NGEventLog::LogIf(NGEventLog::Information, 31987, [&] {
        return NGEventLog::CMessage(L"No PACS report found for study with UID %1") << studyUid.ToString();
    });
    return CString();
}
