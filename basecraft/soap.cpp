/*
 * Sends a SOAP envelope by HTTP POST and turns the reply into an XML document that can be searched
 * with the usual SOAP prefixes. InitX has to run before a request, since it supplies credentials,
 * timeout and limits; Terminate undoes that. A request passes from DoRequestX through
 * DoRequestTextX, which builds headers and body, posts them, and has GetResponse parse the answer.
 * A SOAP fault is handed back in two strings, while transport and format failures are thrown.
 * ResolveMultiRefsX is a separate step on a response: it first bounds the expanded size, then
 * applies a style sheet.
 */
#include "basecraft/soap.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "platform/com.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/http.h"

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// The text is appended to an existing property value, hence the leading space. Two prefixes share
// the envelope namespace, so XPath can use either, whatever prefix the server wrote.
const wchar_t kNamespaces[] = L" xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'"
                              L" xmlns:soapenv='http://schemas.xmlsoap.org/soap/envelope/'"
                              L" xmlns:soapenc='http://schemas.xmlsoap.org/soap/encoding/'"
                              L" xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
                              L" xmlns:xsd='http://www.w3.org/2001/XMLSchema' ";

// Replies of these services are a few kilobytes; a bound keeps a broken or
// hostile server from exhausting memory ("SoapMaxReplyBytes" raises it).
constexpr DWORD kDefaultMaxReplyBytes = 16u << 20;
// What a log line keeps of a reply that is not XML.
constexpr int kShownReplyChars = 256;

// What the resolution of references may make of an answer at most: the
// answers are a few kilobytes, but references that point at one value
// several times can double it at each level.
constexpr std::uint64_t kMaxResolvedNodes = 2000000;
// How deep elements and references may nest, together.
constexpr int kMaxResolvedDepth = 512;

// The size the answer would have with every reference (href="#id") replaced
// by the content of the values it names (every element of that id), as the
// style sheet replaces them. Throws when that is more than the bound, too
// deep, or endless (a value that holds a reference to itself).
class CReferenceCheck {
public:
    // Indexes the elements by id up front. Several elements may carry the same id, so each id maps
    // to a list.
    explicit CReferenceCheck(IXMLDOMNode* root) {
        if (IXMLDOMNodeListPtr values = root->selectNodes(L"//*[@id]")) {
            for (long i = 0; i < values->get_length(); ++i) {
                IXMLDOMElementPtr value(values->get_item(i));
                CString id;
                if (value && value->getAttribute(L"id", &id)) m_values[id.Str()].push_back(value);
            }
        }
    }
    // The size itself is dropped; what counts is whether computing it throws.
    void Check(IXMLDOMNode* root) { ElementSize(root, 0); }

private:
    [[noreturn]] static void Refuse() {
        // Uses the same text as the failure at the end of ResolveMultiRefsX, so callers see one
        // error for both.
        throw CGSoapServerException(L"Failed to resolve multi references in SOAP server response");
    }
    // Both operands have already been held to the bound, so the sum cannot wrap around before it
    // is compared.
    std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
        if (a + b > kMaxResolvedNodes) Refuse();
        return a + b;
    }
    // An element counts as 1 plus its content. For a reference such as href="#id1" the content is
    // that of the values named id1, and its own children are ignored.
    std::uint64_t ElementSize(IXMLDOMNode* element, int depth) {
        if (depth > kMaxResolvedDepth) Refuse();
        CString href;
        IXMLDOMElementPtr e(element);
        if (e && e->getAttribute(L"href", &href) && href.Left(1) == L"#") return Add(1, ReferenceSize(href.Mid(1), depth));
        return Add(1, ContentSize(element, depth));
    }
    std::uint64_t ContentSize(IXMLDOMNode* parent, int depth) {
        std::uint64_t size = 0;
        for (IXMLDOMNodePtr child = parent->get_firstChild(); child; child = child->get_nextSibling())
            size = Add(size, child->get_nodeType() == NODE_ELEMENT ? ElementSize(child, depth + 1) : 1);
        return size;
    }
    // Sizes are remembered per id, so a value is walked once however often it is referenced. If v1
    // holds one text node its size is 1; v2 with two references to v1 has 2 * (1 + 1) = 4; v3 with
    // two references to v2 has 2 * (1 + 4) = 10. An id that no element carries counts as 0.
    std::uint64_t ReferenceSize(const CString& id, int depth) {
        const auto known = m_sizes.find(id.Str());
        if (known != m_sizes.end()) {
            if (known->second == kResolving) Refuse();
            return known->second;
        }
        // Marks the id as in progress before its content is walked. Meeting the mark again further
        // down means the value contains itself.
        m_sizes[id.Str()] = kResolving;
        std::uint64_t size = 0;
        const auto values = m_values.find(id.Str());
        if (values != m_values.end())
            for (const IXMLDOMNodePtr& value : values->second) size = Add(size, ContentSize(value, depth + 1));
        m_sizes[id.Str()] = size;
        return size;
    }

    // Far above kMaxResolvedNodes, so it cannot be mistaken for a real size.
    static constexpr std::uint64_t kResolving = ~std::uint64_t(0);
    std::map<std::wstring, std::vector<IXMLDOMNodePtr>> m_values;
    std::map<std::wstring, std::uint64_t> m_sizes;
};

