// The requests of CClientPACS in the PACS data-request protocol: the
// filled worklist query, node references read from query keys, study
// data through the one-entry cache, exam notes and the fetch of a study.
#include "archlink/session/kelvisession.h"
#include "archlink/session/pacsexception.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsxml.h"

// Fills a deep copy of the template's root, so m_queryTemplate stays as it is for the next query.
// The keys with values become restrictions here; which attributes come back is settled later, when
// CreateSetFromWlNode goes through the keys again.
IXMLDOMElementPtr CClientPACS::CreateQueryRequest(const NDcm::CSet& keys) {
    IXMLDOMElementPtr request(m_queryTemplate->get_documentElement()->cloneNode(true));
    for (const NDcm::CElement& key : keys) {
        const NDcm::CTag tag = key.GetTag();
        // In DICOM, a key without a value asks for the attribute to be returned and matches
        // nothing, so it adds no restriction to the query.
        if (key.IsEmpty() || tag.IsPrivateCreator()) continue;
        // The study date has a lookup of its own for queries. Other tags are queried under the
        // same name by which CreateSetFromWlNode reads them from the answer.
        const CString field = tag == NPacsTags::kStudyDate ? GetLookupQueryField(tag) : GetLookupName(tag);
        if (field.IsEmpty()) continue;
        IXMLDOMElementPtr val = NPacsXml::FindByAttribute(request, L"nexdata:queryworklist/nexdata:val", L"name", field);
        // Only fields that the template already contains can be filled. For another field the
        // query goes out without that restriction, and a warning is logged.
        if (!val) {
            NGEventLog::LogIf(NGEventLog::Warning, 13452, [&] {
                return NGEventLog::CMessage(L"User is not allowed to use the query field %1 (matches dicom tag %2)")
                       << field << tag.ToString();
            });
            continue;
        }
        val->put_text(ToPacsQueryValue(key.GetValue().GetUnformattedString(), tag));
    }
    return request;
}

// Parses the key's text as an XML document and returns its root, or null with the reason logged
// when the text is empty or not well formed. Callers append a deep clone, which leaves the parsed
// document whole.
IXMLDOMElementPtr CClientPACS::GetNodeRefElement(const NDcm::CSet& keys) {
    const CString nodeRef = keys.GetString(NPacsTags::kNodeRef);
    if (nodeRef.IsEmpty()) {
        NGEventLog::LogIf(NGEventLog::Error, 13454,
                          [] { return NGEventLog::CMessage(L"Noderef missing for query"); });
        return nullptr;
    }
    IXMLDOMDocument2Ptr document = NPacsRequest::CreateEmpty();
    if (!document->loadXML(nodeRef)) {
        NGEventLog::LogIf(NGEventLog::Error, 13455, [&] {
            return NGEventLog::CMessage(L"Noderef in query has incorrect syntax: %1") << nodeRef;
        });
        return nullptr;
    }
    return document->get_documentElement();
}

IXMLDOMNodePtr CClientPACS::GetStudyData(const NDcm::CSet& keys) {
    const CString nodeRef = keys.GetString(NPacsTags::kNodeRef);
    if (nodeRef.IsEmpty()) return nullptr;
    // The text of the node reference is the cache key. Asking for A twice in a row costs one
    // request; A, B, A costs three, because B's answer replaces A's.
    if (nodeRef == m_studyDataCache.GetNodeRef()) return m_studyDataCache.GetResponse();
    IXMLDOMElementPtr element = GetNodeRefElement(keys);
    if (!element) return nullptr;
    IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kGetStudyData);
    request->selectSingleNode(L"nexdata:nexdatarequest/nexdata:getstudydata")->appendChild(element->cloneNode(true));
    // Send runs before Set, so an exception from Send leaves the earlier entry untouched.
    m_studyDataCache.Set(nodeRef, Send(request));
    return m_studyDataCache.GetResponse();
}

// Exam notes are optional to the caller: a refused request or a COM error is logged and gives
// null, whereas GetStudyData and FetchStudy let exceptions from Send pass through.
IXMLDOMNodePtr CClientPACS::RequestExamNotes(const CString& nodeRef) {
    try {
        IXMLDOMDocument2Ptr parsed = NPacsRequest::CreateEmpty();
        if (!parsed->loadXML(nodeRef)) {
            NGEventLog::LogIf(NGEventLog::Error, 13458, [&] {
                return NGEventLog::CMessage(L"Noderef in query is no valid xml: %1") << nodeRef;
            });
            return nullptr;
        }
        IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kExamNotes);
        request->selectSingleNode(L"nexdata:nexdatarequest/nexdata:getinfo")
            ->appendChild(parsed->get_documentElement()->cloneNode(true));
        return Send(request);
    } catch (const CPACSRequestFailed& e) {
        NGEventLog::LogIf(NGEventLog::Warning, 13459, [&] {
            return NGEventLog::CMessage(L"PACS: Failed to obtain exam notes for study %1: %2") << nodeRef << e;
        });
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13460, [&] {
            return NGEventLog::CMessage(L"PACS: Failed to obtain exam notes for study %1: %2") << nodeRef << e;
        });
    }
    return nullptr;
}

// False means that the keys held no usable node reference. True means that both requests went
// through without an exception, not that the data is online: the status only decides whether the
// information entry is logged.
bool CClientPACS::FetchStudy(const NDcm::CSet& keys) {
    IXMLDOMElementPtr element = GetNodeRefElement(keys);
    if (!element) return false;
    IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kFetch);
    IXMLDOMElementPtr action(request->selectSingleNode(L"nexdata:nexdatarequest/nexdata:doaction"));
    action->appendChild(element->cloneNode(true));
    Send(request);
    // The same document is sent a second time. With this attribute on the action, its answer is
    // read as the fetch status.
    action->setAttribute(L"checkfetchstatus", L"checkfetchstatus");
    IXMLDOMNodePtr status = Send(request);
    if (status && status->selectSingleNode(L"//nexdata:fetchresponse[@stsStat='Y']"))
        NGEventLog::LogIf(NGEventLog::Information, 13461,
                          [] { return NGEventLog::CMessage(L"Fetched data now online"); });
    return true;
}
