/*
 * Lets the user edit a layout definition and a function body as text, check them separately and
 * close with OK or Cancel. The check, test, OK and Cancel handlers begin with TakeTexts, because
 * the checks and comparisons work on the members and not on the controls. The checks themselves
 * are done by NHPScriptCheck. A check passed through its button moves the matching last good copy
 * forward; OnOK falls back on those copies, while OnCancel compares with the texts the dialog was
 * opened with.
 */
#include "layoutrules/editor/protocol_editor/dlghpfinetuning.h"

#include "basecraft/refobject.h"
#include "basecraft/strutil.h"
#include "layoutrules/editor/protocol_editor/dlghpscriptinfo.h"
#include "layoutrules/editor/protocol_editor/hpscriptcheck.h"
#include "layoutrules/layout.h"
#include "platform/ui/input.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <utility>

namespace {

// These are the values of the Win32 flags MB_OK, MB_YESNO, MB_ICONQUESTION and MB_ICONEXCLAMATION.
// One button set and one icon are joined with |, as in 0x04 | 0x20 = 0x24.
constexpr unsigned kBoxOk = 0x00;
constexpr unsigned kBoxYesNo = 0x04;
constexpr unsigned kBoxQuestion = 0x20;
constexpr unsigned kBoxExclamation = 0x30;

} // namespace

// The texts as the controls hold them. A multi-line edit may hand its line
// ends back as bare line feeds: they become CR LF again, so that a text the
// user left alone compares equal to the one given.
void CUIDlgHPFineTuning::TakeTexts() {
    // The exchange has to come first, since it overwrites the members; line ends put right before
    // it would be lost.
    UpdateData(TRUE);
    NGStrUtil::InsertCRs(&m_definition);
    NGStrUtil::InsertCRs(&m_body);
}

BEGIN_MESSAGE_MAP(CUIDlgHPFineTuning, CUIDialogEx)
ON_BN_CLICKED(CUIDlgHPFineTuning::kCheck, OnCheckLayoutDefinition)
ON_BN_CLICKED(CUIDlgHPFineTuning::kTest, OnTestSelectionCriteria)
ON_BN_CLICKED(CUIDlgHPFineTuning::kScriptInfo, OnScriptInformation)
END_MESSAGE_MAP()

CUIDlgHPFineTuning::CUIDlgHPFineTuning(CWnd* parent, CString context, CString layoutDefinition,
                                       CString functionHead, CString functionBody, CString scriptInformation,
                                       const CCtlMonitorConfig* monitorConfig, bool layoutOnly)
    : CUIDialogEx(kTemplate, parent), m_definition(std::move(layoutDefinition)), m_head(std::move(functionHead)),
      m_body(std::move(functionBody)), m_end(L"End Function"), m_monitorConfig(*monitorConfig),
      m_layoutOnly(layoutOnly), m_context(std::move(context)), m_scriptInformation(std::move(scriptInformation)) {
    // Both copies start as the texts given. The initial ones stay fixed, the last good ones change
    // when a check button succeeds, so until then a fallback in OnOK returns the opening text.
    m_initialDefinition = m_lastGoodDefinition = m_definition;
    m_initialBody = m_lastGoodBody = m_body;
    // The name comes from parsing the opening definition in a temporary layout, which lives until
    // the end of this statement. Later definitions must keep this name to pass the check.
    m_initialName = ref_ptr<CVLayout>(new CVLayout(m_definition, m_monitorConfig))->GetName();
}

void CUIDlgHPFineTuning::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kScriptInfo, m_scriptInfoButton);
    // The order fixes the indexes used in OnInitDialog: 0 definition, 1 head, 2 body, 3 end.
    const int edits[] = {kDefinition, kHead, kBody, kEnd};
    for (std::size_t i = 0; i < m_edits.size(); ++i) DDX_Control(dx, edits[i], m_edits[i]);
    DDX_Control(dx, kUpperFrame, m_upperFrame);
    DDX_Control(dx, kLowerFrame, m_lowerFrame);
    DDX_Control(dx, kCheck, m_checkButton);
    DDX_Control(dx, kTest, m_testButton);
    const int buttons[] = {IDOK, IDCANCEL, kHelp};
    for (std::size_t i = 0; i < m_dialogButtons.size(); ++i) DDX_Control(dx, buttons[i], m_dialogButtons[i]);
    // The direction is that of the UpdateData call: TRUE fills the members from the controls,
    // FALSE writes the members out.
    DDX_Text(dx, kDefinition, m_definition);
    DDX_Text(dx, kHead, m_head);
    DDX_Text(dx, kBody, m_body);
    DDX_Text(dx, kEnd, m_end);
}

