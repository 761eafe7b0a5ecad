// CDResults: one results object of a study as a RIS delivers its reports,
// over a data set of its own; the study that holds it owns it.
#pragma once

#include <memory>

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
    NDcm::CSet& GetDcmSet() const { return *m_set; }

private:
    CDStudy* m_study = nullptr;
    std::unique_ptr<NDcm::CSet> m_set;
};
