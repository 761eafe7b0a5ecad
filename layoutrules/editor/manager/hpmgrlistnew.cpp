// The list operations that bring protocols in (new, from the editor or a
// creation wizard, and imported from a file) and take them out (export).
#include "layoutrules/editor/manager/hpmgrlist.h"

#include "basecraft/eventlog.h"
#include "layoutrules/editor/manager/dlghpcreate.h"
#include "layoutrules/editor/manager/dlghpimexport.h"
#include "layoutrules/editor/manager/hpmgrids.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "platform/module.h"
#include "platform/ui/commctrl.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <utility>

namespace {

// Does nothing when called; its address lies in this library's code, which is how PlugInFolder
// asks the platform for this module's file rather than the main program's.
void Anchor() {}

// The folder the creation wizards must lie in: that of this library.
CString PlugInFolder() {
    CString self = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&Anchor));
    // The slash stays in the result, so a file name can be appended directly:
    // "/opt/app/libedit.so" gives "/opt/app/". A path without a slash gives an empty string, and
    // LoadWizards then loads no library.
    const int slash = self.ReverseFind(L'/');
    return slash >= 0 ? self.Left(slash + 1) : CString();
}

// Writes one error entry with the name as configured, not the full path that was tried.
void LogWizardNotLoaded(const CString& name) {
    NGEventLog::LogIf(NGEventLog::Error, 10694,
                      NGEventLog::CMessage(L"%1") << (L"Unable to locate hanging protocol wizard library " + name));
}

} // namespace

// Fills the three wizard arrays on the first call and from then on answers from them. True means
// that at least one wizard can be offered.
bool CUIDlgHPMgrList::LoadWizards() {
    if (m_wizardsLoaded) return !m_wizardEntries.IsEmpty();
    // Set before the work starts, so a first attempt that finds nothing is not repeated, and its
    // errors are not logged again, each time a new protocol is made.
    m_wizardsLoaded = true;
    RG<CString> files;
    m_wizardsKey.GetTagRGCString(&files, L"WizardDLLs", L"", true);
    const CString folder = PlugInFolder();
    for (const CString& file : files) {
        if (file.IsEmpty()) continue;
        // Only a bare name of the plug-in folder: a path would let the
        // configuration run code from anywhere.
        HINSTANCE library = nullptr;
        if (!folder.IsEmpty() && file.Find(L'/') < 0 && file.Find(L"..") < 0)
            library = NPlat::LoadLibrary(folder + file);
        // Reached both when the name was turned down above and when loading failed; the log entry
        // is the same for the two cases, and the loop goes on with the next name.
        if (!library) {
            LogWizardNotLoaded(file);
            continue;
        }
        // The libraries stay loaded for the life of the process.
        auto describe =
            reinterpret_cast<PFHPWizardGetDescription>(NPlat::GetProcAddress(library, kHPWizardGetDescription));
        auto create = reinterpret_cast<PFHPWizardCreateHP>(NPlat::GetProcAddress(library, kHPWizardCreateHP));
        // A library that lacks one of the two entries is passed over without a log entry, before
        // anything is added to the arrays.
        if (!describe || !create) continue;
        // Preset because the result of describe is not looked at: a wizard that fills in nothing
        // still appears with these texts.
        CString name = CUIMsgStr(19749, 0);
        CString description = CUIMsgStr(19750, 0);
        describe(&name, &description);
        // The three arrays grow together, so one index means the same wizard in each. The creation
        // dialog shows the first two, and the index it returns picks the function from the third.
        m_wizardNames.Add(name);
        m_wizardDescriptions.Add(description);
        m_wizardEntries.Add(create);
    }
    return !m_wizardEntries.IsEmpty();
}

