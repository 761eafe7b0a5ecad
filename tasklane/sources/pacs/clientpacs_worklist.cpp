// The worklist queries of CClientPACS: patients and studies of the whole
// worklist (queryworklist), the studies below one patient node
// (expandwlnode), and the worklist nodes of an answer as DICOM result sets.
#include "archlink/session/kelvisession.h"
#include "basecraft/eventlog.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"
#include "tasklane/sources/pacs/pacsxml.h"

bool CClientPACS::QueryByLevel(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results) {
    // Cleared here and not in the methods below, because those call one another: a study query can
    // go from QueryWorklist to QueryStudyData and back to QueryWorklist, and still counts as one
    // query.
    m_reportedTags.RemoveAll();
    // The level must match one of the four texts exactly, including case; anything else is logged
    // and fails.
    const CString level = keys.GetString(NPacsTags::kQueryLevel);
    if (level == L"PATIENT") return QueryWorklist(keys, results);
    if (level == L"STUDY") {
        // A worklist of studies is queried whole; in a worklist of patients
        // the studies lie below the patient node.
        if (m_source.GetPacsWlID().Find(L"studies") >= 0) return QueryWorklist(keys, results);
        // Needs the patient's node reference in the keys; without it the expansion returns false.
        return ExpandWorklistNode(keys, results);
    }
    if (level == L"SERIES") return QueryStudyData(keys, results, true, CString());
    if (level == L"IMAGE") return QueryImages(keys, results);
    NGEventLog::LogIf(NGEventLog::Error, 13449, [&] {
        return NGEventLog::CMessage(L"study UID missing or empty in %1 level query") << level;
    });
    return false;
}

// Asks the worklist only when the keys identify no study. A node reference, or a study UID that
// the session can translate into one, leads to the study data instead. A UID without a reference
// gives true and no results: an empty answer, not a failure.
bool CClientPACS::QueryWorklist(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results) {
    CString nodeRef = keys.GetString(NPacsTags::kNodeRef);
    const CGUID studyUid = keys.GetUID(NPacsTags::kStudyInstanceUid);
    if (nodeRef.IsEmpty() && studyUid.IsValid()) {
        nodeRef = Session().ToNodeRef(studyUid);
        // The PACS does not know the study.
        if (nodeRef.IsEmpty()) return true;
    }
    // The reference is handed over separately, since it may come from the session and not be in
    // the keys.
    if (!nodeRef.IsEmpty()) return QueryStudyData(keys, results, false, nodeRef);
    IXMLDOMElementPtr request = CreateQueryRequest(keys);
    // Reset before the request, so that the flag of an earlier query does not carry over to this
    // one.
    m_limitedResult = false;
    return ReadWorklistNodes(Session().DoRequestTBR(request), keys, results);
}

// The worklist ID comes from the source, while class and name are taken from the query template,
// so both kinds of request refer to the same worklist.
bool CClientPACS::ExpandWorklistNode(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results) {
    IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kExpandWorklistNode);
    IXMLDOMElementPtr expand(request->selectSingleNode(L"//nexdata:expandwlnode"));
    IXMLDOMNodePtr query = m_queryTemplate->selectSingleNode(L"//nexdata:nexdatarequest/nexdata:queryworklist");
    const CString wlclass = NPacsXml::GetAttributeText(query, L"wlclass");
    const CString name = NPacsXml::GetAttributeText(query, L"name");
    NPacsUtils::SetWorklistAttributes(expand, m_source.GetPacsWlID(), wlclass, name, CString());
    IXMLDOMElementPtr nodeRef = GetNodeRefElement(keys);
    if (!nodeRef) return false;
    expand->appendChild(nodeRef->cloneNode(true));
    return ReadWorklistNodes(Send(request), keys, results);
}

// A null response or a node without a reference gives false; sets added before such a node stay in
// the results. An answer without worklist nodes is a success with nothing added.
bool CClientPACS::ReadWorklistNodes(IXMLDOMNode* response, const NDcm::CSet& keys, RGQ<NDcm::CSet>* results) {
    if (!response) return false;
    const bool studyLevel = keys.GetString(NPacsTags::kQueryLevel) == L"STUDY";
    // The leading dot keeps the search below the response node, at any depth.
    IXMLDOMNodeListPtr nodes = IXMLDOMNodePtr(response)->selectNodes(L".//nexdata:wlnode");
    for (long i = 0; i < nodes->get_length(); ++i) {
        IXMLDOMNodePtr node = nodes->get_item(i);
        std::unique_ptr<NDcm::CSet> set = CreateSetFromWlNode(node, keys);
        if (!AddNodeRef(node, set.get())) return false;
        // Availability, exam notes and the study status are filled in only for studies; patient
        // results go out as they were read.
        if (studyLevel) {
            NPacsUtils::SetAvailabilityAndExamNotes(set.get(), node);
            PacsToDicom(*set, NPacsTags::kStudyStatusId);
        }
        results->Add(std::move(set));
    }
    return true;
}

// The result mirrors the keys: each one except private creators gets an element with the VR of its
// key. If the keys ask for a name found in the node and for a tag without a lookup name, the set
// holds two elements, the second without a value.
std::unique_ptr<NDcm::CSet> CClientPACS::CreateSetFromWlNode(IXMLDOMNode* node, const NDcm::CSet& keys) {
    auto set = std::make_unique<NDcm::CSet>();
    for (const NDcm::CElement& key : keys) {
        const NDcm::CTag tag = key.GetTag();
        if (tag.IsPrivateCreator()) continue;
        NDcm::CValue value(key.GetVR());
        const CString field = GetLookupName(tag);
        if (!field.IsEmpty())
            if (IXMLDOMElementPtr val = NPacsXml::FindByAttribute(node, L"./nexdata:val", L"name", field))
                value.Set(val->get_text());
        set->InsertValueImpl(tag, &value, &keys);
    }
    return set;
}

bool CClientPACS::AddNodeRef(IXMLDOMNode* node, NDcm::CSet* set) {
    IXMLDOMNodePtr nodeRef = IXMLDOMNodePtr(node)->selectSingleNode(L"./nexdata:noderef");
    if (!nodeRef) {
        NGEventLog::LogIf(NGEventLog::Error, 13453, [&] {
            return NGEventLog::CMessage(L"Noderef is missing in worklist node: %1") << node->get_xml();
        });
        return false;
    }
    // Stored as XML that can stand alone, because GetNodeRefElement later parses this text as a
    // document of its own.
    set->InsertValue(NPacsTags::kNodeRef, NPacsXml::GetStandaloneXml(nodeRef));
    return true;
}
