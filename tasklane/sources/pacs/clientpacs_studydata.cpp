// The queries of CClientPACS that one getstudydata answer serves: the
// study with its attributes (completed from the worklist where the study
// data lacks them), its series, their images and image thumbnails. Series
// and images are chosen by comparing their uid attribute in code: a UID of
// the keys is never written into a path.
#include "archlink/session/kelvisession.h"
#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/dicomxml.h"
#include "tagstream/net/command.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "tasklane/sources/pacs/pacsstudyloaderimpl.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"
#include "tasklane/sources/pacs/pacsxml.h"

namespace {

constexpr NDcm::CTag kSopInstanceUid{0x0008, 0x0018};
constexpr NDcm::CTag kStudyDescription{0x0008, 0x1030};
constexpr NDcm::CTag kPatientName{0x0010, 0x0010};
constexpr NDcm::CTag kSeriesInstanceUid{0x0020, 0x000E};
constexpr NDcm::CTag kIconSequence{0x0088, 0x0200};
// Group 0x3115 is odd, which marks a private tag in DICOM. ReadDataNodes stores the image's imgref
// XML under it.
constexpr NDcm::CTag kImageReference{0x3115, 0x1702};

// Copies the list in its order, so that a whole selection and one filtered in code reach
// ReadDataNodes as the same type.
std::vector<IXMLDOMNodePtr> ToVector(IXMLDOMNodeList* list) {
    std::vector<IXMLDOMNodePtr> nodes;
    for (long i = 0; i < list->get_length(); ++i) nodes.push_back(list->get_item(i));
    return nodes;
}

// Whether the study's set holds every attribute the keys ask for.
bool HoldsEveryKey(const NDcm::CSet& study, const NDcm::CSet& keys) {
    for (const NDcm::CElement& key : keys) {
        const NDcm::CTag tag = key.GetTag();
        // The query level and the node reference steer the query, and a private creator only
        // reserves a block of tags, so none of them counts as a missing attribute.
        if (tag.IsPrivateCreator() || tag == NPacsTags::kQueryLevel || tag == NPacsTags::kNodeRef) continue;
        // Presence is enough: an attribute that is there with an empty value counts as held.
        if (study.FindTag(tag) == study.end()) return false;
    }
    return true;
}

} // namespace

// Finds the node reference in a fixed order: the one handed in, the one in the keys, the cached
// one if the study UID matches, and last the part behind a backslash in the UID text. If none of
// them applies the result is false, and prepared is then a plain copy of the keys.
bool CClientPACS::PrepareStudyDataKeys(NDcm::CSet* prepared, CString* nodeRef, const NDcm::CSet& keys) {
    prepared->Copy(keys);
    if (nodeRef->IsEmpty()) *nodeRef = keys.GetString(NPacsTags::kNodeRef);
    if (nodeRef->IsEmpty()) {
        const CGUID studyUid = keys.GetUID(NPacsTags::kStudyInstanceUid);
        if (!studyUid.IsValid()) return false;
        // Lets a query that carries only the study UID reuse the study loaded last, without a new
        // request.
        if (studyUid == m_studyDataCache.GetStudyUid()) {
            *nodeRef = m_studyDataCache.GetNodeRef();
        } else {
            // A list may hand over "UID\noderef" as the study's UID.
            const CString text = studyUid.ToString();
            // With the text "1.2.3\REF" the backslash is at index 5, and Mid(6) yields "REF".
            // Without a backslash there is nothing to load by.
            const int slash = text.Find(L'\\');
            if (slash < 0) return false;
            *nodeRef = text.Mid(slash + 1);
            // The combined text is not a UID, so the key is emptied rather than passed on.
            prepared->InsertValue(NPacsTags::kStudyInstanceUid, CString());
        }
    }
    // GetStudyData reads the reference from the keys alone, so it is written back whichever way it
    // was found.
    prepared->InsertValue(NPacsTags::kNodeRef, *nodeRef);
    return true;
}