// Falls back to the number when the error has no description, for example "HRESULT 0x80004003" for
// E_POINTER.
CString ComText(const _com_error& e) {
    CString d = e.Description();
    if (d.IsEmpty()) d = FormatString(L"HRESULT 0x%08X", static_cast<unsigned>(e.Error()));
    return d;
}

} // namespace

CGSoapServer::CGSoapServer(CString url, bool logRequests, CString logFolder)
    : m_url(std::move(url)), m_logFolder(std::move(logFolder)), m_log(logRequests) {
    CGTerminateMgr::Register(this);
    // An unexpected URL is logged but not refused; the object is still constructed. The test
    // covers both http and https.
    if (m_url.Left(4) != L"http" && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13363,
                        NGEventLog::CMessage(L"Soapserver's url not in expected format (https://<url>): %1") << m_url);
}

CGSoapServer::~CGSoapServer() { Terminate(); }

// After this, requests are refused until InitX runs again. The style sheet is released too and
// would be loaded afresh by the next ResolveMultiRefsX.
void CGSoapServer::Terminate() {
    m_initialised = false;
    m_stylesheet = IXMLDOMElementPtr();
}

// The library key is optional: if it cannot be opened, the defaults set here apply. m_verifyAlways
// is read at this point, so changing it later has no effect before the next InitX.
void CGSoapServer::InitX(CString user, CString password, long timeoutMs) {
    CString caFile, insecureHost;
    DWORD maxReplyBytes = kDefaultMaxReplyBytes;
    CGKey key;
    if (key.OpenVestral()) {
        key.GetTagCString(&caFile, L"SoapCAFile", true);
        if (!m_verifyAlways) key.GetTagCString(&insecureHost, L"SoapInsecureHost");
        key.GetTagDWORD(&maxReplyBytes, L"SoapMaxReplyBytes");
    }
    // A configured 0 means the default, not an unlimited reply.
    m_maxReplyBytes = maxReplyBytes > 0 ? maxReplyBytes : kDefaultMaxReplyBytes;
    m_caFile = caFile.ToUtf8();
    m_insecureHost = insecureHost.ToUtf8();
    m_timeoutMs = timeoutMs;
    m_user = std::move(user);
    m_password = std::move(password);
    m_initialised = true;
}

std::string CGSoapServer::GetContentType() const {
    if (!HasAttachments()) return "text/xml";
    return "multipart/related; boundary=" + m_boundary + "; type=\"text/xml\"";
}

