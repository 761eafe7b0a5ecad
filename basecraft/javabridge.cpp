#include "basecraft/javabridge.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/locks.h"
#include "basecraft/userinfo.h"
#include "platform/module.h"
#include "platform/ospath.h"
#include "platform/registry.h"

#include <jni.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using CreateJavaVMFn = jint (*)(JavaVM**, void**, void*);

const jint kJniVersion = 0x10002; // JNI 1.2

// Java's own class-path separator on this system.
const wchar_t kClassPathSeparator[] = L":";

[[noreturn]] void Raise(const CString& text) { throw CGJavaException(text); }

// The JNI environment of the calling thread for one operation: attached on
// entry, detached on every way out.
class CAttach {
public:
    explicit CAttach(JavaVM* jvm) : m_jvm(jvm) {
        if (!m_jvm) Raise(L"Cannot use Java object: no Java VM");
        JavaVMAttachArgs args{kJniVersion, nullptr, nullptr};
        if (m_jvm->AttachCurrentThread(reinterpret_cast<void**>(&m_env), &args) != JNI_OK || !m_env)
            Raise(L"Cannot use Java object: could not attach the thread to the Java VM");
    }
    ~CAttach() { m_jvm->DetachCurrentThread(); }
    CAttach(const CAttach&) = delete;
    CAttach& operator=(const CAttach&) = delete;
    JNIEnv* operator->() const { return m_env; }
    JNIEnv* Get() const { return m_env; }

private:
    JavaVM* m_jvm;
    JNIEnv* m_env = nullptr;
};

CString JavaString(JNIEnv* env, jstring text) {
    if (!text) return CString();
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) return CString();
    const CString result = CString::FromUtf16LE(chars, static_cast<std::size_t>(length) * 2);
    env->ReleaseStringChars(text, chars);
    return result;
}

// Describes and clears the pending Java exception and gives its toString text.
CString TakeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return CString();
    env->ExceptionDescribe();
    env->ExceptionClear();
    CString text;
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        jstring s = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck()) env->ExceptionClear();
        text = JavaString(env, s);
    } else if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    return text;
}

bool PathExists(const CString& path) {
    struct stat st {};
    return ::stat(NPlat::OsPath(path).c_str(), &st) == 0;
}

} // namespace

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

