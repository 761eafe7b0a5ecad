// CClientPACS: the client of a study source of type "PACS", one worklist
// of a PACS reached through a logged-on session. Here: its members, the
// PACS lookup table that translates between DICOM attributes and the
// PACS's fields and values, the requests of the PACS data-request protocol
// and the worklist queries that turn PACS worklist nodes into DICOM result
// sets, the study, series and image queries of a known study, its loaders
// and savers. Requests run on the calling thread; the client takes no lock.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"
#include "tagstream/tag.h"
#include "tasklane/sources/connectionquery.h"
#include "tasklane/sources/pacs/pacsstudydatacache.h"
#include "tasklane/sources/source.h"

#include <memory>
#include <vector>

class CKelviSession;
class CPacsStudyLoaderImpl;
class CPacsStudySaver;
class IRisList;

namespace NDcm {
class CSet;
}

class CClientPACS : public IConnectionQuery {
public:
    // The roles every read of the PACS demands, and those of writing to it.
    static constexpr const wchar_t* kReadRoles = L"StudyViewer|StudyCreator|StudyModifier";
    static constexpr const wchar_t* kWriteRoles = L"StudyCreator|StudyModifier";

    // Closed: no session, no template, no lookup table.
    CClientPACS(IRisList* ownerList, const CSource& source, CGUID clientUid);
    // Drops the session, which logs it off.
    ~CClientPACS() override;
    CClientPACS(const CClientPACS&) = delete;
    CClientPACS& operator=(const CClientPACS&) = delete;

