// CDInterpretation: one interpretation of a RIS report (its text, author,
// transcriber, state and type) over a data set of its own that holds the
// interpretation attributes of group 4008; the results that hold it own it.
#pragma once

#include "platform/cstring.h"

#include <memory>

class CDPatient;
class CDResults;
class CDStudy;
class COleDateTime;

namespace NDcm {
class CSet;
}

class CDInterpretation {
public:
    CDInterpretation();
    ~CDInterpretation();
    CDInterpretation(const CDInterpretation&) = delete;
    CDInterpretation& operator=(const CDInterpretation&) = delete;

    NDcm::CSet& GetDcmSet() const { return *m_set; }
    // The own data set becomes a copy of the given one.
    void SetDcmSet(const NDcm::CSet& set);

    CDResults* GetResults() const { return m_results; }
    // Sets the link only, not the results' list.
    void SetResults(CDResults* results) { m_results = results; }
    // Those of the results; null without results.
    CDStudy* GetStudy() const;
    CDPatient* GetPatient() const;

    // Each getter is empty when the value is absent; each setter replaces it.
    CString GetID() const; // Interpretation ID (4008,0200)
    void SetID(const CString& id);
    CString GetTypeID() const; // Interpretation Type ID (4008,0210)
    void SetTypeID(const CString& id);
    CString GetStatusID() const; // Interpretation Status ID (4008,0212)
    void SetStatusID(const CString& id);
    // Interpretation Diagnosis Description (4008,0115), its lines ended by
    // line feeds alone: carriage returns are dropped.
    CString GetApprovedDiagnosis() const;
    void SetApprovedDiagnosis(const CString& text);
    CString GetAuthor() const; // Interpretation Author (4008,010C)
    void SetAuthor(const CString& name);
    CString GetTranscriber() const; // Interpretation Transcriber (4008,010A)
    void SetTranscriber(const CString& name);

    // Interpretation Transcription Date (4008,0108) with its Time
    // (4008,0109); false when either is missing or they make no valid
    // moment (the output is then not to be used).
    bool GetTranscriptionDateTime(COleDateTime* value) const;
    void SetTranscriptionDateTime(const COleDateTime& value);

private:
    std::unique_ptr<NDcm::CSet> m_set;
    CDResults* m_results = nullptr;
};
