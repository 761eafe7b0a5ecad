#include "gatekeep/pacsauthority.h"

#include "authority/patientauthorityandid.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/services/soapcall.h"

#include <vector>

namespace {

constexpr const wchar_t* kDataRequestNamespace = L"x-schema:NexdataSchema.xml";

CString NodeText(IXMLDOMNode* node, const wchar_t* path, bool* missing) {
    IXMLDOMNodePtr found = node->selectSingleNode(path);
    if (!found) {
        *missing = true;
        return CString();
    }
    return found->get_text();
}

} // namespace

IXMLDOMDocument2Ptr CPacsAuthority::BuildNhsIdsRequestX(const CString& patientId, const CString& domain) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, false);
    // The fixed frame; the two values go in through the DOM.
    if (!document->loadXML(L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><nexdatarequest "
                           L"xmlns=\"x-schema:NexdataSchema.xml\"><getnhsids/></nexdatarequest>"))
        return nullptr;
    IXMLDOMNodePtr request = document->get_documentElement()->get_firstChild();
    for (const auto& [name, text] : {std::pair{L"patientid", patientId}, std::pair{L"nhsauthority", domain}}) {
        IXMLDOMNodePtr node = document->createNode(NODE_ELEMENT, name, kDataRequestNamespace);
        node->put_text(text);
        request->appendChild(node);
    }
    return document;
}

bool CPacsAuthority::ReadNhsIds(IXMLDOMDocument2* response, RGQ<CPatientAuthorityAndId>& ids,
                                CPatientAuthorityAndId& nhsId) {
    NSoapCall::AppendSelectionNamespaces(response, NSoapCall::Declaration(L"nexdata", kDataRequestNamespace));
    bool missing = false;
    std::vector<CPatientAuthorityAndId> found;
    IXMLDOMNodeListPtr nodes =
        response->selectNodes(L"/nexdata:nexdataresponse/nexdata:allpatientids/nexdata:patientid");
    for (long i = 0; nodes && i < nodes->get_length(); ++i) {
        IXMLDOMNodePtr node = nodes->get_item(i);
        CPatientAuthorityAndId id;
        id.m_authority = NodeText(node, L"./nexdata:authority", &missing);
        id.m_identifier = NodeText(node, L"./nexdata:identifier", &missing);
        found.push_back(id);
    }
    CPatientAuthorityAndId nhs;
    IXMLDOMNodePtr number = response->selectSingleNode(L"/nexdata:nexdataresponse/nexdata:nhspatientid");
    if (number && !number->get_text().IsEmpty()) {
        nhs.m_authority = NodeText(response, L"/nexdata:nexdataresponse/nexdata:nhspatientlocalauthority", &missing);
        nhs.m_identifier = number->get_text();
    }
    if (missing) return false;
    for (CPatientAuthorityAndId& id : found) ids.Add(std::make_unique<CPatientAuthorityAndId>(id));
    nhsId = nhs;
    return true;
}
