// The web module: the browser window of the window layer over Qt WebEngine,
// loaded with the first browser window. Each browser has its own
// off-the-record profile that loads only the browser's permitted page and
// the script of the channel to the program; navigation anywhere else is
// refused, no window is opened, and the channel that reaches the page's
// external object is installed only on the permitted page. Certificate
// errors are refused. Pages print to a CUPS queue, or into a PDF file when
// the printer's name ends in ".pdf", as the print layer's printers do.
#include "platform/ospath.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/webbrowser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Qt's own setter of the context every drawing context shares (exported by
// Qt GUI, declared in its private headers).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The engine's helper program (of the render processes) as Qt looks for it:
// where the environment names it, else among Qt's programs or beside ours.
// Qt ends the program (qFatal) when it finds none; empty when it is there.
QString MissingHelperProgram() {
    const QString name = QStringLiteral("QtWebEngineProcess");
    QStringList candidates;
    for (const char* variable : {"QTWEBENGINEPROCESS_PATH", "QTWEBENGINE_PROCESS_PATH"})
        if (!qEnvironmentVariableIsEmpty(variable)) candidates << qEnvironmentVariable(variable);
    if (candidates.isEmpty())
        candidates << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1Char('/') + name
                   << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate)) continue;
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) return {};
        return QStringLiteral("the browser's helper program %1 cannot be run").arg(candidate);
    }
    return QStringLiteral("the browser's helper program %1 is missing (looked for as %2)")
        .arg(name, candidates.join(QStringLiteral(", ")));
}

// Why the engine cannot start in this program; empty when it can. Decided
// once, before the engine's first object: Chromium refuses to run as root
// with its sandbox and then ends the whole program with exit(), under the
// program's live modules and threads. The sandbox cannot work for root, so
// root goes without it; every other user keeps it.
const QString& EngineFailure() {
    static const QString s_failure = [] {
        if ((::geteuid() == 0 || ::getuid() == 0) && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return MissingHelperProgram();
    }();
    return s_failure;
}

// Why a page's render process ended, for the user.
CString RenderEndReason(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus: return L"the page's render process crashed";
    case QWebEnginePage::KilledTerminationStatus: return L"the page's render process was killed";
    default: {
        CString text;
        text.Format(L"the page's render process did not start or ended (exit code %d)", exitCode);
        return text;
    }
    }
}

// Qt WebEngine draws through a context shared with the application's. Qt
// makes one at start-up only when asked before the application is made,
// which would load the GL drivers into every program that shows windows;
// the web module makes it when the first browser comes instead.
void ShareWebContexts() {
    static QPointer<QOpenGLContext> s_shared;
    if (s_shared) return;
    s_shared = new QOpenGLContext(QCoreApplication::instance());
    s_shared->create();
    qt_gl_set_global_share_context(s_shared);
}

// The channel's script as Qt ships it among its resources.
bool IsWebChannelScript(const QUrl& url) {
    return url.scheme() == QLatin1String("qrc") && url.path() == QLatin1String("/qtwebchannel/qwebchannel.js");
}

bool IsPermittedUrl(CWebBrowser* browser, const QUrl& url) {
    if (!browser || browser->GetPermittedPage().IsEmpty()) return false;
    const QUrl permitted(NUi::ToQ(browser->GetPermittedPage()));
    return permitted.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment);
}

// A file in the permitted page's own folder, where the browser admits it.
// Both sides are taken with links resolved, so that neither a link nor
// ".." reaches outside the folder.
bool IsAdmittedFile(CWebBrowser* browser, const QUrl& url) {
    if (!browser || !browser->IsPageFolderAdmitted() || browser->GetPermittedPage().IsEmpty()) return false;
    const QUrl permitted(NUi::ToQ(browser->GetPermittedPage()));
    if (!url.isLocalFile() || !permitted.isLocalFile()) return false;
    const QFileInfo file(url.toLocalFile());
    const QFileInfo page(permitted.toLocalFile());
    const QString folder = page.canonicalPath();
    return !folder.isEmpty() && file.isFile() && file.canonicalPath() == folder;
}

// An address of the permitted web page's own origin, where the browser admits it.
bool IsAdmittedOrigin(CWebBrowser* browser, const QUrl& url) {
    if (!browser || !browser->IsPageOriginAdmitted() || browser->GetPermittedPage().IsEmpty()) return false;
    const QUrl permitted(NUi::ToQ(browser->GetPermittedPage()));
    const QString scheme = permitted.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return url.scheme().toLower() == scheme && url.host().toLower() == permitted.host().toLower() &&
           url.port(scheme == QLatin1String("https") ? 443 : 80) ==
               permitted.port(scheme == QLatin1String("https") ? 443 : 80);
}