// UTF-8 whatever the locale, so that names and passwords of any script
// arrive intact; the envelope's own declaration (if any) is left as it is.
std::string CGSoapServer::GetBody(const CString& xml) {
    const std::string text = xml.ToUtf8();
    std::string body;
    if (!HasAttachments()) {
        body = text + "\r\n";
    } else {
        // In the multipart form the envelope is the first part and the attachments follow in the
        // order they were added. The boundary must not occur inside a part, or the receiver would
        // end that part early.
        body = "\r\n--" + m_boundary + "\r\n";
        body += "Content-Type: text/xml\r\n\r\n";
        body += text + "\r\n";
        for (const auto& a : m_attachments) {
            body += "--" + m_boundary + "\r\n";
            body += "Content-Type: " + a->contentType + "\r\n";
            body += "Content-ID: <" + a->contentId + ">\r\n\r\n";
            body += a->content + "\r\n";
        }
        // The two trailing hyphens mark the end of the last part.
        body += "--" + m_boundary + "--\r\n";
    }
    // Attachments belong to a single request. They are gone once the body is built, even if the
    // post then fails, so a retry has to add them again.
    m_attachments.clear();
    return body;
}

void CGSoapServer::AddSoapNamespacesX(IXMLDOMDocument2* document) {
    // The new prefixes are added to those already registered, which would be lost if the property
    // were simply set.
    const CString current = document->getProperty(L"SelectionNamespaces");
    document->setProperty(L"SelectionNamespaces", current + kNamespaces);
}

// Cuts the envelope out of whatever surrounds it, such as the part headers of a multipart reply.
// The 19 is the length of the closing tag: with begin 100 and end 500, 419 bytes are kept. When
// the soapenv tags are not found, the whole reply goes to the parser.
IXMLDOMDocument2Ptr CGSoapServer::GetResponse(const std::string& raw) {
    std::string text = raw;
    const auto begin = text.find("<soapenv:Envelope");
    const auto end = text.find("</soapenv:Envelope>");
    if (begin != std::string::npos && end != std::string::npos && end > begin)
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text.substr(begin, end + 19 - begin);
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, true);
    AddSoapNamespacesX(document);
    // Strip the declaration: the text is handed over already decoded.
    CString xml = CString::FromUtf8(text);
    if (!document->loadXML(xml)) {
        CString shown = xml.Left(kShownReplyChars);
        if (xml.GetLength() > kShownReplyChars)
            shown += FormatString(L"... (%u bytes in all)", static_cast<unsigned>(raw.size()));
        throw CGSoapInvalidResponse(L"SOAP response is invalid XML: " + shown);
    }
    return document;
}

// A null node means there was no fault and gives an empty string, so a successful request clears
// the caller's strings.
CString CGSoapServer::GetFaultString(IXMLDOMNode* fault) {
    if (!fault) return CString();
    IXMLDOMNodePtr node = fault->selectSingleNode(L"faultstring");
    if (!node) throw CGSoapInvalidResponse(L"SOAP response contains a fault without faultstring");
    return node->get_text();
}

CString CGSoapServer::GetFaultCode(IXMLDOMNode* fault) {
    if (!fault) return CString();
    IXMLDOMNodePtr node = fault->selectSingleNode(L"faultcode");
    if (!node) throw CGSoapInvalidResponse(L"SOAP response contains a fault without faultcode");
    return node->get_text();
}

IXMLDOMDocument2Ptr CGSoapServer::DoRequestX(IXMLDOMDocument* request, CString* faultString, CString* faultCode) {
    CString text;
    try {
        // Thrown as a COM error so that the handler below reports a null request like a failed
        // serialisation, with the URL in the message.
        if (!request) throw _com_error(E_POINTER);
        text = request->get_xml();
    } catch (const _com_error& e) {
        throw CGSoapServerException(L"Failed to do a request on the soap server " + m_url + L": " + ComText(e));
    }
    return DoRequestTextX(text, faultString, faultCode);
}

