/*
 * Keeps a list of entries, each able to show itself in the shared read-only editor, and an index
 * of the selected one. SetStudy rebuilds the list from the study and its PDF index, SelectReport
 * adds or renews a single report, and OnSelChange takes over the user's choice. All of them end in
 * ShowSelection, which calls the entry's virtual Show, so the pane need not know which kind it
 * holds. The list can be filled before the window exists; OnInitDialog then brings combo box and
 * editor up to date.
 */
#include "reports/windows/structuredinfopane.h"

#include "basecraft/gkey.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/oledatetime.h"
#include "reports/editors/xmlctrl.h"
#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/windows/reportpdf.h"
#include "tagwidgets/taghandler.h"

namespace {

class CComboEntrySR : public CComboEntry {
public:
    CComboEntrySR(CDStructuredReport* report, CString label)
        : CComboEntry(report->GetInstanceUID(), std::move(label)), m_report(report) {}
    bool Show(CXmlCtrl* editor) override { return editor->ShowStructuredReport(m_report); }

private:
    // A plain pointer, unlike the counted one of the PDF entry: the report has to live for as long
    // as this entry can be shown.
    CDStructuredReport* m_report;
};

class CComboEntryPDF : public CComboEntry {
public:
    // The empty GUID keeps PDF entries out of the duplicate search in AddReport. The base is
    // initialised before m_pdf, so the description is read before the pointer is moved away.
    explicit CComboEntryPDF(ref_ptr<CReportPDF> pdf) : CComboEntry(CGUID(), pdf->GetDescription()), m_pdf(std::move(pdf)) {}
    bool Show(CXmlCtrl* editor) override { return editor->ShowPdfReport(m_pdf); }

private:
    ref_ptr<CReportPDF> m_pdf;
};

} // namespace

CComboEntry::~CComboEntry() = default;

CStructuredInfoPane::CStructuredInfoPane(CReportSettingProfile* profile) : m_profile(profile) {}

