// The window card's button 522: storing the window in effect as a named
// preset, deleting the preset in effect, and the shortcut commands that
// follow the stored presets.
#include "toolsuite/cards/lvtabwindow.h"

#include "toolsuite/cards/windowfunctions.h"
#include "toolsuite/dialogs/dlgaddwindowlevel.h"
#include "toolsuite/toolsuiteids.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/systeminfo.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace {

namespace NPresets = NToolSuiteIds::NWindowPresets;

constexpr unsigned kPresetBoxExclamation = 0x30;
constexpr unsigned kPresetBoxQuestion = 0x3 | 0x20 | 0x100;
constexpr int kPresetAnswerYes = 6;
constexpr int kPresetAnswerNo = 7;

// Null comes back in two cases: there is no system info, or the active desktop is of another class
// and the cast fails. CanDeletePreset then refuses an image's own preset, and
// UpdatePresetShortcuts has no window to refresh.
CLVDeskTop* ActiveLVDeskTop() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    return info ? dynamic_cast<CLVDeskTop*>(info->GetActiveDeskTop()) : nullptr;
}

} // namespace

bool CLVTabWindow::CanAddPreset() const { return m_window.IsValid() && m_window.GetType() == WT_DERIVED; }

// Adding needs a derived window, deleting a user's or an image's own, so at most one of
// CanAddPreset and CanDeletePreset holds and the single button has one meaning at a time. With
// neither, it shows the add text and is greyed.
bool CLVTabWindow::CanDeletePreset() const {
    if (!m_window.IsValid()) return false;
    if (m_window.GetType() == WT_USER) return true;
    // An image's own preset may go only where images are checked and corrected.
    const CLVDeskTop* desktop = ActiveLVDeskTop();
    return m_window.GetType() == WT_DICOM && desktop && desktop->GetModuleOrigin() == MODULE_ORIGIN_QC;
}

void CLVTabWindow::OnUpdateAddDeletePreset(CCmdUI* cmdUI) {
    if (CanDeletePreset()) {
        cmdUI->SetText(CUIMsgStr(NPresets::kTextDelete, 0).ToString().Str().c_str());
        cmdUI->Enable(TRUE);
        return;
    }
    cmdUI->SetText(CUIMsgStr(NPresets::kTextAdd, 0).ToString().Str().c_str());
    cmdUI->Enable(CanAddPreset());
}

// Both rules are tested again here, so a command that arrives when neither holds does nothing.
void CLVTabWindow::OnAddDeletePreset() {
    if (CanDeletePreset())
        DeletePreset();
    else if (CanAddPreset())
        AddPreset();
}

// The dialog comes back in a loop until a name passes, and nothing is stored before that. Cancel
// leaves at any round with the window and the presets as they were.
void CLVTabWindow::AddPreset() {
    CVImageContext* context = GetActiveImageContext();
    if (!context || !context->GetImage()) return;
    const CString proposal = m_window.IsLinear()
                                 ? m_window.GetDefaultExplanation()
                                 : (CUIMsgStr(NPresets::kTextNonLinearName, 2) << m_window.GetMaxPrime() << m_window.GetMin())
                                       .ToString();
    const CDSeries* series = context->GetSeries();
    const CString modality = series ? series->GetModality() : CString();
    const CString bodyPart = series ? series->GetBodyPart() : CString();
    const bool specific = NVLUtils::IsBodyPartSpecific(modality, bodyPart);

    CDlgAddWindowLevel dialog(this, modality, bodyPart, specific);
    dialog.SetName(proposal);
    // Keeps the last answer to the copy question over later rounds. If the name is then refused
    // and the user gives up the body part choice, it is still true, which is why the copy below
    // also tests IsBodyPartOnly.
    bool copy = false;
    CString name;
    for (;;) {
        const INT_PTR result = dialog.DoModal();
        if (result == IDCANCEL) return;
        if (result != IDOK) break;
        name = dialog.GetName();
        name.Trim();
        // The trimmed name goes back into the dialog, so that a further round works on the same
        // text that was tested.
        dialog.SetName(name);
        if (name.IsEmpty()) {
            NUIWndUtils::MessageBoxW(NPresets::kTextEmptyName, NPresets::kTextCaption, kPresetBoxExclamation, this);
            continue;
        }
        // Yes brings the modality's presets into the body part's set, so the new name must not
        // clash with theirs. No leaves them out, so the check falls away. When the question isn't
        // asked, the name is checked against the active viewport's presets.
        bool check = true;
        RGQ<CDWindowLevel> presets;
        if (CUIViewport* viewport = GetActiveViewport()) viewport->GetWindowLevelPresets(&presets);
        if (!presets.IsEmpty() && !specific && dialog.IsBodyPartOnly()) {
            const int answer = NUIWndUtils::MessageBoxW(CUIMsgStr(NPresets::kTextCopyQuestion, 2) << modality << bodyPart,
                                                        NPresets::kTextCaption, kPresetBoxQuestion, this);
            // An answer that is neither yes nor no reopens the dialog with the name still in it.
            if (answer != kPresetAnswerYes && answer != kPresetAnswerNo) continue;
            copy = check = answer == kPresetAnswerYes;
        }
        if (check && NVLUtils::FindWindowLevelByDisplayName(presets, name) >= 0) {
            NUIWndUtils::MessageBoxW(NPresets::kTextNameInUse, NPresets::kTextCaption, kPresetBoxExclamation, this);
            continue;
        }
        break;
    }
    if (name.IsEmpty()) return; // the dialog ended without a name it accepted

    // The name is set first, because both the stored preset and the command name below are made
    // from m_window.
    m_window.SetDicomName(name);
    // The copy comes before the new preset is added, so that the preset joins a set that already
    // holds the modality's own.
    if (dialog.IsBodyPartOnly() && copy) NVLUtils::CopyModalityPresetsToBodyPart(modality, bodyPart);
    if (CUIViewingArea* area = NLVAccessors::GetViewingArea())
        area->AddWindowLevel(m_window, modality, dialog.IsBodyPartOnly() ? bodyPart : CString());
    // The update reads the window again from the image, which keeps it unnamed.
    const CString command = CString(L"Image:Window:") + m_window.GetRegistryName();
    if (CUIViewport* viewport = GetActiveViewport()) UpdateFromViewport(viewport);
    UpdatePresetShortcuts(&dialog, command);
}

