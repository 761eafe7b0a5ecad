// CWorklistItem: a row of the internal worklist, one collapse key (in
// practice one patient's reading task): its active studies, shown through
// the data of the latest one with the modalities of all, and, once its
// studies have been queried, the prior studies of the worklist's prior query.
#pragma once

#include "orderlink/rislistitems.h"
#include "tasklane/lists/items.h"

class CWorklist;

class CWorklistItem : public CRRisWorkListItem, public IRLocation, public IQueryStudy, public IAddResult {
public:
    // The row's data set is a copy of the set, with its row UID.
    CWorklistItem(const NDcm::CSet& set, ref_ptr<IRisWorkList> list);

    void StudyRemoveAt(int index) override;
    // -1 while the studies have not been queried.
    int StudyGetSize() const override;
    ref_ptr<IRisStudy> StudyGetAt(int index) const override;
    void StudyRemoveAll();
    int StudyAdd(ref_ptr<IRisStudy> study);
    // The studies held, queried or not.
    int StudyCount() const { return m_studies.GetSize(); }
    bool IsStudiesQueried() const { return m_studiesQueried; }

    // The prior query of the row.
    RISRESULT QueryStudy(const RG<unsigned long>& tags) override;
    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override;
    bool IsLocation(int kind, bool all) override;

    // Adds a study made from the set (taken over); a prior is marked and
    // asked of the worklist first. Empty when nothing was added.
    ref_ptr<IRisStudy> AddStudySet(std::unique_ptr<NDcm::CSet>& set, ref_ptr<CDBClient> client, bool active);
    // The position of the event's study among the active (or prior) ones, or -1.
    int FindStudy(const NDcm::CSet& event, bool active) const;
    bool HasOtherActiveStudy(int position) const;
    bool HasActiveStudy(const ref_ptr<IRisStudy>& study) const;
    // Takes the event's study out when it is a prior of the row.
    ref_ptr<IRisStudy> RemovePriorStudy(const NDcm::CSet& event);
    // Whether the event matches the row's prior query.
    bool IsPriorCandidate(const NDcm::CSet& event) const;
    CString GetCollapseKey() const;

    // The keys of a row's prior query: empty values of the worklist's
    // prior query are filled from the row.
    static void BuildPriorQuery(const NDcm::CSet& prior, const NDcm::CSet& row, const RG<unsigned long>& tags,
                                NDcm::CSet* keys);
    // The keyed-list rules of the worklist's rows.
    static CString RowKey(IRisWorkListItem* row);
    static bool MergeRows(const ref_ptr<IRisWorkListItem>& existing, const ref_ptr<IRisWorkListItem>& added, int rank);

protected:
    ~CWorklistItem() override;

private:
    CWorklist* GetOwner() const;
    void AddRowUid();

    bool m_studiesQueried = false;
    TStudyItems m_studies;
};
