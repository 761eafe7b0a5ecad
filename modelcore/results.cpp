/*
 * Keeps the interpretations in an owning list and mirrors every change to it in the
 * interpretation's link back to these results. Insertion takes ownership and sets the link,
 * removal hands ownership back and clears it, so the two must change together. The ID lives in the
 * data set and not in a field of its own, so replacing the set also replaces the ID.
 */
#include "modelcore/results.h"

#include "modelcore/interpretation.h"
#include "modelcore/study.h"
#include "platform/exception.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

CDResults::CDResults() : m_set(std::make_unique<NDcm::CSet>()) {}

// The interpretations go before the data set.
CDResults::~CDResults() { m_interpretations.clear(); }

CDPatient* CDResults::GetPatient() const { return m_study ? m_study->GetPatient() : nullptr; }

void CDResults::SetDcmSet(const NDcm::CSet& set) { m_set->Copy(set); }

CString CDResults::GetResultsID() const { return m_set->GetString(NDcm::tagResultsID); }
void CDResults::SetResultsID(const CString& id) { m_set->InsertValue(NDcm::tagResultsID, id); }

void CDResults::AddInterpretation(CDInterpretation* interpretation) {
    AddInterpretationAt(GetInterpretationCount(), interpretation);
}

void CDResults::AddInterpretationAt(int index, CDInterpretation* interpretation) {
    // A slot past the end would leave empty slots between, which readers
    // of the list do not expect.
    if (!interpretation || index < 0 || index > GetInterpretationCount()) AfxThrowInvalidArgException();
    m_interpretations.emplace(m_interpretations.begin() + index, interpretation);
    interpretation->SetResults(this);
}

CDInterpretation* CDResults::RemoveInterpretation(int index) {
    if (index < 0 || index >= GetInterpretationCount()) AfxThrowInvalidArgException();
    // Released before the erase, which then destroys an empty slot and not the interpretation the
    // caller is to receive.
    CDInterpretation* interpretation = m_interpretations[static_cast<std::size_t>(index)].release();
    m_interpretations.erase(m_interpretations.begin() + index);
    interpretation->SetResults(nullptr);
    return interpretation;
}

CDInterpretation* CDResults::RemoveInterpretation(CDInterpretation* interpretation) {
    // A null pointer matches no slot, because insertion refuses null, and so ends in the
    // exception.
    for (std::size_t i = 0; i < m_interpretations.size(); ++i)
        if (m_interpretations[i].get() == interpretation) return RemoveInterpretation(static_cast<int>(i));
    AfxThrowInvalidArgException();
}
