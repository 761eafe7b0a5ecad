// CDStudyStateEngine: the process's study workflow states, in workflow
// order (the last one authorises), and the states each module may set. Not
// exported: callers ask through CDStudyStateProvider.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <memory>
#include <vector>

class CGKey;

// What one module may do: the states it may set, in the order its key
// lists them, and whether it may move a study back to an earlier state.
struct CDStudyStatePermission {
    int m_module = 0;
    RG<CString> m_states;
    bool m_setBack = false;
};

class CDStudyStateEngine {
public:
    // The engine, made and loaded from the library key on first use.
    static CDStudyStateEngine& Instance();

    // An engine without states; Load fills it from "StudyStatuses\DICOM"
    // under the library key (the engine of the process does so once).
    CDStudyStateEngine() = default;
    CDStudyStateEngine(const CDStudyStateEngine&) = delete;
    CDStudyStateEngine& operator=(const CDStudyStateEngine&) = delete;
    void Load();

    // Registers the states under the module's key; false (logged) when the
    // module registered before or its key cannot be read.
    bool SetPermissions(int module, const CGKey& moduleKey, bool setBack);
    bool IsPermitted(int module, const CString& state) const;
    bool IsSetBackAllowed(int module) const;
    bool IsAllowed(const CString& from, const CString& to, int module) const;
    // The state is the last of the list.
    bool IsAuthorized(const CString& state) const;

    // The lists append, in the order of the states.
    void AppendPermitted(int module, RG<CString>* out) const;
    // Every state for module -1, else the permitted ones.
    void AppendModuleStates(int module, RG<CString>* out) const;
    // As AppendModuleStates, and the current state wherever it stands.
    void AppendWithCurrent(int module, const CString& current, RG<CString>* out) const;
    // The current state and the permitted ones after it; every permitted
    // state when the current one is not in the list.
    void AppendForward(int module, const CString& current, RG<CString>* out) const;

    const RG<CString>& GetStates() const { return m_states; }

    // Whether value name a sorts before b: names of digits alone first and
    // by number, everything else (and equal numbers) by ordinal comparison.
    static bool NameLess(const CString& a, const CString& b);

private:
    const CDStudyStatePermission* Find(int module) const;
    int IndexOf(const CString& state) const;

    RG<CString> m_states;
    std::vector<std::unique_ptr<CDStudyStatePermission>> m_permissions;
};