// Makes one protocol with a wizard or the editor and inserts it. Cancelling at any stage also
// returns true; the caller learns from *changed, which is set at the end, whether the list is
// different.
bool CUIDlgHPMgrList::NewProtocol(bool defaultSet, bool* changed) {
    int position = InsertPosition();
    if (LoadWizards()) {
        CUIDlgHPCreate create(m_dialog, m_wizardsKey, m_useWizard, m_wizardIndex, m_wizardNames, m_wizardDescriptions);
        if (create.DoModal() != IDOK) return true;
        // Kept in members, so the next creation dialog opens with the same choice. The index is
        // replaced only when a wizard was chosen.
        m_useWizard = create.UseWizard();
        if (m_useWizard) m_wizardIndex = create.GetWizardIndex();
    } else {
        m_useWizard = false;
    }
    CString definition, criteria;
    if (m_useWizard) {
        // The index is handed to the dialog and read back from it, so it is checked before it
        // selects a function; out of range ends the operation with nothing added.
        if (m_wizardIndex < 0 || m_wizardIndex >= m_wizardEntries.GetSize()) return true;
        if (!m_wizardEntries[m_wizardIndex](m_dialog, m_manager, this, m_dicomInfo, defaultSet, &definition, &criteria))
            return true;
    } else {
        // Empty definition and criteria start a new protocol, and -1 says that it has no row in
        // the list yet.
        CUIDlgHPEditor editor(m_dialog, m_context, m_manager, this, &m_monitorConfig, m_dicomInfo, defaultSet,
                              CString(), CString(), -1);
        if (editor.DoModal() != IDOK) return true;
        definition = editor.GetLayoutDefinition(CString(), false);
        criteria = editor.GetSelectionCriteria();
    }
    // The false skips the name and content checks in AddProtocol; the editor has run its own in
    // Validate before it closes with IDOK.
    AddProtocol(&position, std::make_unique<CVHangingProtocol>(definition, criteria, m_monitorConfig, defaultSet, true),
                false);
    *changed = true;
    return true;
}

// Inserts the protocol at *position and shows its row as selected. With check set, a refused name
// is replaced after a question and the content is checked; false means that nothing was inserted
// and the protocol is gone with its pointer.
bool CUIDlgHPMgrList::AddProtocol(int* position, std::unique_ptr<CVHangingProtocol> protocol, bool check) {
    if (check) {
        const CString own = protocol->GetName(false);
        CString candidate = own, errors, error;
        int n = 0;
        // Tries names until one is accepted, collecting the reason for each refusal. If "Chest"
        // and "Chest (Imported)" are both refused, n is 2 and the third candidate is "Chest
        // (Imported 2)".
        while (!CVHangingProtocol::CheckName(m_all, candidate, -1, &error)) {
            errors += error + L"\r\n";
            ++n;
            candidate = own + (n == 1 ? CString(L" (Imported)") : FormatString(L" (Imported %d)", n));
            error.Empty();
        }
        if (n > 0) {
            if (NUIWndUtils::MessageBoxW(CUIMsgStr(19740, 3) << own << errors << (n == 1 ? L"1" : L""), 19741u,
                                         NHPMgrIds::kMbYesNo | NHPMgrIds::kMbIconQuestion, m_listControl) == IDNO)
                return false;
            // Renamed only after the user agreed, and before Check, which therefore sees the name
            // that will be in the list.
            protocol->ModifyName(candidate);
        }
        error.Empty();
        if (!protocol->Check(m_all, -1, &error)) {
            NUIWndUtils::MessageBoxW(CUIMsgStr(19742, 2) << protocol->GetName(false) << error, 19741u,
                                     NHPMgrIds::kMbIconExclamation, m_listControl);
            return false;
        }
    }
    // The reference is taken before the pointer is moved away. It refers to the object itself,
    // which the list goes on holding, so AddRow can still read it.
    const CVHangingProtocol& added = *protocol;
    InsertAt(position, std::move(protocol));
    AddRow(*position, added);
    SelectRow(*position);
    EnsureVisible(*position);
    return true;
}

