/*
 * Shows a study's report page in an embedded browser and turns the dialog's save, status, leave
 * and print calls into work on that page. SetStudy keeps the study and a copy of its tag set,
 * ReportAddress builds the address from them, and LoadReport checks it and navigates, so SetStudy
 * has to come first. The browser's completion notice returns through WindowProc as a posted
 * message, after which OnDocumentComplete fills in tags and applies read-only. The flag
 * m_navigationComplete, set there, decides whether saving and leaving consult the page at all.
 */
#include "reports/windows/browserreportdlg.h"

#include "reports/editors/doccommander.h"
#include "reports/editors/htmlcommander.h"
#include "reports/editors/pagescript.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "modelcore/study.h"
#include "platform/ospath.h"
#include "platform/ui/input.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"
#include "tagwidgets/taghandler.h"

#include <algorithm>
#include <string>

namespace {

// Runs the first-document work after the browser's notice has returned,
// so that the page's scripts are called from the dialog's own message.
const UINT kDocumentCompleteMessage = RegisterWindowMessageW(L"LvBrowserReportDocumentComplete");

} // namespace

// Works on the UTF-8 bytes and not on characters, so "é" (bytes C3 A9) becomes "%C3%A9". The
// ranges are spelled out to keep the result independent of the locale.
CString NBrowserReport::PercentEncode(const CString& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text.ToUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The loop variable is unsigned, so the shift gives 0 to 15 for bytes above 0x7F too;
            // a signed char could give a negative index.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return CString::FromUtf8(out);
}

// Judged on the converted path, so that a path written with backslashes counts as well. An empty
// address is not a path.
bool NBrowserReport::IsLocalPath(const CString& address) {
    const std::string path = NPlat::OsPath(address);
    return !path.empty() && path[0] == '/';
}

bool NBrowserReport::IsOpenableAddress(const CString& address) {
    CString lower = address;
    lower.Trim();
    lower.MakeLower();
    return lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0 || lower.Find(L"file:") == 0;
}

CBrowserReportDlg::CBrowserReportDlg(CReportSettingProfile* profile) : CStudyReportDlg(profile) {}

CBrowserReportDlg::~CBrowserReportDlg() = default;

UINT CBrowserReportDlg::GetTemplateID() const { return NReportsRes::kTemplateBrowserReport; }

// Null before the window exists or when the control is not a browser, so callers check the result
// or hand it to a commander's attach, whose failure they handle.
CWebBrowser* CBrowserReportDlg::GetBrowser() const {
    return m_hWnd ? dynamic_cast<CWebBrowser*>(GetDlgItem(NReportsRes::kCtrlBrowser)) : nullptr;
}

// The set is copied, but the study is only pointed to and must outlive its use here. A null study
// is allowed: title and address are then made from the set alone. Nothing is loaded until
// LoadReport.
bool CBrowserReportDlg::SetStudy(CDStudy* study, const NDcm::CSet& set, CSDB_Local_Client*) {
    m_study = study;
    m_set.Copy(set);
    NVevavAzo::CTagHandler handler(true);
    handler.AddSet(m_set);
    if (m_study)
        if (const CDDicomIOD* first = m_study->GetFirstIOD()) handler.AddIOD(first);
    m_title = handler.Format(CSettingMgr::Instance()->GetTabIdentification());
    return true;
}