    // --- IConnectionQuery.
    // Drops the session (it logs off).
    bool Close() override;
    bool HasViewPermission() override;
    bool IsOpen() override { return m_session != nullptr; }
    // Set by a query the PACS answered with "no results" (server code 10
    // or 24) until the next worklist query.
    bool IsLimitedQueryResult() override { return m_limitedResult; }
    bool Authenticate() override;
    // A new session each time: kept only when the log-on response offers
    // the user the source's worklist and the lookup table loads.
    bool Open() override;
    void DetachList() override {}
    // The reply limit is the PACS's own: maxReplies is not used.
    bool Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) override;
    // Empty for a study that is not on-line, or whose node reference
    // neither the item nor the PACS knows.
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    // Empties the study-data cache first; nothing is sent until Save.
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    // True once every study was offered to the PACS, false when no
    // exam-notes handler took them or a request failed.
    bool Fetch(const RGR<IRisStudy>& studies) override;

    // --- Lookup table ("PACSLookupTable.xml" in the application data).
    // Whether a table is held; a file that cannot be loaded raises _com_error.
    bool LoadLookupTable();
    // The table's entry of the tag (first in document order); null, the tag
    // reported, when it has none.
    IXMLDOMElementPtr FindLookupElement(NDcm::CTag tag);
    // The entry's name / queryfield attribute; empty without either.
    CString GetLookupName(NDcm::CTag tag);
    CString GetLookupQueryField(NDcm::CTag tag);
    // Replaces the tag's PACS value in the set by its DICOM value; false,
    // the set unchanged, when the table has no entry or no pair.
    bool PacsToDicom(NDcm::CSet& set, NDcm::CTag tag);
    // The PACS value of a DICOM value (or of a display text typed for it);
    // the value itself when the table has no entry or no pair.
    CString DicomToPacs(const CString& value, NDcm::CTag tag);
    // Dates as one-day ranges, coded values through the table, "*" as "%".
    CString ToPacsQueryValue(const CString& value, NDcm::CTag tag);
    // The transition that reaches the Study Status ID value; empty
    // (13466 or 13467 logged) when the table has none.
    CString GetTransition(const CString& status);
    bool IsTagReported(NDcm::CTag tag) const;
    // Warn once per tag and query (13450, 13451).
    void ReportMissingTag(NDcm::CTag tag);
    void ReportMissingValue(NDcm::CTag tag, const CString& value);

    // --- Data requests.
    // A filled copy of the query template's request element.
    IXMLDOMElementPtr CreateQueryRequest(const NDcm::CSet& keys);
    // The parsed (3115,1701) of the keys; null, logged, when missing or no XML.
    IXMLDOMElementPtr GetNodeRefElement(const NDcm::CSet& keys);
    // The getstudydata answer for the keys' node reference, from the cache
    // when it was the last one asked for; null without a usable reference.
    IXMLDOMNodePtr GetStudyData(const NDcm::CSet& keys);
    // The getinfo answer; null, logged, when the reference is no XML or the
    // exchange fails.
    IXMLDOMNodePtr RequestExamNotes(const CString& nodeRef);
    // Asks for the study to be brought on-line, then once for its state;
    // false only without a usable node reference.
    bool FetchStudy(const NDcm::CSet& keys);

    // --- Worklist queries. Session and XML exceptions pass to the caller;
    // results appended before one stay in the list.
    bool QueryByLevel(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results);
    bool QueryWorklist(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results);
    bool ExpandWorklistNode(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results);
    // One set per wlnode of the answer; false at the first node without a
    // node reference.
    bool ReadWorklistNodes(IXMLDOMNode* response, const NDcm::CSet& keys, RGQ<NDcm::CSet>* results);
    std::unique_ptr<NDcm::CSet> CreateSetFromWlNode(IXMLDOMNode* node, const NDcm::CSet& keys);
    bool AddNodeRef(IXMLDOMNode* node, NDcm::CSet* set);

    // --- Study data of a known study (one getstudydata answer).
    // The keys with their node reference settled: the given one, the keys'
    // own, the cached study's, or the part of a "UID\\noderef" study UID
    // after the backslash (the set's study UID then empty).
    bool PrepareStudyDataKeys(NDcm::CSet* prepared, CString* nodeRef, const NDcm::CSet& keys);
    // The study (one set, completed from the worklist when the study data
    // lacks asked attributes) or its series.
    bool QueryStudyData(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, bool seriesLevel, const CString& nodeRef);
    // The images of the keys' series, or their thumbnails when the keys
    // ask for an Icon Image Sequence.
    bool QueryImages(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results);
    // One set per element; false at the first without a readable dicom:set.
    bool ReadDataNodes(const std::vector<IXMLDOMNodePtr>& nodes, const CString& nodeRef, RGQ<NDcm::CSet>* results,
                       const CGUID& parentSeries, bool images);
    static void CollectImageUIDs(IXMLDOMNode* series, const NDcm::CSet& keys, RG<CGUID>* uids);
    bool ReadThumbnails(RGQ<NDcm::CSet>* results, IXMLDOMNode* series, const RG<CGUID>& uids);
    CPacsStudyLoaderImpl& GetThumbnailLoader();

    // What the loaders and savers of the client send through; null while
    // the client is closed.
    CKelviSession* GetSession() const { return m_session.get(); }
    const CGUID& GetClientUid() const { return m_clientUid; }
    IRisList* GetOwnerList() const { return m_ownerList; }

private:
    friend struct CClientPACSTestAccess;
    // The session, or E_POINTER while the client is closed.
    CKelviSession& Session() const;
    IXMLDOMNodePtr Send(IXMLDOMDocument* request) const;

    CPacsStudyDataCache m_studyDataCache;
    std::unique_ptr<CKelviSession> m_session;
    bool m_limitedResult = false;
    CSource m_source;
    RG<NDcm::CTag> m_reportedTags;
    IXMLDOMDocument2Ptr m_queryTemplate;
    IXMLDOMDocument2Ptr m_lookupTable;
    // Shared only so that the client is destroyed without the loader's
    // class: nothing but the client holds it.
    std::shared_ptr<CPacsStudyLoaderImpl> m_thumbnailLoader;
    CGUID m_clientUid;
    IRisList* m_ownerList;
};
