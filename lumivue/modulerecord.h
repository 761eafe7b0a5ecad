// CModuleRecord: one module of the program: its name (the sub-key under
// "Modules"), its registry keys, its work folder, its start priority and
// how it starts: through the entry it was given (a static module linked
// into the program) or through the "InitLVModule" of the library named by
// its key (a dynamic module).
#pragma once

#include "basecraft/gkey.h"
#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CModuleRecord {
public:
    // With an entry a static module (priority 10000 unless its key says
    // otherwise), without one a dynamic module (0). The work folder is the
    // application's work folder with the name below it.
    CModuleRecord(const CString& name, PFN_InitLVModule entry, const CString& appWorkDirectory);
    CModuleRecord(const CModuleRecord&) = delete;
    CModuleRecord& operator=(const CModuleRecord&) = delete;

    // Loads the library that "Filename" names and finds its entry; null,
    // logged, when the file is missing, may be changed by others than its
    // owner, cannot be loaded or exports no entry. A library once loaded
    // stays loaded.
    PFN_InitLVModule Load();
    // Runs the module's entry once with its id and the host; false, logged,
    // when the entry is missing, returns 0 or throws.
    bool Init(int moduleId, IGUnknown* host);
    // The module's work folder, made when missing; the application's work
    // folder, logged, when it cannot be made.
    CString GetDirWork(const CString& appWorkDirectory);

    const CString& GetName() const { return m_name; }
    bool IsStatic() const { return m_entry != nullptr; }
    int GetPriority() const { return m_priority; }
    CGKey& GetKeyModu() { return m_keyModu; }
    CGKey& GetKeyUser() { return m_keyUser; }

private:
    CString m_name;
    CGKey m_keyModu;
    CGKey m_keyUser;
    CString m_workDirectory;
    HINSTANCE m_library = nullptr;
    PFN_InitLVModule m_entry = nullptr;
    int m_priority = 0;
};
