/*
 * Hosts a report editor in a browser control, either as a script page or as a word-processor
 * document laid over it. The constructor makes a private copy of the profile's template, and
 * m_ready tells whether that worked. The first SetText stores the report and starts loading; when
 * the load is done, a posted kApplyMessage leads through OnDocumentComplete to ApplyReport, which
 * fills in tags and text. Later SetText calls apply at once. m_busy marks a running apply step,
 * and the m_baseline it yields lets GetEditStatus detect changes.
 */
#include "reports/editors/browserctrl.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "modelcore/interpretation.h"
#include "modelcore/setasiod.h"
#include "modelcore/study.h"
#include "platform/ospath.h"
#include "platform/ui/input.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"
#include "platform/writer.h"
#include "reports/editors/doccommander.h"
#include "reports/editors/pagescript.h"
#include "reports/editors/worddocuments.h"
#include "reports/editors/wordreporttext.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "tagstream/set.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <filesystem>
#include <system_error>

namespace {

// While empty, the module's own work directory is used.
CString s_workFolderForTest;

// The apply step runs after the notification of the finished load has
// returned to the browser: the page is then free to answer our calls.
const UINT kApplyMessage = RegisterWindowMessageW(L"LvReportEditorDocumentComplete");

void LogEditorError(int id, const NGEventLog::CMessage& message) { NGEventLog::Log(NGEventLog::Error, id, message); }

CString WorkFolder() {
    if (!s_workFolderForTest.IsEmpty()) return s_workFolderForTest;
    return CReportsModuleInfo::Instance()->GetDirWork();
}

} // namespace

void CBrowserCtrl::SetWorkFolderForTest(const CString& folder) { s_workFolderForTest = folder; }

CBrowserCtrl::CBrowserCtrl(bool readOnly, CReportSettingProfile* profile, CString readOnlyScript)
    : CMultiLineEditCtrl(profile), m_readOnly(readOnly), m_readOnlyScript(std::move(readOnlyScript)) {
    // Arrow keys move the caret inside the page.
    DisableArrowKeys(true);
    // A failure here shows up later: m_ready is not set and CreateEditor returns false.
    MakeScriptCopy();
}

CBrowserCtrl::~CBrowserCtrl() {
    // Done here while the object is still a CBrowserCtrl, so that WM_DESTROY reaches this class's
    // WindowProc and closes the document.
    if (GetSafeHwnd()) DestroyWindow();
    // Does nothing if WM_DESTROY has closed the document already. It comes before the removal so
    // that the copy is no longer open in the word processor.
    CloseWordDocument();
    if (!m_scriptCopyPath.IsEmpty()) {
        std::error_code error;
        // The error is dropped on purpose of the overload: a copy that can't be removed stays
        // behind without an exception.
        std::filesystem::remove(NPlat::OsPath(m_scriptCopyPath), error);
    }
}

