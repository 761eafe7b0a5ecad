// The web browser window on a real X display (Xvfb) over Qt WebEngine: its
// permitted page reaches the external object through the channel; every
// other address is refused, whether the program, the page's script or a
// link asks for it, and no request leaves for a server on loopback. A page
// whose render process dies, or whose engine cannot start (its helper
// program missing: WebBrowserWithoutHelper, run on its own with the helper's
// path broken), is told to the parent and once in an error box; nothing ends.
// A page that outlives its browser reaches it no more.
#include "platform/ui/qtbackend.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"

#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "testsupport/weblogserver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

constexpr double kWebWait = 120; // seconds: Chromium starts slowly on a loaded machine

// The page's external object: one method that greets its two arguments.
class CWebTestExternal : public TComRefCount<IDispatch> {
public:
    int calls = 0;
    std::function<void(int call)> onCall; // told each call, before it answers
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT, LCID, DISPID* ids) override {
        if (CString(names[0]) != L"Greeting") return DISP_E_UNKNOWNNAME;
        ids[0] = 1;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != 1 || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        ++calls;
        if (onCall) onCall(calls);
        VARIANT number, text;
        VariantInit(&number);
        VariantInit(&text);
        VariantChangeType(&number, &params->rgvarg[1], 0, VT_BSTR);
        VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR);
        const CString out = CString(L"Hello ") + number.bstrVal + L" " + text.bstrVal;
        VariantClear(&number);
        VariantClear(&text);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(out.GetString());
        return S_OK;
    }
};

class CWebTestHandler : public TComRefCount<IDocHostUIHandler> {
public:
    explicit CWebTestHandler(IDispatch* external) : m_external(external) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDocHostUIHandler, object);
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
        info->dwFlags = 0;
        return S_OK;
    }
    HRESULT GetExternal(IDispatch** external) override {
        m_external->AddRef();
        *external = m_external;
        return S_OK;
    }

private:
    IDispatch* m_external;
};

// The application: records each message box it is asked for.
class CWebTestApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    std::vector<CString> boxes;
    int DoMessageBox(const wchar_t* prompt, UINT, UINT) override {
        boxes.emplace_back(prompt);
        return 1;
    }
};

constexpr UINT kMarker = WM_APP + 7; // posted to the host after the browser's own messages
constexpr UINT kRun = WM_APP + 8; // posted to the host to run its onRun

// The browser's parent: hands each new page the handler, and records what the browser tells.
class CWebTestHost : public CWnd {
public:
    IDocHostUIHandler* handler = nullptr;
    std::vector<std::pair<UINT, CString>> events;
    int markers = 0;
    std::function<void()> onRun;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMarker) {
            ++markers;
            return 0;
        }
        if (message == kRun) {
            if (onRun) onRun();
            return 0;
        }
        if (message == WM_NOTIFY) {
            const auto* info = reinterpret_cast<const NMWEBBROWSER*>(lParam);
            events.emplace_back(info->hdr.code, CString(info->url));
            if (info->hdr.code == WBN_NAVIGATECOMPLETE) {
                auto* browser = static_cast<CWebBrowser*>(CWnd::FromHandle(info->hdr.hwndFrom));
                if (IDispatch* document = browser->GetDocument()) {
                    ICustomDoc* custom = nullptr;
                    if (document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom)) == S_OK) {
                        custom->SetUIHandler(handler);
                        custom->Release();
                    }
                    document->Release();
                }
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class WebBrowserOnX : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(NUi::InstallQtBackend(&m_app)); }
    void TearDown() override {
        m_browser.DestroyWindow();
        m_host.DestroyWindow();
        if (m_handler) m_handler->Release();
        if (m_external) m_external->Release();
        NUi::RemoveQtBackend();
    }
    // Creates the host, whose new pages get the handler of an external object.
    bool CreateHostWithExternal() {
        m_external = new CWebTestExternal;
        m_external->AddRef();
        m_handler = new CWebTestHandler(m_external);
        m_handler->AddRef();
        m_host.handler = m_handler;
        return m_host.CreateEx(0, nullptr, L"Web", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 620, 420), nullptr,
                               0);
    }
    // The script's result, once the page answered.
    std::string Eval(const std::string& script) {
        bool done = false;
        CString out;
        EXPECT_TRUE(m_browser.RunScript(CString::FromUtf8(script), [&](const CString& r) {
            out = r;
            done = true;
        }));
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return done; }, kWebWait))
            << script;
        return out.ToUtf8();
    }
    // Pumps until the page's script gives the expected result.
    bool EvalUntil(const std::string& script, const std::string& expected) {
        bool waiting = false;
        CString last;
        return NTest::PumpUntil(
            m_app,
            [&] {
                if (!waiting && last.ToUtf8() == expected) return true;
                if (!waiting) {
                    waiting = true;
                    m_browser.RunScript(CString::FromUtf8(script), [&](const CString& r) {
                        last = r;
                        waiting = false;
                    });
                }
                return false;
            },
            kWebWait);
    }
    int Count(UINT code) const {
        int n = 0;
        for (const auto& e : m_host.events) n += e.first == code;
        return n;
    }

    // Creates the host and its browser, permitted the page of the test folder.
    CString ShowHost(const std::string& html) {
        NTest::WriteFile(m_dir / "page.html", html);
        EXPECT_TRUE(
            m_host.CreateEx(0, nullptr, L"Web", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 620, 420), nullptr, 0));
        EXPECT_TRUE(m_browser.Create(WS_VISIBLE, CRect(0, 0, 600, 400), &m_host, 653));
        const CString page = CString::FromUtf8("file://" + m_dir / "page.html");
        m_browser.SetPermittedPage(page);
        return page;
    }
    // Pumps until what the browser posted before now has been handled.
    bool PumpPosted() {
        const int before = m_host.markers;
        m_host.PostMessage(kMarker);
        return NTest::PumpUntil(
            m_app, [&] { return m_host.markers > before; }, kWebWait);
    }

    CWebTestApp m_app{L"Lumivue web"};
    NTest::CTempDir m_dir;
    CWebTestHost m_host;
    CWebBrowser m_browser;
    CWebTestExternal* m_external = nullptr;
    CWebTestHandler* m_handler = nullptr;
};

