// Seeds of the DICOM-XML fuzz target: each Part 10 file named on the
// command line, read by our stream, written as XML (binary values and the
// first frame in base64) into the folder named first.
#include "basecraft/xmlutil.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <string>

int main(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        NDcm::CSet set;
        NDcm::PART10INFO info;
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        if (!strm.Open(CString::FromUtf8(argv[i])) || !strm.ReadPart10Header(&info, nullptr) ||
            !strm.ReadSet(&set, 0xFFFFFFFF))
            continue;
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
        IXMLDOMElementPtr element = NDcm::Dcm2Xml(set, document, CBitMaskT<unsigned long>::FromBits(3));
        if (!element) continue;
        document->appendChild(element);
        const std::string name = std::string(argv[i]).substr(std::string(argv[i]).rfind('/') + 1);
        document->save(CString::FromUtf8(std::string(argv[1]) + "/" + name + ".xml"));
    }
    return 0;
}