// Picks the template by control type, checks it and copies it into the work folder under a free
// number. Type 3 counts for local reporting alone; with remote reporting it is logged as invalid.
// m_scriptCopyPath and m_ready are set together at the very end, so a path always belongs to a
// complete, writable copy.
void CBrowserCtrl::MakeScriptCopy() {
    const bool local = CSettingMgr::Instance()->GetReportingLocal();
    const int type = ReportControlType(m_profile);
    CString file;
    if (m_profile && type == 1)
        file = m_profile->GetHtmlScriptFile();
    else if (m_profile && type == 2)
        file = m_profile->GetWordTemplateFile();
    else if (m_profile && local && type == 3)
        file = m_profile->GetXmlScriptFile();
    else {
        LogEditorError(
            local ? 31680 : 31681,
            NGEventLog::CMessage(L"Could not initialize browser control, because the Commander type was invalid: %1")
                << type);
        return;
    }
    // Has to come before the file check, since the configured path may contain placeholders.
    CGKey::ExpandString(&file);
    std::error_code error;
    if (file.IsEmpty() || !std::filesystem::is_regular_file(NPlat::OsPath(file), error)) {
        LogEditorError(
            31682,
            NGEventLog::CMessage(L"Could not initialize browser control, because the html script file was not found%1")
                << file);
        return;
    }
    // The copy keeps the template's extension, so a file without one can't be used.
    const CString extension = NGFileUtils::GetExtension(file);
    if (extension.IsEmpty()) {
        LogEditorError(31683, NGEventLog::CMessage(L"%1: could not initialize browser control, because the html script "
                                                   L"file did not have an extension (like .html)")
                                  << file);
        return;
    }
    // Trailing slashes are cut because the names below add their own: "/work//" becomes "/work".
    // If the folder can't be created, the copies in the loop fail and the error after it is
    // logged.
    CString work = WorkFolder();
    while (work.Right(1) == L"/") work = work.Left(work.GetLength() - 1);
    std::filesystem::create_directories(NPlat::OsPath(work), error);
    // The style sheet report pages share; a page that needs none does without.
    CString skin = L"%PROGRAMDIR%/bin/cuiskin.css";
    CGKey::ExpandString(&skin);
    // A failure is ignored here, and the calls below set error afresh.
    std::filesystem::copy_file(NPlat::OsPath(skin), NPlat::OsPath(work + L"/cuiskin.css"),
                               std::filesystem::copy_options::overwrite_existing, error);

    // Takes the first number whose copy succeeds. If scrpt1.html and scrpt2.html exist, the result
    // is scrpt3.html. A copy that fails for another reason also moves on to the next number, so
    // after 999 attempts the cause may be something other than taken names.
    for (int n = 1; n <= 999; ++n) {
        CString copy;
        copy.Format(L"%s/scrpt%d.%s", work.GetString(), n, extension.GetString());
        // Never over an existing file: each editor has its own copy.
        if (!std::filesystem::copy_file(NPlat::OsPath(file), NPlat::OsPath(copy), std::filesystem::copy_options::none,
                                        error))
            continue;
        // A read-only template gives a writable copy.
        using std::filesystem::perms;
        std::filesystem::permissions(NPlat::OsPath(copy),
                                     perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                                     error);
        if (error) {
            LogEditorError(31684,
                           NGEventLog::CMessage(L"Could not initialize browser control, because the html script file "
                                                L"copy's attributes could not be set to Normal %1")
                               << copy);
            // A copy that may not be writable is removed again, and the editor stays not ready.
            std::filesystem::remove(NPlat::OsPath(copy), error);
            return;
        }
        m_scriptCopyPath = copy;
        m_ready = true;
        return;
    }
    LogEditorError(31685,
                   NGEventLog::CMessage(
                       L"Could not initialize Browser control correctly, as the script file could not be copied."));
}

bool CBrowserCtrl::CreateEditor(CWnd* parent) {
    // Without a template copy there is nothing to show, so no window is made.
    if (!m_ready) return false;
    return CDialog::Create(NReportsRes::kTemplateBrowserEditor, parent) != FALSE;
}

CWebBrowser* CBrowserCtrl::GetBrowser() const {
    // Null before the dialog exists and when the control is of another type; callers check for it.
    return m_hWnd ? dynamic_cast<CWebBrowser*>(GetDlgItem(NReportsRes::kCtrlBrowser)) : nullptr;
}

CString CBrowserCtrl::PageUrl() const { return NPageScript::FileUrl(m_scriptCopyPath); }

BOOL CBrowserCtrl::OnInitDialog() {
    CMultiLineEditCtrl::OnInitDialog();
    if (CWebBrowser* browser = GetBrowser()) {
        // The browser must know the permitted page before SetText navigates to it.
        browser->SetPermittedPage(PageUrl());
        browser->AdmitPageFolder(true);
    }
    FitBrowser();
    return TRUE;
}

BOOL CBrowserCtrl::PreTranslateMessage(MSG* msg) {
    // The space key skips the handling in CMultiLineEditCtrl and goes straight to the dialog.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) return CDialog::PreTranslateMessage(msg);
    return CMultiLineEditCtrl::PreTranslateMessage(msg);
}

void CBrowserCtrl::FitBrowser() {
    CWebBrowser* browser = GetBrowser();
    if (!browser) return;
    CRect client;
    GetClientRect(&client);
    browser->MoveWindow(&client);
    // The word-processor window is placed in screen coordinates and does not move with the browser
    // by itself.
    if (m_wordDocument) PlaceWordWindow(IsWindowVisible() != FALSE);
}

// Control type 2 alone is not enough: a remote profile set to the browser type shows a page
// whatever its control type says.
bool CBrowserCtrl::IsWordDocument() const {
    const bool remoteBrowser =
        !CSettingMgr::Instance()->GetReportingLocal() && m_profile && m_profile->GetRemoteType() == eRemoteBrowser;
    return !remoteBrowser && ReportControlType(m_profile) == 2;
}

