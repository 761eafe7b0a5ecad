/*
 * Loads a Java runtime library into the process, starts one VM from it and runs methods of Java
 * objects there. Constructing a CGJavaObject first has the shared CGJvm start the VM, then creates
 * the Java instance; its calls and its destructor each attach the current thread to that VM for
 * their own duration. Failures to start, attach or find something surface as CGJavaException,
 * while exceptions thrown by Java code are logged by the calling method.
 */
#include "basecraft/javabridge.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/locks.h"
#include "basecraft/userinfo.h"
#include "platform/fileops.h"
#include "platform/javavm.h"
#include "platform/module.h"
#include "platform/ospath.h"
#include "platform/registry.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Java's own class-path separator on this system.
const wchar_t kClassPathSeparator[] = L":";

// Being noreturn, it can end a switch in a function that returns a value, as in CallMethodX.
[[noreturn]] void Raise(const CString& text) { throw CGJavaException(text); }

// The calling thread attached to the VM for one operation, detached on
// every way out.
class CAttach : public NPlat::CJavaThread {
public:
    explicit CAttach(JavaVM* jvm) : CJavaThread(Checked(jvm)) {
        if (!IsAttached()) Raise(L"Cannot use Java object: could not attach the thread to the Java VM");
    }

private:
    // Static because it runs before the base class is constructed: a null VM raises here and never
    // reaches CJavaThread.
    static JavaVM* Checked(JavaVM* jvm) {
        if (!jvm) Raise(L"Cannot use Java object: no Java VM");
        return jvm;
    }
};

void LogJavaError(int id, const wchar_t* format, const CString& text) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << text);
}

bool PathExists(const CString& path) {
    NPlat::SFileFacts facts;
    return NPlat::GetFileFacts(NPlat::OsPath(path), &facts);
}

} // namespace

// The copy keeps the type CGJavaException even when made through a CGException reference; the
// caller owns it.
CGException* CGJavaException::CreateCopy() const { return new CGJavaException(*this); }

std::unique_ptr<CGJvm> CGJvm::s_qtype;
CCriticalSection CGJvm::s_sect;

CGJvm* CGJvm::Instance() {
    CCritSecLock lock(s_sect);
    if (!s_qtype) s_qtype.reset(new CGJvm);
    return s_qtype.get();
}

// The VM stays for the life of the process: a VM cannot be created again.
CGJvm::~CGJvm() = default;

// The VM goes before the library, since its code lives in that library. Both pointers are cleared,
// so a second call does nothing and a later InitX starts from the beginning.
void CGJvm::UnloadJvm() {
    if (m_pJvm) {
        NPlat::DestroyJavaVm(m_pJvm);
        m_pJvm = nullptr;
    }
    if (m_hModule) {
        NPlat::FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

void CGJvm::InitX(CString, CString jvmVersion, CString jarFile, RG<CString>* classPath) {
    CGVestralSingleLock lock(&m_mutex, false);
    if (!lock.Lock(5000)) Raise(L"Init JVM did not return in a timely fashion");
    // A loaded library marks the VM as started, so the arguments of later calls have no effect.
    // The failure paths below call UnloadJvm before raising; otherwise this test would take a
    // half-finished start for a running VM.
    if (m_hModule) return;

    CGKey app;
    app.OpenApp(CString(), false, false);
    // The version passed in is the default for when the application key names none.
    const CString version = app.GetTagCString(L"JvmVersion", jvmVersion, false, true);
    CGKey runtime;
    CString lib;
    if (runtime.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\JavaSoft\\Java Runtime Environment\\" + version))
        lib = runtime.GetTagCString(L"RuntimeLib", CString());
    // Without an entry for the runtime, the JDK that JAVA_HOME names.
    if (lib.IsEmpty()) {
        const char* home = std::getenv("JAVA_HOME");
        // With JAVA_HOME set to /opt/jdk this gives /opt/jdk/lib/server/libjvm.so.
        if (home && *home) lib = CString::FromUtf8(home) + L"/lib/server/libjvm.so";
    }
    if (lib.IsEmpty()) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: registry key SOFTWARE\\JavaSoft\\Java Runtime Environment-RuntimeLib is empty");
    }
    if (app.GetTagBool(L"UseServerJvm", false)) {
        // Both path styles are covered; a path with neither client folder stays as it is.
        lib.Replace(L"bin\\client", L"bin\\server");
        lib.Replace(L"/client/", L"/server/");
    }
    m_hModule = NPlat::LoadLibrary(lib);
    if (!m_hModule) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: failed to load jvm.dll");
    }
    const CString folder = NGUserInfo::GetApplicationDataURL();
    const CString archive = folder + L"/" + jarFile;
    // Java silently skips class-path entries that do not exist, so a missing archive would
    // otherwise show up later as a class that cannot be found.
    if (!PathExists(archive)) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: could not locate " + archive);
    }

    std::vector<std::string> options;
    // For folder /data, jar a.jar and one extra entry x.jar the option reads
    // -Djava.class.path=/data/a.jar:/data:x.jar. Java searches in that order, so the archive wins
    // over the extra entries.
    CString path = L"-Djava.class.path=" + archive + kClassPathSeparator + folder;
    if (classPath)
        for (int i = 0; i < classPath->GetSize(); ++i) path += kClassPathSeparator + (*classPath)[i];
    options.push_back(NPlat::OsPath(path));
    const int heap = app.GetTagInt(L"KelviHeapSize", 0);
    // 256 gives -Xms256M and -Xmx256M, a heap of fixed size; 0 or a missing setting leaves the
    // size to the VM.
    if (heap > 0) {
        options.push_back("-Xms" + std::to_string(heap) + "M");
        options.push_back("-Xmx" + std::to_string(heap) + "M");
    }
    if (app.GetTagBool(L"UseDebugger", false)) {
#ifdef NDEBUG
        // Any local account that reaches the debug agent's port could run
        // code in this process: a shipped build never opens it.
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(NGEventLog::Warning, -1,
                            NGEventLog::CMessage(L"UseDebugger ignored: the Java VM is debugged in debug builds only"));
#else
        // The debug agent accepts anyone who reaches its port: this host only.
        options.push_back("-Xdebug");
        options.push_back("-Xrunjdwp:transport=dt_socket,server=y,suspend=n,address=127.0.0.1:" +
                          std::to_string(app.GetTagInt(L"DebuggerPort", 1044)));
#endif
    }
    // The entry point is looked up by name in the library just loaded, since which runtime is used
    // is known only at run time.
    JavaVM* jvm = NPlat::CreateJavaVm(NPlat::GetProcAddress(m_hModule, "JNI_CreateJavaVM"), options);
    if (!jvm) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: failed to create Java VM (check Java installation and " + jarFile + L")");
    }
    m_pJvm = jvm;
}

