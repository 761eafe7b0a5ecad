/*
 * Runs the dialog that names a window/level preset and keeps the answers in members for the caller
 * to read after OK. The group text is derived from modality, body part and check box, and
 * UpdateGroupText rebuilds it and pushes all exchanged members to the controls. Since that push
 * overwrites what the user typed, the name has to be fetched beforehand. The shortcut is picked
 * against a copy of the current table.
 */
#include "toolsuite/dialogs/dlgaddwindowlevel.h"

#include "common/desktop/lvdesktopwnd.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/assignkey.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace {

constexpr unsigned kAddPresetBoxExclamation = 0x30;

CString Trimmed(CString text) {
    text.Trim();
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgAddWindowLevel, CUIDialogEx)
ON_BN_CLICKED(CDlgAddWindowLevel::kShortcut, OnAssignShortcut)
ON_BN_CLICKED(CDlgAddWindowLevel::kBodyPartOnly, OnBodyPartCheck)
END_MESSAGE_MAP()

CDlgAddWindowLevel::CDlgAddWindowLevel(CWnd* parent, const CString& modality, const CString& bodyPart,
                                       bool bodyPartOnly)
    : CUIDialogEx(kTemplate, parent, false), m_modality(Trimmed(modality)), m_bodyPart(Trimmed(bodyPart)),
      // Without a body part there is nothing to keep the preset to.
      m_bodyPartOnly(bodyPartOnly && !m_bodyPart.IsEmpty()) {}

CDlgAddWindowLevel::~CDlgAddWindowLevel() = default;

void CDlgAddWindowLevel::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kLabel, m_label);
    DDX_Control(dx, kName, m_nameEdit);
    DDX_Control(dx, kBodyPartOnly, m_bodyPartCheck);
    DDX_Control(dx, kGroup, m_groupEdit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kShortcut, m_shortcutButton);
    DDX_Control(dx, kHelp, m_help);
    // DDX_Check works on an int, so the bool goes through a local and is written back only when
    // the exchange runs from the controls to the members.
    int checked = m_bodyPartOnly ? 1 : 0;
    DDX_Check(dx, kBodyPartOnly, checked);
    if (dx->m_bSaveAndValidate) m_bodyPartOnly = checked != 0;
    DDX_Text(dx, kGroup, m_groupText);
    DDX_Text(dx, kName, m_name);
}

BOOL CDlgAddWindowLevel::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_label.InitSizing(0, 0, 0, 0);
    m_nameEdit.InitSizing(0, 0, 100, 0);
    m_bodyPartCheck.InitSizing(0, 0, 0, 0);
    m_groupEdit.InitSizing(0, 0, 0, 0);
    m_ok.InitSizing(0, 100, 0, 100);
    m_cancel.InitSizing(0, 100, 0, 100);
    m_shortcutButton.InitSizing(100, 100, 100, 100);
    m_help.InitSizing(100, 100, 100, 100);
    SetWindowText((CUIMsgStr(kTextCaption, 1) << m_modality).ToString());
    // Greyed without a body part, in step with the constructor, which forces m_bodyPartOnly to
    // false in that case.
    if (m_bodyPartCheck.m_hWnd) m_bodyPartCheck.EnableWindow(!m_bodyPart.IsEmpty());
    UpdateGroupText();
    return TRUE;
}

void CDlgAddWindowLevel::UpdateGroupText() {
    // For modality "CT" and body part "HEAD" this gives "CT, HEAD" with the box checked and "CT"
    // without.
    m_groupText = m_bodyPartOnly ? m_modality + L", " + m_bodyPart : m_modality;
    UpdateData(FALSE);
}

void CDlgAddWindowLevel::OnBodyPartCheck() {
    // The name typed so far must survive the exchange towards the controls.
    if (m_nameEdit.m_hWnd) m_nameEdit.GetWindowText(m_name);
    // Taken straight from the control, because the exchange in UpdateGroupText runs the other way
    // and would reset the box to the old state.
    m_bodyPartOnly = m_bodyPartCheck.m_hWnd && m_bodyPartCheck.SendMessage(BM_GETCHECK) != 0;
    UpdateGroupText();
}

void CDlgAddWindowLevel::OnOK() {
    // The exchange comes first, as it fetches the name tested next. An empty name returns before
    // the base class's OnOK, so the dialog stays open for another try.
    if (!UpdateData(TRUE)) return;
    if (m_name.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kTextEmptyName, kTextPresetCaption, kAddPresetBoxExclamation, this);
        return;
    }
    CUIDialogEx::OnOK();
}

void CDlgAddWindowLevel::OnAssignShortcut() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    auto* wnd = desktop ? dynamic_cast<CLVDeskTopWnd*>(desktop->GetWindow()) : nullptr;
    if (!wnd || !wnd->GetDesktopMenu()) return;
    auto commands = std::make_unique<CUICommandList>();
    // GetShortcuts fills a table as well as the command list; only the commands are used
    // afterwards.
    CUIShortcutTable scratch(nullptr, CString());
    wnd->GetShortcuts(&scratch, commands.get());
    CUIShortcutTable* current = NShortcut::GetCurrentShortCutTable();
    if (!current) return;
    SECCommandList list = commands->GetSECComandList();
    // The key is only picked here: it is bound to the preset's own command
    // once the preset exists, so the live table must not take the dialog's
    // bindings to other commands.
    CUIShortcutTable working(*current);
    SECAssignKeyDlg dialog(list, working, this);
    // Cancel keeps an earlier pick. OK replaces it, and OK without a key gives 0, which clears it,
    // so m_hasShortcut is true exactly when m_shortcut is not 0.
    if (dialog.DoModal() != IDOK) return;
    m_shortcut = dialog.GetPickedHotKey();
    m_hasShortcut = m_shortcut != 0;
}
