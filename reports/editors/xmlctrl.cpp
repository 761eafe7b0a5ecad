/*
 * Shows a local page in a browser child window, gives it a DICOM-XML document to work on, and on
 * saving writes that document back into a report version. The constructors check the script file,
 * a Show method sets study and report and navigates, and the navigate-complete notification binds
 * the factory to the page. The document is built at the first request and then cached, so the page
 * and SaveReport work on the same object. _bInitOK is shared by most steps: a missing script file
 * or a failed navigation clears it.
 */
#include "reports/editors/xmlctrl.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/xmlutil.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/oledatetime.h"
#include "platform/ospath.h"
#include "platform/ui/input.h"
#include "platform/ui/webbrowser.h"
#include "platform/wintime.h"
#include "reports/editors/doccommander.h"
#include "reports/editors/framereference.h"
#include "reports/editors/htmlcommander.h"
#include "reports/editors/pagescript.h"
#include "reports/reportsres.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/windows/reportpdf.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

#include <filesystem>
#include <system_error>

namespace {

void LogXmlError(int id, const NGEventLog::CMessage& message) { NGEventLog::Log(NGEventLog::Error, id, message); }

// The error-code overload makes a failed lookup return false instead of throwing, so an
// unreachable path counts as no file.
bool IsExistingFile(const CString& path) {
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_regular_file(NPlat::OsPath(path), error);
}

COleDateTime LocalNow() {
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

} // namespace

// Placeholders are expanded before the check because the file test takes the path literally. A
// null profile leaves the path empty, which fails the check, and CreateEditor then refuses.
CXmlCtrl::CXmlCtrl(bool readOnly, CReportSettingProfile* profile) : _bReadOnly(readOnly), _pProfile(profile) {
    DisableArrowKeys(true);
    _strScriptFile = profile ? profile->GetXmlScriptFile() : CString();
    CGKey::ExpandString(&_strScriptFile);
    _bInitOK = IsExistingFile(_strScriptFile);
    if (!_bInitOK)
        LogXmlError(31816, NGEventLog::CMessage(L"Could not initialize XML control: script file was not found %1")
                               << _strScriptFile);
}

// The path is used as given, without expanding placeholders. _pProfile stays null, so every use of
// the profile below has to allow for that.
CXmlCtrl::CXmlCtrl(const CString& scriptFile) : _strScriptFile(scriptFile), _bReadOnly(true) {
    DisableArrowKeys(true);
    _bInitOK = IsExistingFile(_strScriptFile);
    if (!_bInitOK)
        LogXmlError(31817, NGEventLog::CMessage(L"Could not initialize XML control: script file was not found %1")
                               << _strScriptFile);
}

CXmlCtrl::~CXmlCtrl() {
    // The page lets go of the sink before the editor goes.
    _factory.reset();
    // Destroyed here while this class's WindowProc still gets the messages; from a base destructor
    // the virtual call would no longer reach it.
    if (GetSafeHwnd()) DestroyWindow();
}

bool CXmlCtrl::CreateEditor(CWnd* parent) {
    if (!_bInitOK) return false;
    return CDialog::Create(NReportsRes::kTemplateXmlEditor, parent) != FALSE;
}

// Null before the window is created and after it is destroyed, and also when the dialog item is
// not a CWebBrowser, so callers check the result.
CWebBrowser* CXmlCtrl::GetBrowser() const {
    return m_hWnd ? dynamic_cast<CWebBrowser*>(GetDlgItem(NReportsRes::kCtrlXmlBrowser)) : nullptr;
}

BOOL CXmlCtrl::OnInitDialog() {
    CReportEditor::OnInitDialog();
    FitBrowser();
    return TRUE;
}

// The space key goes straight to CDialog and skips whatever CReportEditor does with keys; all
// other messages take the usual way.
BOOL CXmlCtrl::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) return CDialog::PreTranslateMessage(msg);
    return CReportEditor::PreTranslateMessage(msg);
}

void CXmlCtrl::FitBrowser() {
    CWebBrowser* browser = GetBrowser();
    if (!browser) return;
    CRect client;
    GetClientRect(&client);
    browser->MoveWindow(&client);
}

