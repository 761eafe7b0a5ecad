// The writer module: LibreOffice Writer driven over UNO. One Writer process
// per program run, reached on a pipe whose name holds the user and the
// process (no network port), with a user installation of its own in a
// private temporary folder, so that two programs or two test runs never
// share one. It is ended when the program ends, or by StopWriter.
#include "platform/printing.h"
#include "platform/writerapi.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/SystemDependentXWindow.hpp>
#include <com/sun/star/awt/XSystemDependentWindowPeer.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/text/XFormField.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>

#include "xkeepabove.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace com::sun::star;
using rtl::OString;
using rtl::OUString;
using com::sun::star::uno::Any;
using com::sun::star::uno::Reference;
using com::sun::star::uno::Sequence;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// Start writes this folder into the bootstrap file for the local context as well, so the types and
// services loaded here come from the same installation as the soffice.bin that Spawn runs.
const char kProgramDir[] = "/usr/lib/libreoffice/program";
// LibreOffice asks to be started again once it has made a new user
// installation.
constexpr int kRestartRequested = 81;
// Counted once per Start: a first run that ends in a request to be restarted and the run after it
// share these 120 seconds.
constexpr auto kStartLimit = std::chrono::seconds(120);

// The text goes over UTF-8, so that characters outside ASCII survive the change of string type in
// both directions; C is the way back.
OUString U(const CString& text) {
    const std::string utf8 = text.ToUtf8();
    return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}
// For plain ASCII text such as property names and service names; text that comes from a CString
// takes the overload above.
OUString U(const char* text) { return OUString::createFromAscii(text); }
CString C(const OUString& text) {
    const OString utf8 = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return CString::FromUtf8(std::string(utf8.getStr(), static_cast<std::size_t>(utf8.getLength())));
}

// Turns a UNO error into the module's own error type, so that callers need no UNO headers to catch
// it. Being noreturn, it lets methods with a result end in a catch block that returns nothing. A
// UNO error without a message gets a general one, so the caller has a text to show.
[[noreturn]] void Fail(const uno::Exception& error) {
    CString reason = C(error.Message);
    if (reason.IsEmpty()) reason = L"the word processor refused the call";
    throw NPlat::CWriterError(reason);
}

OUString FileUrl(const CString& path) {
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(U(path), url) != osl::FileBase::E_None)
        throw NPlat::CWriterError(L"not a file path: " + path);
    return url;
}

beans::PropertyValue Property(const char* name, const Any& value) {
    beans::PropertyValue property;
    property.Name = U(name);
    property.Value = value;
    return property;
}

