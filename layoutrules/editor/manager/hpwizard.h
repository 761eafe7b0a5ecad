// The two entries of a creation wizard: a plug-in library in the program's
// folder, named in the value "WizardDLLs" of the manager key's "Wizards",
// that builds a new hanging protocol. Both are exported with C linkage.
#pragma once

class CString;
class CUIDlgHPMgrList;
class CUIHPMgrInfo;
class CVHPsDICOMInfo;
class CWnd;

// Fills the wizard's name and description, which arrive preset to the
// texts of an unnamed wizard; the result is not used.
using PFHPWizardGetDescription = bool (*)(CString* name, CString* description);
// Builds a protocol for the set (default or automated); true with its
// layout definition and the body of its selection function filled in.
using PFHPWizardCreateHP = bool (*)(CWnd* parent, const CUIHPMgrInfo* manager, CUIDlgHPMgrList* list,
                                    const CVHPsDICOMInfo* dicomInfo, bool defaultSet, CString* layoutDefinition,
                                    CString* selectionCriteria);

inline constexpr const char* kHPWizardGetDescription = "GetDescription";
inline constexpr const char* kHPWizardCreateHP = "CreateHP";