CString CBrowserReportDlg::ReportAddress() const {
    if (!m_profile) return CString();
    CString address = NGStrUtil::Join(m_profile->GetBrowserURL(), L"");
    // Expansion has to come before the path test: "%PROGRAMDIR%\..." does not start like a path
    // until its placeholder is replaced.
    CGKey::ExpandString(&address);
    NVevavAzo::CTagHandler handler(false);
    handler.AddSet(m_set);
    if (m_study)
        if (const CDDicomIOD* first = m_study->GetFirstIOD()) handler.AddIOD(first);
    // A page given by its path (such as the default "%PROGRAMDIR%\bin\RptBrows.htm")
    // is opened as a file URL: its path is encoded as one, backslashes read
    // as "/"; what follows its first "?" or "#" stays as written.
    bool inPath = NBrowserReport::IsLocalPath(address);
    CString out = inPath ? CString(L"file://") : CString();
    // Adds template text to the result. While inPath holds, the text is encoded as part of a file
    // path; the first "?" or "#" clears the flag for good, so this piece's remainder and later
    // pieces are added unchanged.
    const auto literal = [&](const CString& text) {
        if (!inPath) {
            out += text;
            return;
        }
        const int query = text.Find(L'?');
        const int fragment = text.Find(L'#');
        // The path ends at whichever mark comes first, or at -1 when there is neither. In "/a#b?c"
        // the query mark is at 4 and the fragment mark at 2, so end is 2.
        const int end = query < 0 ? fragment : (fragment < 0 ? query : std::min(query, fragment));
        out += NPageScript::FileUrl(end < 0 ? text : text.Left(end)).Mid(7); // without its "file://"
        if (end >= 0) {
            inPath = false;
            out += text.Mid(end);
        }
    };
    // Each value is filled in on its own and encoded, so that no value can
    // change the address around it (its path, query or fragment).
    int pos = 0;
    // Text between two "@" is a reference. In "a@b@c" the marks are at 1 and 3: "a" is added as it
    // is, "@b@" is formatted and encoded, and the search resumes at 4 with "c". An "@" without a
    // partner stays in the text, and "@@" stands for one "@".
    for (;;) {
        const int open = address.Find(L'@', pos);
        const int close = open < 0 ? -1 : address.Find(L'@', open + 1);
        if (close < 0) {
            literal(address.Mid(pos));
            break;
        }
        literal(address.Mid(pos, open - pos));
        const CString reference = address.Mid(open, close - open + 1);
        out += reference == L"@@" ? CString(L"@") : NBrowserReport::PercentEncode(handler.Format(reference));
        pos = close + 1;
    }
    return out;
}

BOOL CBrowserReportDlg::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    if (CWebBrowser* browser = GetBrowser()) {
        CRect client;
        GetClientRect(&client);
        browser->MoveWindow(&client);
    }
    return TRUE;
}

// A missing browser and an address of another kind both end in the same logged error, before
// anything is set on the browser.
bool CBrowserReportDlg::LoadReport() {
    CWebBrowser* browser = GetBrowser();
    const CString address = ReportAddress();
    if (!browser || !NBrowserReport::IsOpenableAddress(address)) {
        NGEventLog::Log(NGEventLog::Error, 31688,
                        NGEventLog::CMessage(L"Could not navigate to %1: only web and file addresses are opened")
                            << address);
        return false;
    }
    // The page, and what its own origin serves, is all the browser shows.
    browser->SetPermittedPage(address);
    // The limits are set before Navigate, so that they are in force when the page starts to load.
    browser->AdmitPageOrigin(true);
    return browser->Navigate(address);
}

// Acts once: after the first successful attach, later completions are ignored. The flag is set
// before the scripts run, so a completion that arrives meanwhile does not start them again. If
// attaching fails, the flag stays false and the next completion tries again.
void CBrowserReportDlg::OnDocumentComplete() {
    if (m_navigationComplete) return;
    CHTMLCommander commander(m_profile);
    if (commander.Attach(GetBrowser())) {
        m_navigationComplete = true;
        if (m_profile->GetBrowserSetTagsScript().GetSize() > 0)
            commander.SetTags(m_study ? m_study->GetFirstIOD() : nullptr, &m_set, &m_profile->GetBrowserSetTagsScript());
        // Locking comes after the tags are filled in, so the page is not yet read-only while its
        // values are set.
        if (!CReportsModuleInfo::Instance()->HasPermission(EReportPermission::WriteReports))
            commander.SetReadOnly(true, m_profile->GetBrowserSetReadOnlyScript());
    }
    // The focus goes back to the parent even when attaching failed.
    if (CWnd* owner = GetParent()) owner->SetFocus();
}