TEST_F(WebBrowserOnX, OnlyThePermittedPageLoadsAndReachesTheExternalObject) {
    NTest::CWebLogServer server(LV_WEB_LOGSERVER);
    ASSERT_GT(server.Port(), 0);
    const std::string secret = server.Url("/secret");
    NTest::WriteFile(m_dir / "page.html",
                     "<!DOCTYPE html><html><head><meta charset='utf-8'>"
                     "<script src='qrc:///qtwebchannel/qwebchannel.js'></script><script>"
                     "window.onload = function() { new QWebChannel(qt.webChannelTransport, function(ch) {"
                     " ch.objects.external.invoke('Greeting', [7, 'x'], function(r) {"
                     " document.getElementById('out').textContent = r; document.title = 'ready'; }); }); };"
                     "</script></head><body><div id='out'></div>"
                     "<a id='away' href='" +
                         secret + "'>away</a></body></html>");
    NTest::WriteFile(m_dir / "other.html",
                     "<html><body><script src='qrc:///qtwebchannel/qwebchannel.js'></script></body></html>");
    ASSERT_TRUE(CreateHostWithExternal());
    CWebTestExternal* external = m_external;
    ASSERT_TRUE(m_browser.Create(WS_VISIBLE, CRect(0, 0, 600, 400), &m_host, 653));
    const CString page = CString::FromUtf8("file://" + m_dir / "page.html");
    // Nothing is permitted yet.
    EXPECT_FALSE(m_browser.Navigate(page));
    m_browser.SetPermittedPage(page);
    ASSERT_TRUE(m_browser.Navigate(page));
    // Scripts run once the page has loaded (a script sent while it loads is dropped with its page).
    ASSERT_TRUE(NTest::PumpUntil(
        m_app, [&] { return Count(WBN_DOCUMENTCOMPLETE) == 1; }, kWebWait));
    ASSERT_TRUE(EvalUntil("document.title", "ready"));
    EXPECT_EQ(Eval("document.getElementById('out').textContent"), "Hello 7 x");
    EXPECT_EQ(external->calls, 1);
    EXPECT_EQ(m_browser.GetLocationURL(), page);
    EXPECT_EQ(Count(WBN_NAVIGATECOMPLETE), 1);

    // Every way elsewhere is refused: another file and the server from the
    // program; the server by the script, a link, a frame and an image; no new window.
    struct SAway {
        const char* what;
        std::string script;
    };
    const std::vector<SAway> ways = {
        {"script", "location.href = '" + secret + "'; 'sent'"},
        {"link", "document.getElementById('away').click(); 'sent'"},
        {"frame",
         "var f = document.createElement('iframe'); f.src = '" + secret + "'; document.body.appendChild(f); 'sent'"},
        {"other file", "location.href = 'file://" + m_dir / "other.html" + "'; 'sent'"},
    };
    int refused = Count(WBN_NAVIGATEREFUSED);
    EXPECT_FALSE(m_browser.Navigate(CString::FromUtf8("file://" + m_dir / "other.html")));
    EXPECT_FALSE(m_browser.Navigate(CString::FromUtf8(secret)));
    EXPECT_EQ(Count(WBN_NAVIGATEREFUSED), refused + 2);
    refused = Count(WBN_NAVIGATEREFUSED);
    for (const SAway& way : ways) {
        Eval(way.script);
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return Count(WBN_NAVIGATEREFUSED) > refused; }, kWebWait))
            << way.what;
        refused = Count(WBN_NAVIGATEREFUSED);
    }
    // No window opens.
    EXPECT_EQ(Eval("String(window.open('" + secret + "'))"), "null");
    // An image of the server fails to load without a request.
    Eval("var i = new Image(); i.onerror = function() { document.title = 'blocked'; }; i.onload = function() {"
         " document.title = 'loaded'; }; i.src = '" +
         server.Url("/image.png") + "'; 'sent'");
    ASSERT_TRUE(EvalUntil("document.title", "blocked"));
    EXPECT_EQ(m_browser.GetLocationURL(), page);
    EXPECT_EQ(Eval("document.getElementById('out').textContent"), "Hello 7 x");
    EXPECT_EQ(Count(WBN_NAVIGATECOMPLETE), 1);
    EXPECT_EQ(external->calls, 1);
    EXPECT_EQ(server.Log(), "");

    m_browser.DestroyWindow();
}