LRESULT CXmlCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        // The base class handles the new size first, then the browser is fitted to the resulting
        // client area. A size message that comes before the browser exists is harmless, as
        // FitBrowser then returns at once.
        const LRESULT result = CReportEditor::WindowProc(message, wParam, lParam);
        FitBrowser();
        return result;
    }
    case WM_MOUSEWHEEL: return TRUE; // the page scrolls itself
    // The factory goes while the window still exists; the reset in the destructor then finds
    // nothing left to do.
    case WM_DESTROY: _factory.reset(); break;
    case WM_NOTIFY:
        if (lParam) {
            const auto* info = reinterpret_cast<const NMHDR*>(lParam);
            if (info->idFrom == static_cast<UINT_PTR>(NReportsRes::kCtrlXmlBrowser)) {
                if (info->code == WBN_NAVIGATECOMPLETE) {
                    OnNavigateComplete();
                    return 0;
                }
                if (info->code == WBN_DOCUMENTCOMPLETE) {
                    // From here on SetReadOnly depends on _bInitOK and GetIsReadyToLeave really
                    // asks the page.
                    _bDocComplete = true;
                    NGEventLog::Log(NGEventLog::Information, 31821,
                                    NGEventLog::CMessage(L"Document complete was registered, _bInitOK == %1")
                                        << (_bInitOK ? L"true" : L"false"));
                    return 0;
                }
            }
        }
        break;
    default: break;
    }
    return CReportEditor::WindowProc(message, wParam, lParam);
}

bool CXmlCtrl::NavigateTo(const CString& path) {
    CWebBrowser* browser = GetBrowser();
    // Without a window there is nothing to show yet; the document is still handed out and saved.
    if (!browser) return false;
    // The address of the file itself: the browser would resolve ".." steps
    // and then no longer find the page it is permitted.
    std::error_code error;
    // Resolves the part of the path that exists and normalises the rest. If that fails, the path
    // is used as it was given.
    const std::filesystem::path file = std::filesystem::weakly_canonical(NPlat::OsPath(path), error);
    const CString url = NPageScript::FileUrl(error ? path : CString::FromUtf8(file.string()));
    // The permitted address and the one navigated to are the same string, and the permission is
    // set before Navigate.
    browser->SetPermittedPage(url);
    // Our page may load the scripts and style sheets beside it.
    browser->AdmitPageFolder(true);
    if (!browser->Navigate(url)) {
        LogXmlError(31818,
                    NGEventLog::CMessage(L"Caught exception during Navigation. Could not navigate to file %1") << path);
        // After this CreateEditor refuses, and GetEditStatus answers unknown for an editor that is
        // not read-only.
        _bInitOK = false;
        return false;
    }
    return true;
}

// The cached document is dropped before navigating, so that the page's next request builds one for
// the new study instead of getting the old one. The result is true even when nothing could be
// shown, for instance before the window exists.
bool CXmlCtrl::ShowStudyReport(CDStudy* study, const NDcm::CSet*) {
    m_study = study;
    _document = nullptr;
    _bChanged = false;
    SetReportUID(study ? CDStructuredReport::FindMainOstrelReport(study) : nullptr);
    _strTarget = _strScriptFile;
    NavigateTo(_strScriptFile);
    return true;
}

// The study is taken from the report, so the page is later bound with that study's UID; a null
// report leaves both unset.
bool CXmlCtrl::ShowStructuredReport(CDStructuredReport* report) {
    SetReportUID(report);
    m_study = report ? report->GetStudy() : nullptr;
    _document = nullptr;
    _bChanged = false;
    _strTarget = _strScriptFile;
    NavigateTo(_strScriptFile);
    return true;
}

