/*
 * Joins a report editor with the study's status, shown as a label or, where a choice is offered,
 * as a combo box. Edits to the report live in the editor and a new status in m_statusText and
 * m_statusChanged, so the questions about changes and leaving consult both. SaveReport writes the
 * report first and the status after it; SaveToDatabase runs SaveReport and then updates the study
 * in the local database. Most methods tolerate a missing editor, and several also work before the
 * window exists.
 */
#include "reports/windows/structuredreportpane.h"

#include "basecraft/eventlog.h"
#include "common/services/commonutils.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "reports/editors/editorfactory.h"
#include "reports/editors/xmlctrl.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/tags.h"
#include "tagwidgets/displayconv.h"

namespace {

CString Display(const CString& state) { return NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, state); }

} // namespace

CStructuredReportPane::CStructuredReportPane(CReportSettingProfile* profile, bool worklistContext, int moduleOrigin)
    : CDicomReportPane(profile, worklistContext, moduleOrigin) {
    // Control type 3 takes the CXmlCtrl directly; other types, and a null profile, leave the
    // choice to CreateReportEditor.
    if (profile && profile->GetControlTypeStructured() == 3)
        m_editor = std::make_unique<CXmlCtrl>(m_readOnly, profile);
    else
        m_editor = CreateReportEditor(m_readOnly, profile);
}

CStructuredReportPane::~CStructuredReportPane() {
    m_editor.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

bool CStructuredReportPane::Create(CWnd* parent) {
    return CDialog::Create(NReportsRes::kTemplateStructuredReport, parent) != FALSE;
}

void CStructuredReportPane::DoDataExchange(CDataExchange* dx) {
    CDicomReportPane::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlReportPlaceholder, m_placeholder);
    DDX_Control(dx, NReportsRes::kCtrlStatusLabel, m_statusLabel);
    DDX_Control(dx, NReportsRes::kCtrlStatusCombo, m_statusCombo);
    DDX_Text(dx, NReportsRes::kCtrlStatusLabel, m_statusText);
    // Exchanged after the label, so that on reading back the combo box's text is the one that
    // remains in m_statusText.
    if (m_choiceOffered) DDX_CBStringExact(dx, NReportsRes::kCtrlStatusCombo, m_statusText);
}

BOOL CStructuredReportPane::OnInitDialog() {
    const CDStudyStateProvider provider(m_study, m_moduleOrigin);
    // Fetched before the base call so that the text is ready when the dialog's data is first
    // exchanged.
    m_statusText = Display(provider.GetStudyState());
    CDicomReportPane::OnInitDialog();
    m_statusLabel.InitSizing(100, 0, 100, 0);
    m_statusCombo.InitSizing(100, 0, 100, 0);
    m_placeholder.InitSizing(0, 0, 100, 100);
    const CRect place = CUIWndMove::RemoveControl(&m_placeholder);
    if (m_editor && m_editor->CreateEditor(this)) {
        m_editor->MoveWindow(&place);
        m_editor->InitSizing(0, 0, 100, 100);
        m_editor->ShowWindow(SW_SHOW);
    }
    RG<CString> states;
    provider.GetPossibleNewStates(&states);
    for (const CString& state : states) m_statusCombo.AddString(Display(state));
    // With one possible state there is nothing to choose, so the label is shown, as it is outside
    // the worklist context even with several states.
    m_choiceOffered = states.GetSize() >= 2 && m_worklistContext;
    m_statusLabel.ShowWindow(m_choiceOffered ? SW_HIDE : SW_SHOW);
    m_statusCombo.ShowWindow(m_choiceOffered ? SW_SHOW : SW_HIDE);
    // If the current status is not among the possible new ones, FindStringExact gives -1 and the
    // box starts without a selection; GetStatusText then keeps the present text.
    if (m_choiceOffered) m_statusCombo.SetCurSel(m_statusCombo.FindStringExact(-1, m_statusText));
    m_statusLabel.SetWindowText(m_statusText);
    return TRUE;
}

// Just notes the change; the chosen text is fetched later by GetStatusText.
void CStructuredReportPane::OnStatusChange() { m_statusChanged = true; }

// Selects a status from code. Text and flag are set even without a window, so the choice does not
// depend on the combo box.
void CStructuredReportPane::ChooseStatus(const CString& displayText) {
    m_statusText = displayText;
    m_statusChanged = true;
    if (m_statusCombo.GetSafeHwnd()) m_statusCombo.SetCurSel(m_statusCombo.FindStringExact(-1, displayText));
}

