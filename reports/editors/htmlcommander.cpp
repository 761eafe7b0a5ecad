/*
 * Drives an HTML report page by running the profile's scripts in it and reading back text answers.
 * Attach must succeed first, because it records the browser and makes sure of the exchange field;
 * SetText, GetText and GetIsReadyToLeave check the flag it sets. Scripts that yield a value go
 * through EvaluateToText, the others straight to NPageScript::Evaluate, and both wait for the page
 * within the configured time. Failures are logged here under their own numbers and reach the
 * caller only as a bool. Where the question is whether the user may leave or whether text changed,
 * a failed script counts as true.
 */
#include "reports/editors/htmlcommander.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/strutil.h"
#include "modelcore/study.h"
#include "platform/ui/webbrowser.h"
#include "reports/editors/pagescript.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "tagwidgets/taghandler.h"

using NPageScript::JsonString;

// Used for the log texts only: the lookup snippet and the one in Attach spell the name out
// themselves, so a new name has to be changed in all three places.
const wchar_t* const CHTMLCommander::kExchangeField = L"LV50OutText";

namespace {

// Printing makes the whole page into PDF first: it may take longer than a call.
constexpr int kPrintWaitSeconds = 120;

// A fragment to put at the start of a snippet body. It leaves the field in f, or null when the
// page has none, so the code after it must test f before use.
const wchar_t kFindField[] = L"var f=document.querySelector('textarea[name=\"LV50OutText\"],textarea#LV50OutText');";

void LogCommanderError(int id, const NGEventLog::CMessage& message) { NGEventLog::Log(NGEventLog::Error, id, message); }

// The page's own script text, run in the page's global scope.
CString RunGlobal(const CString& script) { return L"(0,eval)(" + JsonString(script) + L");"; }

CString JavaScriptOnly() { return L"report pages run JavaScript only"; }

// Expects carriage returns to be gone already: in "a\r\n\r\n" the loop would stop at the first
// "\r" it meets.
void DropTrailingLineFeeds(CString* text) {
    while (text->Right(1) == L"\n") *text = text->Left(text->GetLength() - 1);
}

CString Unescaped(const CString& literal) {
    CString out;
    for (int i = 0; i < literal.GetLength(); ++i) {
        wchar_t c = literal[i];
        if (c == L'\\' && i + 1 < literal.GetLength()) {
            c = literal[++i];
            if (c == L'n')
                c = L'\n';
            else if (c == L'r')
                c = L'\r';
            else if (c == L't')
                c = L'\t';
        }
        out += c;
    }
    return out;
}

} // namespace

CHTMLCommander::CHTMLCommander(const CReportSettingProfile* profile) : CDocCommander(profile) {}

CHTMLCommander::~CHTMLCommander() = default;

// The window handle saved by Attach is checked before the pointer is handed out, so once the
// page's window is destroyed callers get null instead of a stale pointer. NPageScript turns that
// null into a "no page is shown" failure.
CWebBrowser* CHTMLCommander::Browser() const { return m_hwnd && IsWindow(m_hwnd) ? m_browser : nullptr; }

int CHTMLCommander::Timeout() const { return CSettingMgr::Instance()->GetPageScriptTimeout(); }

bool CHTMLCommander::Attach(CWnd* browser) {
    if (!browser) return false;
    auto* web = dynamic_cast<CWebBrowser*>(browser);
    IDispatch* document = web ? web->GetDocument() : nullptr;
    if (!document) {
        LogCommanderError(31707, NGEventLog::CMessage(L"HTML Commander could not address this document"));
        return false;
    }
    // Only the existence of the document matters here, so the reference is given back at once.
    document->Release();
    // Both members must be set before the snippet runs, since Browser() builds its answer from
    // them.
    m_browser = web;
    m_hwnd = web->GetSafeHwnd();
    // The field is made through the document, not from HTML text.
    const CString body = CString(L"if(!document.body||!/html/i.test(document.contentType))return 'other';") +
                         kFindField +
                         L"if(f)return 'found';"
                         L"f=document.createElement('textarea');f.name='LV50OutText';f.rows=1;f.cols=1;"
                         L"f.style.visibility='hidden';f.value='>';document.body.appendChild(f);return 'added';";
    // The snippet answers "other" for a page without a body or whose content type lacks "html",
    // "found" when the field is already there, and "added" when it had to be made. The last two
    // both count as success.
    const NPageScript::SAnswer answer = NPageScript::Evaluate(Browser(), body, Timeout());
    if (!answer.Ok()) {
        LogCommanderError(31710, NGEventLog::CMessage(L"HTML check/create report exchange field caused error: %1")
                                     << answer.text);
        return false;
    }
    if (answer.text == L"other") {
        LogCommanderError(31708, NGEventLog::CMessage(L"HTML Commander could not address this HTML document"));
        return false;
    }
    m_initialised = true;
    return true;
}

