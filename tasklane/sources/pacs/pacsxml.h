// NPacsXml: finding PACS elements by the value of an attribute. Values come
// from users, the PACS and the lookup table, so they never become part of
// a path expression: the path selects the candidates and the value is
// compared here, whole and case-sensitive, as an XPath predicate would.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NPacsXml {

// The first element, in document order, of those the path selects from the
// context whose attribute equals the value; an element without the
// attribute never matches. Null when none does. A null context raises
// E_POINTER.
IXMLDOMElementPtr FindByAttribute(IXMLDOMNode* context, const CString& path, const CString& attribute,
                                  const CString& value);
// The attribute's text; empty when the node has none or is no element.
CString GetAttributeText(IXMLDOMNode* node, const CString& name);
// The element's XML text as a document of its own would write it, with
// the namespace declarations it inherits from its ancestors, so that the
// text parses by itself.
CString GetStandaloneXml(IXMLDOMNode* element);

} // namespace NPacsXml