void CGJvm::UnloadJvm() {
    if (m_pJvm) {
        m_pJvm->DestroyJavaVM();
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
    if (m_hModule) return;

    CGKey app;
    app.OpenApp(CString(), false, false);
    const CString version = app.GetTagCString(L"JvmVersion", jvmVersion, false, true);
    CGKey runtime;
    CString lib;
    if (runtime.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\JavaSoft\\Java Runtime Environment\\" + version))
        lib = runtime.GetTagCString(L"RuntimeLib", CString());
    // Without an entry for the runtime, the JDK that JAVA_HOME names.
    if (lib.IsEmpty()) {
        const char* home = std::getenv("JAVA_HOME");
        if (home && *home) lib = CString::FromUtf8(home) + L"/lib/server/libjvm.so";
    }
    if (lib.IsEmpty()) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: registry key SOFTWARE\\JavaSoft\\Java Runtime Environment-RuntimeLib is empty");
    }
    if (app.GetTagBool(L"UseServerJvm", false)) {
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
    if (!PathExists(archive)) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: could not locate " + archive);
    }

    std::vector<std::string> options;
    CString path = L"-Djava.class.path=" + archive + kClassPathSeparator + folder;
    if (classPath)
        for (int i = 0; i < classPath->GetSize(); ++i) path += kClassPathSeparator + (*classPath)[i];
    options.push_back(NPlat::OsPath(path));
    const int heap = app.GetTagInt(L"KelviHeapSize", 0);
    if (heap > 0) {
        options.push_back("-Xms" + std::to_string(heap) + "M");
        options.push_back("-Xmx" + std::to_string(heap) + "M");
    }
    if (app.GetTagBool(L"UseDebugger", false)) {
        // The debug agent accepts anyone who reaches its port: this host only.
        options.push_back("-Xdebug");
        options.push_back("-Xrunjdwp:transport=dt_socket,server=y,suspend=n,address=127.0.0.1:" +
                          std::to_string(app.GetTagInt(L"DebuggerPort", 1044)));
    }
    std::vector<JavaVMOption> vmOptions(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) vmOptions[i].optionString = options[i].data();
    JavaVMInitArgs args{};
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;

    auto create = reinterpret_cast<CreateJavaVMFn>(NPlat::GetProcAddress(m_hModule, "JNI_CreateJavaVM"));
    JNIEnv* env = nullptr;
    JavaVM* jvm = nullptr;
    if (!create || create(&jvm, reinterpret_cast<void**>(&env), &args) != JNI_OK || !jvm) {
        UnloadJvm();
        Raise(L"Cannot initialize JVM: failed to create Java VM (check Java installation and " + jarFile + L")");
    }
    m_pJvm = jvm;
}

CGJavaObject::CGJavaObject(CString unused, CString jvmVersion, CString jarFile, RG<CString>* classPath,
                           CString className)
    : m_strClassName(className) {
    CGJvm::Instance()->InitX(unused, jvmVersion, jarFile, classPath);
    CreateInstanceX(className);
}

CGJavaObject::~CGJavaObject() {
    if (!m_instance) return;
    try {
        CAttach env(CGJvm::Instance()->GetJavaVM());
        env->DeleteGlobalRef(static_cast<jobject>(m_instance));
    } catch (const CGJavaException&) {
        // No VM to give the reference back to.
    }
}

void CGJavaObject::CreateInstanceX(CString className) {
    CAttach env(CGJvm::Instance()->GetJavaVM());
    const std::string name = className.ToUtf8();
    jclass cls = env->FindClass(name.c_str());
    if (!cls) {
        const CString text = TakeException(env.Get());
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 13358,
                            NGEventLog::CMessage(L"Could not find class. Error message: %1") << text);
        Raise(L"Cannot initialise Java object: could not locate bean (verify if jar is correct)");
    }
    jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
    jobject object = ctor ? env->NewObject(cls, ctor) : nullptr;
    if (!object) {
        TakeException(env.Get());
        Raise(L"Cannot initialize Java object: could not create Java object (" + className + L")");
    }
    m_instance = env->NewGlobalRef(object);
    env->DeleteLocalRef(object);
}

CString CGJavaObject::CallMethodX(CString method, CString argument) {
    CAttach env(CGJvm::Instance()->GetJavaVM());
    jclass cls = env->FindClass(m_strClassName.ToUtf8().c_str());
    jmethodID id =
        cls ? env->GetMethodID(cls, method.ToUtf8().c_str(), "(Ljava/lang/String;)Ljava/lang/String;") : nullptr;
    if (!id) {
        TakeException(env.Get());
        Raise(L"Cannot call Java method: " + m_strClassName + L"." + method + L" not found");
    }
    const std::string utf16 = argument.ToUtf16LE();
    std::vector<jchar> chars(utf16.size() / 2);
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<jchar>(static_cast<unsigned char>(utf16[2 * i]) |
                                      (static_cast<unsigned char>(utf16[2 * i + 1]) << 8));
    jstring arg = env->NewString(chars.data(), static_cast<jsize>(chars.size()));
    jstring result = static_cast<jstring>(env->CallObjectMethod(static_cast<jobject>(m_instance), id, arg));
    if (env->ExceptionCheck()) {
        const CString text = TakeException(env.Get());
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 13359,
                            NGEventLog::CMessage(L"JNI exception occurred when calling Java class: %1") << text);
        return CString();
    }
    return JavaString(env.Get(), result);
}

bool CGJavaObject::CallBooleanMethodX(CString method) {
    CAttach env(CGJvm::Instance()->GetJavaVM());
    jclass cls = env->FindClass(m_strClassName.ToUtf8().c_str());
    jmethodID id = cls ? env->GetMethodID(cls, method.ToUtf8().c_str(), "()Z") : nullptr;
    if (!id) {
        TakeException(env.Get());
        Raise(L"Cannot call Java method: " + m_strClassName + L"." + method + L" not found");
    }
    const jboolean result = env->CallBooleanMethod(static_cast<jobject>(m_instance), id);
    if (env->ExceptionCheck()) {
        const CString text = TakeException(env.Get());
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 13359,
                            NGEventLog::CMessage(L"JNI exception occurred when calling Java class: %1") << text);
        Raise(L"Cannot call Java method: " + m_strClassName + L"." + method + L" raised " + text);
    }
    return result == JNI_TRUE;
}
