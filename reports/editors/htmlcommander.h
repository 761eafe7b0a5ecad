// CHTMLCommander: the document commander of HTML report pages. It speaks
// to the page only through short JavaScript snippets (NPageScript): the
// report text, tag values and the profile's own script calls cross as
// JSON string literals, never spliced into script source, and pages run
// JavaScript only. Each page gets a hidden exchange field "LV50OutText"
// where it has none.
#pragma once

#include "platform/msgqueue.h"
#include "reports/editors/doccommander.h"

class CWebBrowser;

namespace NVevavAzo {
class CTagHandler;
}

class CHTMLCommander : public CDocCommander {
public:
    explicit CHTMLCommander(const CReportSettingProfile* profile);
    ~CHTMLCommander() override;

    bool Attach(CWnd* browser) override;
    bool RunSaveScript(CDStudy* study) override;
    bool SetText(CString text, CString* baseline) override;
    bool GetText(CString* text) override;
    bool SetTags(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* script) override;
    bool SetReadOnly(bool readOnly, CString script) override;
    bool GetIsReadyToLeave(CString script) override;
    bool HasTextChanged(CString baseline) override;
    // Prints on the named CUPS queue (a name ending in ".pdf": into that
    // file) without asking; true when the job was taken.
    bool Print(CString printerName) override;

    // The value of a JavaScript expression of the page, as text.
    bool EvaluateToText(CString expression, CString* result);
    // The expression's value as a truth: "0", "false" and "no" are false;
    // an expression that cannot be evaluated counts as true.
    bool EvaluateBoolScript(CString expression);
    // Runs a script of the page in the language (JavaScript only).
    bool CallScript(CString script, int language);

    static const wchar_t* const kExchangeField;

private:
    CWebBrowser* Browser() const;
    int Timeout() const;

    CWebBrowser* m_browser = nullptr;
    HWND m_hwnd = nullptr;
    bool m_initialised = false;
};

// The set-text script holds exactly one "%", as "%s": logged (31712 to
// 31714) and false otherwise.
bool CheckSetTextFormat(const CString& format);

// Whether a page's answer keeps the user in the report: "0", or "false" or
// "no" in any letter case.
bool IsRefusingAnswer(const CString& answer);

// A tag script line made ready to run: each string literal that holds tag
// references ("@00100010@"), and each reference outside a literal, becomes
// one JSON string literal of the formatted value; the rest of the line
// stays as written.
CString PrepareTagLine(const CString& line, const NVevavAzo::CTagHandler& handler);
