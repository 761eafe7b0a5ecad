/*
 * Creates a DOM document through the platform, switches off asynchronous loading, validation and
 * external entities before any load, and reports failed creation or loading by throwing
 * _com_error.
 */
#include "basecraft/xmlutil.h"

namespace NGXml {

IXMLDOMDocument2Ptr CreateDocumentX(CString path, bool, bool freeThreaded, bool) {
    IXMLDOMDocument2Ptr document;
    const HRESULT hr = NPlat::CreateDOMDocument(freeThreaded, &document);
    if (FAILED(hr)) throw _com_error(hr);
    document->put_async(false);
    document->put_validateOnParse(false);
    document->put_resolveExternals(false);
    if (!path.IsEmpty() && !document->load(path)) throw _com_error(E_FAIL);
    return document;
}

} // namespace NGXml
