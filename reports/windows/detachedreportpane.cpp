/*
 * Shows a RIS report in one of two controls, a multi-line editor or a plain edit box, and writes
 * the edited text back into the study and out to the RIS. LoadReport looks at the study and picks
 * a mode, ShowReport fills and switches the controls for it, and OnAmend goes through ShowReport
 * again to start an amendment. On saving, SaveReport reads the controls through GetStatusText and
 * GetReportText, so it depends on the mode and the new-report mark that ShowReport left behind.
 * Report text is handled with bare line feeds and gets carriage returns just for the plain edit
 * box.
 */
#include "reports/windows/detachedreportpane.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "common/services/commonutils.h"
#include "modelcore/dicomiod.h"
#include "modelcore/interpretation.h"
#include "modelcore/patient.h"
#include "modelcore/results.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risresult.h"
#include "orderlink/risresults.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "reports/editors/editorfactory.h"
#include "reports/editors/reporteditor.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndmove.h"

#include <utility>

namespace {

// One below the edit control's own limit of an editable report.
constexpr int kTextLimit = 10238;

// The combo and the label hold display strings while the data sets hold codes; a status read from
// the controls has to go back through StateCode before it is stored.
CString StateDisplay(const CString& state) { return NVevavAzo::GetDisplayString(NDcm::tagStudyStatusID, state); }
CString StateCode(const CString& display) { return NVevavAzo::GetDicomString(NDcm::tagStudyStatusID, display); }

// Takes its own copy, so the caller's text keeps its bare line feeds. A Windows edit control
// breaks lines at CR LF.
CString TextWithCRs(CString text) {
    NGStrUtil::InsertCRs(&text);
    return text;
}

// Copies just the tags that belong to one level, patient or study. A null object adds nothing,
// which lets SaveReport pass on whatever GetFirstIOD returns.
void CopyLevelValues(const CDDicomIOD* iod, NDcmValidator::ELevel level, NDcm::CSet* target) {
    if (!iod) return;
    RG<NDcm::CTag> tags;
    NDcmValidator::GetCompositeTagList(&tags, CBitMaskT<NDcmValidator::ELevel>(level));
    iod->CopyValuesTo(target, tags);
}

} // namespace

// The factory's editor is kept only if it is a CMultiLineEditCtrl; another kind is destroyed at
// the end of the constructor and m_editor stays null. That is why the other methods test m_editor
// before using it.
CDetachedReportPane::CDetachedReportPane(CReportSettingProfile* profile, bool worklistContext, int moduleOrigin)
    : CDicomReportPane(profile, worklistContext, moduleOrigin), m_plainText(CUIMsgStr(NReportsRes::kStrFirstReport, 0)) {
    std::unique_ptr<CReportEditor> editor = CreateReportEditor(m_readOnly, profile);
    if (auto* multiLine = dynamic_cast<CMultiLineEditCtrl*>(editor.get())) {
        // Ownership moves from one pointer to the other: without the release both would delete the
        // same editor.
        editor.release();
        m_editor.reset(multiLine);
    }
}

// The editor goes first, while the pane's window, its parent, still exists.
CDetachedReportPane::~CDetachedReportPane() {
    m_editor.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

// Creates a modeless dialog, so OnInitDialog has run when this returns. Until then LoadReport and
// ShowReport do nothing and return false, as there is no window to fill.
bool CDetachedReportPane::Create(CWnd* parent) {
    return CDialog::Create(NReportsRes::kTemplateDetachedReport, parent) != FALSE;
}

// The three texts travel together in both directions. UpdateData(TRUE) therefore overwrites
// m_statusText, m_captionText and m_plainText with what the controls hold, and UpdateData(FALSE)
// writes all three out.
void CDetachedReportPane::DoDataExchange(CDataExchange* dx) {
    CDicomReportPane::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlReportText, m_textEdit);
    DDX_Control(dx, NReportsRes::kCtrlReportCaption, m_caption);
    DDX_Control(dx, NReportsRes::kCtrlAmend, m_amendButton);
    DDX_Control(dx, NReportsRes::kCtrlStatusLabel, m_statusStatic);
    DDX_Control(dx, NReportsRes::kCtrlStatusCombo, m_statusCombo);
    DDX_Text(dx, NReportsRes::kCtrlStatusLabel, m_statusText);
    DDX_Text(dx, NReportsRes::kCtrlReportCaption, m_captionText);
    DDX_Text(dx, NReportsRes::kCtrlReportText, m_plainText);
}

