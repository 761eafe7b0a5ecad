// What the borrowed translation lookups need of the foundation library's
// XML helpers: an empty document made over the platform's DOM. It stands
// in for the foundation library's header when ThumbSheet compiles them in.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NGXml {

// A new document, loaded from path unless it is empty; throws _com_error
// when it cannot be made or loaded. Never validates.
IXMLDOMDocument2Ptr CreateDocumentX(CString path, bool validate, bool freeThreaded, bool useSchemaCache);

} // namespace NGXml
