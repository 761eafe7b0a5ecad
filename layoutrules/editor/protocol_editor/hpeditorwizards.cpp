/*
 * Loads the wizard libraries named in a key's sub-keys and keeps those that offer both entries.
 * Load fills two lists in step, handles and sub-key names, and Unload frees the handles, empties
 * both lists and lets Load run again.
 */
#include "layoutrules/editor/protocol_editor/hpeditorwizards.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "platform/folders.h"
#include "platform/module.h"

namespace {

// A wizard is code of the installation: only a bare file name is taken,
// and it is looked for in the program's folder alone.
CString PlugInFile(const CString& fileName) {
    if (fileName.Find(L'/') >= 0 || fileName.Find(L"..") >= 0) return CString();
    return NPlat::ProgramDir() + L"/" + fileName;
}

} // namespace

void* CHPEditorWizards::Entry(HINSTANCE library, const char* name) {
    void* entry = NPlat::GetProcAddress(library, name);
    // The address is traced back to the file that holds it; a symbol from another module is
    // treated as missing.
    if (entry && NPlat::GetModuleFileNameOfAddress(entry) != NPlat::GetModuleFileName(library)) return nullptr;
    return entry;
}

void CHPEditorWizards::Load(const CGKey& wizards) {
    if (m_loaded) return;
    RG<CString> names;
    wizards.EnumSubKeys(&names, true);
    for (const CString& name : names) {
        CGKey key;
        key.Open(wizards, name, false);
        CString fileName;
        // A sub-key without a file name is passed over without a log entry.
        if (!key.GetTagCString(&fileName, L"Filename")) continue;
        const CString file = PlugInFile(fileName);
        HINSTANCE library = file.IsEmpty() ? nullptr : NPlat::LoadLibrary(file);
        if (!library) {
            NGEventLog::LogIf(NGEventLog::Error, 10692,
                              [&] { return NGEventLog::CMessage(L"Failed to load wizard %1") << fileName; });
            continue;
        }
        if (Entry(library, "GetWizardInfo") && Entry(library, "ExecuteWizard")) {
            // Both lists grow together, so one index finds a library and its key name.
            m_libraries.Add(library);
            m_keyNames.Add(name);
        } else {
            NGEventLog::LogIf(NGEventLog::Error, 10691, [&] {
                return NGEventLog::CMessage(L"The file %1 is not a valid Wizard DLL") << file;
            });
            // A rejected library never enters the list, so Unload would not free it.
            NPlat::FreeLibrary(library);
        }
    }
    // The flag is set even when no wizard was usable, so failures are not logged again on the next
    // call.
    m_loaded = true;
}

void CHPEditorWizards::Unload() {
    if (!m_loaded) return;
    // Entry addresses obtained from these libraries must not be called after this.
    for (HINSTANCE library : m_libraries) NPlat::FreeLibrary(library);
    m_libraries.RemoveAll();
    m_keyNames.RemoveAll();
    m_loaded = false;
}