CGJavaObject::CGJavaObject(CString unused, CString jvmVersion, CString jarFile, RG<CString>* classPath,
                           CString className)
    : m_strClassName(className) {
    // The VM must be running before CreateInstanceX attaches to it. If either call raises, the
    // destructor does not run, as the object was never completed.
    CGJvm::Instance()->InitX(unused, jvmVersion, jarFile, classPath);
    CreateInstanceX(className);
}

CGJavaObject::~CGJavaObject() {
    if (!m_instance) return;
    try {
        // Giving back a JNI global reference needs an attached thread, and this may be a different
        // thread from the one that created the object. An exception leaving a destructor would end
        // the process, hence the catch.
        CAttach env(CGJvm::Instance()->GetJavaVM());
        env.DeleteInstance(m_instance);
    } catch (const CGJavaException&) {
        // No VM to give the reference back to.
    }
}

void CGJavaObject::CreateInstanceX(CString className) {
    CAttach env(CGJvm::Instance()->GetJavaVM());
    CString text;
    // NewInstance fills m_instance, which the later calls and the destructor use. A missing class
    // is told apart from other failures because it usually points to the wrong jar.
    switch (env.NewInstance(className.ToUtf8(), &m_instance, &text)) {
    case NPlat::CJavaThread::Done: return;
    case NPlat::CJavaThread::NoClass:
        LogJavaError(13358, L"Could not find class. Error message: %1", text);
        Raise(L"Cannot initialise Java object: could not locate bean (verify if jar is correct)");
    default: Raise(L"Cannot initialize Java object: could not create Java object (" + className + L")");
    }
}

CString CGJavaObject::CallMethodX(CString method, CString argument) {
    CAttach env(CGJvm::Instance()->GetJavaVM());
    CString result, text;
    switch (env.CallString(m_instance, m_strClassName.ToUtf8(), method.ToUtf8(), argument, &result, &text)) {
    case NPlat::CJavaThread::Done: return result;
    case NPlat::CJavaThread::Threw:
        LogJavaError(13359, L"JNI exception occurred when calling Java class: %1", text);
        // The caller sees the same empty text as for a method that returned one; the log tells
        // them apart.
        return CString();
    default: Raise(L"Cannot call Java method: " + m_strClassName + L"." + method + L" not found");
    }
}

bool CGJavaObject::CallBooleanMethodX(CString method) {
    CAttach env(CGJvm::Instance()->GetJavaVM());
    bool result = false;
    CString text;
    switch (env.CallBoolean(m_instance, m_strClassName.ToUtf8(), method.ToUtf8(), &result, &text)) {
    case NPlat::CJavaThread::Done: return result;
    case NPlat::CJavaThread::Threw:
        LogJavaError(13359, L"JNI exception occurred when calling Java class: %1", text);
        // Neither true nor false could stand for a failure, so unlike CallMethodX this raises
        // after logging.
        Raise(L"Cannot call Java method: " + m_strClassName + L"." + method + L" raised " + text);
    default: Raise(L"Cannot call Java method: " + m_strClassName + L"." + method + L" not found");
    }
}
