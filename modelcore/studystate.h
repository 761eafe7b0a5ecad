// CDStudyStateProvider: asks the process's study state engine, on behalf of
// one module, which workflow states a study and its reports may take, and
// moves them there: a small value that callers make where they need it.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CDInterpretation;
class CDStudy;
class CGKey;

class CDStudyStateProvider {
public:
    // Module -1 stands for no module: the lists then hold every state.
    CDStudyStateProvider() = default;
    explicit CDStudyStateProvider(int module) : m_module(module) {}
    // The study must not be null.
    CDStudyStateProvider(CDStudy* study, int module);
    // Without a study, answering for the given state.
    CDStudyStateProvider(const CString& state, int module) : m_module(module), m_state(state) {}

    // The study's status id, read afresh, else the stored state.
    CString GetStudyState() const;
    // The status id of the last interpretation of the study's results of
    // that number; false (logged) without one.
    bool GetReportState(int report, CString* state) const;
    static bool SetPermissions(int module, const CGKey& moduleKey, bool setBack);
    void GetAllStates(RG<CString>* states) const;
    bool IsSetBackAllowed() const;
    // True when the study is in the state already or may move there.
    bool SetStudyState(const CString& state);
    bool SetReportState(const CString& state, int report);
    bool GetStudyAuthorized(bool* authorized) const;
    static bool IsStatusAuthorized(const CString& state);
    bool GetReportAuthorized(int report, bool* authorized) const;
    // The lists append to the caller's.
    bool GetPossibleNewStates(RG<CString>* states) const;
    bool GetPossibleNewReportStates(int report, RG<CString>* states) const;

private:
    CDInterpretation* GetLastInterpretation(int report) const;

    int m_module = -1;
    CDStudy* m_study = nullptr;
    CString m_state;
};