// Returns normally for a SOAP fault too, so callers have to look at faultString and faultCode. COM
// errors and memory shortage are turned into CGSoapServerException.
IXMLDOMDocument2Ptr CGSoapServer::DoRequestTextX(const CString& request, CString* faultString, CString* faultCode) {
    try {
        if (!m_initialised || !faultString || !faultCode) throw _com_error(E_POINTER);
        NPlat::SHttpPost post;
        post.url = m_url.ToUtf8();
        post.user = m_user.ToUtf8();
        post.password = m_password.ToUtf8();
        post.timeoutMs = m_timeoutMs;
        post.caFile = m_caFile;
        post.insecureHost = m_insecureHost;
        post.maxReplyBytes = m_maxReplyBytes;
        // Must come before GetBody, which empties the attachment list; afterwards the header would
        // announce plain text/xml for a multipart body.
        post.headers.push_back("Content-Type: " + GetContentType());
        post.headers.push_back("SOAPAction: \"\"");
        post.body = GetBody(request);
        if (m_log) {
            CFile log;
            // modeCreate empties an existing file, so the log holds the latest request body. A log
            // that cannot be opened or written does not stop the request.
            if (log.Open(m_logFolder + L"\\soap_request.log", CFile::modeCreate | CFile::modeWrite)) {
                try {
                    log.Write(post.body.data(), static_cast<UINT>(post.body.size()));
                } catch (CFileException* e) {
                    e->Delete();
                }
            }
        }
        NPlat::SHttpReply reply;
        long error = 0;
        std::string errorText;
        if (!NPlat::HttpPost(post, reply, &error, &errorText)) {
            if (error == NPlat::kHttpNameNotResolved)
                throw CGSoapConnectionFailed(L"Unable to connect to soap server " + m_url + L": did you run ProxyCfg?");
            throw CGSoapServerException(L"Failed to do a request on the soap server " + m_url + L": " +
                                        CString::FromUtf8(errorText));
        }
        // SOAP 1.1 sends faults with status 500, so that reply is parsed as well; other codes
        // carry no envelope to expect.
        if (reply.status != 200 && reply.status != 500)
            throw CGSoapRequestFailed(FormatString(L"SOAP request failed: %d", static_cast<int>(reply.status)));
        IXMLDOMDocument2Ptr response = GetResponse(reply.body);
        IXMLDOMNodePtr body = response->selectSingleNode(L"/soapenv:Envelope/soapenv:Body");
        if (!body) throw CGSoapInvalidResponse(L"SOAP response does not contain a body");
        IXMLDOMNodePtr fault = body->selectSingleNode(L"soapenv:Fault");
        *faultString = GetFaultString(fault.GetInterfacePtr());
        *faultCode = GetFaultCode(fault.GetInterfacePtr());
        return response;
    } catch (const _com_error& e) {
        throw CGSoapServerException(L"Failed to do a request on the soap server " + m_url + L": " + ComText(e));
    } catch (const std::bad_alloc&) {
        throw CGSoapServerException(L"Failed to do a request on the soap server " + m_url +
                                    L": not enough memory for the response");
    }
}

// The style sheet is loaded on first use and kept until Terminate. The response must come from a
// document whose references are still unresolved.
IXMLDOMNodePtr CGSoapServer::ResolveMultiRefsX(IXMLDOMDocument* response) {
    if (!m_stylesheet) {
        const CString path = NGUserInfo::GetApplicationDataURL() + L"\\SoapRefResolve.xsl";
        try {
            IXMLDOMDocument2Ptr xsl = NGXml::CreateDocumentX(path, false, true, true);
            m_stylesheet = xsl->get_documentElement();
        } catch (const _com_error&) {
            throw CGSoapServerException(L"Error reading SOAP xsl file: " + path);
        }
        if (!m_stylesheet) throw CGSoapServerException(L"Error reading SOAP xsl file: " + path);
    }
    IXMLDOMElementPtr result;
    try {
        // The check has to precede the transformation, which would otherwise expand the references
        // with no limit on size or nesting.
        if (IXMLDOMElementPtr root = response->get_documentElement()) CReferenceCheck(root).Check(root);
        IXMLDOMDocumentPtr sheet = m_stylesheet->get_ownerDocument();
        result = NGXml::TransformX(sheet.GetInterfacePtr(), response->get_documentElement().GetInterfacePtr(), false);
    } catch (const _com_error&) {
        // Clearing the result lets one throw below cover both a COM error and a transformation
        // that yields nothing.
        result = IXMLDOMElementPtr();
    }
    if (!result) throw CGSoapServerException(L"Failed to resolve multi references in SOAP server response");
    if (m_log) NGXml::SaveNode(m_logFolder + L"\\SOAP_resolved.xml", result.GetInterfacePtr());
    return IXMLDOMNodePtr(result);
}
