// CStructuredInfoPane: the additional information beside a local report:
// the study's structured reports and the PDF reports of its medium, one of
// them shown read-only in a structured-report editor. The list is the
// pane's own; the window's combo box mirrors it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "platform/ui/controls.h"
#include "reports/windows/dicominfopane.h"
#include "widgetry/wndmove.h"

#include <memory>
#include <vector>

class CDStructuredReport;
class CReportPDF;
class CReportSettingProfile;
class CXmlCtrl;

// An entry of the report choice.
class CComboEntry {
public:
    explicit CComboEntry(CGUID uid, CString label) : m_uid(std::move(uid)), m_label(std::move(label)) {}
    virtual ~CComboEntry();
    virtual bool Show(CXmlCtrl* editor) = 0;
    const CGUID& GetUID() const { return m_uid; }
    const CString& GetLabel() const { return m_label; }

private:
    CGUID m_uid; // invalid for a PDF report
    CString m_label;
};

class CStructuredInfoPane : public CDicomInfoPane {
public:
    // The profile is not owned.
    explicit CStructuredInfoPane(CReportSettingProfile* profile);
    ~CStructuredInfoPane() override;

    bool Create(CWnd* parent) override;
    // Lists the study's structured reports (the main one only when the
    // profile's "DisplayMostRecentAtAdditionals" is on), selects the one
    // with the latest content date and time, then adds the medium's PDF
    // reports, the last of them selected; shows the selection.
    void SetStudy(CDStudy* study, const NDcm::CSet* set) override;
    // Lists the report again (its entry replaced), selects and shows it.
    bool SelectReport(const CDDicomIOD* report) override;

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const CComboEntry& GetEntry(int index) const { return *m_entries[static_cast<std::size_t>(index)]; }
    // -1 without a selection.
    int GetSelection() const { return m_selection; }
    CXmlCtrl* GetEditor() const { return m_editor.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSelChange();

private:
    int AddReport(CDStructuredReport* report);
    int AddPdf(const ref_ptr<CReportPDF>& pdf);
    void FillCombo();
    void ShowSelection();

    CUIControl<CStatic> m_placeholder;
    CUIControl<CComboBox> m_reportCombo;
    CReportSettingProfile* m_profile;
    std::unique_ptr<CXmlCtrl> m_editor;
    std::vector<std::unique_ptr<CComboEntry>> m_entries;
    int m_selection = -1;

    DECLARE_MESSAGE_MAP()
};