// A missing script is no failure: it logs a warning and returns true. Tag references are filled
// from the first IOD of the study; with no study or no IOD the script is still prepared and run,
// with an empty handler.
bool CHTMLCommander::RunSaveScript(CDStudy* study) {
    const CString script = m_profile->GetBrowserSaveScript();
    if (script.IsEmpty()) {
        NGEventLog::Log(NGEventLog::Warning, 31715,
                        NGEventLog::CMessage(L"Browser Save Script: No script supplied, property not supported"));
        return true;
    }
    CString error;
    if (m_profile->GetBrowserScriptLanguage() != eScriptJ) {
        error = JavaScriptOnly();
    } else {
        NVevavAzo::CTagHandler handler(false);
        if (study)
            if (const CDDicomIOD* first = study->GetFirstIOD()) handler.AddIOD(first);
        const NPageScript::SAnswer answer =
            NPageScript::Evaluate(Browser(), RunGlobal(PrepareTagLine(script, handler)), Timeout());
        if (answer.Ok()) return true;
        error = answer.text;
    }
    LogCommanderError(31716, NGEventLog::CMessage(L"%1: browser save script caused error: %2") << script << error);
    return false;
}

// The baseline is set before anything can fail, so the caller has it on every path. Its carriage
// returns are removed only when a set-text script exists, and HasTextChanged strips them from the
// page's text in the same way.
bool CHTMLCommander::SetText(CString text, CString* baseline) {
    *baseline = text;
    const CString script = m_profile->GetHtmlSetTextScript();
    if (script.IsEmpty()) return true;
    NGStrUtil::RemoveCRs(baseline);
    if (!m_initialised) {
        LogCommanderError(31718, NGEventLog::CMessage(L"HTML SetText: not correctly initialized"));
        return false;
    }
    // The check covers the script alone, before the report goes in, so a percent sign in the
    // report text is no matter.
    if (!CheckSetTextFormat(script)) return false;
    if (VestralIsTerminateEventSignaled()) {
        NGEventLog::Log(NGEventLog::Warning, 31721, NGEventLog::CMessage(L"HTML SetTextScript was cut off early"));
        return false;
    }
    // The page's function gets the text itself, as a literal; the field holds it too.
    const CString literal = JsonString(text);
    // The literal brings its own quotes, so the script writes %s bare: show(%s) with the text a"b
    // becomes show("a\"b"). RunGlobal then quotes that whole call once more as the source for
    // eval, which undoes the outer layer when it runs.
    CString call = script;
    call.Replace(L"%s", literal);
    const CString body =
        CString(kFindField) + L"if(!f)return 'nofield';f.value=" + literal + L";" + RunGlobal(call) + L"return 'ok';";
    const NPageScript::SAnswer answer = NPageScript::Evaluate(Browser(), body, Timeout());
    // A missing field is a normal return value of the snippet, not a thrown error, and it is
    // returned before the page's own script has run.
    if (answer.Ok() && answer.text == L"nofield") {
        LogCommanderError(31720, NGEventLog::CMessage(L"HTML SetText: Could not find TextArea: %1") << kExchangeField);
        return false;
    }
    if (!answer.Ok()) {
        LogCommanderError(31722, NGEventLog::CMessage(L"%1: HTML set text script caused error: %2")
                                     << script << answer.text);
        return false;
    }
    return true;
}

// With no get-text script this returns true and leaves the caller's text as it was, so the caller
// should give it a sensible value beforehand.
bool CHTMLCommander::GetText(CString* text) {
    if (!m_initialised) {
        LogCommanderError(31724, NGEventLog::CMessage(L"HTML SetText: not correctly initialized"));
        return false;
    }
    const CString script = m_profile->GetHtmlGetTextScript();
    if (script.IsEmpty()) return true;
    CString value;
    if (!EvaluateToText(script, &value)) return false;
    NGStrUtil::RemoveCRs(&value);
    DropTrailingLineFeeds(&value);
    *text = value;
    return true;
}