bool CBrowserCtrl::OpenWordDocument() {
    try {
        // Opens the private copy, so the configured template stays unchanged.
        m_wordDocument = NPlat::OpenWriterDocument(m_scriptCopyPath);
    } catch (const NPlat::CWriterError& error) {
        LogEditorError(31688, NGEventLog::CMessage(L"Caught exception during Navigation. Could not navigate to file %1")
                                  << (m_scriptCopyPath + L": " + CString::FromUtf8(error.what())));
        return false;
    }
    // Ties the document to the browser control; CloseWordDocument releases the tie with Forget.
    NWordDocuments::Show(GetBrowser(), m_wordDocument);
    PlaceWordWindow(IsWindowVisible() != FALSE);
    // The document is there once open: the report goes in as after a page's load.
    PostMessage(kApplyMessage, 0, 0);
    return true;
}

void CBrowserCtrl::PlaceWordWindow(bool show) {
    CWebBrowser* browser = GetBrowser();
    if (!m_wordDocument || !browser) return;
    CRect place;
    // Screen coordinates, like the parents' rectangles below, so the two can be intersected
    // directly.
    browser->GetWindowRect(&place);
    // Only the part of the browser that shows: its parents cut it (a pane
    // taller than the frame's place).
    for (CWnd* parent = browser->GetParent(); parent && !place.IsRectEmpty(); parent = parent->GetParent()) {
        CRect outer;
        parent->GetWindowRect(&outer);
        // Intersecting with a copy keeps the source apart from the rectangle being written. A
        // browser from y=100 to 900 in a parent that ends at 600 is cut to a height of 500.
        place.IntersectRect(CRect(place), outer);
    }
    try {
        // An empty intersection hides the window, even if show is true.
        m_wordDocument->ShowWindow(show && place.Width() > 0 && place.Height() > 0, place.left, place.top,
                                   place.Width(), place.Height());
    } catch (const NPlat::CWriterError& error) {
        LogEditorError(31695, NGEventLog::CMessage(L"Could not place the word-processor window: %1")
                                  << CString::FromUtf8(error.what()));
    }
}

void CBrowserCtrl::CloseWordDocument() {
    if (!m_wordDocument) return;
    // Forget comes before the reset, so the browser is not left tied to a document that this
    // editor has given up.
    NWordDocuments::Forget(GetBrowser());
    m_wordDocument.reset();
}

LRESULT CBrowserCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        // The base class handles the new size first, then the browser is fitted to the resulting
        // client area.
        const LRESULT result = CMultiLineEditCtrl::WindowProc(message, wParam, lParam);
        FitBrowser();
        return result;
    }
    case WM_MOUSEWHEEL: return TRUE; // the page scrolls itself
    case WM_SHOWWINDOW:
        // Uses wParam, the coming state, because IsWindowVisible may still report the old one
        // while this message is handled.
        if (m_wordDocument) PlaceWordWindow(wParam != 0);
        break;
    case WM_DESTROY:
        // An apply message or a GetText call that still arrives finds the editor not ready and
        // does nothing with the page.
        m_ready = false;
        CloseWordDocument();
        break;
    case WM_NOTIFY:
        if (lParam) {
            const auto* info = reinterpret_cast<const NMHDR*>(lParam);
            if (info->idFrom == static_cast<UINT_PTR>(NReportsRes::kCtrlBrowser) &&
                info->code == WBN_DOCUMENTCOMPLETE) {
                // Posted rather than called, so the browser gets its answer before the page is
                // filled.
                PostMessage(kApplyMessage, 0, 0);
                return 0;
            }
        }
        break;
    default:
        // A registered message number is known at run time only and can't be a case label. Zero
        // would mean that registration failed, and it is also WM_NULL.
        if (message == kApplyMessage && kApplyMessage != 0) {
            OnDocumentComplete();
            return 0;
        }
    }
    return CMultiLineEditCtrl::WindowProc(message, wParam, lParam);
}

std::unique_ptr<CDocCommander> CBrowserCtrl::Commander() { return AttachDocCommander(m_profile, GetBrowser()); }