// A browser whose parent window moves into another window (a docked bar
// docked elsewhere) keeps its page with what the page's script did, and
// the page paints in its new place.
TEST_F(WebBrowserOnX, ABrowserThatGetsAnotherParentKeepsItsPageAndPaintsIt) {
    const CString page = ShowHost("<html><head><title>ready</title></head>"
                                  "<body style='margin:0;background:#ff0000'></body></html>");
    ASSERT_TRUE(m_browser.Navigate(page));
    ASSERT_TRUE(NTest::PumpUntil(
        m_app, [&] { return Count(WBN_DOCUMENTCOMPLETE) == 1; }, kWebWait));
    ASSERT_TRUE(EvalUntil("document.title", "ready"));
    EXPECT_EQ(Eval("window.mark = 'kept'"), "kept");

    CWebTestHost other;
    ASSERT_TRUE(
        other.CreateEx(0, nullptr, L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(700, 20, 1200, 420), nullptr, 0));
    ASSERT_EQ(m_browser.SetParent(&other), &m_host);
    const CRect place(0, 0, 400, 300);
    m_browser.MoveWindow(&place);
    EXPECT_EQ(Eval("String(window.mark)"), "kept");
    EXPECT_EQ(m_browser.GetLocationURL(), page);

    // The middle of the browser on the screen is the page's red.
    CRect rect;
    m_browser.GetWindowRect(&rect);
    const NTest::CScreenArea middle(rect.left + 100, rect.top + 100, 200, 100);
    const std::string red = m_dir / "red.png", shot = m_dir / "shot.png";
    ASSERT_EQ(std::system(("convert -size 200x100 xc:'#ff0000' " + red).c_str()), 0);
    EXPECT_TRUE(NTest::PumpUntil(
        m_app,
        [&] { return NTest::GrabScreen(middle, shot) && NTest::PixelsApart(shot, red, nullptr, "10%") == 0; },
        kWebWait))
        << "the page does not paint in its new parent (" << shot << ")";
    m_browser.DestroyWindow();
    other.DestroyWindow();
}


// A file of /proc, empty when its process ended meanwhile (the stream's
// read then fails with ESRCH, which the library throws).
std::string ReadProcFile(const std::string& path) {
    try {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::string();
    }
}

// The engine's render processes of this program: Chromium's helper
// programs of type renderer among this process's descendants.
std::vector<pid_t> RenderProcesses() {
    auto parentOf = [](pid_t pid) {
        const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = text.rfind(')');
        pid_t parent = 0;
        if (close != std::string::npos) std::sscanf(text.c_str() + close + 1, " %*c %d", &parent);
        return parent;
    };
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string command = ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (command.find("--type=renderer") == std::string::npos) continue;
        for (pid_t up = parentOf(pid); up > 1; up = parentOf(up))
            if (up == ::getpid()) {
                found.push_back(pid);
                break;
            }
    }
    closedir(proc);
    return found;
}

