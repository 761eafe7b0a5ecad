// A creation wizard for the manager's tests: it names itself and builds a
// protocol of one viewport without asking anything.
#include "layoutrules/editor/manager/hpwizard.h"
#include "platform/cstring.h"

#include <type_traits>

extern "C" {

__attribute__((visibility("default"))) bool GetDescription(CString* name, CString* description) {
    *name = L"Test wizard";
    *description = L"Builds a protocol of one viewport";
    return true;
}

__attribute__((visibility("default"))) bool CreateHP(CWnd*, const CUIHPMgrInfo*, CUIDlgHPMgrList*,
                                                     const CVHPsDICOMInfo*, bool defaultSet, CString* layoutDefinition,
                                                     CString* selectionCriteria) {
    *layoutDefinition = L"[L LayoutName(\"Wizard\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]";
    *selectionCriteria = defaultSet ? CString() : CString(L"\tCheckSelectionCriteria_Wizard = true\r\n");
    return true;
}
}

// Both entries have the forms the manager's list calls them by.
static_assert(std::is_same_v<decltype(&GetDescription), PFHPWizardGetDescription>);
static_assert(std::is_same_v<decltype(&CreateHP), PFHPWizardCreateHP>);
