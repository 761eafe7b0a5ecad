// CDcmWorkList: the DICOM Modality Worklist (list type 12): its query asks
// one DICOM node with one C-FIND of the Modality Worklist Information
// Model and turns every match into items, one per requested procedure;
// each item makes its patient and study from its own data, with no further
// traffic. The list is read-only: no loading, saving, deleting or fetching.
#pragma once

#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "tasklane/lists/queryinterfaces.h"

#include <memory>

class CMetaListItemDWL;
class CSource;

class CDcmWorkList : public CRRisWorkList {
public:
    explicit CDcmWorkList(const CMetaListItemDWL& definition);

    CString GetDescription() override { return m_description; }
    CGUID GetUID() override { return m_uid; }
    ERisListType GetListType() override { return m_type; }
    // Runs the query on the calling thread for the whole association; the
    // result collector is not used. The settings of the library key
    // "DICOM" bound it: "WorklistTimeout" (seconds the node may keep
    // silent, 30), "WorklistMaxAnswers" (50,000) and "WorklistMaxAnswerMB"
    // (100). Answers past a bound are refused with an error, those within
    // it kept and the list marked cut short; a key that the query's
    // character sets cannot write is refused with an error before anything
    // is sent.
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    // Queries again with the event's keys, less those that name the event.
    bool DoUpdate(const NDcm::CSet& event, RGR<IRisBase>* items, RGR<IRisBase>* changed) override;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override;
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase> item) override;
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }
    // The tags of the identifier, its sequences' items lifted to the top.
    const RG<unsigned long>& GetItemTags() override;
    // Appends the item; the number of items afterwards.
    int Add(ref_ptr<IRisWorkListItem> item) override;

    const CSource& GetSource() const { return *m_source; }

    // The C-FIND identifier of a query definition, into an empty set, in
    // the query's character sets (an empty (0008,0005) key without any).
    static void BuildQueryKeys(const NDcm::CSet& query, NDcm::CSet* keys);
    // The items of one response, added to the list.
    static void AddWorkListResponse(CDcmWorkList* list, const NDcm::CSet& response);
    // Copies the attributes of every item of every top-level sequence to
    // the top level; the sequences stay.
    static void FlattenSequences(NDcm::CSet* set);

protected:
    ~CDcmWorkList() override;

private:
    bool RunQuery(const NDcm::CSet& query);

    CString m_description;
    CGUID m_uid;
    ERisListType m_type;
    std::unique_ptr<CSource> m_source;
};

class CDcmWorkListItem : public CRRisWorkListItem, public IQueryPatient, public IQueryStudy {
public:
    // The item's data: the response, its Scheduled Procedure Step lifted to
    // the top level and its key (3109,1020) added.
    CDcmWorkListItem(ref_ptr<IRisWorkList> list, const NDcm::CSet& response);

    // -1 while none is held, so that the RIS layer asks for them.
    int PatientGetSize() const override;
    int StudyGetSize() const override;
    RISRESULT QueryPatient(const RG<unsigned long>& tags) override;
    RISRESULT QueryStudy(const RG<unsigned long>& tags) override;

    // The item key of a Study Instance UID.
    static CString MakeKey(const CString& studyUid);

protected:
    ~CDcmWorkListItem() override;
};