TEST_F(WebBrowserOnX, ARenderProcessThatDiesIsToldOnceAndTheNextNavigationShowsThePageAgain) {
    const CString page = ShowHost("<html><head><title>ready</title></head><body>page</body></html>");
    ASSERT_TRUE(m_browser.Navigate(page));
    ASSERT_TRUE(NTest::PumpUntil(
        m_app, [&] { return Count(WBN_DOCUMENTCOMPLETE) == 1; }, kWebWait));
    ASSERT_TRUE(EvalUntil("document.title", "ready"));
    EXPECT_EQ(m_browser.GetFailure(), CString());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<pid_t> renderers = RenderProcesses();
        ASSERT_FALSE(renderers.empty());
        for (pid_t pid : renderers) ::kill(pid, SIGKILL);
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return Count(WBN_PAGEFAILED) == round; }, kWebWait));
        ASSERT_TRUE(PumpPosted());
        EXPECT_EQ(m_browser.GetFailure(), L"the page's render process was killed");
        // One box for the browser, however often its pages fail.
        ASSERT_EQ(m_app.boxes.size(), 1u);
        EXPECT_EQ(m_app.boxes[0], CWebBrowser::FailureText(L"the page's render process was killed"));
        // The browser goes on: the page comes back in a new render process.
        ASSERT_TRUE(m_browser.Navigate(page));
        ASSERT_TRUE(NTest::PumpUntil(
            m_app, [&] { return Count(WBN_DOCUMENTCOMPLETE) == round + 1; }, kWebWait));
        ASSERT_TRUE(EvalUntil("document.title", "ready"));
    }
}

// The page of the browser's view, found among the application's widgets: it
// can outlive the browser, whose test calls reach it no more.
QObject* FindPage() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->inherits("QWebEngineView")) continue;
        for (QObject* child : widget->children())
            if (child->inherits("QWebEnginePage")) return child;
    }
    return nullptr;
}

// A browser that goes while the page calls its external object on and on,
// from a message handled inside an event of Qt's own loop (a menu's, say),
// followed by a loop of what comes next (a dialog's): the page lives on until
// that event is over, and the calls it makes meanwhile reach nothing.
TEST_F(WebBrowserOnX, APageThatOutlivesItsBrowserReachesItNoMore) {
    NTest::WriteFile(m_dir / "page.html",
                     "<!DOCTYPE html><html><head><meta charset='utf-8'>"
                     "<script src='qrc:///qtwebchannel/qwebchannel.js'></script><script>"
                     "var answers = [], n = 0;"
                     "window.onload = function() { new QWebChannel(qt.webChannelTransport, function(ch) {"
                     " setInterval(function() { ch.objects.external.invoke('Greeting', [++n, 'x'], function(r) {"
                     " answers.push(r === null ? 'null' : 'answer'); document.title = answers.join(','); }); }, 10);"
                     " }); };"
                     "</script></head><body></body></html>");
    ASSERT_TRUE(CreateHostWithExternal());
    CWebTestExternal* external = m_external;
    auto* browser = new CWebBrowser;
    ASSERT_TRUE(browser->Create(WS_VISIBLE, CRect(0, 0, 600, 400), &m_host, 653));
    QPointer<QObject> webPage = FindPage();
    ASSERT_TRUE(webPage);
    const auto answers = [&] { return webPage ? webPage->property("title").toString() : QString(); };
    const CString page = CString::FromUtf8("file://" + m_dir / "page.html");
    browser->SetPermittedPage(page);
    ASSERT_TRUE(browser->Navigate(page));
    ASSERT_TRUE(NTest::PumpUntil(
        m_app, [&] { return answers().count(QStringLiteral("answer")) >= 3; }, kWebWait));

    int callsBefore = 0;
    QEventLoop loop;
    m_host.onRun = [&] {
        callsBefore = external->calls;
        browser->DestroyWindow();
        delete browser;
        browser = nullptr;
        NTest::PumpUntil(
            m_app, [&] { return !webPage || answers().count(QStringLiteral("null")) >= 3; }, kWebWait);
        loop.quit();
    };
    m_host.PostMessage(kRun);
    loop.exec();
    ASSERT_EQ(browser, nullptr) << "the message was handled";
    ASSERT_TRUE(webPage) << "the page went before its next call";
    EXPECT_GE(answers().count(QStringLiteral("null")), 3) << answers().toStdString();
    EXPECT_EQ(external->calls, callsBefore) << "no call reaches the external object once its browser went";
}

// Run alone, with the path of the engine's helper program broken (Qt would
// end the program at the engine's start).
class WebBrowserWithoutHelper : public WebBrowserOnX {};

TEST_F(WebBrowserWithoutHelper, EachNavigationFailsWithTheReasonInOneBoxAndNothingEnds) {
    const CString page = ShowHost("<html><body>page</body></html>");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(m_browser.Navigate(page));
        EXPECT_EQ(Count(WBN_PAGEFAILED), round);
        ASSERT_TRUE(PumpPosted());
        EXPECT_NE(m_browser.GetFailure().Find(L"helper program QtWebEngineProcess is missing"), -1)
            << m_browser.GetFailure().ToUtf8();
        ASSERT_EQ(m_app.boxes.size(), 1u);
        EXPECT_EQ(m_app.boxes[0], CWebBrowser::FailureText(m_browser.GetFailure()));
        EXPECT_EQ(m_browser.GetLocationURL(), CString());
        EXPECT_FALSE(m_browser.RunScript(L"1", [](const CString&) {}));
    }
}

} // namespace
