/*
 * Shows the DICOM values of an object, series, study or patient as a web page in an embedded
 * browser. The Update overloads collect the values in a set and pass it to Show, which turns it
 * into an XML document, keeps that in m_document and starts loading the page. When the browser
 * reports that the page is complete, OnNavigateComplete hands the kept document to m_holder and
 * puts the holder into the page. The document therefore has to be stored before navigation starts.
 */
#include "common/desktop/lvreadonlyarea.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "notecard/infodialog.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

#include "platform/ui/webbrowser.h"

namespace {

constexpr UINT kReadOnlyAreaTemplate = 30367;
constexpr UINT kReadOnlyAreaBrowser = 653;

// The values of the level's composite tags from the container's first object.
template <class TContainer>
void ReadOnlyAreaLevelSet(const TContainer* container, NDcmValidator::ELevel level, NDcm::CSet* set) {
    // Attributes of the patient, study or series level are common to the objects below it, so one
    // object can speak for the whole container.
    const CDDicomIOD* first = container ? container->GetFirstIOD() : nullptr;
    // A null or empty container leaves the set empty; Show still reloads the page, so the previous
    // selection's values do not stay on view.
    if (!first) return;
    RG<NDcm::CTag> tags;
    NDcmValidator::GetCompositeTagList(&tags, CBitMaskT<NDcmValidator::ELevel>(level));
    first->CopyValuesTo(set, tags);
}

} // namespace

CLVReadOnlyArea::CLVReadOnlyArea() = default;

CLVReadOnlyArea::~CLVReadOnlyArea() {
    // The page loses its handler before the browser goes.
    m_holder.reset();
    // Destroyed here because, once a base destructor runs, messages no longer reach this class's
    // WindowProc.
    if (m_hWnd) DestroyWindow();
}

bool CLVReadOnlyArea::Create(CWnd* parent) { return CDialog::Create(kReadOnlyAreaTemplate, parent) != FALSE; }

CString CLVReadOnlyArea::PageUrl() {
    CString base = NGUserInfo::GetApplicationDataURL();
    // A plain folder is given as a file address.
    if (base.Left(1) == L"/") base = L"file://" + base;
    while (base.Right(1) == L"/") base = base.Left(base.GetLength() - 1);
    return base + L"/InfoDialog.html";
}

CWebBrowser* CLVReadOnlyArea::GetBrowser() const {
    return m_hWnd ? dynamic_cast<CWebBrowser*>(GetDlgItem(kReadOnlyAreaBrowser)) : nullptr;
}

BOOL CLVReadOnlyArea::OnInitDialog() {
    CLVInfoDlgArea::OnInitDialog();
    // The permitted page and the address Show navigates to both come from PageUrl, so they must
    // keep agreeing.
    if (CWebBrowser* browser = GetBrowser()) browser->SetPermittedPage(PageUrl());
    FitBrowser();
    return TRUE;
}

void CLVReadOnlyArea::FitBrowser() {
    CWebBrowser* browser = GetBrowser();
    // WM_SIZE can arrive before the dialog's controls exist.
    if (!browser) return;
    CRect client;
    GetClientRect(&client);
    browser->MoveWindow(&client);
}

LRESULT CLVReadOnlyArea::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        const LRESULT result = CLVInfoDlgArea::WindowProc(message, wParam, lParam);
        FitBrowser();
        return result;
    }
    if (message == WM_NOTIFY && lParam) {
        const auto* info = reinterpret_cast<const NMHDR*>(lParam);
        if (info->idFrom == kReadOnlyAreaBrowser && info->code == WBN_NAVIGATECOMPLETE) {
            OnNavigateComplete();
            return 0;
        }
    }
    return CLVInfoDlgArea::WindowProc(message, wParam, lParam);
}

bool CLVReadOnlyArea::Update(const CDDicomIOD* object) {
    NDcm::CSet set;
    if (object) {
        object->CopyValuesTo(&set);
        // An object that is not loaded still shows the values it has; the error text travels as
        // the value of (0004,1500) and so reaches the page like any other.
        if (!object->IsLoaded())
            set.InsertValue(NDcm::CTag(0x0004, 0x1500),
                            L"Error: failed to load additional tags from file: " + object->GetURL());
    }
    return Show(set);
}

bool CLVReadOnlyArea::Update(const CDSeries* series) {
    NDcm::CSet set;
    ReadOnlyAreaLevelSet(series, NDcmValidator::levelSeries, &set);
    return Show(set);
}

bool CLVReadOnlyArea::Update(const CDStudy* study) {
    NDcm::CSet set;
    ReadOnlyAreaLevelSet(study, NDcmValidator::levelStudy, &set);
    return Show(set);
}

bool CLVReadOnlyArea::Update(const CDPatient* patient) {
    NDcm::CSet set;
    ReadOnlyAreaLevelSet(patient, NDcmValidator::levelPatient, &set);
    return Show(set);
}

bool CLVReadOnlyArea::Show(const NDcm::CSet& set) {
    // Cleared first, so that a failure below cannot leave the former selection's document for
    // OnNavigateComplete to show.
    m_document = nullptr;
    IXMLDOMDocument2Ptr document;
    const HRESULT hr = NPlat::CreateDOMDocument(false, &document);
    if (FAILED(hr) || !document) {
        NGEventLog::LogIf(NGEventLog::Error, 31364, [&] {
            return NGEventLog::CMessage(L"cannot create XML document %1") << NGUtil::FormatHresult(hr);
        });
    } else {
        try {
            document->put_async(false);
            IXMLDOMElementPtr root = NDcm::Dcm2Xml(set, document.GetInterfacePtr(), CBitMaskT<unsigned long>(0xFFFC));
            document->putref_documentElement(root.GetInterfacePtr());
            // Kept only once the root element is in place; an exception before this leaves
            // m_document null, and the page is loaded all the same.
            m_document = document;
        } catch (const _com_error& e) {
            NGEventLog::LogIf(NGEventLog::Error, 31364, [&] {
                return NGEventLog::CMessage(L"cannot create XML document %1") << NGUtil::FormatHresult(e.Error());
            });
        }
    }
    CWebBrowser* browser = GetBrowser();
    if (!browser) return false;
    // True tells only that navigation was started, not that the XML was built; the values reach
    // the page later, in OnNavigateComplete.
    return browser->Navigate(PageUrl());
}

void CLVReadOnlyArea::OnNavigateComplete() {
    CWebBrowser* browser = GetBrowser();
    if (!browser) return;
    IDispatch* document = browser->GetDocument();
    if (!document) return;
    // Made for the first completed page and reused for later ones; Init gives it the current
    // document before it is put into the new page.
    if (!m_holder) m_holder = std::make_unique<CInfoDialog>();
    m_holder->Init(m_document.GetInterfacePtr(), m_hWnd);
    m_holder->SetInDocument(document);
    // Gives back the reference obtained from GetDocument.
    document->Release();
}
