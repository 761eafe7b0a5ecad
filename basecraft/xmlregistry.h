// NGXMLRegDoc: registry keys as XML and back. A key is a "key" element
// (attribute "name") holding "tag" elements for its values (attributes
// "name" and "type", the registry type as a decimal number) and "key"
// elements for its sub-keys. Strings are the element's text, numbers eight
// lower-case hexadecimal digits, binary values "%02x " per byte, and
// multi-strings one "line" element per string with the string in a CDATA
// section. An import merges into what is there and deletes nothing.
#pragma once

#include "basecraft/registry.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NGXMLRegDoc {

// Appends to parent the chain of the key's ancestors as "key" elements and,
// at its end, the key with its values and (all, or as empty elements when
// not recursive) its sub-keys.
bool RegistryToXML(IXMLDOMElement* parent, const CGRegKey& key, bool recursive);
// Imports a "key" element whose name is a full key path, with everything below it.
bool XMLToRegistry(IXMLDOMElement* keyElement);
// Imports the "tag" children of node (and with recursive its "key"
// children) into the key at keyPath, created when missing.
bool XMLToRegistry(IXMLDOMNode* node, CString keyPath, bool recursive);
// The same into a key the caller has opened; text is not used.
bool XMLToRegistry(IXMLDOMNode* node, CGRegKey key, CString text, bool recursive);
// Writes one "tag" element as a value of the key; other types than
// string, binary, number and multi-string are skipped.
void SetRegValueFromNode(CGRegKey* key, IXMLDOMElement* tag);

// The value encodings, shared with the configuration document.
CString BinaryToText(const RG<BYTE>& bytes);
void TextToBinary(const CString& text, RG<BYTE>* bytes);
CString DwordToText(DWORD value);
DWORD TextToDword(const CString& text);
int TextToType(const CString& text);

} // namespace NGXMLRegDoc
