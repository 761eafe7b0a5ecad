// libFuzzer target over DICOM-XML reading: any bytes, parsed as an XML
// document, are read as a data set or as a DICOMDIR record tree, and what
// was read is written as XML again. Built with -DLV_FUZZ=ON by clang
// (scripts/fuzz.sh); the corpus, seeded by dicomxml_seeds with our XML of
// pydicom's files, lives outside the repository.
#include "basecraft/xmlutil.h"
#include "tagstream/dicomdir.h"
#include "tagstream/dicomxml.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
    if (!document->loadXML(CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)))) return 0;
    IXMLDOMElementPtr root = document->get_documentElement();
    if (!root) return 0;
    if (root->get_baseName() == L"dirnode") {
        NDcm::CDicomDir dir(CString(L"/nonexistent"));
        if (NDcm::Xml2Dcm(&dir, root)) NDcm::Dcm2Xml(static_cast<const NDcm::CDicomDir&>(dir), document);
        return 0;
    }
    if (const std::unique_ptr<NDcm::CSet> set = NDcm::Xml2Dcm(root))
        NDcm::Dcm2Xml(*set, document, CBitMaskT<unsigned long>::FromBits(3));
    return 0;
}
