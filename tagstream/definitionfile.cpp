#include "tagstream/definitionfile.h"

#include "basecraft/xmlutil.h"

namespace NDcm {

IXMLDOMDocument2Ptr LoadDefinitionFile(const CString& path, bool validate, bool freeThreaded, const wchar_t* prefix,
                                       const wchar_t* uri) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, validate, freeThreaded, true);
    // The file's own binding, not one a schema of the data folder may have
    // given the same prefix.
    document->setProperty(L"SelectionNamespaces", CString(L"xmlns:") + prefix + L"='" + uri + L"'");
    return document;
}

} // namespace NDcm