void CLVTabWindow::DeletePreset() {
    CUIViewport* viewport = GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    if (!context) return;
    // Taken by value before the deletion: its range is needed afterwards for the image.
    const CDWindowLevel preset = viewport->GetWLPreset(viewport->GetCurrentWLPreset());
    const CDSeries* series = context->GetSeries();
    const CString modality = series ? series->GetModality() : CString();
    const CString bodyPart = series ? series->GetBodyPart() : CString();
    // The group name is read before and after, because the deletion can change whether the
    // modality keeps presets for this body part. If "CT, CHEST" turns into "CT", the user is told
    // of both names.
    const CString before = NLVWindowFunctions::GetPresetGroupName(modality, bodyPart);
    if (CUIViewingArea* area = NLVAccessors::GetViewingArea()) area->DeleteWindowLevel(preset, modality, bodyPart);
    // The image keeps the values, no longer under the preset's name.
    context->SetWindowLevel(
        CDWindowLevel(CDMinMaxPrime(preset.GetMin(), preset.GetMaxPrime()), WT_DERIVED, CString()));
    // The image's window is a derived one now, so after this update the button can offer to add it
    // again.
    UpdateFromViewport(viewport);
    const CString after = NLVWindowFunctions::GetPresetGroupName(modality, bodyPart);
    if (after != before)
        NUIWndUtils::MessageBoxW(CUIMsgStr(NPresets::kTextGroupChanged, 2) << before << after, NPresets::kTextGroupChangedCaption,
                                 kPresetBoxExclamation, this);
    // Without a dialog the table is only brought in step with the presets; no key is bound.
    UpdatePresetShortcuts(nullptr, CString());
}

void CLVTabWindow::UpdatePresetShortcuts(const CDlgAddWindowLevel* dialog, const CString& commandName) {
    if (dialog && !dialog->HasShortcut()) return;
    auto commands = std::make_unique<CUICommandList>();
    if (commands->GetModalityWindowPresets() == 0) return;
    CUIShortcutTable* table = NShortcut::GetCurrentShortCutTable();
    if (!table) return;
    // The table takes over the current preset commands first, so that a key bound below goes to an
    // id that is already in step.
    table->MaintenanceDynamicCommands(commands.get(), CUICommandList::kFirstWindowPreset,
                                      CUICommandList::kLastWindowPreset);
    if (dialog) {
        const int i = commands->Find(commandName);
        if (i < 0) return;
        table->AssignAccel(dialog->GetShortcut(), commands->GetAt(i).m_nID, commandName);
    }
    CLVDeskTop* desktop = ActiveLVDeskTop();
    auto* wnd = desktop ? dynamic_cast<CLVDeskTopWnd*>(desktop->GetWindow()) : nullptr;
    // A window here also proves the desktop, as wnd stays null without one.
    if (!wnd) return;
    desktop->UpdateExtraCommands();
    desktop->SetShortcuts(*table);
    wnd->ApplyFilteredShortcuts();
}
