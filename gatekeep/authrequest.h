// The smart-card authentication document that a smart-card log-on request
// to the PACS authority is built on: "authentication" (method "SPINE") in
// the authentication-schema namespace, with an unencrypted "credentials"
// and a "client" element, both still empty.
#pragma once

#include "platform/xmldom.h"

namespace NAuthenticationRequest {

// A new document; the namespace is the "PACS" key's "AuthenticationSchemaNamespace".
IXMLDOMDocument2Ptr CreateX();

} // namespace NAuthenticationRequest