BOOL CDetachedReportPane::OnInitDialog() {
    // Set before the base class runs, since the first data transfer can raise change notifications
    // that are not the user's.
    const CFilling filling(&m_filling);
    CDicomReportPane::OnInitDialog();
    m_statusStatic.InitSizing(100, 0, 100, 0);
    m_statusCombo.InitSizing(100, 0, 100, 0);
    m_caption.InitSizing(100, 0, 100, 0);
    m_amendButton.InitSizing(100, 0, 100, 0);
    m_textEdit.InitSizing(0, 0, 100, 100);
    if (!AmendmentsAllowed()) CUIWndMove::RemoveControl(&m_amendButton);
    // The editor takes over the rectangle of the plain edit box. GetWindowRect gives screen
    // coordinates, but MoveWindow on a child expects those of the parent's client area.
    CRect place;
    m_textEdit.GetWindowRect(&place);
    ScreenToClient(&place);
    m_textEdit.ShowWindow(SW_HIDE);
    // EM_LIMITTEXT restrains what the user types; a longer text set by the program is still shown
    // in full.
    m_textEdit.SendMessage(EM_LIMITTEXT, kTextLimit, 0);
    // A failure here does not fail the dialog. ShowReport checks for the editor's window and falls
    // back to the plain edit box.
    if (m_editor && m_editor->CreateEditor(this)) {
        m_editor->MoveWindow(&place);
        m_editor->InitSizing(0, 0, 100, 100);
    }
    return TRUE;
}

// A changed status counts only in a worklist context, because SaveReport writes the status only
// there. With neither kind of change the editor answers for itself.
int CDetachedReportPane::GetEditStatus() {
    if (m_textModified || (m_worklistContext && m_statusModified)) return eEditChanged;
    return m_editor ? m_editor->GetEditStatus() : eEditUnknown;
}

// Returns display text, not a code. The combo is read when a status may be chosen; for a new
// report outside a worklist the label's text is returned.
CString CDetachedReportPane::GetStatusText() {
    if ((m_worklistContext || !m_newReport) && m_statusCombo.GetSafeHwnd()) {
        UpdateData(TRUE);
        const int chosen = m_statusCombo.GetCurSel();
        CString text;
        // GetCurSel gives -1 when nothing is selected, and the text then stays empty.
        if (chosen >= 0) m_statusCombo.GetLBText(chosen, text);
        return text;
    }
    return m_statusText;
}

// Text typed into the plain edit box is at hand at once, so the editor is not asked. Otherwise the
// editor decides with the profile's script, or with an empty one if there is no profile.
bool CDetachedReportPane::IsReadyToLeave() {
    if (m_textModified) return true;
    return m_editor && m_editor->GetIsReadyToLeave(m_profile ? m_profile->GetHtmlIsReadyScript() : CString());
}

bool CDetachedReportPane::Print(const CString& header, CDC*, const CString& printerName) {
    return m_editor && m_editor->Print(header, nullptr, printerName);
}

bool CDetachedReportPane::WasPrintCancelled() const { return m_editor && m_editor->WasPrintCancelled(); }

