// CDetachedReportPane: the report pane of HIS/RIS reports. It shows the
// study's RIS report (the first interpretation of the first results object)
// with its amendments and status, lets the user write a first report, amend
// an authorised one or change one not yet authorised, and saves the report
// into the study, through the RIS and into the local database.
#pragma once

#include "platform/ui/controls.h"
#include "reports/windows/dicomreportpane.h"

#include <memory>

class CDInterpretation;
class CMultiLineEditCtrl;

// What ShowReport shows.
enum EReportMode : int { eReportNone = 0, eReportNew = 2, eReportAmendment = 3, eReportAuthorized = 4, eReportMessage = 5 };

class CDetachedReportPane : public CDicomReportPane {
public:
    CDetachedReportPane(CReportSettingProfile* profile, bool worklistContext, int moduleOrigin);
    ~CDetachedReportPane() override;

    bool Create(CWnd* parent) override;
    int GetEditStatus() override;
    CString GetStatusText() override;
    bool IsReadyToLeave() override;
    // The editors print on the named printer; no device context is handed on.
    bool Print(const CString& header, CDC* printer, const CString& printerName) override;
    bool WasPrintCancelled() const override;
    // The report into the first results object of the study (a new one, the
    // unauthorised report or amendment overwritten, or a new amendment),
    // then that results object through the RIS; false when the RIS does not
    // take it.
    bool SaveReport() override;
    // SaveReport, then the study through the local database (a failed update
    // is logged; the report is with the RIS already).
    bool SaveToDatabase() override;
    // kind 0: the results were fetched, 1: shown the first time (a new report
    // gets the first-report text), 2: they could not be fetched. True when
    // shown as a message, a new report or an authorised one.
    bool LoadReport(int kind, NDcm::CSet* set) override;
    CDStructuredReport* GetStructuredReport() override { return nullptr; }

    bool ShowReport(EReportMode mode, CString text, CDStudy* study, ref_ptr<CSDB_Local_Client> client,
                    CDInterpretation* interpretation, int amendmentNo, NDcm::CSet* itemSet);
    EReportMode GetMode() const { return m_mode; }
    CMultiLineEditCtrl* GetEditor() const { return m_editor.get(); }
    // The report text: the plain-text control's in an amendment typed there,
    // else the editor's; line feeds only.
    bool GetReportText(CString* text);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnAmend();
    void OnTextChange() {
        if (!m_filling) m_textModified = true;
    }
    void OnStatusChange() {
        if (!m_filling) m_statusModified = true;
    }

private:
    // Marks the pane filling its controls while it lives (nested fills keep the mark).
    class CFilling {
    public:
        explicit CFilling(bool* flag) : m_flag(flag), m_was(*flag) { *flag = true; }
        ~CFilling() { *m_flag = m_was; }
        CFilling(const CFilling&) = delete;
        CFilling& operator=(const CFilling&) = delete;

    private:
        bool* m_flag;
        bool m_was;
    };
    void ToControls();
    void ShowPlainText(bool readOnly);
    void ShowStateList(CDInterpretation* interpretation);

    CUIControl<CEdit> m_textEdit;
    CUIControl<CStatic> m_caption;
    CUIControl<CButton> m_amendButton;
    CUIControl<CStatic> m_statusStatic;
    CUIControl<CComboBox> m_statusCombo;
    CString m_statusText;
    CString m_captionText;
    CString m_plainText;
    std::unique_ptr<CMultiLineEditCtrl> m_editor;
    bool m_newReport = false;
    EReportMode m_mode = eReportNone;
    bool m_textModified = false;
    bool m_filling = false;
    bool m_statusModified = false;
    NDcm::CSet* m_itemSet = nullptr;
    int m_amendmentNo = 0;

    DECLARE_MESSAGE_MAP()
};