int CStructuredReportPane::GetEditStatus() {
    // A new status counts as a change even when the report text is untouched, but in the worklist
    // context alone, where SaveReport would write it.
    if (m_worklistContext && m_statusChanged) return eEditChanged;
    return m_editor ? m_editor->GetEditStatus() : eEditUnknown;
}

CString CStructuredReportPane::GetStatusText() {
    if (m_worklistContext && GetSafeHwnd() && m_choiceOffered) {
        const int chosen = m_statusCombo.GetCurSel();
        if (chosen >= 0) m_statusCombo.GetLBText(chosen, m_statusText);
    }
    return m_statusText;
}

// A changed status answers yes at once, without asking the editor to run the profile's script.
// Without an editor and without such a change the answer is no.
bool CStructuredReportPane::IsReadyToLeave() {
    if (m_statusChanged) return true;
    return m_editor && m_editor->GetIsReadyToLeave(m_profile ? m_profile->GetHtmlIsReadyScript() : CString());
}

// The device context is not used: the editor gets null for it and prints by the printer's name.
bool CStructuredReportPane::Print(const CString& header, CDC*, const CString& printerName) {
    return m_editor && m_editor->Print(header, nullptr, printerName);
}

bool CStructuredReportPane::WasPrintCancelled() const { return m_editor && m_editor->WasPrintCancelled(); }

CDStructuredReport* CStructuredReportPane::GetStructuredReport() {
    return m_editor ? m_editor->GetStructuredReport() : nullptr;
}

void CStructuredReportPane::SetReadOnly(bool readOnly) {
    if (m_editor) m_editor->SetReadOnly(readOnly);
}

bool CStructuredReportPane::LoadReport(int, NDcm::CSet* set) {
    // Having no editor window to load into is not reported as a failure.
    if (!m_editor || !m_editor->GetSafeHwnd()) return true;
    const bool shown = m_editor->ShowStudyReport(m_study, set);
    if (shown && m_readOnly) m_editor->SetReadOnly(true);
    // The report dialog that holds the pane takes the focus back.
    if (CWnd* owner = GetParent()) owner->SetFocus();
    return shown;
}

bool CStructuredReportPane::SaveReport() {
    const int status = m_editor ? m_editor->GetEditStatus() : eEditUnknown;
    // A read-only pane skips the editor's save but still goes on to the status below. If the save
    // fails, the method returns before the status is touched, so a study does not advance without
    // its report.
    if (!m_readOnly && (status == 1 || status == eEditChanged) && !m_editor->SaveReport()) {
        NGEventLog::Log(NGEventLog::Error, 31773, NGEventLog::CMessage(L"Could not save report in the local database"));
        return false;
    }
    if (m_worklistContext && m_statusChanged) {
        CDStudyStateProvider provider(m_study, m_moduleOrigin);
        // The status is held as display text, so it is converted back to its DICOM value, the
        // reverse of Display.
        provider.SetStudyState(NVevavAzo::GetDicomString(NDcm::tagStudyStatusID, GetStatusText()));
        bool authorized = false;
        // Asked after the new state has been set, so that the answer can reflect it; the report is
        // marked verified when the study counts as authorized.
        if (m_editor && provider.GetStudyAuthorized(&authorized) && authorized) m_editor->MarkReportVerified();
    }
    return true;
}

bool CStructuredReportPane::SaveToDatabase() {
    if (!SaveReport()) {
        NGEventLog::Log(NGEventLog::Error, 31774, NGEventLog::CMessage(L"Could not save the report to the study"));
        return false;
    }
    const ref_ptr<CSDB_Local_Client> client = GetLocalDBClient();
    // A missing client or study counts as not stored and ends in the same logged failure as a
    // refused update.
    const bool stored =
        client && m_study && client->UpdateData(m_study, CReportsModuleInfo::Instance()->GetDirWork(), 0xFFFF);
    // Queued whether or not the update succeeded.
    NLVCommonUtils::QueueGridForceUpdate();
    if (!stored) {
        NGEventLog::Log(NGEventLog::Error, 31775,
                        NGEventLog::CMessage(L"Could not save the study status and the report to the local database"));
        return false;
    }
    return true;
}

BEGIN_MESSAGE_MAP(CStructuredReportPane, CDicomReportPane)
ON_CBN_SELCHANGE(NReportsRes::kCtrlStatusCombo, OnStatusChange)
ON_BN_CLICKED(NReportsRes::kCtrlAmend, OnButton)
END_MESSAGE_MAP()