// Picks the mode in a fixed order: results not fetched, no results yet, authorised report, report
// still open to change. The later steps rely on the earlier ones having ruled out a missing study
// and an empty results object.
bool CDetachedReportPane::LoadReport(int kind, NDcm::CSet* set) {
    if (!GetSafeHwnd()) return false;
    if (kind == 2) {
        ShowReport(eReportMessage, CUIMsgStr(NReportsRes::kStrNotFetched, 0), m_study, GetLocalDBClient(), nullptr, 0,
                   set);
        return true;
    }
    if (!m_study || m_study->GetResultsCount() == 0) {
        const CString text = kind == 1 ? CString(CUIMsgStr(NReportsRes::kStrFirstReport, 0)) : CString();
        ShowReport(eReportNew, text, m_study, GetLocalDBClient(), nullptr, 0, set);
        return true;
    }
    // The pane works on the first results object; SaveReport writes to the same one.
    CDResults* results = m_study->GetResults(0);
    const int n = results->GetInterpretationCount();
    if (n == 0) {
        NGEventLog::Log(NGEventLog::Error, 31705,
                        NGEventLog::CMessage(L"His/Ris study contained a HisRis result with no interpretations"));
        return false;
    }
    const CDStudyStateProvider provider(m_study, m_moduleOrigin);
    bool authorized = false;
    provider.GetReportAuthorized(0, &authorized);
    CDInterpretation* last = results->GetInterpretation(n - 1);
    // A single interpretation without a status of its own takes the study's authorisation instead,
    // provided amendments are not allowed. In the other cases the report's own state decides.
    if (!authorized && n == 1 && !AmendmentsAllowed() && last->GetStatusID().IsEmpty())
        provider.GetStudyAuthorized(&authorized);
    if (authorized) {
        // Joins the report and its amendments into one text. With three interpretations this gives
        // the report, the heading for amendment 1 with its text, then the heading for amendment 2
        // with its text.
        CString text = results->GetInterpretation(0)->GetApprovedDiagnosis();
        for (int i = 1; i < n; ++i)
            text += L"\r\n" + CString(CUIMsgStr(NReportsRes::kStrAmendment, 1) << i) + L"\r\n" +
                    results->GetInterpretation(i)->GetApprovedDiagnosis();
        ShowReport(eReportAuthorized, text, m_study, GetLocalDBClient(), nullptr, 0, set);
        return true;
    }
    // The last interpretation is the one still open. One interpretation is shown as a new report;
    // with three, the last is shown as amendment 2. The false returned below does not mean that
    // nothing is shown.
    if (n == 1)
        ShowReport(eReportNew, last->GetApprovedDiagnosis(), m_study, GetLocalDBClient(), last, 0, set);
    else
        ShowReport(eReportAmendment, last->GetApprovedDiagnosis(), m_study, GetLocalDBClient(), last, n - 1, set);
    return false;
}

// Set the text members before calling this, as it writes all of them to the controls.
void CDetachedReportPane::ToControls() {
    // Setting the text is no edit by the user.
    const CFilling filling(&m_filling);
    UpdateData(FALSE);
}

// Swaps the two text controls so that they are not visible on top of each other in the same
// rectangle.
void CDetachedReportPane::ShowPlainText(bool readOnly) {
    if (m_editor && m_editor->GetSafeHwnd()) m_editor->ShowWindow(SW_HIDE);
    m_textEdit.ShowWindow(SW_SHOW);
    m_textEdit.SendMessage(EM_SETREADONLY, readOnly ? 1 : 0, 0);
}

