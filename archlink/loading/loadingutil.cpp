/*
 * Gives the loading code its shared helpers for log entries, XML lookups, container paths and the
 * first image of a patient tree. They keep no state between calls. ContainerFilePath has the name
 * checked by CheckFileNameX before it cuts it into folders.
 */
#include "archlink/loading/loadingutil.h"

#include "archlink/loading/pacsstudyloader.h"
#include "basecraft/sysutil.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

#include <set>
#include <string>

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
    const CString text = IXMLDOMNodePtr(element)->get_xml();
    // The first space, slash or closing bracket ends the element's name; the collected
    // declarations go in at that point.
    const int nameEnd = text.FindOneOf(L" />");
    if (text.Left(1) != L"<" || nameEnd < 0) return text;
    // The declarations of the element and its ancestors, the nearest first:
    // the element's own stand in its text already.
    std::set<std::wstring> declared;
    CString declarations;
    bool own = true;
    for (IXMLDOMNodePtr node = element; node && node->get_nodeType() == NODE_ELEMENT; node = node->get_parentNode()) {
        IXMLDOMNamedNodeMapPtr attributes = node->get_attributes();
        for (long i = 0; attributes && i < attributes->get_length(); ++i) {
            IXMLDOMNodePtr attribute = attributes->get_item(i);
            const CString name = attribute->get_nodeName();
            if (name != L"xmlns" && name.Left(6) != L"xmlns:") continue;
            // The insert has to come before the test of own: it records the element's own
            // declarations without adding them again. An ancestor's binding of the same prefix
            // then fails the insert, as a repeated attribute would make the text ill-formed.
            if (!declared.insert(name.GetString()).second || own) continue;
            declarations += L" " + attribute->get_xml();
        }
        own = false;
    }
    return text.Left(nameEnd) + declarations + text.Mid(nameEnd);
}

void CheckFileNameX(const CString& name) {
    if (name.IsEmpty() || name.Find(L'\\') >= 0 || name.Find(L'/') >= 0 || name.Find(L"..") >= 0)
        throw CStudyLoaderException(L"Image file name is no plain file name: " + name);
}

CString ContainerFilePath(const CString& cad, const CString& name) {
    CheckFileNameX(name);
    // For the name "012345ghijklmnopqrs" the folders below cad are "ghij" and "klmnopqr", followed
    // by the whole name.
    return cad + L"\\" + name.Mid(6, 4) + L"\\" + name.Mid(10, 8) + L"\\" + name;
}

// The result points into the tree, so it may be used only while patient lives.
CDImage* FirstImage(CDPatient* patient) {
    if (!patient || patient->GetStudyCount() < 1) return nullptr;
    CDStudy* study = patient->GetStudy(0);
    if (study->GetSeriesCount() < 1) return nullptr;
    CDSeries* series = study->GetSeries(0);
    return series->GetImageCount() < 1 ? nullptr : series->GetImage(0);
}

} // namespace NPacsLoading