CStructuredInfoPane::~CStructuredInfoPane() {
    // The editor is a child of this window and is released while its parent still exists.
    m_editor.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

bool CStructuredInfoPane::Create(CWnd* parent) {
    return CDialog::Create(NReportsRes::kTemplateStructuredInfo, parent) != FALSE;
}

void CStructuredInfoPane::DoDataExchange(CDataExchange* dx) {
    CDicomInfoPane::DoDataExchange(dx);
    DDX_Control(dx, NReportsRes::kCtrlInfoPlaceholder, m_placeholder);
    DDX_Control(dx, NReportsRes::kCtrlReportChoice, m_reportCombo);
}

BOOL CStructuredInfoPane::OnInitDialog() {
    CDicomInfoPane::OnInitDialog();
    m_reportCombo.InitSizing(0, 0, 100, 0);
    m_placeholder.InitSizing(0, 0, 100, 100);
    // The placeholder marks the editor's area in the template; its rectangle is kept for the
    // editor, which takes its place.
    const CRect place = CUIWndMove::RemoveControl(&m_placeholder);
    CString page = m_profile ? m_profile->GetInfoHtmlFile() : CString();
    CGKey::ExpandString(&page);
    m_editor = std::make_unique<CXmlCtrl>(page);
    if (m_editor->CreateEditor(this)) {
        m_editor->MoveWindow(&place);
        m_editor->InitSizing(0, 0, 100, 100);
        m_editor->SetReadOnly(true);
        m_editor->ShowWindow(SW_SHOW);
    }
    // For a study set before the window was created, these two calls returned early; they are
    // repeated now that the controls exist.
    FillCombo();
    ShowSelection();
    return TRUE;
}

void CStructuredInfoPane::SetStudy(CDStudy* study, const NDcm::CSet*) {
    m_entries.clear();
    m_selection = -1;
    if (study) {
        const CDStructuredReport* main = CDStructuredReport::FindMainOstrelReport(study);
        const bool withMain = m_profile && m_profile->GetDisplayMostRecentAtAdditionals();
        int latest = -1;
        COleDateTime latestTime;
        for (int i = 0; i < study->GetStructuredReportCount(); ++i) {
            CDStructuredReport* report = study->GetStructuredReport(i);
            if (!withMain && report == main) continue;
            const int index = AddReport(report);
            COleDateTime time;
            // The earliest listed report wins a tie; undated reports are never preferred.
            if (report->GetDateTime(&time) && (latest < 0 || time.m_dt > latestTime.m_dt)) {
                latest = index;
                latestTime = time;
            }
        }
        // When no report has a date the first entry is selected; with an empty list the selection
        // stays -1.
        if (!m_entries.empty()) m_selection = latest >= 0 ? latest : 0;
        RG<ref_ptr<CReportPDF>> pdfs;
        ReadPdfReports(study, &pdfs);
        // Each PDF overwrites the selection, so a medium with PDF reports opens on the last of
        // them even if a structured report was chosen above.
        for (const ref_ptr<CReportPDF>& pdf : pdfs) m_selection = AddPdf(pdf);
    }
    FillCombo();
    ShowSelection();
}

bool CStructuredInfoPane::SelectReport(const CDDicomIOD* report) {
    // The cast yields null for a null report as well as for another kind of object, and the list
    // is then left untouched.
    auto* structured = dynamic_cast<CDStructuredReport*>(const_cast<CDDicomIOD*>(report));
    if (!structured) return false;
    m_selection = AddReport(structured);
    FillCombo();
    ShowSelection();
    return true;
}

// Removes an entry with the same valid UID, then appends the report with a freshly formatted label
// and returns its index, the last one. m_selection is kept on the entry it meant: with selection
// 2, removing entry 0 makes it 1, while removing entry 2 itself makes it -1. Callers set the
// selection to the new index themselves if they want it.
int CStructuredInfoPane::AddReport(CDStructuredReport* report) {
    const CGUID uid = report->GetInstanceUID();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->GetUID().IsValid() && m_entries[i]->GetUID() == uid) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_selection == static_cast<int>(i)) m_selection = -1;
            else if (m_selection > static_cast<int>(i)) --m_selection;
            break;
        }
    }
    NVevavAzo::CTagHandler handler(true);
    handler.AddIOD(report);
    const CString label = handler.Format(m_profile ? m_profile->GetInfoReportID() : CString());
    m_entries.push_back(std::make_unique<CComboEntrySR>(report, label));
    return static_cast<int>(m_entries.size()) - 1;
}

int CStructuredInfoPane::AddPdf(const ref_ptr<CReportPDF>& pdf) {
    m_entries.push_back(std::make_unique<CComboEntryPDF>(pdf));
    return static_cast<int>(m_entries.size()) - 1;
}

// Strings are added in list order because OnSelChange uses the combo box's index directly as an
// index into m_entries. A selection of -1 clears the box's choice.
void CStructuredInfoPane::FillCombo() {
    if (!m_reportCombo.GetSafeHwnd()) return;
    m_reportCombo.ResetContent();
    for (const auto& entry : m_entries) m_reportCombo.AddString(entry->GetLabel());
    m_reportCombo.SetCurSel(m_selection);
}

void CStructuredInfoPane::ShowSelection() {
    if (!GetSafeHwnd() || m_selection < 0 || !m_editor || !m_editor->GetSafeHwnd()) return;
    m_entries[static_cast<std::size_t>(m_selection)]->Show(m_editor.get());
}

void CStructuredInfoPane::OnSelChange() {
    const int chosen = m_reportCombo.GetCurSel();
    if (chosen < 0 || chosen >= static_cast<int>(m_entries.size())) return;
    m_selection = chosen;
    ShowSelection();
}

BEGIN_MESSAGE_MAP(CStructuredInfoPane, CDicomInfoPane)
ON_CBN_SELCHANGE(NReportsRes::kCtrlReportChoice, OnSelChange)
END_MESSAGE_MAP()
