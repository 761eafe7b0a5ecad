/*
 * Ties a browser window to the peer that renders its page. Navigate hands the peer nothing but the
 * permitted page; the peer reports back through the OnPeer methods, which record the location,
 * document or failure and tell the parent by WM_NOTIFY. The document object and the browser share
 * one handler slot: SetUIHandler fills it, DropDocument empties it when the page or browser goes,
 * and GetExternal reads it.
 */
#include "platform/ui/webbrowser.h"

#include "platform/eventlog.h"
#include "platform/lasterror.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

#include <cerrno>
#include <cstdio>

const IID IID_IDocHostUIHandler{0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
const IID IID_ICustomDoc{0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

namespace NUi {
IWebBrowserPeer::~IWebBrowserPeer() = default;
} // namespace NUi

// The document of one page: it passes the handler it is given to its
// browser while it is the page shown, and forgets the browser afterwards.
class CWebBrowser::CDocument : public TComTwoInterfaces<IDispatch, IID_IDispatch, ICustomDoc, IID_ICustomDoc> {
public:
    explicit CDocument(CWebBrowser* browser) : m_browser(browser) {}
    // A caller of GetDocument may keep its reference after the page has gone; cutting the pointer
    // stops SetUIHandler from reaching the next page's handler or a destroyed browser.
    void Detach() { m_browser = nullptr; }

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return count ? S_OK : E_POINTER;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT SetUIHandler(IDocHostUIHandler* handler) override {
        if (!m_browser) return S_OK; // a page no longer shown keeps no handler
        // AddRef comes before Release, so setting the handler that is already held cannot free it
        // in between. Null just empties the slot.
        if (handler) handler->AddRef();
        if (m_browser->m_handler) m_browser->m_handler->Release();
        m_browser->m_handler = handler;
        return S_OK;
    }

private:
    ~CDocument() override = default;
    CWebBrowser* m_browser;
};

namespace {

// Posted to the browser itself: the message box of a failed page, shown
// outside the engine's call that told of the failure.
UINT ShowFailureMessage() {
    static const UINT s_id = RegisterWindowMessageW(L"LvWebBrowserShowFailure");
    return s_id;
}

constexpr UINT kErrorBox = 0x10; // OK alone, with the stop icon

LRESULT WebBrowserProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return NUi::DefaultClassProc(wnd, message, wParam, lParam);
}

CWnd* MakeWebBrowser() { return new CWebBrowser; }

} // namespace

namespace NUi {
void RegisterWebBrowserClass() { RegisterClass(WC_WEBBROWSER, &WebBrowserProc, &MakeWebBrowser); }
} // namespace NUi

CWebBrowser::CWebBrowser() = default;

CWebBrowser::~CWebBrowser() {
    // The peer goes with the window; it must not report to a half-destroyed object.
    if (m_hWnd) DestroyWindow();
    DropDocument();
}

BOOL CWebBrowser::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_WEBBROWSER, L"", style | WS_CHILD, rect, parent, id);
}

void CWebBrowser::SetPermittedPage(const CString& url) { m_permitted = url; }

bool CWebBrowser::IsPermitted(const CString& url) const {
    // Without this test an empty URL, such as m_location before the first page, would equal an
    // unset m_permitted.
    if (m_permitted.IsEmpty()) return false;
    const int hash = url.Find(L'#');
    // With page.html permitted, page.html#top has its # at index 9 and is cut to a match. Only url
    // is cut, so the permitted URL must carry no fragment.
    const CString bare = hash < 0 ? url : url.Left(hash);
    return bare == m_permitted;
}

NUi::IWebBrowserPeer* CWebBrowser::WebPeer() const { return dynamic_cast<NUi::IWebBrowserPeer*>(GetPeer()); }

bool CWebBrowser::Navigate(const CString& url) {
    if (!IsPermitted(url) || !m_hWnd) {
        if (m_hWnd) Notify(WBN_NAVIGATEREFUSED, url);
        return false;
    }
    NUi::IWebBrowserPeer* peer = WebPeer();
    if (!peer) {
        NPlat::SetLastError(ELIBACC);
        return false;
    }
    return peer->Navigate(url);
}

IDispatch* CWebBrowser::GetDocument() {
    if (!m_document) return nullptr;
    m_document->AddRef();
    return m_document;
}

HRESULT CWebBrowser::GetExternal(IDispatch** external) {
    if (!external) return E_POINTER;
    *external = nullptr;
    // The location is tested again because SetPermittedPage may have changed the page since it
    // loaded. S_FALSE passes SUCCEEDED, so callers must check the pointer as well.
    if (!m_handler || !IsPermitted(m_location)) return S_FALSE;
    return m_handler->GetExternal(external);
}

bool CWebBrowser::RunScript(const CString& script, std::function<void(const CString&)> done) {
    NUi::IWebBrowserPeer* peer = WebPeer();
    // On false, done is dropped uncalled, so a caller must not wait for it.
    if (!peer || m_location.IsEmpty()) return false;
    peer->RunScript(script, std::move(done));
    return true;
}

bool CWebBrowser::Print(const CString& printerName, std::function<void(bool)> done) {
    NUi::IWebBrowserPeer* peer = WebPeer();
    if (!peer || m_location.IsEmpty()) return false;
    peer->Print(printerName, std::move(done));
    return true;
}

void CWebBrowser::DropDocument() {
    if (m_handler) {
        m_handler->Release();
        m_handler = nullptr;
    }
    if (m_document) {
        m_document->Detach();
        m_document->Release();
        m_document = nullptr;
    }
}

void CWebBrowser::OnPeerNavigateComplete(const CString& url) {
    // The old handler goes first, so the new page starts with none. The document must exist before
    // Notify, as the parent may fetch it and set a handler during that call.
    DropDocument();
    m_location = url;
    m_document = new CDocument(this);
    m_document->AddRef();
    Notify(WBN_NAVIGATECOMPLETE, url);
}

void CWebBrowser::OnPeerDocumentComplete(const CString& url) { Notify(WBN_DOCUMENTCOMPLETE, url); }

void CWebBrowser::OnPeerNavigateRefused(const CString& url) { Notify(WBN_NAVIGATEREFUSED, url); }

CString CWebBrowser::FailureText(const CString& reason) {
    return CString(L"The page cannot be shown: ") + reason;
}

void CWebBrowser::OnPeerPageFailed(const CString& reason) {
    m_failure = reason;
    const CString page = m_location.IsEmpty() ? m_permitted : m_location;
    const CString line = FailureText(reason) + L" (" + page + L")";
    NPlat::ReportEvent(L"lumivue", NPlat::EEventType::Error, 0, line);
    std::fprintf(stderr, "%s\n", line.ToUtf8().c_str());
    std::fflush(stderr);
    if (m_hWnd && !m_failureShown) {
        // Nothing resets this, so later failures still reach the log and the parent but open no
        // second box.
        m_failureShown = true;
        PostMessage(ShowFailureMessage());
    }
    Notify(WBN_PAGEFAILED, page);
}

LRESULT CWebBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A failed registration yields 0, which is also WM_NULL; the second test keeps that message
    // from opening the box. The text is read now, so a newer failure replaces the reason that was
    // posted.
    if (message == ShowFailureMessage() && message != 0) {
        AfxMessageBox(FailureText(m_failure).GetString(), kErrorBox);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CWebBrowser::Notify(UINT code, const CString& url) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // Lives on the stack, with url pointing into the caller's string: a parent that needs either
    // after WM_NOTIFY returns must copy it.
    NMWEBBROWSER info;
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = code;
    info.url = url.GetString();
    parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
}
