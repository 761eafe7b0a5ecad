/*
 * Reads and changes the status of a study and its reports on behalf of one module, with the shared
 * CDStudyStateEngine deciding which changes are allowed. The state of a report is the status of
 * the last interpretation in the results at its index, so the report methods all rest on
 * GetLastInterpretation. Both setters compare with the current state first, then ask the engine,
 * and write only after its consent.
 */
#include "modelcore/studystate.h"

#include "modelcore/interpretation.h"
#include "modelcore/modellog.h"
#include "modelcore/results.h"
#include "modelcore/study.h"
#include "modelcore/studystateengine.h"

#include <algorithm>

namespace {

bool Holds(const RG<CString>& list, const CString& state) {
    return std::find(list.begin(), list.end(), state) != list.end();
}

void LogReport(int id, const wchar_t* text, int report) {
    NModelLog::Log(NGEventLog::Error, id, [&] { return NGEventLog::CMessage(text) << report; });
}

} // namespace

// The study is read here and must not be null. The copied state is what GetStudyState returns when
// m_study is null; SetStudyState does not update it.
CDStudyStateProvider::CDStudyStateProvider(CDStudy* study, int module)
    : m_module(module), m_study(study), m_state(study->GetStatusID()) {}

CString CDStudyStateProvider::GetStudyState() const { return m_study ? m_study->GetStatusID() : m_state; }

// Returns null on every failure. Each one is logged with its own number, except a missing study,
// which stays silent.
CDInterpretation* CDStudyStateProvider::GetLastInterpretation(int report) const {
    if (!m_study) return nullptr;
    if (report < 0 || report >= m_study->GetResultsCount()) {
        LogReport(10240, L"Error Retrieving Report State: Result number %1 was not found", report);
        return nullptr;
    }
    const CDResults* results = m_study->GetResults(report);
    if (!results) {
        LogReport(10241, L"Error Retrieving Report State: Result number %1 was corrupt", report);
        return nullptr;
    }
    const int count = results->GetInterpretationCount();
    if (count == 0) {
        LogReport(10242, L"Error Retrieving Report State, Result number %1: no interpretation available", report);
        return nullptr;
    }
    CDInterpretation* last = results->GetInterpretation(count - 1);
    if (!last) LogReport(10243, L"Error Retrieving Report State, Result number %1: interpretation was corrupt", report);
    return last;
}

// On failure the caller's string is left as it was, which SetReportState relies on.
bool CDStudyStateProvider::GetReportState(int report, CString* state) const {
    const CDInterpretation* last = GetLastInterpretation(report);
    if (!last) return false;
    *state = last->GetStatusID();
    return true;
}

bool CDStudyStateProvider::SetPermissions(int module, const CGKey& moduleKey, bool setBack) {
    return CDStudyStateEngine::Instance().SetPermissions(module, moduleKey, setBack);
}

// Without a study this lists the states of the module and does not fall back on m_state, unlike
// GetPossibleNewStates.
void CDStudyStateProvider::GetAllStates(RG<CString>* states) const {
    const CDStudyStateEngine& engine = CDStudyStateEngine::Instance();
    if (m_study)
        engine.AppendWithCurrent(m_module, m_study->GetStatusID(), states);
    else
        engine.AppendModuleStates(m_module, states);
}

bool CDStudyStateProvider::IsSetBackAllowed() const {
    return CDStudyStateEngine::Instance().IsSetBackAllowed(m_module);
}

bool CDStudyStateProvider::SetStudyState(const CString& state) {
    if (!m_study) return false;
    const CString current = m_study->GetStatusID();
    // Setting the present state again succeeds without asking the engine, and writes nothing.
    if (current == state) return true;
    if (!CDStudyStateEngine::Instance().IsAllowed(current, state, m_module)) return false;
    m_study->SetStatusID(state);
    return true;
}

bool CDStudyStateProvider::SetReportState(const CString& state, int report) {
    if (!m_study) return false;
    CString current;
    // If the state can't be read, current stays empty. A non-empty new state is then judged as a
    // change from the empty one, and fails at the latest when the interpretation is looked up
    // below.
    GetReportState(report, &current);
    if (current == state) return true;
    if (!CDStudyStateEngine::Instance().IsAllowed(current, state, m_module)) {
        NModelLog::Log(NGEventLog::Error, 10239, [&] {
            return NGEventLog::CMessage(L"Tried to set the report state from %1 to %2, which was not allowed")
                   << current << state;
        });
        return false;
    }
    CDInterpretation* last = GetLastInterpretation(report);
    if (!last) return false;
    last->SetStatusID(state);
    return true;
}

// The return value says whether the answer is known, and the flag holds the answer. On false the
// flag is not written.
bool CDStudyStateProvider::GetStudyAuthorized(bool* authorized) const {
    if (!m_study) return false;
    *authorized = IsStatusAuthorized(m_study->GetStatusID());
    return true;
}

bool CDStudyStateProvider::IsStatusAuthorized(const CString& state) {
    return CDStudyStateEngine::Instance().IsAuthorized(state);
}

bool CDStudyStateProvider::GetReportAuthorized(int report, bool* authorized) const {
    CString state;
    if (!GetReportState(report, &state)) return false;
    *authorized = IsStatusAuthorized(state);
    return true;
}

bool CDStudyStateProvider::GetPossibleNewStates(RG<CString>* states) const {
    const CDStudyStateEngine& engine = CDStudyStateEngine::Instance();
    const CString current = GetStudyState();
    // With no current state there is nothing to go forward or back from, so the choice depends on
    // the module alone.
    if (current.IsEmpty()) {
        engine.AppendPermitted(m_module, states);
        return true;
    }
    if (engine.IsSetBackAllowed(m_module))
        engine.AppendWithCurrent(m_module, current, states);
    else
        engine.AppendForward(m_module, current, states);
    // Keeps the current state among the choices, in first place if the engine did not supply it.
    if (!Holds(*states, current)) states->InsertAt(0, current);
    return true;
}

bool CDStudyStateProvider::GetPossibleNewReportStates(int report, RG<CString>* states) const {
    CString reportState;
    if (!GetReportState(report, &reportState)) return false;
    const CDStudyStateEngine& engine = CDStudyStateEngine::Instance();
    if (engine.IsSetBackAllowed(m_module))
        engine.AppendWithCurrent(m_module, reportState, states);
    else
        engine.AppendForward(m_module, reportState, states);
    const CString studyState = GetStudyState();
    // The two insertions exclude each other: the first needs an empty study state, the second a
    // non-empty report state equal to the study state. A report state that differs from the study
    // state is not added here, even if the engine left it out.
    if (studyState.IsEmpty()) states->InsertAt(0, CString());
    if (!reportState.IsEmpty() && reportState == studyState && !Holds(*states, reportState))
        states->InsertAt(0, reportState);
    return true;
}