BOOL CUIDlgHPFineTuning::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    // The definition takes all the growth when there is no script to edit.
    const int a = m_layoutOnly ? 100 : 0;
    // The four numbers are the percentages of the dialog's growth that the left, top, right and
    // bottom edges follow. With a at 100 the definition stretches downwards and the lower controls
    // just shift; with a at 0 the definition keeps its height and the body stretches.
    m_upperFrame.InitSizing(0, 0, 100, a);
    m_edits[0].InitSizing(0, 0, 100, a);
    m_lowerFrame.InitSizing(0, a, 100, 100);
    m_checkButton.InitSizing(100, a, 100, a);
    m_edits[1].InitSizing(0, a, 100, a);
    m_edits[2].InitSizing(0, a, 100, 100);
    m_edits[3].InitSizing(0, 100, 100, 100);
    // These buttons follow the bottom right corner in both modes and keep their size.
    for (CUIWndMove* button : {static_cast<CUIWndMove*>(&m_testButton), static_cast<CUIWndMove*>(&m_scriptInfoButton),
                               static_cast<CUIWndMove*>(&m_dialogButtons[0]),
                               static_cast<CUIWndMove*>(&m_dialogButtons[1]),
                               static_cast<CUIWndMove*>(&m_dialogButtons[2])})
        button->InitSizing(100, 100, 100, 100);
    if (m_layoutOnly) {
        m_edits[2].EnableWindow(FALSE);
        m_testButton.EnableWindow(FALSE);
        m_scriptInfoButton.EnableWindow(FALSE);
    }
    GotoDlgCtrl(&m_dialogButtons[0]);
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + L" (" + m_context + L")");
    // The focus was set by hand above; TRUE would make the dialog manager put it on its own
    // default control.
    return FALSE;
}

// Tab indents inside the texts instead of leaving them.
BOOL CUIDlgHPFineTuning::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
        for (CUIControl<CEdit>& edit : m_edits)
            if (edit.m_hWnd && msg->hwnd == edit.m_hWnd) {
                // This replaces the selected text, and the TRUE lets the user undo it. Shift+Tab
                // arrives as the same key and therefore inserts a tab too.
                edit.SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
                return TRUE;
            }
    return CDialog::PreTranslateMessage(msg);
}

bool CUIDlgHPFineTuning::CheckLayoutDefinition(CString* error) {
    return NHPScriptCheck::CheckLayoutDefinition(m_definition, m_monitorConfig, m_initialName, error);
}

// The definition is needed as well, because the function name allowed in the body is built from
// the layout's name. A definition that does not parse therefore fails this check too.
bool CUIDlgHPFineTuning::CheckSelectionCriteria(CString* error) {
    return NHPScriptCheck::CheckSelectionCriteria(m_definition, m_body, m_monitorConfig, error);
}

void CUIDlgHPFineTuning::OnCheckLayoutDefinition() {
    TakeTexts();
    CString error;
    if (CheckLayoutDefinition(&error)) {
        m_lastGoodDefinition = m_definition;
        NUIWndUtils::MessageBoxW(19759, 19760, kBoxOk, this, false);
    } else {
        NUIWndUtils::MessageBoxI18N(CUIMsgStr(19761, 1) << error, 19760, kBoxExclamation, this, false);
    }
}

void CUIDlgHPFineTuning::OnTestSelectionCriteria() {
    TakeTexts();
    CString error;
    // The body is tested together with the definition as typed now, not with the last good one.
    if (CheckSelectionCriteria(&error)) {
        m_lastGoodBody = m_body;
        NUIWndUtils::MessageBoxW(19765, 19766, kBoxOk, this, false);
    } else {
        NUIWndUtils::MessageBoxI18N(CUIMsgStr(19767, 1) << error, 19766, kBoxExclamation, this, false);
    }
}

void CUIDlgHPFineTuning::OnScriptInformation() {
    CDlgHpScriptInfo info;
    info.SetText(m_scriptInformation);
    info.DoModal();
}

void CUIDlgHPFineTuning::OnOK() {
    TakeTexts();
    CString ignored;
    // Both checks run before anything is decided, because the question below depends on which of
    // them failed. Their error texts are not shown here.
    const bool definitionOk = CheckLayoutDefinition(&ignored);
    const bool criteriaOk = CheckSelectionCriteria(&ignored);
    if (definitionOk && criteriaOk) {
        CUIDialogEx::OnOK();
        return;
    }
    // Two failures ask 19768, a bad definition alone 19769, bad criteria alone 19770; 19771 is
    // appended in each case.
    const unsigned question = !definitionOk && !criteriaOk ? 19768 : (definitionOk ? 19770 : 19769);
    const CString text = CUIMsgStr(question, 0).ToString() + CUIMsgStr(19771, 0).ToString();
    // Any answer but Yes keeps the dialog open with the texts as typed.
    if (NUIWndUtils::MessageBoxI18N(text, 19772, kBoxYesNo | kBoxQuestion, this, false) != IDYES) return;
    if (!definitionOk) m_definition = m_lastGoodDefinition;
    if (!criteriaOk) m_body = m_lastGoodBody;
    // The controls must receive the replaced texts before the base class closes the dialog: an MFC
    // dialog's OnOK reads the controls again and would bring the rejected texts back.
    UpdateData(FALSE);
    CUIDialogEx::OnOK();
}

void CUIDlgHPFineTuning::OnCancel() {
    TakeTexts();
    // A text that has passed its check still counts as a change here, while one edited and then
    // restored by hand does not.
    if (m_definition != m_initialDefinition || m_body != m_initialBody) {
        // Unlike in OnOK, it is the answer No that keeps the dialog open.
        if (NUIWndUtils::MessageBoxW(19702, 19703, kBoxYesNo | kBoxQuestion, this, false) == IDNO) return;
    }
    CUIDialogEx::OnCancel();
}
