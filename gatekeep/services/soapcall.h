// NSoapCall: what the clients of the PACS security web services share:
// requests built as DOM documents (every value an element's text, so that
// no value can change a request), the exchange through CGSoapServer with
// its failures logged, and the readers of answers (paths, Apache SOAP maps,
// lists of texts).
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

class CGSoapServer;

namespace NSoapCall {

// The log texts of an operation: an exception of the SOAP client and any
// other failure of the foundation ("%1" its text), a SOAP fault ("%1" the
// fault code, "%2" the fault string).
struct SOperationTexts {
    const wchar_t* soapException;
    const wchar_t* otherException;
    const wchar_t* fault;
};

// Certificates are always checked (no test-host exemption: the requests
// carry credentials). False, with the error logged (under logId), when the
// client cannot be set up.
bool InitSoap(CGSoapServer& soap, long timeoutMs, int logId = -1);

// A new document holding a SOAP envelope; returns its body. With a types
// namespace: the SOAP-encoded envelope (prefixes soap, soapenc, tns and
// types, xsi, xsd) whose body names the SOAP encoding; without: the plain
// envelope that declares soap only.
IXMLDOMElementPtr NewEnvelopeX(IXMLDOMDocument2Ptr* document, const CString& typesNamespace);
// The operation element in its namespace, appended to the body: a prefixed
// name declares its prefix, an unprefixed one the default namespace.
IXMLDOMElementPtr AddOperationX(IXMLDOMNode* body, const CString& name, const CString& namespaceUri);
// A parameter element of no namespace: typed ("xsi:type") unless the type
// is empty, the value as its text unless the value is empty.
void AddParameter(IXMLDOMNode* parent, const CString& name, const CString& type, const CString& value);
// A one-item array parameter: "soapenc:Array" = itemType + "[1]", holding
// one element named itemType with the value.
void AddArrayParameter(IXMLDOMNode* parent, const CString& name, const CString& itemType, const CString& value);

// Sends the request; with resolveReferences, puts the answer's multiRef
// values in place of their references; appends the declarations to the
// answer's selection namespaces. Null when it failed or the answer is a
// SOAP fault (logged as an error with the operation's texts). Errors of
// the DOM itself pass to the caller.
IXMLDOMDocument2Ptr Exchange(CGSoapServer& soap, IXMLDOMDocument* request, bool resolveReferences,
                             const CString& responseDeclarations, const SOperationTexts& texts);
// The answer's document element replaced by its copy with the multiRef
// references resolved. CGSoapServerException when they cannot be.
void ResolveReferencesX(CGSoapServer& soap, IXMLDOMDocument2* response);
void AppendSelectionNamespaces(IXMLDOMDocument2* document, const CString& declarations);
// One declaration "xmlns:prefix='uri'" of a selection-namespaces list.
CString Declaration(const wchar_t* prefix, const CString& uri);

// The text of the node at the path below node; empty, with an information
// line naming the path, when there is none.
CString GetNodeText(IXMLDOMNode* node, const CString& path);
// The value of an Apache SOAP map (the "item" children of node: the key
// first, the value last) whose key equals key, ignoring case; empty, with
// an information line, when no item has that key.
CString LookupMapValue(IXMLDOMNode* node, const CString& key);
// The texts of every node at the path, in document order.
void ReadTextList(IXMLDOMNode* node, const CString& path, RG<CString>* list);
// Answers are compared without regard to case.
bool SameText(const CString& text, const wchar_t* value);
// A decimal number as the C library's atol reads it (leading blanks, a
// sign, digits; no digits give 0), times factor, kept within long's range.
long ReadNumber(const CString& text, long factor);

} // namespace NSoapCall
