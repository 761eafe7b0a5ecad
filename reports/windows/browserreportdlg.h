// CBrowserReportDlg: the report window of a study whose reports an outside
// system keeps behind a web page: one browser showing the profile's
// "BrowserURL" filled with the study's values, whose scripts save the
// report, tell whether it changed or may be left, and make it read-only.
#pragma once

#include "reports/windows/studyreportdlg.h"
#include "tagstream/set.h"

class CWebBrowser;

class CBrowserReportDlg : public CStudyReportDlg {
public:
    explicit CBrowserReportDlg(CReportSettingProfile* profile);
    ~CBrowserReportDlg() override;

    bool SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client* client) override;
    bool SelectReport(const CDDicomIOD*) override { return false; }
    NDcm::CSet* GetSet() override { return &m_set; }
    const CDStudy* GetStudy() const override { return m_study; }
    CDStudy* GetStudy() override { return m_study; }
    CSDB_Local_Client* GetLocalClient() override { return nullptr; }
    // Navigates to the report page; false when its address is no web or file address.
    bool LoadReport() override;
    bool SaveReport() override;
    bool SaveToDatabase() override;
    // 2 changed, 0 unchanged; 1 when changes cannot be told but can be saved.
    int GetEditStatus() override;
    bool IsReadyToLeave() override;
    bool Print(CDC* printer, const CString& printerName) override;
    UINT GetTemplateID() const override;

    // The report page's address: "BrowserURL" joined, placeholders expanded,
    // each tag value filled in percent-encoded; a page given by its path
    // becomes a file URL.
    CString ReportAddress() const;
    // Whether the first document has completed and its commander attached.
    bool IsNavigationComplete() const { return m_navigationComplete; }
    CWebBrowser* GetBrowser() const;

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnDocumentComplete();
    bool RunSave();

    CDStudy* m_study = nullptr;
    bool m_navigationComplete = false;
    NDcm::CSet m_set;
};

namespace NBrowserReport {
// The text percent-encoded as UTF-8: letters, digits and "-._~" stay.
CString PercentEncode(const CString& text);
// Whether the address is a path of this machine (starting with "/" or a backslash), not an address.
bool IsLocalPath(const CString& address);
// Whether the address is an http, https or file address.
bool IsOpenableAddress(const CString& address);
} // namespace NBrowserReport
