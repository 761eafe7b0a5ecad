// Writes the key-image note prototype, the root content of a new note in
// DICOM-XML, to the file named by the argument; the build puts it beside
// the libraries as "KeyNotePrototype.xml".
#include "basecraft/xmlutil.h"
#include "modelcore/keynote.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keynote_prototype <output.xml>\n");
        return 2;
    }
    try {
        NDcm::CSet set;
        CDKeyNote::InitDocumentContent(&set);
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
        IXMLDOMElementPtr root = NDcm::Dcm2Xml(set, document, CBitMaskT<unsigned long>());
        if (!root) return 1;
        document->appendChild(root);
        document->save(CString::FromUtf8(argv[1]));
    } catch (const _com_error&) {
        std::fprintf(stderr, "keynote_prototype: XML error\n");
        return 1;
    }
    return 0;
}
