/*
 * Translates between the PACS's XML and the attributes kept in data sets. For a worklist it looks
 * up the user's entry in the log-on response and builds a query request from it; for a worklist
 * node it records availability and exam notes, which IsNotOnline and HasExamNotes read back later.
 * The remaining helpers pick the exam key out of a node reference, expand the work folder and turn
 * typed text into DICOM codes. The functions keep no state of their own.
 */
#include "tasklane/sources/pacs/pacsutils.h"

#include "archlink/session/nexdatarequest.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "tagstream/net/command.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "tasklane/sources/pacs/pacsrequesttemplates.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsxml.h"

namespace NPacsUtils {

IXMLDOMDocument2Ptr CreateWorklistQueryTemplate(IXMLDOMNode* logonResponse, const CString& worklistId) {
    IXMLDOMElementPtr worklist =
        NPacsXml::FindByAttribute(logonResponse, L"./nexdata:worklist", L"wlid", worklistId);
    if (!worklist) {
        NGEventLog::LogIf(NGEventLog::Error, 13415, [&] {
            return NGEventLog::CMessage(L"User is not allowed to create a worklist with id: %1") << worklistId;
        });
        return nullptr;
    }
    const CString wlclass = NPacsXml::GetAttributeText(worklist, L"wlclass");
    const CString name = NPacsXml::GetAttributeText(worklist, L"name");

    IXMLDOMDocument2Ptr request = NPacsRequest::Load(NPacsRequest::kQueryWorklist);
    IXMLDOMElementPtr queryWorklist(request->selectSingleNode(L"//nexdata:nexdatarequest/nexdata:queryworklist"));
    SetWorklistAttributes(queryWorklist, worklistId, wlclass, name, CString());

    // Only query fields that carry a name attribute are taken, since the name is all that is
    // copied into the request. Two such fields named A and B give two val elements, in that order.
    // A worklist without any still yields a usable request.
    IXMLDOMNodeListPtr fields = worklist->selectNodes(L".//nexdata:query/nexdata:queryField[@name]");
    for (long i = 0; fields && i < fields->get_length(); ++i) {
        // The element must be created in the Nexdata namespace. One without a namespace would not
        // count as a nexdata element beside its parent and could not be found by a path such as
        // nexdata:val.
        IXMLDOMElementPtr val(request->createNode(NODE_ELEMENT, L"val", NNexdata::kNamespace));
        val->setAttribute(L"name", NPacsXml::GetAttributeText(fields->get_item(i), L"name"));
        queryWorklist->appendChild(val);
    }
    return request;
}

void SetWorklistAttributes(IXMLDOMElement* queryWorklist, const CString& wlid, const CString& wlclass,
                           const CString& name, const CString& queryname) {
    IXMLDOMElementPtr element(queryWorklist);
    element->setAttribute(L"wlid", wlid);
    element->setAttribute(L"name", name);
    element->setAttribute(L"wlclass", wlclass);
    element->setAttribute(L"queryname", queryname);
}

bool IsNotOnline(const NDcm::CSet& set) {
    const CString availability = set.GetString(NPacsTags::kInstanceAvailability);
    return !availability.IsEmpty() && availability != NDcm::STR_AVAILABLE_ONLINE;
}

std::unique_ptr<NDcm::CSet> CreateStudyKeys(const NDcm::CSet& set) {
    auto keys = std::make_unique<NDcm::CSet>();
    keys->InsertValue(NPacsTags::kNodeRef, set.GetString(NPacsTags::kNodeRef));
    keys->InsertValue(NPacsTags::kStudyStatusId, set.GetString(NPacsTags::kStudyStatusId));
    return keys;
}

bool HasExamNotes(const NDcm::CSet& set) { return set.GetString(NPacsTags::kExamNotesFlag) == L"Y"; }

void SetAvailabilityAndExamNotes(NDcm::CSet* set, IXMLDOMNode* node) {
    IXMLDOMNodePtr context(node);
    // Only a loc child whose n is 1 makes the study on-line; a node with just a loc of n 2, or
    // with no loc at all, is recorded as near-line.
    const bool online = context->selectSingleNode(L"./nexdata:loc[@n='1']") != nullptr;
    set->InsertValue(NPacsTags::kInstanceAvailability,
                     online ? NDcm::STR_AVAILABLE_ONLINE : NDcm::STR_AVAILABLE_NEARLINE);
    // Both outcomes are written, so a value left in the set from an earlier node cannot survive.
    // HasExamNotes accepts exactly "Y" and treats a missing flag like "N".
    const bool notes = context->selectSingleNode(L"./nexdata:info[@name='getexamnotes']") != nullptr;
    set->InsertValue(NPacsTags::kExamNotesFlag, notes ? L"Y" : L"N");
}

CString GetWorkFolder() {
    CString folder = L"%DATADIR%\\work\\pacs";
    CGKey::ExpandString(&folder);
    return folder;
}

CString GetExamKey(const CString& nodeRef) {
    IXMLDOMDocument2Ptr document = NPacsRequest::CreateEmpty();
    if (!document->loadXML(nodeRef)) {
        NGEventLog::LogIf(NGEventLog::Error, 13418, [&] {
            return NGEventLog::CMessage(L"Failed to obtain exam key for noderef: %1") << nodeRef;
        });
        return CString();
    }
    // The prefix is the sender's choice; the attribute is eky of the PACS
    // product namespace.
    const CString product = NNexdata::GetProductNamespace();
    IXMLDOMNamedNodeMapPtr attributes = document->get_documentElement()->get_attributes();
    for (long i = 0; attributes && i < attributes->get_length(); ++i) {
        IXMLDOMNodePtr attribute = attributes->get_item(i);
        // Both the base name and the namespace must fit. XML default namespaces do not apply to
        // attributes, so an eky written without a prefix has no namespace and is passed over.
        if (attribute->get_baseName() == L"eky" && attribute->get_namespaceURI() == product)
            return attribute->get_text();
    }
    // A well-formed reference without the attribute also gives an empty text, but logs nothing.
    return CString();
}

CString FindDisplayString(const CString& value, NDcm::CTag tag) {
    RG<CString> displays;
    if (!NVevavAzo::GetDisplayStrings(&displays, tag)) return value;
    // Both sides are compared in upper case, while the display text is returned in its own
    // spelling.
    CString upper = value;
    upper.MakeUpper();
    for (const CString& display : displays) {
        CString candidate = display;
        candidate.MakeUpper();
        // With the displays Male and Female, the value "fem" becomes FEM, equals the first three
        // letters of FEMALE and returns "Female". Where several displays begin with the value, the
        // list order decides.
        if (candidate.Left(upper.GetLength()) == upper) return display;
    }
    return value;
}

CString ToDicomCode(const CString& value, NDcm::CTag tag) {
    CString stripped = value;
    // The asterisks have to go before the lookup: "fem*" is the beginning of no display text,
    // whereas "fem" can be completed. A value that matches nothing is passed to GetDicomString as
    // typed, less its asterisks.
    stripped.Remove(L'*');
    return NVevavAzo::GetDicomString(tag, FindDisplayString(stripped, tag));
}

} // namespace NPacsUtils