bool CDetachedReportPane::ShowReport(EReportMode mode, CString text, CDStudy* study, ref_ptr<CSDB_Local_Client> client,
                                     CDInterpretation* interpretation, int amendmentNo, NDcm::CSet* itemSet) {
    if (!GetSafeHwnd()) return false;
    // What the pane puts into its controls is no choice of the user.
    const CFilling filling(&m_filling);
    // The set is kept as a bare pointer for OnAmend, so the caller must keep it alive while the
    // pane may still start an amendment.
    m_itemSet = itemSet;
    m_amendmentNo = amendmentNo;
    // Undoes a disabling left by an earlier call; the modes below may switch the combo off again.
    m_statusCombo.EnableWindow(!m_readOnly);
    // Reduces the text to bare line feeds first, whatever the caller passed. The editor gets it in
    // that form and TextWithCRs adds the carriage returns afresh.
    NGStrUtil::RemoveCRs(&text);
    m_mode = mode;
    // Must come before the status and the provider below, which read m_study.
    if (study) AttachStudy(study, std::move(client));

    // The worklist item's status goes before the study's; if both are empty, the label says
    // <unknown>. The authorised and new modes replace this with the provider's study state.
    CString status;
    if (itemSet) status = itemSet->GetString(NDcm::tagStudyStatusID);
    if (status.IsEmpty() && m_study) status = m_study->GetStatusID();
    m_statusText = status.IsEmpty() ? CString(L"<unknown>") : StateDisplay(status);
    // Cleared for every mode and set again only for a new report. SaveReport changes the study's
    // state only while it is set.
    m_newReport = false;
    const CDStudyStateProvider provider = m_study ? CDStudyStateProvider(m_study, m_moduleOrigin)
                                                  : CDStudyStateProvider(CString(), m_moduleOrigin);
    const bool hasEditor = m_editor && m_editor->GetSafeHwnd();

    switch (mode) {
    // An authorised report is read-only text with a fixed status label. The amend button is the
    // way from here to an editable text.
    case eReportAuthorized:
        m_captionText = CUIMsgStr(NReportsRes::kStrAuthorizedReport, 0);
        m_plainText = TextWithCRs(text);
        m_statusText = StateDisplay(provider.GetStudyState());
        m_statusCombo.ShowWindow(SW_HIDE);
        m_statusStatic.ShowWindow(SW_SHOW);
        ToControls();
        ShowPlainText(true);
        m_amendButton.EnableWindow(!m_readOnly);
        break;
    case eReportAmendment: {
        // Number 2 gives the amendment caption with a 2 in it; number 0 gives the caption of a new
        // report.
        m_captionText = amendmentNo > 0 ? CString(CUIMsgStr(NReportsRes::kStrAmendment, 1) << amendmentNo)
                                        : CString(CUIMsgStr(NReportsRes::kStrNewReport, 0));
        m_statusCombo.ShowWindow(SW_SHOW);
        m_statusStatic.ShowWindow(SW_HIDE);
        // The multi-line type needs the editor's window. Without it the last branch applies, as
        // with no amendment type: text read-only, status locked.
        const int type = m_profile ? m_profile->GetAmendmentType() : eAmendNone;
        bool taken = true;
        if (type == eAmendMultiline && hasEditor) {
            m_textEdit.ShowWindow(SW_HIDE);
            m_editor->ShowWindow(SW_SHOW);
            taken = m_editor->SetText(text, m_study, itemSet, interpretation);
            if (m_readOnly) m_editor->SetReadOnly(true);
        } else if (type == eAmendPlainText) {
            m_plainText = TextWithCRs(text);
            ShowPlainText(m_readOnly);
        } else {
            m_plainText = TextWithCRs(text);
            ShowPlainText(true);
            m_statusCombo.EnableWindow(FALSE);
            m_amendButton.EnableWindow(FALSE);
        }
        ToControls();
        // Replaces the combo's content, so it follows the transfer of the texts and picks the
        // selection itself.
        ShowStateList(interpretation);
        // Off while an amendment is open, so that a second one cannot be started on top of it.
        m_amendButton.EnableWindow(FALSE);
        // The editor did not take the text. A read-only message stands in for it and the status is
        // locked.
        if (!taken) {
            m_plainText = CUIMsgStr(NReportsRes::kStrReportNotShown, 0);
            ToControls();
            ShowPlainText(true);
            m_statusCombo.EnableWindow(FALSE);
        } else if (type != eAmendMultiline) {
            m_textEdit.SendMessage(EM_SETREADONLY, m_readOnly || type == eAmendNone ? 1 : 0, 0);
        }
        break;
    }
    case eReportNew: {
        m_captionText = CUIMsgStr(NReportsRes::kStrNewReport, 0);
        m_newReport = true;
        m_statusText = StateDisplay(provider.GetStudyState());
        ToControls();
        RG<CString> states;
        provider.GetPossibleNewStates(&states);
        m_statusCombo.ResetContent();
        for (const CString& state : states) m_statusCombo.AddString(StateDisplay(state));
        // The user gets a choice only in a worklist context with at least two possible states.
        // With one state the label is shown and the combo hidden.
        const bool choice = states.GetSize() >= 2 && m_worklistContext;
        m_statusStatic.ShowWindow(choice ? SW_HIDE : SW_SHOW);
        m_statusCombo.ShowWindow(choice ? SW_SHOW : SW_HIDE);
        // The search from -1 covers the whole list. If the text is missing the result is -1, which
        // clears the selection.
        if (choice) m_statusCombo.SetCurSel(m_statusCombo.FindStringExact(-1, m_statusText));
        // The editor is shown only after it has accepted the text; without an editor window or on
        // a refusal, a read-only message appears instead.
        if (hasEditor && m_editor->SetText(text, m_study, itemSet, interpretation)) {
            m_editor->ShowWindow(SW_SHOW);
            m_textEdit.ShowWindow(SW_HIDE);
        } else {
            m_plainText = CUIMsgStr(NReportsRes::kStrReportNotShown, 0);
            ToControls();
            ShowPlainText(true);
        }
        break;
    }
    case eReportMessage:
        m_plainText = CUIMsgStr(NReportsRes::kStrNotFetchedShown, 0);
        ToControls();
        ShowPlainText(true);
        m_statusCombo.ShowWindow(SW_HIDE);
        m_statusStatic.ShowWindow(SW_SHOW);
        m_amendButton.EnableWindow(FALSE);
        break;
    default: break;
    }
    // The report dialog that holds the pane takes the focus back.
    if (CWnd* owner = GetParent()) owner->SetFocus();
    return true;
}

