// CVHangingProtocol: one hanging protocol: a parsed layout that carries the
// protocol's name, the body of its VBScript selection function, its kind
// (default or automated), whether it is enabled, its priority in its set and
// its registry sub-key. It remembers what changed since it was stored, so
// that a save writes only what is needed.
#pragma once

#include "basecraft/keyenum.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "layoutrules/layout.h"
#include "platform/cstring.h"
#include "widgetry/monitorconfig.h"

#include <memory>

class CVHangingProtocol {
public:
    // What changed since the last store or restore.
    enum EChange : unsigned long {
        changeStatus = 1,
        changePriority = 2,
        changeDefinition = 4,
        changeName = 8,
        changeAll = 15,
    };

    // An empty layout for the configuration; always enabled.
    CVHangingProtocol(const CCtlMonitorConfig& config, bool isDefault, bool enabled);
    // Takes the key (not null) and reads the protocol from it at once.
    CVHangingProtocol(CGKeyEnum* key, const CCtlMonitorConfig& config, bool isDefault, bool enabled);
    // An empty selection text gives the default body of the protocol's kind.
    CVHangingProtocol(const CString& definition, const CString& selection, const CCtlMonitorConfig& config,
                      bool isDefault, bool enabled);
    CVHangingProtocol(ref_ptr<CVLayout> layout, bool isDefault, bool enabled);
    ~CVHangingProtocol();
    CVHangingProtocol(const CVHangingProtocol&) = delete;
    CVHangingProtocol& operator=(const CVHangingProtocol&) = delete;

    // Same text, criteria, configuration, flags and priority; no key, every change mark.
    std::unique_ptr<CVHangingProtocol> Clone() const;

    // With asIdentifier, the name as a script identifier.
    CString GetName(bool asIdentifier = false) const;
    CString ToString() const { return GetName(false); }
    bool operator==(const CVHangingProtocol& other) const { return GetName() == other.GetName(); }
    bool IsValid() const;
    CString GetLayoutDefinition(const CString& indent, bool singleLine) const;
    ref_ptr<CVLayout> GetLayout() const { return m_layout; }
    const CVLayoutDef& GetLayoutDef() const { return m_layout->GetLayoutDef(); }
    CCtlMonitorConfig GetMonitorConfig() const { return m_layout->GetMonitorConfig(); }
    CString GetSelectionCriteria() const { return m_selection; }
    int GetPriority() const { return m_priority; }
    bool IsDefault() const { return m_default; }
    bool IsEnabled() const { return m_enabled; }
    bool HasChanged() const { return m_changes != 0; }
    unsigned long GetChanges() const { return m_changes; }
    // The last part of the key's name; false without a key.
    bool GetKeyName(CString* name, bool leafOnly) const;

    // The selection function: head, body, tail, lines ending "\r\n".
    CString GetFunctionSCBegin() const;
    CString GetFunctionSCBody() const { return m_selection; }
    CString GetFunctionSCEnd() const;
    CString GetScriptText() const;

    // Renames the selection function inside the body too.
    void ModifyName(const CString& name);
    void ModifyStatus(bool enabled);
    bool ModifyLayoutDefinition(const CString& definition);
    void ModifySelectionCriteria(const CString& selection);
    void SetPriority(int priority);
    void IncreasePriority(int by);
    void MarkChanged(unsigned long changes) { m_changes |= changes; }
    void Reset(const CCtlMonitorConfig& config);

    // Takes the key. Writes only what changed; false when a write failed.
    bool SaveToRegistry(CGKeyEnum* key);
    bool RestoreFromRegistry(const CCtlMonitorConfig& config);
    // The key, no longer owned here.
    CGKeyEnum* ReleaseKey();

    // The protocol's layout is readable back and its name unique in the
    // list (the entry at `index` being this protocol); error may be null.
    bool Check(const RG<CVHangingProtocol*>& list, int index, CString* error) const;
    bool Check(const RGQ<CVHangingProtocol>& list, int index, CString* error) const;
    static bool CheckName(const RG<CVHangingProtocol*>& list, const CString& name, int index, CString* error);
    static bool CheckName(const RGQ<CVHangingProtocol>& list, const CString& name, int index, CString* error);

private:
    CString GetDefaultSelectionCriteria() const;
    CString FunctionName() const { return L"CheckSelectionCriteria_" + GetName(true); }
    template <class List>
    bool CheckIn(const List& list, int index, CString* error, int logId, int nameLogId) const;
    template <class List>
    static bool CheckNameIn(const List& list, const CString& name, int index, CString* error, int logId);

    CString m_selection;
    ref_ptr<CVLayout> m_layout;
    bool m_enabled = true;
    bool m_default = true;
    int m_priority = -1;
    bool m_restored = true;
    unsigned long m_changes = changeAll;
    std::unique_ptr<CGKeyEnum> m_key;
};
