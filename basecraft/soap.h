// CGSoapServer: posts SOAP 1.1 requests to one web-service endpoint over
// HTTP or HTTPS and hands back the response envelope with the fault string
// and code of a SOAP fault; optional MIME attachments, a request log and
// the resolution of SOAP-encoded multi-reference values.
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CGSoapServerException : public CGException {
public:
    explicit CGSoapServerException(const CString& message) : CGException(message) {}
    CGSoapServerException(const CGSoapServerException&) = default;
    CGException* CreateCopy() const override { return new CGSoapServerException(*this); }
};

class CGSoapConnectionFailed : public CGSoapServerException {
public:
    explicit CGSoapConnectionFailed(const CString& message) : CGSoapServerException(message) {}
    CGSoapConnectionFailed(const CGSoapConnectionFailed&) = default;
    CGException* CreateCopy() const override { return new CGSoapConnectionFailed(*this); }
};

class CGSoapRequestFailed : public CGSoapServerException {
public:
    explicit CGSoapRequestFailed(const CString& message) : CGSoapServerException(message) {}
    CGSoapRequestFailed(const CGSoapRequestFailed&) = default;
    CGException* CreateCopy() const override { return new CGSoapRequestFailed(*this); }
};

class CGSoapInvalidResponse : public CGSoapServerException {
public:
    explicit CGSoapInvalidResponse(const CString& message) : CGSoapServerException(message) {}
    CGSoapInvalidResponse(const CGSoapInvalidResponse&) = default;
    CGException* CreateCopy() const override { return new CGSoapInvalidResponse(*this); }
};

class CGSoapServer : public CGTerminateable {
public:
    struct SAttachment {
        std::string contentType;
        std::string contentId; // without angle brackets
        std::string content;
    };

    CGSoapServer(CString url, bool logRequests, CString logFolder);
    CGSoapServer(const CGSoapServer&) = delete;
    CGSoapServer& operator=(const CGSoapServer&) = delete;
    ~CGSoapServer() override;

    // Certificates are verified against the system's trust store plus the
    // library key's "SoapCAFile"; only the host named by "SoapInsecureHost"
    // (meant for test servers) goes unchecked.
    void InitX(CString user, CString password, long timeoutMs);
    // Every certificate is checked, "SoapInsecureHost" or not: for clients
    // whose requests carry other people's credentials. Call before InitX.
    void SetVerifyAlways() { m_verifyAlways = true; }
    IXMLDOMDocument2Ptr DoRequestX(IXMLDOMDocument* request, CString* faultString, CString* faultCode);
    // The same with the request already written out, for services that
    // want their envelopes in one exact form; the text goes out as it is.
    IXMLDOMDocument2Ptr DoRequestTextX(const CString& request, CString* faultString, CString* faultCode);
    IXMLDOMNodePtr ResolveMultiRefsX(IXMLDOMDocument* response);
    void SetMimeBoundary(std::string boundary) { m_boundary = std::move(boundary); }
    void AddAttachment(std::unique_ptr<SAttachment> attachment) { m_attachments.push_back(std::move(attachment)); }
    void Terminate() override;

    static void AddSoapNamespacesX(IXMLDOMDocument2* document);

private:
    std::string GetContentType() const;
    std::string GetBody(const CString& xml);
    IXMLDOMDocument2Ptr GetResponse(const std::string& text);
    static CString GetFaultString(IXMLDOMNode* fault);
    static CString GetFaultCode(IXMLDOMNode* fault);
    bool HasAttachments() const { return !m_attachments.empty(); }

    bool m_initialised = false;
    bool m_verifyAlways = false;
    long m_timeoutMs = 0;
    std::size_t m_maxReplyBytes = 0;
    std::string m_caFile;
    std::string m_insecureHost;
    IXMLDOMElementPtr m_stylesheet;
    CString m_url;
    CString m_user;
    CString m_password;
    std::string m_boundary = "MIME_boundary";
    CString m_logFolder;
    bool m_log = false;
    std::vector<std::unique_ptr<SAttachment>> m_attachments;
};