// Without an interpretation, as for an amendment just started, the combo offers every state with
// the first selected. With one, it offers the states that may follow for the results object whose
// last interpretation it is, and selects the current state.
void CDetachedReportPane::ShowStateList(CDInterpretation* interpretation) {
    if (!m_study) return;
    const CDStudyStateProvider provider(m_study, m_moduleOrigin);
    RG<CString> states;
    m_statusCombo.ResetContent();
    if (!interpretation) {
        provider.GetAllStates(&states);
        for (const CString& state : states) m_statusCombo.AddString(StateDisplay(state));
        m_statusCombo.SetCurSel(0);
    } else {
        for (int r = 0; r < m_study->GetResultsCount(); ++r) {
            const CDResults* results = m_study->GetResults(r);
            const int n = results->GetInterpretationCount();
            // The test for zero comes first, since n - 1 would otherwise ask for index -1.
            if (n == 0 || results->GetInterpretation(n - 1) != interpretation) continue;
            provider.GetPossibleNewReportStates(r, &states);
            for (const CString& state : states) m_statusCombo.AddString(StateDisplay(state));
            CString current;
            if (provider.GetReportState(r, &current))
                m_statusCombo.SetCurSel(m_statusCombo.FindStringExact(-1, StateDisplay(current)));
            break;
        }
    }
    CString state;
    const int report = m_study->GetResultsCount() > 1 ? 1 : 0;
    if (m_study->GetResultsCount() > 0 && provider.GetReportState(report, &state) &&
        m_statusCombo.FindStringExact(-1, StateDisplay(state)) < 0) {
        // The log gets the state's code, not its display text. Selecting the first entry gives
        // GetStatusText something to read.
        NGEventLog::Log(NGEventLog::Error, 31700,
                        NGEventLog::CMessage(L"State %1 was not found. Status was reset to first value in the list")
                            << state);
        m_statusCombo.SetCurSel(0);
    }
}

// Starts with an empty text and no interpretation. Nothing is added to the study yet; SaveReport
// creates the interpretation.
void CDetachedReportPane::OnAmend() {
    ShowReport(eReportAmendment, CString(), m_study, GetLocalDBClient(), nullptr, m_amendmentNo + 1, m_itemSet);
}

// Reads the control that ShowReport made editable for the current mode. Without an editor, or if
// it cannot deliver its text, the result is false and SaveReport stops before the RIS is called.
bool CDetachedReportPane::GetReportText(CString* text) {
    if (m_mode == eReportAmendment && m_profile && m_profile->GetAmendmentType() == eAmendPlainText) {
        UpdateData(TRUE);
        *text = m_plainText;
        NGStrUtil::RemoveCRs(text);
        return true;
    }
    if (!m_editor || !m_editor->GetText(text)) return false;
    NGStrUtil::RemoveCRs(text);
    return true;
}