// Blocks every request of the profile but the permitted page, the files
// admitted beside it and the channel's script.
class CWebGate : public QWebEngineUrlRequestInterceptor {
public:
    CWebGate(CWebBrowser* browser, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), m_browser(browser) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (IsWebChannelScript(url) || IsPermittedUrl(m_browser, url) || IsAdmittedOrigin(m_browser, url)) return;
        const bool subresource = info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                                 info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
        if (!subresource || !IsAdmittedFile(m_browser, url)) info.block(true);
    }
    // The browser is gone: every request is turned away from now on.
    void ForgetBrowser() { m_browser = nullptr; }

private:
    CWebBrowser* m_browser;
};

// What the page's script reaches through the channel: the members of the
// browser's external object, by name, while the page is the permitted one.
class CWebExternal : public QObject {
    Q_OBJECT
public:
    CWebExternal(CWebBrowser* browser, QWebEnginePage* page, QObject* parent)
        : QObject(parent), m_browser(browser), m_page(page) {}

    // The member's value (a property's or a method's result): texts, numbers
    // and truth values as themselves, anything else as its text; null when
    // the member cannot be reached.
    Q_INVOKABLE QVariant invoke(const QString& member, const QVariantList& args) {
        QVariant out;
        NUi::Guarded([&] { out = Call(member, args); });
        return out;
    }
    // The browser is gone: the page's script reaches nothing from now on.
    void ForgetBrowser() { m_browser = nullptr; }

private:
    QVariant Call(const QString& member, const QVariantList& args) {
        if (!m_page || !IsPermittedUrl(m_browser, m_page->url())) return {};
        IDispatch* external = nullptr;
        if (m_browser->GetExternal(&external) != S_OK || !external) return {};
        std::wstring name = member.toStdWString();
        wchar_t* names[] = {name.data()};
        DISPID id = 0;
        QVariant out;
        if (external->GetIDsOfNames(IID_NULL, names, 1, 0, &id) == S_OK) {
            std::vector<VARIANT> argv(static_cast<std::size_t>(args.size()));
            for (qsizetype i = 0; i < args.size(); ++i) {
                VARIANT& v = argv[static_cast<std::size_t>(args.size() - 1 - i)]; // reverse order
                VariantInit(&v);
                const QVariant& a = args[i];
                if (a.typeId() == QMetaType::Double || a.typeId() == QMetaType::Int ||
                    a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::UInt) {
                    v.vt = VT_R8;
                    v.dblVal = a.toDouble();
                } else if (a.typeId() == QMetaType::Bool) {
                    v.vt = VT_BOOL;
                    v.boolVal = a.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
                } else if (!a.isNull()) {
                    v.vt = VT_BSTR;
                    v.bstrVal = SysAllocString(a.toString().toStdWString().c_str());
                }
            }
            DISPPARAMS params{argv.data(), nullptr, static_cast<UINT>(argv.size()), 0};
            VARIANT result;
            VariantInit(&result);
            if (external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr,
                                 nullptr) == S_OK)
                out = ToQVariant(result);
            VariantClear(&result);
            for (VARIANT& v : argv) VariantClear(&v);
        }
        external->Release();
        return out;
    }
    static QVariant ToQVariant(const VARIANT& v) {
        switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL: return {};
        case VT_BSTR: return QString::fromWCharArray(v.bstrVal ? v.bstrVal : L"");
        case VT_BOOL: return v.boolVal != VARIANT_FALSE;
        case VT_I2: return v.iVal;
        case VT_I4:
        case VT_INT: return static_cast<int>(v.lVal);
        case VT_UI4:
        case VT_UINT: return static_cast<uint>(v.ulVal);
        case VT_R8: return v.dblVal;
        default: {
            VARIANT text;
            VariantInit(&text);
            QVariant out;
            if (VariantChangeType(&text, &v, 0, VT_BSTR) == S_OK)
                out = QString::fromWCharArray(text.bstrVal ? text.bstrVal : L"");
            VariantClear(&text);
            return out;
        }
        }
    }

    CWebBrowser* m_browser;
    QPointer<QWebEnginePage> m_page;
};