// A true result before the first load has finished means that loading is under way, not that the
// text is in the page; the outcome is then settled in ApplyReport.
bool CBrowserCtrl::SetText(CString text, CDStudy* study, const NDcm::CSet* tagSet, CDInterpretation* interpretation) {
    if (m_busy) {
        LogEditorError(31686, NGEventLog::CMessage(L"Could not lock browser control for SetText"));
        return false;
    }
    // These are kept for an apply step that may run after this call has returned, so the study,
    // tag set and interpretation must live until then.
    m_tagStudy = study;
    m_interpretation = interpretation;
    m_text = text;
    m_tagSet = tagSet;
    m_textSet = false;
    if (m_documentComplete) return ApplyReport();
    if (m_scriptCopyPath.IsEmpty()) {
        LogEditorError(31687,
                       NGEventLog::CMessage(L"Show Word/HTML doesn't work, because copy template file name is empty"));
        return false;
    }
    if (IsWordDocument()) {
        // A second call during opening just replaces the stored report, and the pending apply
        // message uses the newer one.
        if (m_wordDocument) return true; // opening; the report goes in when it is open
        if (OpenWordDocument()) return true;
        // Once opening has failed, GetText and GetEditStatus refuse to work as well.
        m_ready = false;
        return false;
    }
    CWebBrowser* browser = GetBrowser();
    if (!browser || !browser->Navigate(PageUrl())) {
        LogEditorError(31688, NGEventLog::CMessage(L"Caught exception during Navigation. Could not navigate to file %1")
                                  << m_scriptCopyPath);
        m_ready = false;
        return false;
    }
    return true;
}

void CBrowserCtrl::OnDocumentComplete() {
    if (m_busy) {
        LogEditorError(31690, NGEventLog::CMessage(L"Could not lock browser control for DocumentComplete event"));
        return;
    }
    // Set even if the editor is not ready; it records that loading ended, and SetText and
    // SetReadOnly go by it.
    m_documentComplete = true;
    NGEventLog::Log(NGEventLog::Information, 31691,
                    NGEventLog::CMessage(L"Document complete was registered, _bInitOK == %1")
                        << (m_ready ? L"true" : L"false"));
    if (!m_ready) return;
    const bool applied = ApplyReport();
    if (CWnd* parent = GetParent()) parent->SetFocus();
    // Writer's own window goes over ours again, which the focus raised.
    if (m_wordDocument) PlaceWordWindow(IsWindowVisible() != FALSE);
    // Comes last, after focus and window order are settled, and only where the user can type.
    if (m_wordDocument && applied && !m_readOnly) PlaceCaretInReport();
}

// Puts the caret into the first field whose name matches the first configured report field,
// ignoring case. Without configured fields or a match the caret stays where it is.
void CBrowserCtrl::PlaceCaretInReport() {
    const RG<CString>& lines = m_profile->GetWordReportFieldNames();
    if (lines.GetSize() == 0) return;
    const CString name = ReportFieldName(lines[0]);
    try {
        // Writer fields are counted from 1, so the last one is FieldCount itself.
        for (int i = 1; i <= m_wordDocument->FieldCount(); ++i) {
            const std::shared_ptr<NPlat::IWriterField> field = m_wordDocument->Field(i);
            if (field->Name().CompareNoCase(name) != 0) continue;
            field->PlaceCursor();
            return;
        }
    } catch (const NPlat::CWriterError& error) {
        LogEditorError(31695, NGEventLog::CMessage(L"Could not place the caret in the report field %1: %2")
                                  << name << CString::FromUtf8(error.what()));
    }
}

// Fills the loaded document: tags first, then the text, then read-only mode where needed. The
// result is that of the text alone; missing tags bring up a message but do not make it false.
bool CBrowserCtrl::ApplyReport() {
    // Keeps SetText, SetReadOnly and a further load event out while the commander works on the
    // document.
    m_busy = true;
    std::unique_ptr<CDocCommander> commander = Commander();
    if (!commander) {
        LogEditorError(31693, NGEventLog::CMessage(L"%1: the document was not recognized by the document commander")
                                  << m_scriptCopyPath);
        m_textSet = false;
    } else {
        const RG<CString>* script = GetSetTagsScript(m_profile);
        if (!script) {
            LogEditorError(31692, NGEventLog::CMessage(L"SetTagsScript could not be supplied"));
        } else if (m_interpretation) {
            NDcm::CSet values;
            // An interpretation takes precedence over the study: its data set is copied and
            // wrapped as the object from which the tags are read.
            values.Copy(m_interpretation->GetDcmSet());
            const CDSetAsIOD object(values);
            m_tagsSet = commander->SetTags(&object, m_tagSet, script);
        } else if (m_tagSet) {
            // Without an interpretation the study's first object serves as the source, or null if
            // there is no study.
            m_tagsSet = commander->SetTags(m_tagStudy ? m_tagStudy->GetFirstIOD() : nullptr, m_tagSet, script);
        }
        // The baseline is taken as the text goes in, so that later comparisons start from what the
        // document then held.
        m_textSet = commander->SetText(m_text, &m_baseline);
        // A page whose text was not filled in is never left editable.
        if (m_readOnly || !m_textSet) {
            m_readOnly = true;
            commander->SetReadOnly(true, m_profile->GetHtmlSetReadOnlyScript());
        }
    }
    // Released before the message boxes, which process messages while they are open.
    m_busy = false;
    if (!m_textSet)
        NUIWndUtils::MessageBoxW(NReportsRes::kStrTextNotSet, NReportsRes::kStrEditorCaption, NReportsRes::kBoxOk,
                                 this);
    else if (!m_tagsSet && GetSetTagsScript(m_profile) && (m_interpretation || m_tagSet))
        NUIWndUtils::MessageBoxW(NReportsRes::kStrTagsNotSet, NReportsRes::kStrEditorCaption, NReportsRes::kBoxOk,
                                 this);
    return m_textSet;
}