// Works in order: find or create the interpretation, set the state, stamp and store the text, then
// build a RIS result from the study and send it. The study object is changed before the RIS is
// asked.
bool CDetachedReportPane::SaveReport() {
    if (!m_study) return false;
    CDResults* results = nullptr;
    CDInterpretation* interpretation = nullptr;
    const CDStudyStateProvider reading(m_study, m_moduleOrigin);
    if (m_study->GetResultsCount() == 0) {
        m_study->AddResults(std::make_unique<CDResults>());
        results = m_study->GetResults(0);
    } else {
        results = m_study->GetResults(0);
        bool authorized = false;
        // A report that is not authorised, or whose state cannot be read, is overwritten. For an
        // authorised one the pointer stays null and a new interpretation is appended below.
        if (results->GetInterpretationCount() > 0 && (!reading.GetReportAuthorized(0, &authorized) || !authorized))
            interpretation = results->GetInterpretation(results->GetInterpretationCount() - 1);
    }
    if (!interpretation) {
        interpretation = new CDInterpretation;
        results->AddInterpretation(interpretation);
    }

    // Comes after the results object has been added, because the report state is set on index 0.
    if (m_worklistContext) {
        CDStudyStateProvider provider(m_study, m_moduleOrigin);
        const CString state = StateCode(GetStatusText());
        if (m_newReport) provider.SetStudyState(state);
        provider.SetReportState(state, 0);
    }

    CString text;
    if (!GetReportText(&text)) return false;
    // The count includes an interpretation added above. A first report gives 1 and REPORT; an
    // amendment to one authorised report gives 2 and AMENDMENT.
    interpretation->SetTypeID(results->GetInterpretationCount() > 1 ? L"AMENDMENT" : L"REPORT");
    // An unchanged text keeps its stamps as they are. For a changed one, the time, author and
    // transcriber are filled in only where they are missing.
    if (text != interpretation->GetApprovedDiagnosis()) {
        COleDateTime when;
        if (!interpretation->GetTranscriptionDateTime(&when)) {
            SYSTEMTIME now;
            NPlat::GetLocalTime(&now);
            interpretation->SetTranscriptionDateTime(COleDateTime(now));
        }
        const CString user = NGUserInfo::GetUserNameW();
        if (interpretation->GetAuthor().IsEmpty()) interpretation->SetAuthor(user);
        if (interpretation->GetTranscriber().IsEmpty()) interpretation->SetTranscriber(user);
    }
    // Must follow the comparison above, which needs the earlier text.
    interpretation->SetApprovedDiagnosis(text);

    auto set = std::make_unique<NDcm::CSet>();
    const NDcm::CSet& values = results->GetDcmSet();
    const CString resultsId = values.GetString(NDcm::tagResultsID);
    // The RIS result gets an ID in every case, 1 if the results object has none.
    set->InsertValue(NDcm::tagResultsID, resultsId.IsEmpty() ? CString(L"1") : resultsId);
    const NDcm::CTag issuer(0x4008, 0x0042);
    // Copied only if present, so that no empty value is sent.
    if (values.FindTag(issuer) != values.end()) set->InsertValue(issuer, values.GetString(issuer));
    const CDPatient* patient = m_study->GetPatient();
    // A study loaded on its own holds its patient's values itself.
    CopyLevelValues(patient ? patient->GetFirstIOD() : m_study->GetFirstIOD(), NDcmValidator::levelPatient, set.get());
    CopyLevelValues(m_study->GetFirstIOD(), NDcmValidator::levelStudy, set.get());

    ref_ptr<CRRisSafeResult> result(new CRRisSafeResult);
    // The set is given away here and must not be used through the unique_ptr afterwards.
    result->SetDcmSet(set.release());
    // Sends every interpretation of the results object, not just the edited one, and links each
    // back to its result.
    for (int i = 0; i < results->GetInterpretationCount(); ++i) {
        auto* stored = new CRRisSafeInterpretation;
        result->InterpretationAdd(ref_ptr<IRisSafeInterpretation>(stored));
        stored->SetResult(ref_ptr<IRisSafeResult>(result.get()));
        stored->GetDcmSet().InsertSet(results->GetInterpretation(i)->GetDcmSet());
    }
    IRisAccess* access = NRRisFacade::Access();
    // RIS_S_FOUND is the one answer taken as success; a missing RIS access counts as a failure
    // too.
    if (!access || access->StoreResult(ref_ptr<IRisSafeResult>(result.get())) != RIS_S_FOUND) {
        NGEventLog::Log(NGEventLog::Error, 31701, NGEventLog::CMessage(L"Could not save the report to an external target"));
        return false;
    }
    return true;
}

bool CDetachedReportPane::SaveToDatabase() {
    if (!SaveReport()) {
        NGEventLog::Log(NGEventLog::Error, 31702, NGEventLog::CMessage(L"Could not save the report to the study"));
        return false;
    }
    // By now the RIS has the report. A missing client still makes the call fail, whereas a failed
    // update below is logged and the call returns true.
    const ref_ptr<CSDB_Local_Client> client = GetLocalDBClient();
    if (!client) {
        NGEventLog::Log(NGEventLog::Error, 31703, NGEventLog::CMessage(L"No Ostrel client available to save report to"));
        return false;
    }
    if (!client->UpdateData(m_study, CReportsModuleInfo::Instance()->GetDirWork(), 0xFFFF))
        NGEventLog::Log(NGEventLog::Error, 31704,
                        NGEventLog::CMessage(L"Could not save the study status and the report to the local database"));
    NLVCommonUtils::QueueGridForceUpdate();
    return true;
}

BEGIN_MESSAGE_MAP(CDetachedReportPane, CDicomReportPane)
ON_BN_CLICKED(NReportsRes::kCtrlAmend, OnAmend)
ON_EN_CHANGE(NReportsRes::kCtrlReportText, OnTextChange)
ON_CBN_SELCHANGE(NReportsRes::kCtrlStatusCombo, OnStatusChange)
END_MESSAGE_MAP()