class CWebPage : public QWebEnginePage {
public:
    CWebPage(CWebBrowser* browser, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), m_browser(browser) {
        m_channel = new QWebChannel(this);
        m_external = new CWebExternal(browser, this, m_channel);
        m_channel->registerObject(QStringLiteral("external"), m_external);
        QObject::connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError refused = error;
            refused.rejectCertificate();
        });
    }

    // The browser went while the page lives on (it goes from the event loop
    // when its view went from inside an event of its own): what the page
    // still hears, its script's calls and its navigations, reaches nothing.
    void ForgetBrowser() {
        m_browser = nullptr;
        if (m_external) m_external->ForgetBrowser();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!m_browser) return false;
        const bool exact = IsPermittedUrl(m_browser, url);
        const bool permitted = exact || IsAdmittedOrigin(m_browser, url);
        const HWND hwnd = m_browser->m_hWnd;
        CWebBrowser* browser = m_browser;
        const CString text = exact ? browser->GetPermittedPage() : NUi::FromQ(url.toString(QUrl::FullyEncoded));
        if (!permitted || !isMainFrame) {
            NUi::Guarded([&] {
                if (IsWindow(hwnd)) browser->OnPeerNavigateRefused(text);
            });
            return false;
        }
        // The channel goes with the permitted page only; the new page's
        // document is handed to the owner before any of its script runs.
        setWebChannel(m_channel);
        NUi::Guarded([&] {
            if (IsWindow(hwnd)) browser->OnPeerNavigateComplete(text);
        });
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    CWebBrowser* m_browser;
    QWebChannel* m_channel = nullptr;
    QPointer<CWebExternal> m_external;
};

// A browser's peer whose window is the widget peer of its view.
class CViewPeer : public NUi::IWndPeer, public NUi::IWebBrowserPeer {
public:
    void SetGeometry(const CRect& rect) override { m_inner->SetGeometry(rect); }
    void SetVisible(bool visible) override { m_inner->SetVisible(visible); }
    void SetEnabled(bool enabled) override { m_inner->SetEnabled(enabled); }
    void Sync(NUi::ESync what) override { m_inner->Sync(what); }
    void Invalidate(const CRect* rect) override { m_inner->Invalidate(rect); }
    void Update() override { m_inner->Update(); }
    void SetFocus() override { m_inner->SetFocus(); }
    void SetCapture(bool on) override { m_inner->SetCapture(on); }
    void StackUnder(NUi::IWndPeer* other) override { m_inner->StackUnder(other); }
    void Raise() override { m_inner->Raise(); }
    void Lower() override { m_inner->Lower(); }

protected:
    std::unique_ptr<NUi::IWndPeer> m_inner;
};

class CWebPeer : public CViewPeer {
public:
    CWebPeer(CWnd* wnd, QWidget* parent) : m_browser(dynamic_cast<CWebBrowser*>(wnd)) {
        m_profile = new QWebEngineProfile(); // no storage name: off the record
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_gate = new CWebGate(m_browser, m_profile);
        m_profile->setUrlRequestInterceptor(m_gate);
        QWebEngineSettings* settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        m_view = new QWebEngineView(parent);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_page = new CWebPage(m_browser, m_profile, m_view);
        m_view->setPage(m_page);
        const HWND hwnd = wnd->m_hWnd;
        CWebBrowser* browser = m_browser;
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [hwnd, browser, page = m_page](bool ok) {
            if (!ok || !IsPermittedUrl(browser, page->url())) return;
            NUi::Guarded([&] {
                if (IsWindow(hwnd)) browser->OnPeerDocumentComplete(browser->GetPermittedPage());
            });
        });
        // A render process that cannot start or dies leaves the view blank.
        QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, m_page,
                         [hwnd, browser](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                             if (status == QWebEnginePage::NormalTerminationStatus) return;
                             const CString reason = RenderEndReason(status, exitCode);
                             NUi::Guarded([&] {
                                 if (IsWindow(hwnd)) browser->OnPeerPageFailed(reason);
                             });
                         });
        m_view->setVisible((wnd->GetStyle() & WS_VISIBLE) != 0);
        m_inner = NUi::MakeWidgetPeer(wnd, m_view, [](CWnd*, QWidget*, NUi::ESync) {});
    }
    ~CWebPeer() override {
        if (m_page) {
            QObject::disconnect(m_page, nullptr, nullptr, nullptr);
            m_page->ForgetBrowser();
        }
        if (m_gate) m_gate->ForgetBrowser();
        m_inner.reset(); // the view with its page, now or from the event loop
        // The engine cannot release a profile while a page of it lives: a
        // view that goes from inside an event of its own takes its page
        // along later, and the profile follows it.
        if (m_page)
            m_profile->deleteLater();
        else
            delete m_profile;
    }

    // A browser whose parent gets another widget (a docked bar moved into
    // another dock) keeps its view with the page loaded in it: a view made
    // anew would show nothing until its owner navigated again.
    bool Park() override {
        if (!m_view) return false;
        m_view->hide();
        m_view->setParent(nullptr);
        return true;
    }
    void Unpark() override {
        CWnd* parent = m_browser ? m_browser->GetParent() : nullptr;
        QWidget* host = parent ? NUi::ClientWidgetOf(parent->m_hWnd) : nullptr;
        if (m_view && host) m_view->setParent(host);
    }

    bool Navigate(const CString& url) override {
        if (!m_page || !IsPermittedUrl(m_browser, QUrl(NUi::ToQ(url)))) return false;
        // Local files reach the page only where its folder is admitted; the
        // gate still turns away every file outside that folder.
        m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                                            m_browser->IsPageFolderAdmitted());
        m_page->load(QUrl(NUi::ToQ(url)));
        return true;
    }
    void RunScript(const CString& script, std::function<void(const CString&)> done) override {
        if (!m_page) return;
        m_page->runJavaScript(NUi::ToQ(script), [done = std::move(done)](const QVariant& result) {
            if (done) NUi::Guarded([&] { done(NUi::FromQ(result.toString())); });
        });
    }

    void Print(const CString& printerName, std::function<void(bool)> done) override {
        // One job at a time; the answer comes after the call, as it would from the page.
        auto answer = [this, done](bool ok) {
            QTimer::singleShot(0, m_view, [done, ok] {
                if (done) NUi::Guarded([&] { done(ok); });
            });
        };
        if (!m_page || m_printing) return answer(false);
        if (EndsWithPdf(printerName)) {
            m_printing = true;
            const std::string target = NPlat::OsPath(printerName);
            m_page->printToPdf(
                [this, alive = std::weak_ptr<bool>(m_alive), done, target](const QByteArray& pdf) {
                    if (alive.expired()) return;
                    m_printing = false;
                    const bool ok = !pdf.isEmpty() && WriteWhole(target, pdf);
                    if (done) NUi::Guarded([&] { done(ok); });
                },
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)));
            return;
        }
        const QPrinterInfo info =
            printerName.IsEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(NUi::ToQ(printerName));
        if (info.isNull()) return answer(false);
        m_printing = true;
        auto printer = std::make_shared<QPrinter>(info, QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setCreator(QStringLiteral("Lumivue"));
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(m_view, &QWebEngineView::printFinished, m_view,
                                       [this, done, printer, connection](bool ok) {
                                           QObject::disconnect(*connection);
                                           m_printing = false;
                                           if (done) NUi::Guarded([&] { done(ok); });
                                       });
        m_view->print(printer.get());
    }

