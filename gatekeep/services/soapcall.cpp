#include "gatekeep/services/soapcall.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/soap.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/services/securitynamespaces.h"
#include "platform/com.h"

#include <climits>
#include <cwctype>

namespace NSoapCall {

namespace {

using namespace NSecurityNamespaces;

// A new element of no namespace below parent; null, logged, when the
// document refuses it.
IXMLDOMElementPtr NewParameterElement(IXMLDOMNode* parent, const CString& name) {
    try {
        IXMLDOMDocumentPtr document = parent->get_ownerDocument();
        IXMLDOMElementPtr element = document->createNode(NODE_ELEMENT, name, CString());
        parent->appendChild(element);
        return element;
    } catch (const _com_error&) {
        NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
            return NGEventLog::CMessage(L"Unable to create xml element %1 in webservice request") << name;
        });
        return IXMLDOMElementPtr();
    }
}

} // namespace

bool InitSoap(CGSoapServer& soap, long timeoutMs, int logId) {
    try {
        soap.SetVerifyAlways();
        soap.InitX(CString(), CString(), timeoutMs);
        return true;
    } catch (const CGSoapServerException& e) {
        NGEventLog::LogIf(NGEventLog::Error, logId, [&] {
            return NGEventLog::CMessage(L"An exception occurred while initializing soap server: %1") << e.ToString();
        });
        return false;
    }
}

IXMLDOMElementPtr NewEnvelopeX(IXMLDOMDocument2Ptr* document, const CString& typesNamespace) {
    *document = NGXml::CreateDocumentX(CString(), false, true, false);
    IXMLDOMElementPtr envelope = (*document)->createNode(NODE_ELEMENT, L"soap:Envelope", kSoapEnvelope);
    const bool encoded = !typesNamespace.IsEmpty();
    if (encoded) {
        envelope->setAttribute(L"xmlns:soapenc", kSoapEncoding);
        envelope->setAttribute(L"xmlns:tns", typesNamespace);
        envelope->setAttribute(L"xmlns:types", typesNamespace + L"/encodedTypes");
        envelope->setAttribute(L"xmlns:xsi", kSchemaInstance);
        envelope->setAttribute(L"xmlns:xsd", kSchema);
    }
    (*document)->appendChild(envelope);
    IXMLDOMElementPtr body = (*document)->createNode(NODE_ELEMENT, L"soap:Body", kSoapEnvelope);
    envelope->appendChild(body);
    if (encoded) body->setAttribute(L"soap:encodingStyle", kSoapEncoding);
    return body;
}

IXMLDOMElementPtr AddOperationX(IXMLDOMNode* body, const CString& name, const CString& namespaceUri) {
    IXMLDOMDocumentPtr document = body->get_ownerDocument();
    IXMLDOMElementPtr operation = document->createNode(NODE_ELEMENT, name, namespaceUri);
    body->appendChild(operation);
    return operation;
}

void AddParameter(IXMLDOMNode* parent, const CString& name, const CString& type, const CString& value) {
    IXMLDOMElementPtr element = NewParameterElement(parent, name);
    if (!element) return;
    if (!type.IsEmpty()) element->setAttribute(L"xsi:type", type);
    if (!value.IsEmpty()) element->put_text(value);
}

void AddArrayParameter(IXMLDOMNode* parent, const CString& name, const CString& itemType, const CString& value) {
    IXMLDOMElementPtr array = NewParameterElement(parent, name);
    if (!array) return;
    if (!itemType.IsEmpty()) array->setAttribute(L"soapenc:Array", itemType + L"[1]");
    IXMLDOMElementPtr item = NewParameterElement(array, itemType);
    if (!item) {
        parent->removeChild(array);
        return;
    }
    if (!value.IsEmpty()) item->put_text(value);
}

void AppendSelectionNamespaces(IXMLDOMDocument2* document, const CString& declarations) {
    document->setProperty(L"SelectionNamespaces", document->getProperty(L"SelectionNamespaces") + L" " + declarations);
}

