/*
 * Builds the request skeleton from the top down: the root with its attributes first, then its two
 * empty children.
 */
#include "gatekeep/authrequest.h"

#include "basecraft/xmlutil.h"
#include "gatekeep/services/securitynamespaces.h"

namespace NAuthenticationRequest {

IXMLDOMDocument2Ptr CreateX() {
    const CString schema = NSecurityNamespaces::Read().authenticationSchema;
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, false);
    IXMLDOMElementPtr root = document->createNode(NODE_ELEMENT, L"authentication", schema);
    root->setAttribute(L"method", L"SPINE");
    root->setAttribute(L"xmlns:xsi", NSecurityNamespaces::kSchemaInstance);
    document->appendChild(root);
    // Each element is created with the schema namespace explicitly, because a DOM child does not
    // inherit its parent's; without it the element would be in no namespace.
    IXMLDOMElementPtr credentials = document->createNode(NODE_ELEMENT, L"credentials", schema);
    credentials->setAttribute(L"encrypted", L"false");
    root->appendChild(credentials);
    root->appendChild(document->createNode(NODE_ELEMENT, L"client", schema));
    return document;
}

} // namespace NAuthenticationRequest
