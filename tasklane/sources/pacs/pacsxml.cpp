/*
 * Reads attributes and single elements from PACS documents, using smart pointers to query each
 * node for its element interface.
 */
#include "tasklane/sources/pacs/pacsxml.h"

#include "tasklane/sources/pacs/pacsrequesttemplates.h"

namespace NPacsXml {

IXMLDOMElementPtr FindByAttribute(IXMLDOMNode* context, const CString& path, const CString& attribute,
                                  const CString& value) {
    IXMLDOMNodeListPtr candidates = IXMLDOMNodePtr(context)->selectNodes(path);
    for (long i = 0; candidates && i < candidates->get_length(); ++i) {
        IXMLDOMElementPtr element(candidates->get_item(i));
        CString text;
        // The result of getAttribute is tested as well as the text: a missing attribute leaves the
        // text empty and would otherwise match an empty search value.
        if (element && element->getAttribute(attribute, &text) && text == value) return element;
    }
    return nullptr;
}

CString GetAttributeText(IXMLDOMNode* node, const CString& name) {
    IXMLDOMElementPtr element(node);
    CString text;
    if (element) element->getAttribute(name, &text);
    return text;
}

CString GetStandaloneXml(IXMLDOMNode* element) {
    IXMLDOMDocument2Ptr document = NPacsRequest::CreateEmpty();
    // appendChild moves a node instead of copying it, so the element leaves the tree it belonged
    // to.
    document->appendChild(IXMLDOMNodePtr(element));
    return document->get_documentElement()->get_xml();
}

} // namespace NPacsXml