// Before the first completion no script can be run, so this logs a warning and reports success; a
// page that never loaded does not hold up the caller. Once the page is there, a failed attach
// counts as a failed save.
bool CBrowserReportDlg::RunSave() {
    if (!m_navigationComplete) {
        NGEventLog::LogIf(NGEventLog::Warning, 31697, [] {
            return NGEventLog::CMessage(L"Could not save report in Browser control as the navigation was not yet completed");
        });
        return true;
    }
    CHTMLCommander commander(m_profile);
    if (!commander.Attach(GetBrowser())) return false;
    return commander.RunSaveScript(m_study);
}

// Both ways of saving run the same page script.
bool CBrowserReportDlg::SaveReport() { return RunSave(); }
bool CBrowserReportDlg::SaveToDatabase() { return RunSave(); }

// The page's own answer comes first: with a has-changed script the result is 2 or 0. Without one,
// or when attaching fails, a save script alone gives 1, and with neither script the result is 0.
int CBrowserReportDlg::GetEditStatus() {
    if (!m_profile) return 0;
    if (!m_profile->GetBrowserHasChangedScript().IsEmpty()) {
        CHTMLCommander commander(m_profile);
        if (commander.Attach(GetBrowser()))
            return commander.EvaluateBoolScript(m_profile->GetBrowserHasChangedScript()) ? 2 : 0;
    }
    return m_profile->GetBrowserSaveScript().IsEmpty() ? 0 : 1;
}

// Only the page's ready script can hold the user back. An incomplete navigation, no script or no
// commander all answer true, so that a broken page cannot lock the window.
bool CBrowserReportDlg::IsReadyToLeave() {
    if (!m_navigationComplete) {
        NGEventLog::LogIf(NGEventLog::Warning, 31698, [] {
            return NGEventLog::CMessage(L"Browser IsReadyToLeave: the navigation was not yet completed");
        });
        return true;
    }
    if (m_profile->GetBrowserIsReadyScript().IsEmpty()) return true;
    CHTMLCommander commander(m_profile);
    if (!commander.Attach(GetBrowser())) {
        NGEventLog::LogIf(NGEventLog::Warning, 31699, [] {
            return NGEventLog::CMessage(L"Browser IsReadyToLeave: Could not create a HTML commander");
        });
        return true;
    }
    return commander.GetIsReadyToLeave(m_profile->GetBrowserIsReadyScript());
}

// Without a commander nothing is printed and the result is still true. The device context is not
// used; the printer is chosen by name.
bool CBrowserReportDlg::Print(CDC*, const CString& printerName) {
    std::unique_ptr<CDocCommander> commander = AttachDocCommander(m_profile, GetBrowser());
    if (!commander) return true;
    return commander->Print(printerName);
}

// The space key goes straight to CDialog, past the key handling of CUIChildWndEx.
BOOL CBrowserReportDlg::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) return CDialog::PreTranslateMessage(msg);
    return CUIChildWndEx::PreTranslateMessage(msg);
}

LRESULT CBrowserReportDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        const LRESULT result = CStudyReportDlg::WindowProc(message, wParam, lParam);
        // The base class handles the new size first. The browser can be missing here, since size
        // messages also arrive while the window is being created.
        if (CWebBrowser* browser = GetBrowser()) {
            CRect client;
            GetClientRect(&client);
            browser->MoveWindow(&client);
        }
        return result;
    }
    // Consumed here, so the wheel message goes to neither the base class nor the parent window.
    case WM_MOUSEWHEEL: return TRUE;
    case WM_NOTIFY:
        if (lParam) {
            const auto* info = reinterpret_cast<const NMHDR*>(lParam);
            if (info->idFrom == static_cast<UINT_PTR>(NReportsRes::kCtrlBrowser) && info->code == WBN_DOCUMENTCOMPLETE) {
                PostMessage(kDocumentCompleteMessage, 0, 0);
                return 0;
            }
        }
        break;
    default:
        // A registered message number is known only at run time and cannot be a case label.
        // Registration gives 0 on failure, which is also WM_NULL, hence the second test.
        if (message == kDocumentCompleteMessage && kDocumentCompleteMessage != 0) {
            OnDocumentComplete();
            return 0;
        }
    }
    return CStudyReportDlg::WindowProc(message, wParam, lParam);
}