// Lines run one by one, each as its own call into the page, and the first that fails ends the run;
// what earlier lines did to the page stays. The indirect eval works in the global scope, so a
// variable that one line declares with var is there for the next.
bool CHTMLCommander::SetTags(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* script) {
    if (!script) return false;
    NVevavAzo::CTagHandler handler(false);
    if (tagSet) handler.AddSet(*tagSet);
    if (iod) handler.AddIOD(iod);
    const bool javaScript = m_profile->GetHtmlScriptLanguage() == eScriptJ;
    for (int i = 0; i < script->GetSize(); ++i) {
        const CString line = PrepareTagLine((*script)[i], handler);
        CString error;
        if (!javaScript) {
            error = JavaScriptOnly();
        } else {
            const NPageScript::SAnswer answer = NPageScript::Evaluate(Browser(), RunGlobal(line), Timeout());
            if (!answer.Ok()) error = answer.text;
        }
        if (!error.IsEmpty()) {
            LogCommanderError(31727, NGEventLog::CMessage(L"%1 line %2: HTML Set Tags script caused error: %3")
                                         << line << (i + 1) << error);
            return false;
        }
        // Asked after the line has run, so at least one line is carried out even when termination
        // is already signalled. Being cut short this way still counts as success.
        if (VestralIsTerminateEventSignaled()) {
            NGEventLog::Log(NGEventLog::Warning, 31726, NGEventLog::CMessage(L"HTML SetTagsScript was cut off early"));
            return true;
        }
    }
    return true;
}

// Works in one direction only: a page can be locked by its script, but a request for read/write is
// logged and refused. A missing script is reported as a warning and passes as success.
bool CHTMLCommander::SetReadOnly(bool readOnly, CString script) {
    if (!readOnly) {
        LogCommanderError(31729, NGEventLog::CMessage(L"HTML Set Read/Write not supported"));
        return false;
    }
    if (script.IsEmpty()) {
        NGEventLog::Log(NGEventLog::Warning, 31730,
                        NGEventLog::CMessage(L"HTML Set ReadOnly: No script supplied, property not supported"));
        return true;
    }
    CString error;
    if (m_profile->GetHtmlScriptLanguage() != eScriptJ) {
        error = JavaScriptOnly();
    } else {
        const NPageScript::SAnswer answer = NPageScript::Evaluate(Browser(), RunGlobal(script), Timeout());
        if (answer.Ok()) return true;
        error = answer.text;
    }
    LogCommanderError(31731, NGEventLog::CMessage(L"%1: HTML Set Read Only script caused error: %2")
                                 << script << error);
    return false;
}

// Every failure on the way lets the user go, so that a broken page or script cannot trap them in
// the report. Only an answer that IsRefusingAnswer accepts yields false.
bool CHTMLCommander::GetIsReadyToLeave(CString script) {
    if (!m_initialised) {
        LogCommanderError(31733, NGEventLog::CMessage(L"HTML GetIsReadyToLeave: not correctly initialized"));
        return true;
    }
    if (script.IsEmpty()) return true;
    CString answer;
    if (!EvaluateToText(script, &answer)) {
        LogCommanderError(31734, NGEventLog::CMessage(L"Could not get Ready-To-Leave approval, so let it go"));
        return true;
    }
    return !IsRefusingAnswer(answer);
}

bool CHTMLCommander::HasTextChanged(CString baseline) {
    const CString script = m_profile->GetHtmlGetTextScript();
    // With no script to read the page, a change cannot be detected and none is reported.
    if (script.IsEmpty()) return false;
    CString text;
    // When the text cannot be read, the report counts as changed rather than risk losing an edit.
    // This also holds before Attach, when Browser() is null and the evaluation fails.
    if (!EvaluateToText(script, &text)) return true;
    NGStrUtil::RemoveCRs(&text);
    DropTrailingLineFeeds(&text);
    return text != baseline;
}

bool CHTMLCommander::Print(CString printerName) {
    const NPageScript::SAnswer answer = NPageScript::Print(Browser(), printerName, kPrintWaitSeconds);
    if (answer.Ok()) return true;
    LogCommanderError(31741, NGEventLog::CMessage(L"HTML Print caused error: %1") << answer.text);
    return false;
}

