#include "archlink/loading/loadingutil.h"

#include "archlink/loading/pacsstudyloader.h"
#include "basecraft/sysutil.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

namespace NPacsLoading {

void LogIfOn(NGEventLog::EKind kind, int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(kind)) NGEventLog::Log(kind, id, message);
}

CString ComErrorText(const _com_error& e) {
    const CString description = e.Description();
    return description.IsEmpty() ? NGUtil::FormatHresult(e.Error()) : description;
}

IXMLDOMNodePtr SelectIfPresent(IXMLDOMNode* node, const CString& xpath) {
    return node ? node->selectSingleNode(xpath) : IXMLDOMNodePtr();
}

std::unique_ptr<NDcm::CSet> ReadElementSet(IXMLDOMNode* element) {
    IXMLDOMElementPtr set = IXMLDOMNodePtr(element)->selectSingleNode(L"dicom:set");
    return set ? NDcm::Xml2Dcm(set) : nullptr;
}

CString ElementXml(IXMLDOMNode* element) {
    CString text = IXMLDOMNodePtr(element)->get_xml();
    const int nameEnd = text.FindOneOf(L" />");
    if (text.Left(1) != L"<" || nameEnd < 0) return text;
    CString declarations;
    IXMLDOMNodeListPtr scope = element->selectNodes(L"namespace::*");
    for (long i = 0; scope && i < scope->get_length(); ++i) {
        const CString declaration = scope->get_item(i)->get_xml();
        if (declaration.Left(10) == L"xmlns:xml=") continue;
        const int equals = declaration.Find(L'=');
        const CString name = declaration.Left(equals + 1);
        // Declared on the element itself already.
        const int tagEnd = text.Find(L'>');
        if (text.Left(tagEnd).Find(L" " + name) >= 0) continue;
        declarations += L" " + declaration;
    }
    return text.Left(nameEnd) + declarations + text.Mid(nameEnd);
}

void CheckFileNameX(const CString& name) {
    if (name.IsEmpty() || name.Find(L'\\') >= 0 || name.Find(L'/') >= 0 || name.Find(L"..") >= 0)
        throw CStudyLoaderException(L"Image file name is no plain file name: " + name);
}

CString ContainerFilePath(const CString& cad, const CString& name) {
    CheckFileNameX(name);
    return cad + L"\\" + name.Mid(6, 4) + L"\\" + name.Mid(10, 8) + L"\\" + name;
}

CDImage* FirstImage(CDPatient* patient) {
    if (!patient || patient->GetStudyCount() < 1) return nullptr;
    CDStudy* study = patient->GetStudy(0);
    if (study->GetSeriesCount() < 1) return nullptr;
    CDSeries* series = study->GetSeries(0);
    return series->GetImageCount() < 1 ? nullptr : series->GetImage(0);
}

} // namespace NPacsLoading
