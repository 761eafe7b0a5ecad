// CPlainTextCtrl: the report editor of plain-text reports, a multi-line
// edit control; it prints the text on one sheet below a header.
#pragma once

#include "common/desktop/lvtabcontrols.h"
#include "reports/editors/reporteditor.h"

class CPlainTextCtrl : public CMultiLineEditCtrl {
public:
    CPlainTextCtrl(bool readOnly, CReportSettingProfile* profile);
    ~CPlainTextCtrl() override;

    bool CreateEditor(CWnd* parent) override;
    // Editable, the text is limited to 10238 characters.
    void SetReadOnly(bool readOnly) override;
    EEditStatus GetEditStatus() override;
    bool GetIsReadyToLeave(CString isReadyScript) override;
    // One sheet on the printer context; the printer name is not used.
    bool Print(const CString& header, HDC printerDC, CString printerName) override;
    bool SetText(CString text, CDStudy* study, const NDcm::CSet* tagSet, CDInterpretation* interpretation) override;
    // Line feeds only, none at the end.
    bool GetText(CString* text) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    void OnChangeText();
    void OnSetFocusText();

    CLVTabEdit m_edit;
    CString m_strText;
    bool m_bChanged = false;
    bool m_bReadOnly;

    DECLARE_MESSAGE_MAP()
};
