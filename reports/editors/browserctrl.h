// CBrowserCtrl: the report editor that shows the profile's report page in
// a browser window and drives it through a document commander. Each editor
// works on its own numbered copy of the page in the module's work folder
// (scrpt1.htm, scrpt2.htm, ...), deleted with the editor; the browser may
// load that copy and the files beside it, nothing else.
#pragma once

#include "reports/editors/reporteditor.h"

class CDocCommander;
class CWebBrowser;
namespace NPlat {
class IWriterDocument;
}

class CBrowserCtrl : public CMultiLineEditCtrl {
public:
    // readOnlyScript: what the commander runs to make the page read-only.
    CBrowserCtrl(bool readOnly, CReportSettingProfile* profile, CString readOnlyScript);
    ~CBrowserCtrl() override;

    bool CreateEditor(CWnd* parent) override;
    void SetReadOnly(bool readOnly) override;
    EEditStatus GetEditStatus() override;
    bool GetIsReadyToLeave(CString isReadyScript) override;
    // The header and the printer context are not used: the page prints itself on the named printer.
    bool Print(const CString& header, HDC printerDC, CString printerName) override;
    bool SetText(CString text, CDStudy* study, const NDcm::CSet* tagSet, CDInterpretation* interpretation) override;
    bool GetText(CString* text) override;

    CWebBrowser* GetBrowser() const;
    // The word-processor document shown, none for report pages.
    NPlat::IWriterDocument* GetWordDocument() const { return m_wordDocument.get(); }
    const CString& GetScriptCopyPath() const { return m_scriptCopyPath; }
    bool IsReady() const { return m_ready; }
    bool IsDocumentComplete() const { return m_documentComplete; }
    // The folder the copies are made in: the module's work folder unless set.
    static void SetWorkFolderForTest(const CString& folder);

    // The space bar belongs to the page, never to an accelerator.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void MakeScriptCopy();
    void OnDocumentComplete();
    bool ApplyReport();
    void FitBrowser();
    std::unique_ptr<CDocCommander> Commander();
    CString PageUrl() const;
    // Word-processor documents open in the word processor, whose window
    // is kept over the browser's place.
    bool IsWordDocument() const;
    bool OpenWordDocument();
    void PlaceWordWindow(bool show);
    // The caret at the start of the report's first field, which the word
    // processor's window then shows: what the user types is the report.
    void PlaceCaretInReport();
    void CloseWordDocument();

    CString m_baseline;
    CString m_text;
    CString m_scriptCopyPath;
    bool m_textSet = false;
    bool m_tagsSet = false;
    bool m_documentComplete = false;
    CDInterpretation* m_interpretation = nullptr;
    CDStudy* m_tagStudy = nullptr;
    bool m_readOnly;
    bool m_ready = false;
    CString m_readOnlyScript;
    // Serialises the browser steps: a step that finds another running
    // (from inside its wait for the page) gives up.
    bool m_busy = false;
    const NDcm::CSet* m_tagSet = nullptr;
    std::shared_ptr<NPlat::IWriterDocument> m_wordDocument;
};
