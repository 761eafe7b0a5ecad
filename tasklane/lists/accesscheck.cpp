// The access check: the configured JScript decides, reading the request
// through "dcmset", whether the user may access the study as asked.
#include "macrohost/dcmset.h"
#include "macrohost/eval.h"
#include "macrohost/scripterror.h"
#include "tagstream/set.h"
#include "tasklane/lists/rishandlers.h"

namespace NRisHandlers {

bool CheckAccessByScript(const CString& script, const NDcm::CSet& request, NDcm::CSet* answer) {
    ref_ptr<COstrelScriptEval> eval(new COstrelScriptEval());
    if (!eval->Init(COstrelScript::JSCRIPT, CString(), 0)) return false;
    // The wrapper only reads the request.
    NDcm::CSet& data = const_cast<NDcm::CSet&>(request);
    CScrDcmSet dcmset;
    ref_ptr<COstrelScriptError> error;
    bool granted = false;
    const bool ok = dcmset.Init(&data) && dcmset.Register(eval.get(), L"dcmset") &&
                    eval->ParseAndRun(script, &error) && eval->Evaluate(&granted, &error);
    if (!ok) {
        NGEventLog::LogIf(NGEventLog::Error, 12744, [&] {
            return NGEventLog::CMessage(L"Script error: %1") << (error ? error->GetText() : CString());
        });
        return false;
    }
    if (answer) answer->InsertValue(NDcm::CTag(0x3109, 0x1011), granted ? L"TRUE" : L"FALSE");
    return true;
}

} // namespace NRisHandlers
