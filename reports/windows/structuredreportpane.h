// CStructuredReportPane: the report pane of local reporting. It hosts the
// profile's report editor (the structured-report editor for documents of
// type "Container with XML", else the factory's), lets the user choose the
// study's next status in the worklist, and saves report and status into the
// study and the local database.
#pragma once

#include "platform/ui/controls.h"
#include "reports/windows/dicomreportpane.h"
#include "widgetry/wndmove.h"

#include <memory>

class CReportEditor;

class CStructuredReportPane : public CDicomReportPane {
public:
    CStructuredReportPane(CReportSettingProfile* profile, bool worklistContext, int moduleOrigin);
    ~CStructuredReportPane() override;

    bool Create(CWnd* parent) override;
    int GetEditStatus() override;
    CString GetStatusText() override;
    bool IsReadyToLeave() override;
    // The editors print on the named printer; no device context is handed on.
    bool Print(const CString& header, CDC* printer, const CString& printerName) override;
    bool WasPrintCancelled() const override;
    // A changed report becomes a new version (not in a read-only pane); a
    // chosen status is set, and an authorising one marks the report verified.
    bool SaveReport() override;
    // SaveReport, then the study's changes through the local database; false
    // when either fails (the database is the only store of local reports).
    bool SaveToDatabase() override;
    bool LoadReport(int kind, NDcm::CSet* set) override;
    CDStructuredReport* GetStructuredReport() override;
    void SetReadOnly(bool readOnly);

    CReportEditor* GetEditor() const { return m_editor.get(); }
    // The status as the user picks it in the worklist (as a display text).
    void ChooseStatus(const CString& displayText);
    bool IsStatusChoiceOffered() const { return m_choiceOffered; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnStatusChange();
    void OnButton() {}

private:
    CUIControl<CStatic> m_placeholder;
    CUIControl<CStatic> m_statusLabel;
    CUIControl<CComboBox> m_statusCombo;
    CString m_statusText;
    std::unique_ptr<CReportEditor> m_editor;
    bool m_statusChanged = false;
    bool m_choiceOffered = false;

    DECLARE_MESSAGE_MAP()
};
