// CXmlCtrl: the report editor of structured reports. Our structured-report
// page shows the report's DICOM-XML document in a browser and edits it in
// place through its external object (CDocPanelFactory); a save turns the
// document into a new version of the study's structured report. Read-only,
// it shows a chosen report, or a PDF report, in the info pane.
#pragma once

#include "basecraft/refobject.h"
#include "platform/xmldom.h"
#include "reports/editors/docpanel.h"
#include "reports/editors/reporteditor.h"

#include <memory>

class CReportPDF;
class CWebBrowser;

class CXmlCtrl : public CReportEditor, public IDocPanelSink {
public:
    // The profile's "XmlScriptFile" (placeholders expanded); the profile is not owned.
    CXmlCtrl(bool readOnly, CReportSettingProfile* profile);
    // A page of its own, read-only, without a profile.
    explicit CXmlCtrl(const CString& scriptFile);
    ~CXmlCtrl() override;

    bool CreateEditor(CWnd* parent) override;
    void SetReadOnly(bool readOnly) override;
    EEditStatus GetEditStatus() override;
    // The script given is not used: the profile's prepare-to-leave script
    // asks the page when it is not ready.
    bool GetIsReadyToLeave(CString isReadyScript) override;
    bool Print(const CString& header, HDC printerDC, CString printerName) override;
    bool SaveReport() override;
    bool ShowStudyReport(CDStudy* study, const NDcm::CSet* tagSet) override;

    bool ShowStructuredReport(CDStructuredReport* report);
    bool ShowPdfReport(const ref_ptr<CReportPDF>& pdf);

    CWebBrowser* GetBrowser() const;
    bool IsDocumentComplete() const { return _bDocComplete; }
    bool IsInitOK() const { return _bInitOK; }
    // The page's external object (for the page's tests).
    IDispatch* GetPageExternal() const { return _factory ? _factory->GetExternal() : nullptr; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // IDocPanelSink: what the page reaches.
    IXMLDOMDocumentPtr GetDocument() override;
    void OnLinkClicked(const CString& url) override;
    bool GetReadyToLeave() override { return _bReadyToLeave; }
    void SetReadyToLeave(bool ready) override { _bReadyToLeave = ready; }
    bool GetChanged() override { return _bChanged; }
    void SetChanged(bool changed) override { _bChanged = changed; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:

    IXMLDOMDocumentPtr MakeDocument();
    bool NavigateTo(const CString& path);
    void OnNavigateComplete();
    void FitBrowser();

    CString _strScriptFile;
    CString _strTarget;
    bool _bDocComplete = false;
    bool _bReadyToLeave = true;
    bool _bChanged = false;
    bool _bReadOnly;
    bool _bInitOK = false;
    CReportSettingProfile* _pProfile = nullptr;
    std::unique_ptr<CDocPanelFactory> _factory;
    IXMLDOMDocumentPtr _document;
};