CString Declaration(const wchar_t* prefix, const CString& uri) {
    const wchar_t quote = uri.Find(L'\'') >= 0 ? L'"' : L'\'';
    return CString(L"xmlns:") + prefix + L"=" + quote + uri + quote;
}

void ResolveReferencesX(CGSoapServer& soap, IXMLDOMDocument2* response) {
    IXMLDOMElementPtr resolved(soap.ResolveMultiRefsX(response));
    if (!resolved) throw CGSoapServerException(L"Failed to resolve multi references in SOAP server response");
    response->putref_documentElement(resolved);
}

IXMLDOMDocument2Ptr Exchange(CGSoapServer& soap, IXMLDOMDocument* request, bool resolveReferences,
                             const CString& responseDeclarations, const SOperationTexts& texts) {
    CString faultString, faultCode;
    IXMLDOMDocument2Ptr response;
    try {
        response = soap.DoRequestX(request, &faultString, &faultCode);
        if (resolveReferences) ResolveReferencesX(soap, response);
        AppendSelectionNamespaces(response, responseDeclarations);
    } catch (const CGSoapServerException& e) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          [&] { return NGEventLog::CMessage(texts.soapException) << e.ToString(); });
        return IXMLDOMDocument2Ptr();
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          [&] { return NGEventLog::CMessage(texts.otherException) << e.ToString(); });
        return IXMLDOMDocument2Ptr();
    }
    if (!faultString.IsEmpty() || !faultCode.IsEmpty()) {
        NGEventLog::LogIf(NGEventLog::Error, -1,
                          [&] { return NGEventLog::CMessage(texts.fault) << faultCode << faultString; });
        return IXMLDOMDocument2Ptr();
    }
    return response;
}

CString GetNodeText(IXMLDOMNode* node, const CString& path) {
    if (IXMLDOMNodePtr found = node ? node->selectSingleNode(path) : IXMLDOMNodePtr()) return found->get_text();
    NGEventLog::LogIf(NGEventLog::Information, -1, [&] {
        return NGEventLog::CMessage(L"Unable to find xml element %1 in webservice response") << path;
    });
    return CString();
}

CString LookupMapValue(IXMLDOMNode* node, const CString& key) {
    if (IXMLDOMNodeListPtr items = node ? node->selectNodes(L"item") : IXMLDOMNodeListPtr()) {
        for (long i = 0; i < items->get_length(); ++i) {
            IXMLDOMNodePtr item = items->get_item(i);
            IXMLDOMNodePtr first = item->get_firstChild();
            if (!first || first->get_text().CompareNoCase(key) != 0) continue;
            if (IXMLDOMNodePtr last = item->get_lastChild()) return last->get_text();
        }
    }
    NGEventLog::LogIf(NGEventLog::Information, -1, [] {
        return NGEventLog::CMessage(L"Unable to find xml element %1 in webservice response") << L"item";
    });
    return CString();
}

void ReadTextList(IXMLDOMNode* node, const CString& path, RG<CString>* list) {
    list->RemoveAll();
    if (IXMLDOMNodeListPtr nodes = node ? node->selectNodes(path) : IXMLDOMNodeListPtr())
        for (long i = 0; i < nodes->get_length(); ++i) list->Add(nodes->get_item(i)->get_text());
}

bool SameText(const CString& text, const wchar_t* value) { return text.CompareNoCase(value) == 0; }

long ReadNumber(const CString& text, long factor) {
    int i = 0;
    const int n = text.GetLength();
    while (i < n && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // Whatever the server sends, the product stays a long: past its range
    // the extreme value of that sign.
    long long number = 0;
    for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const int digit = text[i] - L'0';
        number = number > (LLONG_MAX - digit) / 10 ? LLONG_MAX : number * 10 + digit;
    }
    if (negative) number = -number;
    long long product = 0;
    if (__builtin_mul_overflow(number, static_cast<long long>(factor), &product))
        product = (number < 0) != (factor < 0) ? LLONG_MIN : LLONG_MAX;
    if (product > LONG_MAX) return LONG_MAX;
    if (product < LONG_MIN) return LONG_MIN;
    return static_cast<long>(product);
}

} // namespace NSoapCall