private:
    static bool EndsWithPdf(const CString& name) {
        return name.GetLength() >= 4 && name.Right(4).CompareNoCase(L".pdf") == 0;
    }
    // The file appears under its name only when it was written whole.
    static bool WriteWhole(const std::string& path, const QByteArray& data) {
        static std::atomic<unsigned> s_serial{0};
        const std::string temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++s_serial) + ".part";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (n <= 0) break;
            done += n;
        }
        const bool ok = ::close(fd) == 0 && done == data.size() && std::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) ::unlink(temp.c_str());
        return ok;
    }

    CWebBrowser* m_browser;
    bool m_printing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for answers that come late
    QWebEngineProfile* m_profile = nullptr;
    QPointer<CWebGate> m_gate;
    QPointer<QWebEngineView> m_view;
    QPointer<CWebPage> m_page;
};

// The peer of a browser whose engine cannot start: a blank widget, each of
// whose navigations tells the browser why no page comes.
class CFailedWebPeer : public CViewPeer {
public:
    CFailedWebPeer(CWnd* wnd, QWidget* parent, const QString& reason)
        : m_browser(dynamic_cast<CWebBrowser*>(wnd)), m_reason(NUi::FromQ(reason)) {
        auto* blank = new QWidget(parent);
        blank->setVisible((wnd->GetStyle() & WS_VISIBLE) != 0);
        m_inner = NUi::MakeWidgetPeer(wnd, blank, [](CWnd*, QWidget*, NUi::ESync) {});
    }

    bool Navigate(const CString&) override {
        m_browser->OnPeerPageFailed(m_reason);
        return false;
    }
    void RunScript(const CString&, std::function<void(const CString&)>) override {}
    void Print(const CString&, std::function<void(bool)>) override {}

private:
    CWebBrowser* m_browser;
    CString m_reason;
};

} // namespace

extern "C" __attribute__((visibility("default"))) NUi::IWndPeer* LvCreateWebBrowserPeer(CWnd* wnd, QWidget* parent) {
    if (!dynamic_cast<CWebBrowser*>(wnd)) return nullptr;
    if (!EngineFailure().isEmpty()) return new CFailedWebPeer(wnd, parent, EngineFailure());
    ShareWebContexts();
    return new CWebPeer(wnd, parent);
}

#include "qtwebengine.moc"
