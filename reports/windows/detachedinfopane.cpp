/*
 * Builds a plain text about a study from the profile's tag templates and shows it in an edit
 * control. SetStudy has BuildInfoText make the text and keeps it in m_text, which the dialog data
 * exchange copies into the control. This works in either order of SetStudy and Create, because the
 * text is kept apart from the window.
 */
#include "reports/windows/detachedinfopane.h"

#include "basecraft/strutil.h"
#include "modelcore/interpretation.h"
#include "modelcore/results.h"
#include "modelcore/study.h"
#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "tagstream/set.h"
#include "tagwidgets/taghandler.h"

CDetachedInfoPane::CDetachedInfoPane(CReportSettingProfile* profile) : m_profile(profile) {}

CDetachedInfoPane::~CDetachedInfoPane() = default;

bool CDetachedInfoPane::Create(CWnd* parent) {
    return CDialog::Create(NReportsRes::kTemplateDetachedInfo, parent) != FALSE;
}

void CDetachedInfoPane::DoDataExchange(CDataExchange* dx) {
    CDicomInfoPane::DoDataExchange(dx);
    // The control is bound before its text is exchanged, so m_edit is usable once the base class's
    // OnInitDialog has run the exchange.
    DDX_Control(dx, NReportsRes::kCtrlInfoText, m_edit);
    DDX_Text(dx, NReportsRes::kCtrlInfoText, m_text);
}

BOOL CDetachedInfoPane::OnInitDialog() {
    CDicomInfoPane::OnInitDialog();
    m_edit.InitSizing(0, 0, 100, 100);
    return TRUE;
}

// Only the finished text is kept, not the study or the set, so later changes to them show after
// another call.
void CDetachedInfoPane::SetStudy(CDStudy* study, const NDcm::CSet* set) {
    m_text = BuildInfoText(study, set);
    NGStrUtil::InsertCRs(&m_text);
    if (GetSafeHwnd()) UpdateData(FALSE);
}

// A start of -1 makes EM_SETSEL remove the selection.
void CDetachedInfoPane::OnSetFocusText() { m_edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0); }

// A null set is skipped, and a null study leaves just the patient and study lines made from the
// set.
CString CDetachedInfoPane::BuildInfoText(const CDStudy* study, const NDcm::CSet* set) const {
    if (!m_profile) return CString();
    const bool skipEmpty = m_profile->GetSkipEmptyInfoLines();
    NVevavAzo::CTagHandler studyHandler(true);
    if (set) studyHandler.AddSet(*set);
    if (study)
        if (const CDDicomIOD* first = study->GetFirstIOD()) studyHandler.AddIOD(first);
    CString text = studyHandler.Format(m_profile->GetInfoPatientStudy(), skipEmpty);
    if (!study) return text;

    // The study level is formatted before the numbers exist: only the
    // results and interpretation templates see them.
    NVevavAzo::CMapStrLookup numbers(4);
    // Each number keeps its slot, 0 to 3, and is overwritten as the loops advance. With two
    // results objects, the first having three interpretations, its lines see A=1, B=2, D=3, and
    // its interpretations then see C=1 to 3.
    numbers.SetAt(0, L"A", 0);
    numbers.SetAt(1, L"B", study->GetResultsCount());
    numbers.SetAt(2, L"C", 0);
    numbers.SetAt(3, L"D", 0);
    const auto append = [&](const NDcm::CSet& values, const RG<CString>& lines) {
        // A new handler for each part keeps the values of one object out of the next and picks up
        // the current numbers.
        NVevavAzo::CTagHandler handler(true);
        handler.SetMap(numbers);
        handler.AddSet(values);
        const CString part = handler.Format(lines, skipEmpty);
        // The line break is added together with a part, so an empty part leaves no blank line.
        if (!part.IsEmpty()) text += L"\r\n" + part;
    };
    for (int i = 0; i < study->GetResultsCount(); ++i) {
        const CDResults* results = study->GetResults(i);
        numbers.SetAt(0, L"A", i + 1);
        numbers.SetAt(3, L"D", results->GetInterpretationCount());
        append(results->GetDcmSet(), m_profile->GetInfoResults());
        for (int j = 0; j < results->GetInterpretationCount(); ++j) {
            numbers.SetAt(2, L"C", j + 1);
            append(results->GetInterpretation(j)->GetDcmSet(), m_profile->GetInfoInterpretation());
        }
    }
    return text;
}

BEGIN_MESSAGE_MAP(CDetachedInfoPane, CDicomInfoPane)
ON_CONTROL(EN_SETFOCUS, NReportsRes::kCtrlInfoText, OnSetFocusText)
END_MESSAGE_MAP()
