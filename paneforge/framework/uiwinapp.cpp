/*
 * Takes the application from the user's stored settings to a main window and back. InitInstance
 * reads language and locale from the user's key, stops early when ParseStandardArgs has shown the
 * help, and gets the window from the derived class. ExitInstance destroys that window before the
 * base shuts down. The foreground message and the customise permission are static, so they hold
 * for the whole process.
 */
#include "paneforge/framework/uiwinapp.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/messages.h"
#include "paneforge/framework/languagetable.h"
#include "platform/collator.h"
#include "platform/ui/wnd.h"
#include "tagwidgets/username.h"
#include "widgetry/messageboxes.h"

#include <clocale>
#include <sstream>
#include <string>

DWORD CUIWinApp::s_dwMessageForeground = 0;
bool CUIWinApp::_bAllowCustomizeUI = true;

namespace {

// The option's text starts the rest of a word that begins with '/' or '-'
// ("-h", "/H", "-help" and "-hx" all ask for h).
bool MatchesOption(const std::wstring& word, const wchar_t* option) {
    // A lone "-" or "/" has no option text and matches nothing.
    if (word.size() < 2 || (word[0] != L'/' && word[0] != L'-')) return false;
    const CString rest(word.substr(1).c_str());
    const CString wanted(option);
    return rest.GetLength() >= wanted.GetLength() && rest.Left(wanted.GetLength()).CompareNoCase(wanted) == 0;
}

// The run time's names for the program's Spanish sorts.
CString CollationName(const CString& configured) {
    if (configured == L"spanish-modern") return L"esn";
    if (configured == L"spanish-traditional") return L"esp";
    return configured;
}

} // namespace

CUIWinApp::CUIWinApp(const wchar_t* name) : CGWinAppBase(nullptr) {
    // Windows gives the same number for the same name in every process of a session, so two
    // instances agree on the message. A null name leaves the value as it was.
    if (name) s_dwMessageForeground = RegisterWindowMessageW(name);
    m_pMainWnd = nullptr;
}

CUIWinApp::~CUIWinApp() = default;

bool CUIWinApp::InitInstance() {
    CGKey key;
    key.OpenUser(CString(), true);
    // Set before the command line is read, so the language is already chosen when the help is
    // shown.
    CGUserInfo::Instance()->SetLanguage(key.GetTagCString(L"Language", L"en-us", true, false));

    if (!ParseStandardArgs()) return false;

    const CString requested = CollationName(key.GetTagCString(L"Locale", L"english-usa", true, false));
    // Only sorting order changes. A locale that is not accepted returns null, leaves the collation
    // as it was and is logged with an empty name.
    const wchar_t* set = NPlat::_wsetlocale(LC_COLLATE, requested.GetString());
    NGEventLog::LogIf(NGEventLog::Information, 11432,
                      NGEventLog::CMessage(L"Locale(COLLATE) set to %1 (%2 requested)")
                          << CString(set ? set : L"") << requested);

    NUILanguageTable::LoadLanguageTable();
    NMessageImpl::InitMsg();
    m_pMainWnd = CreateMainWindow();
    // Asks a new user for a name and organisation, which created objects carry.
    NVevavAzo::GetUserNameW();
    // Without a main window the base's start-up is not run.
    return m_pMainWnd != nullptr && CGWinAppBase::InitInstance();
}

int CUIWinApp::ExitInstance() {
    if (m_pMainWnd) {
        m_pMainWnd->DestroyWindow();
        m_pMainWnd = nullptr;
    }
    return CGWinAppBase::ExitInstance();
}

int CUIWinApp::DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId) {
    (void)promptId;
    return NUIWndUtils::MessageBoxI18N(CString(prompt), GetAppName(), type, nullptr, false);
}

CString CUIWinApp::UsageText(const CString& appName) {
    // For "C:\bin\view" the last backslash is at 6, so the name is "view"; without one the result
    // is -1 and the whole text is used.
    const int slash = appName.ReverseFind(L'\\');
    const CString name = slash >= 0 ? appName.Mid(slash + 1) : appName;
    CString text;
    text.Format(L"%s [-?][-h][-v][-regserver][-unregserver][-i][-x]\n\n", name.GetString());
    text += L"-h\t\t: display help info\n";
    text += L"-?\t\t: display help info\n";
    text += L"-regserver\t: register COM interface\n";
    text += L"-unregserver\t: unregister COM interface\n";
    return text;
}

void CUIWinApp::Usage() { AfxMessageBox(UsageText(GetAppName()).GetString(), 0 /* MB_OK */, 0); }

BOOL CUIWinApp::ParseStandardArgs() {
    std::wistringstream words(std::wstring(m_lpCmdLine.GetString()));
    for (;;) {
        // A word of at most 258 characters; the rest of a longer one is the next word.
        wchar_t buffer[259];
        // Extraction resets the width to 0, so it is set again for each word. The 259 includes the
        // terminating null.
        words.width(259);
        if (!(words >> buffer)) return TRUE;
        const std::wstring word(buffer);
        // Other words are passed over: "-regserver" leaves "regserver", which starts with neither
        // h nor ?.
        if (MatchesOption(word, L"h") || MatchesOption(word, L"?")) {
            Usage();
            return FALSE;
        }
    }
}
