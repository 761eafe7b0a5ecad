// CHPEditorWizards: the editor-wizard plug-ins of one protocol editor, read
// from the sub-keys of a "Wizards" key (value "Filename", a file of the
// program's folder) the first time they are asked for and kept loaded
// until the editor goes.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CCtlMonitorConfig;
class CGKey;
class CVHPsDICOMInfo;
class CWnd;

class CHPEditorWizards {
public:
    // The two entries of a wizard library, C calling convention.
    using PFNGetWizardInfo = void (*)(CString* name, CString* description);
    using PFNExecuteWizard = bool (*)(CWnd* parent, CGKey* wizardKey, const CCtlMonitorConfig* monitorConfig,
                                      const CVHPsDICOMInfo* dicomInfo, bool defaultSet, CString* layoutDefinition,
                                      CString* selectionCriteria);

    CHPEditorWizards() = default;
    CHPEditorWizards(const CHPEditorWizards&) = delete;
    CHPEditorWizards& operator=(const CHPEditorWizards&) = delete;
    ~CHPEditorWizards() { Unload(); }

    // Once: later calls do nothing. A file that does not load, or that lies
    // outside the program's folder, is logged (10692); one without both
    // entries is logged (10691) and let go.
    void Load(const CGKey& wizards);
    void Unload();
    bool IsLoaded() const { return m_loaded; }

    // The usable libraries and their sub-keys' names, in the same order.
    RG<HINSTANCE>* GetLibraries() { return &m_libraries; }
    const RG<CString>& GetKeyNames() const { return m_keyNames; }

    // The library's own entry of that name: one that the lookup finds in a
    // library it depends on does not count.
    static void* Entry(HINSTANCE library, const char* name);

private:
    RG<HINSTANCE> m_libraries;
    RG<CString> m_keyNames;
    bool m_loaded = false;
};