// On series level the result tells whether each chosen node could be read. On study level it is
// also true when the worklist supplied what the study data lacked. The results must come in empty
// on study level, because the size check and the access to the first entry apply to the whole
// list.
bool CClientPACS::QueryStudyData(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, bool seriesLevel,
                                 const CString& givenNodeRef) {
    NDcm::CSet prepared;
    CString nodeRef = givenNodeRef;
    if (!PrepareStudyDataKeys(&prepared, &nodeRef, keys)) return false;
    IXMLDOMNodePtr studyData = GetStudyData(prepared);
    if (!studyData) return false;
    // This only warns; the query goes on with the study data at hand.
    if (seriesLevel && NPacsUtils::IsNotOnline(prepared))
        NGEventLog::LogIf(NGEventLog::Warning, 13456, [] {
            return NGEventLog::CMessage(L"Query for series level data, while study is not on STS");
        });
    IXMLDOMNodeListPtr studies = studyData->selectNodes(L"//nexdata:getstudydataresponse/nexdata:study");
    std::vector<IXMLDOMNodePtr> nodes;
    if (seriesLevel) {
        const CGUID seriesUid = prepared.GetUID(kSeriesInstanceUid);
        IXMLDOMNodeListPtr series =
            studyData->selectNodes(L"//nexdata:getstudydataresponse/nexdata:study/nexdata:series");
        // Without a valid series UID in the keys, all series are taken; otherwise only those whose
        // uid attribute equals it.
        for (const IXMLDOMNodePtr& node : ToVector(series))
            if (!seriesUid.IsValid() || NPacsXml::GetAttributeText(node, L"uid") == seriesUid.ToString())
                nodes.push_back(node);
    } else {
        nodes = ToVector(studies);
    }
    const bool complete = ReadDataNodes(nodes, nodeRef, results, CGUID(), false);
    if (seriesLevel) return complete;

    if (results->GetSize() >= 2) {
        NGEventLog::LogIf(NGEventLog::Error, 13457,
                          [] { return NGEventLog::CMessage(L"GetInfo on study level returned multiple results"); });
        return false;
    }
    // If no set could be read, an empty one takes its place, so that the first entry used below
    // exists.
    if (results->GetSize() == 0) results->Add(std::make_unique<NDcm::CSet>());
    NDcm::CSet& study = *(*results)[0];
    // Availability is set only when asked for, and before HoldsEveryKey runs, which would
    // otherwise find it missing. A node whose set could not be read turns the answer from online
    // to nearline.
    if (prepared.FindTag(NPacsTags::kInstanceAvailability) != prepared.end())
        study.InsertValue(NPacsTags::kInstanceAvailability,
                          complete ? NDcm::STR_AVAILABLE_ONLINE : NDcm::STR_AVAILABLE_NEARLINE);
    if (complete && HoldsEveryKey(study, prepared)) return true;

    // The study data lacks attributes the keys ask for: the worklist has
    // them, found by description and patient name and told apart by exam key.
    IXMLDOMNodePtr studyNode = studies->get_item(0);
    if (!studyNode) NPlat::ThrowComError(E_POINTER, L"The study data holds no study.");
    NDcm::CSet worklistKeys;
    worklistKeys.Copy(prepared);
    // The study UID and, below, the node reference must go: with either of them QueryWorklist
    // would turn back to QueryStudyData instead of asking the worklist, and the two would call
    // each other without end.
    worklistKeys.RemoveValue(NPacsTags::kStudyInstanceUid);
    worklistKeys.InsertValue(kStudyDescription, NPacsXml::GetAttributeText(studyNode, L"descr"));
    worklistKeys.InsertValue(kPatientName, NPacsXml::GetAttributeText(studyNode, L"pnm"));
    worklistKeys.InsertValue(NPacsTags::kNodeRef, CString());
    RGQ<NDcm::CSet> found;
    if (!QueryWorklist(worklistKeys, &found)) return false;
    // Description and patient name can fit several studies, so the exam key of the node reference
    // decides. The first match is merged into the study's set; without a match the query fails.
    const CString examKey = NPacsUtils::GetExamKey(study.GetString(NPacsTags::kNodeRef));
    for (int i = 0; i < found.GetSize(); ++i) {
        const CString foundRef = found[i]->GetString(NPacsTags::kNodeRef);
        if (foundRef.IsEmpty() || NPacsUtils::GetExamKey(foundRef) != examKey) continue;
        for (auto it = found[i]->begin(); it != found[i]->end(); ++it) study.InsertValueFromSet(it, *found[i]);
        return true;
    }
    return false;
}

// Works on one series, and a UID that the study data does not contain is raised as a COM error
// rather than returned as false.
bool CClientPACS::QueryImages(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results) {
    NDcm::CSet prepared;
    CString nodeRef;
    if (!PrepareStudyDataKeys(&prepared, &nodeRef, keys)) return false;
    IXMLDOMNodePtr studyData = GetStudyData(prepared);
    if (!studyData) return false;
    const CGUID seriesUid = prepared.GetUID(kSeriesInstanceUid);
    IXMLDOMElementPtr series = NPacsXml::FindByAttribute(
        studyData, L"//nexdata:getstudydataresponse/nexdata:study/nexdata:series", L"uid", seriesUid.ToString());
    if (!series) NPlat::ThrowComError(E_POINTER, L"The study data holds no such series.");
    // The mere presence of the icon sequence among the keys, even without a value, switches from
    // image attributes to thumbnails.
    if (prepared.FindTag(kIconSequence) != prepared.end()) {
        RG<CGUID> uids;
        CollectImageUIDs(series, prepared, &uids);
        return ReadThumbnails(results, series, uids);
    }
    IXMLDOMNodeListPtr images = IXMLDOMNodePtr(series)->selectNodes(L"nexdata:img");
    return ReadDataNodes(ToVector(images), nodeRef, results, seriesUid, true);
}