// The sequence copies the elements, so the list may be a temporary of the calling expression.
Sequence<beans::PropertyValue> Properties(std::initializer_list<beans::PropertyValue> list) {
    return Sequence<beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

// The Writer process and the bridge to it.
class COffice {
public:
    // Made on first use and destroyed at program exit, where the destructor ends a Writer that is
    // still running.
    static COffice& Instance() {
        static COffice s_office;
        return s_office;
    }
    ~COffice() { Stop(); }

    // The way to a working desktop: Writer is started on the first call, and again on the first
    // call after Stop. The caller holds g_lock, since nothing in this class locks.
    Reference<frame::XDesktop2> Desktop() {
        // When this check finds the process gone, the references lead over a dead bridge; Forget
        // clears them, and the next line then starts a new Writer.
        if (m_pid > 0 && !Alive()) Forget();
        if (!m_desktop.is()) Start();
        return m_desktop;
    }
    int Pid() { return Alive() ? m_pid : 0; }

    // Asks first and forces later: terminate, up to 10 seconds of waiting, SIGTERM, up to 5 more
    // seconds, then SIGKILL. Alive is asked on each round, so the wait ends within about 50 ms of
    // the process going. Without a process it returns at once.
    void Stop() {
        if (m_pid <= 0) return;
        if (m_desktop.is()) {
            try {
                m_desktop->terminate();
            } catch (const uno::Exception&) {
                // The bridge goes down with the process: that is the end asked for.
            }
        }
        m_desktop.clear();
        m_context.clear();
        // Terminate returns before the process is gone; it is given a
        // while, then ended.
        for (int i = 0; i < 200 && Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The Alive test must come directly before each kill. Once Alive has reaped the process it
        // sets m_pid to -1, and kill with -1 would signal every process the user may signal.
        if (Alive()) kill(m_pid, SIGTERM);
        // 100 rounds of 50 ms: five seconds for Writer to end on the signal.
        for (int i = 0; i < 100 && Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (Alive()) kill(m_pid, SIGKILL);
        // SIGKILL cannot be refused, so this blocking wait is bounded in practice; it collects the
        // process so that no zombie stays behind.
        if (Alive()) waitpid(m_pid, nullptr, 0);
        // Comes last, because it deletes the user installation that a running Writer would still
        // be using.
        Forget();
    }

private:
    // More than a question: when the process has ended, waitpid collects it, and this method then
    // stores the exit status and sets m_pid to -1. A process can be collected just once, so the
    // status has to be kept here for Start to read.
    bool Alive() {
        if (m_pid <= 0) return false;
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        // With WNOHANG, 0 means that the child is still running; its own id means that it has
        // ended, and -1 that there is no such child.
        if (done == 0) return true;
        // An end by a signal has no exit code and is kept as -1, which can never equal
        // kRestartRequested.
        m_exitStatus = done == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return false;
    }
    // Drops all that belongs to one run, but not m_local, which belongs to this process and serves
    // the next run too. It does not end the process: callers make sure that it is gone first.
    void Forget() {
        m_desktop.clear();
        m_context.clear();
        m_pid = -1;
        if (!m_profile.empty()) {
            std::error_code error;
            // The overload with an error code does not throw for file system errors; this also
            // runs from the destructor, where an exception would end the program.
            std::filesystem::remove_all(m_profile, error);
            m_profile.clear();
        }
    }

    // Starts one process with the current m_profileUrl and m_pipe. Start calls it a second time
    // with the same values when Writer asks to be restarted, so the new process finds the
    // installation the first one made.
    void Spawn() {
        std::vector<std::string> args = {std::string(kProgramDir) + "/soffice.bin", "--invisible", "--norestore",
                                         "--nologo", "--nodefault", "--nolockcheck", "--nofirststartwizard",
                                         "-env:UserInstallation=" + m_profileUrl,
                                         "--accept=pipe,name=" + m_pipe + ";urp;"};
        // Without a display Writer runs headless; with one it shows the
        // documents the editors ask to see.
        const char* display = std::getenv("DISPLAY");
        const char* headless = std::getenv("LV_WRITER_HEADLESS");
        // The option goes in at index 1, right after the program path, which must stay first. It
        // is added when DISPLAY is unset or empty, or when the variable above starts with 1.
        if (!display || !*display || (headless && *headless == '1')) args.insert(args.begin() + 1, "--headless");
        // These pointers lead into the strings of args, so args must not change from here on. The
        // list is built before the fork, which leaves the child little to do before execv, and it
        // has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Read before the fork, so that the child can tell whether its parent is still the same
        // process.
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) throw NPlat::CWriterError(L"Writer could not be started (fork)");
        if (pid == 0) {
            // Writer never outlives the program that started it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal covers a parent that ends after the prctl call. If the parent ended
            // between fork and prctl, no signal would come; the child then has another parent id
            // and leaves by itself.
            if (getppid() != parent) _exit(127);
            // Writer's input and output are cut off from the program's own, so its messages do not
            // mix with ours.
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            execv(argv[0], argv.data());
            // Reached when execv failed. _exit skips the exit handlers and buffers copied from the
            // parent. In Start, 127 is not the restart code, so the failure is reported at once
            // instead of after the full time limit.
            _exit(127);
        }
        m_pid = pid;
    }

    // Makes the private folder, then the local UNO context if there is none, then the process, and
    // tries the pipe until Writer answers. A UNO error on the way takes everything down again, so
    // the next call to Desktop begins afresh.
    void Start() {
        // Counts the starts in this program, so that a Writer started after a Stop gets a pipe
        // name of its own.
        static std::atomic<int> s_runs{0};
        char folder[] = "/tmp/lvwriter-XXXXXX";
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
            m_profile = std::string(tmp) + "/lvwriter-XXXXXX";
        } else {
            m_profile = folder;
        }
        // mkdtemp replaces the six X in place, so m_profile holds the real folder name afterwards.
        // The folder is new and open to this user alone.
        if (!mkdtemp(m_profile.data())) {
            // Without a folder m_profile must be empty, since Forget takes a name in it as a
            // folder to delete.
            m_profile.clear();
            throw NPlat::CWriterError(L"Writer could not be started: no private folder");
        }
        m_profileUrl = "file://" + m_profile;
        // For user 1000, process 4321 and the first start this gives "lvwriter_1000_4321_1". The
        // same name goes into Writer's --accept option and into the URL the resolver tries, and
        // the two must agree.
        m_pipe = "lvwriter_" + std::to_string(getuid()) + "_" + std::to_string(getpid()) + "_" +
                 std::to_string(++s_runs);
        try {
            // Made on the first start and kept for later ones, as Forget leaves it alone.
            if (!m_local.is()) {
                const std::string ini = m_profile + "/uno.ini";
                // The stream is a temporary, closed at the end of this statement, so the file is
                // complete before the bootstrap below reads it.
                std::ofstream(ini) << "[Bootstrap]\nURE_INTERNAL_LIB_DIR=file://" << kProgramDir
                                   << "\nUNO_TYPES=file://" << kProgramDir << "/types.rdb file://" << kProgramDir
                                   << "/types/offapi.rdb\nUNO_SERVICES=file://" << kProgramDir << "/services.rdb\n";
                m_local = cppu::defaultBootstrap_InitialComponentContext(U(("file://" + ini).c_str()));
            }
            Spawn();
            Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(m_local);
            const OUString url = U(("uno:pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext").c_str());
            // Set before the loop and not renewed after a restart, so the limit holds for the
            // whole start. A steady clock is not moved by changes of the system time.
            const auto until = std::chrono::steady_clock::now() + kStartLimit;
            for (;;) {
                try {
                    // Until Writer listens on the pipe, resolve throws; an empty answer throws
                    // too, through the query. Both count as "not yet" and lead to another try.
                    m_context.set(resolver->resolve(url), UNO_QUERY_THROW);
                    break;
                } catch (const uno::Exception&) {
                    if (!Alive()) {
                        // A process that ended for another reason will not answer any more, so the
                        // resolver's error is passed on without waiting for the time limit.
                        if (m_exitStatus != kRestartRequested) throw;
                        Spawn();
                    }
                    // Also reached right after a restart: the new process is tried again after 100
                    // ms, as long as time is left.
                    if (std::chrono::steady_clock::now() > until) throw;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            m_desktop = frame::Desktop::create(m_context);
        } catch (const uno::Exception& error) {
            Stop();
            // Needed besides Stop: when Alive has already seen the process end, m_pid is -1 and
            // Stop returns at once, leaving the folder in place.
            Forget();
            Fail(error);
        }
    }

    Reference<uno::XComponentContext> m_local;
    Reference<uno::XComponentContext> m_context;
    Reference<frame::XDesktop2> m_desktop;
    // -1 while there is no process to wait for.
    pid_t m_pid = -1;
    // Has a meaning after Alive has found the process ended: its exit code, or -1.
    int m_exitStatus = 0;
    // Empty when there is no folder to delete.
    std::string m_profile;
    std::string m_profileUrl;
    std::string m_pipe;
};

// One lock for the office, all documents and all fields. It is not recursive: the public methods
// take it, while Walk, Portions, Settings, Span and MacroUrl expect it to be held. A method that
// holds it must not call another public one; see how CField::Write lets it go before SetEnabled.
std::mutex g_lock;

const char kFormText[] = "vnd.oasis.opendocument.field.FORMTEXT";
// A locked field is kept as a bookmark of this prefix and the field's name:
// Writer lets the user type into text form fields even in protected
// sections, and into nothing else while the document is protected for
// forms.
const char kLockedPrefix[] = "LvLocked_";

// Walk sets one of mark and lockedMark and leaves the other empty, and the rest of the module
// tells locked from unlocked by that. The ranges are valid for the text as it was walked; after a
// change the field is looked up again.
struct SFieldPortions {
    OUString name;
    Reference<text::XFormField> mark;          // the field, when it is not locked
    Reference<text::XTextContent> lockedMark;  // its bookmark, when it is
    Reference<text::XTextRange> contentStart;  // where the field's text starts
    Reference<text::XTextRange> end;           // and where it ends
};

bool IsFormText(const Reference<text::XFormField>& mark) {
    // The field's type has no other getter in this API version.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return mark.is() && mark->getFieldType() == kFormText;
#pragma GCC diagnostic pop
}

// The X window behind Writer's window, 0 when it has none.
std::uint32_t XWindowOf(const Reference<awt::XWindow>& window) {
    // A window without this interface has no X handle to give, and 0 tells the caller so.
    Reference<awt::XSystemDependentWindowPeer> peer(window, UNO_QUERY);
    if (!peer.is()) return 0;
    awt::SystemDependentXWindow handle;
    const Any any = peer->getWindowHandle(Sequence<sal_Int8>(16), lang::SystemDependent::SYSTEM_XWINDOW);
    sal_Int64 number = 0;
    // The handle may come as a plain number or wrapped in a struct, so both forms are tried. If
    // neither fits, the handle stays 0.
    if (any >>= number) handle.WindowHandle = number; else any >>= handle;
    return static_cast<std::uint32_t>(handle.WindowHandle);
}

// Writer's shown window, above ours whenever ours are mapped or restacked.
NPlat::CXKeepAbove& KeptAbove() {
    static NPlat::CXKeepAbove keeper;
    return keeper;
}

class CDocument;

// Keeps just the document and the field's name, and finds its place in the text anew on each call.
// Locking swaps the form field for a bookmark and back, so a stored reference would go stale while
// the name stays.
class CField : public NPlat::IWriterField {
public:
    CField(CDocument* document, OUString name) : m_document(document), m_name(std::move(name)) {}
    CString Name() override { return C(m_name); }
    CString Result() override;
    void SetResult(const CString& text) override;
    void SetRangeText(const CString& text) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() override;
    int MaxLength() override;
    void PlaceCursor() override;

private:
    void Write(const CString& text);
    // Not owned: a field must not be used after its document has been destroyed.
    CDocument* m_document;
    OUString m_name;
};

class CDocument : public NPlat::IWriterDocument {
public:
    explicit CDocument(Reference<text::XTextDocument> document) : m_document(std::move(document)) {}
    ~CDocument() override {
        const std::lock_guard guard(g_lock);
        // The window goes with the document, so the keeper lets go of it before the close.
        KeptAbove().Forget(m_xWindow);
        try {
            Reference<util::XCloseable> closeable(m_document, UNO_QUERY);
            // True hands over the ownership: if something in Writer objects to the close, it has
            // to close the document itself later.
            if (closeable.is()) closeable->close(true);
        } catch (const uno::Exception&) {
            // A document whose Writer has gone is closed already.
        }
    }

    // Walks the text and keeps the names for Field, which looks nowhere else. Call it before
    // Field, and again after fields were added or removed.
    int FieldCount() override {
        const std::lock_guard guard(g_lock);
        try {
            m_fields.clear();
            Walk([this](const SFieldPortions& portions) { m_fields.push_back(portions.name); });
            return static_cast<int>(m_fields.size());
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    std::shared_ptr<NPlat::IWriterField> Field(int index) override {
        const std::lock_guard guard(g_lock);
        // Positions count from 1, so Field(1) gives m_fields[0]. Before the first FieldCount the
        // list is empty and every index is refused.
        if (index < 1 || index > static_cast<int>(m_fields.size()))
            throw NPlat::CWriterError(L"no form field at that position");
        return std::make_shared<CField>(this, m_fields[static_cast<std::size_t>(index - 1)]);
    }
    bool IsFormProtected() override {
        const std::lock_guard guard(g_lock);
        try {
            bool on = false;
            // The extraction leaves the variable as it is when the value has another type, hence
            // the false to begin with.
            Settings()->getPropertyValue("ProtectForm") >>= on;
            return on;
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    void SetFormProtected(bool protect) override {
        const std::lock_guard guard(g_lock);
        try {
            Settings()->setPropertyValue("ProtectForm", Any(protect));
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    void RunMacro(const CString& name) override;
    void Print(const CString& printer) override;
    CString Text() override {
        const std::lock_guard guard(g_lock);
        try {
            return C(m_document->getText()->getString());
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    bool IsModified() override {
        const std::lock_guard guard(g_lock);
        try {
            return Reference<util::XModifiable>(m_document, UNO_QUERY_THROW)->isModified();
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    void SetUnmodified() override {
        const std::lock_guard guard(g_lock);
        try {
            Reference<util::XModifiable>(m_document, UNO_QUERY_THROW)->setModified(false);
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    // Position and size matter when showing and are ignored when hiding. A document without a
    // controller or a window is left as it is, with no error.
    void ShowWindow(bool show, int x, int y, int width, int height) override {
        const std::lock_guard guard(g_lock);
        try {
            Reference<frame::XController> controller = m_document->getCurrentController();
            if (!controller.is()) return;
            Reference<awt::XWindow> window = controller->getFrame()->getContainerWindow();
            if (!window.is()) return;
            if (show) window->setPosSize(x, y, width, height, awt::PosSize::POSSIZE);
            window->setVisible(show);
            // Over the program's main window, which may be mapped anew or
            // raised later: there need be no window manager to keep it there,
            // and Writer raises its window only through one.
            if (!show) {
                KeptAbove().Forget(m_xWindow);
                return;
            }
            // Kept for the destructor and for a later hide, which have to name the same window to
            // the keeper.
            m_xWindow = XWindowOf(window);
            KeptAbove().Keep(m_xWindow);
            window->setFocus();
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }

    // Under the lock: the portions of the named field, locked or not.
    SFieldPortions Portions(const OUString& name) {
        SFieldPortions found;
        Walk([&](const SFieldPortions& portions) {
            // The first field of that name wins; the walk still runs to its end. A field with an
            // empty name cannot be found this way, because an empty name stands for "nothing found
            // yet".
            if (found.name.isEmpty() && portions.name == name) found = portions;
        });
        if (found.name.isEmpty()) throw NPlat::CWriterError(L"the form field " + C(name) + L" is gone");
        return found;
    }
    Reference<text::XTextDocument> Model() const { return m_document; }
    // The maximum lengths of locked fields, which keep no parameters.
    std::map<OUString, OUString> m_lockedLengths;

private:
    // The document settings are no property of the document itself: its own factory creates the
    // object that reads and changes them.
    Reference<beans::XPropertySet> Settings() {
        Reference<lang::XMultiServiceFactory> factory(m_document, UNO_QUERY_THROW);
        return Reference<beans::XPropertySet>(factory->createInstance("com.sun.star.document.Settings"),
                                              UNO_QUERY_THROW);
    }

    // The text form fields of the body text and the locked ones, in
    // document order, with the places their text starts and ends; a field
    // may span paragraphs.
    template <typename F> void Walk(F&& visit) {
        Reference<container::XEnumerationAccess> body(m_document->getText(), UNO_QUERY_THROW);
        Reference<container::XEnumeration> paragraphs = body->createEnumeration();
        // Fields that have begun and not ended yet. It lives outside the paragraph loop, so a
        // field that starts in one paragraph can be closed in a later one. One that never ends is
        // not visited, so every visited field has both start and end.
        std::vector<SFieldPortions> open;
        const OUString prefix = U(kLockedPrefix);
        while (paragraphs->hasMoreElements()) {
            Reference<container::XEnumerationAccess> paragraph(paragraphs->nextElement(), UNO_QUERY);
            if (!paragraph.is()) continue; // a table
            Reference<container::XEnumeration> portions = paragraph->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
                Reference<text::XTextRange> range(portion, UNO_QUERY);
                // Portions without properties or without a range say nothing about fields.
                if (!portion.is() || !range.is()) continue;
                OUString type;
                portion->getPropertyValue("TextPortionType") >>= type;
                if (type == "TextFieldStart") {
                    Reference<text::XFormField> mark(portion->getPropertyValue("Bookmark"), UNO_QUERY);
                    Reference<container::XNamed> named(mark, UNO_QUERY);
                    if (IsFormText(mark) && named.is())
                        open.push_back({named->getName(), mark, nullptr, range->getEnd(), nullptr});
                } else if (type == "TextFieldSeparator" && !open.empty()) {
                    // The text of a field begins after the separator. Until one is met,
                    // contentStart is the end of the start portion, which then serves as the
                    // beginning.
                    open.back().contentStart = range->getEnd();
                } else if (type == "TextFieldEnd") {
                    Reference<text::XFormField> mark(portion->getPropertyValue("Bookmark"), UNO_QUERY);
                    // Searched from the newest and compared by mark, not simply taken from the
                    // top, since locked bookmarks and fields share this list and may overlap. A
                    // field whose start was skipped for its type matches nothing here.
                    for (auto it = open.rbegin(); it != open.rend(); ++it) {
                        if (!it->mark.is() || it->mark != mark) continue;
                        it->end = range->getStart();
                        visit(*it);
                        // A reverse iterator's base is one element further on, so next(it).base()
                        // is the element itself: with three open entries and it on index 1,
                        // it.base() is index 2 and next(it).base() index 1. The visit comes first,
                        // as the entry is gone after this.
                        open.erase(std::next(it).base());
                        break;
                    }
                } else if (type == "Bookmark") {
                    Reference<text::XTextContent> mark(portion->getPropertyValue("Bookmark"), UNO_QUERY);
                    Reference<container::XNamed> named(mark, UNO_QUERY);
                    if (!named.is() || !named->getName().startsWith(prefix)) continue;
                    // "LvLocked_Text1" gives "Text1", so a locked field keeps the name that
                    // callers know.
                    const OUString name = named->getName().copy(prefix.getLength());
                    bool start = true, collapsed = false;
                    portion->getPropertyValue("IsStart") >>= start;
                    portion->getPropertyValue("IsCollapsed") >>= collapsed;
                    // A bookmark around no text comes as a single portion. It has no end portion
                    // to wait for and is visited at once, with start and end at the same place;
                    // this is how an empty locked field is found.
                    if (collapsed) {
                        visit(SFieldPortions{name, nullptr, mark, range->getStart(), range->getStart()});
                    } else if (start) {
                        open.push_back({name, nullptr, mark, range->getStart(), nullptr});
                    } else {
                        for (auto it = open.rbegin(); it != open.rend(); ++it) {
                            if (!it->lockedMark.is() || it->lockedMark != mark) continue;
                            it->end = range->getStart();
                            visit(*it);
                            open.erase(std::next(it).base());
                            break;
                        }
                    }
                }
            }
        }
    }

    Reference<text::XTextDocument> m_document;
    // 0 until the window has been shown.
    std::uint32_t m_xWindow = 0;
    // As of the last FieldCount; Field reads it by position.
    std::vector<OUString> m_fields;
};

// A cursor over the text of a field, without its marks: set at the start, then stretched to the
// end by the true. Replacing the cursor's string therefore changes the text and leaves the field
// around it.
Reference<text::XTextCursor> Span(CDocument* document, const SFieldPortions& portions) {
    Reference<text::XTextCursor> cursor = document->Model()->getText()->createTextCursorByRange(portions.contentStart);
    cursor->gotoRange(portions.end, true);
    return cursor;
}

CString CField::Result() {
    const std::lock_guard guard(g_lock);
    try {
        CString text = C(Span(m_document, m_document->Portions(m_name))->getString());
        // Writer gives paragraphs as LF; form fields speak of CR.
        text.Replace(L"\r\n", L"\r");
        // Has to follow the pair above. For "a\r\nb" the pair first gives "a\rb"; with the single
        // LF first it would become "a\r\rb", one paragraph too many.
        text.Replace(L"\n", L"\r");
        return text;
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

// Finds out under the lock whether the field is locked, then lets the lock go, because SetEnabled
// and the inner Write take it themselves and the mutex is not recursive.
void CField::Write(const CString& text) {
    bool locked = false;
    {
        const std::lock_guard guard(g_lock);
        try {
            locked = m_document->Portions(m_name).lockedMark.is();
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    if (locked) {
        // A locked field's bookmark would not grow with a new text: the
        // field takes it unlocked.
        SetEnabled(true);
        // Goes one level deep: SetEnabled has turned the bookmark into a form field, so this call
        // finds no locked mark and writes the text.
        Write(text);
        SetEnabled(false);
        return;
    }
    const std::lock_guard guard(g_lock);
    try {
        // Looked up again, since the lock was free in between and the earlier portions may no
        // longer fit the text.
        Span(m_document, m_document->Portions(m_name))->setString(U(text));
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

void CField::SetResult(const CString& text) { Write(text); }
void CField::SetRangeText(const CString& text) { Write(text); }

// Locking replaces the form field by a bookmark over the same text; unlocking makes a new form
// field of the same name and puts the text back. The maximum length has no place in a bookmark and
// waits in m_lockedLengths meanwhile.
void CField::SetEnabled(bool enabled) {
    const std::lock_guard guard(g_lock);
    try {
        const SFieldPortions portions = m_document->Portions(m_name);
        // Nothing to do when the state is already as asked. This also guards the code below:
        // locking needs portions.mark and unlocking needs portions.lockedMark, and just one of
        // them is set.
        if (enabled == !portions.lockedMark.is()) return;
        Reference<text::XText> body = m_document->Model()->getText();
        Reference<lang::XMultiServiceFactory> factory(m_document->Model(), UNO_QUERY_THROW);
        if (!enabled) {
            // Taken while the field still exists, because its start and end are what the positions
            // come from.
            Reference<text::XTextCursor> text = Span(m_document, portions);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            Reference<container::XNameContainer> parameters = portions.mark->getParameters();
#pragma GCC diagnostic pop
            OUString length;
            if (parameters.is() && parameters->hasByName("MaxLength")) {
                const Any any = parameters->getByName("MaxLength");
                sal_Int32 number = 0;
                // The parameter may hold a text or a number; it is kept as text in either case, so
                // the number 12 becomes "12".
                if (!(any >>= length) && (any >>= number)) length = OUString::number(number);
            }
            // Stored even when empty, so that a length left from an earlier lock of the same name
            // does not come back.
            m_document->m_lockedLengths[m_name] = length;
            // The field goes, its text stays (the cursor follows the edit).
            body->removeTextContent(Reference<text::XTextContent>(portions.mark, UNO_QUERY_THROW));
            Reference<text::XTextContent> mark(factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
            Reference<container::XNamed>(mark, UNO_QUERY_THROW)->setName(U(kLockedPrefix) + m_name);
            // True makes the bookmark span the cursor's text instead of standing at one point.
            // Walk later reads the field's extent from it.
            body->insertTextContent(Reference<text::XTextRange>(text, UNO_QUERY_THROW), mark, true);
            return;
        }
        // A field made over several paragraphs comes out empty: it is made
        // where its text was and takes the text afterwards.
        Reference<text::XTextCursor> text = Span(m_document, portions);
        // Read before the next line deletes it; this copy is then the one place that holds the
        // field's text until the last step.
        const OUString content = text->getString();
        text->setString(OUString());
        body->removeTextContent(portions.lockedMark);
        Reference<text::XFormField> mark(factory->createInstance("com.sun.star.text.Fieldmark"), UNO_QUERY_THROW);
        Reference<container::XNamed>(mark, UNO_QUERY_THROW)->setName(m_name);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Writer takes a field's type only once the field is in the text.
        body->insertTextContent(Reference<text::XTextRange>(text, UNO_QUERY_THROW),
                                Reference<text::XTextContent>(mark, UNO_QUERY_THROW), true);
        mark->setFieldType(U(kFormText));
        // Empty when the field had no maximum length, and also when this document has no entry for
        // it, as with a bookmark saved by an earlier run; no parameter is set then.
        const OUString length = m_document->m_lockedLengths[m_name];
        Reference<container::XNameContainer> parameters = mark->getParameters();
#pragma GCC diagnostic pop
        if (!length.isEmpty() && parameters.is()) {
            // The two calls do not stand in for each other: replaceByName throws when the name is
            // missing, insertByName when it is already there.
            if (parameters->hasByName("MaxLength"))
                parameters->replaceByName("MaxLength", Any(length));
            else
                parameters->insertByName("MaxLength", Any(length));
        }
        // The field is looked up once more, because its start and end did not exist when the
        // portions above were taken.
        if (!content.isEmpty()) Span(m_document, m_document->Portions(m_name))->setString(content);
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

bool CField::IsEnabled() {
    const std::lock_guard guard(g_lock);
    try {
        return !m_document->Portions(m_name).lockedMark.is();
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

// Gives 0 for "no limit": when the parameter is missing, is not a number, or is zero or less. A
// locked field answers from m_lockedLengths, others from their own parameters.
int CField::MaxLength() {
    const std::lock_guard guard(g_lock);
    try {
        const SFieldPortions portions = m_document->Portions(m_name);
        OUString value;
        if (portions.lockedMark.is()) {
            value = m_document->m_lockedLengths[m_name];
        } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            Reference<container::XNameContainer> parameters = portions.mark->getParameters();
#pragma GCC diagnostic pop
            if (!parameters.is() || !parameters->hasByName("MaxLength")) return 0;
            const Any any = parameters->getByName("MaxLength");
            sal_Int32 number = 0;
            // Tried as a number first; a text falls through to the conversion at the end.
            if (any >>= number) return number > 0 ? number : 0;
            any >>= value;
        }
        // toInt32 gives 0 for text that is no number, so "12" gives 12, while "" and "-3" give 0.
        return value.toInt32() > 0 ? value.toInt32() : 0;
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

void CField::PlaceCursor() {
    const std::lock_guard guard(g_lock);
    try {
        const SFieldPortions portions = m_document->Portions(m_name);
        // The view cursor belongs to the controller; a document without one ends in a CWriterError
        // here.
        Reference<text::XTextViewCursorSupplier> supplier(m_document->Model()->getCurrentController(), UNO_QUERY_THROW);
        // False moves the cursor without selecting, so typing begins at the start of the field's
        // text.
        supplier->getViewCursor()->gotoRange(portions.contentStart, false);
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}


// The script address of a Basic sub of the document: the name as given when
// it names library and module, else the first module that defines it.
OUString MacroUrl(const Reference<text::XTextDocument>& document, const CString& name) {
    OUString location;
    // A name with a dot is used as it stands and not looked up, so a wrong one shows when the
    // script provider is asked for it.
    if (name.Find(L'.') >= 0) {
        location = U(name);
    } else {
        Reference<beans::XPropertySet> properties(document, UNO_QUERY_THROW);
        Reference<script::XLibraryContainer> libraries(properties->getPropertyValue("BasicLibraries"), UNO_QUERY_THROW);
        Reference<container::XNameAccess> names(libraries, UNO_QUERY_THROW);
        // Matches the start of a line, an optional Public or Private, Sub and the name, in any
        // case, as Basic ignores case. The \b keeps "Main" from matching "MainLoop". The name goes
        // into the pattern unescaped, which works because RunMacro lets through letters, digits
        // and underscores, and names with a dot do not get here.
        const std::wregex sub(L"(^|\\n)[ \\t]*((public|private)[ \\t]+)?sub[ \\t]+" +
                                  std::wstring(name.GetString()) + L"\\b",
                              std::regex::icase);
        for (const OUString& library : names->getElementNames()) {
            // A library's modules can be read once it is loaded.
            libraries->loadLibrary(library);
            Reference<container::XNameAccess> modules(libraries->getByName(library), UNO_QUERY);
            if (!modules.is()) continue;
            for (const OUString& module : modules->getElementNames()) {
                OUString source;
                modules->getByName(module) >>= source;
                const CString text = C(source);
                if (std::regex_search(std::wstring(text.GetString()), sub)) {
                    location = library + "." + module + "." + U(name);
                    break;
                }
            }
            // The inner break leaves just the modules; this one ends the search through the
            // libraries, so the first match is kept.
            if (!location.isEmpty()) break;
        }
        if (location.isEmpty()) throw NPlat::CWriterError(L"the document has no Basic sub " + name);
    }
    // Sub Main in Module1 of the library Standard gives
    // "vnd.sun.star.script:Standard.Module1.Main?language=Basic&location=document". The location
    // makes Writer look in the document, not in the user's own macros.
    return "vnd.sun.star.script:" + location + "?language=Basic&location=document";
}

// Checks the name before anything else, as MacroUrl puts it into a regular expression and a URL,
// where other characters would have a meaning of their own. An empty name is refused too.
void CDocument::RunMacro(const CString& name) {
    bool plain = !name.IsEmpty();
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        if (!(std::iswalnum(c) || c == L'_' || c == L'.')) plain = false;
    }
    if (!plain) throw NPlat::CWriterError(L"not a Basic sub name: " + name);
    const std::lock_guard guard(g_lock);
    try {
        Reference<script::provider::XScriptProviderSupplier> supplier(m_document, UNO_QUERY_THROW);
        Reference<script::provider::XScript> script = supplier->getScriptProvider()->getScript(MacroUrl(m_document, name));
        Sequence<sal_Int16> outIndex;
        Sequence<Any> out;
        // The sub gets no arguments, and its result is dropped. g_lock is held while it runs, so
        // other calls into the module wait until it is done.
        script->invoke(Sequence<Any>(), outIndex, out);
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

void CDocument::Print(const CString& printer) {
    // A name such as "out.PDF" means an export to that file. There must be something before the
    // ending: ".pdf" alone has four characters and is taken for a printer name.
    const bool pdf = printer.GetLength() > 4 && printer.Right(4).CompareNoCase(L".pdf") == 0;
    if (!pdf) {
        bool known = false;
        // Names the unknown printer in an error before Writer is involved. The comparison is
        // exact, and it happens before g_lock is taken, as it needs nothing from Writer.
        for (const CString& queue : NPlat::EnumPrinterNames()) known = known || queue == printer;
        if (!known) throw NPlat::CWriterError(L"no printer " + printer);
    }
    const std::lock_guard guard(g_lock);
    try {
        if (pdf) {
            Reference<frame::XStorable> storable(m_document, UNO_QUERY_THROW);
            const Sequence<beans::PropertyValue> arguments = Properties({Property("FilterName", Any(U("writer_pdf_Export")))});
            // storeToURL writes a copy: the document keeps its own location and its modified
            // state.
            storable->storeToURL(FileUrl(printer), arguments);
            return;
        }
        Reference<view::XPrintable> printable(m_document, UNO_QUERY_THROW);
        printable->setPrinter(Properties({Property("Name", Any(U(printer)))}));
        // Wait makes the call return after the job has been handed over. Otherwise it could return
        // at once, and a close of the document soon afterwards would meet a print still under way.
        printable->print(Properties({Property("Wait", Any(true))}));
    } catch (const uno::Exception& error) {
        Fail(error);
    }
}

class CWriterOffice : public NPlat::IWriterOffice {
public:
    std::shared_ptr<NPlat::IWriterDocument> Open(const CString& path) override {
        const std::lock_guard guard(g_lock);
        try {
            // Asking for the desktop starts Writer when it is not running, so the first Open can
            // take much longer than later ones.
            Reference<frame::XComponentLoader> loader(COffice::Instance().Desktop(), UNO_QUERY_THROW);
            const Sequence<beans::PropertyValue> arguments =
                Properties({Property("Hidden", Any(true)),
                            Property("MacroExecutionMode", Any(document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN))});
            Reference<lang::XComponent> component = loader->loadComponentFromURL(FileUrl(path), "_blank", 0, arguments);
            Reference<text::XTextDocument> document(component, UNO_QUERY);
            if (!document.is()) {
                // Writer also loads other kinds, such as spreadsheets. Such a component is closed
                // before the error is thrown, or it would stay open and hidden with nobody holding
                // it.
                Reference<util::XCloseable> closeable(component, UNO_QUERY);
                if (closeable.is()) closeable->close(true);
                throw NPlat::CWriterError(L"not a text document: " + path);
            }
            // From here on the CDocument is responsible for the document and closes it in its
            // destructor.
            return std::make_shared<CDocument>(document);
        } catch (const uno::Exception& error) {
            Fail(error);
        }
    }
    // Documents still held lose their Writer by this; their destructors put up with that. The next
    // Open starts a new process.
    void Stop() override {
        const std::lock_guard guard(g_lock);
        COffice::Instance().Stop();
    }
    // 0 when no Writer is running; asking does not start one.
    int Pid() override {
        const std::lock_guard guard(g_lock);
        return COffice::Instance().Pid();
    }
};

} // namespace

// C linkage keeps the name unmangled and the attribute exports it, so it can be looked up by this
// name in the loaded module. The object is a static of the module: the caller must not delete it,
// and may use it as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) NPlat::IWriterOffice* LvWriterOffice() {
    static CWriterOffice s_office;
    return &s_office;
}