// The page value comes back behind a leading "1", while a bare "0" means that the exchange field
// is missing. A page value of "0" thus arrives as "10" and is not mistaken for the missing field.
// Undefined and null become empty text, and the result is written only on success.
bool CHTMLCommander::EvaluateToText(CString expression, CString* result) {
    // The value passes through the exchange field as pages expect; the
    // program takes it from the answer.
    const CString body = CString(kFindField) + L"if(!f)return '0';var v=" + RunGlobal(expression) +
                         L"v=(v===undefined||v===null)?'':String(v);f.value=v;return '1'+v;";
    const NPageScript::SAnswer answer = NPageScript::Evaluate(Browser(), body, Timeout());
    if (!answer.Ok()) {
        LogCommanderError(31739, NGEventLog::CMessage(L"%1: HTML get text script caused error: %2")
                                     << expression << answer.text);
        return false;
    }
    if (answer.text.Left(1) != L"1") {
        LogCommanderError(31738, NGEventLog::CMessage(L"HTML GetText: Could not get Element %1") << kExchangeField);
        return false;
    }
    *result = answer.text.Mid(1);
    return true;
}

// Whatever is not a refusal is true, including empty text: an expression that yields undefined
// arrives as "" and gives true, while one that yields false arrives as "false" and gives false.
bool CHTMLCommander::EvaluateBoolScript(CString expression) {
    CString answer;
    if (!EvaluateToText(expression, &answer)) {
        LogCommanderError(31725, NGEventLog::CMessage(L"%1: HTML HasTextChanged script could not be performed")
                                     << expression);
        return true;
    }
    return !IsRefusingAnswer(answer);
}

// The language is checked first, so a script in another language never reaches the page; it is
// logged with the same number as a script that threw.
bool CHTMLCommander::CallScript(CString script, int language) {
    CString error;
    if (language != eScriptJ) {
        error = JavaScriptOnly();
    } else {
        const NPageScript::SAnswer answer = NPageScript::Evaluate(Browser(), RunGlobal(script), Timeout());
        if (answer.Ok()) return true;
        error = answer.text;
    }
    LogCommanderError(31735, NGEventLog::CMessage(L"%1: Call script caused error: %2") << script << error);
    return false;
}

// Guards the replacement in SetText, which would otherwise fill several places or none. "show()"
// gives 31712, "show(%s,%s)" 31713 and "show(%d)" 31714. A doubled percent sign is no escape here;
// it counts as two.
bool CheckSetTextFormat(const CString& format) {
    const int first = format.Find(L'%');
    if (first < 0) {
        LogCommanderError(31712, NGEventLog::CMessage(L"%1: string does not contain a '%s' field") << format);
        return false;
    }
    if (format.Find(L'%', first + 1) >= 0) {
        LogCommanderError(31713, NGEventLog::CMessage(L"%1: string contains more than one single '%' field") << format);
        return false;
    }
    if (format.Mid(first + 1, 1) != L"s") {
        LogCommanderError(
            31714,
            NGEventLog::CMessage(L"%1: string does not contain a '%s' field, instead there was another '%' field")
                << format);
        return false;
    }
    return true;
}

// The whole answer has to match: blanks are not trimmed, so "no " with a trailing blank does not
// refuse.
bool IsRefusingAnswer(const CString& answer) {
    return answer == L"0" || answer.CompareNoCase(L"false") == 0 || answer.CompareNoCase(L"no") == 0;
}

// Walks the line once, telling string literals, bare references and other text apart. Values enter
// only through JsonString, so a quote inside a tag value cannot end the literal and run as code.
CString PrepareTagLine(const CString& line, const NVevavAzo::CTagHandler& handler) {
    CString out;
    const int length = line.GetLength();
    int i = 0;
    while (i < length) {
        const wchar_t c = line[i];
        if (c == L'\'' || c == L'"' || c == L'`') {
            // A backslash skips the character after it, so an escaped quote does not close the
            // literal. The step of two can carry end past the length, which is why the test below
            // uses >=.
            int end = i + 1;
            while (end < length && line[end] != c) end += line[end] == L'\\' ? 2 : 1;
            if (end >= length) { // an open literal stays as written, references and all
                out += line.Mid(i);
                break;
            }
            const CString content = line.Mid(i + 1, end - i - 1);
            // A literal with a reference is unescaped, formatted and quoted again as a whole: if
            // the handler turns the reference in 'Name: @00100010@' into A"B, the result is "Name:
            // A\"B". Literals without "@" keep their original quotes and escapes.
            out += content.Find(L'@') >= 0 ? JsonString(handler.Format(Unescaped(content))) : line.Mid(i, end - i + 1);
            i = end + 1;
        } else if (c == L'@') {
            const int end = line.Find(L'@', i + 1);
            if (end < 0) {
                out += line.Mid(i);
                break;
            }
            // The quotes come from JsonString, so a script writes x=@00100010@ without any of its
            // own. Both "@" signs are passed on to the handler as part of the reference.
            out += JsonString(handler.Format(line.Mid(i, end - i + 1)));
            i = end + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