// Neither report nor study is set, so OnNavigateComplete binds the page with a default CGUID.
bool CXmlCtrl::ShowPdfReport(const ref_ptr<CReportPDF>& pdf) {
    SetReportUID(nullptr);
    m_study = nullptr;
    _document = nullptr;
    CString target = pdf ? pdf->GetFileName() : CString();
    // Without a reader the target becomes a local HTML page, whichever report was asked for.
    if (!IsPdfReaderInstalled()) {
        target = L"%PROGRAMDIR%/bin/nopdfreader.html";
        CGKey::ExpandString(&target);
    }
    _strTarget = target;
    NavigateTo(target);
    return true;
}

// Runs after each navigation: the factory is made once and kept, but initialised again, since
// study and read-only state may have changed. SetInDocument is tried only if Init succeeded. The
// document reference taken from the browser is given back at the end, whether or not the binding
// worked.
void CXmlCtrl::OnNavigateComplete() {
    CWebBrowser* browser = GetBrowser();
    IDispatch* document = browser ? browser->GetDocument() : nullptr;
    if (!_factory) _factory = std::make_unique<CDocPanelFactory>();
    const CGUID studyUid = m_study ? m_study->GetInstanceUID() : CGUID();
    const bool bound = _factory->Init(this, studyUid, _bReadOnly, GetSafeHwnd()) && _factory->SetInDocument(document);
    if (!bound)
        LogXmlError(32450,
                    NGEventLog::CMessage(L"Could not initialize report ctrl for displaying report of study %1")
                        << studyUid.ToString());
    if (document) document->Release();
}

// Takes the content from the current report if there is one, otherwise from the profile's
// prototype file. Both ways must leave _document and element set; the common check near the end
// turns anything else into a logged failure.
IXMLDOMDocumentPtr CXmlCtrl::MakeDocument() {
    IXMLDOMElementPtr element;
    if (CDStructuredReport* report = GetStructuredReport()) {
        _document = NGXml::CreateDocumentX(CString(), false, false, true);
        NDcm::CSet set;
        report->CopyValuesTo(&set);
        element = NDcm::Dcm2Xml(set, _document, CBitMaskT<unsigned long>::FromBits(1));
    } else {
        CString prototype = _pProfile ? _pProfile->GetXmlPrototypeFile() : CString();
        CGKey::ExpandString(&prototype);
        if (prototype.IsEmpty()) {
            LogXmlError(31819, NGEventLog::CMessage(L"No XML Report Protoytype available to create new report from"));
            return nullptr;
        }
        // Read without DTDs or external entities, as every document of ours.
        _document = NGXml::CreateDocumentX(CString::FromUtf8(NPlat::OsPath(prototype)), false, false, true);
        element = _document->get_documentElement();
        if (m_study && element) {
            // The prototype goes from XML to a data set and back, so that the study can apply its
            // overrides to the values in between. Without a study the prototype's own root is used
            // unchanged.
            std::unique_ptr<NDcm::CSet> set = NDcm::Xml2Dcm(element);
            if (set) {
                m_study->ApplyOverrides(set.get());
                element = NDcm::Dcm2Xml(*set, _document, CBitMaskT<unsigned long>::FromBits(0xFFFF));
            } else {
                // Leads into the common error exit below instead of showing a prototype without
                // the study's values.
                element = nullptr;
            }
        }
    }
    if (!_document || !element) {
        LogXmlError(31820, NGEventLog::CMessage(L"XML Report: could not instantiate browser ctrl"));
        // A document left here would be taken for a finished one by the cache check in
        // GetDocument.
        _document = nullptr;
        return nullptr;
    }
    _document->putref_documentElement(element);
    return _document;
}

// Errors end here as a log entry and a null document, because the page is the caller. Two handlers
// are needed, as _com_error does not derive from std::exception.
IXMLDOMDocumentPtr CXmlCtrl::GetDocument() {
    if (_document) return _document;
    try {
        return MakeDocument();
    } catch (const _com_error& e) {
        LogXmlError(31820, NGEventLog::CMessage(L"XML Report: could not instantiate browser ctrl: %1") << e.Description());
    } catch (const std::exception& e) {
        LogXmlError(31820, NGEventLog::CMessage(L"XML Report: could not instantiate browser ctrl: %1") << e.what());
    }
    // The exception may have come after _document was assigned; clearing it makes the next call
    // start afresh.
    _document = nullptr;
    return nullptr;
}

