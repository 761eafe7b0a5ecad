// The protocol editor's two ways to change the protocol as text: an editor
// wizard plug-in, and the script fine-tuning dialog.
#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"
#include "layoutrules/editor/protocol_editor/dlghpfinetuning.h"
#include "layoutrules/editor/protocol_editor/dlghpselwizard.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/editor/protocol_editor/hpscriptcheck.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr unsigned kWizardExclamation = 0x30;

} // namespace

void CUIDlgHPEditor::ShowChangedTexts() {
    // m_layout holds a reference of its own. Without this line the dialog would keep working on
    // the earlier layout if the new texts made the protocol replace it.
    m_layout = m_protocol->GetLayout();
    InvalidateRect(&m_frameRect, TRUE);
    ShowLayoutModes();
}

void CUIDlgHPEditor::OnWizard() {
    // The controls have to be valid before the protocol is turned into text for the wizard.
    if (!Validate()) return;
    CGKey wizardsKey;
    if (m_manager) wizardsKey.Open(m_manager->m_key, L"Wizards", false);
    m_wizards.Load(wizardsKey);
    RG<HINSTANCE>& libraries = *m_wizards.GetLibraries();
    int chosen = 0;
    if (libraries.IsEmpty()) {
        NUIWndUtils::MessageBoxI18N(CUIMsgStr(19698, 1) << m_context, 19699, kWizardExclamation, this);
        return;
    }
    // With a single wizard there is nothing to choose: index 0 is used and no selection dialog
    // appears.
    if (libraries.GetSize() > 1) {
        CUIDlgHPSelWizard choice(this, &wizardsKey, &libraries);
        if (choice.DoModal() != IDOK) return;
        chosen = choice.GetSelection();
        // The index is used for both the libraries and the key names, so it is checked before
        // either is read.
        if (chosen < 0 || chosen >= libraries.GetSize()) return;
    }
    // The cast is unchecked: a wizard's exported function must match PFNExecuteWizard exactly, as
    // the compiler cannot compare them. A library without this entry ends the command silently.
    auto execute = reinterpret_cast<CHPEditorWizards::PFNExecuteWizard>(
        CHPEditorWizards::Entry(libraries[chosen], "ExecuteWizard"));
    if (!execute) return;
    CGKey wizardKey;
    wizardKey.Open(wizardsKey, m_wizards.GetKeyNames()[chosen], false);
    // The wizard edits these two copies through pointers. The protocol stays untouched until
    // ApplyWizardTexts, so a wizard that returns false leaves no trace in it.
    CString definition = m_protocol->GetLayoutDefinition(CString(), false);
    CString criteria = m_protocol->GetFunctionSCBody();
    if (!execute(this, &wizardKey, &m_monitorConfig, m_dicomInfo, m_default, &definition, &criteria)) return;
    CString error;
    if (!NHPScriptCheck::ApplyWizardTexts(m_protocol.get(), definition, criteria, &error)) {
        NUIWndUtils::MessageBoxI18N(CUIMsgStr(19761, 1) << error, 19703, kWizardExclamation, this);
        return;
    }
    // A wizard's change is not the user's: Cancel does not ask for it alone.
    ShowChangedTexts();
}

void CUIDlgHPEditor::OnFineTuning() {
    if (!Validate()) return;
    // Both texts are kept as they were before the dialog, because ApplyFineTuning is given the old
    // pair along with the edited one.
    const CString definition = m_protocol->GetLayoutDefinition(L"\t", false);
    const CString body = m_protocol->GetFunctionSCBody();
    CUIDlgHPFineTuning dialog(this, m_context, definition, m_protocol->GetFunctionSCBegin(), body,
                              m_default ? CString() : HelpText(), &m_monitorConfig, m_default);
    if (dialog.DoModal() != IDOK) return;
    if (NHPScriptCheck::ApplyFineTuning(m_protocol.get(), definition, body, dialog.GetLayoutDefinition(),
                                        dialog.GetSelectionCriteria())) {
        // Unlike a wizard's result, this is the user's own edit, so it counts as a modification.
        m_modified = true;
        ShowChangedTexts();
    }
}

CString CUIDlgHPEditor::HelpText() const {
    std::vector<CString> sorted;
    for (const CVDICOMInfo* info : m_tagInfos) sorted.push_back(info->GetDICOMTagDescr());
    // wcscmp orders by character code, not by language rules, so the list comes out the same under
    // every locale; capital Z sorts before small a.
    std::sort(sorted.begin(), sorted.end(),
              [](const CString& a, const CString& b) { return std::wcscmp(a.GetString(), b.GetString()) < 0; });
    RG<CString> tags;
    for (const CString& tag : sorted) tags.Add(tag);
    // A null slot means the message has no placeholder; otherwise the slot text is inserted into
    // it.
    auto text = [](unsigned id, const wchar_t* slot) {
        return slot ? (CUIMsgStr(id, 1) << slot).ToString() : CUIMsgStr(id, 0).ToString();
    };
    // The separator puts each further tag on a new, indented line; the first follows directly on
    // the text of the message.
    return text(19704, NGStrUtil::Join(tags, L"\r\n\t").GetString()) + text(19705, nullptr) +
           text(19706, L"SeriesInStudy") + text(19707, L"ImagesInSeries") + text(19708, L"ImagesInStudy") +
           text(19709, L"StudiesInDataSelection") + text(19710, L"SeriesInDataSelection") + text(19711, nullptr) +
           text(19712, nullptr) + text(19713, nullptr);
}
