/*
 * Passes each attribute straight through to the owned data set under a fixed tag, with no cached
 * copy, so the getters show at once whatever SetDcmSet copied in or a caller changed through
 * GetDcmSet. Study and patient are not stored here either: they are asked of the results on each
 * call, which makes them follow the link that SetResults sets.
 */
#include "modelcore/interpretation.h"

#include "modelcore/results.h"
#include "modelcore/study.h"
#include "platform/oledatetime.h"
#include "tagstream/dcmdx.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

// The set exists from construction on, which is why the methods use m_set without a null check.
CDInterpretation::CDInterpretation() : m_set(std::make_unique<NDcm::CSet>()) {}

CDInterpretation::~CDInterpretation() = default;

// Copies into the set already owned, so a reference that GetDcmSet gave out earlier stays usable
// and sees the new values.
void CDInterpretation::SetDcmSet(const NDcm::CSet& set) { m_set->Copy(set); }

CDStudy* CDInterpretation::GetStudy() const { return m_results ? m_results->GetStudy() : nullptr; }
CDPatient* CDInterpretation::GetPatient() const { return m_results ? m_results->GetPatient() : nullptr; }

CString CDInterpretation::GetID() const { return m_set->GetString(NDcm::tagInterpretationID); }
void CDInterpretation::SetID(const CString& id) { m_set->InsertValue(NDcm::tagInterpretationID, id); }
CString CDInterpretation::GetTypeID() const { return m_set->GetString(NDcm::tagInterpretationTypeID); }
void CDInterpretation::SetTypeID(const CString& id) { m_set->InsertValue(NDcm::tagInterpretationTypeID, id); }
CString CDInterpretation::GetStatusID() const { return m_set->GetString(NDcm::tagInterpretationStatusID); }
void CDInterpretation::SetStatusID(const CString& id) { m_set->InsertValue(NDcm::tagInterpretationStatusID, id); }

CString CDInterpretation::GetApprovedDiagnosis() const {
    CString text = m_set->GetString(NDcm::tagInterpretationDiagnosisDescription);
    // Only the returned copy is changed; the set keeps its carriage returns. "a\r\nb" comes back
    // as "a\nb".
    text.Remove(L'\r');
    return text;
}

void CDInterpretation::SetApprovedDiagnosis(const CString& text) {
    m_set->InsertValue(NDcm::tagInterpretationDiagnosisDescription, text);
}

CString CDInterpretation::GetAuthor() const { return m_set->GetString(NDcm::tagInterpretationAuthor); }
void CDInterpretation::SetAuthor(const CString& name) { m_set->InsertValue(NDcm::tagInterpretationAuthor, name); }
CString CDInterpretation::GetTranscriber() const { return m_set->GetString(NDcm::tagInterpretationTranscriber); }
void CDInterpretation::SetTranscriber(const CString& name) {
    m_set->InsertValue(NDcm::tagInterpretationTranscriber, name);
}

bool CDInterpretation::GetTranscriptionDateTime(COleDateTime* value) const {
    NDcm::CDcmDX dx(m_set.get(), true);
    dx.Transfer(NDcm::tagInterpretationTranscriptionDate, NDcm::tagInterpretationTranscriptionTime, value);
    // Validity is asked after the transfer, since it depends on what the transfer found.
    return dx.IsValid();
}

void CDInterpretation::SetTranscriptionDateTime(const COleDateTime& value) {
    // Date and time are two attributes of one moment; both are written from the same value so that
    // the getter can join them again.
    m_set->InsertValue(NDcm::tagInterpretationTranscriptionDate, value);
    m_set->InsertValue(NDcm::tagInterpretationTranscriptionTime, value);
}