void CXmlCtrl::OnLinkClicked(const CString& url) { (new CMsgNotifyClick(url))->Post(); }

// Fails when no document was ever requested. The document is converted before a report version is
// created, so content that cannot be converted leaves no new version behind.
bool CXmlCtrl::SaveReport() {
    if (!_document) return false;
    IXMLDOMElementPtr root = _document->get_documentElement();
    std::unique_ptr<NDcm::CSet> set = root ? NDcm::Xml2Dcm(root) : nullptr;
    if (!set) return false;
    CDStructuredReport* report = GetStructuredReport();
    CGUID uid;
    // The report pointer goes in as the current report and comes back as the one to write to; null
    // means that no version could be made.
    CreateReportVersion(&uid, _pProfile, m_study, &report);
    if (!report) {
        LogXmlError(31826, NGEventLog::CMessage(L"could not create new report"));
        return false;
    }
    // Values removed from the set are not copied by the loop below, so the report keeps its own
    // character set.
    set->RemoveValue(NDcm::tagSpecificCharacterSet);
    if (uid.IsValid())
        set->InsertValue(NDcm::tagSOPInstanceUID, uid);
    else
        set->RemoveValue(NDcm::tagSOPInstanceUID);
    // The new version keeps the instance number it was made with: the
    // document still carries the number of the version it was loaded from.
    set->RemoveValue(NDcm::tagInstanceNumber);
    // Only tags present in the set are written; this loop deletes nothing from the report.
    for (auto it = set->begin(); it != set->end(); ++it) report->InsertValueFromSet(it->GetTag(), it->GetValue(), nullptr);
    // Must follow the loop, which would otherwise overwrite the new time with the one in the
    // document.
    report->SetDateTime(LocalNow());
    report->UpdateImageReferences();
    return true;
}

// Before the page has loaded the flag is simply stored; afterwards a change is accepted only while
// _bInitOK holds.
void CXmlCtrl::SetReadOnly(bool readOnly) {
    if (!_bDocComplete) {
        _bReadOnly = readOnly;
        return;
    }
    if (_bInitOK)
        _bReadOnly = readOnly;
    else
        LogXmlError(31823, NGEventLog::CMessage(L"Could not set the XML doc to read only"));
}

EEditStatus CXmlCtrl::GetEditStatus() {
    // Asked first, so a read-only editor answers read-only even when its script file is missing.
    if (_bReadOnly) return eEditReadOnly;
    if (!_strScriptFile.IsEmpty() && _bInitOK) return _bChanged ? eEditChanged : eEditUnchanged;
    LogXmlError(31822, NGEventLog::CMessage(L"GetEditStatus from XML Ctrl doesn't work"));
    return eEditUnknown;
}

bool CXmlCtrl::GetIsReadyToLeave(CString) {
    if (!_bDocComplete) {
        LogXmlError(31824, NGEventLog::CMessage(
                               L"The GetIsReadyToLeave function was called when the navigation was not yet complete"));
        return true;
    }
    if (_bReadOnly) return true;
    const CString script = _pProfile ? _pProfile->GetXmlPrepareToLeaveScript() : CString();
    if (!_bReadyToLeave && !script.IsEmpty()) {
        // A script that is not empty can only come from a profile, so _pProfile is not null here.
        CHTMLCommander commander(_pProfile);
        if (commander.Attach(GetBrowser()) && !commander.CallScript(script, _pProfile->GetXmlScriptLanguage())) {
            LogXmlError(31825, NGEventLog::CMessage(L"Unable to call XML prepare to leave script %1") << script);
            // A script that cannot be called does not keep the user in the editor.
            return true;
        }
    }
    // Read again after the script, which can have changed the flag through SetReadyToLeave: a page
    // that was not ready and finishes its work in the script yields true here.
    return _bReadyToLeave;
}

bool CXmlCtrl::Print(const CString&, HDC, CString printerName) {
    std::unique_ptr<CDocCommander> commander = AttachDocCommander(_pProfile, GetBrowser());
    return commander ? commander->Print(printerName) : true;
}