bool CBrowserCtrl::GetText(CString* text) {
    // A copy path alone is not enough, because m_ready is also cleared when loading fails or the
    // window is destroyed.
    if (m_scriptCopyPath.IsEmpty() || !m_ready) {
        LogEditorError(31689, NGEventLog::CMessage(L"GetText from Word/HTML doesn't work"));
        return false;
    }
    std::unique_ptr<CDocCommander> commander = Commander();
    return commander && commander->GetText(text);
}

EEditStatus CBrowserCtrl::GetEditStatus() {
    // Answered before the ready check, so a read-only editor reports its state even if its
    // document could not be loaded.
    if (m_readOnly) return eEditReadOnly;
    if (m_scriptCopyPath.IsEmpty() || !m_ready) {
        LogEditorError(31694, NGEventLog::CMessage(L"GetEditStatus from Word/HTML doesn't work"));
        return eEditUnknown;
    }
    std::unique_ptr<CDocCommander> commander = Commander();
    if (!commander) return eEditUnknown;
    // The comparison uses the baseline of the latest apply step, so a new SetText starts over as
    // unchanged.
    return commander->HasTextChanged(m_baseline) ? eEditChanged : eEditUnchanged;
}

void CBrowserCtrl::SetReadOnly(bool readOnly) {
    // A request during the apply step is dropped, not kept for later.
    if (m_busy) return;
    if (!m_documentComplete) {
        m_readOnly = readOnly; // the apply step uses it
        return;
    }
    if (!m_ready) {
        LogEditorError(31695, NGEventLog::CMessage(L"Could not set the Browser doc to read only"));
        return;
    }
    // A page once read-only stays so: the flag alone changes.
    m_readOnly = readOnly;
    if (!readOnly) return;
    if (std::unique_ptr<CDocCommander> commander = Commander()) commander->SetReadOnly(true, m_readOnlyScript);
}

// Decides whether the user may leave the editor. A document still loading or a read-only one holds
// nobody back; otherwise the page may object first, and then an overlong text needs a
// confirmation.
bool CBrowserCtrl::GetIsReadyToLeave(CString isReadyScript) {
    if (!m_documentComplete) {
        LogEditorError(31696,
                       NGEventLog::CMessage(
                           L"The GetIsReadyToLeave function was called when the navigation was not yet complete"));
        return true;
    }
    if (m_readOnly) return true;
    if (!isReadyScript.IsEmpty()) {
        // The page is asked with the profile's own question.
        std::unique_ptr<CDocCommander> commander = Commander();
        if (commander && !commander->GetIsReadyToLeave(m_profile->GetBrowserIsReadyScript())) return false;
    }
    CString text;
    // The question appears from 10241 characters on, and No keeps the user in the editor. A text
    // that can't be read does not prevent leaving.
    if (GetText(&text) && text.GetLength() > 10240) {
        CUIMsgStr question(NReportsRes::kStrTextTooLong, 1);
        question << text.GetLength();
        if (NUIWndUtils::MessageBoxW(question, NReportsRes::kStrTextTooLongCaption, NReportsRes::kBoxYesNo) == IDNO)
            return false;
    }
    return true;
}

// Printing is left to the commander, which gets the printer name; the other two arguments are not
// used.
bool CBrowserCtrl::Print(const CString&, HDC, CString printerName) {
    std::unique_ptr<CDocCommander> commander = Commander();
    return commander ? commander->Print(printerName) : true;
}
