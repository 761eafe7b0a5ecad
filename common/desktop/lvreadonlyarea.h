// CLVReadOnlyArea: the information area that shows the attributes of an
// object or level as the page "InfoDialog.html", which reads them through
// the scripting object of NoteCard. The page is the only one it shows.
#pragma once

#include "common/desktop/lvinfodlgarea.h"

#include "platform/xmldom.h"

#include <memory>

class CInfoDialog;
class CWebBrowser;

namespace NDcm {
class CSet;
}

class CLVReadOnlyArea : public CLVInfoDlgArea {
public:
    CLVReadOnlyArea();
    ~CLVReadOnlyArea() override;

    bool Create(CWnd* parent) override;
    bool Update(const CDDicomIOD* object) override;
    bool Update(const CDSeries* series) override;
    bool Update(const CDStudy* study) override;
    bool Update(const CDPatient* patient) override;
    void ApplyChanges() override {}

    // The page's address: the application data location and "/InfoDialog.html".
    static CString PageUrl();
    // The browser (control 653); null before Create.
    CWebBrowser* GetBrowser() const;
    // The document of the shown object; empty before the first update.
    IXMLDOMDocument* GetDocument() const { return m_document.GetInterfacePtr(); }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Show(const NDcm::CSet& set);
    void OnNavigateComplete();
    void FitBrowser();

    IXMLDOMDocumentPtr m_document;
    std::unique_ptr<CInfoDialog> m_holder;
};