// Takes one protocol through its tests in turn: monitor grid, module, kind of set, then name and
// content. The first refusal returns false, drops this protocol and leaves *position alone.
bool CUIDlgHPMgrList::ImportOne(int* position, std::unique_ptr<CVHangingProtocol> protocol, const CString& module,
                                const CString& ownModule, bool defaultSet) {
    const CCtlMonitorConfig config = protocol->GetMonitorConfig();
    // Both numbers must match, not just their product: a protocol for 1 row and 2 columns is
    // refused on 2 rows and 1 column.
    if (config.m_rows != m_monitorConfig.m_rows || config.m_columns != m_monitorConfig.m_columns) {
        NUIWndUtils::MessageBoxI18N(CUIMsgStr(19744, 1) << protocol->GetName(false), 19741u,
                                    NHPMgrIds::kMbIconExclamation, m_listControl, false);
        return false;
    }
    if (module != ownModule &&
        NUIWndUtils::MessageBoxW(CUIMsgStr(19745, 3) << protocol->GetName(false) << module << ownModule, 19741u,
                                 NHPMgrIds::kMbYesNo | NHPMgrIds::kMbIconQuestion, m_listControl) == IDNO)
        return false;
    // The protocol is of the other kind than the set it is to join. If the user agrees, it is
    // built anew for that set with its layout, monitor configuration and enabled state; becoming a
    // default protocol drops the selection criteria.
    if (protocol->IsDefault() != defaultSet) {
        const CString question = CString(CUIMsgStr(defaultSet ? 19746 : 19747, 0)) + CString(CUIMsgStr(19748, 0));
        if (NUIWndUtils::MessageBoxW(question, 19741u, NHPMgrIds::kMbYesNo | NHPMgrIds::kMbIconQuestion,
                                     m_listControl) == IDNO)
            return false;
        protocol = std::make_unique<CVHangingProtocol>(protocol->GetLayoutDefinition(CString(), false),
                                                       defaultSet ? CString() : protocol->GetFunctionSCBody(), config,
                                                       defaultSet, protocol->IsEnabled());
    }
    if (!AddProtocol(position, std::move(protocol), true)) return false;
    // Moves past the row just added, so the next protocol of the same import lands below it and
    // the order of the file is kept.
    ++*position;
    return true;
}

bool CUIDlgHPMgrList::ImportProtocols(bool defaultSet, bool* changed) {
    int position = InsertPosition();
    const int start = position;
    CUIDlgHPImport import(m_dialog, CString());
    if (import.DoModal() == IDCANCEL) return true;
    const CString ownModule = m_manager->GetModuleName();
    // A reference into the dialog's own container: the loop moves the protocols out of it, so the
    // dialog object has to outlive the loop.
    auto& read = import.GetProtocols().Items();
    const RG<CString> modules = import.GetModules();
    bool all = true;
    for (int i = 0; i < static_cast<int>(read.size()); ++i) {
        // The module names are matched by index; a protocol beyond the end of that array gets an
        // empty name, which ImportOne then compares like any other.
        const CString module = i < modules.GetSize() ? modules[i] : CString();
        if (!ImportOne(&position, std::move(read[static_cast<std::size_t>(i)]), module, ownModule, defaultSet))
            all = false;
    }
    // The protocols that were added stay and are saved with the set at OK,
    // also after a refusal: the user saw them arrive.
    if (position != start) *changed = true;
    if (all) {
        NUIWndUtils::MessageBoxW(19731u, 19732u, NHPMgrIds::kMbOk, m_listControl, true);
        *changed = true;
    }
    return true;
}

bool CUIDlgHPMgrList::ExportProtocols(bool* changed) {
    RG<int> rows;
    if (!GetSelection(&rows, 19733)) return false;
    RG<CVHangingProtocol*> protocols;
    // The row numbers serve as indices into m_all. The pointers are borrowed for the export
    // dialog, and the list keeps the protocols.
    for (int row : rows) protocols.Add(m_all[row]);
    CUIDlgHPExport exportDialog(m_dialog, CString(), m_manager->GetModuleName(), &m_monitorConfig, &protocols);
    if (exportDialog.DoModal() == IDCANCEL) return true;
    NUIWndUtils::MessageBoxW(19734u, 19733u, NHPMgrIds::kMbOk, m_listControl, true);
    *changed = true;
    return true;
}
