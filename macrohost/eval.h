// Rule evaluators: script hosts with one more named item, an event source
// whose Evaluate event the script implements. COstrelScriptEval expects a
// boolean answer, COstrelScriptEvalParam passes a VARIANT in and takes one
// back through its by-reference parameter.
#pragma once

#include "macrohost/script.h"

class CScrClassEvaluate;
class CScrClassEvalParam;
struct VARIANT;

class COstrelScriptEval : public COstrelScript {
public:
    COstrelScriptEval() = default;
    // An empty name means "Rule".
    bool Init(EScriptLang lang, const CString& name, unsigned long timeout);
    bool Evaluate(bool* answer, ref_ptr<COstrelScriptError>* error);

protected:
    ~COstrelScriptEval() override;

private:
    CString GetFunctionCall() const;
    CScrClassEvaluate* m_events = nullptr;
    CString m_name;
};

class COstrelScriptEvalParam : public COstrelScript {
public:
    COstrelScriptEvalParam() = default;
    bool Init(EScriptLang lang, const CString& name, unsigned long timeout);
    bool Evaluate(VARIANT data, VARIANT* answer, ref_ptr<COstrelScriptError>* error);

protected:
    ~COstrelScriptEvalParam() override;

private:
    CScrClassEvalParam* m_events = nullptr;
};
