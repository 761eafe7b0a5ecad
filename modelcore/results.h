// CDResults: one results object of a study as a RIS delivers its reports,
// over a data set of its own (the results attributes of group 4008), with
// the interpretations it owns; the study that holds it owns it.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <vector>

class CDInterpretation;
class CDPatient;
class CDStudy;

namespace NDcm {
class CSet;
}

class CDResults {
public:
    CDResults();
    ~CDResults();
    CDResults(const CDResults&) = delete;
    CDResults& operator=(const CDResults&) = delete;

    CDStudy* GetStudy() const { return m_study; }
    // Sets the link only; CDStudy::AddResults sets it when it takes the results.
    void SetStudy(CDStudy* study) { m_study = study; }
    // The study's patient; null without a study.
    CDPatient* GetPatient() const;
    NDcm::CSet& GetDcmSet() const { return *m_set; }
    // The own data set becomes a copy of the given one.
    void SetDcmSet(const NDcm::CSet& set);

    // Results ID (4008,0040).
    CString GetResultsID() const;
    void SetResultsID(const CString& id);

    int GetInterpretationCount() const { return static_cast<int>(m_interpretations.size()); }
    // The index is not checked.
    CDInterpretation* GetInterpretation(int index) const {
        return m_interpretations[static_cast<std::size_t>(index)].get();
    }
    // Appends; the same as AddInterpretationAt(count, interpretation).
    void AddInterpretation(CDInterpretation* interpretation);
    // Takes the interpretation, made with new, and inserts it before the
    // index (count appends); its results link becomes these results. An
    // index outside 0 .. count or a null interpretation throws
    // CInvalidArgException and takes nothing.
    void AddInterpretationAt(int index, CDInterpretation* interpretation);
    // Takes the interpretation out with its results link cleared and hands
    // it to the caller; an index that names no interpretation throws
    // CInvalidArgException.
    CDInterpretation* RemoveInterpretation(int index);
    // By pointer; one that these results do not hold throws CInvalidArgException.
    CDInterpretation* RemoveInterpretation(CDInterpretation* interpretation);

private:
    CDStudy* m_study = nullptr;
    std::unique_ptr<NDcm::CSet> m_set;
    std::vector<std::unique_ptr<CDInterpretation>> m_interpretations;
};