// Stops at the first node without a readable dicom:set and returns false; sets added before it
// stay in the results. QueryStudyData relies on this to tell complete study data from incomplete.
// No nodes at all count as success.
bool CClientPACS::ReadDataNodes(const std::vector<IXMLDOMNodePtr>& nodes, const CString& nodeRef,
                                RGQ<NDcm::CSet>* results, const CGUID& parentSeries, bool images) {
    for (const IXMLDOMNodePtr& node : nodes) {
        IXMLDOMElementPtr dicomSet(node->selectSingleNode(L"dicom:set"));
        if (!dicomSet) return false;
        std::unique_ptr<NDcm::CSet> set = NDcm::Xml2Dcm(dicomSet);
        if (!set) return false;
        if (images) {
            IXMLDOMNodePtr imageRef = node->selectSingleNode(L"nexdata:imgref");
            // An image without a reference gets an empty value, so the attribute is present in
            // each image set.
            set->InsertValue(kImageReference, imageRef ? NPacsXml::GetStandaloneXml(imageRef) : CString());
            set->InsertValue(kSopInstanceUid, CGUID(NPacsXml::GetAttributeText(node, L"uid")));
        }
        // Each result carries the reference it was read by, so a later query built from it can
        // find the same study data again.
        set->InsertValue(NPacsTags::kNodeRef, nodeRef);
        if (parentSeries.IsValid()) set->InsertValue(kSeriesInstanceUid, parentSeries);
        results->Add(std::move(set));
    }
    return true;
}

// UIDs named in the keys take precedence and are not checked here; ReadThumbnails fails on one
// that the series lacks. Without any, all images of the series are taken in document order.
void CClientPACS::CollectImageUIDs(IXMLDOMNode* series, const NDcm::CSet& keys, RG<CGUID>* uids) {
    keys.GetValue(kSopInstanceUid, uids);
    if (uids->GetSize() > 0) return;
    IXMLDOMNodeListPtr images = IXMLDOMNodePtr(series)->selectNodes(L"nexdata:img");
    for (const IXMLDOMNodePtr& image : ToVector(images)) uids->Add(CGUID(NPacsXml::GetAttributeText(image, L"uid")));
}

// Gives one set per UID, in the order of the UIDs. The first image that cannot be found or loaded
// ends the loop with false, and the sets added so far remain.
bool CClientPACS::ReadThumbnails(RGQ<NDcm::CSet>* results, IXMLDOMNode* series, const RG<CGUID>& uids) {
    for (int i = 0; i < uids.GetSize(); ++i) {
        IXMLDOMElementPtr image = NPacsXml::FindByAttribute(series, L"nexdata:img", L"uid", uids[i].ToString());
        if (!image) return false;
        IXMLDOMNodePtr imageRef = image->selectSingleNode(L"nexdata:imgref");
        if (!imageRef) return false;
        std::unique_ptr<CDPatient> tree = GetThumbnailLoader().LoadThumbnail(imageRef);
        // The counts are tested from the outside in, so each first element is touched only after
        // its level is known to be filled.
        if (!tree || tree->GetStudyCount() == 0 || tree->GetStudy(0)->GetSeriesCount() == 0 ||
            tree->GetStudy(0)->GetSeries(0)->GetImageCount() == 0)
            return false;
        auto item = std::make_unique<NDcm::CSet>();
        tree->GetStudy(0)->GetSeries(0)->GetImage(0)->CopyValuesTo(item.get());
        auto sequence = std::make_unique<NDcm::CSequence>();
        // The thumbnail's values become the single item of the icon sequence, while the outer set
        // carries the UID of the image asked for.
        sequence->InsertSet(0, std::move(item));
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(kIconSequence, std::move(sequence));
        set->InsertValue(kSopInstanceUid, uids[i]);
        results->Add(std::move(set));
    }
    return true;
}

// The loader is created with the first thumbnail and kept in the member, so later thumbnails share
// it.
CPacsStudyLoaderImpl& CClientPACS::GetThumbnailLoader() {
    if (!m_thumbnailLoader) m_thumbnailLoader = std::make_shared<CPacsStudyLoaderImpl>(nullptr, nullptr, nullptr, this);
    return *m_thumbnailLoader;
}
