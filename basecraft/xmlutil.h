// NGXml: how the system creates, loads, transforms, inspects and saves XML
// documents, and checks signed XML files. CreateDocumentX is the one way
// documents are made. GetAttribute, SetText, GetNodePath and SaveNode log
// COM errors and give an empty result; CheckHashCode turns every failure
// into false; the other functions let a _com_error through.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <iosfwd>

namespace NGXml {

// While set, every request to validate is taken as one not to.
void SetNeverValidate(bool never);

// A new document; unless path is empty, the file loaded into it. A file
// that cannot be loaded is logged with the parser's reason and raised as
// 0x80070002 (file not found), whatever the reason.
IXMLDOMDocument2Ptr CreateDocumentX(CString path, bool validate, bool freeThreaded, bool useSchemaCache);
bool IsFreeThreadedDOMDocumentX(IXMLDOMDocument* document);
// The document element of a new document holding the result; empty
// (logged) when the result has none.
IXMLDOMElementPtr TransformX(IXMLDOMDocument* stylesheet, IXMLDOMElement* source, bool validate);

CString GetAttribute(IXMLDOMNode* node, CString name, bool missingAllowed = false);
void SetAttribute(IXMLDOMNode* node, CString name, CString value);
void SetText(IXMLDOMNode* node, CString text);
// A readable path: each step the node's name and its first attribute,
// e.g. /registry/key[@name="B"].
CString GetNodePath(IXMLDOMNode* node);
void SaveNode(CString path, IXMLDOMNode* node);

// The text that signatures cover: "<" and the name, then the content in
// order (child elements recursively, text and CDATA), then the attributes
// sorted by name as "&name=value" (a default namespace declaration left
// out), then ">".
CString GetStringRepresentation(IXMLDOMElement* element);
// An indented copy of the element, the named elements' text in CDATA sections.
IXMLDOMDocument2Ptr IndentXml(IXMLDOMElement* element, bool freeThreaded, CString cdataElements);

// Whether the "code" attribute of the element that path selects is an RSA
// signature of the document's canonical text (with "code" emptied, which
// the document keeps), checked with the signed-XML public key.
bool CheckHashCode(IXMLDOMDocument* document, CString path);
// That key: the library key's "SignedXmlPublicKey" when set, else the
// built-in one (an RSA public-key blob in base64).
CString GetSignedXmlPublicKey();
CString GetBuiltInSignedXmlPublicKey();

// The parse error as its stream output writes it.
CString FormatParseError(IXMLDOMParseError* error);

} // namespace NGXml

std::wostream& operator<<(std::wostream& os, IXMLDOMParseError* error);
