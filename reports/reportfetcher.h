// CReportFetcher: the worker thread that queries the results and
// interpretations of a reporter's studies from the RIS in the background,
// and CMsgReportFetchedEvent, which tells the user-interface thread that
// the entry of one study has been fetched.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/throb.h"

#include <memory>
#include <vector>

class CDStudy;
class CMutex;
class IRisPatient;
class IRisSafeResult;
class IRisStudy;
namespace NDcm {
class CSet;
}

class CReportFetcher : public CGThrob {
public:
    CReportFetcher();
    ~CReportFetcher() override;

    // Registers the study (with the values of set that the study's first
    // object does not give, private creators aside); the entry's index, or -1
    // when the entries could not be locked within 2 s. Studies are added
    // before the thread starts.
    int AddStudy(const CDStudy* study, const NDcm::CSet* set);
    // True once the thread has finished the entry and its results were
    // queried: the RIS study with its results and interpretations and the
    // retrieved safe result (possibly none).
    bool GetFetched(int index, ref_ptr<IRisStudy>* study, ref_ptr<IRisSafeResult>* result);

protected:
    int Main() override;

private:
    struct SEntry;

    void Fetch(SEntry* entry);

    std::unique_ptr<CMutex> m_mutex;
    std::vector<std::unique_ptr<SEntry>> m_entries;
    int m_current = -1;
};

class CMsgReportFetchedEvent : public TMsg<CMsgReportFetchedEvent> {
public:
    CMsgReportFetchedEvent(int index, CReportFetcher* fetcher) : m_index(index), m_fetcher(fetcher) {}

    int GetIndex() const { return m_index; }
    CReportFetcher* GetFetcher() const { return m_fetcher.get(); }

private:
    int m_index;
    ref_ptr<CReportFetcher> m_fetcher;
};
