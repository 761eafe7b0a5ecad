/*
 * Turns constant request text into a fresh DOM document, so that callers can fill in attributes
 * without touching the shared text.
 */
#include "tasklane/sources/pacs/pacsrequesttemplates.h"

#include "basecraft/xmlutil.h"

namespace NPacsRequest {

IXMLDOMDocument2Ptr CreateEmpty() { return NGXml::CreateDocumentX(CString(), false, true, true); }

IXMLDOMDocument2Ptr Load(const wchar_t* templateText) {
    IXMLDOMDocument2Ptr document = CreateEmpty();
    // loadXML reports bad XML only through its return value, so the failure becomes an exception
    // here.
    if (!document->loadXML(templateText))
        NPlat::ThrowComError(E_FAIL, L"PACS request template does not load: " +
                                         NGXml::FormatParseError(document->get_parseError()));
    return document;
}

} // namespace NPacsRequest
