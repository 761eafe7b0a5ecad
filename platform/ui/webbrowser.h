// CWebBrowser: a child window that shows one web page of the program's own
// (a local HTML file) and hands that page an external object whose members
// its script may call. It shows nothing else: navigation to any other
// address is refused, no window is opened, and the page may load nothing
// but itself, the script of its channel to the program and, where its owner
// admits them, the files beside it in its own folder. Its documents
// take a host user-interface handler (ICustomDoc), whose external object
// the page reaches while it is the permitted page. The browser itself is a
// module of the window layer's toolkit backend, loaded with the first
// browser window; without it (or without a backend) navigation fails.
// A page that cannot be shown (the engine cannot start, its render process
// dies) is told to the parent and to the user, once per browser, in an
// error message box; the browser stays blank and the program goes on.
#pragma once

#include "platform/comauto.h"
#include "platform/ui/commctrl.h"

#include <functional>

constexpr const wchar_t* WC_WEBBROWSER = L"LvWebBrowser";

// WM_NOTIFY codes to the parent; lParam points to an NMWEBBROWSER.
constexpr UINT WBN_NAVIGATECOMPLETE = 0xFFFFFC00u; // the page's document is ready for its handler
constexpr UINT WBN_DOCUMENTCOMPLETE = 0xFFFFFC01u; // the page finished loading
constexpr UINT WBN_NAVIGATEREFUSED = 0xFFFFFC02u; // a navigation elsewhere was refused
// The page cannot be shown: the browser engine cannot start, or the page's
// render process did not start or ended; the reason is GetFailure().
constexpr UINT WBN_PAGEFAILED = 0xFFFFFC03u;

struct NMWEBBROWSER {
    NMHDR hdr;
    const wchar_t* url = nullptr;
};

struct DOCHOSTUIINFO {
    ULONG cbSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDoubleClick = 0;
};

extern const IID IID_IDocHostUIHandler;
extern const IID IID_ICustomDoc;

// What a page's host tells its document.
class IDocHostUIHandler : public IUnknown {
public:
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
    // The object the page's script reaches as its external object.
    virtual HRESULT GetExternal(IDispatch** external) = 0;
};

// A page's document that takes a host user-interface handler.
class ICustomDoc : public IUnknown {
public:
    // Null removes the handler; the handler is counted while it is set.
    virtual HRESULT SetUIHandler(IDocHostUIHandler* handler) = 0;
};

class CWebBrowser;

namespace NUi {
// What the backend's peer of a browser does for it.
class IWebBrowserPeer {
public:
    virtual ~IWebBrowserPeer();
    // Starts loading the page; the peer refuses what is not the browser's permitted page.
    virtual bool Navigate(const CString& url) = 0;
    // Runs the script in the page; done gets its result as text (empty for
    // none) on the window's thread, unless the page goes first.
    virtual void RunScript(const CString& script, std::function<void(const CString&)> done) = 0;
    // Prints the page to the CUPS queue named, or into the PDF file a name
    // ending in ".pdf" names; done tells whether the job was taken, on the
    // window's thread, unless the page goes first.
    virtual void Print(const CString& printerName, std::function<void(bool)> done) = 0;
};
void RegisterWebBrowserClass();
} // namespace NUi

class CWebBrowser : public CWnd {
public:
    CWebBrowser();
    ~CWebBrowser() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The one page (a file: URL) the browser may show; until it is set, none.
    void SetPermittedPage(const CString& url);
    CString GetPermittedPage() const { return m_permitted; }
    // Whether the URL is the permitted page (its fragment aside).
    bool IsPermitted(const CString& url) const;
    // The permitted page may load the files of its own folder (not of the
    // folders below it): style sheets, images and scripts beside a report
    // page. Navigation stays with the permitted page.
    void AdmitPageFolder(bool admit) { m_admitFolder = admit; }
    bool IsPageFolderAdmitted() const { return m_admitFolder; }
    // A permitted page on a web server (http or https) may load, and
    // navigate to, what its own origin (scheme, host and port) serves;
    // nothing of any other origin.
    void AdmitPageOrigin(bool admit) { m_admitOrigin = admit; }
    bool IsPageOriginAdmitted() const { return m_admitOrigin; }
    // Starts loading the page: false for any other URL, without a window, or
    // without the browser module (last error ELIBACC).
    bool Navigate(const CString& url);
    // The URL of the page shown; empty before the first.
    CString GetLocationURL() const { return m_location; }
    // The document of the page shown (counted for the caller; it offers
    // ICustomDoc); null before the first navigation completes.
    IDispatch* GetDocument();
    // The external object of the page shown: that of its handler, and only
    // while the page is the permitted one; S_FALSE and null otherwise.
    HRESULT GetExternal(IDispatch** external);
    // Runs a script in the page shown; false when nothing is shown.
    bool RunScript(const CString& script, std::function<void(const CString&)> done);
    // Prints the page shown (see IWebBrowserPeer::Print); false, with done
    // never called, when nothing is shown.
    bool Print(const CString& printerName, std::function<void(bool)> done);

    // From the peer: a page's document was made (the previous one is
    // detached from its handler); the load finished; a navigation elsewhere
    // was refused. Each is told to the parent.
    void OnPeerNavigateComplete(const CString& url);
    void OnPeerDocumentComplete(const CString& url);
    void OnPeerNavigateRefused(const CString& url);
    // From the peer: the page cannot be shown, for the reason given (one
    // line). Told to the parent (WBN_PAGEFAILED) and logged at once; the
    // message box comes from the window's own queue, after the call.
    void OnPeerPageFailed(const CString& reason);
    // Why the last page could not be shown; empty while none failed.
    CString GetFailure() const { return m_failure; }
    // The message box's text for the reason.
    static CString FailureText(const CString& reason);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class CDocument;
    friend class CDocument;
    void Notify(UINT code, const CString& url);
    void DropDocument();
    NUi::IWebBrowserPeer* WebPeer() const;

    CString m_permitted;
    bool m_admitFolder = false;
    bool m_admitOrigin = false;
    CString m_location;
    CString m_failure;
    bool m_failureShown = false; // the box was asked for; one per browser
    CDocument* m_document = nullptr; // counted; the page shown
    IDocHostUIHandler* m_handler = nullptr; // counted; the shown document's handler
};
