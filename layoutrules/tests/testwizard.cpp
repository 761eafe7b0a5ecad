// A stand-in editor wizard: its name and description are compiled in; what
// it answers comes from its own registry key ("Result", "Definition",
// "Criteria"), and what it was given is written there ("Runs",
// "GivenDefinition", "GivenCriteria", "GivenDefault").
#include "basecraft/gkey.h"
#include "platform/cstring.h"

class CCtlMonitorConfig;
class CVHPsDICOMInfo;
class CWnd;

#define LV_WIZARD_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef LV_WIZARD_WITHOUT_INFO
LV_WIZARD_EXPORT void GetWizardInfo(CString* name, CString* description) {
    *name = CString::FromUtf8(LV_WIZARD_NAME);
    *description = CString::FromUtf8(LV_WIZARD_NAME " rewrites the protocol.");
}
#endif

LV_WIZARD_EXPORT bool ExecuteWizard(CWnd*, CGKey* key, const CCtlMonitorConfig* config, const CVHPsDICOMInfo* info,
                                    bool defaultSet, CString* definition, CString* criteria) {
    if (!key || !config || !info || !definition || !criteria) return false;
    key->SetTagInt(L"Runs", key->GetTagInt(L"Runs", 0) + 1);
    key->SetTagCString(L"GivenDefinition", *definition);
    key->SetTagCString(L"GivenCriteria", *criteria);
    key->SetTagInt(L"GivenDefault", defaultSet ? 1 : 0);
    *definition = key->GetTagCString(L"Definition", *definition);
    *criteria = key->GetTagCString(L"Criteria", *criteria);
    return key->GetTagInt(L"Result", 1) != 0;
}
